#include "framework/ai/unit_ai_state.h"

#include "engine/audio_input_services/audio/audio_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/viz_info.h"

const char kUnitBossMusic[] = "music/boss-theme";

void AttackingAIState::Update(float dt) { time_since_last_attack += dt; }

UnitAIState::UnitAIState() {
    actor_kind = ACTOR_KIND_UNIT;
    unit_state = this;
}

UnitAIState::~UnitAIState() { unit_state = nullptr; }

void UnitAIState::Update(float dt) {
    time_since_last_attack += dt;
    aggro_cooldown -= dt;
    if (!(aggro_cooldown > 0.0f)) aggro_cooldown = -1.0f;
}

void UnitAIState::AddBattleCapability(int32_t id) {
    for (int32_t present : battle_capabilities) {
        if (present == id) return;
    }
    battle_capabilities.Add(id);
}

bool UnitAIState::HasBattleCapability(SOActor* actor, int32_t id) {
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state) return false;
    for (int32_t present : state->battle_capabilities) {
        if (present == id) return true;
    }
    return false;
}

float UnitAIState::GetAttackReach(int32_t index) const {
    const int32_t i = (index < 1 ? 1 : index) - 1;
    return i < attack_reach.Count() ? attack_reach[i] : 0.0f;
}

VizInfo* UnitAIState::GetAttackVizInfo(int32_t index) const {
    const int32_t i = (index < 1 ? 1 : index) - 1;
    return i < attack_viz_infos.Count() ? attack_viz_infos[i] : nullptr;
}

void UnitAIState::Aggro(SOActor* actor) {
    if (!(aggro_cooldown < 0.0f)) return;
    if (actor) actor->KeepAwake(999999.0f);
    flags |= UNIT_STATE_AGGRO;
    if (actor && (actor->tags.ContainsTag("REVENGE_TARGET") || actor->tags.ContainsTag("BOSS"))) {
        AudioManager::Get().PlayMusicByName(kUnitBossMusic);
    }
}

void UnitAIState::SetAggroCooldown(float seconds) {
    aggro_cooldown = seconds;
    flags &= ~static_cast<uint32_t>(UNIT_STATE_AGGRO);
}

float UnitAIState::NextUniform() { return static_cast<float>(random.Next() * (1.0 / 4294967296.0)); }

UnitAIState* SOActor::GetUnitAIState(const SOActor* actor) {
    const GloomkinAIState* state = actor ? AsGloomkinAIState(actor->ai_state) : nullptr;
    if (!state || state->actor_kind != ACTOR_KIND_UNIT) return nullptr;
    return actor->ai_state->unit_state;
}

namespace {

bool UnitHasCapability(SOActor* unit, int32_t capability) { return UnitAIState::HasBattleCapability(unit, capability); }

void UnitAddCapability(SOActor* unit, int32_t capability) {
    if (UnitAIState* state = SOActor::GetUnitAIState(unit)) state->AddBattleCapability(capability);
}

void UnitSetAttackMultiplier(SOActor* unit, float value) {
    if (UnitAIState* state = SOActor::GetUnitAIState(unit)) state->attack_multiplier = value;
}

float UnitGetAttackReach(SOActor* unit, int32_t index) {
    const UnitAIState* state = SOActor::GetUnitAIState(unit);
    return state ? state->GetAttackReach(index) : 0.0f;
}

float UnitGetSpeedMultiplier(SOActor* unit) {
    const UnitAIState* state = SOActor::GetUnitAIState(unit);
    return state ? state->speed_multiplier : 1.0f;
}

}  // namespace

void InstallUnitCombatServices() {
    CombatServices& services = GetCombatServices();
    services.unit_has_capability = UnitHasCapability;
    services.unit_add_capability = UnitAddCapability;
    services.unit_set_attack_multiplier = UnitSetAttackMultiplier;
    services.unit_get_attack_reach = UnitGetAttackReach;
    services.unit_get_speed_multiplier = UnitGetSpeedMultiplier;
}
