// The actor interactions screen in process: the id rules and tints, the names of added, pasted,
// copied and duplicated interactions, stored values the drop-downs cannot show kept while the
// panel is only viewed, the read-back formats, the offset steps, the command summaries, an
// actor's inherited interactions (the type follows its edits, removal refused) and the
// ON_INTERVAL warning.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/editor/screen_actor_interactions.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/debug_helpers.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

using Ids = std::vector<std::string>;

TEST(ActorInteractionsText, CommandSummaryIdAndOffset) {
    Command none;
    EXPECT_STREQ(GetInteractionCommandSummary(none).c_str(), "(none)");
    if (GetCommandWordCount() == 0) RegisterCommandWord("null", "");
    Command open;
    open.command_word = RegisterCommandWord("interactions_test_open", "");
    EXPECT_STREQ(GetInteractionCommandSummary(open).c_str(), "interactions_test_open");
    open.parameters->SetKeyValueColor("tint", 1, 1, 1, 1);
    open.parameters->SetKeyValueColor("glow", 1, 1, 1, 1);
    EXPECT_STREQ(GetInteractionCommandSummary(open).c_str(), "interactions_test_open (+2 kvs)");

    EXPECT_STREQ(StripInteractionId(" door\t2\r\n").c_str(), "door2");
    struct Case {
        const char* text;
        std::vector<float> offset;
    } cases[] = {
        {"1,2.5,-3", {1, 2.5f, -3}},
        {"4", {4, 0, 0}},
        {"", {0, 0, 0}},
        {"1,,3", {1, 0, 3}},
    };
    for (const Case& c : cases) {
        float out[3] = {9, 9, 9};
        ParseInteractionOffset(c.text, out);
        EXPECT_EQ(std::vector<float>(out, out + 3), c.offset) << c.text;
    }
    const std::string too_long = "1," + std::string(64, '7') + ",3";
    float out[3];
    ParseInteractionOffset(too_long.c_str(), out);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 0, 3}));
}

class ActorInteractionsTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        type_.ai = new ActorAINull();
        screen_ = std::make_unique<ScreenActorInteractions>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
    }
    void TearDown() override {
        PopScreens();
        screen_.reset();
        // The preview stage's ground made its tile type.
        GroundTileType::DeleteAll();
        ScreenFilePicker::Close();
        ScreenCodeEditor::Close();
        fw().main_stage = nullptr;
        stage_.Free();
        CloseEditor();
        // Last, once nothing can park it again.
        stage_editor_test::ForgetParkedActorType(&type_);
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/ActorInteractions.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/ActorInteractions.xml");
        ui_test::UIServices::Files()[StagePreview::kActorTypeStage] =
            stage_editor_test::ReadProjectFile("res/editor/stages/actor-type-preview.xml");
    }
    ActorInteraction* AddTo(Array<ActorInteraction*>* list, const char* id) {
        ActorInteraction* interaction = new ActorInteraction();
        interaction->id = id;
        interaction->actor_type = &type_;
        list->Add(interaction);
        return interaction;
    }
    void AddTypeInteractions(std::initializer_list<const char*> ids) {
        for (const char* id : ids) AddTo(&type_.interactions, id)->inherited = true;
    }
    // The screen on the type's own list, pushed and shown.
    void OpenType() {
        screen_->OnScreenPointer("Actor", nullptr);
        screen_->OnScreenPointer("ActorType", &type_);
        screen_->OnScreenPointer("ActorInteractionSet", &type_.interactions);
        Push();
    }
    void Push() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    void SetText(const char* name, const char* text) { manager().SetCompText(screen_->GetComp(name), "%s", text); }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    std::vector<float> Tint(const char* name) const {
        const UIComp* comp = screen_->GetComp(name);
        return comp ? std::vector<float>(comp->color, comp->color + 4) : std::vector<float>{};
    }
    void Select(int line) {
        screen_->GetComp<UICompListbox>("Interactions")->SetSelectedIndex(line);
        Click("Interactions");
    }
    Ids ListIds(const Array<ActorInteraction*>& list) const {
        Ids ids;
        for (const ActorInteraction* interaction : list) ids.push_back(interaction->id.c_str());
        return ids;
    }
    Ids Lines() const {
        Ids lines;
        const UICompListbox* list = screen_->GetComp<UICompListbox>("Interactions");
        for (int i = 0; list && i < list->GetLineCount(); i++) lines.push_back(list->GetLine(i)->text.c_str());
        return lines;
    }
    bool ConsoleHas(const std::string& text) const {
        for (const CobaltfernConsoleMessage* message : fw().console.messages) {
            if (message && text == message->text.c_str()) return true;
        }
        return false;
    }

    ActorType type_{"actors/test/interactions.xml"};
    std::unique_ptr<ScreenActorInteractions> screen_;
};

