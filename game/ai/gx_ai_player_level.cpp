// The game's automatic player on the "Stage" screen: every living local player is steered
// through the game's controller buttons, picks targets and destinations at random with fixed
// weights, fights, holds the buttons interactions, the skull recall and the level completion
// need, and heals itself. In developer mode each level's exits are checked for reachability,
// and with the game setting AUTO_PLAYER_SKIP_LEVELS a level is given up after 30 s.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_player.h"
#include "game/ai/gx_ai_player.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/game_stats.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "tools/debug/run_pictures.h"

bool g_gx_ai_exit_test_done = false;

namespace {

const float kTwoPi = 6.28318530718f;
const int kKeyCtrl = 17;
const int kKeyAlt = 18;
const int kKeyC = 67;
const int kLeftThumbX = 804;
const int kLeftThumbY = 805;
const int kGamepadStride = 64;
// Stage-object type mask of markers.
const uint32_t kMarkerLayer = 1u << 2;
const char kTorsoDropType[] = "BRIGANDINE";

StageObjectHandle HandleOf(StageObject* object) {
    StageObjectHandle handle;
    handle.Set(object);
    return handle;
}

// The actor's own tags or its type's.
bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

bool IsBoss(const SOActor* actor) { return HasTag(actor, "BOSS") || HasTag(actor, "REVENGE_TARGET"); }

// Active with hit points above 0.
bool IsLiving(const SOActor* actor) { return actor && PlayerManager::IsLiving(actor); }

vec3_t PositionOf(const StageObject* object) { return GetStagePosition(object); }

float RadiusOf(const SOActor* actor) { return actor->collider_bounds.radius_xy; }

bool KeyDownNow(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }


bool DeveloperMode() { return GloomkinGame::IsDeveloperMode(); }

// The screen point of the button's virtual control; false when the button has none or the
// point is (0, 0).
bool ControlPoint(int button, float* x, float* y) {
    const int index = GetAIPlayerActionIndex(button);
    if (index < 0 || !VirtualControls::GetControl(index)) return false;
    const dr_vector2_t at = VirtualControls::GetControlPosition(index);
    const ScreenManager& screens = ScreenManager::Instance();
    *x = screens.offset_x + at.x * screens.x_scale;
    *y = screens.offset_y + at.y * screens.y_scale;
    return !(*x == 0.0f && *y == 0.0f);
}

int ButtonKey(int button, int slot) {
    if (button < 0) return -1;
    return GetPlayerButtonKey(button, slot);
}

// A command of an unregistered word is not sent.
void QueueCommand(SOActor* actor, const Command& command) {
    if (command.command_word && actor && actor->stage) actor->stage->QueueActorCommand(actor, &command);
}

// Removes the entries whose actor no longer exists, is inactive or has no hit points left.
void DropDeadTargets(Array<StageObjectHandle>* list) {
    for (int i = list->Count() - 1; i >= 0; i--) {
        if (!IsLiving(GetActor((*list)[i]))) list->RemoveAt(i);
    }
}

}  // namespace

// ---- Buttons and the stick. ----

void GXAIPlayer::TapButton(int button, int slot) {
    if (VirtualControls::IsVisible()) {
        float x = 0.0f, y = 0.0f;
        if (ControlPoint(button, &x, &y)) StartDrag(false, x, y, x + 1.0f, y + 1.0f, 0.01f);
        return;
    }
    const int key = ButtonKey(button, slot);
    if (key > 0) KeyTap(key);
}

void GXAIPlayer::HoldButton(int button, int slot) {
    if (VirtualControls::IsVisible()) {
        float x = 0.0f, y = 0.0f;
        if (ControlPoint(button, &x, &y)) PointerDown(x, y);
        return;
    }
    const int key = ButtonKey(button, slot);
    if (key > 0) KeyDown(key);
}

void GXAIPlayer::ReleaseButton(int button, int slot) {
    if (VirtualControls::IsVisible()) {
        // The touch is let go where the stick rests, whatever the button.
        float x = 0.0f, y = 0.0f;
        if (ControlPoint(g_game_buttons.move, &x, &y)) PointerUp(x, y);
        return;
    }
    const int key = ButtonKey(button, slot);
    if (key > 0) KeyUp(key);
}

