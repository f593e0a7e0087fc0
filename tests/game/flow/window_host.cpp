// The gloomkin program with a scripted window and mouse, for tests that look at what it draws:
// "--pointer X,Y" moves the mouse to that window position before every update, and
// "--resize WxH" makes the window that size before the fifth update, and "--click X,Y" clicks
// there once, as soon as the main menu is fully shown (the pointer resting meanwhile); all
// through the shell's own event loop. The log says each time the main menu is up, and when it
// has stayed up fifty updates since (its fade-in and a hovered button's change long done), and
// when any screen has stayed the top one for 25 updates since it came on top;
// "--key NAME" presses and releases that key (a key name such as "Escape" or "F11") once the
// main menu is fully shown, and logs when the program has run a hundred updates past it;
// "--stage-keys A+B" holds those keys down together ("Left Ctrl+2") once the "Stage" screen is
// fully shown and lets them go three updates later, in the other order, and logs when fifty
// more updates have run (the names "Mouse Left", "Mouse Right" and "Mouse Middle" are the mouse's buttons, pressed
// where the pointer is); "--stop-at-menu" ends the run as soon as the main menu is on the screen stack, so that its
// last frame is one of the first the menu is drawn in. "--start-quest A,B" starts a quest of the two levels A and B
// (a network of length 2, complete screen "QuestComplete") once the main menu is fully shown: a hand-made stage's path, or
// "procedural:BIOME:SEED" or "layout:BIOME:SEED" for a generated level; ten updates after a level's
// stage comes up the log counts and digests the objects prefab pastes brought; "--use-exits" makes the
// players use the stage's EXIT-tagged actor once each time the "Stage" screen comes up; "--kill-players" sets the
// players' hit points to 0 once the first stage is up; "--story-event N" hands the program N story events (type 44,
// no block), one every fifty updates from the first time the main menu is fully shown, and logs when a hundred
// updates have run past the last; "--return-to-hub" sends the
// players to the hub once the main menu is fully shown. "--hold-stage-keys N" keeps the stage keys down N updates
// instead of three; "--stage-screenshots A,B" writes the frame drawn in the update the stage keys go down to A and
// the one drawn in the update before they go up to B (PNG or JPEG by the extension), and logs where the first
// player stands then and its hit points. The fights (twenty updates after a level's stage comes up):
// "--meet-enemies" puts the first player a few steps from the nearest living common enemy (of at most a third of
// its hit points, one that seeks players and strikes up close where one lives; the boss
// on a boss level) with a clear view of it, where it stands still until its hit points have fallen by a fifth;
// "--player-attacks-nearest" then makes it walk to the nearest living enemy and tap the primary attack (the
// on-screen button while the touch controls are shown, else the left mouse button) until an enemy has died and
// loot lies on the floor; tutorial pop-ups over a fight are closed with Enter. "--boss-level" gives the quest's
// first level the boss and its room (a boss layout for a "layout:" entry); "--damage-boss P" takes P percent of
// the boss's maximum hit points from it every second, dealt by the first player, once they have met, and makes
// the player's hit points whole whenever they fall below half. The run ends when the fight is won (an enemy
// dead and loot dropped, or the boss fallen), lost, or, without attacks, once the player is hurt.
// "--tutorials-done" marks every one-time tutorial shown before the quest starts, so no pop-up covers the level.
// "--open-every-screen" pushes every registered screen over the main menu and quits with them
// open (tests/game/flow/open_every_screen.h).
// "--players N" starts that quest with N players (1 to 4) instead of the profile's count.
// "--stage-shot-sizes W1xH1,W2xH2,..." goes on after the stage shots: the window takes each size in turn (a
// headless one by a new window of that size), and once the screens have been laid out at it for eight updates
// the stage keys go down again, their shots written to the stage shots' files with "-WxH" before the extension
// ("held-1024x768.png").
// "--hurt-players P" sets the players' hit points to P percent of their maximum once the "Stage" screen is up, and
// the stage keys then wait fifty updates, so that the HUD's health bar has settled before they go down.
// "--fight-screenshots A,B" writes to A the last of the frames drawn after the meeting every five updates until
// the first hit on the player (once no later one can follow), and the one drawn in the update its hit points have
// fallen by a fifth to B; "--state-file PATH"
// writes what the stage holds as "key=value" lines every ten updates of the fight and as it ends (the first
// player's hit points, the enemies met, alive, after the players, without a route and dead, the nearest one's
// distance, the loot dropped, the boss and the animations it played, the updates since the meeting and the
// player's hit points at every tenth of them). The program itself is the real one: its
// entry is built here under another name.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#define main GloomkinProgramMain
#include "game/flow/program_entry.cpp"
#undef main

#include <math.h>

#include <fstream>
#include <set>

#include "engine/data/tags.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "framework/actors/actor_ai.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/cameras/game_camera_controller.h"
#include "framework/screens/virtual_controls.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/quest_structure_module.h"
#include "game/modules/tutorial_manager_module.h"
#include "platform/linux/linux_window.h"
#include "platform/linux/screenshot.h"
#include "tests/game/flow/open_every_screen.h"
#include "tools/gallery/quest_level_entry.h"