TEST_F(ActorInteractionsTest, EmptyTypeHidesThePanelAndDisablesTheCommands) {
    OpenType();
    screen_->OnUpdate(0.0f);
    EXPECT_EQ(screen_->selected, nullptr);
    EXPECT_FALSE(screen_->GetComp("InteractionInfo")->visible);
    EXPECT_FALSE(screen_->GetComp("RemoveSelectedInteraction")->active);
    EXPECT_FALSE(screen_->GetComp("DuplicateSelectedInteraction")->active);
    EXPECT_FALSE(screen_->GetComp("CopyToClipboard")->visible);
    EXPECT_EQ(Text("Title"), "Actor Interactions");
}

TEST_F(ActorInteractionsTest, IdRulesAndTints) {
    AddTypeInteractions({"door", "lever"});
    OpenType();
    ASSERT_EQ(screen_->selected, type_.interactions[0]);
    const std::vector<float> white = {1, 1, 1, 1}, red = {1, 0, 0, 1};
    struct Case {
        const char* typed;
        const char* id;
        std::vector<float> tint;
    } cases[] = {
        {"2door", "door", red}, {"door 2", "door2", white}, {"lever", "door2", red},
        {"", "door2", red},     {"Gate", "Gate", white},
    };
    for (const Case& c : cases) {
        SetText("Interaction_id", c.typed);
        EXPECT_STREQ(type_.interactions[0]->id.c_str(), c.id) << c.typed;
        EXPECT_EQ(Tint("Interaction_id"), c.tint) << c.typed;
    }
    EXPECT_EQ(Lines(), (Ids{"Gate", "lever"})) << "the list follows the id while it is typed";
}

TEST_F(ActorInteractionsTest, AddPasteCopyAndDuplicateNames) {
    AddTypeInteractions({"id0", "id2"});
    OpenType();
    Click("AddInteraction");
    EXPECT_EQ(ListIds(type_.interactions), (Ids{"id0", "id2", "id3"}));
    EXPECT_EQ(screen_->selected, type_.interactions[2]);
    EXPECT_TRUE(type_.interactions[2]->inherited) << "added to a type: type-defined";

    SetText("Interaction_id", "lever");
    Click("AddInteraction");
    EXPECT_EQ(ListIds(type_.interactions), (Ids{"id0", "id2", "lever", "id3"})) << "from the count upward";
    SetText("Interaction_id", "lever2");
    Select(2);
    SetText("Interaction_interaction_text", "Pull");
    Click("InteractionInfo");
    Click("CopyToClipboard");
    EXPECT_STREQ(screen_->clipboard_name.c_str(), "lever");
    screen_->OnUpdate(0.0f);
    EXPECT_EQ(Text("PasteFromClipboard"), "Paste Add 'lever' from Clipboard");
    Click("PasteFromClipboard");
    ASSERT_EQ(type_.interactions.Count(), 5);
    EXPECT_STREQ(type_.interactions[4]->id.c_str(), "lever3");
    EXPECT_STREQ(type_.interactions[4]->text.c_str(), "Pull");
    EXPECT_EQ(screen_->selected, type_.interactions[4]);

    Select(1);
    SetText("Interaction_id", "chest");
    Click("DuplicateSelectedInteraction");
    ASSERT_EQ(type_.interactions.Count(), 6);
    EXPECT_STREQ(type_.interactions[5]->id.c_str(), "chest_dup");
    EXPECT_EQ(screen_->selected, type_.interactions[5]);
    EXPECT_EQ(type_.interactions[5]->GetOwnScriptVM(), nullptr);

    type_.interactions[0]->id = "";
    Select(0);
    Click("CopyToClipboard");
    EXPECT_STREQ(screen_->clipboard_name.c_str(), "clipboard0");
}

