// Fuzz target for the damager-thing types ("damager-thing-types.xml"): any bytes read as the
// database register their types (every bitmap and birth-sound name loads, effects named by the
// input are created empty), each of which then makes a damager thing whose sprite is drawn at
// several ages into a quad batch, and joins the live list (its birth sound, when it has one,
// played once), without a fault; the list's next update ends every ownerless thing. Good seeds
// are the shipped types file and nodes with odd values.
#include <cstdint>
#include <cstdlib>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/damager_thing_drawing.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/quad_batcher.h"
#include "framework/services/damage_types.h"
#include "fuzz/quiet_services.h"

namespace {

dr_api_t g_api;
dr_graphics_api_t g_graphics;
dr_audio_api_t g_audio;
dr_bitmap_t g_bitmap;
dr_sound_t g_sound;
int g_plays = 0;

dr_bitmap_t* AnyBitmap(const char*, int) { return &g_bitmap; }
dr_sound_t* AnySound(const char*) { return &g_sound; }
uint64_t CountPlay(dr_sound_t*, float, float, float) {
    g_plays++;
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    g_api = *dr;
    g_graphics = dr_graphics_api_t{};
    g_graphics.DR_Graphics_LoadBitmap = AnyBitmap;
    g_bitmap.width = 32;
    g_bitmap.height = 16;
    g_api.graphics = &g_graphics;
    g_audio = dr_audio_api_t{};
    g_audio.DR_Audio_GetSound = AnySound;
    g_audio.DR_Audio_PlaySound = CountPlay;
    g_api.audio = &g_audio;
    dr = &g_api;
    ResetDamageTypes();
    AddDamageTypes("FIRE,POISON,ACID,NECROTIC,LIGHTNING,COLD,BIOBURST,PSYCHIC,PIERCING,SLASHING,BLUDGEONING,RADIANT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataManager& manager = DataManager::GetProgramInstance();
    DMDatabase* database = manager.CreateDatabase(DamagerThingType::kTypesFile);
    database->DeleteArrays();
    if (!database->LoadFromMemory(data, size)) {
        manager.UnloadDatabase(database);
        return 0;
    }
    DamagerThingType::LoadTypes();
    srand(3);
    QuadBatcher batch;
    g_plays = 0;
    int with_sound = 0;
    for (int i = 0; i < DamagerThingType::GetCount(); i++) {
        DamagerThing thing;
        thing.Start(nullptr, DamagerThingType::GetAt(i), 10.0f, 20.0f, 30.0f, 4.0f, 2.0f);
        for (float age : {0.0f, 0.1f, 1.0f, 1.95f, 3.0f}) {
            thing.age = age;
            DrawDamagerThing(thing, &batch);
        }
        thing.Update(0.3f);  // no owner: it ends at once
        if (!thing.dead) abort();
        // Without a creator there is no stage to fit the size on: it stays.
        DamagerThing* made = DamagerThing::Make(nullptr, DamagerThingType::GetAt(i), 10.0f, 20.0f, 45.0f, 4.0f, 2.0f);
        if (!made || made->size != 45.0f) abort();
        if (made->birth_sound) with_sound++;
        DamagerThingManager::Add(made);
    }
    if (g_plays != with_sound || DamagerThingManager::GetCount() != DamagerThingType::GetCount()) abort();
    DamagerThingManager::Update(0.3f);
    if (DamagerThingManager::GetCount() != 0) abort();
    DamagerThingType::ClearAll();
    ParticleEffectManager::Clear();
    manager.UnloadDatabase(database);
    return 0;
}
