// Actor interactions: the three stored forms, the tag text, the script machine with its hooks
// and de-duplicated includes, the metadata script, and the actor's own triggers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/command_words.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {
namespace {

// TestHook(name, owner, activator) records "name" and whether the handles are the two actors.
SOActor* g_owner = nullptr;
SOActor* g_activator = nullptr;

SQInteger InteractionHookNative(HSQUIRRELVM vm) {
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    SQInteger owner = 0, activator = 0;
    sq_getinteger(vm, 3, &owner);
    sq_getinteger(vm, 4, &activator);
    std::string line = name ? name : "";
    if (g_owner && owner == static_cast<SQInteger>(g_owner->GetHandle())) line += " owner";
    if (g_activator && activator == static_cast<SQInteger>(g_activator->GetHandle())) line += " activator";
    if (!g_owner && owner != activator) line += " apart";
    Calls().push_back(line);
    return 0;
}

// Count() counts its calls: an included file that adds one each time it runs.
SQInteger CountNative(HSQUIRRELVM) {
    Calls().push_back("count");
    return 0;
}

}  // namespace

class ActorInteractionTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        ClearCommandWords();
        RegisterFrameworkCommandWordTable();
        // Words of the game that the definitions send.
        for (const char* word : {"remote_activate", "flash", "footstep"}) RegisterCommandWord(word, "");
        ControllerButtons::Global() = ControllerButtons();
        use_ = ControllerButtons::Global().RegisterButton("USE", 69, 825);
        SquirrelManager::Instance().AddFunction("TestHook", InteractionHookNative, "", "", "");
        SquirrelManager::Instance().AddFunction("Count", CountNative, "", "", "");
    }
    void TearDown() override {
        g_owner = g_activator = nullptr;
        ControllerButtons::Global() = ControllerButtons();
        ActorStageTest::TearDown();
    }

public:
    // The interaction written into a type file's node, saved as XML text and read back.
    ActorInteraction* ThroughTypeFile(const ActorInteraction& a) {
        DataManager& data = DataManager::GetProgramInstance();
        DMDatabase* database = data.CreateDatabase("written.xml");
        a.WriteKeyValues(database->AddArray("INTERACTIONS")->AppendNode(), 0);
        dr_buffer_t* text = database->SerializeToXml();
        std::string xml(reinterpret_cast<const char*>(text->data), static_cast<size_t>(text->length));
        dr->DR_ReleaseBuffer(text);
        data.UnloadDatabase(database);
        ui_test::UIServices::Files()["read.xml"] = xml;
        files_.insert("read.xml");
        data.UnloadDatabaseByName("read.xml");
        const DMArray* array = data.GetArray("read.xml", "INTERACTIONS");
        return array && array->GetNodeCount() > 0 ? ActorInteraction::ReadKeyValues(array->GetNodeAt(0), 0) : nullptr;
    }

    // The interaction written as a stage element's attributes and read back from that file.
    ActorInteraction* ThroughStageAttributes(const ActorInteraction& a) {
        dr_buffer_t* text = DR_CreateBuffer(16);
        text->length = 0;
        EXPECT_TRUE(a.WriteXmlAttributes(text, 3));
        std::string attributes(reinterpret_cast<const char*>(text->data), static_cast<size_t>(text->length));
        DR_ReleaseBuffer(text);
        File("stage.xml", "<root><array id=\"OBJECTS\"><node type=\"x\" " + attributes + "/></array></root>");
        const DMArray* array = DataManager::GetProgramInstance().GetArray("stage.xml", "OBJECTS");
        return array && array->GetNodeCount() > 0 ? ActorInteraction::ReadKeyValues(array->GetNodeAt(0), 3) : nullptr;
    }

    ActorInteraction* ThroughBinary(const ActorInteraction& a) {
        dr_buffer_t* buffer = DR_CreateBuffer(16);
        buffer->length = 0;
        buffer->read_position = 0;
        EXPECT_TRUE(a.WriteBinary(buffer));
        ActorInteraction* read = ActorInteraction::CreateFromBinary(buffer);
        EXPECT_EQ(buffer->read_position, buffer->length);
        DR_ReleaseBuffer(buffer);
        return read;
    }

