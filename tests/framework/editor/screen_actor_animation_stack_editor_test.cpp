// The animation stack screen in process on a live actor of a preview stage: the empty stack, the
// animation selector and its reply (a new last track, selected, even for a playing animation),
// the time key slider with its title, and removing a track at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_actor_animation_stack_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/render/stage_preview.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

using stage_editor_test::ReadProjectFile;

const char kType[] = "actors/test/animated-figure-stack.xml";

std::string TypeFile() {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
           "<array id=\"INFO\"><node id=\"version\" value=\"1\"/></array>\n"
           "<array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"STATIC\"/></array>\n"
           "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"ModelSkinned\"/>"
           "<node id=\"model\" value=\"models/test/viewer-figure.xml\"/></array>\n"
           "<array id=\"RENDERABLES\"></array>\n<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>\n"
           "<array id=\"SCRIPTS\"></array>\n"
           "<array id=\"COLLIDER\"><node id=\"type\" value=\"NONE\"/></array>\n"
           "<array id=\"ANIMATIONS\">\n"
           "<node id=\"Walk\" forced_animation_length_in_seconds=\"2\" wrap_mode=\"LOOP\"/>\n"
           "<node id=\"Wave\" forced_animation_length_in_seconds=\"4\" wrap_mode=\"LOOP\"/>\n"
           "</array>\n</root>\n";
}

class AnimationStackEditorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        ActorAnimationController::ClearRegistry();
        ActorAnimationController::RegisterFrameworkControllers();
        screen_ = std::make_unique<ScreenActorAnimationStackEditor>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        type_ = ActorType::LoadActorTypeOnce(kType);
        ASSERT_NE(type_, nullptr);
        preview_ = std::make_unique<StagePreview>();
        ASSERT_TRUE(preview_->LoadStage(StagePreview::kActorTypeStage, type_, screen_.get()));
        actor_ = preview_->GetFocusActor();
        ASSERT_NE(actor_, nullptr);
        while (actor_->animation_tracks.Count() > 0) actor_->EndAndRemoveAnimationTrack(0);
    }
    void TearDown() override {
        ScreenEditorValueSelector::Close();
        PopScreens();
        screen_.reset();
        preview_.reset();
        GroundTileType::DeleteAll();
        fw().main_stage = nullptr;
        ActorType::ReleaseAllActorTypes();
        ModelManager::FreeAll();
        ActorAnimationController::ClearRegistry();
        CloseEditor();
    }
    void AddFiles() override {
        auto& files = ui_test::UIServices::Files();
        files["editor/ui/ActorAnimationStackEditor.xml"] =
            ReadProjectFile("res/editor/ui/ActorAnimationStackEditor.xml");
        files[StagePreview::kActorTypeStage] = ReadProjectFile("res/editor/stages/actor-type-preview.xml");
        files["models/test/viewer-figure.xml"] = ReadProjectFile("res/models/test/viewer-figure.xml");
        files[kType] = TypeFile();
    }
    void Open() {
        screen_->OnScreenPointer("Actor", actor_);
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    UICompListbox* List() const { return screen_->GetComp<UICompListbox>("Animations"); }
    std::string Lines() const {
        std::string out;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const UICompListbox::Line* line = List()->GetLine(i);
            out += std::string(i ? "," : "") + line->text.c_str() + "@" + line->right_text.c_str();
        }
        return out;
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    bool Shown(const char* name) const { return screen_->GetComp(name) && screen_->GetComp(name)->visible; }
    bool Enabled(const char* name) {
        screen_->OnUpdate(0.0f);
        return screen_->GetComp(name)->active;
    }

    ActorType* type_ = nullptr;
    SOActor* actor_ = nullptr;
    std::unique_ptr<StagePreview> preview_;
    std::unique_ptr<ScreenActorAnimationStackEditor> screen_;
};

TEST_F(AnimationStackEditorTest, EmptyStackThenTracksAddedFromTheSelector) {
    Open();
    EXPECT_EQ(Lines(), "");
    EXPECT_FALSE(Shown("AnimInfo"));
    EXPECT_FALSE(Enabled("RemoveSelectedAnimation"));

    Click("AddAnimation");
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Play Animation");
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedAnimation");
    ASSERT_EQ(request.values.Count(), 2);
    EXPECT_STREQ(request.values[1].c_str(), "Wave");
    EXPECT_STREQ(request.selected_value.c_str(), "");
    EXPECT_FALSE(request.select_none_shown);

    for (const char* id : {"Walk", "Wave", "Walk"}) screen_->OnScreenMessage("SelectedAnimation", id);
    EXPECT_EQ(Lines(), "Walk@0.00,Wave@0.00,Walk@0.00") << "a playing animation is added again";
    EXPECT_EQ(List()->GetSelectedIndex(), 2);
    EXPECT_TRUE(Shown("AnimInfo"));
    EXPECT_EQ(Text("AS_animation"), "Walk");
    EXPECT_TRUE(Enabled("RemoveSelectedAnimation"));
}

TEST_F(AnimationStackEditorTest, TimeKeySliderAndRemovingTheLastTrack) {
    Open();
    screen_->OnScreenMessage("SelectedAnimation", "Wave");
    screen_->OnScreenMessage("SelectedAnimation", "Walk");
    ASSERT_EQ(actor_->animation_tracks.Count(), 2);
    screen_->GetComp<UICompSlider>("AS_time_key_slider")->SetValue(0.5f);
    Click("AS_time_key_slider");
    EXPECT_FLOAT_EQ(actor_->animation_tracks[1].position, 1.0f);
    EXPECT_EQ(Text("title_time_key"), "Time Key (1.00 / 2.00)");
    Click("Animations");
    EXPECT_EQ(Lines(), "Wave@0.00,Walk@1.00");

    Click("RemoveSelectedAnimation");
    ASSERT_EQ(actor_->animation_tracks.Count(), 1) << "removed at once, without a fade";
    EXPECT_STREQ(actor_->animation_tracks[0].animation->id.c_str(), "Wave");
    EXPECT_EQ(Lines(), "Wave@0.00");
    EXPECT_EQ(List()->GetSelectedIndex(), 1) << "past the end";
    EXPECT_FALSE(Shown("AnimInfo"));
    EXPECT_FALSE(Enabled("RemoveSelectedAnimation"));
    List()->SetSelectedIndex(0);
    Click("Animations");
    EXPECT_TRUE(Shown("AnimInfo"));
    EXPECT_EQ(Text("title_time_key"), "Time Key (0.00 / 4.00)");
}

}  // namespace
