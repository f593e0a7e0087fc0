#include "game/ai/actor_ai_boss_base.h"

#include "engine/data/command_words.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/stage.h"
#include "game/ai/ai_behavior_route.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"

void ActorAIBossBase::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->never_stagger = true;
    actor->KeepAwake(999999.0f);
}

bool ActorAIBossBase::UnderPreventAction(const SOActor* actor) {
    return SOActor::HasStatusEffect(actor, kStatusEffectPreventAction);
}

bool ActorAIBossBase::IsAggroed(const SOActor* actor) {
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    return state && (state->flags & UNIT_STATE_AGGRO);
}

bool ActorAIBossBase::OverrideHoldsPhase(SOActor* actor, bool release_when_stopping) {
    const ActorAnimationTrack* track = actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE");
    if (!track) return false;
    return !(release_when_stopping && track->stopping);
}

int32_t ActorAIBossBase::Now(const SOActor* actor) { return static_cast<int32_t>(AIBehaviorRouteBase::Now(actor)); }

float ActorAIBossBase::Uniform() { return UnitsUniform(UnitsGameRandom()); }

void ActorAIBossBase::SendWord(SOActor* actor, const char* word) {
    const uint16_t id = GetCommandWordId(word);
    if (actor->stage && id) actor->stage->SendActorCommandWord(actor, id);
}

bool ActorAIBossBase::Plays(SOActor* actor, const ActorAnimation* animation) {
    return UnitPlaysAnimation(actor, animation);
}

float ActorAIBossBase::PlayingTime(const SOActor* actor, const char* id) {
    if (!actor->actor_type) return 0.0f;
    const ActorAnimation* animation = ActorAnimationList::Find(actor->actor_type->animations, id);
    if (!animation) return 0.0f;
    return animation->playback_speed != 0.0f ? animation->length / animation->playback_speed : animation->length;
}

float ActorAIBossBase::TypeFloat(const SOActor* actor, const char* key, float default_value) {
    return actor->actor_type ? actor->actor_type->custom_key_values.GetKeyValueFloat(key, default_value)
                             : default_value;
}

int32_t ActorAIBossBase::TypeInteger(const SOActor* actor, const char* key, int32_t default_value) {
    return actor->actor_type ? actor->actor_type->custom_key_values.GetKeyValueInteger(key, default_value)
                             : default_value;
}

SOActor* ActorAIBossBase::EngagedBoss(const DamageInfo* damage) {
    if (!damage) return nullptr;
    StageObject* object = static_cast<StageObject*>(damage->target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return nullptr;
    if (damage->damage_type == kDamageTypePoison || damage->damage_type == kDamageTypeNecrotic) return nullptr;
    return static_cast<SOActor*>(object);
}

bool ActorAIBossBase::DealerBeyondReach(const SOActor* boss, const DamageInfo* damage, bool* dealer_known) {
    const StageObject* dealer = static_cast<const StageObject*>(damage->dealer.Get());
    *dealer_known = dealer != nullptr;
    if (!dealer) return false;
    const float dx = dealer->transform.stage_position[0] - boss->transform.stage_position[0];
    const float dy = dealer->transform.stage_position[1] - boss->transform.stage_position[1];
    const float reach = 180.0f + 70.0f * Uniform();
    return dx * dx + dy * dy > reach * reach;
}

void ActorAIBossBase::WritePhaseSpeedFactor(SOActor* actor, float factor) {
    actor->attributes.move_acceleration = actor->GetMoveAcceleration() * factor;
}
