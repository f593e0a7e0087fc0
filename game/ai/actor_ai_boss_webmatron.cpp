#include "game/ai/actor_ai_boss_webmatron.h"

#include <algorithm>

#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "game/ai/ai_behavior_route.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kPlayersAwaySquared = 120.0f * 120.0f;
const float kDamagerThingSpotSquared = 150.0f * 150.0f;

}  // namespace

const char* const ActorAIBossWebmatron::kBehaviorNames[kBehaviorCount] = {
    "AttackMelee",  "WanderAround", "AvoidPlayer",             "AvoidFriends", "SeekPlayer",
    "TargetFinder", "AttackRanged", "TurnTowardsAttackTarget", "SpawnMinions"};

String ActorAIBossWebmatron::GetDescription() const {
    return String("Boss: idles, chases into melee, shoots and spawns minions when no player is close.");
}

void ActorAIBossWebmatron::OnGameStart(SOActor* actor) {
    ActorAIBossBase::OnGameStart(actor);
    SetBehaviorEnabledByName(actor, "AvoidTraps", true);
    SetBehaviorEnabledByName(actor, "SpawnDamagerThings", true);
    for (const char* off :
         {"TargetFinder", "SeekPlayer", "AttackMelee", "AttackRanged", "TurnTowardsAttackTarget", "SpawnMinions"}) {
        SetBehaviorEnabledByName(actor, off, false);
    }
    for (int i = 0; i < kBehaviorCount; i++) behavior_indexes[i] = FindBehaviorIndex(actor, kBehaviorNames[i]);

    damager_thing_age = static_cast<int32_t>(TypeFloat(actor, "damager_thing_age", 5.0f) * 1000.0f);
    const ActorType* type = actor->actor_type;
    melee_animation = type ? ActorAnimationList::Find(type->animations, "attack_melee") : nullptr;
    pre_ranged_time = PlayingTime(actor, "pre_ranged_attack");
    const ActorAnimation* ranged = type ? ActorAnimationList::Find(type->animations, "attack_ranged") : nullptr;
    time_per_shot = 0.0f;
    if (ranged) {
        const float interval = actor->GetKeyValueFloat("shoot_interval", 1.0f);
        time_per_shot = ranged->length / std::max(1.0f, ranged->length / interval);
    }
}

void ActorAIBossWebmatron::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    if (IsAggroed(actor) && !UnderPreventAction(actor)) {
        if (phase_timer >= 0.0f) phase_timer -= frame_time;
        if (phase_timer <= 0.0f && !OverrideHoldsPhase(actor, true)) ChooseNextPhase(actor);
        time_in_phase += frame_time;
        if (phase == kMeleeChase && time_in_phase > 0.2f) {
            const int index = behavior_indexes[kSeekPlayer];
            const AIBehaviorRouteBase* seek =
                index >= 0 && index < actor->attributes.behaviors.Count()
                    ? dynamic_cast<const AIBehaviorRouteBase*>(actor->attributes.behaviors[index])
                    : nullptr;
            if (seek && seek->route.Count() == 0) SetPhase(actor, kRanged);
        }
        WritePhaseSpeedFactor(actor, phase == kMeleeChase ? 2.2f : 1.0f);
    }
    ApplyPhaseBehaviors(actor);
}

void ActorAIBossWebmatron::SetPhase(SOActor* actor, int32_t new_phase) {
    if (UnderPreventAction(actor)) return;
    phase = new_phase;
    switch (new_phase) {
        case kMeleeChase:
            phase_timer = 5.0f + 3.0f * Uniform();
            actor->attributes.range = TypeFloat(actor, "range_melee", 0.0f);
            actor->attributes.damage = TypeFloat(actor, "damage_melee", 0.0f);
            break;
        case kRanged: {
            const bool badly_hurt = !(actor->attributes.hit_points > 0.35f * actor->attributes.max_hit_points);
            phase_timer = pre_ranged_time + time_per_shot * (badly_hurt ? 5.0f : 1.0f);
            actor->attributes.range = TypeFloat(actor, "range_shoot", 0.0f);
            actor->attributes.damage = TypeFloat(actor, "damage_shoot", 0.0f);
            break;
        }
        case kMinionSpawn:
            phase_timer = PlayingTime(actor, "pre_spawn_minion") + PlayingTime(actor, "post_spawn_minion") +
                          TypeFloat(actor, "burst_interval", 0.5f) *
                              static_cast<float>(TypeInteger(actor, "num_in_burst", 1) - 1);
            last_minion_phase_age = static_cast<int32_t>(actor->GetAge());
            SendWord(actor, "spawn_minions_timer_reset");
            break;
        default:
            break;
    }
    time_in_phase = 0.0f;
    SendWord(actor, "reset_route");
    ApplyPhaseBehaviors(actor);
}

