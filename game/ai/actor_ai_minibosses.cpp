#include "game/ai/actor_ai_minibosses.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_dark_elf_archer.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The timed ability: counts down; below 0 and outside override animations it plays the ability
// and draws the next duration.
template <typename Next>
void RunTimedAbility(SOActor* actor, float frame_time, float* timer, const char* animation_id, Next next) {
    *timer -= frame_time;
    if (*timer < 0.0f && !UnitPlaysOverrideAnimation(actor)) {
        actor->PlayAnimation(animation_id);
        *timer = next();
    }
}

// The beam follows aggro: each change queues the bot "toggle_beam" with the new state.
void FollowAggroWithBeam(SOActor* actor, bool* beam_on, const char* pattern) {
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    const bool aggro = state && (state->flags & UNIT_STATE_AGGRO);
    if (aggro == *beam_on || !actor->stage) return;
    Command command;
    command.InitWithCommandWord(GetCommandWordId("toggle_beam"));
    command.boolean_value = aggro ? 1 : 0;
    command.float_value = 0.5f;
    command.text.Assign(pattern);
    actor->stage->QueueActorCommand(actor, &command);
    *beam_on = aggro;
}

}  // namespace

float MinibossRandom() { return static_cast<float>(GameplayRand()) / 2147483647.0f; }

void RunMinibossAttackPause(ActorAIUnit* ai, SOActor* actor, float frame_time, float* attack_pause,
                            const ActorAnimation* attack_animation, const char* behavior_name, bool turn_lock) {
    const bool attacking = UnitPlaysAnimation(actor, attack_animation);
    if (attacking) {
        *attack_pause = 1.0f;
        if (turn_lock) ai->SetBehaviorEnabledByName(actor, "TurnTowardsAttackTarget", false);
    }
    *attack_pause -= frame_time;
    SetUnitBehaviorGated(ai, actor, behavior_name, attacking || *attack_pause < 0.0f);
}

// ---- Troll, fire mage and the Troll boss. ----

void ActorAIMiniBossTroll::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    attack_animation = UnitTypeAnimation(actor, "attack_melee_1");
}

void ActorAIMiniBossTroll::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    RunMinibossAttackPause(this, actor, frame_time, &attack_pause, attack_animation, "AttackMelee_1", true);
}

void ActorAIMiniBossTroll::OnCommand(SOActor* actor, Command* command) {
    ActorAIUnit::OnCommand(actor, command);
    if (!actor || !command || !command->parameters || !actor->stage || !IsCommandWord(command, "player_damaged")) return;
    if (command->parameters->GetKeyValueStageObject("damager", nullptr) != actor) return;
    // A command without word: no handler acts on it yet.
    Command own;
    own.parameters->SetKeyValueFloat("amount_pc", 0.5f);
    actor->stage->QueueActorCommand(actor, &own);
}

void ActorAIMiniBossFireMage::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    attack_animation = UnitTypeAnimation(actor, "attack_melee_1");
}

void ActorAIMiniBossFireMage::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    RunMinibossAttackPause(this, actor, frame_time, &attack_pause, attack_animation, "AttackMelee_1", true);
}

void ActorAIBossTroll::OnGameStart(SOActor* actor) {
    ActorAIBossBase::OnGameStart(actor);
    attack_animation = UnitTypeAnimation(actor, "attack_melee_2");
}

void ActorAIBossTroll::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    const bool low = actor->attributes.hit_points <= 0.3f * actor->attributes.max_hit_points;
    SetUnitBehaviorGated(this, actor, "AttackMelee_3", low);
    RunMinibossAttackPause(this, actor, frame_time, &attack_pause, attack_animation, "AttackMelee_2", false);
}

// ---- Kobold. ----

void ActorAIMiniBossKobold::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    SetBehaviorEnabledByName(actor, "AttackBallistic", false);
}

void ActorAIMiniBossKobold::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    mode_timer -= frame_time;
    SetBehaviorEnabledByName(actor, "AttackMelee_1", !ballistic_mode);
    SetBehaviorEnabledByName(actor, "AttackBallistic", ballistic_mode);
    if (UnitPlaysOverrideAnimation(actor) || mode_timer >= 0.0f) return;
    ballistic_mode = !ballistic_mode;
    mode_timer = ballistic_mode ? 1.0f + MinibossRandom() : 3.0f + 2.0f * MinibossRandom();
}

// ---- Assassin and cleric. ----

ActorAIMiniBossDarkElfAssassin::ActorAIMiniBossDarkElfAssassin()
    : shield_timer(3.0f + 3.0f * MinibossRandom()),
      inspire_timer(5.0f + 5.0f * MinibossRandom()),
      slow_timer(6.0f + 5.0f * MinibossRandom()) {
    name = String("MinibossDarkElfAssassin");
}