namespace {

bool has_pointer = false;
int pointer_x = 0, pointer_y = 0;
int resize_width = 0, resize_height = 0;
bool has_click = false;
int click_x = 0, click_y = 0;
int click_update = 0;  // the update the click was made in
bool stop_at_menu = false;
SDL_Scancode key_scancode = SDL_SCANCODE_UNKNOWN;
int key_update = 0;  // the update the key was pressed in
int host_updates = 0;
std::vector<SDL_Scancode> stage_keys;
std::vector<Uint8> stage_buttons;  // the mouse buttons among the stage keys
int stage_keys_update = 0;  // the update the stage keys went down in
int stage_keys_hold = 3;    // the updates the stage keys stay down
std::string stage_shots[2];  // the frames of the keys going down and of the last update they are down
int stage_shot_pending = -1;  // the stage shot the next drawn frame is written to; -1: none
void (*program_update)(float) = nullptr;
void (*program_draw)(float) = nullptr;
void (*program_shutdown)() = nullptr;
std::string quest_stages[2];
bool start_quest = false;
Quest host_quest;
bool use_exits = false;
bool tutorials_done = false;
int quest_players = 0;  // 0: the profile's count
bool kill_players = false;
float hurt_players_percent = 0.0f;  // 0: the players are not hurt
int hurt_players_update = 0;        // the update the players were hurt in
bool stage_was_up = false;
int story_events = 0;
int story_update = 0;  // the update of the last story event
bool return_to_hub = false;
int stage_up_update = 0;  // the update the "Stage" screen came up in; 0: not up

// The fight: the options, and what the host saw of it.
bool meet_enemies = false;
bool attack_nearest = false;
bool boss_level = false;
float damage_boss_percent = 0.0f;  // of the boss's maximum hit points per second
std::string state_file;
std::string fight_shots[2];  // the frames of the meeting and of the first player's hit points fallen by a fifth
std::vector<std::string> fight_shots_pending;  // the files the next drawn frame is written to
std::string last_fight_shot;  // the file last written, logged once however often it is written
// The meeting's latest frame, kept until no later one can replace it (the first hit, the fight's
// end or the program's): only the last one is written to its file.
dr_screenshot_t held_meeting_shot = {0, 0, {}};
bool meeting_shot_held = false;
bool fight_shot_hurt_taken = false;
int fight_shot_hurt_due = 0;  // the update the first player's hit points fell by a fifth in
int meet_update = 0;      // the update the players met the enemies in; 0: not yet
bool fight_over = false;
bool player_hurt_logged = false;
bool attack_button_down = false;
int attack_update = 0;    // the update the attack button last went down in
float boss_damage_time = 0.0f;
float update_dt = 0.0f;  // the time step of the update running
int tutorial_close_update = 0;  // the update a tutorial pop-up was last closed in
std::set<uint32_t> enemies_met;     // the serials of the enemies seen alive since the meeting
std::set<uint32_t> enemies_alive;   // those alive in the last update
int enemies_aggro = 0;              // the living enemies after a player in the last update
int enemies_without_route = 0;      // the living enemies that found no route to where they go
float nearest_enemy_distance = -1.0f;
std::string hit_points_over_time;  // the first player's hit points every ten updates of the fight, comma-separated
std::set<uint32_t> collectibles_seen;  // the serials of the collectibles on the floor at or after the meeting
std::set<uint32_t> collectibles_at_meeting;
std::set<std::string> boss_animations;  // "id:category" of every animation the boss played
std::string boss_type;
float boss_hit_points = 0.0f, boss_max_hit_points = 0.0f;
bool boss_seen = false;

void PushButton(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
    SDL_Event button;
    memset(&button, 0, sizeof(button));
    button.button.type = type;
    button.button.button = which;
    button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    button.button.x = x;
    button.button.y = y;
    SDL_PushEvent(&button);
}

void PushKey(Uint32 type, SDL_Scancode scancode = key_scancode) {
    SDL_Event key;
    memset(&key, 0, sizeof(key));
    key.key.type = type;
    key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.scancode = scancode;
    key.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&key);
}

// The stage keys: down together once the stage screen is up, up again after the hold (three updates unless
// "--hold-stage-keys" says otherwise), with the stage shots of the first and the last update they are down.
void PressTheStageKeys() {
    if (stage_keys.empty() && stage_buttons.empty()) return;
    if (stage_keys_update == 0) {
        const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        if (!top || strcmp(top->GetName(), "Stage") != 0 || top->transition_phase < 1.0f) return;
        if (hurt_players_percent > 0.0f && hurt_players_update == 0) {
            GloomkinGame& game = GloomkinGame::Instance();
            for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
                SOActor* player = game.players.GetPlayer(slot);
                if (!player) continue;
                player->attributes.hit_points = player->attributes.max_hit_points * hurt_players_percent / 100.0f;
                game.players.RefreshPlayerBar(player);
                hurt_players_update = host_updates;
            }
            if (hurt_players_update > 0) dr->DR_Log(3, "Window host: the players are hurt.");
        }
        const bool settling = hurt_players_update == 0 || host_updates < hurt_players_update + 50;
        if (hurt_players_percent > 0.0f && settling) return;
        stage_keys_update = host_updates;
        for (SDL_Scancode key : stage_keys) PushKey(SDL_KEYDOWN, key);
        int mouse_x = 0, mouse_y = 0;
        SDL_GetMouseState(&mouse_x, &mouse_y);
        for (Uint8 button : stage_buttons) PushButton(SDL_MOUSEBUTTONDOWN, mouse_x, mouse_y, button);
        dr->DR_Log(3, "Window host: the stage keys are down.");
        if (!stage_shots[0].empty()) stage_shot_pending = 0;
    } else if (host_updates == stage_keys_update + stage_keys_hold - 1 && !stage_shots[1].empty()) {
        stage_shot_pending = 1;
    }
    if (stage_keys_update == 0) return;
    // With each stage shot, where the first player stands and what its input gives.
    if (stage_shot_pending >= 0) {
        GloomkinGame& game = GloomkinGame::Instance();
        if (SOActor* player = game.players.GetPlayer(0)) {
            const dr_vector2_t axis = ControllerButtons::Global().GetMoveAxis(0);
            dr->DR_Log(3,
                       "Window host: at the stage shot player 0 stands at %.0f, %.0f (input %s, move axis %.1f, %.1f) "
                       "with %.0f of %.0f hit points.",
                       player->transform.stage_position[0], player->transform.stage_position[1],
                       game.IsPlayerInputBlocked(player) ? "blocked" : "taken", axis.x, axis.y,
                       player->attributes.hit_points, player->attributes.max_hit_points);
        }
    }
    if (host_updates == stage_keys_update + stage_keys_hold) {
        for (auto key = stage_keys.rbegin(); key != stage_keys.rend(); ++key) PushKey(SDL_KEYUP, *key);
        int mouse_x = 0, mouse_y = 0;
        SDL_GetMouseState(&mouse_x, &mouse_y);
        for (Uint8 button : stage_buttons) PushButton(SDL_MOUSEBUTTONUP, mouse_x, mouse_y, button);
    } else if (host_updates == stage_keys_update + stage_keys_hold + 47) {
        dr->DR_Log(3, "Window host: the program runs on after the stage keys.");
    }
}

// "A+B" as scancodes, the mouse's buttons among them in buttons; empty when a name is unknown.
std::vector<SDL_Scancode> ParseKeys(const char* names, std::vector<Uint8>* buttons) {
    std::vector<SDL_Scancode> keys;
    std::string rest = names;
    while (true) {
        const size_t plus = rest.find('+', 1);
        const std::string name = rest.substr(0, plus);
        const SDL_Scancode key = SDL_GetScancodeFromName(name.c_str());
        const Uint8 button = name == "Mouse Left"     ? SDL_BUTTON_LEFT
                             : name == "Mouse Right"  ? SDL_BUTTON_RIGHT
                             : name == "Mouse Middle" ? SDL_BUTTON_MIDDLE
                                                      : 0;
        if (button != 0) {
            buttons->push_back(button);
        } else if (key == SDL_SCANCODE_UNKNOWN) {
            buttons->clear();
            return {};
        } else {
            keys.push_back(key);
        }
        if (plus == std::string::npos) return keys;
        rest = rest.substr(plus + 1);
    }
}