void ActorAIBossWebmatron::ChooseNextPhase(SOActor* actor) {
    const int32_t k = static_cast<int32_t>(actor->GetAge()) - last_minion_phase_age - 5;
    const float spawn_chance = k > 0 ? 0.2f * static_cast<float>(k) : 0.0f;
    const SOActor* nearest = GloomkinGame::Instance().players.FindNearestPlayer(UnitPosition(actor), false);
    const bool players_away =
        !nearest || UnitPlanarDistanceSquared(UnitPosition(nearest), UnitPosition(actor)) > kPlayersAwaySquared;
    int32_t next = kRanged;
    switch (phase) {
        case kMinionSpawn:
            SetPhase(actor, Uniform() < 0.5f ? kRanged : kMeleeChase);
            return;
        case kRanged:
            next = Uniform() < spawn_chance && players_away ? kMinionSpawn : kMeleeChase;
            break;
        default:  // idle or melee chase
            next = Uniform() < spawn_chance && players_away ? kMinionSpawn : kRanged;
            break;
    }
    SetPhase(actor, next);
    TryDamagerThingSpawn(actor, 0.5f);
}

void ActorAIBossWebmatron::TryDamagerThingSpawn(SOActor* actor, float chance) {
    if (!(Uniform() < chance)) return;
    const int32_t now = Now(actor);
    const float dx = actor->transform.stage_position[0] - last_damager_thing_spot[0];
    const float dy = actor->transform.stage_position[1] - last_damager_thing_spot[1];
    const bool last_lives =
        static_cast<int64_t>(now) < static_cast<int64_t>(last_damager_thing_time) + damager_thing_age;
    if (last_lives && dx * dx + dy * dy < kDamagerThingSpotSquared) return;
    ActorAnimationTrack* track = actor->PlayAnimation("attack_damager_thing_spawn");
    if (!track) return;
    phase_timer += track->GetLength() * track->playback_speed;
    last_damager_thing_spot[0] = actor->transform.stage_position[0];
    last_damager_thing_spot[1] = actor->transform.stage_position[1];
    last_damager_thing_time = now;
}

void ActorAIBossWebmatron::ApplyPhaseBehaviors(SOActor* actor) {
    if (UnderPreventAction(actor)) {
        SetAllBehaviorsEnabled(actor, false);
        return;
    }
    const int32_t p = phase;
    const bool spawning = actor->FindPlayingAnimation("attack_damager_thing_spawn") != nullptr;
    const bool on[kBehaviorCount] = {
        p == kMeleeChase,                                       // AttackMelee
        p == kIdle,                                             // WanderAround
        p == kIdle || p == kRanged || p == kMinionSpawn,        // AvoidPlayer
        p != kMinionSpawn && !spawning,                         // AvoidFriends
        p == kMeleeChase,                                       // SeekPlayer
        p == kMeleeChase || p == kRanged,                       // TargetFinder
        p == kRanged,                                           // AttackRanged
        p == kRanged || !Plays(actor, melee_animation),         // TurnTowardsAttackTarget
        p == kMinionSpawn && !spawning,                         // SpawnMinions
    };
    for (int i = 0; i < kBehaviorCount; i++) SetBehaviorEnabled(actor, behavior_indexes[i], on[i]);
    SetBehaviorEnabledByName(actor, "AvoidTraps", true);
    SetBehaviorEnabledByName(actor, "SpawnDamagerThings", true);
}

void ActorAIBossWebmatron::OnTakeDamage(DamageInfo* damage) {
    ActorAIUnit::OnTakeDamage(damage);
    SOActor* boss = EngagedBoss(damage);
    if (!boss || phase != kIdle) return;
    bool dealer_known = false;
    const bool far = DealerBeyondReach(boss, damage, &dealer_known);
    if (!dealer_known) return;  // a dealer gone from the stage tells no distance
    SetPhase(boss, far ? kRanged : kMeleeChase);
}
