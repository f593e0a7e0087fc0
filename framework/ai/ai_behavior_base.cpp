#include "framework/ai/ai_behavior_base.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"

uint32_t AIBehaviorBase::state_masks_generation = 0;

AIBehaviorBase::AIBehaviorBase(const char* behavior_name, int32_t behavior_flags, float interval, int32_t required,
                               int32_t forbidden, std::initializer_list<int32_t> blocking,
                               std::initializer_list<int32_t> needed)
    : AIBehavior(behavior_name), required_states(required), forbidden_states(forbidden) {
    flags = behavior_flags;
    think_interval = interval;
    for (int32_t kind : blocking) blocking_status_effects.Add(kind);
    for (int32_t kind : needed) required_status_effects.Add(kind);
}

AIBehaviorBase::AIBehaviorBase(const AIBehaviorBase& other)
    : AIBehavior(other), required_states(other.required_states), forbidden_states(other.forbidden_states) {
    for (int32_t kind : other.blocking_status_effects) blocking_status_effects.Add(kind);
    for (int32_t kind : other.required_status_effects) required_status_effects.Add(kind);
}

int32_t AIBehaviorBase::ParseStateMask(const char* text) {
    int32_t mask = 0;
    while (text && *text) {
        const char* comma = strchr(text, ',');
        const size_t length = comma ? static_cast<size_t>(comma - text) : strlen(text);
        if (length > 1022) break;
        if (length == 5 && strncmp(text, "AGGRO", 5) == 0) mask |= UNIT_STATE_AGGRO;
        if (length == 9 && strncmp(text, "ATTACKING", 9) == 0) mask |= UNIT_STATE_ATTACKING;
        if (length == 7 && strncmp(text, "CHASING", 7) == 0) mask |= UNIT_STATE_CHASING;
        if (!comma) break;
        text = comma + 1;
    }
    return mask;
}

void AIBehaviorBase::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const char* suffixes[2] = {"_forbidden_states", "_required_states"};
    int32_t* masks[2] = {&forbidden_states, &required_states};
    for (int i = 0; i < 2; i++) {
        String key = String::Format("behavior_%s%s", name.c_str(), suffixes[i]);
        KeyValueString* value = type->custom_key_values.FindKeyValueString(key.c_str());
        if (!value) continue;
        if (IsStateless() && dr && dr->DR_Popup) {
            dr->DR_Popup(1, "trying to override stateless behavior %s for %s", name.c_str(), type->display_name.c_str());
        }
        const int32_t mask = ParseStateMask(type->custom_key_values.GetKeyValueString(key.c_str(), ""));
        if (*masks[i] != mask) state_masks_generation++;
        *masks[i] = mask;
    }
}

void AIBehaviorBase::AddStatusEffectCapability(SOActor* actor, const char* status_effect_name) {
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state || !status_effect_name || !*status_effect_name) return;
    const StatusEffectType* type = StatusEffectType::GetStatusEffectType(status_effect_name);
    if (type) state->AddBattleCapability(ActorCombat::GetCapabilityOfStatusEffect(type->type));
}

bool AIBehaviorBase::IsAllowed(SOActor* actor, int32_t state_bits) {
    if ((required_states & ~state_bits) != 0 || (state_bits & forbidden_states) != 0) return false;
    // An actor without status effects (most of them on most thinks) has no blocking one and
    // lacks every required one: the lists need no walk.
    const GloomkinAIState* state = ActorAIBase::GetState(actor);
    if (!state || state->status_effects.Count() == 0) return required_status_effects.Count() == 0;
    for (int32_t kind : blocking_status_effects) {
        if (state->status_effects.Has(kind)) return false;
    }
    for (int32_t kind : required_status_effects) {
        if (!state->status_effects.Has(kind)) return false;
    }
    return true;
}

void AIBehaviorBase::OnDisabled(SOActor*) {}
void AIBehaviorBase::DrawEffects(SOActor*) {}
void AIBehaviorBase::DrawLayer(SOActor*, int32_t, int32_t) {}
void AIBehaviorBase::DebugDraw(SOActor*) {}
