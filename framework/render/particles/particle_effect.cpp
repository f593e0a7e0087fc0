// Particle effects: their files, detail levels and the choice of list when emitting.
#include "framework/render/particles/particle_effect.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/particle_effect_service.h"

namespace {

const char* const kLevelNames[kParticleDetailLevels] = {"DEFAULT", "MEDIUM", "LOW"};

int32_t LevelOfName(const char* id) {
    if (!id) return -1;
    for (int32_t level = 0; level < kParticleDetailLevels; level++) {
        if (strcmp(id, kLevelNames[level]) == 0) return level;
    }
    return -1;
}

bool ValidLevel(int32_t level) { return level >= 0 && level < kParticleDetailLevels; }

void DeleteList(Array<ParticleEffectComponent*>* list) {
    if (!list) return;
    for (ParticleEffectComponent* component : *list) delete component;
    delete list;
}

// The orientation of a spawn's angles. It depends on the angles alone, and spawns mostly
// repeat the angles of the one before (most are not turned at all), so each thread keeps the
// last angles' orientation.
void OrientationOfAngles(float angle_x, float angle_y, float angle_z, float* quaternion) {
    thread_local bool known = false;
    thread_local float known_angles[3];
    thread_local float known_orientation[4];
    const float angles[3] = {angle_x, angle_y, angle_z};
    if (!known || std::memcmp(angles, known_angles, sizeof angles) != 0) {
        ParticleOrientationFromAngles(angle_x, angle_y, angle_z, known_orientation);
        std::memcpy(known_angles, angles, sizeof angles);
        known = true;
    }
    std::memcpy(quaternion, known_orientation, sizeof known_orientation);
}

void Popup(const char* format, const char* a, const char* b = nullptr) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, format, a ? a : "", b ? b : "");
}

}  // namespace

ParticleEffect::ParticleEffect(const char* name) : file_name(name) {}

ParticleEffect::~ParticleEffect() { DeleteLists(); }

void ParticleEffect::DeleteLists() {
    for (auto& list : lists) {
        DeleteList(list);
        list = nullptr;
    }
}

bool ParticleEffect::IsAcceptedName(const char* name) {
    if (!name || !*name) return false;
    const size_t length = strlen(name);
    if (length < 5 || strcasecmp(name + length - 4, ".xml") != 0) return false;
    if (strstr(name, "..")) return false;
    const char* path = name;
    if (strncmp(name, "res://", 6) == 0) path = name + 6;
    // Any other scheme, an absolute path or a drive would reach outside the game's content.
    if (strchr(path, ':') || path[0] == '/' || path[0] == '\\') return false;
    return true;
}

void ParticleEffect::AddReference() {
    // The count rises before the load, so a component naming this effect gets it as it is.
    if (reference_count++ == 0) Load();
}

void ParticleEffect::Reload() {
    DeleteLists();
    Load();
}

void ParticleEffect::Load() {
    if (!IsAcceptedName(file_name.c_str())) {
        if (!name_reported_) {
            if (dr && dr->DR_Log) {
                dr->DR_Log(2, "Particle effect '%s' is not an effect file name; it stays empty.", file_name.c_str());
            }
            name_reported_ = true;
        }
        return;
    }
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.GetDatabase(file_name.c_str());
    if (!database) return;
    const char* database_name = database->GetFileName();
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        if (!array) {
            Popup("Unabled to load effect from file '%s'", database_name);
            break;
        }
        const int32_t level = LevelOfName(array->GetId());
        if (level < 0) {
            Popup("Effect file file '%s': invalid detail level '%s'.", database_name, array->GetId());
            continue;
        }
        DeleteList(lists[level]);
        lists[level] = new Array<ParticleEffectComponent*>;
        for (int n = 0; n < array->GetNodeCount(); n++) {
            ParticleEffectComponent* component = new ParticleEffectComponent;
            component->Load(database, array->GetNodeAt(n));
            lists[level]->Add(component);
        }
    }
    data.UnloadDatabase(database);
}

void ParticleEffect::CreateDefault() {
    DeleteList(lists[PARTICLE_DETAIL_DEFAULT]);
    lists[PARTICLE_DETAIL_DEFAULT] = new Array<ParticleEffectComponent*>;
    lists[PARTICLE_DETAIL_DEFAULT]->Add(new ParticleEffectComponent);
    if (reference_count == 0) reference_count = 1;
}

