// Actor life as the stage runs it: the per-step actor update through birth, alive and dying
// (death animation, sinking bodies, particle fade and removal), killing, damage and healing
// through the delegate and both AIs. The stage's own commands for its objects are in
// framework/stage/stage_delayed_commands.cpp.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/data/command_words.h"
#include "framework/actors/so_actor.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"

namespace {

using stage_internal::ActiveDelegate;
using stage_internal::Exists;

const float kMissingGround = 10000.0f;

bool IsSlideCommand(uint16_t word) {
    const char* name = word ? GetCommandWordName(word) : nullptr;
    return name && strcmp(name, "death_slide_body_underground") == 0;
}

SOActor* AsActor(StageObject* object) {
    return object && object->serial != 0 && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

}  // namespace

// ---- The actor step. ----

void SOActor::StepLife(Stage* on, float step_length) { on->StepActorLife(this, step_length); }

void Stage::StepActorLife(SOActor* actor, float step_length) {
    if (!Exists(actor)) return;
    const float scaled = actor->time_scale * step_length;
    RunDueDelayedCommands(actor);
    if (!Exists(actor)) return;
    actor->UpdateAnimations(scaled);
    if (!Exists(actor)) return;

    if (actor->state == ACTOR_STATE_BIRTH) {
        actor->state = ACTOR_STATE_ALIVE;
        actor->state_key = 0.0f;
    } else if (actor->state == ACTOR_STATE_ALIVE) {
        float* move = actor->intent.direction;
        const float xy = std::sqrt(move[0] * move[0] + move[1] * move[1]);
        if (xy > 1.0f) {
            for (int i = 0; i < 3; i++) move[i] /= xy;
        }
        actor->state_key += scaled;
        if (actor->state_key > 1.0f) actor->state_key -= 1.0f;
    } else if (actor->state == ACTOR_STATE_DYING) {
        const bool sliding = actor->death_mode != 0 && IsSlideCommand(actor->death_mode);
        // 1. The body sinks into the ground, faster as time passes.
        if (sliding && !actor->death_slide_done) {
            const float t = static_cast<float>(static_cast<int64_t>(stage_time) - actor->death_mode_time) / 1000.0f;
            actor->KeepAwake(1.0f);
            float f = t * 0.25f;
            if (!(f > 0.0f)) f = 0.0f;
            if (f > 1.0f) f = 1.0f;
            const float* p = actor->transform.position;
            SetStageObjectPosition(actor, vec3_t{p[0], p[1], p[2] + scaled * f * f * 100.0f});
            const float* at = actor->transform.stage_position;
            const float ground = GetGroundZAtPosition(vec3_t{at[0], at[1], at[2]}, kMissingGround);
            if (actor->bounds[2] - actor->bounds[3] > ground) {
                actor->death_slide_done = true;
                actor->SettleCorpse();
            }
        }
        // 2. The death animation's progress.
        if (actor->state_key < 1.0f) {
            float progress = 1.0f;
            if (ActorAnimationTrack* track = actor->FindPlayingAnimationByCategory("DEATH")) {
                const float length = track->GetLength();
                if (length >= 0.01f) {
                    progress = track->GetPlaybackPosition() / length;
                    if (!(progress > 0.0f)) progress = 0.0f;
                    if (progress > 1.0f) progress = 1.0f;
                }
            }
            actor->state_key = progress;
            if (progress >= 1.0f) {
                if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnActorDeathAnimationFinished(actor);
                if (!Exists(actor)) return;
                actor->OnDeathAnimationDone();
                if (!Exists(actor)) return;
                if (actor->death_mode == 0) actor->SettleCorpse();
            }
        }
        // 3. Whether the dead actor may go.
        if (actor->state_key >= 1.0f) {
            actor->state_key = 1.0f;
            bool ready = actor->HasActorFlag(ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH) && actor->CanRemoveAfterDeath();
            if (actor->HasActorFlag(ACTOR_FLAG_FADE_OUT_PARTICLES_ON_DEATH)) {
                const int64_t since = static_cast<int64_t>(stage_time) - actor->death_time;
                float alpha = 1.0f;
                if (since >= 0) {
                    const float faded = static_cast<float>(since) * 0.001f * 4.0f;
                    alpha = 1.0f - (faded < 1.0f ? faded : 1.0f);
                }
                ParticleEffectService& effects = ParticleEffects();
                for (const ActorParticleSystem& entry : actor->local_particle_systems) {
                    if (effects.GetParticleCount(entry.system) <= 0) continue;
                    effects.SetAlpha(entry.system, alpha);
                    if (alpha > 0.0f) ready = false;
                }
            } else {
                for (const ActorParticleSystem& entry : actor->local_particle_systems) {
                    if (ParticleEffects().GetParticleCount(entry.system) > 0) ready = false;
                }
            }
            if (actor->death_mode != 0) ready = actor->death_slide_done;
            // 4. Children stay awake with it; a dying child holds the removal back.
            for (StageObject* child : actor->children) {
                SOActor* child_actor = AsActor(child);
                if (!child_actor) continue;
                child_actor->KeepAwake(1.0f);
                if (child_actor->state == ACTOR_STATE_DYING) ready = false;
            }
            // 5. Removal: its queued commands run now, then the AI lets go and it is deleted.
            if (ready) {
                for (int i = 0; i < command_queue.Count(); i++) {
                    if (command_queue[i].target != actor) continue;
                    Command command = command_queue[i].command;
                    command_queue[i].target = nullptr;
                    actor->HandleCommand(&command);
                    if (!Exists(actor)) return;
                }
                actor->OnRemoveDeadActor();
                if (Exists(actor)) actor->OnDeathFinished();
                if (Exists(actor)) DeleteStageObject(actor);
                return;
            }
        }
        // 6. A corpse that neither stands on the ground nor on another object keeps falling.
        const bool falling = !actor->IsStaticGeometry() && !actor->on_ground && !actor->standing_on.Get();
        if (!falling) return;
    }
    if (Exists(actor) && !actor->IsStaticGeometry() && !actor->parent) physics_move_list.Add(actor);
}

// ---- Killing. ----

namespace {

void KillTree(Stage* stage, SOActor* actor, const char* animation_id, bool quiet) {
    if (!Exists(actor) || actor->state == ACTOR_STATE_DYING) return;
    if (quiet) {
        actor->SetActorFlag(ACTOR_FLAG_QUIET_DEATH, true);
        for (ActorProp* prop : actor->props) {
            if (prop && prop->actor) prop->actor->SetActorFlag(ACTOR_FLAG_QUIET_DEATH, true);
        }
    }
    actor->SetActorFlag(ACTOR_FLAG_ALIVE, false);
    for (int i = 0; i < actor->children.Count(); i++) {
        if (SOActor* child = AsActor(actor->children[i])) KillTree(stage, child, nullptr, quiet);
    }
    if (actor->attributes.hit_points > 0.0f) actor->attributes.hit_points = 0.0f;
    // The death particle effect at the actor, its angle negated, linked to it; quiet deaths
    // spawn none.
    if (!quiet && actor->attributes.death_effect && stage->particle_system) {
        ParticleEffects().SpawnEffectAt(reinterpret_cast<ParticleEffect*>(actor->attributes.death_effect),
                                        stage->particle_system, actor->transform.stage_position, 0.0f, 0.0f,
                                        -actor->transform.angles[2], 0.0f, actor, true);
    }
    const uint16_t death_start = GetCommandWordId("death_start");
    if (death_start != 0) stage->SendActorCommandWord(actor, death_start);
    actor->StartDying();
    CobaltfernDelegate* delegate = ActiveDelegate();
    if (!delegate || !Exists(actor)) return;
    delegate->OnActorKilled(actor);
    if (!Exists(actor)) return;
    const ActorAnimation* animation = nullptr;
    if (animation_id && actor->GetActorType()) {
        animation = actor->FindTypeAnimation(animation_id);
    } else {
        animation = delegate->GetDeathAnimation(actor);
    }
    if (!animation) return;
    if (quiet) {
        actor->SetAnimationToEnd(animation->id.c_str(), 1.0f);
    } else {
        actor->PlayAnimation(animation->id.c_str());
    }
}

}  // namespace

void Stage::KillActorAndStartDeathAnimation(SOActor* actor, const char* animation_id) {
    KillTree(this, actor, animation_id, false);
}

void Stage::KillActorQuietly(SOActor* actor) { KillTree(this, actor, nullptr, true); }

// ---- Damage and healing. ----

bool Stage::DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    // Redirects are followed until an actor has none; a chain that comes back to an actor
    // already visited stops there and that actor takes the damage.
    StageObject* current = target;
    std::vector<StageObject*> visited;
    while (SOActor* actor = AsActor(current)) {
        visited.push_back(actor);
        StageObject* next = static_cast<StageObject*>(actor->damage_redirect.Get());
        if (!next) break;
        bool seen = false;
        for (StageObject* earlier : visited) seen = seen || earlier == next;
        current = next;
        if (seen) break;
    }
    DamageInfo damage;
    damage.time = static_cast<int32_t>(stage_time);
    damage.damage_type = damage_type;
    damage.amount = amount;
    damage.target.Set(current);
    damage.dealer.Set(dealer);
    return ApplyDamage(&damage);
}

