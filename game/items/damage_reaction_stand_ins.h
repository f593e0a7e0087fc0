// What the damage rules' reactions ask of game parts not built yet: the gamepad rumble, the
// achievements' evader flag, the player's floating damage number and the landing warnings.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class VizInfo;

// stand-in(game_modules): the vibrator, the achievements module, the HUD's floating numbers
// and the attack visualiser's landing warnings do not exist yet; the reactions keep what they
// ask of them here, in order, until those parts take the asks over. Only the latest kKept of
// each kind are kept, so a long run does not grow them without bound.
struct DamageReactionAsks {
    static constexpr int kKept = 64;

    struct Rumble {
        StageObjectHandle player;
        float strength = 0.0f;
    };
    struct FloatingNumber {
        StageObjectHandle player;
        int32_t damage_type = 0;
        float amount = 0.0f;
        bool continuous = false;  // adds to the running number of the same damage type
    };
    struct LandingWarning {
        StageObjectHandle projectile;
        String viz_name;
        const VizInfo* viz = nullptr;  // not owned
        vec3_t point = {0, 0, 0};
        float radius = 0.0f;
        float duration = 0.0f;  // seconds until the projectile reaches the ground
    };

    Array<Rumble> rumbles;
    Array<FloatingNumber> floating_numbers;
    Array<LandingWarning> landing_warnings;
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
        floating_numbers.Clear();
        landing_warnings.Clear();
        evader = true;
    }
};
DamageReactionAsks& GetDamageReactionAsks();