void GXAIPlayer::SetMoveDirection(int slot, float dx, float dy) {
    if (VirtualControls::IsVisible()) {
        VirtualControls::ResetTouches();
        float x = 0.0f, y = 0.0f;
        if (!ControlPoint(g_game_buttons.move, &x, &y)) return;
        if (dx == 0.0f && dy == 0.0f) {
            PointerUp(x, y);
            return;
        }
        const ScreenManager& screens = ScreenManager::Instance();
        const float reach = 30.0f * fminf(screens.x_scale, screens.y_scale);
        PointerDown(x + dx * reach, y + dy * reach);
        return;
    }
    ControllerButtons& buttons = ControllerButtons::Global();
    if (!dr) return;
    if (buttons.GetLastControlType(slot) == ControllerButtons::GAMEPAD) {
        const int pad = buttons.GetLastDeviceSlot(slot);
        if (pad < 0 || pad >= ControllerButtons::GAMEPAD_SLOTS) return;
        dr->DR_SetKeyStatef(kLeftThumbX + kGamepadStride * pad, dx);
        dr->DR_SetKeyStatef(kLeftThumbY + kGamepadStride * pad, dy);
        return;
    }
    const struct {
        int button;
        bool down;
    } keys[] = {{g_game_buttons.left, dx < -0.2f},
                {g_game_buttons.up, dy < -0.2f},
                {g_game_buttons.right, dx > 0.2f},
                {g_game_buttons.down, dy > 0.2f}};
    for (const auto& entry : keys) {
        const int key = ButtonKey(entry.button, slot);
        if (key > 0) dr->DR_SetKeyStatei(key, entry.down ? 1 : 0);
    }
}

// ---- The level frame. ----

bool GXAIPlayer::UpdateGame(float dt) {
    if (exiting) return false;
    if (!level_set_up) SetUpLevel();
    level_time += dt;
    level_dt = dt;

    GloomkinGame& game = GloomkinGame::Instance();
    SOActor* first = game.players.GetPlayer(0);
    Stage* stage = first ? first->stage : CobaltfernFramework::Instance().main_stage;
    const bool roadmap_ready = stage && stage->roadmaps && stage->roadmaps->IsRoadmapReady("level_validity");
    const bool developer = DeveloperMode();
    const bool young = level_time <= 2.0f;
    const bool valid = !young && (!developer || roadmap_ready);
    if (developer) {
        if (young || !roadmap_ready) {
            g_gx_ai_exit_test_done = false;
        } else if (!g_gx_ai_exit_test_done) {
            g_gx_ai_exit_test_done = true;
            CheckExitReachable();
        }
    }

    const bool hub = stage && stage->key_values.GetKeyValueBoolean("is_hub", false);
    if (!hub && quest.open) {
        quest.seconds += dt;
        RunPictures::Instance().AdvanceGameTime(dt);
        MeetBoss(first);
        NoteFigures();
    }
    // AUTO_PLAYER_SKIP_AFTER (seconds, 30 when not set) is how long a level is played before
    // it is given up.
    // A living boss is given time to be found (four times as long) and fought (as long again
    // from the meeting).
    float skip_after = GameSettings::Instance().GetFloat("AUTO_PLAYER_SKIP_AFTER", 30.0f);
    SOActor* living_boss = game.actor_cache ? game.actor_cache->GetBoss() : nullptr;
    if (IsLiving(living_boss)) skip_after = boss_met_here ? boss_met_at + skip_after : 4.0f * skip_after;
    if (valid && !hub && level_time > skip_after && GameSettings::Instance().GetBool("AUTO_PLAYER_SKIP_LEVELS", false)) {
        SOActor* boss = living_boss;
        // A killed boss stays on the stage as a corpse and would hold the skip back for good:
        // a boss that is no longer alive counts as none.
        if (!boss || !IsLiving(boss)) {
            // The developer key C ends the level; it is never released.
            if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("autoplayer skips level %s", level_source_name.c_str());
            KeyDown(kKeyC);
            exiting = true;
            return true;
        }
        if (boss->stage) {
            if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("autoplayer kills the boss to skip the level");
            boss->stage->KillActor(boss);
        }
    }

    if (level_time > 3000.0f && LevelIntervalElapsed(20.0f)) {
        // Long stuck: the pause menu's rule leaves the level in half of its actions.
        TapButton(g_game_buttons.pause, 0);
        return true;
    }

    // Every slot below the count: a slot may be empty while a later one plays.
    const int count = game.players.count;
    for (int slot = 0; slot < count && slot < kPlayers; slot++) {
        if (SOActor* player = game.players.GetLivingPlayer(slot)) UpdatePlayer(player, slot, dt);
    }
    return true;
}