bool menu_was_up = false;
int menu_up_update = 0;  // the update the main menu last became the fully shown top screen in

using quest_level_entry::SetQuestLevel;

// Starts the quest of the two levels the first time the main menu is fully shown: a quest of
// length 2 (the start level leads to the final one) started as the game core starts a quest,
// with each node given its level between building the network and entering the first level.
void StartTheQuest(bool menu_up) {
    if (!start_quest || !menu_up) return;
    start_quest = false;
    host_quest.id = "HOST_QUEST";
    host_quest.complete_screen = "QuestComplete";
    host_quest.length = 2;
    // A repeating quest keeps its length whatever its story says: one level per entry.
    host_quest.repeating = true;
    host_quest.difficulty = 1;
    // The quest's own levels are made from the first entry: its stage, or its biome and seed, so
    // the network's layouts are chosen where the entry's levels are.
    char mode[16] = "", biome[64] = "";
    int seed = 0;
    if (sscanf(quest_stages[0].c_str(), "%15[a-z]:%63[a-z]:%d", mode, biome, &seed) == 3) {
        host_quest.biome = BiomeDatabase::GetBiome(biome);
        host_quest.seed = seed;
    } else {
        host_quest.forced_level = quest_stages[0].c_str();
    }
    dr->DR_Log(3, "Window host: the quest starts.");
    GloomkinGame& game = GloomkinGame::Instance();
    if (tutorials_done && game.tutorial_manager) {
        for (TutorialEntry* entry : game.tutorial_manager->tutorials) entry->done = true;
    }
    game.level_flow.SetQuest(&host_quest);
    game.level_flow.ResetLevels();
    for (int i = 0; i < 2; i++) {
        LevelInstructions* node = game.quest_structure->GetLevel(i);
        if (!node) continue;
        // A boss level: the layout is chosen for its type, and the level asks for the boss, its room
        // and the healing that goes with a boss, as the quest structure gives a boss quest's last level.
        if (i == 0 && boss_level) node->required_type = LEVEL_LAYOUT_BOSS;
        SetQuestLevel(node, quest_stages[i]);
        if (i == 0 && boss_level) {
            for (int32_t feature : {TIP_TYPE_BOSS, TIP_TYPE_BOSS_ROOM, TIP_TYPE_HEALING}) {
                node->required_features.Add(feature);
            }
        }
    }
    if (quest_players > 0) game.players.SetCount(quest_players);
    game.level_flow.StartLevel();
    for (int i = 0; i < game.modules.Count(); i++) game.modules[i]->OnQuestStarted(&host_quest);
}

// The story events, and the trip to the hub, from the main menu.
void SendTheStoryEvents(bool menu_up) {
    if (return_to_hub && menu_up) {
        return_to_hub = false;
        dr->DR_Log(3, "Window host: the players go to the hub.");
        GloomkinGame::Instance().ReturnToHub(false);
    }
    if (story_events <= 0) {
        if (story_update > 0 && host_updates == story_update + 100)
            dr->DR_Log(3, "Window host: the program runs on after the story events.");
        return;
    }
    if (story_update == 0 ? !menu_up : host_updates < story_update + 50) return;
    story_update = host_updates;
    story_events--;
    dr_event_t event;
    memset(&event, 0, sizeof(event));
    event.type = DR_EVENT_BLOCK_44;
    dr->DR_Log(3, "Window host: a story event.");
    ProgramHandleEvent(&event);
}

// The objects that prefab pastes brought into the stage, as a count and a digest of their kinds,
// ids, types and positions, and where the players stand.
void LogThePastedObjects(Stage* stage) {
    uint32_t digest = 2166136261u;
    auto mix = [&digest](const std::string& text) {
        for (unsigned char c : text) digest = (digest ^ c) * 16777619u;
    };
    int count = 0;
    for (int type = SO_TYPE_LIGHT; type <= kStageObjectTypeCount; type++) {
        for (int i = 0; i < stage->GetStageObjectCount(type); i++) {
            StageObject* object = stage->GetStageObject(type, i);
            if (!object || !object->key_values.FindKeyValueInteger("paste_group")) continue;
            const SOActor* actor = type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
            const ActorType* actor_type = actor ? actor->GetActorType() : nullptr;
            char text[256];
            snprintf(text, sizeof(text), "%d %s %s %.0f %.0f %.2f;", type, object->GetId(),
                     actor_type ? actor_type->GetFileName() : "", object->transform.stage_position[0],
                     object->transform.stage_position[1], object->transform.GetStageAngle());
            mix(text);
            count++;
        }
    }
    dr->DR_Log(3, "Window host: the stage holds %d pasted objects, digest %08x.", count, digest);
    for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
        const SOActor* player = GloomkinGame::Instance().players.GetPlayer(slot);
        if (!player) continue;
        dr->DR_Log(3, "Window host: player %d stands at %.0f, %.0f.", slot, player->transform.stage_position[0],
                   player->transform.stage_position[1]);
    }
}

// ---- The fight. ----

bool IsLiving(const SOActor* actor) {
    return actor && actor->HasActorFlag(ACTOR_FLAG_ALIVE) && actor->attributes.hit_points > 0.0f;
}

// Whether a screen overlay (the red flash of a hit on a player) shows at a third of its strength
// or more.
bool DamageFlashShown() {
    const Array<CamOverlay*>& overlays = GameCameraCore::Instance().camera.overlays;
    for (int i = 0; i < overlays.Count(); i++) {
        if (overlays[i]->GetAlphaByte() >= static_cast<int>(overlays[i]->alpha * 85.0f)) return true;
    }
    return false;
}

bool IsBoss(const SOActor* actor) {
    const ActorType* type = actor ? actor->GetActorType() : nullptr;
    return type && type->tags.ContainsTag("BOSS");
}

bool IsEnemy(const SOActor* actor) {
    return actor && SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT && actor->attributes.friend_group.group &&
           strcmp(actor->attributes.friend_group.group->name.c_str(), "ENEMIES") == 0;
}