void ActorAIMiniBossDarkElfAssassin::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    const ActorType* type = actor->actor_type;
    area_radius = type ? type->custom_key_values.GetKeyValueFloat("behavior_status_effect_area_radius", 0.0f) : 0.0f;
}

void ActorAIMiniBossDarkElfAssassin::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    shield_timer -= frame_time;
    inspire_timer -= frame_time;
    slow_timer -= frame_time;
    if (UnitPlaysOverrideAnimation(actor)) return;
    if (shield_timer < 0.0f) {
        actor->PlayAnimation("shield");
        shield_timer = 7.0f + 3.0f * MinibossRandom();
    } else if (inspire_timer < 0.0f) {
        actor->PlayAnimation("inspire");
        inspire_timer = 9.0f + 4.0f * MinibossRandom();
    } else if (slow_timer < 0.0f && actor->stage) {
        // With nobody in reach the timer stays below 0 and the scan repeats next frame.
        const vec3_t position = UnitPosition(actor);
        const PlayerManager& players = GloomkinGame::Instance().players;
        for (int i = 0; i < players.count; i++) {
            SOActor* player = players.GetControllablePlayer(i);
            if (!player || UnitPlanarDistanceSquared(position, UnitPosition(player)) >= area_radius * area_radius) {
                continue;
            }
            slow_timer = 8.0f + 5.0f * MinibossRandom();
            ActorAnimationTrack* track = actor->PlayAnimation("slow");
            ShowAttackWarning(actor, track, area_radius, position.x, position.y);
            break;
        }
    }
}

ActorAIMiniBossCleric::ActorAIMiniBossCleric() : shield_timer(3.0f + 3.0f * MinibossRandom()) {
    name = String("MinibossCleric");
}

void ActorAIMiniBossCleric::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    RunTimedAbility(actor, frame_time, &shield_timer, "shield", [] { return 7.0f + 3.0f * MinibossRandom(); });
}

// ---- Living armour. ----

ActorAIMiniBossLivingArmor::ActorAIMiniBossLivingArmor() : speed_timer(3.0f + 3.0f * MinibossRandom()) {
    name = String("MinibossLivingArmor");
}

void ActorAIMiniBossLivingArmor::UpdateBehaviorSelection(SOActor* actor, float frame_time) {
    ApplyBehaviorPermissions(actor);
    if (UnitPlaysOverrideAnimation(actor)) {
        speed_timer -= frame_time;
        return;
    }
    RunTimedAbility(actor, frame_time, &speed_timer, "speed", [] { return 8.0f + 2.0f * MinibossRandom(); });
    const GloomkinAIState* state = ActorAIBase::GetState(actor);
    if (!state || !actor->stage) return;
    const int64_t now = actor->stage->GetTimeMilliseconds();
    const int64_t last = actor->last_damage.time;
    const bool quiet = last < 0 || now - last > 2500;
    const bool worn = state->shield_points > 0.0f && state->shield_points < state->shield_points_max;
    // One repair at a time: a track per frame would repeat the repair's events many times over.
    if (quiet && worn && !actor->FindPlayingAnimation("repair")) actor->PlayAnimation("repair");
}

// ---- Wurm and minion spawner. ----

void ActorAIMiniBossWurm::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    throw_animation = UnitTypeAnimation(actor, "throw");
}

void ActorAIMiniBossWurm::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    ActorAIUnit::OnThink(actor, intent, frame_time);
    if (!actor || actor->ai_state == nullptr) return;
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (UnitPlaysAnimation(actor, throw_animation)) {
        if (state) state->flags |= UNIT_STATE_ATTACKING;
    } else if (GetUnitAttackTarget(actor) && !UnitPlaysOverrideAnimation(actor) && actor->HasIntervalElapsed(1.5f)) {
        actor->PlayAnimation("throw");
    }
}

void ActorAIMiniBossSimpleMinionSpawner::OnGameStart(SOActor* actor) {
    ActorAIUnit::OnGameStart(actor);
    spawn_animation = UnitTypeAnimation(actor, "spawn_minion");
}

void ActorAIMiniBossSimpleMinionSpawner::UpdateBehaviorSelection(SOActor* actor, float) {
    ApplyBehaviorPermissions(actor);
    const bool spawning = UnitPlaysAnimation(actor, spawn_animation);
    if (spawning) SetBehaviorEnabledByName(actor, "TurnTowardsAttackTarget", false);
    SetUnitBehaviorGated(this, actor, "SpawnMinions", spawning || !UnitPlaysOverrideAnimation(actor));
}

// ---- Laser bots. ----

void ActorAILaserBot::UpdateBehaviorSelection(SOActor* actor, float) {
    ApplyBehaviorPermissions(actor);
    FollowAggroWithBeam(actor, &beam_on, "1");
}

void ActorAIMinibossLaserBot::UpdateBehaviorSelection(SOActor* actor, float) {
    ApplyBehaviorPermissions(actor);
    FollowAggroWithBeam(actor, &beam_on, "1,2");
}
