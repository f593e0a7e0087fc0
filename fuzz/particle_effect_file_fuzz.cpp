// Fuzz target for particle effect files: any bytes read as a database become an effect, which
// emits at every detail level into a small off-stage system, counts its particles for a few
// intervals and is written back and read again, without a fault. Reports go to quiet
// stand-ins; graphics are absent and audio is a quiet table, so resources load as null handles
// (the engine always has an audio table, and sound events call it unchecked). Good seeds
// are the test effects (every level layout, nesting, deprecated sounds).
#include <cstdint>
#include <cstdlib>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/decal_type.h"
#include "fuzz/quiet_services.h"

namespace {

const char* const kName = "effects/fuzz.xml";

// The quiet table without graphics, with an audio table whose sounds never load.
dr_api_t g_api;

dr_sound_t* LoadNoSound(const char*) { return nullptr; }
dr_sound_t* GetNoSound(const char*, int) { return nullptr; }
void ReleaseNoSound(dr_sound_t*) {}
uint64_t PlayNoSound(dr_sound_t*, float, float, float) { return 0; }
uint64_t PlayNoSoundDelayed(dr_sound_t*, bool, float, float, float, float) { return 0; }
bool NoChannelPlays(uint64_t) { return false; }
void ChannelCall(uint64_t) {}
void ChannelFloat(uint64_t, float) {}
void ChannelBool(uint64_t, bool) {}
void ChannelSlide(uint64_t, float, float) {}

dr_audio_api_t* QuietAudio() {
    static dr_audio_api_t table = [] {
        dr_audio_api_t audio{};
        audio.DR_Audio_LoadSound = LoadNoSound;
        audio.DR_Audio_GetSoundWithCacheMode = GetNoSound;
        audio.DR_Audio_ReleaseSound = ReleaseNoSound;
        audio.DR_Audio_PlaySound = PlayNoSound;
        audio.DR_Audio_PlaySoundDelayed = PlayNoSoundDelayed;
        audio.DR_Audio_IsChannelPlaying = NoChannelPlays;
        audio.DR_Audio_StopChannel = ChannelCall;
        audio.DR_Audio_StopChannelWithFade = ChannelFloat;
        audio.DR_Audio_SetChannelVolume = ChannelFloat;
        audio.DR_Audio_SetChannelPan = ChannelFloat;
        audio.DR_Audio_SetChannelLooping = ChannelBool;
        audio.DR_Audio_SlideChannelVolume = ChannelSlide;
        return audio;
    }();
    return &table;
}

bool ReadEffect(const void* data, size_t size) {
    DataManager& manager = DataManager::GetProgramInstance();
    DMDatabase* database = manager.CreateDatabase(kName);
    database->DeleteArrays();
    if (!database->LoadFromMemory(data, size)) {
        manager.UnloadDatabase(database);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    g_api = *dr;
    g_api.graphics = nullptr;
    g_api.audio = QuietAudio();
    dr = &g_api;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ReadEffect(data, size)) return 0;
    ParticleEffect* effect = ParticleEffectManager::GetEffect(kName);
    static ParticleSystem system;
    system.on_stage = 0;
    system.Init(64, 0, 0);
    const float origin[3] = {0, 0, 0};
    srand(5);
    for (int32_t level = PARTICLE_DETAIL_DEFAULT; level <= PARTICLE_DETAIL_LOW; level++) {
        ParticleEffectManager::SetDetailLevel(level);
        effect->Spawn(&system, origin, 0.5f, 0.25f, 1.0f, 0.1f, nullptr, true);
    }
    for (float interval : {0.0f, 0.01f, 1.0f}) {
        int32_t counts[4];
        effect->CountParticles(interval, counts);
    }
    system.Clear();
    DMDatabase written;
    effect->WriteToDatabase(&written);
    dr_buffer_t* text = written.SerializeToXml();
    ParticleEffectManager::Clear();
    if (text) {
        if (ReadEffect(text->data, static_cast<size_t>(text->length))) ParticleEffectManager::GetEffect(kName);
        dr->DR_ReleaseBuffer(text);
        ParticleEffectManager::Clear();
    }
    ParticleEffectManager::SetDetailLevel(PARTICLE_DETAIL_DEFAULT);
    // Decal types and models named by the input are created on demand: they go after each run.
    DecalType::FreeAll();
    ModelManager::FreeAll();
    return 0;
}