bool IsCollectible(const SOActor* actor) {
    const ActorType* type = actor ? actor->GetActorType() : nullptr;
    return type && type->ai && strcmp(type->ai->GetName(), "Collectible") == 0;
}

float GroundDistance(const SOActor* a, const SOActor* b) {
    const float dx = b->transform.stage_position[0] - a->transform.stage_position[0];
    const float dy = b->transform.stage_position[1] - a->transform.stage_position[1];
    return sqrtf(dx * dx + dy * dy);
}

// An enemy that seeks players out and strikes them up close (not a healer keeping away, an archer
// keeping its distance or a beetle that bursts).
bool FightsUpClose(const SOActor* actor) {
    bool seeks = false, strikes = false, bursts = false;
    for (const AIBehavior* behavior : actor->attributes.behaviors) {
        if (!behavior) continue;
        const char* name = behavior->GetName();
        seeks = seeks || strcmp(name, "SeekPlayer") == 0;
        strikes = strikes || strncmp(name, "AttackMelee", 11) == 0;
        bursts = bursts || strcmp(name, "Explode") == 0;
    }
    return seeks && strikes && !bursts;
}

// The living enemy nearest to the actor (a boss before any other on a boss level); with at_most, one of
// at most that many hit points; with up_close, one that fights up close; null when none lives.
SOActor* NearestEnemy(Stage* stage, const SOActor* from, float at_most = 0.0f, bool up_close = false) {
    SOActor* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_ACTOR); i++) {
        SOActor* actor = static_cast<SOActor*>(stage->GetStageObject(SO_TYPE_ACTOR, i));
        if (!IsEnemy(actor) || !IsLiving(actor)) continue;
        if (at_most > 0.0f && actor->attributes.max_hit_points > at_most) continue;
        if (up_close && !FightsUpClose(actor)) continue;
        const float distance = GroundDistance(from, actor) - (boss_level && IsBoss(actor) ? 1e6f : 0.0f);
        if (!nearest || distance < best) {
            nearest = actor;
            best = distance;
        }
    }
    return nearest;
}

// What the stage holds this update: the enemies alive and met, the collectibles on the floor, the boss.
void CountTheFight(Stage* stage) {
    enemies_alive.clear();
    enemies_aggro = 0;
    enemies_without_route = 0;
    const SOActor* player = GloomkinGame::Instance().players.GetPlayer(0);
    const SOActor* nearest = player ? NearestEnemy(stage, player) : nullptr;
    nearest_enemy_distance = nearest ? GroundDistance(player, nearest) : -1.0f;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_ACTOR); i++) {
        SOActor* actor = static_cast<SOActor*>(stage->GetStageObject(SO_TYPE_ACTOR, i));
        if (!actor) continue;
        if (IsCollectible(actor)) {
            collectibles_seen.insert(actor->serial);
            continue;
        }
        if (!IsEnemy(actor)) continue;
        if (IsBoss(actor)) {
            boss_seen = true;
            boss_type = actor->GetActorType()->GetFileName();
            boss_hit_points = actor->attributes.hit_points;
            boss_max_hit_points = actor->attributes.max_hit_points;
            for (const ActorAnimationTrack& track : actor->animation_tracks) {
                if (track.animation) boss_animations.insert(std::string(track.animation->id.c_str()) + ":" +
                                                            track.animation->category.c_str());
            }
        }
        if (!IsLiving(actor)) continue;
        const UnitAIState* unit = SOActor::GetUnitAIState(actor);
        if (unit && (unit->flags & UNIT_STATE_AGGRO)) enemies_aggro++;
        if (unit && unit->no_route) enemies_without_route++;
        enemies_alive.insert(actor->serial);
        enemies_met.insert(actor->serial);
    }
}

int LootDropped() {
    int count = 0;
    for (uint32_t serial : collectibles_seen) count += collectibles_at_meeting.count(serial) ? 0 : 1;
    return count;
}

int EnemiesDead() {
    int count = 0;
    for (uint32_t serial : enemies_met) count += enemies_alive.count(serial) ? 0 : 1;
    return count;
}

void WriteTheState() {
    if (state_file.empty()) return;
    const SOActor* player = GloomkinGame::Instance().players.GetPlayer(0);
    std::string boss_played;
    for (const std::string& animation : boss_animations) boss_played += (boss_played.empty() ? "" : ",") + animation;
    char text[1024];
    snprintf(text, sizeof(text),
             "player_hit_points=%.0f\nplayer_max_hit_points=%.0f\nplayers_controllable=%d\nenemies_met=%d\n"
             "enemies_alive=%d\nenemies_after_players=%d\nenemies_without_route=%d\nnearest_enemy_distance=%.0f\n"
             "enemies_dead=%d\n"
             "loot_dropped=%d\nboss=%s\nboss_hit_points=%.0f\nboss_max_hit_points=%.0f\nfight_over=%d\n",
             player ? player->attributes.hit_points : 0.0f, player ? player->attributes.max_hit_points : 0.0f,
             static_cast<int>(GloomkinGame::Instance().players.CountControllablePlayers()),
             static_cast<int>(enemies_met.size()), static_cast<int>(enemies_alive.size()), enemies_aggro,
             enemies_without_route, nearest_enemy_distance, EnemiesDead(), LootDropped(),
             boss_type.c_str(), boss_hit_points, boss_max_hit_points, fight_over ? 1 : 0);
    // Written whole to a second file and moved into place, so a reader never sees half of it.
    const std::string partial = state_file + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text << "boss_animations=" << boss_played << "\n"
             << "fight_updates=" << (meet_update > 0 ? host_updates - meet_update : 0) << "\n"
             << "player_hit_points_over_time=" << hit_points_over_time << "\n";
    }
    rename(partial.c_str(), state_file.c_str());
}

// Puts the player a few steps from the enemy, on the side it came from, off the traps, where nothing
// stands between them; on the enemy's own spot when no step gives a clear view.
void MeetTheEnemy(Stage* stage, SOActor* player, SOActor* enemy) {
    const vec3_t start = {player->transform.stage_position[0], player->transform.stage_position[1],
                          player->transform.stage_position[2]};
    const vec3_t at = {enemy->transform.stage_position[0], enemy->transform.stage_position[1],
                       enemy->transform.stage_position[2]};
    float dx = start.x - at.x, dy = start.y - at.y;
    const float length = sqrtf(dx * dx + dy * dy);
    dx = length > 1.0f ? dx / length : 1.0f;
    dy = length > 1.0f ? dy / length : 0.0f;
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    for (float distance : {180.0f, 120.0f, 70.0f, 0.0f}) {
        const vec3_t spot = {at.x + dx * distance, at.y + dy * distance, at.z};
        if (distance > 0.0f && cache && cache->IsTrapAt(spot.x, spot.y, 40.0f)) continue;
        stage->SetStageObjectPosition(player, spot);
        if (distance == 0.0f || stage->HasLineOfSightBetweenActors(player, enemy, ACTOR_FLAG_SEETHROUGH)) break;
    }
}

