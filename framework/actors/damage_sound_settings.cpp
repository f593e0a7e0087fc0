#include "framework/actors/damage_sound_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

namespace {

const char* const kSizeNames[IMPACT_SIZE_COUNT] = {"DEFAULT", "LARGE", "SMALL", "SMASH", "LIQUID"};
const char* const kTypeNames[IMPACT_TYPE_COUNT] = {"IMPACT_TYPE_HP", "IMPACT_TYPE_HP_HARD", "IMPACT_TYPE_SHIELD",
                                                   "IMPACT_TYPE_IMMUNE"};

Array<dr_sound_t*>& Cell(int32_t size, int32_t type) {
    static Array<dr_sound_t*> cells[IMPACT_SIZE_COUNT][IMPACT_TYPE_COUNT];
    return cells[size][type];
}

bool InRange(int32_t size, int32_t type) {
    return size >= 0 && size < IMPACT_SIZE_COUNT && type >= 0 && type < IMPACT_TYPE_COUNT;
}

}  // namespace

void DamageSoundSettings::Load() {
    DataManager& data = DataManager::GetProgramInstance();
    for (int32_t size = 0; size < IMPACT_SIZE_COUNT; size++) {
        const DMArray* array = data.GetArray("damagesounds-settings.xml", kSizeNames[size]);
        if (!array) continue;
        for (int32_t type = 0; type < IMPACT_TYPE_COUNT; type++) {
            Array<dr_sound_t*>& cell = Cell(size, type);
            cell.Clear();
            const char* value = array->GetAttribute(kTypeNames[type]);
            if (!value) continue;
            if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("%s", value);
            const std::string text = value;
            size_t start = 0;
            while (start <= text.size()) {
                size_t end = text.find(';', start);
                if (end == std::string::npos) end = text.size();
                const std::string name = text.substr(start, end - start);
                dr_sound_t* sound = dr && dr->audio && dr->audio->DR_Audio_LoadSound && !name.empty()
                                        ? dr->audio->DR_Audio_LoadSound(name.c_str())
                                        : nullptr;
                if (sound) cell.Add(sound);
                start = end + 1;
            }
        }
    }
}

void DamageSoundSettings::Clear() {
    for (int32_t size = 0; size < IMPACT_SIZE_COUNT; size++) {
        for (int32_t type = 0; type < IMPACT_TYPE_COUNT; type++) Cell(size, type).Clear();
    }
}

int32_t DamageSoundSettings::GetImpactSize(const char* name) {
    for (int32_t size = 0; name && size < IMPACT_SIZE_COUNT; size++) {
        if (strcmp(name, kSizeNames[size]) == 0) return size;
    }
    return 0;
}

int32_t DamageSoundSettings::GetActorHitSoundType(const ActorType* type) {
    const char* name = type ? type->custom_key_values.GetKeyValueString("actor_hit_sounds", nullptr) : nullptr;
    for (int32_t i = 0; name && i < IMPACT_TYPE_COUNT; i++) {
        if (strcmp(name, kTypeNames[i]) == 0) return i;
    }
    return 0;
}

const Array<dr_sound_t*>& DamageSoundSettings::GetSounds(int32_t size, int32_t type) {
    static const Array<dr_sound_t*> none;
    return InRange(size, type) ? Cell(size, type) : none;
}

dr_sound_t* DamageSoundSettings::PickSound(int32_t size, int32_t type) {
    if (!InRange(size, type)) return nullptr;
    const Array<dr_sound_t*>* list = &Cell(IMPACT_SIZE_DEFAULT, type);
    if (Cell(size, type).Count() >= 2) list = &Cell(size, type);
    if (list->Count() == 0) return nullptr;
    return (*list)[rand() % list->Count()];
}

void DamageSoundSettings::PlayDamageSound(SOActor* victim, int32_t size, int32_t type, float x, float y, float z) {
    dr_sound_t* sound = PickSound(size, type);
    if (!sound || !victim || !victim->stage) return;
    victim->stage->PlaySoundAtPosition(sound, vec3_t{x, y, z}, 0, victim, false, -1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

void GetHitSoundCell(const SOActor* victim, const DamageInfo& damage, int32_t* size, int32_t* type) {
    *type = IMPACT_TYPE_SHIELD;
    if (damage.amount > 0.0f) *type = DamageSoundSettings::GetActorHitSoundType(victim ? victim->GetActorType() : nullptr);
    const bool liquid = damage.damage_type == 2 || damage.damage_type == 3 || damage.damage_type == 4;
    *size = liquid ? IMPACT_SIZE_LIQUID : damage.impact_size;
}

void PlayHitDamageSound(SOActor* victim, const DamageInfo& damage) {
    if (!victim) return;
    int32_t size = 0;
    int32_t type = 0;
    GetHitSoundCell(victim, damage, &size, &type);
    const float* p = victim->transform.stage_position;
    DamageSoundSettings::PlayDamageSound(victim, size, type, p[0], p[1], p[2]);
}
