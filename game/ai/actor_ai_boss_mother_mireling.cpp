#include "game/ai/actor_ai_boss_mother_mireling.h"

#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/objects/stage_object.h"
#include "game/ai/ai_behavior_route.h"

namespace {

const int32_t kDamagerThingSpawnPause = 2500;  // milliseconds
const int32_t kMinionPhasePause = 10000;       // milliseconds
const int kMaxMinions = 10;

// Whether more than the pause has passed since the time (wide numbers: no overflow).
bool PassedSince(int32_t now, int32_t since, int32_t pause) {
    return static_cast<int64_t>(now) > static_cast<int64_t>(since) + pause;
}

}  // namespace

const char* const ActorAIBossMotherMireling::kBehaviorNames[kBehaviorCount] = {
    "AttackMelee",      "WanderAround", "AvoidPlayer", "SeekPlayer", "TargetFinder", "SpawnMinions",
    "AttackLeapCharge", "AttackRanged", "TurnTowardsAttackTarget"};

String ActorAIBossMotherMireling::GetDescription() const {
    return String("Boss: roams, chases into melee, leap-charges and spawns minions in turn.");
}

void ActorAIBossMotherMireling::OnGameStart(SOActor* actor) {
    ActorAIBossBase::OnGameStart(actor);
    SetBehaviorEnabledByName(actor, "AvoidTraps", true);
    SetBehaviorEnabledByName(actor, "SpawnDamagerThings", true);
    for (const char* off : {"SpawnMinions", "TargetFinder", "SeekPlayer", "AttackMelee", "AttackLeapCharge",
                            "TurnTowardsAttackTarget", "AttackRanged"}) {
        SetBehaviorEnabledByName(actor, off, false);
    }
    for (int i = 0; i < kBehaviorCount; i++) behavior_indexes[i] = FindBehaviorIndex(actor, kBehaviorNames[i]);
}

void ActorAIBossMotherMireling::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    if (IsAggroed(actor) && !UnderPreventAction(actor)) {
        if (phase_timer >= 0.0f) phase_timer -= frame_time;
        if (phase_timer <= 0.0f && !OverrideHoldsPhase(actor, false)) SetPhase(actor, ChooseNextPhase(actor));
        time_in_phase += frame_time;
        if (phase == kMeleeChase) UpdateMeleePhase(actor);
        WritePhaseSpeedFactor(actor, phase == kMeleeChase ? 2.2f : 1.0f);
    }
    ApplyPhaseBehaviors(actor);
}

void ActorAIBossMotherMireling::SetPhase(SOActor* actor, int32_t new_phase) {
    if (UnderPreventAction(actor)) return;
    phase = new_phase;
    const int32_t now = Now(actor);
    switch (new_phase) {
        case kMeleeChase:
            phase_timer = 4.0f + 2.0f * Uniform();
            actor->attributes.range = TypeFloat(actor, "range_melee", 0.0f);
            break;
        case kLeapCharge:
            phase_timer = 0.5f;
            SendWord(actor, "reset_leap_charge_timer");
            break;
        case kMinionSpawn:
            phase_timer = 1.0f;
            last_minion_phase_time = now;
            SendWord(actor, "spawn_minions_timer_reset");
            break;
        case kRoam:
            phase_timer = 2.0f + Uniform();
            if (PassedSince(now, last_damager_thing_spawn_time, kDamagerThingSpawnPause) && Uniform() < 0.5f) {
                last_damager_thing_spawn_time = now;
                actor->PlayAnimation("attack_damager_thing_spawn");
            }
            break;
        default:
            break;
    }
    time_in_phase = 0.0f;
    SendWord(actor, "reset_route");
    ApplyPhaseBehaviors(actor);
}

int32_t ActorAIBossMotherMireling::ChooseNextPhase(SOActor* actor) {
    switch (phase) {
        case kIdle:
            return kMinionSpawn;
        case kMeleeChase:
            return CanSpawnMinions(actor) && Uniform() < 0.4f ? kMinionSpawn : kRoam;
        case kLeapCharge:
            return kMeleeChase;
        case kMinionSpawn:
            return Uniform() < 0.6f ? kLeapCharge : kRoam;
        case kRoam:
            return CanSpawnMinions(actor) && Uniform() < 0.4f ? kMinionSpawn : kLeapCharge;
        default:
            return phase;
    }
}

void ActorAIBossMotherMireling::UpdateMeleePhase(SOActor* actor) {
    if (time_in_phase <= 0.2f) return;
    const int index = behavior_indexes[kSeekPlayer];
    if (index < 0 || index >= actor->attributes.behaviors.Count()) return;
    const AIBehaviorRouteBase* seek = dynamic_cast<const AIBehaviorRouteBase*>(actor->attributes.behaviors[index]);
    if (!seek || seek->route.Count() > 0) return;
    if (CanSpawnMinions(actor) && Uniform() < 0.4f) {
        SetPhase(actor, kMinionSpawn);
    } else {
        SetPhase(actor, kLeapCharge);
    }
}

bool ActorAIBossMotherMireling::CanSpawnMinions(SOActor* actor) {
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    int living = 0;
    if (state) {
        Array<StageObjectHandle>& minions = state->spawned_minions;
        for (int i = minions.Count() - 1; i >= 0; i--) {
            StageObject* object = static_cast<StageObject*>(minions[i].Get());
            const SOActor* minion = object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
            const bool living = minion && minion->HasFlag(SO_FLAG_ACTIVE) && minion->attributes.hit_points > 0.0f;
            if (!living) minions.RemoveAt(i);
        }
        living = minions.Count();
    }
    return living < kMaxMinions && PassedSince(Now(actor), last_minion_phase_time, kMinionPhasePause);
}

void ActorAIBossMotherMireling::ApplyPhaseBehaviors(SOActor* actor) {
    if (UnderPreventAction(actor)) {
        SetAllBehaviorsEnabled(actor, false);
        return;
    }
    const int32_t p = phase;
    const bool on[kBehaviorCount] = {
        p == kMeleeChase,                                   // AttackMelee
        p == kIdle || p == kMinionSpawn || p == kRoam,      // WanderAround
        p == kIdle || p == kMinionSpawn || p == kRoam,      // AvoidPlayer
        p == kMeleeChase,                                   // SeekPlayer
        p == kMeleeChase || p == kLeapCharge,               // TargetFinder
        p == kMinionSpawn,                                  // SpawnMinions
        p == kLeapCharge,                                   // AttackLeapCharge
        false,                                              // AttackRanged
        false,                                              // TurnTowardsAttackTarget
    };
    for (int i = 0; i < kBehaviorCount; i++) SetBehaviorEnabled(actor, behavior_indexes[i], on[i]);
    SetBehaviorEnabledByName(actor, "SpawnDamagerThings", true);
}

void ActorAIBossMotherMireling::OnTakeDamage(DamageInfo* damage) {
    ActorAIUnit::OnTakeDamage(damage);
    SOActor* boss = EngagedBoss(damage);
    if (!boss || UnderPreventAction(boss) || (phase != kMeleeChase && phase != kRoam)) return;
    const int32_t now = Now(boss);
    if (PassedSince(now, last_damager_thing_spawn_time, kDamagerThingSpawnPause) && Uniform() < 0.3f) {
        last_damager_thing_spawn_time = now;
        boss->PlayAnimation("attack_damager_thing_spawn");
        return;
    }
    if (phase == kRoam) SetPhase(boss, kMeleeChase);
}