protected:
    // A script file in the in-memory res/.
    void Script(const std::string& name, const std::string& text) {
        ui_test::UIServices::Files()[name] = text;
        files_.insert(name);
    }

    int use_ = -1;
};

TEST_F(ActorInteractionTest, AwkwardTextsAndScriptsSurviveEveryStoredForm) {
    ActorInteraction a;
    a.id = "lever";
    a.trigger = INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
    a.trigger_parameter_float = 2.5f;
    a.controller_button = use_;
    a.text = "Pull \"it\" & see \\ <now> &apos; &amp;quot;";
    a.script_to_run_on_interaction = "function OnInteraction(a, b) { print(\"x\\n\" + \"<&>\"); }";
    a.script_to_run_when_actor_leaves_radius = "// tab\there \\\\ \"q\"";
    a.command_to_send_to_actor_attached_to.InitWithCommandWord(GetCommandWordId("remote_activate"));
    a.command_to_send_to_actor_attached_to.parameters->SetKeyValueString("note", "a\"b&c");
    a.command_to_send_to_actor_attached_to.parameters->FindKeyValue("note")->flags |= KEY_VALUE_FLAG_PERSISTENT;
    a.enabled = false;
    a.localize = false;
    a.radius = 120.0f;
    a.bone_id = "hand";
    a.attach_offset[2] = -4.5f;
    a.SetActivatorTagsText("player,!ghost");

    using Reader = ActorInteraction* (ActorInteractionTest::*)(const ActorInteraction&);
    const struct {
        const char* form;
        Reader read;
    } forms[] = {{"type file", &ActorInteractionTest::ThroughTypeFile},
                 {"stage attributes", &ActorInteractionTest::ThroughStageAttributes},
                 {"binary", &ActorInteractionTest::ThroughBinary}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        ActorInteraction* b = (this->*form.read)(a);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->id.c_str(), "lever");
        EXPECT_STREQ(b->text.c_str(), a.text.c_str());
        EXPECT_STREQ(b->script_to_run_on_interaction.c_str(), a.script_to_run_on_interaction.c_str());
        EXPECT_STREQ(b->script_to_run_when_actor_leaves_radius.c_str(), a.script_to_run_when_actor_leaves_radius.c_str());
        EXPECT_EQ(b->trigger, INTERACTION_TRIGGER_HOLD_DOWN_BUTTON);
        EXPECT_FLOAT_EQ(b->trigger_parameter_float, 2.5f);
        EXPECT_EQ(b->controller_button, use_);
        EXPECT_FALSE(b->enabled);
        EXPECT_FALSE(b->localize);
        EXPECT_FLOAT_EQ(b->radius, 120.0f);
        EXPECT_STREQ(b->bone_id.c_str(), "hand");
        EXPECT_FLOAT_EQ(b->attach_offset[2], -4.5f);
        EXPECT_STREQ(b->GetActivatorTagsText().c_str(), "player,!ghost");
        EXPECT_EQ(b->command_to_send_to_actor_attached_to.command_word, GetCommandWordId("remote_activate"));
        EXPECT_STREQ(b->command_to_send_to_actor_attached_to.parameters->GetKeyValueString("note", ""), "a\"b&c");
        delete b;
    }
}

