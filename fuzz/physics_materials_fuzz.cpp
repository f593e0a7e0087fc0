// Fuzz target for the physics materials file: any bytes read as a database give a registry in
// which every reaction names a registered material or none, and reading the same bytes again
// keeps every material where it was and adds none.
//
// The input is the database text. Reports go to quiet stand-ins. Good seeds are materials files
// with named and "*" reactions, arrays without id and unknown reaction names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/data_manager.h"
#include "framework/physics/physics_materials.h"
#include "framework/render/particle_effect_manager.h"
#include "fuzz/quiet_services.h"

namespace {

bool Registered(const PhysicsMaterial* material) {
    for (int i = 0; i < PhysicsMaterial::GetCount(); i++) {
        if (PhysicsMaterial::GetAt(i) == material) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    ParticleEffectManager::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DMDatabase database;
    database.SetFileName(PhysicsMaterial::kDatabaseName);
    if (!database.LoadFromMemory(data, size)) return 0;
    PhysicsMaterial::LoadFromDatabase(&database);
    std::vector<PhysicsMaterial*> first;
    for (int i = 0; i < PhysicsMaterial::GetCount(); i++) first.push_back(PhysicsMaterial::GetAt(i));
    PhysicsMaterial::LoadFromDatabase(&database);
    if (static_cast<size_t>(PhysicsMaterial::GetCount()) != first.size()) abort();
    for (size_t i = 0; i < first.size(); i++) {
        PhysicsMaterial* material = first[i];
        if (PhysicsMaterial::GetAt(static_cast<int>(i)) != material) abort();
        if (PhysicsMaterial::GetPhysicsMaterial(material->name.c_str()) != material) abort();
        for (const PhysicsMaterialReaction* reaction : material->reactions) {
            if (reaction->other_material && !Registered(reaction->other_material)) abort();
            if (reaction->decals.Count() > PhysicsMaterialReaction::kMaxEntries) abort();
            if (reaction->sounds.Count() > PhysicsMaterialReaction::kMaxEntries) abort();
        }
        if (material->sounds_on_death.Count() > PhysicsMaterial::kMaxDeathSounds) abort();
        const PhysicsMaterialReaction* found = material->FindReaction(nullptr, 100.0f);
        if (found && (found->other_material || found->velocity_threshold > 100.0f)) abort();
    }
    const PhysicsMaterial* foot = PhysicsMaterial::GetDefaultFootMaterial();
    if (foot && strcmp(foot->name.c_str(), PhysicsMaterial::kFootDefaultName) != 0) abort();
    PhysicsMaterial::FreeAll();
    ParticleEffectManager::Clear();
    return 0;
}
