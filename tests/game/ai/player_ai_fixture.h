// Player actors on a small stage: the player's type with its animations, the game's
// controller buttons with keyboard players, each spawned player in the next free slot of the
// game core's player manager (the player AI's services installed), and the game core's run
// state, the game stand-ins, the damage rules' asks and feedback records put back around each
// test.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/engine_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/ai/actor_ai_player.h"
#include "game/ai/actor_ai_thrown_skull.h"
#include "game/ai/player_ai_services.h"
#include "game/ai/player_feedback.h"
#include "game/ai/player_game_stand_in.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/challenge_module.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/saves/player_data.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/ai/game_roadmaps_fixture.h"
#include "tests/game/ai/player_slots.h"
#include "tests/game/ai/player_test_items.h"
#include "tests/game/trigger_recorder.h"

namespace actor_test {

class PlayerAITest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        ResetGameStandIns();
        GloomkinGame& game = GloomkinGame::Instance();
        saved_services_ = game.services;
        slots_.Begin();
        InstallPlayerAIServices(&game.services);
        ResetGameCore();
        game.skull_throw_enabled = true;  // a level outside the tutorial
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        ControllerButtons& buttons = ControllerButtons::Global();
        saved_hooks_ = buttons.GetHooks();
        buttons.SetHooks(controller_buttons_hooks_t{});
        buttons.Initialize(4);
        RegisterGameControllerButtons();
        buttons.ResetAllBindings();
        for (int player = 0; player < 4; player++) {
            buttons.SetPlayerDevices(player, ControllerButtons::WASDMOUSE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
        }
        for (const char* word : {"breakable_collision", "add_coin", "add_bloodstone", "controller_button_down",
                                 "controller_button_up", "set_skull_projectile_values", "set_immunities"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        // Players dash on the game's roadmaps.
        ASSERT_TRUE(GiveStageGameRoadmaps(stage_));
    }
    void TearDown() override {
        // The recorders take their perks back while the players' data still exists.
        recorders_.clear();
        RemoveStageGameRoadmaps(stage_);
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        ControllerButtons::Global().SetHooks(saved_hooks_);
        GameAITest::TearDown();
        ResetGameStandIns();
        CobaltfernFramework::Instance().settings.Clear();
        GloomkinGame& game = GloomkinGame::Instance();
        ResetGameCore();
        game.skull_throw_enabled = false;
        slots_.End();
        game.services = saved_services_;
    }
    // The core's run state the players change, back to a game without a level running; the
    // player slots emptied.
    static void ResetGameCore() {
        GloomkinGame& game = GloomkinGame::Instance();
        for (StageObjectHandle& handle : game.players.players) handle.Set(nullptr);
        for (PlayerHud& hud : game.players.huds) hud = PlayerHud();
        game.pause_requested = false;
        game.loadout_request = -1;
        game.victory_armed = false;
        game.victory_loop_count = 0;
        game.level_cleared = false;
        game.exit_running = false;
        game.exit_time = 0.0f;
        game.is_hub = false;
        LevelFlow& flow = game.level_flow;
        flow.completion_pending = false;
        flow.completion_delay = 0.0f;
        flow.completion_value = 0;
        flow.next_level = LevelFlow::kNextLevelUnset;
        // What the damage rules' hits left for the parts not built yet.
        game.attack_telegraphs.Clear();
        game.enemy_bars.Clear();
    }
    static void ResetGameStandIns() {
        PlayerCheats::Get() = PlayerCheats();
        GloomkinGame::Instance().challenge->active = false;
        GloomkinGame::Instance().challenge->altar.Set(nullptr);
        LevelGenerator::Get().current = LevelInstructions();
        GloomkinGame::Instance().announcements.Clear();
        // The players' and the collectibles' markers.
        GloomkinGame::Instance().minimap->markers.Clear();
        GloomkinGame::Instance().minimap->player_markers.Clear();
        GloomkinGame::Instance().alternative_player_type = nullptr;
        GetPlayerFeedback().clear();
    }

    // The player's type: idle and walk from creation, the dash pair, the stagger, an attack
    // and the skull's return, with extra animation nodes.
    ActorType* PlayerType(const std::string& extra = "", const std::string& name = "actors/player.xml") {
        const std::string animations =
            "<array id=\"ANIMATIONS\">"
            "<node id=\"idle\" category=\"idle\" wrap_mode=\"LOOP\" play_on_create=\"true\" "
            "forced_animation_length_in_seconds=\"1\"/>"
            "<node id=\"walk\" category=\"walk\" wrap_mode=\"LOOP\" play_on_create=\"true\" "
            "forced_animation_length_in_seconds=\"1\"/>"
            "<node id=\"dash\" category=\"dash\" forced_animation_length_in_seconds=\"0.6\"/>"
            "<node id=\"nulldash\" category=\"dash\" forced_animation_length_in_seconds=\"0.6\"/>"
            "<node id=\"receive_damage\" category=\"hurt\" forced_animation_length_in_seconds=\"0.4\"/>"
            "<node id=\"attack\" category=\"ATTACK\" forced_animation_length_in_seconds=\"1\"/>"
            "<node id=\"return_skull\" category=\"skull\" forced_animation_length_in_seconds=\"1\"/>" +
            extra + "</array>"
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"16\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        return TypeWith(name, new ActorAIPlayer(), animations,
                        "<node id=\"max_hit_points\" value=\"100\"/><node id=\"actor_flags\" value=\"SOLID\"/>");
    }
    SOActor* SpawnPlayer(float x = 100, float y = 100, ActorType* type = nullptr) {
        SOActor* player = Spawn(type ? type : PlayerType(), ACTOR_FLAG_ALIVE, x, y);
        player->id = "player";
        player->state = ACTOR_STATE_ALIVE;
        PlayerSlots::Put(player);
        return player;
    }
    static ActorAIPlayer* AI(SOActor* player) { return dynamic_cast<ActorAIPlayer*>(player->GetAI()); }
    static PlayerAIState* PState(SOActor* player) { return GetPlayerAIState(player); }
    void Think(SOActor* actor, float dt) { actor->GetAI()->OnThink(actor, &actor->intent, dt); }

    // The feedback lines that start with the text.
    static std::vector<std::string> Feedback(const std::string& start) {
        std::vector<std::string> lines;
        for (const std::string& line : GetPlayerFeedback()) {
            if (line.compare(0, start.size(), start) == 0) lines.push_back(line);
        }
        return lines;
    }
    // The recorder of the player's affix triggers, listening from its first call on.
    trigger_test::TriggerRecorder& Triggers(SOActor* player) {
        std::unique_ptr<trigger_test::TriggerRecorder>& recorder = recorders_[player];
        if (!recorder) recorder.reset(new trigger_test::TriggerRecorder(&AI(player)->player_data));
        return *recorder;
    }
    // The kinds of the affix triggers the player's recorder received, in order.
    std::vector<int32_t> TriggerKinds(SOActor* player) { return Triggers(player).Kinds(); }
    // Deletes the player actor (its recorder first: the player's data owns the perks it lists).
    void RemovePlayer(SOActor* player) {
        recorders_.erase(player);
        stage_.DeleteStageObject(player);
    }
    // The player holds a weapon and a hat whose functions write what reaches them to ItemCalls().
    RecordingEquipment Equip(SOActor* player) { return items_.Equip(&AI(player)->player_data, player); }
    std::vector<std::string>& ItemCalls() { return items_.lines; }

    std::map<SOActor*, std::unique_ptr<trigger_test::TriggerRecorder>> recorders_;
    RecordingItems items_;  // after the stage is freed: the players' items use its types
    controller_buttons_hooks_t saved_hooks_{};
    GloomkinGameServices saved_services_;
    PlayerSlots slots_;
};

}  // namespace actor_test
