// The per-actor AI state: the root class the actor holds, and the game family's state with its
// tag, actor kind, hit flash, shields, status effects, immunities and attack lists.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_kind.h"
#include "framework/actors/status_effects.h"

class GloomkinAIState;
class RouteCache;
class UnitAIState;

// Root of every per-actor AI state; the AI creates it at allocation and deletes it at
// deallocation.
class ActorAIState {
public:
    ActorAIState() = default;
    ActorAIState(const ActorAIState&) = delete;
    ActorAIState& operator=(const ActorAIState&) = delete;
    virtual ~ActorAIState();

    // This state as the game's state and as a unit's state (null when it is not one), set by
    // those states while they exist: every actor is asked for them many times a frame, and a
    // pointer read costs less than a cast of the dynamic type.
    GloomkinAIState* game_state = nullptr;
    UnitAIState* unit_state = nullptr;
};

// Marks every GloomkinAIState; nothing else carries it at that place.
const int32_t kGloomkinAIStateTag = 3840933;

class GloomkinAIState : public ActorAIState {
public:
    GloomkinAIState() { game_state = this; }
    // Frees the lists and the effects. The route cache goes back to its roadmap, so the
    // roadmaps stop advancing caches of actors that are gone.
    ~GloomkinAIState() override;

    // What every think reads comes first, so that it shares the lines of the unit's own
    // fields read with it; the name and the lists read on hits and attacks follow.
    int32_t tag = kGloomkinAIStateTag;
    int32_t actor_kind = ACTOR_KIND_NONE;
    float flash_time = 0.0f;  // runs down by 6 per second
    float flash_color[4] = {1, 1, 1, 1};
    int32_t level = 1;
    float damage_multiplier = 1.0f;
    float shield_points = 0.0f;
    float shield_points_max = 0.0f;
    float aggro_speed_multiplier = 1.0f;
    uint8_t is_attacking_state = 0;
    RouteCache* route_cache = nullptr;  // made by behaviours that need one
    StatusEffectList status_effects;
    Array<DamageTypeModifier> damage_immunities;
    String name;
    Array<const StatusEffectType*> immune_status_effects;
    Array<vec3_t> attack_hit_list;  // beam end points in the actor's own coordinates
};

// The state as the game family's state (a game state's game_state is itself): null for no
// state, another family's state or a state without the tag. Inline, as the hooks of every
// actor ask it many times a think.
inline GloomkinAIState* AsGloomkinAIState(const ActorAIState* state) {
    GloomkinAIState* game = state ? state->game_state : nullptr;
    return game && game->tag == kGloomkinAIStateTag ? game : nullptr;
}

// Combat reads an actor's game state (kind, level, shields, immunities, status effects)
// through this view; installing it fills the combat services' AI-state slot.
bool GetCombatAIStateView(SOActor* actor, CombatAIStateView* out);
void InstallAICombatServices();