void ParticleEffect::CopyFileDefault(int32_t level, bool reduce) {
    if (!ValidLevel(level)) return;
    const bool has_default = lists[PARTICLE_DETAIL_DEFAULT] != nullptr;
    Array<ParticleEffectComponent*>* list = new Array<ParticleEffectComponent*>;
    if (has_default && IsAcceptedName(file_name.c_str())) {
        DataManager& data = DataManager::GetProgramInstance();
        DMDatabase* database = data.GetDatabase(file_name.c_str());
        if (database) {
            if (const DMArray* array = database->FindArray(kLevelNames[PARTICLE_DETAIL_DEFAULT])) {
                for (int n = 0; n < array->GetNodeCount(); n++) {
                    ParticleEffectComponent* component = new ParticleEffectComponent;
                    component->Load(database, array->GetNodeAt(n));
                    list->Add(component);
                }
            }
            data.UnloadDatabase(database);
        }
    }
    if (reduce) {
        for (ParticleEffectComponent* component : *list) component->ReduceForDetailLevel(level);
    }
    DeleteList(lists[level]);
    lists[level] = list;
}

void ParticleEffect::BuildDetailLevel(int32_t level) { CopyFileDefault(level, true); }

void ParticleEffect::CopyDefaultToDetailLevel(int32_t level) { CopyFileDefault(level, false); }

void ParticleEffect::ClearDetailLevel(int32_t level) {
    if (!ValidLevel(level)) return;
    DeleteList(lists[level]);
    lists[level] = nullptr;
}

Array<ParticleEffectComponent*>* ParticleEffect::GetList(int32_t level) const {
    return ValidLevel(level) ? lists[level] : nullptr;
}

Array<ParticleEffectComponent*>* ParticleEffect::ChooseList(int32_t level) {
    if (level < 0) level = 0;
    if (level >= kParticleDetailLevels) level = kParticleDetailLevels - 1;
    // 1. - 2.
    if (!lists[level] && lists[PARTICLE_DETAIL_DEFAULT]) BuildDetailLevel(level);
    if (lists[level]) return lists[level];
    // 3.
    for (int32_t lower = level - 1; lower >= 0; lower--) {
        if (lists[lower]) return lists[lower];
    }
    return nullptr;
}

void ParticleEffect::Emit(const ParticleSpawnParameters& spawn) {
    Array<ParticleEffectComponent*>* list = ChooseList(ParticleEffectManager::GetDetailLevel());
    if (!list) return;
    for (int i = 0; i < list->Count(); i++) (*list)[i]->Emit(spawn);
}

void ParticleEffect::Spawn(ParticleSystem* system, const float* position, float angle_x, float angle_y,
                           float angle_z, float time_offset, StageObject* owner, bool play_sounds) {
    ParticleSpawnParameters spawn;
    spawn.system = system;
    for (int i = 0; i < 3; i++) spawn.position[i] = position[i];
    OrientationOfAngles(angle_x, angle_y, angle_z, spawn.orientation);
    spawn.owner = owner;
    spawn.play_sounds = play_sounds;
    spawn.time_offset = time_offset;
    Emit(spawn);
}

void ParticleEffect::CountParticles(float emit_interval, int32_t* counts, int depth) const {
    for (int i = 0; i < 4; i++) counts[i] = 0;
    if (depth >= kParticleCountDepth) return;
    const Array<ParticleEffectComponent*>* list = lists[PARTICLE_DETAIL_DEFAULT];
    if (!list) return;
    for (const ParticleEffectComponent* component : *list) component->CountParticles(counts, emit_interval, depth);
}

void ParticleEffect::WriteToDatabase(DMDatabase* database) const {
    for (int32_t level = 0; level < kParticleDetailLevels; level++) {
        const Array<ParticleEffectComponent*>* list = lists[level];
        if (!list || list->Count() == 0 || (*list)[0]->derived) continue;
        DMArray* array = database->AddArray(kLevelNames[level]);
        for (const ParticleEffectComponent* component : *list) component->Save(array->AppendNode());
    }
}

bool ParticleEffect::SaveToFile(const char* path) const {
    // 1.
    if (reference_count == 0) {
        Popup("ParticleEffect::SaveToFile can't save '%s' because reference count is 0.", path);
        return false;
    }
    if (!path) return false;
    // 2.
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.CreateDatabase(path);
    if (!database) return false;
    database->DeleteArrays();
    // 3.
    WriteToDatabase(database);
    // 4.
    const bool saved = database->Save(path, 0);
    data.UnloadDatabase(database);
    return saved;
}