TEST_F(ActorInteractionsTest, ViewingKeepsValuesTheDropDownsCannotShow) {
    AddTypeInteractions({"door"});
    ActorInteraction* door = type_.interactions[0];
    door->bone_id = "missing_bone";
    door->controller_button = 4242;
    door->trigger = 12;
    door->radius = 80.6f;
    door->attach_offset[0] = 1.23456789f;
    OpenType();
    screen_->RefreshFields();
    Click("Interactions");
    EXPECT_STREQ(door->bone_id.c_str(), "missing_bone");
    EXPECT_EQ(door->controller_button, 4242);
    EXPECT_EQ(door->trigger, 12);
    EXPECT_FLOAT_EQ(door->radius, 81.0f) << "the radius keeps the whole units it is shown with";
    EXPECT_FLOAT_EQ(door->attach_offset[0], 1.23457f);

    // A line the user picks is taken.
    UICompDropDownList* triggers = screen_->GetComp<UICompDropDownList>("Interaction_trigger");
    ASSERT_NE(triggers, nullptr);
    EXPECT_STREQ(triggers->GetLine(7)->text.c_str(), "ON INTERVAL");
    triggers->SetSelectedIndex(INTERACTION_TRIGGER_ON_INTERVAL);
    Click("Interactions");
    EXPECT_EQ(door->trigger, INTERACTION_TRIGGER_ON_INTERVAL);
    screen_->OnUpdate(0.0f);
    EXPECT_TRUE(screen_->GetComp("Interaction_trigger_parameter_float")->visible);
    EXPECT_FALSE(screen_->GetComp("Interaction_controller_button")->visible);
    EXPECT_EQ(Text("TitleParameterFloat"), "Trigger Interval in Seconds");
    EXPECT_TRUE(
        ConsoleHas("Actor AI 'Null' doesn't support TriggerType ON_INTERVAL for interaction 'door'. Change it "
                   "AI that calls OnThink."));
    EXPECT_EQ(Text("CommandWordWarning"),
              "|#ff1111|WARNING:|#ffffff| Selected ActorAI is not processing command words!");
}

TEST_F(ActorInteractionsTest, OffsetStepsAndScriptReplies) {
    AddTypeInteractions({"door"});
    ActorInteraction* door = type_.interactions[0];
    OpenType();
    UIComp* up = screen_->GetComp("MoveAttachOffset_z_plus");
    ASSERT_NE(up, nullptr);
    EXPECT_STREQ(up->user_string.c_str(), "10");
    screen_->OnClick(up);
    EXPECT_FLOAT_EQ(door->attach_offset[2], 10.0f);
    DRI_Engine.key_states[16] = 1;
    screen_->OnClick(up);
    DRI_Engine.key_states[16] = 0;
    EXPECT_FLOAT_EQ(door->attach_offset[2], 60.0f);
    EXPECT_EQ(Text("Interaction_attach_offset"), "0,0,60");

    Click("Interaction_script_to_run_on_interaction");
    EXPECT_STREQ(ScreenCodeEditor::GetRequest().title.c_str(), "Script run on interaction");
    EXPECT_STREQ(ScreenCodeEditor::GetRequest().text.c_str(),
                 "function OnInteraction(so_self, so_activator)\n{\n\n}\n");
    screen_->OnScreenMessage("Interaction_script_to_run_on_interaction", "\n function OnInteraction(a, b) {} \n");
    EXPECT_STREQ(door->script_to_run_on_interaction.c_str(), "function OnInteraction(a, b) {}");
    screen_->OnScreenMessage("Interaction_script_to_run_on_interaction", " \n ");
    EXPECT_TRUE(door->script_to_run_on_interaction.IsEmpty());

    Click("Interaction_external_script");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().search_folder.c_str(), "scripts/interactions");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().reply_key.c_str(), "Interaction_external_script");
    screen_->OnScreenMessage("Interaction_external_script", "scripts/interactions/none.nut");
    EXPECT_STREQ(door->external_script.c_str(), "scripts/interactions/none.nut");
    EXPECT_FALSE(screen_->GetComp("Interaction_script_to_run_on_interaction")->visible)
        << "inline scripts are hidden while an external script is set";
}