void GXAIPlayer::NoteFigures() {
    GloomkinGame& game = GloomkinGame::Instance();
    // The run's figures are reset before the quest's end screen shows: the record keeps the
    // highest seen.
    if (game.stats) {
        int32_t kills = 0, coins = 0;
        for (const GameStats* stats : game.stats->GetPlayersGameStats()) {
            if (!stats) continue;
            kills += stats->enemies_killed;
            coins += stats->coins;
        }
        if (kills > quest.kills) quest.kills = kills;
        if (coins > quest.coins) quest.coins = coins;
    }
    for (int slot = 0; slot < kPlayers; slot++) {
        const bool present = slot < game.players.count && game.players.GetPlayer(slot) != nullptr;
        const bool living = present && game.players.GetLivingPlayer(slot) != nullptr;
        if (present && was_living[slot] && !living) quest.deaths++;
        was_living[slot] = living;
    }
}

void GXAIPlayer::MeetBoss(SOActor* player) {
    if (boss_met_here || !player) return;
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    SOActor* boss = cache ? cache->GetBoss() : nullptr;
    if (!IsLiving(boss)) return;
    const vec3_t at = PositionOf(player), to = PositionOf(boss);
    const float dx = to.x - at.x, dy = to.y - at.y;
    if (dx * dx + dy * dy > kBossMeetingDistance * kBossMeetingDistance) return;
    boss_met_here = true;
    boss_met_at = level_time;
    quest.boss_met = true;
    if (dr && dr->DR_Log) {
        dr->DR_Log(0, "autoplayer meets the boss %s at %.1f s", boss->actor_type ? boss->actor_type->GetFileName() : "",
                   quest.seconds);
    }
    RunPictures::Instance().Request("boss");
}

void GXAIPlayer::SetUpLevel() {
    level_time = 0.0f;
    GloomkinGame& game = GloomkinGame::Instance();
    SOActor* first = game.players.GetPlayer(0);
    if (!first || !first->stage) return;
    Stage* stage = first->stage;
    // Each level draws afresh from the seed: what happens in it does not depend on the menus
    // and loading before it.
    Reseed("level", levels_set_up++);
    boss_met_here = false;
    for (bool& living : was_living) living = false;

    level_source_name = game.level_flow.GetLevelSourceName();
    level_seed = game.level_flow.GetQuestSeed();
    for (int slot = 0; slot < kPlayers; slot++) {
        path_target[slot][0] = path_target[slot][1] = 0.0f;
        button_timer[slot] = 0.0f;
        held_button[slot] = 0;
        move_timer[slot] = 0.0f;
        targets[slot].Clear();
        hold_interaction[slot] = nullptr;
    }
    interactives.Clear();
    usable_interactives.Clear();
    bosses.Clear();
    points_of_interest.Clear();
    exit.Set(nullptr);
    hub_table.Set(nullptr);
    hub_shrine.Set(nullptr);
    hub_shopped = false;

    if (stage->query_service) {
        StageObjectResultArray* markers = stage->query_service->QueryStageObjectsWithId(kMarkerLayer, "autoplayer_poi");
        for (int i = 0; markers && i < markers->objects.Count(); i++) {
            if (markers->objects[i]) points_of_interest.Add(HandleOf(markers->objects[i]));
        }
        if (markers) stage->query_service->ReleaseStageObjectResultArray(markers);
    }

    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor) continue;
        bool interactive = false;
        for (const ActorInteraction* interaction : actor->interactions) {
            if (!interaction) continue;
            if (IsCommandWord(&interaction->command_to_send_to_activator_actor, "exit_marker_reached")) {
                exit.Set(actor);
            }
            interactive = interactive || interaction->trigger != INTERACTION_TRIGGER_ON_COMMAND_WORD;
        }
        if (interactive) interactives.Add(HandleOf(actor));
        const char* type = actor->actor_type ? actor->actor_type->GetFileName() : "";
        if (strstr(type, "world-map-table")) hub_table.Set(actor);
        if (strstr(type, "upgrade-shrine")) hub_shrine.Set(actor);
        if (IsBoss(actor)) bosses.Add(HandleOf(actor));
    }

    // A player without body armour is sometimes given some to try on.
    PlayerData* data = GetPlayerDataOf(first);
    if (data && !data->GetItemInSlot(1) && U() < 0.4f) {
        const int32_t level = static_cast<int32_t>(Draw() % 1000u) + 1;
        ItemDatabase& items = ItemDatabase::Instance();
        // The database's lookup of an unknown type raises a popup: content without the type
        // simply gets no drop.
        if (items.GetItemType(kTorsoDropType)) {
            if (GXItem* item = items.CreateItem(kTorsoDropType, level, -1)) {
                const vec3_t at = PositionOf(first);
                if (!item->SpawnCollectible(stage, at.x, at.y, at.z)) delete item;
            }
        } else if (dr && dr->DR_DebugPrint) {
            dr->DR_DebugPrint("autoplayer has no item type %s to drop", kTorsoDropType);
        }
    }
    biome_logged = false;
    level_set_up = true;
    NoteLevel(stage, stage->key_values.GetKeyValueBoolean("is_hub", false));
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("autoplayer set up level %s: %d actors, %d interactives, %d bosses, %d points of interest, "
                          "exit %s",
                          level_source_name.c_str(), stage->GetNumActors(), interactives.Count(), bosses.Count(),
                          points_of_interest.Count(), GetActor(exit) ? "found" : "none");
    }
}