TEST_F(ActorInteractionTest, KeyValuesWriteOnlyWhatDiffersAndReadTheirDefaults) {
    File("keys.xml", "<root><array id=\"I\"><node interaction_0_id=\"a\" interaction_0_enabled=\"yes\" "
                     "interaction_0_trigger=\"Enter_radius\" interaction_1_id=\"b\" interaction_1_trigger=\"ON_INTERVAL\" "
                     "interaction_1_trigger_parameter_float=\"0.5\" interaction_1_attach_offset=\"1,2\"/></array></root>");
    const DMNode* node = DataManager::GetProgramInstance().GetArray("keys.xml", "I")->GetNodeAt(0);
    Array<ActorInteraction*> read;
    ASSERT_EQ(ActorInteraction::ReadList(node, &read), 2);
    EXPECT_FALSE(read[0]->enabled);                                      // "yes" is not true
    EXPECT_EQ(read[0]->trigger, INTERACTION_TRIGGER_PRESS_BUTTON);       // names are case-sensitive
    EXPECT_TRUE(read[1]->enabled);                                       // absent keeps true
    EXPECT_FLOAT_EQ(read[1]->trigger_parameter_float, 0.5f);
    EXPECT_FLOAT_EQ(read[1]->attach_offset[1], 2.0f);
    EXPECT_FLOAT_EQ(read[1]->attach_offset[2], 0.0f);
    EXPECT_FLOAT_EQ(read[1]->radius, 80.0f);
    EXPECT_EQ(read[1]->controller_button, -1);

    // The hold time is written for a hold only; the default radius is left out.
    DMDatabase* database = DataManager::GetProgramInstance().CreateDatabase("out.xml");
    DMNode* out = database->AddArray("I")->AppendNode();
    read[1]->trigger = INTERACTION_TRIGGER_ENTER_RADIUS;
    read[1]->WriteKeyValues(out, 0);
    EXPECT_EQ(out->GetValue("interaction_0_trigger_parameter_float"), nullptr);
    EXPECT_EQ(out->GetValue("interaction_0_radius"), nullptr);
    read[1]->trigger = INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
    read[1]->WriteKeyValues(out, 1);
    EXPECT_STREQ(out->GetValue("interaction_1_trigger_parameter_float"), "0.5");
    EXPECT_STREQ(out->GetValue("interaction_1_attach_offset"), "1,2,0");
    DataManager::GetProgramInstance().UnloadDatabase(database);
    for (ActorInteraction* interaction : read) delete interaction;
}

TEST_F(ActorInteractionTest, ATypeFileReadsAtMost128Interactions) {
    std::string attributes;
    for (int i = 0; i < 130; i++) attributes += "interaction_" + std::to_string(i) + "_id=\"i" + std::to_string(i) + "\" ";
    File("many.xml", TypeFile("", "", "<array id=\"INTERACTIONS\"><node " + attributes + "/></array>"));
    ActorType* type = ActorType::LoadActorType("many.xml");
    EXPECT_EQ(type->interactions.Count(), 128);
    EXPECT_TRUE(type->interactions[0]->inherited);
    EXPECT_EQ(type->interactions[0]->actor_type, type);
    ActorType::ReleaseActorType(type);
}

TEST_F(ActorInteractionTest, AnUnregisteredButtonIsReportedAndRegistered) {
    File("b.xml", "<root><array id=\"I\"><node interaction_0_id=\"a\" interaction_0_controller_button=\"KICK\"/></array></root>");
    ActorInteraction* a = ActorInteraction::ReadKeyValues(DataManager::GetProgramInstance().GetArray("b.xml", "I")->GetNodeAt(0), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LogCount("ActorInteraction is using unregistered ControllerButton 'KICK'. You need to register it before use."), 1);
    EXPECT_EQ(a->controller_button, ControllerButtons::Global().GetButtonIndex("KICK"));
    EXPECT_GE(a->controller_button, 0);
    delete a;
}

TEST_F(ActorInteractionTest, BinaryRecordsOfOldVersionsAndCutShortKeepDefaults) {
    // Version 1: no localize byte, external script, started/cancelled scripts or offset.
    dr_buffer_t* buffer = DR_CreateBuffer(16);
    buffer->length = 0;
    const char* texts_v1[] = {"old", nullptr};
    KeyValueWriteUInt8(buffer, 1);
    KeyValueWriteText(buffer, texts_v1[0]);
    KeyValueWriteUInt8(buffer, 1);  // enabled
    KeyValueWriteUInt8(buffer, 0);  // disable after interaction
    for (int i = 0; i < 6; i++) KeyValueWriteText(buffer, i == 3 ? "function OnInteraction(a, b) {}" : "");
    KeyValueWriteUInt8(buffer, INTERACTION_TRIGGER_ENTER_RADIUS);
    KeyValueWriteFloat(buffer, 3.0f);
    KeyValueWriteText(buffer, "");       // button
    KeyValueWriteText(buffer, "hello");  // text
    KeyValueWriteFloat(buffer, 64.0f);
    buffer->read_position = 0;
    ActorInteraction* old = ActorInteraction::CreateFromBinary(buffer);
    EXPECT_STREQ(old->id.c_str(), "old");
    EXPECT_TRUE(old->localize);
    EXPECT_FALSE(old->disable_after_interaction);
    EXPECT_TRUE(old->external_script.IsEmpty());
    EXPECT_STREQ(old->script_to_run_on_interaction.c_str(), "function OnInteraction(a, b) {}");
    EXPECT_STREQ(old->text.c_str(), "hello");
    EXPECT_FLOAT_EQ(old->radius, 64.0f);
    EXPECT_FLOAT_EQ(old->attach_offset[0], 0.0f);
    delete old;

    // Cut inside the radius: it keeps its default, the reader stops at the end of the data.
    for (int cut = 1; cut <= 3; cut++) {
        buffer->length -= 1;
        buffer->read_position = 0;
        ActorInteraction* short_record = ActorInteraction::CreateFromBinary(buffer);
        EXPECT_FLOAT_EQ(short_record->radius, 80.0f);
        EXPECT_STREQ(short_record->text.c_str(), "hello");
        EXPECT_LE(buffer->read_position, buffer->length);
        delete short_record;
    }
    DR_ReleaseBuffer(buffer);
}

