// Fuzz target for the hit-spray settings ("damageparticle-settings.xml"): any bytes read as the
// database register the spill kinds (every bitmap name loads), whose names are looked up and
// whose bursts are made at every detail level, without a fault. Without a stage no particle is
// kept; the burst still draws its directions, speeds and lifetimes from the settings. Hit
// effects named by the input are created empty. Good seeds are the shipped settings file and
// arrays with odd numbers.
#include <cstdint>
#include <cstdlib>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "fuzz/quiet_services.h"

namespace {

dr_api_t g_api;
dr_graphics_api_t g_graphics;
dr_bitmap_t g_bitmap;

dr_bitmap_t* AnyBitmap(const char*) { return &g_bitmap; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    g_api = *dr;
    g_graphics = dr_graphics_api_t{};
    g_graphics.DR_Graphics_GetBitmap = AnyBitmap;
    g_api.graphics = &g_graphics;
    dr = &g_api;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataManager& manager = DataManager::GetProgramInstance();
    DMDatabase* database = manager.CreateDatabase(BloodParticleMaker::kSettingsFile);
    database->DeleteArrays();
    if (!database->LoadFromMemory(data, size)) {
        manager.UnloadDatabase(database);
        return 0;
    }
    BloodParticleMaker maker;
    maker.LoadKinds();
    srand(5);
    const float speed[3] = {300.0f, 0.0f, 0.0f};
    const float position[3] = {10.0f, 20.0f, -30.0f};
    for (const BloodParticleMaker::KindName& kind : BloodParticleMaker::kKinds) {
        const int32_t id = maker.GetKindId(kind.name);
        for (int32_t level = PARTICLE_DETAIL_DEFAULT; level <= PARTICLE_DETAIL_LOW; level++) {
            ParticleEffectManager::SetDetailLevel(level);
            maker.MakeBurst(nullptr, speed, 5, id, position, 0.5f, 0.7f, 2.0f);
        }
    }
    ParticleEffectManager::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
    ParticleEffectManager::Clear();
    manager.UnloadDatabase(database);
    return 0;
}
