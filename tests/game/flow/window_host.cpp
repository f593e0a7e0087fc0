// The gloomkin program with a scripted window and mouse, for tests that look at what it draws:
// "--pointer X,Y" moves the mouse to that window position before every update, and
// "--resize WxH" makes the window that size before the fifth update, and "--click X,Y" clicks
// there once, as soon as the main menu is fully shown (the pointer resting meanwhile); all
// through the shell's own event loop. The log says each time the main menu is up;
// "--key NAME" presses and releases that key (a key name such as "Escape" or "F11") once the
// main menu is fully shown, and logs when the program has run a hundred updates past it;
// "--stage-keys A+B" holds those keys down together ("Left Ctrl+2") once the "Stage" screen is
// fully shown and lets them go three updates later, in the other order, and logs when fifty
// more updates have run; "--stop-at-menu" ends the run as soon as the main menu is on the screen stack, so that its
// last frame is one of the first the menu is drawn in. "--start-quest A,B" starts a quest of the two levels A and B
// (a network of length 2, complete screen "QuestComplete") once the main menu is fully shown: a hand-made stage's path, or
// "procedural:BIOME:SEED" or "layout:BIOME:SEED" for a generated level; ten updates after a level's
// stage comes up the log counts and digests the objects prefab pastes brought; "--use-exits" makes the
// players use the stage's EXIT-tagged actor once each time the "Stage" screen comes up; "--kill-players" sets the
// players' hit points to 0 once the first stage is up; "--story-event N" hands the program N story events (type 44,
// no block), one every fifty updates from the first time the main menu is fully shown; "--return-to-hub" sends the
// players to the hub once the main menu is fully shown. "--hold-stage-keys N" keeps the stage keys down N updates
// instead of three; "--stage-screenshots A,B" writes the frame drawn in the update the stage keys go down to A and
// the one drawn in the update before they go up to B (PNG or JPEG by the extension), and logs where the first
// player stands then. The program itself is the real one: its entry is built here under another name.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#define main GloomkinProgramMain
#include "game/flow/program_entry.cpp"
#undef main

#include "engine/data/tags.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/level_generator.h"
#include "game/modules/quest_structure_module.h"
#include "platform/linux/linux_window.h"
#include "platform/linux/screenshot.h"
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
int stage_keys_update = 0;  // the update the stage keys went down in
int stage_keys_hold = 3;    // the updates the stage keys stay down
std::string stage_shots[2];  // the frames of the keys going down and of the last update they are down
int stage_shot_pending = -1;  // the stage shot the next drawn frame is written to; -1: none
void (*program_update)(float) = nullptr;
void (*program_draw)(float) = nullptr;
std::string quest_stages[2];
bool start_quest = false;
Quest host_quest;
bool use_exits = false;
bool kill_players = false;
bool stage_was_up = false;
int story_events = 0;
int story_update = 0;  // the update of the last story event
bool return_to_hub = false;
int stage_up_update = 0;  // the update the "Stage" screen came up in; 0: not up

void PushButton(Uint32 type, int x, int y) {
    SDL_Event button;
    memset(&button, 0, sizeof(button));
    button.button.type = type;
    button.button.button = SDL_BUTTON_LEFT;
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
    if (stage_keys.empty()) return;
    if (stage_keys_update == 0) {
        const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        if (!top || strcmp(top->GetName(), "Stage") != 0 || top->transition_phase < 1.0f) return;
        stage_keys_update = host_updates;
        for (SDL_Scancode key : stage_keys) PushKey(SDL_KEYDOWN, key);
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
                       "Window host: at the stage shot player 0 stands at %.0f, %.0f (input %s, move axis %.1f, %.1f).",
                       player->transform.stage_position[0], player->transform.stage_position[1],
                       game.IsPlayerInputBlocked(player) ? "blocked" : "taken", axis.x, axis.y);
        }
    }
    if (host_updates == stage_keys_update + stage_keys_hold) {
        for (auto key = stage_keys.rbegin(); key != stage_keys.rend(); ++key) PushKey(SDL_KEYUP, *key);
    } else if (host_updates == stage_keys_update + stage_keys_hold + 47) {
        dr->DR_Log(3, "Window host: the program runs on after the stage keys.");
    }
}

// "A+B" as scancodes; empty when a name is unknown.
std::vector<SDL_Scancode> ParseKeys(const char* names) {
    std::vector<SDL_Scancode> keys;
    std::string rest = names;
    while (true) {
        const size_t plus = rest.find('+', 1);
        const SDL_Scancode key = SDL_GetScancodeFromName(rest.substr(0, plus).c_str());
        if (key == SDL_SCANCODE_UNKNOWN) return {};
        keys.push_back(key);
        if (plus == std::string::npos) return keys;
        rest = rest.substr(plus + 1);
    }
}

bool menu_was_up = false;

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
    game.level_flow.SetQuest(&host_quest);
    game.level_flow.ResetLevels();
    for (int i = 0; i < 2; i++) {
        if (LevelInstructions* node = game.quest_structure->GetLevel(i)) SetQuestLevel(node, quest_stages[i]);
    }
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
    if (story_events <= 0) return;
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

// A few updates after the "Stage" screen came up: the players use the exit, or die.
void PlayTheStage() {
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    const bool up = top && strcmp(top->GetName(), "Stage") == 0 && top->transition_phase >= 1.0f;
    if (up && !stage_was_up) stage_up_update = host_updates;
    stage_was_up = up;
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
    if (up && !menu_was_up) dr->DR_Log(3, "Window host: the main menu is up.");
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

void HostUpdate(float dt) {
    host_updates++;
    WatchTheMenu();
    PressTheStageKeys();
    PlayTheStage();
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
    if (stage_shot_pending < 0) return;
    const std::string& path = stage_shots[stage_shot_pending];
    stage_shot_pending = -1;
    DRI_FlushPendingBatch();
    dr_screenshot_t shot = {0, 0, {}};
    if (DRI_ReadLinuxFramebuffer(&shot.width, &shot.height, &shot.rgba) && DRI_WriteScreenshot(&shot, path.c_str())) {
        dr->DR_Log(3, "Window host: wrote the stage shot '%s'.", path.c_str());
    }
}

dr_program_t* HostProgramDescriptor() {
    dr_program_t* descriptor = GetProgramDescriptor();
    program_update = descriptor->Update;
    descriptor->Update = HostUpdate;
    program_draw = descriptor->Draw;
    descriptor->Draw = HostDraw;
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
        const bool own = strcmp(argv[i], "--pointer") == 0 || strcmp(argv[i], "--click") == 0 ||
                         strcmp(argv[i], "--resize") == 0 || strcmp(argv[i], "--key") == 0 ||
                         strcmp(argv[i], "--stage-keys") == 0 || strcmp(argv[i], "--start-quest") == 0 ||
                         strcmp(argv[i], "--story-event") == 0 || strcmp(argv[i], "--hold-stage-keys") == 0 ||
                         strcmp(argv[i], "--stage-screenshots") == 0;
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
        } else if (ok && strcmp(argv[i], "--stage-keys") == 0) {
            stage_keys = ParseKeys(argv[i + 1]);
            ok = !stage_keys.empty();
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
