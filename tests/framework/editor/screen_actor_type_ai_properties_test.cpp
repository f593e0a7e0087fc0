// The actor type AI properties screen in process: the preview text and the cache file's name,
// choosing the AI class (with the live actors of a shared AI moved to the new object),
// behaviours added and removed with the button states, the script reply, and the cache file
// taken over on activation and on leaving.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/dr_event.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/actors/ai_behavior.h"
#include "framework/editor/screen_actor_type_ai_properties.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/script/actor_ai_scriptable.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

class WanderBehavior : public AIBehavior {
public:
    WanderBehavior() : AIBehavior("Wander") {}
    AIBehavior* Clone() const override { return new WanderBehavior(*this); }
};

const char* const kTypeFile = "actors/test/ai-scripted.xml";
const char* const kCacheFile = "cache://actors_test_ai-scripted.xml-embedded-script.nut";

TEST(ActorTypeAIPropertiesText, CacheFileNameAndPreview) {
    EXPECT_STREQ(GetEmbeddedScriptCacheFile("actors/enemies/rat.xml").c_str(),
                 "cache://actors_enemies_rat.xml-embedded-script.nut");
    struct Case {
        std::string script, preview;
    } cases[] = {
        {"", "\n"},
        {"a|b", "\na||b"},
        {"function f() {}", "\n|#00ff00|function|#ffffff| f() {}"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatEmbeddedScriptPreview(c.script.c_str()).c_str(), c.preview) << c.script;
    const std::string long_script(2000, 'x');
    EXPECT_EQ(std::string(FormatEmbeddedScriptPreview(long_script.c_str()).c_str()),
              "\n" + std::string(1013, 'x') + "|#ff00ff|...");
    EXPECT_STREQ(TrimScriptText(" \t\r\n").c_str(), "");
    EXPECT_STREQ(TrimScriptText("\n a b \n").c_str(), "a b");
}

class ActorTypeAIPropertiesTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        ActorAI::RegisterActorAI(new ActorAIScriptable());
        ActorAI::RegisterActorAI(new ActorAINull());
        AIBehavior::RegisterAIBehavior(new WanderBehavior());
        type_.ai = ActorAI::GetActorAI("Scriptable")->Clone();
        type_.embedded_ai_script = "function OnThink(a, t) {}";
        screen_ = std::make_unique<ScreenActorTypeAIProperties>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        screen_->actor_type = &type_;
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        ScreenEditorValueSelector::Close();
        ScreenCodeEditor::Close();
        stage_.Free();
        for (AIBehavior* behavior : type_.attributes.behaviors) delete behavior;
        type_.attributes.behaviors.Clear();
        ActorAI::ClearActorAIs();
        AIBehavior::ClearAIBehaviors();
        CloseEditor();
        // Last, once nothing can park it again.
        stage_editor_test::ForgetParkedActorType(&type_);
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorTypeAIProperties.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorTypeAIProperties.xml");
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    bool Enabled(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        return comp && comp->active;
    }
    bool Shown(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        return comp && comp->visible;
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    void Activate() {
        dr_event_t event = {};
        event.focus.type = DR_EVENT_FOCUS;
        event.focus.inactive = 0;
        screen_->OnEvent(&event);
    }

    ActorType type_{kTypeFile};
    std::unique_ptr<ScreenActorTypeAIProperties> screen_;
};

TEST_F(ActorTypeAIPropertiesTest, SelectAIListsClassesWithDescriptionsAndMovesSharedActors) {
    Open();
    EXPECT_EQ(Text("ActorAI"), "Scriptable");
    EXPECT_TRUE(Shown("panel_embedded_script"));
    Click("ActorAI");
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Select AI");
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedActorAI");
    EXPECT_STREQ(request.selected_value.c_str(), "Scriptable");
    ASSERT_EQ(request.values.Count(), 2);
    ASSERT_EQ(request.second_values.Count(), 2);
    EXPECT_STREQ(request.values[1].c_str(), "Null");
    EXPECT_STREQ(request.second_values[0].c_str(), ActorAIScriptable().GetDescription().c_str());

    // A live actor of the shared class points at the type's own AI object.
    SOActor* actor = static_cast<SOActor*>(stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "shared"));
    ASSERT_NE(actor, nullptr);
    actor->ai = type_.ai;
    ActorAI* before = type_.ai;
    screen_->OnScreenMessage("SelectedActorAI", "NoSuchAI");
    EXPECT_EQ(type_.ai, before);
    type_.ai->parameters.SetKeyValueColor("tint", 1, 0, 0, 1);
    screen_->OnScreenMessage("SelectedActorAI", "Scriptable");
    EXPECT_NE(type_.ai, nullptr);
    EXPECT_EQ(type_.ai->parameters.GetCount(), 0) << "a fresh copy of the prototype";
    EXPECT_EQ(actor->ai, type_.ai) << "the actor no longer holds the deleted object";
    EXPECT_EQ(actor->ai->parameters.GetCount(), 0);
    screen_->OnScreenMessage("SelectedActorAI", "Null");
    EXPECT_EQ(Text("ActorAI"), "Null");
    screen_->OnUpdate(0.0f);
    EXPECT_FALSE(Shown("panel_embedded_script"));
    actor->ai = nullptr;
}

