// The hit feedback of the blood particle maker: the "blood" option, the hit sound and the
// player's floating damage numbers with the camera's hit overlay.
#include <stdio.h>
#include <string.h>

#include "framework/actors/damage_info.h"
#include "framework/actors/damage_sound_settings.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object_handles.h"

namespace {

const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

void BloodParticleMaker::InitHitFeedback() {
    DamageSoundSettings::Load();
    LoadKinds();
    spill_kinds.Clear();
    for (const KindName& kind : kKinds) spill_kinds.Add(kind);
    blood_gated_kinds.Clear();
    for (int32_t kind : {1, 7, 2, 3}) blood_gated_kinds.Add(kind);
}

void BloodParticleMaker::ShutdownHitFeedback() {
    ClearKinds();
    spill_kinds.Clear();
    blood_gated_kinds.Clear();
    pending_numbers.Clear();
}

bool BloodParticleMaker::IsBloodGated(int32_t spill_kind) const { return blood_gated_kinds.Contains(spill_kind); }

void BloodParticleMaker::OnHit(SOActor* source, SOActor* damaged, int32_t sweep_kind, int32_t spill_kind,
                               const DamageInfo& damage) {
    if (!damaged) return;
    if (!IsBloodGated(spill_kind) || FrameworkServices::Instance().settings.GetKeyValueBoolean("blood", true)) {
        MakeHitParticles(source, damaged, sweep_kind, spill_kind, damage.amount);
    }
    PlayHitDamageSound(damaged, damage);
}

int32_t BloodParticleMaker::GetSpillKind(const char* name) const {
    if (!name) return 0;
    for (const KindName& kind : spill_kinds) {
        if (strcmp(kind.name, name) == 0) return kind.kind_id;
    }
    return 0;
}

void BloodParticleMaker::OnPlayerDamaged(const DamageInfo& damage) {
    SOActor* actor = GetActor(damage.target);
    if (!damage.no_dodge) {
        ShowNumbers(actor, damage.amount, damage.shield_absorbed);
    } else if (actor) {
        PendingNumber* pending = nullptr;
        for (PendingNumber& number : pending_numbers) {
            if (RefersTo(number.actor, actor) && number.damage_kind == damage.damage_type) pending = &number;
        }
        if (!pending) {
            PendingNumber added;
            added.actor.Set(actor);
            added.damage_kind = damage.damage_type;
            pending_numbers.Add(added);
            pending = &pending_numbers[pending_numbers.Count() - 1];
        }
        pending->damage += damage.amount;
        pending->second_amount += damage.shield_absorbed;
        pending->timer = 0.0f;
    }
    if (hooks.start_hit_overlay) hooks.start_hit_overlay(kHitOverlaySeconds, 1.0f);
}

void BloodParticleMaker::UpdateDamageNumbers(float dt) {
    for (int i = pending_numbers.Count() - 1; i >= 0; i--) {
        PendingNumber& number = pending_numbers[i];
        number.timer += dt;
        SOActor* actor = GetActor(number.actor);
        const bool in_play = actor && actor->state == ACTOR_STATE_ALIVE && actor->attributes.hit_points > 0.0f;
        if (in_play && number.timer <= kNumberWait) continue;
        ShowNumbers(actor, number.damage, number.second_amount);
        pending_numbers.RemoveAt(i);
    }
}

// The shield's part in yellow, the damage in red after it; nothing for a gone actor or when
// neither is above 0.
void BloodParticleMaker::ShowNumbers(SOActor* actor, float damage, float second_amount) const {
    if (!actor || !hooks.show_damage_number) return;
    char text[96];
    if (second_amount > 0.0f && damage > 0.0f) {
        snprintf(text, sizeof(text), "%.0f |#FF0000|+%.0f", second_amount, damage);
        hooks.show_damage_number(actor, text, kYellow);
    } else if (second_amount > 0.0f) {
        snprintf(text, sizeof(text), "%.0f", second_amount);
        hooks.show_damage_number(actor, text, kYellow);
    } else if (damage > 0.0f) {
        snprintf(text, sizeof(text), "%.0f", damage);
        hooks.show_damage_number(actor, text, kRed);
    }
}
