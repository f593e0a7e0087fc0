// Interaction instances: the scan around a player, selection per button and owner, holds with
// their decay, radius entry, removal of what is no longer seen, the two settings, and a
// stand-in player who walks to the game's lever and pulls it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/command_words.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/project_resources.h"

namespace actor_test {
namespace {

// Records what the framework tells the delegate; everything else is the base's.
class InteractionDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "InteractionTest"; }
    void OnInteractionStarted(Interaction*) override { Calls().push_back("delegate started"); }
    void OnInteractionEnded(Interaction*) override { Calls().push_back("delegate performed"); }
    void DrawInteractionTooltip(Stage*, InteractionTooltip*, float*) override { drawn++; }
    int drawn = 0;
};

// TestHook(name) records the name.
SQInteger HookNative(HSQUIRRELVM vm) {
    const SQChar* name = nullptr;
    sq_getstring(vm, 2, &name);
    Calls().push_back(name ? name : "");
    return 0;
}

}  // namespace

class InteractionInstancesTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        ClearCommandWords();
        RegisterFrameworkCommandWordTable();
        // Words of the game that the definitions send.
        for (const char* word : {"remote_activate", "flash", "footstep"}) RegisterCommandWord(word, "");
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.CreateSettings();
        delegate_ = new InteractionDelegate();
        framework.AddDelegate(delegate_);
        ControllerButtons& buttons = ControllerButtons::Global();
        buttons = ControllerButtons();
        use_ = buttons.RegisterButton("USE", 69, 825);
        other_button_ = buttons.RegisterButton("ATTACK_1", 510, 828);
        buttons.Initialize(1);
        SquirrelManager::Instance().AddFunction("TestHook", HookNative, "", "", "");
        File("player.xml", TypeFile("<node id=\"max_hit_points\" value=\"10\"/>"));
        player_ = Spawn(Type("player.xml"), ACTOR_FLAG_ALIVE, 100, 100);
        buttons.SetPlayerActor(0, player_);
        manager_ = stage_.GetInteractionInstances();
        stage_.stage_time = 1000;
    }
    void TearDown() override {
        ControllerButtons::Global() = ControllerButtons();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        ActorStageTest::TearDown();
        framework.DeleteDelegates();
        framework.DestroySettings();
    }

    // An owner at (x, y) whose type carries the given interaction attributes.
    SOActor* Owner(const std::string& name, const std::string& interactions, float x, float y) {
        File(name, TypeFile("", "", "<array id=\"INTERACTIONS\"><node " + interactions + "/></array>"));
        return Spawn(ActorType::LoadActorType(name.c_str()), ACTOR_FLAG_ALIVE, x, y);
    }
    void MovePlayer(float x, float y) {
        player_->transform.stage_position[0] = x;
        player_->transform.stage_position[1] = y;
    }
    // One scan and one update of dt seconds after the clock moved by dt.
    void Frame(float dt = 0.05f) {
        Tick(static_cast<uint32_t>(dt * 1000.0f));
        manager_->UpdatePlayers();
        manager_->Update(dt);
    }
    ActorInteractionInstance* InstanceOf(SOActor* owner, const char* id) {
        for (int i = 0; i < manager_->Count(); i++) {
            ActorInteractionInstance* instance = manager_->Get(i);
            if (instance->GetOwner() == owner && instance->interaction && strcmp(instance->interaction->id.c_str(), id) == 0) {
                return instance;
            }
        }
        return nullptr;
    }
    int CountCommands(const char* word, StageObject* target) {
        int count = 0;
        for (int i = 0; i < stage_.command_queue.Count(); i++) {
            if (stage_.command_queue[i].target == target &&
                stage_.command_queue[i].command.command_word == GetCommandWordId(word)) {
                count++;
            }
        }
        return count;
    }
    void Button(int button, int mode) { manager_->OnControllerButton(player_, button, mode); }
    int Count(const char* call) { return static_cast<int>(std::count(Calls().begin(), Calls().end(), call)); }

    InteractionDelegate* delegate_ = nullptr;
    SOActor* player_ = nullptr;
    ActorInteractionInstanceManager* manager_ = nullptr;
    int use_ = -1, other_button_ = -1;
};

TEST_F(InteractionInstancesTest, TheNearestOwnerOffersOnePromptPerButton) {
    SOActor* near = Owner("near.xml",
                          "interaction_0_id=\"a\" interaction_0_controller_button=\"USE\" "
                          "interaction_1_id=\"b\" interaction_1_controller_button=\"ATTACK_1\" "
                          "interaction_2_id=\"c\" interaction_2_controller_button=\"USE\"",
                          130, 100);
    SOActor* far = Owner("far.xml", "interaction_0_id=\"d\" interaction_0_controller_button=\"ATTACK_1\"", 160, 100);
    Frame();
    ASSERT_EQ(manager_->Count(), 4);
    EXPECT_NE(InstanceOf(near, "a")->selected, InstanceOf(near, "c")->selected);  // one per button
    EXPECT_TRUE(InstanceOf(near, "b")->selected);
    EXPECT_FALSE(InstanceOf(far, "d")->selected);
    EXPECT_EQ(InstanceOf(near, "b")->stack_index, 1);
}

