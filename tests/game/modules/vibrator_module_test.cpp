// The vibrator: which hits rumble which controller's motor for how long, a new hit restarting the
// timer, the motors stopped strong first when it runs out, and the weak motors stopped when the
// stage is left. The motor keys the module sets are recorded.
#include "game/modules/vibrator_module.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/actors/damage_info.h"
#include "framework/flow/cobaltfern_framework.h"
#include "game/saves/player_data.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace vibrator_module_test {

using KeySets = std::vector<std::pair<int, float>>;

KeySets& Recorded() {
    static KeySets keys;
    return keys;
}

void RecordKey(int key, float value) { Recorded().emplace_back(key, value); }

class VibratorModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        services_.engine->Set(&dr_api_t::DR_SetKeyStatef, RecordKey);
        Recorded().clear();
        saved_buttons_ = ControllerButtons::Global();
        ControllerButtons::Global().Initialize(ControllerButtons::GAMEPAD_SLOTS);
        player_ = Spawn(Type("player.xml"));
        player_->attributes.hit_points = 100.0f;
        AttachActorPlayerData(player_, &data_);
    }
    void TearDown() override {
        AttachActorPlayerData(player_, nullptr);
        ControllerButtons::Global() = saved_buttons_;
        CobaltfernFramework::Instance().settings.RemoveKeyValue("vibra");
        Recorded().clear();
        ActorStageTest::TearDown();
    }

    // The player (in player slot `player`) last played with the device.
    void Plays(int player, int control_type, int device_slot) {
        data_.slot = player;
        ControllerButtons::Global().SetPlayerDevices(player, control_type, device_slot,
                                                     ControllerButtons::CONTROL_TYPE_NONE, 0);
    }
    void Hit(float amount) {
        DamageInfo damage;
        damage.amount = amount;
        damage.target.Set(player_);
        vibrator_.VibrateForHit(&damage);
    }
    void Frame(float seconds) {
        float dt = seconds;
        vibrator_.OnFrame(&dt);
        EXPECT_EQ(dt, seconds);  // the delta is read, never changed
    }

    GloomkinModuleVibrator vibrator_;
    ControllerButtons saved_buttons_;
    SOActor* player_ = nullptr;
    PlayerData data_;
};

TEST_F(VibratorModuleTest, AHitRumblesThePlayersGameControllerByItsWeight) {
    const struct {
        const char* name;
        int player;
        int control_type;
        int device_slot;
        bool vibra;
        bool player_data;
        float amount;
        KeySets keys;
        int controller;  // whose timer runs; -1: none
        float seconds;
    } kCases[] = {
        {"a light hit: the weak motor", 0, ControllerButtons::GAMEPAD, 1, true, true, 10, {{904, 1.0f}}, 1, 0.3f},
        {"as many as the hit points: lethal", 0, ControllerButtons::GAMEPAD, 1, true, true, 100, {{905, 1.0f}}, 1, 1.0f},
        {"more than the hit points", 0, ControllerButtons::GAMEPAD, 1, true, true, 250, {{905, 1.0f}}, 1, 1.0f},
        {"player 2 on controller 3", 2, ControllerButtons::GAMEPAD, 3, true, true, 10, {{1032, 1.0f}}, 3, 0.3f},
        {"controller 0", 1, ControllerButtons::GAMEPAD, 0, true, true, 99.5f, {{840, 1.0f}}, 0, 0.3f},
        {"keyboard and mouse", 0, ControllerButtons::WASDMOUSE, 0, true, true, 100, {}, -1, 0},
        {"touch", 0, ControllerButtons::TOUCH, 0, true, true, 100, {}, -1, 0},
        {"no device", 0, ControllerButtons::CONTROL_TYPE_NONE, 0, true, true, 100, {}, -1, 0},
        {"the setting off", 0, ControllerButtons::GAMEPAD, 1, false, true, 100, {}, -1, 0},
        {"no player data", 0, ControllerButtons::GAMEPAD, 1, true, false, 100, {}, -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        vibrator_ = GloomkinModuleVibrator();
        Recorded().clear();
        Plays(c.player, c.control_type, c.device_slot);
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("vibra", c.vibra);
        AttachActorPlayerData(player_, c.player_data ? &data_ : nullptr);
        Hit(c.amount);
        EXPECT_EQ(Recorded(), c.keys);
        for (int n = 0; n < GloomkinModuleVibrator::kControllers; n++) {
            EXPECT_FLOAT_EQ(vibrator_.timers[n], n == c.controller ? c.seconds : 0.0f) << n;
        }
    }
    // Without the setting stored, vibration is on.
    CobaltfernFramework::Instance().settings.RemoveKeyValue("vibra");
    Recorded().clear();
    AttachActorPlayerData(player_, &data_);
    Plays(0, ControllerButtons::GAMEPAD, 2);
    Hit(1);
    EXPECT_EQ(Recorded(), (KeySets{{968, 1.0f}}));
    // Nothing to hit: nothing happens.
    Recorded().clear();
    vibrator_.VibrateForHit(nullptr);
    DamageInfo nobody;
    nobody.amount = 500;
    vibrator_.VibrateForHit(&nobody);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(VibratorModuleTest, ANewHitRestartsTheTimerAndRunningOutStopsTheStrongMotorFirst) {
    Plays(0, ControllerButtons::GAMEPAD, 1);
    Hit(10);
    Frame(0.2f);
    EXPECT_NEAR(vibrator_.timers[1], 0.1f, 1e-6f);
    Hit(100);  // lethal: the timer starts again at 1 s
    EXPECT_FLOAT_EQ(vibrator_.timers[1], 1.0f);
    EXPECT_EQ(Recorded(), (KeySets{{904, 1.0f}, {905, 1.0f}}));

    const struct {
        float seconds;
        KeySets keys;
    } kFrames[] = {
        {0.5f, {}},
        {0.25f, {}},
        {0.25f, {{905, 0.0f}, {904, 0.0f}}},  // run out: both motors of controller 1, strong first
        {1.0f, {}},                           // a stopped controller stays quiet
    };
    for (const auto& f : kFrames) {
        Recorded().clear();
        Frame(f.seconds);
        EXPECT_EQ(Recorded(), f.keys) << f.seconds;
    }
    EXPECT_LE(vibrator_.timers[1], 0.0f);
    // Two controllers run their own timers.
    Plays(0, ControllerButtons::GAMEPAD, 0);
    Hit(10);
    Plays(0, ControllerButtons::GAMEPAD, 3);
    Hit(100);
    Recorded().clear();
    Frame(0.3f);
    EXPECT_EQ(Recorded(), (KeySets{{841, 0.0f}, {840, 0.0f}}));
    EXPECT_NEAR(vibrator_.timers[3], 0.7f, 1e-6f);
}

TEST_F(VibratorModuleTest, LeavingTheStageStopsTheWeakMotorsAndKeepsTheTimers) {
    Plays(0, ControllerButtons::GAMEPAD, 2);
    Hit(100);
    Recorded().clear();
    vibrator_.OnStageLeave(nullptr, &stage_);
    EXPECT_EQ(Recorded(), (KeySets{{840, 0.0f}, {904, 0.0f}, {968, 0.0f}, {1032, 0.0f}}));
    EXPECT_FLOAT_EQ(vibrator_.timers[2], 1.0f);
    // The timer still stops the strong motor when it runs out.
    Recorded().clear();
    Frame(1.0f);
    EXPECT_EQ(Recorded(), (KeySets{{969, 0.0f}, {968, 0.0f}}));
}

}  // namespace vibrator_module_test
