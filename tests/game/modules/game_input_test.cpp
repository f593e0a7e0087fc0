// The game core's input: developer keys act only in developer mode, the MAP key closes the big
// map even while player input is held back, the hub tells the tutorials which device was used,
// and a tap on an actor activates its last available press or hold interaction.
#include <gtest/gtest.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/ai/ai_state.h"
#include "framework/stage/objects/so_camera.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace game_input_test {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;
constexpr int kMapKey = 'M';

bool g_control_down = false;
int KeyState(int key) { return key == 17 && g_control_down ? 1 : 0; }

dr_event_t KeyDown(int key) {
    dr_event_t event{};
    event.key.type = DR_EVENT_KEY_DOWN;
    event.key.key = key;
    return event;
}

class GameInputTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, KeyState);
        g_control_down = false;
        program_.parameters.width = static_cast<int>(kWidth);
        program_.parameters.height = static_cast<int>(kHeight);
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        saved_buttons_ = g_game_buttons;
        ControllerButtons& buttons = ControllerButtons::Global();
        buttons = ControllerButtons();
        // A keyboard program: player 0 plays on keyboard and mouse.
        controller_buttons_hooks_t hooks{};
        hooks.HasControlInterface = [](int kind) { return kind == ControllerButtons::INTERFACE_KEYBOARD; };
        buttons.SetHooks(hooks);
        // Players first: starting them empties every binding.
        buttons.Initialize(1);
        g_game_buttons.map = buttons.RegisterButton("MAP", kMapKey, 830);
        g_game_buttons.overlay_map = buttons.RegisterButton("OVERLAY_MAP", 'N', 831);
        File("player.xml", TypeFile("<node id=\"max_hit_points\" value=\"10\"/>"));
        player_ = Spawn(Type("player.xml"), ACTOR_FLAG_ALIVE, 100, 100);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = ACTOR_KIND_PLAYER;
        player_->ai_state = state;
        buttons.SetPlayerActor(0, player_);
        // The player manager's slot 0.
        game_.players.players[0].Set(player_);
    }
    void TearDown() override {
        delete player_->ai_state;
        player_->ai_state = nullptr;
        ControllerButtons::Global() = ControllerButtons();
        g_game_buttons = saved_buttons_;
        DRI_Program = previous_program_;
        ActorStageTest::TearDown();
    }
    bool Press(int key) {
        const dr_event_t event = KeyDown(key);
        return game_.OnKeyEvent(&event);
    }

    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    GameControllerButtons saved_buttons_;
    SOActor* player_ = nullptr;
    GloomkinGame game_;
};

TEST_F(GameInputTest, DeveloperKeysActOnlyInDeveloperMode) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer mode" : "outside developer mode");
        actor_test::DeveloperMode() = developer;
        game_.auto_path = false;
        game_.freeze_time = false;
        g_control_down = true;
        Press('F');
        Press('K');
        Press('4');
        EXPECT_EQ(game_.auto_path, developer);
        EXPECT_EQ(game_.freeze_time, developer);
        // Without CONTROL held the same keys do nothing in either mode.
        g_control_down = false;
        Press('F');
        Press('K');
        EXPECT_EQ(game_.auto_path, developer);
        EXPECT_EQ(game_.freeze_time, developer);
    }
    actor_test::DeveloperMode() = false;
}

TEST_F(GameInputTest, TheMapKeyTogglesTheBigMapEvenWhileAQuestStartIsPending) {
    // Blocked input skips the player while the big map is closed: the key is not the game's.
    game_.start_timer = 1.0f;
    GloomkinModuleMinimap& minimap = *game_.minimap;
    EXPECT_FALSE(Press(kMapKey));
    EXPECT_FALSE(minimap.IsMapOpen());

    game_.start_timer = -1.0f;
    EXPECT_TRUE(Press(kMapKey));
    EXPECT_TRUE(minimap.IsMapOpen());

    // With the map shown the same key closes it although a quest start is pending.
    game_.start_timer = 1.0f;
    EXPECT_TRUE(Press(kMapKey));
    EXPECT_FALSE(minimap.IsMapOpen());

    // A back key closes the shown map before any binding is asked.
    game_.start_timer = -1.0f;
    minimap.map_open = true;
    EXPECT_TRUE(Press(27));
    EXPECT_FALSE(minimap.IsMapOpen());

    // The big map stays closed while the overlay map shows; the key is still handled.
    minimap.overlay_on = true;
    minimap.overlay_fade = 0.5f;
    EXPECT_TRUE(Press(kMapKey));
    EXPECT_FALSE(minimap.IsMapOpen());
}

int g_debug_key_calls = 0;
bool TakeDebugKey(Stage*, const dr_event_t*) {
    g_debug_key_calls++;
    return true;
}

