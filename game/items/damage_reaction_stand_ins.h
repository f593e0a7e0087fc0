// What the damage rules' reactions ask of game parts not built yet: the gamepad rumble and the
// achievements' evader flag.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

// stand-in(game_modules): the vibrator and the achievements module do not exist yet; the
// reactions keep what they ask of them here, in order, until those parts take the asks over.
// Only the latest kKept of each kind are kept, so a long run does not grow them without bound.
struct DamageReactionAsks {
    static constexpr int kKept = 64;

    struct Rumble {
        StageObjectHandle player;
        float strength = 0.0f;
    };

    Array<Rumble> rumbles;
    // The achievements' evader flag (no hit taken); every hit on a player clears it.
    bool evader = true;

    // Appends the ask, first dropping the oldest one when kKept are kept.
    template <typename T>
    static void Keep(Array<T>* asks, const T& ask) {
        if (asks->Count() >= kKept) asks->RemoveAt(0);
        asks->Add(ask);
    }
    void Clear() {
        rumbles.Clear();
        evader = true;
    }
};
DamageReactionAsks& GetDamageReactionAsks();