TEST_F(ActorInteractionTest, TagTextsJoinRequiredThenProhibited) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {{"a,b", "a,b"}, {"!c", "!c"}, {"a,!c,", "a,!c"}, {"!,a", "a"}, {"", ""}};
    for (const auto& c : cases) {
        ActorInteraction a;
        a.SetThisTagsText("stale");
        a.SetThisTagsText(c.text);
        EXPECT_STREQ(a.GetThisTagsText().c_str(), c.written) << c.text;
    }
}

TEST_F(ActorInteractionTest, WithoutScriptsThereIsNoMachineAndTheInteractionIsAvailableWhenEnabled) {
    ActorInteraction a;
    EXPECT_EQ(a.GetScriptVM(), nullptr);
    EXPECT_EQ(a.GetScriptVM(), nullptr);
    EXPECT_TRUE(a.IsInteractionAvailable(nullptr));
    a.enabled = false;
    EXPECT_FALSE(a.IsInteractionAvailable(nullptr));
}

TEST_F(ActorInteractionTest, IdenticalIncludesRunOnceAndHooksAreCached) {
    Script("scripts/counted.nut", "Count();");
    ActorInteraction a;
    a.script_to_test_if_interaction_is_available =
        "Include(\"scripts/counted.nut\");\nfunction IsInteractionAvailable(s, a) { return false; }";
    a.script_to_run_on_interaction = "Include(\"scripts/counted.nut\");\nfunction OnInteraction(s, a) { TestHook(\"done\", s, a); }";
    a.CreateScriptVM();
    ASSERT_NE(a.GetOwnScriptVM(), nullptr);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "count"), 1);
    EXPECT_TRUE(a.has_is_interaction_available);
    EXPECT_TRUE(a.has_on_interaction);
    EXPECT_FALSE(a.has_on_interaction_started);
    EXPECT_FALSE(a.IsInteractionAvailable(nullptr));
    EXPECT_EQ(DeduplicateIncludes("Include(\"x\"); Include(\"x\"); Include(\"y\")"),
              "Include(\"x\"); " + std::string(12, ' ') + "; Include(\"y\")");
}

TEST_F(ActorInteractionTest, AnExternalScriptRunsOnlyThroughTheScriptPathCheck) {
    Script("scripts/ok.nut", "function OnInteraction(s, a) {}");
    ActorInteraction a;
    a.external_script = "res://../outside.nut";
    a.script_to_run_on_interaction = "function OnInteraction(s, a) {}";  // replaced by the file
    a.CreateScriptVM();
    EXPECT_EQ(a.GetOwnScriptVM(), nullptr);
    EXPECT_FALSE(a.has_on_interaction);
    a.external_script = "scripts/ok.nut";
    a.CreateScriptVM();
    EXPECT_NE(a.GetOwnScriptVM(), nullptr);
    EXPECT_TRUE(a.has_on_interaction);
}

