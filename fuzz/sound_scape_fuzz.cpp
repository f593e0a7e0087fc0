// Fuzz target for sound-scape files: any bytes read as a scape database must give events
// that validate, save, draw occurrences and play through a few timeline cycles without a
// fault. The database text goes through the DataManager XML reader; what this target adds is
// the scape's own reading of it (the length, the typed event keys and the sound-name list).
// The audio sub-table is a quiet fake whose channels end at once.
// Seeds: small scape files in fuzz/sound_scape_seeds.
#include <cstdint>
#include <cstdlib>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/data_manager.h"

namespace {

int QuietPopup(int, const char* format, ...) { return format ? 1 : 0; }
int QuietDebugPrint(const char*, ...) { return 0; }

char sound_name[] = "fuzz";
dr_sound_t sound = [] {
    dr_sound_t record{};
    record.name = sound_name;
    record.duration = 1.0f;
    return record;
}();

dr_sound_t* LoadSound(const char* name) { return name ? &sound : nullptr; }
dr_sound_t* GetSoundWithCacheMode(const char* name, int) { return name ? &sound : nullptr; }
void ReleaseSound(dr_sound_t*) {}
uint64_t PlaySound(dr_sound_t*, float, float, float) { return 1; }
uint64_t PlaySoundDelayed(dr_sound_t*, bool, float, float, float, float) { return 1; }
bool IsChannelPlaying(uint64_t) { return false; }
void ChannelCall(uint64_t) {}
void ChannelFloat(uint64_t, float) {}
void ChannelBool(uint64_t, bool) {}
void ChannelSlide(uint64_t, float, float) {}

dr_api_t* QuietServices() {
    static dr_audio_api_t audio = [] {
        dr_audio_api_t table{};
        table.DR_Audio_LoadSound = LoadSound;
        table.DR_Audio_GetSoundWithCacheMode = GetSoundWithCacheMode;
        table.DR_Audio_ReleaseSound = ReleaseSound;
        table.DR_Audio_PlaySound = PlaySound;
        table.DR_Audio_PlaySoundDelayed = PlaySoundDelayed;
        table.DR_Audio_IsChannelPlaying = IsChannelPlaying;
        table.DR_Audio_StopChannel = ChannelCall;
        table.DR_Audio_StopChannelWithFade = ChannelFloat;
        table.DR_Audio_SetChannelVolume = ChannelFloat;
        table.DR_Audio_SetChannelPan = ChannelFloat;
        table.DR_Audio_SetChannelLooping = ChannelBool;
        table.DR_Audio_SlideChannelVolume = ChannelSlide;
        return table;
    }();
    static dr_api_t services = [] {
        dr_api_t table{};
        table.DR_Popup = QuietPopup;
        table.DR_Log = QuietPopup;
        table.DR_DebugPrint = QuietDebugPrint;
        table.audio = &audio;
        return table;
    }();
    return &services;
}

void QuietWarning(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    dr = QuietServices();
    SoundScape::print_warning = QuietWarning;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DMDatabase database;
    database.LoadFromMemory(data, size);
    SoundScape scape;
    scape.LoadFromDatabase(&database);
    scape.Validate();
    scape.GetMaxRadius();
    DMDatabase* saved = scape.SaveToDatabase();
    delete saved;
    SoundScapePlayer player;
    player.SetSoundScape(&scape);
    for (int frame = 0; frame < 8; frame++) player.Update(0.75f);
    player.Stop(0.5f);
    return 0;
}