void GXAIPlayer::CheckExitReachable() {
    GloomkinGame& game = GloomkinGame::Instance();
    SOActor* player = game.players.GetFirstLivingPlayer();
    if (!player || !player->stage || interactives.Count() == 0) return;
    Stage* stage = player->stage;
    int exits = 0;
    for (const StageObjectHandle& handle : interactives) exits += HasTag(GetActor(handle), "EXIT") ? 1 : 0;
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("autoplayer checks that %d exits are reachable", exits);
    for (const StageObjectHandle& handle : interactives) {
        SOActor* exit_actor = GetActor(handle);
        if (!exit_actor || !HasTag(exit_actor, "EXIT")) continue;
        // The point just in front of the exit: along its x axis turned back a quarter.
        const float* m = exit_actor->transform.world_matrix;
        const float heading = atan2f(m[4], m[0]) - kTwoPi / 4.0f;
        const vec3_t at = PositionOf(exit_actor);
        const float reach = RadiusOf(exit_actor) + 1.0f;
        const vec3_t front = {at.x + cosf(heading) * reach, at.y + sinf(heading) * reach, at.z};
        // The path is planned from where the player started the level.
        const vec3_t now = PositionOf(player);
        const vec3_t start = {player->creation_position[0], player->creation_position[1], player->creation_position[2]};
        stage->SetStageObjectPosition(player, start);
        Array<vec3_t> path;
        FindPathOnRoadmap("level_validity", player, front, &path, 50000.0f);
        stage->SetStageObjectPosition(player, now);
        if (path.Count() > 0 || !dr || !dr->DR_Log) continue;
        LevelGenerator& generator = LevelGenerator::Get();
        const LevelInstructions& instructions = generator.current;
        if (strcmp(level_source_name.c_str(), "procedural") == 0 || instructions.biome) {
            Array<int32_t> kinds;
            instructions.GetPrefabLocations(&kinds);
            String features;
            for (int32_t kind : kinds) features.AppendFormat("%s ", GetPrefabTypeName(kind));
            const char* biome = instructions.biome ? instructions.biome->id.c_str() : "null";
            dr->DR_Log(1,
                       "autoplayer detected exit unreachable. something wrong with level. biome %s, seed %d, "
                       "features %s",
                       biome, instructions.seed, features.c_str());
        } else {
            dr->DR_Log(1, "autoplayer detected exit unreachable. something wrong with level, but no gen instructions "
                          "found.");
        }
    }
}

// ---- One player. ----

ActorInteractionInstance* GXAIPlayer::LiveHoldInteraction(int slot, Stage* stage) {
    ActorInteractionInstance* instance = hold_interaction[slot];
    if (!instance) return nullptr;
    const ActorInteractionInstanceManager* manager = stage ? stage->GetInteractionInstances() : nullptr;
    bool held = false;
    for (int i = 0; manager && i < manager->Count() && !held; i++) held = manager->Get(i) == instance;
    if (!held || !instance->interaction) hold_interaction[slot] = nullptr;
    return hold_interaction[slot];
}

