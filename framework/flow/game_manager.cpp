#include "framework/flow/game_manager.h"

#include <strings.h>

#include <cstring>

#include "engine/core/dr_api.h"

namespace {

// The registry: filled by the implementations' static initialisers, before main.
GameImplementation* implementations[GameManager::kMaxImplementations];
int implementation_count = 0;

}  // namespace

GameManager& GameManager::Instance() {
    static GameManager manager;
    return manager;
}

void GameManager::Initialize() {
    if (!save_lock && dr && dr->threading) save_lock = dr->threading->DR_Threading_CreateMutex("GM_SAVEGAME");
}

void GameManager::Shutdown() {
    active = nullptr;
    if (save_lock && dr && dr->threading) dr->threading->DR_Threading_DestroyMutex(save_lock);
    save_lock = nullptr;
}

void GameManager::Register(GameImplementation* implementation) {
    if (!implementation || implementation_count >= kMaxImplementations) return;
    for (int i = 0; i < implementation_count; i++) {
        if (implementations[i] == implementation && dr && dr->DR_Log) {
            dr->DR_Log(1, "Trying to add already registered game imp '%s' to GameManager.", implementation->GetName());
            break;
        }
    }
    Instance().loaded[implementation_count] = false;
    implementations[implementation_count++] = implementation;
}

bool GameManager::SetActiveGame(const char* name) {
    int found = -1;
    if (name) {
        if (strcasecmp(name, "!DEFAULT") == 0) {
            if (implementation_count > 0) found = 0;
        } else {
            for (int i = 0; i < implementation_count; i++) {
                const char* implementation_name = implementations[i]->GetName();
                if (implementation_name && strcmp(implementation_name, name) == 0) {
                    found = i;
                    break;
                }
            }
        }
    }
    if (found < 0) {
        active = nullptr;
        if (name && dr && dr->DR_Log) dr->DR_Log(1, "GameManager::SetActiveGame - Unknown game imp name '%s'", name);
        return false;
    }
    active = implementations[found];
    if (!loaded[found]) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Loading Game '%s'..", active->GetName());
        active->Load();
        loaded[found] = true;
    }
    return true;
}

void GameManager::Unload(GameImplementation* implementation) {
    for (int i = 0; i < implementation_count; i++) {
        if (implementations[i] != implementation || !loaded[i]) continue;
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Unloading Game '%s'..", implementation->GetName());
        implementation->Unload();
        loaded[i] = false;
        return;
    }
}

int GameManager::GetImplementationCount() { return implementation_count; }

GameImplementation* GameManager::GetImplementation(int index) {
    return index >= 0 && index < implementation_count ? implementations[index] : nullptr;
}

bool GameManager::IsLoaded(int index) const { return index >= 0 && index < implementation_count && loaded[index]; }

namespace {

// The game implementation "Stage", which runs the main stage.
// stand-in(stage): the stage does not exist yet, so loading a level, the update, the drawing
// and the input of the stage game do nothing; only its name and registration are real.
class GameStage : public GameImplementation {
public:
    GameStage() { GameManager::Register(this); }
    const char* GetName() override { return "Stage"; }
    bool IsRunning() override { return true; }
};

GameStage game_stage;

}  // namespace