TEST_F(ActorInteractionTest, MetadataKeysAreApplied) {
    Script("scripts/meta.nut",
         "function GetMetadata() { return { id = \"shrine\", trigger_type = \"HOLD_DOWN_BUTTON\", "
         "trigger_parameter_float = 3, interaction_text = \"Pray\", controller_button = \"USE\", "
         "interaction_radius = 50, disable_after_interaction = false, "
         "actor_activator_tags_required_for_interaction = \"player,hero\", "
         "command_to_send_to_actor_attached_to = \"remote_activate\" }; }");
    ActorInteraction a;
    a.enabled = false;
    a.ReadMetadata("scripts/meta.nut");
    EXPECT_STREQ(a.id.c_str(), "shrine");
    EXPECT_EQ(a.trigger, INTERACTION_TRIGGER_HOLD_DOWN_BUTTON);
    EXPECT_FLOAT_EQ(a.trigger_parameter_float, 3.0f);
    EXPECT_STREQ(a.text.c_str(), "Pray");
    EXPECT_EQ(a.controller_button, use_);
    EXPECT_FLOAT_EQ(a.radius, 50.0f);
    EXPECT_FALSE(a.disable_after_interaction);
    EXPECT_FALSE(a.enabled);  // absent: kept
    EXPECT_STREQ(a.GetActivatorTagsText().c_str(), "player,hero");
    EXPECT_EQ(a.command_to_send_to_actor_attached_to.command_word, GetCommandWordId("remote_activate"));
}

TEST_F(ActorInteractionTest, ActorsCopyTheirTypesInteractionsAndRunTheirOwnTriggers) {
    File("t.xml", TypeFile("", "",
                           "<array id=\"INTERACTIONS\"><node interaction_0_id=\"made\" interaction_0_trigger=\"ON_CREATE\" "
                           "interaction_0_script_to_run_on_interaction=\"function OnInteraction(s, a) { TestHook(&amp;quot;created&amp;quot;, s, a); }\" "
                           "interaction_1_id=\"heard\" interaction_1_trigger=\"ON_COMMAND_WORD\" "
                           "interaction_1_trigger_command_word=\"flash\" "
                           "interaction_1_command_to_send_to_activator_actor=\"remote_activate\" "
                           "interaction_2_id=\"tick\" interaction_2_trigger=\"ON_INTERVAL\" "
                           "interaction_2_trigger_parameter_float=\"0.1\" interaction_2_disable_after_interaction=\"0\" "
                           "interaction_2_command_to_send_to_actor_attached_to=\"footstep\"/></array>"));
    ActorType* type = ActorType::LoadActorType("t.xml");
    ASSERT_EQ(type->interactions.Count(), 3);
    SOActor* other = Spawn(type);
    g_owner = g_activator = Spawn(type);
    SOActor* actor = g_owner;
    ASSERT_EQ(actor->interactions.Count(), 3);
    EXPECT_EQ(actor->interactions[0]->type_interaction, type->interactions[0]);
    EXPECT_EQ(actor->interactions[0]->GetOwnScriptVM(), nullptr);
    // Each of the two actors ran its creation interaction once, as its own activator.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "created"), 2);
    EXPECT_TRUE(actor->interactions[0]->enabled);  // creation interactions stay enabled

    // A command word performs through an instance whose activator is the sender.
    Command flash;
    flash.InitWithCommandWord(GetCommandWordId("flash"));
    flash.object.Set(other);
    actor->HandleCommand(&flash);
    ASSERT_GE(stage_.command_queue.Count(), 1);
    EXPECT_EQ(stage_.command_queue[stage_.command_queue.Count() - 1].target, other);
    EXPECT_EQ(stage_.command_queue[stage_.command_queue.Count() - 1].command.command_word, GetCommandWordId("remote_activate"));

    // The interval runs once its period has passed since the instance was made.
    stage_.command_queue.Clear();
    Tick(500);
    actor->Think(0.016f);
    EXPECT_EQ(stage_.command_queue.Count(), 0);
    Tick(101);
    actor->Think(0.016f);
    ASSERT_EQ(stage_.command_queue.Count(), 1);
    EXPECT_EQ(stage_.command_queue[0].command.command_word, GetCommandWordId("footstep"));
    Tick(50);
    actor->Think(0.016f);
    EXPECT_EQ(stage_.command_queue.Count(), 1);
}

}  // namespace actor_test