// The player's primary attack through the input a player uses: a tap of the on-screen button while the
// touch controls are shown, else a click of the left mouse button.
void PushTheAttack(bool down) {
    float x = 0.0f, y = 0.0f;
    const ScreenManager& screens = ScreenManager::Instance();
    if (VirtualControls::IsVisible()) {
        for (int i = 0; i < VirtualControls::GetControlCount(); i++) {
            const VirtualControl* control = VirtualControls::GetControl(i);
            if (!control || strcmp(control->name.c_str(), "ATTACK_1") != 0) continue;
            x = screens.offset_x + control->x * screens.x_scale;
            y = screens.offset_y + control->y * screens.y_scale;
        }
    }
    if (x == 0.0f && y == 0.0f) {
        x = screens.offset_x + 400.0f * screens.x_scale;
        y = screens.offset_y + 150.0f * screens.y_scale;
    }
    PushButton(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, static_cast<int>(x), static_cast<int>(y));
}

// The first player's direction keys held towards the ground direction (none for 0, 0), as its stick
// turns with the camera.
void HoldTheMoveKeys(float dx, float dy) {
    float sx = 0.0f, sy = 0.0f;
    if (dx != 0.0f || dy != 0.0f) {
        const GameCamera& camera = GameCameraCore::Instance().camera;
        const float yaw = camera.mode == GAME_CAMERA_RELATIVE_TO_TARGET ? 0.0f : camera.angles.z + 1.5707963f;
        const float angle = atan2f(dy, dx) - yaw;
        sx = cosf(angle);
        sy = sinf(angle);
    }
    const struct {
        int button;
        bool down;
    } keys[] = {{g_game_buttons.left, sx < -0.38f},
                {g_game_buttons.up, sy < -0.38f},
                {g_game_buttons.right, sx > 0.38f},
                {g_game_buttons.down, sy > 0.38f}};
    for (const auto& entry : keys) {
        const int key = GetPlayerButtonKey(entry.button, 0);
        if (key > 0) dr->DR_SetKeyStatei(key, entry.down ? 1 : 0);
    }
}

// Writes a fight shot's frame to its file, logging the first of a run of writes to one file.
void WriteTheFightShot(const dr_screenshot_t& shot, const std::string& path) {
    if (DRI_WriteScreenshot(&shot, path.c_str()) && path != last_fight_shot) {
        dr->DR_Log(3, "Window host: wrote the fight shot '%s'.", path.c_str());
    }
    last_fight_shot = path;
}

// The meeting's shot kept so far goes to its file: no later frame replaces it any more.
void WriteTheHeldMeetingShot() {
    if (!meeting_shot_held) return;
    meeting_shot_held = false;
    WriteTheFightShot(held_meeting_shot, fight_shots[0]);
}

void EndTheFight(const char* why) {
    WriteTheHeldMeetingShot();
    HoldTheMoveKeys(0.0f, 0.0f);
    fight_over = true;
    WriteTheState();
    dr->DR_Log(3, "Window host: the fight is over (%s).", why);
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// A tutorial pop-up over a fight is read and closed with Enter, as a player does; the death screen over
// it ends the fight.
void CloseTheTutorials() {
    if (!meet_enemies || fight_over) return;
    if (meet_update > 0 && ScreenManager::Instance().IsNamedScreenInStack("Fail")) {
        EndTheFight("the player is down");
        return;
    }
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (!top || strcmp(top->GetName(), "IngameTutorial") != 0 || top->transition_phase < 1.0f) return;
    if (host_updates < tutorial_close_update + 10) return;
    tutorial_close_update = host_updates;
    dr->DR_Log(3, "Window host: player 0 closes a tutorial.");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
}

// Every update of the fight once the "Stage" screen has been up twenty updates.
void PlayTheFight(Stage* stage) {
    if (!meet_enemies || fight_over || !stage) return;
    GloomkinGame& game = GloomkinGame::Instance();
    SOActor* player = game.players.GetPlayer(0);
    if (!player) return;
    if (meet_update == 0) {
        // The player meets a common enemy, one of at most a third of its own hit points, where one lives
        // (a boss on a boss level).
        SOActor* enemy =
            boss_level ? nullptr : NearestEnemy(stage, player, player->attributes.max_hit_points / 3.0f, true);
        if (!enemy && !boss_level) enemy = NearestEnemy(stage, player, player->attributes.max_hit_points / 3.0f);
        if (!enemy) enemy = NearestEnemy(stage, player);
        if (!enemy) {
            dr->DR_Log(3, "Window host: no enemy lives on the stage.");
            EndTheFight("no enemy");
            return;
        }
        MeetTheEnemy(stage, player, enemy);
        meet_update = host_updates;
        CountTheFight(stage);
        collectibles_at_meeting = collectibles_seen;
        dr->DR_Log(3, "Window host: player 0 meets '%s' (%d enemies alive%s).", enemy->GetActorType()->GetFileName(),
                   static_cast<int>(enemies_alive.size()), boss_seen ? ", a boss among them" : "");
        WriteTheState();
        return;
    }
    CountTheFight(stage);
    const float hit_points = player->attributes.hit_points, maximum = player->attributes.max_hit_points;
    // The meeting's shot: a frame drawn with the player before the enemy, its hit points whole, taken anew
    // every five updates until the first hit, so the last one is of the moment before the hits.
    if (!player_hurt_logged && hit_points >= maximum && (host_updates - meet_update) % 5 == 1 &&
        !fight_shots[0].empty()) {
        fight_shots_pending.push_back(fight_shots[0]);
    }
    if (!player_hurt_logged && hit_points < maximum) {
        player_hurt_logged = true;
        WriteTheHeldMeetingShot();
        dr->DR_Log(3, "Window host: player 0 is hurt (%.0f of %.0f hit points).", hit_points, maximum);
    }
    if (fight_shot_hurt_due == 0 && hit_points <= 0.8f * maximum) {
        fight_shot_hurt_due = host_updates;
        dr->DR_Log(3, "Window host: player 0 has lost a fifth of its hit points.");
    }
    // The hurt shot waits for the red flash: a hit that lands in the next update replaces the
    // flash with a new one, which rises from nothing; at most ten updates.
    if (!fight_shot_hurt_taken && fight_shot_hurt_due > 0 &&
        (DamageFlashShown() || host_updates >= fight_shot_hurt_due + 10)) {
        fight_shot_hurt_taken = true;
        if (!fight_shots[1].empty()) fight_shots_pending.push_back(fight_shots[1]);
    }
    if (damage_boss_percent > 0.0f) {
        // The player outlasts the boss: its hit points are made whole whenever they fall below half,
        // so the fight shows what the boss does until the damage fells it.
        if (IsLiving(player) && hit_points < 0.5f * maximum) player->attributes.hit_points = maximum;
        boss_damage_time += update_dt;
        for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_ACTOR) && boss_damage_time >= 1.0f; i++) {
            SOActor* actor = static_cast<SOActor*>(stage->GetStageObject(SO_TYPE_ACTOR, i));
            if (!IsBoss(actor) || !IsLiving(actor)) continue;
            DealCombatDamage(player, actor, 0, actor->attributes.max_hit_points * damage_boss_percent / 100.0f);
            boss_damage_time = 0.0f;
        }
    }
    // The attacks start once the enemies have taken a fifth of the player's hit points.
    if (attack_nearest && fight_shot_hurt_taken && IsLiving(player)) {
        if (attack_button_down && host_updates >= attack_update + 2) {
            PushTheAttack(false);
            attack_button_down = false;
        }
        SOActor* enemy = NearestEnemy(stage, player);
        const float distance = enemy ? GroundDistance(player, enemy) : 0.0f;
        if (enemy && distance > 70.0f) {
            HoldTheMoveKeys(enemy->transform.stage_position[0] - player->transform.stage_position[0],
                            enemy->transform.stage_position[1] - player->transform.stage_position[1]);
        } else {
            HoldTheMoveKeys(0.0f, 0.0f);
            if (enemy && !attack_button_down && host_updates >= attack_update + 6) {
                PushTheAttack(true);
                attack_button_down = true;
                attack_update = host_updates;
            }
        }
    }
    if ((host_updates - meet_update) % 10 == 0) {
        hit_points_over_time += (hit_points_over_time.empty() ? "" : ",") + std::to_string(static_cast<int>(hit_points));
        WriteTheState();
    }
    if (boss_level && boss_seen && boss_hit_points <= 0.0f) {
        EndTheFight("the boss has fallen");
    } else if (!boss_level && attack_nearest && fight_shot_hurt_taken && EnemiesDead() >= 1 && LootDropped() >= 1) {
        EndTheFight("enemies died and dropped loot");
    } else if (!boss_level && !attack_nearest && fight_shot_hurt_taken) {
        EndTheFight("the player is hurt");
    } else if (!IsLiving(player)) {
        EndTheFight("the player is down");
    }
}