void GXAIPlayer::UpdatePlayer(SOActor* player, int slot, float dt) {
    GloomkinGame& game = GloomkinGame::Instance();
    PlayerData* data = GetPlayerDataOf(player);

    if (LevelIntervalElapsed(5.0f) && IsLiving(player)) {
        ActorAttributes& attributes = player->attributes;
        int d = static_cast<int>(floorf(attributes.max_hit_points * 0.25f));
        if (d != 1) {
            const int low = d < 1 ? d : 1, high = d < 1 ? 1 : d;
            const int width = high - low;
            d = low + (width > 0 ? static_cast<int>(Draw() % static_cast<uint32_t>(width)) : 0);
        }
        attributes.hit_points = fminf(attributes.max_hit_points, attributes.hit_points + static_cast<float>(d));
        BoostPlayer(player);
        const Biome* biome = LevelGenerator::Get().current.biome;
        if (biome && !biome_logged) {
            biome_logged = true;
            if (dr && dr->DR_DebugPrint) {
                dr->DR_DebugPrint("autoplayer playing level in biome: %s diff %d", biome->id.c_str(),
                                  LevelGenerator::Get().GetBaseDifficulty());
            }
        }
    }

    const bool recall = targets[0].Count() == 0 && data && data->IsHeadless() && LevelIntervalElapsed(1.0f) && U() < 0.5f;

    const float before = button_timer[slot];
    float timer = before;
    if (before > -1.0f) timer = before - dt;
    button_timer[slot] = timer;
    ActorInteractionInstance* hold = LiveHoldInteraction(slot, player->stage);
    const bool level_complete = game.IsLevelClearedOutsideHub();
    if (hold || recall || level_complete || timer > 0.0f) {
        if (timer >= 5.0f) {
            HoldButton(held_button[slot], slot);
            return;
        }
        if (timer < 0.0f) {
            if (held_button[slot]) ReleaseButton(held_button[slot], slot);
            int button = g_game_buttons.attack_3;
            float hold_time = data ? data->GetSkullReturnHoldTime() : 0.1f;
            if (hold) {
                button = g_game_buttons.use;
                hold_time = hold->hold_duration;
            } else if (level_complete) {
                button = g_game_buttons.complete;
                hold_time = 5.0f;
            }
            StopFollowingPath(player, slot);
            SetMoveDirection(slot, 0.0f, 0.0f);
            HoldButton(button, slot);
            held_button[slot] = button;
            button_timer[slot] = dt + 5.1f + hold_time;
            return;
        }
        if (before >= 5.0f) {
            ReleaseButton(held_button[slot], slot);
            held_button[slot] = 0;
            GoToDestination(player, slot);
        }
    }

    const bool stopped = KeyDownNow(kKeyCtrl) || KeyDownNow(kKeyAlt);
    // Timed by the level's own seconds: the stage's interval test looks at its latest sub-step
    // only, which a frame of several sub-steps may never show to this frame's update.
    if (LevelIntervalElapsed(0.1f) && !stopped) ActInCombat(player, slot);
    if (LevelIntervalElapsed(0.5f)) ChooseTargets(player, slot);
    // A developer holding Ctrl or Alt stops the player where it is.
    if (stopped) return;
    Move(player, slot, dt);
}

void GXAIPlayer::BoostPlayer(SOActor* player) {
    PlayerData* data = GetPlayerDataOf(player);
    if (!data) return;
    float armor = 0.0f, max_armor = 0.0f;
    data->inventory.GetArmor(&armor, &max_armor);
    if (max_armor < 1.0f) return;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("generate_affix_for_player"));
    command.parameters->SetKeyValueInteger("level", 1000);
    command.parameters->SetKeyValueInteger("rarity", 1);
    if (max_armor < 1000.0f) {
        command.parameters->SetKeyValueString("type", "EXTRA_ARMOR");
        QueueCommand(player, command);
    }
    if (player->attributes.max_hit_points < 2000.0f) {
        command.parameters->SetKeyValueString("type", "EXTRA_HP");
        QueueCommand(player, command);
    }
}

void GXAIPlayer::ActInCombat(SOActor* player, int slot) {
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    const vec3_t at = PositionOf(player);
    bool dash = cache && cache->IsTrapAt(at.x, at.y, 30.0f);
    // Dashes mostly in a fight, to get out of the way.
    if (!dash) dash = U() < (targets[slot].Count() > 0 ? 0.1f : 0.02f);
    // In the hub the use button is pressed only beside the goal, so that the first thing in
    // reach (the map table stands by the start) does not take the player elsewhere.
    const SOActor* goal = player->stage && player->stage->key_values.GetKeyValueBoolean("is_hub", false) ? HubGoal() : nullptr;
    bool may_use = true;
    if (goal) {
        const vec3_t to = PositionOf(goal);
        const float dx = to.x - at.x, dy = to.y - at.y;
        may_use = dx * dx + dy * dy < kHubUseReach * kHubUseReach;
    }
    if (dash) {
        TapButton(g_game_buttons.dash, slot);
    } else if (U() < 0.5f && may_use) {
        TapButton(g_game_buttons.use, slot);
    }
    if (targets[slot].Count() == 0) return;
    if (U() < 0.2f) {
        TapButton(g_game_buttons.attack_1, slot);
    } else if (U() < 0.2f) {
        TapButton(g_game_buttons.attack_2, slot);
    } else if (U() < 0.2f) {
        TapButton(g_game_buttons.attack_3, slot);
    }
}

