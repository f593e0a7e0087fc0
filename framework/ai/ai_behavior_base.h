// The base of every game behaviour: the unit states and status effects that allow it, the
// per-type overrides of those states, and the drawing and disabling hooks of the game.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/array.h"
#include "framework/actors/ai_behavior.h"

// Unit state bits the masks test.
enum UnitStateBit : int32_t {
    UNIT_STATE_AGGRO = 1,
    UNIT_STATE_ATTACKING = 2,
    UNIT_STATE_CHASING = 4,
};

// Status-effect kinds the behaviour table names.
const int32_t kStatusEffectPreventAction = 7;
const int32_t kStatusEffectFlee = 11;

class AIBehaviorBase : public AIBehavior {
public:
    AIBehaviorBase(const char* behavior_name, int32_t behavior_flags, float interval, int32_t required,
                   int32_t forbidden, std::initializer_list<int32_t> blocking, std::initializer_list<int32_t> needed);
    AIBehaviorBase(const AIBehaviorBase& other);

    // "AGGRO", "ATTACKING" and "CHASING" between commas, exactly; other items add nothing.
    static int32_t ParseStateMask(const char* text);

    bool IsStateless() const override { return false; }
    // The type's "behavior_<name>_forbidden_states" and "..._required_states" replace the masks.
    void OnGameStart(SOActor* actor) override;
    // For a UNIT and a non-empty name: the battle capability of the named status effect joins
    // the unit's capabilities unless present.
    static void AddStatusEffectCapability(SOActor* actor, const char* status_effect_name);

    // ---- The game's hooks, after those of AIBehavior. ----
    // Whether the unit with these state bits may run the behaviour now: its required states
    // all present, none of its forbidden ones, none of its blocking status effects and all
    // of its required ones on the actor.
    virtual bool IsAllowed(SOActor* actor, int32_t state_bits);
    // Whether IsAllowed is the rule above. A class that overrides IsAllowed answers false, so
    // that the AIs, which apply the rule from the masks they keep per slot, ask it instead.
    virtual bool KeepsBaseAllowedRule() const { return true; }
    virtual void OnDisabled(SOActor* actor);
    virtual void DrawEffects(SOActor* actor);
    virtual void DrawLayer(SOActor* actor, int32_t pass, int32_t argument);
    virtual void DebugDraw(SOActor* actor);

    // Counts the game starts that changed a behaviour's state masks: whoever keeps copies of
    // the masks learns them again when it has moved on.
    static uint32_t GetStateMasksGeneration() { return state_masks_generation; }

    // Fixed once made, but for the masks' overrides at the game start.
    Array<int32_t> blocking_status_effects;
    Array<int32_t> required_status_effects;
    int32_t required_states = 0;
    int32_t forbidden_states = 0;

private:
    static uint32_t state_masks_generation;
};