// A few updates after the "Stage" screen came up: the players use the exit, or die.
void PlayTheStage() {
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    const bool up = top && strcmp(top->GetName(), "Stage") == 0 && top->transition_phase >= 1.0f;
    if (up && !stage_was_up) stage_up_update = host_updates;
    stage_was_up = up;
    if (up && host_updates >= stage_up_update + 20) PlayTheFight(Stage::GetActive());
    CloseTheTutorials();
    if (!up || host_updates != stage_up_update + 10) return;
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    LogThePastedObjects(stage);
    GloomkinGame& game = GloomkinGame::Instance();
    if (kill_players) {
        kill_players = false;
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            if (SOActor* player = game.players.GetPlayer(slot)) player->attributes.hit_points = 0.0f;
        }
        dr->DR_Log(3, "Window host: the players are down.");
    }
    if (use_exits && stage->query_service) {
        Tags tags;
        tags.AddTag("EXIT");
        ActorResultArray* found = stage->query_service->QueryActorsWithFlagsAndTags(0, tags);
        SOActor* exit = found && found->count > 0 ? found->items[0] : nullptr;
        stage->query_service->ReleaseActorResultArray(found);
        if (exit) {
            dr->DR_Log(3, "Window host: the players use the exit.");
            game.OnPlayerUsedExit(exit);
        }
    }
}