void GXAIPlayer::ChooseTargets(SOActor* player, int slot) {
    targets[slot].Clear();
    Stage* stage = player->stage;
    const vec3_t at = PositionOf(player);
    Array<SOActor*> candidates;
    const float radius = 400.0f;
    Array<int32_t> kinds;
    kinds.Add(ACTOR_KIND_UNIT);
    if (ActorResultArray* units = QueryLivingActorsAroundActor(player, &radius, kinds, nullptr)) {
        for (int i = 0; i < units->count; i++) {
            if (units->items[i]) candidates.Add(units->items[i]);
        }
        if (stage && stage->query_service) stage->query_service->ReleaseActorResultArray(units);
    }
    AddReachableTargets(player, slot, candidates);
    candidates.Clear();
    StageQueryService* queries = stage ? stage->query_service : nullptr;
    if (queries) {
        if (ActorResultArray* near = queries->QueryActorsInRadius(at, radius, false)) {
            for (int i = 0; i < near->count; i++) {
                if (HasTag(near->items[i], "AUTOPLAYER_DESTROY")) candidates.Add(near->items[i]);
            }
            queries->ReleaseActorResultArray(near);
        }
    }
    AddReachableTargets(player, slot, candidates);
    if (targets[slot].Count() > 0) StopFollowingPath(player, slot);

    // An interaction in reach that wants its button held.
    hold_interaction[slot] = nullptr;
    ActorInteractionInstanceManager* manager = stage ? stage->GetInteractionInstances() : nullptr;
    CobaltfernDelegate* delegate = CobaltfernFramework::Instance().GetActiveDelegate();
    if (queries && manager) {
        if (ActorResultArray* near = queries->QueryActorsInRadius(at, 200.0f, false)) {
            for (int i = 0; i < near->count && !hold_interaction[slot]; i++) {
                SOActor* owner = near->items[i];
                if (!owner || owner->interactions.Count() == 0) continue;
                Array<ActorInteractionInstance*>* owned = manager->GetInstancesOfOwner(owner);
                for (int k = 0; owned && k < owned->Count(); k++) {
                    ActorInteractionInstance* instance = (*owned)[k];
                    const ActorInteraction* interaction = instance ? instance->interaction : nullptr;
                    if (!interaction || interaction->trigger != INTERACTION_TRIGGER_HOLD_DOWN_BUTTON) continue;
                    const float distance = delegate ? delegate->GetInteractionDistance(instance, player)
                                                    : GetDefaultInteractionDistance(instance, player);
                    if (interaction->radius >= distance) {
                        hold_interaction[slot] = instance;
                        break;
                    }
                }
                delete owned;
            }
            queries->ReleaseActorResultArray(near);
        }
    }

    usable_interactives.Clear();
    for (int i = interactives.Count() - 1; i >= 0; i--) {
        SOActor* actor = GetActor(interactives[i]);
        if (!actor || HasTag(actor, "LEVER_UP") || HasTag(actor, "DOOR_OPEN")) continue;
        for (const ActorInteraction* interaction : actor->interactions) {
            if (interaction && interaction->enabled && interaction->trigger != INTERACTION_TRIGGER_ON_COMMAND_WORD) {
                usable_interactives.Add(interactives[i]);
                break;
            }
        }
    }
}

void GXAIPlayer::AddReachableTargets(SOActor* player, int slot, const Array<SOActor*>& candidates) {
    for (SOActor* actor : candidates) {
        if (!actor) continue;
        vec3_t goal = PositionOf(actor);
        if (actor->attributes.actor_flags & 1u) {
            // A static actor is reached at its side.
            const float angle = RandUnit() * kTwoPi;
            const float reach = RadiusOf(actor) + 20.0f;
            goal.x += cosf(angle) * reach;
            goal.y += sinf(angle) * reach;
        }
        Array<vec3_t> path;
        FindPathOnRoadmap("fly", player, goal, &path, 400.0f);
        if (path.Count() > 0) targets[slot].Add(HandleOf(actor));
    }
}

