// The actor type renderables screen in process: adding through the selector (the same one twice
// is listed twice), the warning for a renderable that does not suit actors, removing the first of
// a name, the help text, and the preview kept only under the colour picker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/actors/actor_type.h"
#include "framework/editor/screen_actor_type_renderables.h"
#include "framework/render/renderables.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

const char* const kTypeFile = "actors/test/rigid-figure.xml";

class ChestOnlyRenderable : public StageObjectRenderable {
public:
    ChestOnlyRenderable() : StageObjectRenderable("ChestLabel") {}
    const char* GetDescription() const override { return "Chests only."; }
    bool AppliesToType(int32_t type) const override { return type != SO_TYPE_ACTOR; }
    void Render(StageRenderer*, StageObject*) override {}
};

class PlainScreen : public Screen {
public:
    explicit PlainScreen(const char* name) { SetName(name); }
};

class ActorTypeRenderablesTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        StageObjectRenderableRegistry& registry = GetStageObjectRenderableRegistry();
        registry.Clear();
        registry.Register(new StageObjectRenderableGlow());
        registry.Register(new StageObjectRenderableHealthBar());
        registry.Register(new StageObjectRenderableText());
        registry.Register(new ChestOnlyRenderable());
        screen_ = std::make_unique<ScreenActorTypeRenderables>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        screen_->OnScreenMessage("SetActorType", kTypeFile);
        type_ = screen_->actor_type;
        ASSERT_NE(type_, nullptr);
        type_->renderables.Clear();
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        ScreenEditorValueSelector::Close();
        if (type_) type_->renderables.Clear();
        stage_editor_test::ReleaseListedActorTypes();
        GetStageObjectRenderableRegistry().Clear();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorTypeRenderables.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorTypeRenderables.xml");
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    UICompListbox* List() const { return screen_->GetComp<UICompListbox>("Renderables"); }
    std::string Lines() const {
        std::string lines;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            lines += std::string(i ? "," : "") + List()->GetLine(i)->text.c_str();
        }
        return lines;
    }
    int Warnings(const char* text) const {
        int count = 0;
        for (int i = 0; i < fw().console.messages.Count(); i++) {
            if (strstr(fw().console.messages[i]->text.c_str(), text)) count++;
        }
        return count;
    }

    ActorType* type_ = nullptr;
    std::unique_ptr<ScreenActorTypeRenderables> screen_;
};

TEST_F(ActorTypeRenderablesTest, AddTwiceRemoveFirstAndHelpText) {
    Open();
    EXPECT_EQ(Lines(), "");
    EXPECT_EQ(Text("HelpText"), ScreenActorTypeRenderables::kGeneralHelp);
    Click("AddRenderable");
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Add Renderable");
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedRenderable");
    ASSERT_EQ(request.values.Count(), 4);
    EXPECT_STREQ(request.values[0].c_str(), "Glow");
    EXPECT_STREQ(request.values[3].c_str(), "ChestLabel");
    EXPECT_STREQ(request.selected_value.c_str(), "");
    EXPECT_FALSE(request.select_none_shown);

    for (const char* name : {"HealthBar", "Glow", "HealthBar"}) screen_->OnScreenMessage("SelectedRenderable", name);
    EXPECT_EQ(Lines(), "HealthBar,Glow,HealthBar");
    ASSERT_EQ(type_->renderables.Count(), 3);

    List()->SetSelectedIndex(2);
    Click("Renderables");
    EXPECT_EQ(Text("HelpText"), "HealthBar: Simple health bar indicator for actors.");
    Click("RemoveRenderable");
    EXPECT_EQ(Lines(), "Glow,HealthBar") << "the first of that name goes";
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(Text("HelpText"), "Glow: Adds faint glow pulsing over a stage object.");

    List()->SetSelectedIndex(-1);
    Click("RemoveRenderable");
    EXPECT_EQ(Lines(), "Glow,HealthBar") << "nothing selected: nothing removed";
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
}

TEST_F(ActorTypeRenderablesTest, ARenderableThatDoesNotSuitActorsIsRefused) {
    Open();
    screen_->OnScreenMessage("SelectedRenderable", "ChestLabel");
    EXPECT_EQ(type_->renderables.Count(), 0);
    EXPECT_EQ(Warnings("Renderable 'ChestLabel' is not compatible with actors!"), 1);
    screen_->OnScreenMessage("SelectedRenderable", "");
    EXPECT_EQ(type_->renderables.Count(), 0);
}

TEST_F(ActorTypeRenderablesTest, PreviewStaysOnlyUnderTheColourPicker) {
    Open();
    screen_->OnEnter();
    ASSERT_NE(screen_->preview.GetStage(), nullptr);
    PlainScreen picker("ColorPicker");
    screen_->OnScreenPushedAbove(&picker);
    EXPECT_NE(screen_->preview.GetStage(), nullptr);
    PlainScreen other("FilePicker");
    screen_->OnScreenPushedAbove(&other);
    EXPECT_EQ(screen_->preview.GetStage(), nullptr);
    screen_->OnBecameTop();
    EXPECT_NE(screen_->preview.GetStage(), nullptr);
}

}  // namespace