TEST_F(ActorInteractionsTest, ActorInheritedInteractionsFollowIntoTheType) {
    // A stage of the stage editor's, saved, so that the editor keeps undo states of it.
    stage_.Initialize(8, 8, false, 2);
    ASSERT_TRUE(stage_.Save("editor-runs/interactions-stage.xml", true));
    stage_.filename = "editor-runs/interactions-stage.xml";
    // The program's main stage is the one the preview gives back after each of its steps.
    fw().main_stage = &stage_;
    AddTypeInteractions({"door"});
    SOActor* actor = static_cast<SOActor*>(stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "house"));
    ASSERT_NE(actor, nullptr);
    ActorInteraction* copy = new ActorInteraction(*type_.interactions[0]);
    copy->owner.Set(actor);
    actor->interactions.Add(copy);
    AddTo(&actor->interactions, "own")->owner.Set(actor);
    screen_->OnScreenPointer("Actor", actor);
    screen_->OnScreenPointer("ActorType", &type_);
    screen_->OnScreenPointer("ActorInteractionSet", &actor->interactions);
    Push();
    EXPECT_EQ(Lines(), (Ids{"[ActorType] door", "own"}));
    EXPECT_EQ(Text("InteractionTitle"),
              "|#00ff00|INHERITED|#ffffff| Interaction (|#00ff00|EDITING ACTOR TYPE|#ffffff|, Game Not Started)");
    SetText("Interaction_interaction_text", "Knock");
    Click("InteractionInfo");
    EXPECT_STREQ(type_.interactions[0]->text.c_str(), "Knock") << "the type's interaction follows the actor's edit";
    EXPECT_FALSE(type_.interactions[0]->owner.Get()) << "the type's definition stays the type's";
    SetText("Interaction_id", "gate");
    EXPECT_STREQ(type_.interactions[0]->id.c_str(), "gate") << "a rename follows into the type";

    Click("RemoveSelectedInteraction");
    EXPECT_EQ(actor->interactions.Count(), 2);
    EXPECT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_EQ(std::string(manager().GetCompText(popup_->GetComp("Title"), "").c_str()), "Cannot be removed");
    manager().PopScreen(popup_.get(), false);

    Click("AddInteraction");
    ASSERT_EQ(actor->interactions.Count(), 3);
    EXPECT_FALSE(actor->interactions[2]->inherited);
    EXPECT_EQ(actor->interactions[2]->owner.Get(), actor);
    EXPECT_EQ(type_.interactions.Count(), 1) << "an actor's own interaction stays on the actor";
    Select(2);
    Click("RemoveSelectedInteraction");
    EXPECT_EQ(actor->interactions.Count(), 2);

    // Left with the stage editor below: the stage editor is asked for an undo step.
    manager().screen_stack.Clear();
    manager().screen_stack.Add(editor_.get());
    manager().screen_stack.Add(screen_.get());
    editor_->mode = ScreenStageEditor::kModeRestartStage;
    const int undo_before = editor_->GetUndoStack().GetCount();
    manager().PopScreen(screen_.get(), false);
    EXPECT_EQ(editor_->GetUndoStack().GetCount(), undo_before + 1);
    EXPECT_EQ(screen_->actor, nullptr);
    manager().screen_stack.Clear();
}

// The selected interaction is marked in the preview for one frame: a small box and a box that
// pulses once per second around its position, and its id beside it.
TEST_F(ActorInteractionsTest, PreviewMarksTheSelectedInteraction) {
    AddTypeInteractions({"door"});
    type_.interactions[0]->attach_offset[2] = 30.0f;
    OpenType();
    Stage* stage = screen_->preview.GetStage();
    SOActor* shown = screen_->preview.GetFocusActor();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(shown, nullptr);
    struct Case {
        int64_t ui_time;
        float half;
    } cases[] = {{0, 3.0f}, {500, 2.0f}, {1250, 2.5f}};
    for (const Case& c : cases) {
        manager().ui_time = c.ui_time;
        screen_->OnUpdate(0.0f);
        ASSERT_EQ(stage->debug_helpers.Count(), 3) << c.ui_time;
        const DebugHelperBox* inner = dynamic_cast<const DebugHelperBox*>(stage->debug_helpers.Get(0));
        const DebugHelperBox* pulse = dynamic_cast<const DebugHelperBox*>(stage->debug_helpers.Get(1));
        const DebugHelperText* label = dynamic_cast<const DebugHelperText*>(stage->debug_helpers.Get(2));
        ASSERT_TRUE(inner && pulse && label);
        const float centre_z = (inner->minimum[2] + inner->maximum[2]) / 2.0f;
        EXPECT_NEAR(inner->maximum[0] - inner->minimum[0], 0.5f, 1e-4f);
        EXPECT_NEAR((pulse->maximum[0] - pulse->minimum[0]) / 2.0f, c.half, 1e-3f) << c.ui_time;
        EXPECT_NEAR((pulse->minimum[2] + pulse->maximum[2]) / 2.0f, centre_z, 1e-4f);
        EXPECT_NEAR(centre_z, 0.5f * (shown->bounds[6] + shown->bounds[9]) + 30.0f, 1e-3f)
            << "at the interaction's position";
        EXPECT_STREQ(label->text.c_str(), "door");
        EXPECT_NEAR(label->position[0], (inner->minimum[0] + inner->maximum[0]) / 2.0f + 10.0f, 1e-4f);
        EXPECT_EQ(std::vector<float>(label->color, label->color + 4), (std::vector<float>{0, 1, 0, 0.75f}));
        EXPECT_FLOAT_EQ(label->scale, 0.5f);
        EXPECT_EQ(std::vector<float>(pulse->color, pulse->color + 4), (std::vector<float>{0, 1, 0, 1}));
    }
    manager().ui_time = 0;
}

}  // namespace