void GXAIPlayer::Move(SOActor* player, int slot, float dt) {
    move_timer[slot] -= dt;
    const vec3_t at = PositionOf(player);
    // Off the stage's ground (an open edge lets a player walk out): back towards where the
    // level started, which is always on it.
    const Stage* stage = player->stage;
    const float width = stage ? static_cast<float>(stage->width) * 60.0f : 0.0f;
    const float height = stage ? static_cast<float>(stage->height) * 60.0f : 0.0f;
    if (stage && (at.x < 0.0f || at.y < 0.0f || at.x > width || at.y > height)) {
        const float dx = player->creation_position[0] - at.x, dy = player->creation_position[1] - at.y;
        const float length = sqrtf(dx * dx + dy * dy);
        path_target[slot][0] = path_target[slot][1] = 0.0f;
        stick[slot][0] = length > 0.0f ? dx / length : 0.0f;
        stick[slot][1] = length > 0.0f ? dy / length : 0.0f;
        move_timer[slot] = 0.5f;
        SetMoveDirection(slot, stick[slot][0], stick[slot][1]);
        return;
    }
    const bool has_path = path_target[slot][0] != 0.0f || path_target[slot][1] != 0.0f;
    if (has_path) {
        const float dx = path_target[slot][0] - at.x, dy = path_target[slot][1] - at.y;
        if (dx * dx + dy * dy < 300.0f) {
            move_timer[slot] = -1.0f;
        } else if (move_timer[slot] > 0.0f) {
            return;
        }
    } else if (move_timer[slot] > 0.0f) {
        SetMoveDirection(slot, stick[slot][0], stick[slot][1]);
        return;
    }
    StopFollowingPath(player, slot);
    if (U() >= 0.5f) {
        GoToDestination(player, slot);
        return;
    }
    DropDeadTargets(&targets[slot]);
    if (targets[slot].Count() > 0 && U() < 0.95f) {
        stick[slot][0] = stick[slot][1] = 0.0f;
        if (U() >= 0.1f) {
            const SOActor* target = GetActor(targets[slot][Pick(targets[slot].Count())]);
            if (target) {
                const vec3_t to = PositionOf(target);
                const float dx = to.x - at.x, dy = to.y - at.y;
                const float length = sqrtf(dx * dx + dy * dy);
                if (length > 0.0f) {
                    stick[slot][0] = dx / length;
                    stick[slot][1] = dy / length;
                }
            }
        }
        move_timer[slot] = RandUnit() * 0.2f + 0.2f;
        path_target[slot][0] = path_target[slot][1] = 0.0f;
        return;
    }
    const float angle = RandUnit() * kTwoPi;
    stick[slot][0] = cosf(angle);
    stick[slot][1] = sinf(angle);
    move_timer[slot] = RandUnit() * 1.5f + 0.5f;
    path_target[slot][0] = path_target[slot][1] = 0.0f;
}

void GXAIPlayer::StopFollowingPath(SOActor* player, int slot) {
    move_timer[slot] = 0.0f;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("follow_path"));
    command.boolean_value = 0;
    // The player takes the command only with a path: an empty one goes along.
    command.parameters->AddKeyValue(new KeyValuePath("path", nullptr));
    QueueCommand(player, command);
}

void GXAIPlayer::GoToDestination(SOActor* player, int slot) {
    if (targets[0].Count() > 0) return;
    path_target[slot][0] = path_target[slot][1] = 0.0f;
    const vec3_t destination = ChooseDestination(player);
    if (destination.x == 0.0f && destination.y == 0.0f && destination.z == 0.0f) return;
    Array<vec3_t> path;
    player->FindPath(destination, &path, 100000.0f);
    if (path.Count() == 0 && player->stage && player->stage->roadmaps) {
        player->stage->roadmaps->FindPathForActor("dash_reachability", player, destination, &path, 3000.0f);
    }
    if (path.Count() == 0) return;
    move_timer[slot] = RandUnit() * 10.0f + 10.0f;
    path_target[slot][0] = destination.x;
    path_target[slot][1] = destination.y;
    PathData data;
    for (const vec3_t& point : path) {
        PathNode node;
        node.x = point.x;
        node.y = point.y;
        node.z = point.z;
        data.nodes.Add(node);
    }
    data.looping = false;
    data.relative_coordinates = false;
    data.tension = 1.0f;
    data.spline_type = PATH_SPLINE_CENTRIPETAL;
    data.playback_speed = 120.0f;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("follow_path"));
    command.boolean_value = 1;
    command.parameters->AddKeyValue(new KeyValuePath("path", &data));
    QueueCommand(player, command);
}

