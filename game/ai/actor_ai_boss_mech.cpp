#include "game/ai/actor_ai_boss_mech.h"

#include "engine/data/command_words.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

namespace {

// A command of the word with the values, queued to the actor itself.
void Send(SOActor* actor, const char* word, bool boolean_value, int32_t integer_value, float float_value,
          const char* text) {
    const uint16_t id = GetCommandWordId(word);
    if (!actor->stage || !id) return;
    Command command;
    command.InitWithCommandWord(id);
    command.boolean_value = boolean_value ? 1 : 0;
    command.integer_value = integer_value;
    command.float_value = float_value;
    if (text) command.text = text;
    actor->stage->QueueActorCommand(actor, &command);
}

}  // namespace

const char* const ActorAIBossMech::kBehaviorNames[kBehaviorCount] = {
    "AttackMelee_1", "WanderAround", "AvoidPlayer", "SeekPlayer", "TargetFinder", "TurnTowardsAttackTarget",
    "AttackBallistic"};

String ActorAIBossMech::GetDescription() const {
    return String("Boss: melee and beam chases, ballistic volleys faster as it loses hit points.");
}

void ActorAIBossMech::OnGameStart(SOActor* actor) {
    ActorAIBossBase::OnGameStart(actor);
    for (const char* on : {"WanderAround", "AvoidTraps", "AttackBeam"}) SetBehaviorEnabledByName(actor, on, true);
    for (const char* off : {"AvoidPlayer", "TargetFinder", "SeekPlayer", "AttackMelee_1", "AttackBallistic",
                            "TurnTowardsAttackTarget"}) {
        SetBehaviorEnabledByName(actor, off, false);
    }
    for (int i = 0; i < kBehaviorCount; i++) behavior_indexes[i] = FindBehaviorIndex(actor, kBehaviorNames[i]);
    const ActorType* type = actor->actor_type;
    melee_animation = type ? ActorAnimationList::Find(type->animations, "attack_melee_1") : nullptr;
    ballistic_animation = type ? ActorAnimationList::Find(type->animations, "attack_ballistic") : nullptr;
}

void ActorAIBossMech::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    const float max_hit_points = actor->attributes.max_hit_points;
    hit_point_fraction = max_hit_points > 0.0f ? actor->attributes.hit_points / max_hit_points : 0.0f;
    if (beam_cooldown > 0.0f) {
        beam_cooldown -= frame_time;
        if (beam_cooldown <= 0.0f && hit_point_fraction >= 0.25f) BeamOff(actor);
    }
    if (IsAggroed(actor) && !UnderPreventAction(actor)) {
        if (phase_timer >= 0.0f) phase_timer -= frame_time;
        if (phase_timer <= 0.0f && !OverrideHoldsPhase(actor, true)) ChooseNextPhase(actor);
        time_in_phase += frame_time;
        volley_clock += frame_time;
        if (time_in_phase > 1.0f && (phase_timer > 1.0f || hit_point_fraction < 0.25f) &&
            !OverrideHoldsPhase(actor, false) && volley_clock >= 2.0f + 2.0f * hit_point_fraction) {
            SetVolleySize(actor);
            volley_clock = 0.0f;
            Send(actor, "override_time_since_last_attack", false, 0, 10.0f, nullptr);
        }
        const float factor = phase == kMeleeChase ? 1.5f : phase == kBeamChase ? 0.25f : 1.0f;
        WritePhaseSpeedFactor(actor, factor);
    }
    ApplyPhaseBehaviors(actor);
}

void ActorAIBossMech::SetPhase(SOActor* actor, int32_t new_phase) {
    if (UnderPreventAction(actor)) return;
    if (phase == kBeamChase && new_phase != kBeamChase) BeamOff(actor);
    phase = new_phase;
    if (new_phase == kMeleeChase) {
        phase_timer = 6.0f + 2.0f * Uniform();
    } else if (new_phase == kBeamChase) {
        phase_timer = 7.0f + Uniform();
        BeamOn(actor);
    }
    time_in_phase = 0.0f;
    SendWord(actor, "reset_route");
    ApplyPhaseBehaviors(actor);
}

void ActorAIBossMech::ChooseNextPhase(SOActor* actor) {
    const float f = hit_point_fraction;
    if (f < 0.25f) {
        if (phase != kMeleeChase) SetPhase(actor, kMeleeChase);
        if (beam_cooldown <= 0.0f) {
            beam_cooldown = 4.0f + 2.0f * Uniform();
            BeamOn(actor);
        }
        return;
    }
    if (phase == kMeleeChase) {
        SetPhase(actor, kBeamChase);
        if (f <= 0.5f && Uniform() < 0.5f && beam_cooldown <= 0.0f) {
            beam_cooldown = 4.0f + 2.0f * Uniform();
            BeamOn(actor);
        }
    } else {
        SetPhase(actor, kMeleeChase);
    }
}

void ActorAIBossMech::SetVolleySize(SOActor* actor) {
    const float f = hit_point_fraction;
    const int32_t size = f < 0.25f ? 6 : f < 0.45f ? 5 : f < 0.7f ? 4 : 3;
    Send(actor, "ballistic_set_num_projectiles", false, size, 0.0f, nullptr);
}

void ActorAIBossMech::BeamOn(SOActor* actor) {
    if (beam_on) return;
    beam_on = true;
    Send(actor, "toggle_beam", true, 0, 0.25f, hit_point_fraction < 0.6f ? "1,5,3,7" : "1,5");
}

void ActorAIBossMech::BeamOff(SOActor* actor) {
    beam_on = false;
    Send(actor, "toggle_beam", false, 0, 5.0f, nullptr);
}

void ActorAIBossMech::ApplyPhaseBehaviors(SOActor* actor) {
    if (UnderPreventAction(actor)) {
        SetAllBehaviorsEnabled(actor, false);
        SetBehaviorEnabledByName(actor, "AttackBeam", true);
        return;
    }
    const int32_t p = phase;
    const bool on[kBehaviorCount] = {
        p == kMeleeChase && !Plays(actor, ballistic_animation),  // AttackMelee_1
        p == kIdle,                                              // WanderAround
        p == kIdle,                                              // AvoidPlayer
        p == kMeleeChase || p == kBeamChase,                     // SeekPlayer
        p == kMeleeChase || p == kBeamChase,                     // TargetFinder
        p == kMeleeChase && !Plays(actor, melee_animation),      // TurnTowardsAttackTarget
        true,                                                    // AttackBallistic
    };
    for (int i = 0; i < kBehaviorCount; i++) SetBehaviorEnabled(actor, behavior_indexes[i], on[i]);
    SetBehaviorEnabledByName(actor, "AttackBeam", true);
    SetBehaviorEnabledByName(actor, "AvoidTraps", true);
}

void ActorAIBossMech::OnTakeDamage(DamageInfo* damage) {
    ActorAIUnit::OnTakeDamage(damage);
    SOActor* boss = EngagedBoss(damage);
    if (!boss || phase != kIdle) return;
    bool dealer_known = false;
    const bool far = DealerBeyondReach(boss, damage, &dealer_known);
    if (!dealer_known) return;  // a dealer gone from the stage tells no distance
    SetPhase(boss, far ? kBeamChase : kMeleeChase);
}
