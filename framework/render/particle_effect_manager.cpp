// The particle effect manager: effects by name, loaded once, and the local particle pools.
#include "framework/render/particle_effect_manager.h"

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "framework/render/particles/particle_links.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/renderer_particle_effects.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage_effects.h"

namespace {

// Lock order: "ParticleEffectLoad" before "ParticleEffectManager"; neither is held while
// the other subsystems' locks are taken, except that the load lock is held while an effect
// reads its file (DATAMAN and the resource services' locks come after it).
// "ParticleEffectManager" guards the effect list and each effect's load state.
NamedLockSite g_list_lock("ParticleEffectManager");
// One effect loads at a time; an effect's file is read by the thread that holds this lock,
// and a thread that finds an effect loading waits here. Recursive: a component naming its
// own effect (or a cycle) gets the effect being loaded.
NamedLockSite g_load_lock("ParticleEffectLoad");

Array<ParticleEffect*> g_effects;  // creation order; owned
// Effects taken off the list by RemoveEffect; owned, deleted with the rest. Actor types, other
// effects' nested-effect parameters, emitters and live particles keep plain pointers to the
// effects they were given, which must stay valid.
Array<ParticleEffect*> g_removed;
bool g_initialised = false;
int32_t g_detail_level = PARTICLE_DETAIL_DEFAULT;
Array<ParticleSystem*> g_systems;  // local pools; owned; main thread

// Load states of effects, under the list lock.
enum : uint8_t { kNotLoaded = 0, kLoading = 1, kLoaded = 2 };

const int32_t kPoolBitmaps = 128, kPoolModels = 32, kPoolTexts = 0;
const int32_t kSuspiciousSystemCount = 100;
const float kSizedInterval = 0.01f;

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// Under the list lock.
ParticleEffect* Find(const char* name) {
    for (ParticleEffect* effect : g_effects) {
        if (strcmp(effect->file_name.c_str(), name) == 0) return effect;
    }
    return nullptr;
}

ParticleEffect* FindOrAdd(const char* name) {
    ParticleEffect* effect = Find(name);
    if (!effect) {
        effect = new ParticleEffect(name);
        g_effects.Add(effect);
    }
    return effect;
}

// The seam nested effects (on death, on collision, emitted) spawn through.
void SpawnNested(const ParticleEffect* effect, ParticleSystem* system, const float* position, const float* angles) {
    ParticleEffectManager::SpawnEffect(const_cast<ParticleEffect*>(effect), system, position, angles[0], angles[1],
                                       angles[2], 0.0f, nullptr, true);
}

// The physics materials leave decals on actors through the stage's slot, filled before any
// stage exists.
bool InstallStageEffects() {
    GetStageEffects().create_actor_decal = CreateParticleActorDecal;
    return true;
}
[[maybe_unused]] const bool kStageEffectsInstalled = InstallStageEffects();

// The areas below the renderer reach effects and particle systems through the framework's
// particle effect service, installed before main.
[[maybe_unused]] const bool kParticleEffectServiceInstalled =
    (SetParticleEffectService(&GetRendererParticleEffects()), true);

// The data layer's slots: key values and actor types name effects by file.
dr_particle_effect_t* ExportedEffect(const char* name) {
    return reinterpret_cast<dr_particle_effect_t*>(ParticleEffectManager::GetEffect(name));
}
const char* ExportedEffectName(const dr_particle_effect_t* effect) {
    return effect ? reinterpret_cast<const ParticleEffect*>(effect)->file_name.c_str() : nullptr;
}

// Every effect deleted, under the lock (then outside it).
void DeleteAll() {
    Array<ParticleEffect*> taken, removed;
    {
        ScopedNamedLock lock(g_list_lock);
        taken.Swap(g_effects);
        removed.Swap(g_removed);
    }
    for (ParticleEffect* effect : taken) delete effect;
    for (ParticleEffect* effect : removed) delete effect;
}

// The list as it is now, for main-thread walks that may add effects.
Array<ParticleEffect*> Snapshot() {
    ScopedNamedLock lock(g_list_lock);
    return g_effects;
}

}  // namespace

void ParticleEffectManager::Init() {
    if (g_initialised) return;
    g_initialised = true;
    // Both named locks exist before any loader thread asks for an effect, so no two threads can
    // race to create one of them.
    if (dr && dr->threading && dr->threading->DR_Threading_CreateMutex) {
        dr->threading->DR_Threading_CreateMutex(g_list_lock.name);
        dr->threading->DR_Threading_CreateMutex(g_load_lock.name);
    }
    g_detail_level = PARTICLE_DETAIL_DEFAULT;
    g_particle_effect_spawn = SpawnNested;
    DRI_DataExports.GetParticleEffect = ExportedEffect;
    DRI_DataExports.GetParticleEffectName = ExportedEffectName;
    if (DeveloperMode()) {
        ParticleEffectComponent defaults;
        defaults.WriteHelpFile();
    }
}

void ParticleEffectManager::Shutdown() {
    if (!g_initialised) return;
    g_initialised = false;
    DRI_DataExports.GetParticleEffect = nullptr;
    DRI_DataExports.GetParticleEffectName = nullptr;
    DeleteAll();
}

