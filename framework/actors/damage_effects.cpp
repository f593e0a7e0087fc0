// The hit effects: spray and sounds.
#include "framework/actors/damage_effects.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/array.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/damage_sound_settings.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particles/blood_particle_maker.h"

namespace {

Array<int32_t>& BloodKinds() {
    static Array<int32_t> kinds;
    return kinds;
}

}  // namespace

BloodParticleMaker& DamageEffects::GetMaker() {
    static BloodParticleMaker maker;
    return maker;
}

void DamageEffects::Init() {
    BloodParticleMaker& maker = GetMaker();
    maker.LoadKinds();
    Array<int32_t>& blood = BloodKinds();
    blood.Clear();
    for (const char* name : {"BLOOD", "CYANBLOOD", "GREENBLOOD", "ORANGEBLOOD"}) {
        for (const BloodParticleMaker::KindName& kind : BloodParticleMaker::kKinds) {
            if (strcmp(kind.name, name) == 0) blood.Add(kind.kind_id);
        }
    }
}

void DamageEffects::Shutdown() {
    GetMaker().ClearKinds();
    BloodKinds().Clear();
}

bool DamageEffects::IsBloodKind(int32_t kind_id) {
    for (int32_t kind : BloodKinds()) {
        if (kind == kind_id) return true;
    }
    return false;
}

void DamageEffects::OnHit(SOActor* source, SOActor* damaged, int32_t sweep_kind, const DamageInfo& damage,
                          int32_t kind_id) {
    if (!damaged) return;
    const bool blood_on = CobaltfernFramework::Instance().settings.GetKeyValueBoolean("blood", true);
    if (!IsBloodKind(kind_id) || blood_on) {
        GetMaker().MakeHitParticles(source, damaged, sweep_kind, kind_id, damage.amount);
    }
    PlayHitDamageSound(damaged, damage);
}
