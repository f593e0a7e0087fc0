#include "framework/ai/ai_state.h"

#include <cstddef>

#include "framework/actors/ai_behavior.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/ai/pathfinding_stand_in.h"

namespace {

// The game state of the actor, or null for a missing state, another family's state or a
// state without the tag.
GloomkinAIState* GameStateOf(const SOActor* actor) { return actor ? AsGloomkinAIState(actor->ai_state) : nullptr; }

// The route cache of the actor's game state; null without one.
RouteCache* GameStateRouteCache(const SOActor* actor) {
    const GloomkinAIState* state = GameStateOf(actor);
    return state ? state->route_cache : nullptr;
}

// The actors' movement helpers find a game state's route cache here, from before any state
// exists.
[[maybe_unused]] const bool kRouteCacheLookupRegistered = (SetActorRouteCacheLookup(GameStateRouteCache), true);
// The collision queries filter actors by the kind of their game state.
[[maybe_unused]] const bool kActorKindRegistered =
    (g_actor_kind_function = [](const SOActor* actor) { return SOActor::GetActorKind(actor); }, true);

}  // namespace

ActorAIState::~ActorAIState() = default;

bool GetCombatAIStateView(SOActor* actor, CombatAIStateView* out) {
    GloomkinAIState* state = GameStateOf(actor);
    if (!state || !out) return false;
    out->kind = state->actor_kind;
    out->level = &state->level;
    out->damage_multiplier = &state->damage_multiplier;
    out->shield_points = &state->shield_points;
    out->shield_points_max = &state->shield_points_max;
    out->immunities = &state->damage_immunities;
    out->immune_status_effects = &state->immune_status_effects;
    out->status_effects = &state->status_effects;
    return true;
}

void InstallAICombatServices() { GetCombatServices().get_ai_state = GetCombatAIStateView; }

GloomkinAIState::~GloomkinAIState() {
    ReleaseAIRouteCache(route_cache);
    route_cache = nullptr;
    game_state = nullptr;
}

// ---- The actor's view of its game state. ----

bool SOActor::HasGloomkinAIState(const SOActor* actor) { return GameStateOf(actor) != nullptr; }

int32_t SOActor::GetActorKind(const SOActor* actor) {
    const GloomkinAIState* state = GameStateOf(actor);
    return state ? state->actor_kind : ACTOR_KIND_NONE;
}

bool SOActor::HasStatusEffect(const SOActor* actor, int32_t kind) {
    const GloomkinAIState* state = GameStateOf(actor);
    return state && state->status_effects.Has(kind);
}

GloomkinAIState* SOActor::GetAttackingAIState(const SOActor* actor) {
    GloomkinAIState* state = GameStateOf(actor);
    return state && state->is_attacking_state ? state : nullptr;
}

namespace {

const size_t kCacheLine = 64;
// Bytes asked for at most of an actor's AI, of each behaviour and of each list's items: the AI
// classes and behaviours are of many sizes, and a command's handling reads the start of each.
const size_t kAIBytes = 896;
const size_t kBehaviorBytes = 128;
const size_t kListBytes = 1024;
const int kMostBehaviors = 16;

void PrefetchBytes(const void* start, size_t bytes) {
    const char* at = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += kCacheLine) __builtin_prefetch(at + offset);
}

size_t Smaller(size_t a, size_t b) { return a < b ? a : b; }

}  // namespace

// Level 0 the members the handling reads; 1 the AI and the behaviour list; 2 the behaviours.
void SOActor::PrefetchForCommand(int level) const {
    const Array<AIBehavior*>& list = attributes.behaviors;
    if (level == 0) {
        __builtin_prefetch(&ai);
        __builtin_prefetch(&actions);
        __builtin_prefetch(&interactions);
        __builtin_prefetch(&props);
        __builtin_prefetch(&attributes.actor_flags);
        __builtin_prefetch(&list);
        return;
    }
    if (level == 1) {
        if (ai) PrefetchBytes(ai, kAIBytes);
        if (list.Count() > 0) PrefetchBytes(&list[0], Smaller(kListBytes, list.Count() * sizeof(AIBehavior*)));
        return;
    }
    for (int i = 0; i < list.Count() && i < kMostBehaviors; i++) {
        if (list[i]) PrefetchBytes(list[i], kBehaviorBytes);
    }
}

SOActor* SOActor::GetRootOwner(SOActor* actor) {
    // Owner chains are short; the bound only stops a cycle from hanging the stage.
    for (int i = 0; actor && i < 1024; i++) {
        StageObject* object = static_cast<StageObject*>(actor->owner.Get());
        SOActor* owner = object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
        if (!owner || owner == actor) break;
        actor = owner;
    }
    return actor;
}