SOActor* GXAIPlayer::HubGoal() {
    GloomkinModuleWorldState* world = dynamic_cast<GloomkinModuleWorldState*>(GloomkinGame::Instance().world_state);
    const bool can_buy = world && world->upgrades.IsAnyAffordable(world->currencies.GetCurrencyValue("COIN"));
    return GetActor(!hub_shopped && can_buy && GetActor(hub_shrine) ? hub_shrine : hub_table);
}

vec3_t GXAIPlayer::ChooseDestination(SOActor* player) {
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    Stage* stage = player->stage;
    if (!stage) return none;
    // In the hub: the upgrade shrine while coins buy an upgrade and none was looked at yet this
    // visit, else the world-map table.
    if (stage->key_values.GetKeyValueBoolean("is_hub", false)) {
        if (const SOActor* goal = HubGoal()) {
            // Beside it, on the side towards the player.
            const vec3_t to = PositionOf(goal), at = PositionOf(player);
            const float angle = atan2f(at.y - to.y, at.x - to.x);
            const float reach = RadiusOf(goal) + 20.0f;
            return vec3_t{to.x + cosf(angle) * reach, to.y + sinf(angle) * reach, to.z};
        }
    }
    // A living boss is sought out, and once the level has been looked around the exit is
    // headed for: the quest goes on.
    const GloomkinModuleActorCache* boss_cache = GloomkinGame::Instance().actor_cache;
    SOActor* boss = boss_cache ? boss_cache->GetBoss() : nullptr;
    if (IsLiving(boss) && U() < 0.5f) return PositionOf(boss);
    if (GetActor(exit) && level_time > kExitAfterSeconds && U() < 0.5f) return PositionOf(GetActor(exit));

    if (U() < 0.1f) {
        const float width = static_cast<float>(stage->width) * 60.0f;
        const float height = static_cast<float>(stage->height) * 60.0f;
        const float x = U() * width;
        return vec3_t{x, U() * height, 0.0f};
    }
    if (points_of_interest.Count() > 0 && U() < 0.4f) {
        const StageObject* marker = GetStageObject(points_of_interest[Pick(points_of_interest.Count())]);
        if (marker) return PositionOf(marker);
    }
    if (usable_interactives.Count() > 0 && U() < 0.7f) {
        const SOActor* actor = GetActor(usable_interactives[Pick(usable_interactives.Count())]);
        if (actor) {
            const float angle = RandUnit() * kTwoPi;
            const float reach = RadiusOf(actor) + 20.0f;
            const vec3_t at = PositionOf(actor);
            return vec3_t{at.x + cosf(angle) * reach, at.y + sinf(angle) * reach, at.z};
        }
    }
    if (bosses.Count() > 0 && U() < 0.7f) {
        const SOActor* boss = GetActor(bosses[Pick(bosses.Count())]);
        if (boss) (void)PositionOf(boss);
    }
    const SOActor* skull = GetPlayerThrownSkull(player);
    if (skull && skull->GetAge() > 2.0f && U() < 0.4f) return PositionOf(skull);
    // Units: a hub, a cleared level or a test stage has none, and then nothing is drawn.
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    if (cache && cache->units.Count() > 0) {
        const SOActor* unit = GetActor(cache->units[Pick(cache->units.Count())]);
        if (IsLiving(unit)) return PositionOf(unit);
    }
    return none;
}

// ---- Debug lines. ----

void GXAIPlayer::DebugDraw() {
    if (!dr || !dr->graphics) return;
    GloomkinGame& game = GloomkinGame::Instance();
    for (int slot = 0; slot < kPlayers; slot++) {
        SOActor* player = game.players.GetLivingPlayer(slot);
        if (!player || path_target[slot][0] != 0.0f || path_target[slot][1] != 0.0f) continue;
        const float depth = -1.0f;
        dr->graphics->DR_Graphics_SetDepthDefault(&depth);
        const vec3_t at = PositionOf(player);
        const float x1 = at.x + 50.0f * stick[slot][0], y1 = at.y + 50.0f * stick[slot][1];
        dr->graphics->DR_Graphics_DrawLine(&at.x, &at.y, &x1, &y1);
    }
}
