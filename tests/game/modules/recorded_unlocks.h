// The achievement unlocks the game asks for through the process's game core's unlock slot,
// recorded in order and each once (conditions that hold on ask again), between Start and Stop.
#pragma once

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/gloomkin_game.h"

namespace unlock_test {

inline Array<String>& Unlocked() {
    static Array<String> unlocked;
    return unlocked;
}

inline void Record(const char* id) {
    for (const String& kept : Unlocked()) {
        if (strcmp(kept.c_str(), id) == 0) return;
    }
    Unlocked().Add(String(id));
}

// An empty record and the recorder in the slot (call it after the saves' services went in).
inline void Start() {
    Unlocked().Clear();
    GloomkinGame::Instance().services.unlock_achievement = Record;
}

// The record emptied and the slot left empty.
inline void Stop() {
    Unlocked().Clear();
    if (GloomkinGame::Instance().services.unlock_achievement == Record) {
        GloomkinGame::Instance().services.unlock_achievement = nullptr;
    }
}

}  // namespace unlock_test