TEST_F(GameInputTest, EventsTheGameLeftGetTheAIDebugKeysAnswer) {
    EXPECT_FALSE(Press('A'));  // an empty slot answers no
    g_debug_key_calls = 0;
    game_.services.handle_ai_debug_key = TakeDebugKey;
    EXPECT_TRUE(Press('A'));
    EXPECT_EQ(g_debug_key_calls, 1);
    // A key the map took never reaches the debug keys.
    EXPECT_TRUE(Press(kMapKey));
    EXPECT_EQ(g_debug_key_calls, 1);
    game_.services.handle_ai_debug_key = nullptr;
}

TEST_F(GameInputTest, TheHubReportsTheDeviceOfAKeyToTheTutorials) {
    const struct {
        int key;
        int32_t device;  // -1: nothing reported
    } kCases[] = {
        {'A', 4}, {800, 0}, {993, 3}, {1057, -1},
    };
    GloomkinModuleTutorialManager& tutorials = *game_.tutorial_manager;
    // The control used, -1 for none.
    auto used = [&tutorials] {
        int32_t found = -1;
        for (int32_t i = 0; i < GloomkinModuleTutorialManager::kControlCount; i++) {
            if (tutorials.IsControlUsed(i)) found = found < 0 ? i : 99;
        }
        return found;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        for (bool& flag : tutorials.controls_used) flag = false;
        game_.is_hub = true;
        Press(c.key);
        EXPECT_EQ(used(), c.device);
        // Outside the hub nothing is reported.
        for (bool& flag : tutorials.controls_used) flag = false;
        game_.is_hub = false;
        Press(c.key);
        EXPECT_EQ(used(), -1);
    }
    // The MAP key is handled by the map and still counts.
    for (bool& flag : tutorials.controls_used) flag = false;
    game_.is_hub = true;
    EXPECT_TRUE(Press(kMapKey));
    EXPECT_EQ(used(), 4);
    for (bool& flag : tutorials.controls_used) flag = false;
    game_.is_hub = false;
}

TEST_F(GameInputTest, ATapOnAnActorActivatesItsLastAvailablePressOrHoldInteraction) {
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    const vec3_t eye{300, 0, -400}, target{300, 100, 0};
    for (int i = 0; i < 3; i++) camera->transform.position[i] = (&eye.x)[i];
    camera->transform.UpdateMatrices();
    camera->SetPerspective(10, 5000, 1.0f, kWidth / kHeight);
    camera->LookAt(eye, target, vec3_t{0, 0, -1});
    stage_.stage_time = 5000;

    const struct {
        const char* name;
        const char* interactions;  // the owner type's interaction attributes
        const char* chosen;        // the id tapped into action; null: none
        bool hold;
    } kCases[] = {
        {"the last of press and hold is the hold",
         "interaction_0_id=\"press\" interaction_1_id=\"hold\" interaction_1_trigger=\"HOLD_DOWN_BUTTON\" "
         "interaction_1_trigger_parameter_float=\"2\" interaction_2_id=\"radius\" "
         "interaction_2_trigger=\"ENTER_RADIUS\"",
         "hold", true},
        {"a disabled last one leaves the press",
         "interaction_0_id=\"press\" interaction_1_id=\"off\" interaction_1_enabled=\"0\"", "press", false},
    };
    int index = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = "owner" + std::to_string(index++) + ".xml";
        File(file, TypeFile("", "", std::string("<array id=\"INTERACTIONS\"><node ") + c.interactions + "/></array>"));
        ActorType* type = ActorType::LoadActorType(file.c_str());
        ASSERT_NE(type, nullptr);
        const float centre[3] = {0, 0, 0};
        type->collider.SetCylinder(centre, 30.0f, 50.0f);
        SOActor* owner = Spawn(type, ACTOR_FLAG_ALIVE, 300, 100);
        ASSERT_GE(owner->interactions.Count(), 1);
        ActorInteractionInstanceManager* manager = stage_.GetInteractionInstances();
        ActorInteractionInstance* running = manager->FindOrCreate(owner->interactions[0], player_, owner);
        running->active = true;

        // A tap far from the actor finds nothing.
        game_.TapInteraction(0.0f, 0.0f);
        EXPECT_EQ(game_.tap_interaction, nullptr);

        game_.TapInteraction(kWidth / 2, kHeight / 2);
        ASSERT_NE(game_.tap_interaction, nullptr);
        EXPECT_STREQ(game_.tap_interaction->interaction->id.c_str(), c.chosen);
        EXPECT_EQ(game_.tap_interaction->GetOwner(), owner);
        if (c.hold) {
            EXPECT_TRUE(game_.tap_interaction->active);
            EXPECT_EQ(game_.tap_interaction->start_time, 5000);
            EXPECT_EQ(game_.tap_interaction->hold_duration, 2.0f);
        } else {
            EXPECT_FALSE(game_.tap_interaction->active);  // a press completes at once
            EXPECT_EQ(game_.tap_interaction->last_interaction_time, 5000);
        }
        game_.tap_interaction = nullptr;
        manager->Clear();
        stage_.DeleteStageObject(owner);
    }
}

}  // namespace game_input_test