// Logs "Window host: the main menu is up." each time the main menu becomes the fully shown top
// screen, and makes the click the first time.
void WatchTheMenu() {
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    const bool up = top && strcmp(top->GetName(), "MainMenu") == 0 && top->transition_phase >= 1.0f;
    if (up && !menu_was_up) {
        dr->DR_Log(3, "Window host: the main menu is up.");
        menu_up_update = host_updates;
    }
    if (up && menu_was_up && host_updates == menu_up_update + 50)
        dr->DR_Log(3, "Window host: the main menu has been up for fifty updates.");
    if (stop_at_menu && ScreenManager::Instance().IsNamedScreenInStack("MainMenu")) {
        stop_at_menu = false;
        dr->DR_Log(3, "Window host: the main menu is on the stack.");
        SDL_Event quit;
        memset(&quit, 0, sizeof(quit));
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    menu_was_up = up;
    StartTheQuest(up);
    SendTheStoryEvents(up);
    if (key_scancode != SDL_SCANCODE_UNKNOWN && key_update == 0 && up) {
        key_update = host_updates;
        PushKey(SDL_KEYDOWN);
        PushKey(SDL_KEYUP);
    }
    if (key_update > 0 && host_updates == key_update + 100)
        dr->DR_Log(3, "Window host: the program runs on after the key.");
    if (!has_click || !up) return;
    has_click = false;
    click_update = host_updates;
    SDL_Event motion;
    memset(&motion, 0, sizeof(motion));
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = click_x;
    motion.motion.y = click_y;
    SDL_PushEvent(&motion);
    PushButton(SDL_MOUSEBUTTONDOWN, click_x, click_y);
    PushButton(SDL_MOUSEBUTTONUP, click_x, click_y);
}

// "--stage-shot-sizes": the sizes still to take, and the update the window was last resized in (0: not resizing).
std::vector<std::pair<int, int>> stage_shot_sizes;
size_t stage_shot_size_index = 0;
int stage_shot_resize_update = 0;

// The file name with "-WxH" before its extension.
std::string WithSize(const std::string& path, const std::pair<int, int>& size) {
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(size.first) + "x" + std::to_string(size.second) +
           path.substr(dot);
}

// Once the stage keys are up again, the window takes the next size; once the screens have been laid out
// at it for eight updates, the stage keys are made to go down anew (PressTheStageKeys) with the shots'
// files named for the size.
void ResizeForTheNextStageShots() {
    if (stage_shot_size_index >= stage_shot_sizes.size() || stage_keys_update == 0) return;
    const std::pair<int, int> size = stage_shot_sizes[stage_shot_size_index];
    if (stage_shot_resize_update == 0) {
        if (host_updates <= stage_keys_update + stage_keys_hold || !DRI_LinuxWindow.window) return;
        dr->DR_Log(3, "Window host: the window is resized to %dx%d.", size.first, size.second);
        if (!DRI_LinuxWindow.headless || !DRI_LinuxWindow.context ||
            !DRI_TakeLinuxHeadlessWindowOfSize(size.first, size.second)) {
            if (DRI_LinuxWindow.headless)
                dr->DR_Log(2, "Window host: no new window of %dx%d: %s", size.first, size.second, SDL_GetError());
            SDL_SetWindowSize(DRI_LinuxWindow.window, size.first, size.second);
        }
        stage_shot_resize_update = host_updates;
        return;
    }
    float width = 0.0f, height = 0.0f;
    ScreenManager::GetWindowSize(&width, &height);
    const ScreenManager& manager = ScreenManager::Instance();
    const bool taken = static_cast<int>(width) == size.first && static_cast<int>(height) == size.second &&
                       manager.virtual_width + 2 * static_cast<int>(manager.offset_x) == size.first;
    if (!taken) {
        if (host_updates == stage_shot_resize_update + 600)
            dr->DR_Log(1, "Window host: the window does not take the size %dx%d.", size.first, size.second);
        return;
    }
    if (host_updates < stage_shot_resize_update + 8) return;
    static const std::string first_shots[2] = {stage_shots[0], stage_shots[1]};  // the names without a size
    for (int i = 0; i < 2; i++) {
        if (!first_shots[i].empty()) stage_shots[i] = WithSize(first_shots[i], size);
    }
    stage_shot_size_index++;
    stage_shot_resize_update = 0;
    stage_keys_update = 0;
}

// Logs "Window host: the top screen 'NAME' has stayed for 25 updates." once each time a screen
// has been the top one for 25 updates (half a second at a 0.02 step) since it came on top.
const Screen* watched_top = nullptr;
int watched_top_update = 0;
void WatchTheTopScreen() {
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    if (top != watched_top) {
        watched_top = top;
        watched_top_update = host_updates;
    }
    if (top && host_updates == watched_top_update + 25)
        dr->DR_Log(3, "Window host: the top screen '%s' has stayed for 25 updates.", top->GetName());
}

void HostUpdate(float dt) {
    host_updates++;
    update_dt = dt;
    WatchTheTopScreen();
    WatchTheMenu();
    ResizeForTheNextStageShots();
    PressTheStageKeys();
    PlayTheStage();
    open_every_screen::Update(host_updates);
    // The pointer keeps away from a click still to come and from the frames that take it.
    const bool clicking = has_click || (click_update > 0 && host_updates <= click_update + 5);
    if (has_pointer && !clicking) {
        SDL_Event motion;
        memset(&motion, 0, sizeof(motion));
        motion.motion.type = SDL_MOUSEMOTION;
        motion.motion.x = pointer_x;
        motion.motion.y = pointer_y;
        SDL_PushEvent(&motion);
    }
    if (host_updates == 5 && resize_width > 0 && DRI_LinuxWindow.window)
        SDL_SetWindowSize(DRI_LinuxWindow.window, resize_width, resize_height);
    program_update(dt);
}

// A stage shot is read back as soon as the program has drawn the frame.
void HostDraw(float dt) {
    program_draw(dt);
    if (!fight_shots_pending.empty()) {
        DRI_FlushPendingBatch();
        dr_screenshot_t shot = {0, 0, {}};
        const bool read = DRI_ReadLinuxFramebuffer(&shot.width, &shot.height, &shot.rgba);
        for (const std::string& path : fight_shots_pending) {
            if (path == fight_shots[0] && meet_update > 0 && !player_hurt_logged && !fight_over) {
                // A meeting's shot that a later one may still replace is only kept.
                if (read) held_meeting_shot = shot, meeting_shot_held = true;
                continue;
            }
            if (read) {
                WriteTheFightShot(shot, path);
            } else {
                last_fight_shot = path;
            }
        }
        fight_shots_pending.clear();
    }
    if (stage_shot_pending < 0) return;
    const std::string& path = stage_shots[stage_shot_pending];
    stage_shot_pending = -1;
    DRI_FlushPendingBatch();
    dr_screenshot_t shot = {0, 0, {}};
    if (DRI_ReadLinuxFramebuffer(&shot.width, &shot.height, &shot.rgba) && DRI_WriteScreenshot(&shot, path.c_str())) {
        dr->DR_Log(3, "Window host: wrote the stage shot '%s'.", path.c_str());
    }
}

// The meeting's shot kept until the end is written before the program shuts down.
void HostShutdown() {
    WriteTheHeldMeetingShot();
    if (program_shutdown) program_shutdown();
}

dr_program_t* HostProgramDescriptor() {
    dr_program_t* descriptor = GetProgramDescriptor();
    program_update = descriptor->Update;
    descriptor->Update = HostUpdate;
    program_draw = descriptor->Draw;
    descriptor->Draw = HostDraw;
    program_shutdown = descriptor->Shutdown;
    descriptor->Shutdown = HostShutdown;
    return descriptor;
}

}  // namespace