TEST_F(InteractionInstancesTest, AHoldCompletesCancelsOnReleaseOrLeavingAndResumesFromItsDecay) {
    SOActor* lever = Owner("hold.xml",
                           "interaction_0_id=\"h\" interaction_0_trigger=\"HOLD_DOWN_BUTTON\" "
                           "interaction_0_trigger_parameter_float=\"2\" interaction_0_controller_button=\"USE\" "
                           "interaction_0_command_to_send_to_actor_attached_to=\"remote_activate\" "
                           "interaction_0_script_to_run_on_interaction_started=\"function OnInteractionStarted(s, a) { TestHook(&amp;quot;started&amp;quot;); }\" "
                           "interaction_0_script_to_run_on_interaction_cancelled=\"function OnInteractionCancelled(s, a) { TestHook(&amp;quot;cancelled&amp;quot;); }\"",
                           130, 100);
    Frame();
    ActorInteractionInstance* hold = InstanceOf(lever, "h");
    ASSERT_NE(hold, nullptr);
    ASSERT_TRUE(hold->selected);
    Frame();  // the prompt fades in far enough to be ready
    Button(use_, INTERACTION_BUTTON_PRESSED);
    EXPECT_TRUE(hold->active);
    EXPECT_EQ(Count("started"), 1);
    EXPECT_EQ(Count("delegate started"), 1);
    for (int i = 0; i < 10; i++) Frame(0.1f);  // one second held
    Button(use_, INTERACTION_BUTTON_RELEASED);
    EXPECT_FALSE(hold->active);
    EXPECT_EQ(Count("cancelled"), 1);
    const float held = hold->GetElapsedSeconds(true);
    EXPECT_NEAR(held, 1.0f, 0.11f);
    Frame(0.05f);  // the released hold decays by 0.05 x 2 x 5 seconds
    const float decayed = hold->GetElapsedSeconds(true);
    EXPECT_NEAR(decayed, held + 0.05f - 0.5f, 0.02f);
    Button(use_, INTERACTION_BUTTON_PRESSED);  // resumes from the decayed progress
    EXPECT_NEAR(hold->GetElapsedSeconds(false), decayed, 0.001f);
    for (int i = 0; i < 20 && CountCommands("remote_activate", lever) == 0; i++) Frame(0.1f);
    EXPECT_EQ(CountCommands("remote_activate", lever), 1);
    EXPECT_FALSE(InstanceOf(lever, "h") && InstanceOf(lever, "h")->interaction->enabled);

    // A new hold on a fresh lever is cancelled by walking out of its radius.
    SOActor* second = Owner("hold2.xml",
                            "interaction_0_id=\"h\" interaction_0_trigger=\"HOLD_DOWN_BUTTON\" "
                            "interaction_0_controller_button=\"USE\" interaction_0_radius=\"40\"",
                            100, 130);
    MovePlayer(100, 120);
    Frame();
    Frame();
    Button(use_, INTERACTION_BUTTON_PRESSED);
    ASSERT_TRUE(InstanceOf(second, "h")->active);
    MovePlayer(100, 200);
    Frame();
    EXPECT_FALSE(InstanceOf(second, "h")->active);
}

TEST_F(InteractionInstancesTest, EnteringTheRadiusPerformsOncePerEntry) {
    SOActor* stone = Owner("stone.xml",
                           "interaction_0_id=\"e\" interaction_0_trigger=\"ENTER_RADIUS\" "
                           "interaction_0_disable_after_interaction=\"0\" interaction_0_radius=\"50\" "
                           "interaction_0_command_to_send_to_activator_actor=\"flash\"",
                           200, 100);
    MovePlayer(100, 100);
    Frame();
    EXPECT_EQ(CountCommands("flash", player_), 0);
    MovePlayer(170, 100);
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(CountCommands("flash", player_), 1);
    MovePlayer(100, 100);
    Frame();
    MovePlayer(180, 100);
    Frame();
    EXPECT_EQ(CountCommands("flash", player_), 2);
    (void)stone;
}

TEST_F(InteractionInstancesTest, EarlyInAStageAScannedInstanceStaysAndFiresOnce) {
    // The first 200 ms of a stage: the visibility limit lies below zero.
    stage_.stage_time = 0;
    Owner("early.xml",
          "interaction_0_id=\"e\" interaction_0_trigger=\"ENTER_RADIUS\" interaction_0_disable_after_interaction=\"0\" "
          "interaction_0_command_to_send_to_activator_actor=\"flash\"",
          120, 100);
    for (int i = 0; i < 4; i++) Frame(0.016f);
    EXPECT_EQ(manager_->Count(), 1);
    EXPECT_EQ(CountCommands("flash", player_), 1);
}