TEST_F(ActorTypeAIPropertiesTest, BehavioursAddSelectRemoveAndButtonStates) {
    Open();
    screen_->OnUpdate(0.0f);
    EXPECT_FALSE(Enabled("EditBehaviorKeyValues"));
    EXPECT_FALSE(Enabled("RemoveSelectedAIBehavior"));
    Click("AddAIBehavior");
    EXPECT_STREQ(ScreenEditorValueSelector::GetRequest().title.c_str(), "Add Behavior");
    EXPECT_TRUE(ScreenEditorValueSelector::GetRequest().selected_value.IsEmpty());
    screen_->OnScreenMessage("SelectedAIBehavior", "Unknown");
    EXPECT_EQ(type_.attributes.behaviors.Count(), 0);
    screen_->OnScreenMessage("SelectedAIBehavior", "Wander");
    screen_->OnScreenMessage("SelectedAIBehavior", "Wander");
    ASSERT_EQ(type_.attributes.behaviors.Count(), 2);
    type_.attributes.behaviors[1]->parameters.SetKeyValueColor("c", 1, 1, 1, 1);
    screen_->RefreshPanel();
    const UICompListbox* list = screen_->GetComp<UICompListbox>("AIBehaviors");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(Text("EditBehaviorKeyValues"), "Edit Behavior key values... (1)");
    screen_->OnUpdate(0.0f);
    EXPECT_TRUE(Enabled("RemoveSelectedAIBehavior"));
    Click("RemoveSelectedAIBehavior");
    Click("AIBehaviors");
    EXPECT_EQ(type_.attributes.behaviors.Count(), 1);
    EXPECT_EQ(Text("EditBehaviorKeyValues"), "Edit Behavior key values...") << "no valid selection is left";
    screen_->GetComp<UICompListbox>("AIBehaviors")->SetSelectedIndex(0);
    Click("RemoveSelectedAIBehavior");
    screen_->OnUpdate(0.0f);
    EXPECT_EQ(type_.attributes.behaviors.Count(), 0);
    EXPECT_FALSE(Enabled("EditBehaviorKeyValues"));
    EXPECT_FALSE(Enabled("RemoveSelectedAIBehavior"));
}

TEST_F(ActorTypeAIPropertiesTest, ScriptReplyAndCacheFile) {
    auto& files = ui_test::UIServices::Files();
    files[kCacheFile] = "stale";
    Open();
    EXPECT_EQ(files.count(kCacheFile), 0u) << "a file left from an earlier visit is deleted on entry";
    EXPECT_STREQ(type_.embedded_ai_script.c_str(), "function OnThink(a, t) {}");

    Click("ActorAIScript");
    EXPECT_STREQ(ScreenCodeEditor::GetRequest().title.c_str(), "Actor AI Script");
    EXPECT_STREQ(ScreenCodeEditor::GetRequest().text.c_str(), "function OnThink(a, t) {}");
    screen_->OnScreenMessage("ActorAIScript", "  \n\t ");
    EXPECT_TRUE(type_.embedded_ai_script.IsEmpty());
    Click("ActorAIScript");
    EXPECT_EQ(std::string(ScreenCodeEditor::GetRequest().text.c_str()).rfind("function OnAllocateActor(so_actor)", 0),
              0u);

    files[kCacheFile] = "function OnThink(so_actor, tdelta) { local x = 1|2; }";
    Activate();
    EXPECT_STREQ(type_.embedded_ai_script.c_str(), "function OnThink(so_actor, tdelta) { local x = 1|2; }");
    EXPECT_NE(Text("script_preview").find("1||2"), std::string::npos) << Text("script_preview");
    EXPECT_EQ(files.count(kCacheFile), 1u) << "activation keeps the file";

    files[kCacheFile] = "function OnThink(so_actor, tdelta) {}";
    manager().PopScreen(screen_.get(), false);
    EXPECT_STREQ(type_.embedded_ai_script.c_str(), "function OnThink(so_actor, tdelta) {}");
    EXPECT_EQ(files.count(kCacheFile), 0u) << "leaving takes the file over and deletes it";
    EXPECT_TRUE(static_cast<ActorAIScriptable*>(type_.ai)->has_on_think) << "the AI set itself up for the script";
}

}  // namespace
