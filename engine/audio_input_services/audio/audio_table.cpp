// The audio sub-table of the engine services table.
#include "engine/audio_input_services/audio/audio_table.h"

#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_registry.h"

namespace {

dr_audio_api_t audio_table;

}  // namespace

void DRI_FillAudioTable(dr_api_t* table) {
    dr_audio_api_t* t = &audio_table;
    t->DR_Audio_GetChannelSound = DR_Audio_GetChannelSound;
    t->DR_Audio_GetPlayingMusic = DR_Audio_GetPlayingMusic;
    t->DR_Audio_GetSound = DR_Audio_GetSound;
    t->DR_Audio_GetSoundWithCacheMode = DR_Audio_GetSoundWithCacheMode;
    t->DR_Audio_AddSoundReferences = DR_Audio_AddSoundReferences;
    t->DR_Audio_IsSoundLoaded = DR_Audio_IsSoundLoaded;
    t->DR_Audio_IsChannelPlaying = DR_Audio_IsChannelPlaying;
    t->DR_Audio_LoadSound = DR_Audio_LoadSound;
    t->DR_Audio_PlayMusic = DR_Audio_PlayMusic;
    t->DR_Audio_PlaySound = DR_Audio_PlaySound;
    t->DR_Audio_PlaySoundDelayed = DR_Audio_PlaySoundDelayed;
    t->DR_Audio_ReleaseSound = DR_Audio_ReleaseSound;
    t->DR_Audio_SetChannelFrequency = DR_Audio_SetChannelFrequency;
    t->DR_Audio_SetChannelLooping = DR_Audio_SetChannelLooping;
    t->DR_Audio_SetChannelPan = DR_Audio_SetChannelPan;
    t->DR_Audio_SetChannelPaused = DR_Audio_SetChannelPaused;
    t->DR_Audio_SetChannelVolume = DR_Audio_SetChannelVolume;
    t->DR_Audio_SetGlobalVolume = DR_Audio_SetGlobalVolume;
    t->DR_Audio_SetImplementationMode = DR_Audio_SetMusicPaused;
    t->DR_Audio_SlideChannelVolume = DR_Audio_SlideChannelVolume;
    t->DR_Audio_SlideMusicVolume = DR_Audio_SlideMusicVolume;
    t->DR_Audio_FindSoundFile = DR_Audio_FindSoundFile;
    t->DR_Audio_StopChannel = DR_Audio_StopChannel;
    t->DR_Audio_StopChannelWithFade = DR_Audio_StopChannelWithFade;
    t->DR_Audio_StopMusic = DR_Audio_StopMusic;
    table->audio = t;
}