TEST_F(InteractionInstancesTest, UnrefreshedAndForgottenInstancesLeaveAtTheNextUpdate) {
    SOActor* door = Owner("door.xml",
                          "interaction_0_id=\"w\" interaction_0_trigger=\"ON_COMMAND_WORD\" "
                          "interaction_0_trigger_command_word=\"flash\" "
                          "interaction_1_id=\"h\" interaction_1_trigger=\"HOLD_DOWN_BUTTON\" interaction_1_controller_button=\"USE\" "
                          "interaction_1_script_to_run_on_interaction_cancelled=\"function OnInteractionCancelled(s, a) { TestHook(&amp;quot;cancelled&amp;quot;); }\"",
                          120, 100);
    Command flash;
    flash.InitWithCommandWord(GetCommandWordId("flash"));
    door->HandleCommand(&flash);
    ASSERT_NE(InstanceOf(door, "w"), nullptr);
    Tick(16);
    manager_->Update(0.016f);
    EXPECT_EQ(InstanceOf(door, "w"), nullptr);

    Frame();
    Frame();
    Button(use_, INTERACTION_BUTTON_PRESSED);
    ASSERT_TRUE(InstanceOf(door, "h")->active);
    door->RemoveAllInteractions();  // forgets, then frees the definitions
    EXPECT_EQ(Count("cancelled"), 1);
    ASSERT_EQ(manager_->Count(), 1);
    EXPECT_EQ(manager_->Get(0)->interaction, nullptr);
    EXPECT_FALSE(manager_->Get(0)->IsReady());
    manager_->Update(0.016f);
    EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(InteractionInstancesTest, TheTwoSettingsSwitchScanningAndDrawingOff) {
    Owner("sign.xml", "interaction_0_id=\"s\" interaction_0_controller_button=\"USE\" interaction_0_text=\"Read\"", 120, 100);
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    static_cast<KeyValueBoolean*>(framework.GetSettingHandle(SETTING_update_interactions))->value = false;
    stage_.Update(0.05f);
    EXPECT_EQ(manager_->Count(), 0);
    static_cast<KeyValueBoolean*>(framework.GetSettingHandle(SETTING_update_interactions))->value = true;
    stage_.Update(0.05f);
    EXPECT_EQ(manager_->Count(), 1);
    stage_.Update(0.05f);
    float factor = 1.0f;
    manager_->Draw(&factor);
    EXPECT_EQ(delegate_->drawn, 1);
    static_cast<KeyValueBoolean*>(framework.GetSettingHandle(SETTING_draw_interaction_tooltips))->value = false;
    manager_->Draw(&factor);
    EXPECT_EQ(delegate_->drawn, 1);
}

TEST_F(InteractionInstancesTest, AStandInPlayerWalksToTheLeverHoldsUseAndTheLeverHearsItOnce) {
    for (const char* name : {"actors/props/lever.xml", "scripts/interactions/lever.nut", "models/cube.model"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        files_.insert(name);
    }
    GetActorRendererRegistry().Register(new ActorRenderer("Model", ACTOR_RENDERER_MODEL));
    ActorAI::RegisterActorAI(new NamedAI("Obstacle"));
    ActorType* lever_type = ActorType::LoadActorType("actors/props/lever.xml");
    ASSERT_EQ(lever_type->interactions.Count(), 3);
    EXPECT_TRUE(lever_type->interactions[0]->has_on_interaction);  // the external script
    EXPECT_NE(strstr(lever_type->interactions[2]->script_to_run_on_interaction.c_str(), "creaks.\\n\");"), nullptr);
    SOActor* lever = Spawn(lever_type, ACTOR_FLAG_ALIVE, 400, 100);
    ActorType::ReleaseActorType(lever_type);
    ASSERT_NE(lever, nullptr);

    // The player walks along x towards the lever, then holds USE until the pull completes.
    bool pressed = false;
    int remote_activate = 0;
    for (int frame = 0; frame < 200; frame++) {
        const float x = std::min(100.0f + 10.0f * static_cast<float>(frame), 360.0f);
        MovePlayer(x, 100);
        stage_.Update(0.05f);
        remote_activate += CountCommands("remote_activate", lever);
        if (x >= 360.0f && !pressed) {
            Command down;
            down.InitWithCommandWord(GetCommandWordId("controller_button_down"));
            down.integer_value = use_;
            stage_.QueueActorCommand(player_, &down);
            pressed = true;
        }
    }
    EXPECT_TRUE(pressed);
    EXPECT_EQ(remote_activate, 1);
    EXPECT_FALSE(lever->interactions[0]->enabled);
}

}  // namespace actor_test