bool Stage::ApplyDamage(DamageInfo* damage) {
    if (!damage) return false;
    SOActor* target = AsActor(static_cast<StageObject*>(damage->target.Get()));
    SOActor* dealer = AsActor(static_cast<StageObject*>(damage->dealer.Get()));
    if (!target || target->HasActorFlag(ACTOR_FLAG_INDESTRUCTIBLE)) return false;
    target->KeepAwake(5.0f);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) {
        delegate->OnDamage(damage, damage->amount);
        if (!(damage->amount > 0.0f)) return false;
    }
    if (dealer) dealer->OnDealDamage(damage);
    if (Exists(target)) target->OnTakeDamage(damage);
    if (!(damage->amount > 0.0f) || !Exists(target)) return false;
    target->last_damage = *damage;
    target->attributes.hit_points -= damage->amount;
    target->OnHitPointsChanged();
    if (target->attributes.hit_points <= 0.0f) KillActorAndStartDeathAnimation(target, nullptr);
    return true;
}

void Stage::HealActor(SOActor* healer, SOActor* target, float amount) {
    if (!target || !(amount > 0.0f) || target->serial == 0 || !(target->attributes.hit_points > 0.0f)) return;
    HealInfo heal;
    heal.time = static_cast<int32_t>(stage_time);
    heal.amount = amount;
    heal.target.Set(target);
    heal.healer.Set(healer);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnHeal(&heal, target);
    if (!(heal.amount > 0.0f) || !Exists(target)) return;
    ActorAttributes& attributes = target->attributes;
    attributes.hit_points += heal.amount;
    if (attributes.hit_points > attributes.max_hit_points) attributes.hit_points = attributes.max_hit_points;
}
