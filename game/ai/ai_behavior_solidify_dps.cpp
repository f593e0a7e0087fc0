#include "game/ai/ai_behavior_solidify_dps.h"

#include <cstdio>

#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particles/particle.h"
#include "framework/render/particles/particle_system.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/stage.h"

// ---- SolidifyOnAttack. ----

AIBehaviorSolidifyOnAttack::AIBehaviorSolidifyOnAttack() : AIBehaviorBase("SolidifyOnAttack", 0, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorSolidifyOnAttack::OnGameStart(SOActor*) {
    const float attack[4] = {0, 0, 0, 1}, normal[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; i++) {
        attack_color[i] = attack[i];
        normal_color[i] = normal[i];
    }
}

void AIBehaviorSolidifyOnAttack::Think(SOActor* actor, float) {
    if (!actor) return;
    const bool attacking = actor->FindPlayingAnimationWithTag("SOLIDIFY_ANIM") != nullptr ||
                           SOActor::HasStatusEffect(actor, kStatusEffectPreventAction);
    actor->SetActorFlag(ACTOR_FLAG_SOLID, attacking);
    const float* c = attacking ? attack_color : normal_color;
    ActorAIBase::SetModelColor(actor, c[0], c[1], c[2], c[3]);
}

// ---- DPSAnnounce. ----

namespace {

// How the floating text lives and moves: two seconds, rising 5 units a second, barely pulled
// by the particles' gravity, facing the camera.
const float kTextLifetime = 2.0f;
const float kTextGravityMultiplier = 0.01f;
const float kTextRise = -5.0f;
const float kTextAboveCollider = 30.0f;

}  // namespace

AIBehaviorDPSAnnounce::AIBehaviorDPSAnnounce() : AIBehaviorBase("DPSAnnounce", 0, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorDPSAnnounce::OnTakeDamage(DamageInfo* damage) {
    if (!damage) return;
    if (damage_sum == 0.0f) elapsed = 0.0f;
    damage_sum += damage->amount;
}

String AIBehaviorDPSAnnounce::FormatAnnouncement(float damage_sum, float window) {
    char value[32];
    snprintf(value, sizeof value, "%.2f", damage_sum / window);
    String text = LocalizationManager::GetTextById("DPS_ANNOUNCE");
    text.Replace("{value}", value);
    return text;
}

void AIBehaviorDPSAnnounce::Think(SOActor* actor, float frame_time) {
    elapsed += frame_time;
    if (!actor || !(damage_sum > 0.0f) || elapsed < window) return;
    const String text = FormatAnnouncement(damage_sum, window);
    Stage* stage = actor->stage;
    if (stage && stage->particle_system) {
        const float* p = actor->transform.stage_position;
        const float top = 2.0f * actor->collider_bounds.half_height + kTextAboveCollider;
        const float at[3] = {p[0], p[1], p[2] - top};
        const float velocity[3] = {0.0f, 0.0f, kTextRise};
        dr_font_t* font = CobaltfernFramework::Instance().engine_resources.small_font;
        if (Particle* particle =
                stage->particle_system->SpawnTextParticle(kTextLifetime, 0, font, text.c_str(), at, velocity)) {
            particle->gravity_multiplier = kTextGravityMultiplier;
            particle->flags |= PARTICLE_ALIGN_TO_CAMERA;
        }
    }
    if (stage) stage->HealActor(actor, actor, actor->attributes.max_hit_points);
    damage_sum = 0.0f;
    elapsed = 0.0f;
}