void ParticleEffectManager::Clear() { DeleteAll(); }

void ParticleEffectManager::SetDetailLevel(int32_t level) {
    if (level < PARTICLE_DETAIL_DEFAULT) level = PARTICLE_DETAIL_DEFAULT;
    if (level > PARTICLE_DETAIL_LOW) level = PARTICLE_DETAIL_LOW;
    g_detail_level = level;
}

int32_t ParticleEffectManager::GetDetailLevel() { return g_detail_level; }

ParticleEffect* ParticleEffectManager::GetEffect(const char* name) {
    if (!name || !*name) return nullptr;
    ParticleEffect* effect;
    {
        ScopedNamedLock lock(g_list_lock);
        effect = FindOrAdd(name);
        if (effect->load_state == kLoaded) return effect;
    }
    ScopedNamedLock loading(g_load_lock);
    {
        ScopedNamedLock lock(g_list_lock);
        // Loaded meanwhile, or being loaded by this very thread further up its stack.
        if (effect->load_state != kNotLoaded) return effect;
        effect->load_state = kLoading;
    }
    if (effect->reference_count == 0) effect->AddReference();
    ScopedNamedLock lock(g_list_lock);
    effect->load_state = kLoaded;
    return effect;
}

ParticleEffect* ParticleEffectManager::FindOrCreateEffect(const char* name) {
    if (!name || !*name) return nullptr;
    ScopedNamedLock lock(g_list_lock);
    return FindOrAdd(name);
}

bool ParticleEffectManager::EffectExists(const char* name) {
    if (!name) return false;
    ScopedNamedLock lock(g_list_lock);
    return Find(name) != nullptr;
}

ParticleEffect* ParticleEffectManager::CreateEffect(const char* name) {
    ParticleEffect* effect = new ParticleEffect(name ? name : "");
    effect->CreateDefault();
    effect->load_state = kLoaded;
    ScopedNamedLock lock(g_list_lock);
    g_effects.Add(effect);
    return effect;
}

void ParticleEffectManager::RemoveEffect(ParticleEffect* effect) {
    if (!effect) return;
    ScopedNamedLock lock(g_list_lock);
    for (int i = 0; i < g_effects.Count(); i++) {
        if (g_effects[i] == effect) {
            g_effects.RemoveAt(i);
            g_removed.Add(effect);
            return;
        }
    }
}

void ParticleEffectManager::SpawnEffect(ParticleEffect* effect, ParticleSystem* system, const float* position,
                                        float angle_x, float angle_y, float angle_z, float time_offset,
                                        StageObject* owner, bool play_sounds) {
    if (!effect || !position) return;
    effect->Spawn(system, position, angle_x, angle_y, angle_z, time_offset, owner, play_sounds);
}

void ParticleEffectManager::SpawnEffectWithParameters(ParticleEffect* effect, const ParticleSpawnParameters& spawn) {
    if (effect) effect->Emit(spawn);
}

void ParticleEffectManager::ReloadAllEffects() {
    for (ParticleEffect* effect : Snapshot()) effect->Reload();
}

void ParticleEffectManager::ResaveAllEffects() {
    ReloadAllEffects();
    // Only the files the listing found are written back; names from stages, types or
    // scripts never choose where a file is written.
    Array<ParticleEffect*> listed;
    if (dr && dr->fs && dr->fs->DR_FileSystem_FindFiles) {
        dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("effects/", "*.xml", true);
        if (files) {
            for (int i = 0; i < files->count; i++) {
                ParticleEffect* effect = GetEffect(files->items[i]);
                if (effect && ParticleEffect::IsAcceptedName(effect->file_name.c_str())) listed.Add(effect);
            }
            if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
        }
    }
    for (ParticleEffect* effect : listed) {
        const String path = FindFileInSearchPaths(effect->file_name.c_str());
        if (!path.IsEmpty()) effect->SaveToFile(path.c_str());
    }
}

ParticleSystem* ParticleEffectManager::CreateParticleSystem(const ParticleEffect* effect, float emit_interval) {
    ParticleSystem* system = new ParticleSystem;
    system->Init(kPoolBitmaps, kPoolModels, kPoolTexts);
    g_systems.Add(system);
    if (effect && emit_interval > kSizedInterval) system->ResizePoolsForEffect(effect, emit_interval);
    if (DeveloperMode() && g_systems.Count() > kSuspiciousSystemCount) {
        FrameworkServices::Instance().PrintWarning(
            "Suspiciously high particle system pool amount: %d systems. Make sure actors with many instances spawn to "
            "global pool instead of local pools!",
            g_systems.Count());
    }
    return system;
}

void ParticleEffectManager::DestroyParticleSystem(ParticleSystem* system) {
    if (!system) return;
    g_systems.Remove(system);
    delete system;
}

int32_t ParticleEffectManager::GetParticleSystemCount() { return g_systems.Count(); }

void ParticleEffectManager::ClearParticlesOfEffect(const ParticleEffect* effect) {
    for (ParticleSystem* system : g_systems) {
        if (effect) {
            system->ClearParticlesOf(effect);
        } else {
            system->Clear();
        }
    }
}