int main(int argc, char** argv) {
    // The host's own options are taken out; the rest goes to the shell, which refuses what
    // it does not know.
    std::vector<char*> shell_arguments{argv[0]};
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--stop-at-menu") == 0) {
            stop_at_menu = true;
            continue;
        }
        if (strcmp(argv[i], "--use-exits") == 0 || strcmp(argv[i], "--kill-players") == 0 ||
            strcmp(argv[i], "--return-to-hub") == 0) {
            (argv[i][2] == 'u' ? use_exits : argv[i][2] == 'k' ? kill_players : return_to_hub) = true;
            continue;
        }
        if (strcmp(argv[i], "--open-every-screen") == 0) {
            open_every_screen::Get().enabled = true;
            continue;
        }
        if (strcmp(argv[i], "--tutorials-done") == 0) {
            tutorials_done = true;
            continue;
        }
        if (strcmp(argv[i], "--meet-enemies") == 0 || strcmp(argv[i], "--player-attacks-nearest") == 0 ||
            strcmp(argv[i], "--boss-level") == 0) {
            (argv[i][2] == 'm' ? meet_enemies : argv[i][2] == 'p' ? attack_nearest : boss_level) = true;
            continue;
        }
        if (strcmp(argv[i], "--stage-shot-sizes") == 0) {
            bool ok = i + 1 < argc;
            for (const char* at = ok ? argv[i + 1] : ""; ok && *at;) {
                int width = 0, height = 0, length = 0;
                ok = sscanf(at, "%dx%d%n", &width, &height, &length) == 2 && width > 0 && height > 0 &&
                     (at[length] == '\0' || (at[length] == ',' && at[length + 1] != '\0'));
                if (ok) stage_shot_sizes.emplace_back(width, height);
                at += length + (at[length] == ',' ? 1 : 0);
            }
            if (!ok || stage_shot_sizes.empty()) {
                fprintf(stderr, "Option '%s' has a bad or missing value.\n", argv[i]);
                return 100;
            }
            i++;
            continue;
        }
        const bool own = strcmp(argv[i], "--pointer") == 0 || strcmp(argv[i], "--click") == 0 ||
                         strcmp(argv[i], "--resize") == 0 || strcmp(argv[i], "--key") == 0 ||
                         strcmp(argv[i], "--stage-keys") == 0 || strcmp(argv[i], "--start-quest") == 0 ||
                         strcmp(argv[i], "--story-event") == 0 || strcmp(argv[i], "--hold-stage-keys") == 0 ||
                         strcmp(argv[i], "--stage-screenshots") == 0 || strcmp(argv[i], "--damage-boss") == 0 ||
                         strcmp(argv[i], "--state-file") == 0 || strcmp(argv[i], "--fight-screenshots") == 0 ||
                         strcmp(argv[i], "--hurt-players") == 0 || strcmp(argv[i], "--players") == 0;
        if (!own) {
            shell_arguments.push_back(argv[i]);
            continue;
        }
        bool ok = i + 1 < argc;
        if (ok && strcmp(argv[i], "--pointer") == 0) {
            has_pointer = ok = sscanf(argv[i + 1], "%d,%d", &pointer_x, &pointer_y) == 2;
        } else if (ok && strcmp(argv[i], "--click") == 0) {
            has_click = ok = sscanf(argv[i + 1], "%d,%d", &click_x, &click_y) == 2;
        } else if (ok && strcmp(argv[i], "--key") == 0) {
            key_scancode = SDL_GetScancodeFromName(argv[i + 1]);
            ok = key_scancode != SDL_SCANCODE_UNKNOWN;
        } else if (ok && strcmp(argv[i], "--start-quest") == 0) {
            const char* comma = strchr(argv[i + 1], ',');
            ok = comma && comma != argv[i + 1] && comma[1] != '\0';
            if (ok) {
                quest_stages[0].assign(argv[i + 1], static_cast<size_t>(comma - argv[i + 1]));
                quest_stages[1] = comma + 1;
                start_quest = true;
            }
        } else if (ok && strcmp(argv[i], "--story-event") == 0) {
            ok = sscanf(argv[i + 1], "%d", &story_events) == 1 && story_events > 0;
        } else if (ok && strcmp(argv[i], "--hold-stage-keys") == 0) {
            ok = sscanf(argv[i + 1], "%d", &stage_keys_hold) == 1 && stage_keys_hold >= 2;
        } else if (ok && strcmp(argv[i], "--stage-screenshots") == 0) {
            const char* comma = strchr(argv[i + 1], ',');
            ok = comma && comma != argv[i + 1] && comma[1] != '\0';
            if (ok) {
                stage_shots[0].assign(argv[i + 1], static_cast<size_t>(comma - argv[i + 1]));
                stage_shots[1] = comma + 1;
                ok = DRI_ScreenshotFormat(stage_shots[0].c_str()) != DRI_SCREENSHOT_NONE &&
                     DRI_ScreenshotFormat(stage_shots[1].c_str()) != DRI_SCREENSHOT_NONE;
            }
        } else if (ok && strcmp(argv[i], "--fight-screenshots") == 0) {
            const char* comma = strchr(argv[i + 1], ',');
            ok = comma && comma != argv[i + 1] && comma[1] != '\0';
            if (ok) {
                fight_shots[0].assign(argv[i + 1], static_cast<size_t>(comma - argv[i + 1]));
                fight_shots[1] = comma + 1;
                ok = DRI_ScreenshotFormat(fight_shots[0].c_str()) != DRI_SCREENSHOT_NONE &&
                     DRI_ScreenshotFormat(fight_shots[1].c_str()) != DRI_SCREENSHOT_NONE;
            }
        } else if (ok && strcmp(argv[i], "--damage-boss") == 0) {
            ok = sscanf(argv[i + 1], "%f", &damage_boss_percent) == 1 && damage_boss_percent > 0.0f &&
                 damage_boss_percent <= 100.0f;
        } else if (ok && strcmp(argv[i], "--hurt-players") == 0) {
            ok = sscanf(argv[i + 1], "%f", &hurt_players_percent) == 1 && hurt_players_percent > 0.0f &&
                 hurt_players_percent < 100.0f;
        } else if (ok && strcmp(argv[i], "--players") == 0) {
            ok = sscanf(argv[i + 1], "%d", &quest_players) == 1 && quest_players >= 1 &&
                 quest_players <= PlayerManager::kMaxPlayers;
        } else if (ok && strcmp(argv[i], "--state-file") == 0) {
            state_file = argv[i + 1];
            ok = !state_file.empty();
        } else if (ok && strcmp(argv[i], "--stage-keys") == 0) {
            stage_keys = ParseKeys(argv[i + 1], &stage_buttons);
            ok = !stage_keys.empty() || !stage_buttons.empty();
        } else if (ok) {
            ok = sscanf(argv[i + 1], "%dx%d", &resize_width, &resize_height) == 2 && resize_width > 0 &&
                 resize_height > 0;
        }
        if (!ok) {
            fprintf(stderr, "Option '%s' has a bad or missing value.\n", argv[i]);
            return 100;
        }
        i++;
    }
    shell_arguments.push_back(nullptr);
    // As the gloomkin executable's own entry does.
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    ScriptWatchdog::SetStartingUp(true);
    return DRI_RunLinuxShell(static_cast<int>(shell_arguments.size()) - 1, shell_arguments.data(),
                             HostProgramDescriptor, "Gloomkin");
}
