// The installed sound implementation: the platform's, given by the platform's sound source, or
// the null one; installed at start-up, replaced on re-initialisation, released at shutdown.
#pragma once

#include "engine/audio_input_services/audio/sound_implementation.h"

// Where the platform's sound implementation comes from: Create gives it (null when there is
// none), Release destroys it after its Shutdown.
struct dr_sound_platform_t {
    SoundImplementation* (*Create)();
    void (*Release)();
};

// Sets the platform's sound source; null (the start value) means there is none.
void DRI_SetSoundPlatform(const dr_sound_platform_t* platform);

// The one null implementation, always available.
SoundImplementation* DRI_SOUNDS_NullImplementation();
// The implementation in use; null before start-up installed one.
SoundImplementation* DRI_SOUNDS_GetImplementation();
// Sound is switched off (NO_SOUND): plays, channels and music do nothing and every sound
// counts as loaded.
bool DRI_SOUNDS_IsDisabled();

// Start-up: the null implementation when disabled ("Sounds disabled. Null Sound Implementation
// used."), else the platform's, initialised ("Sound Implementation initialized." or "No Sound
// Implementation available. Null Sound Implementation used."). Then the channel table is
// cleared and the implementation gets the global volume. True when the platform's plays.
bool DRI_SOUNDS_InstallImplementation(bool disabled);
// Shutdown: "Releasing Sound Implementation.", Shutdown, the platform's destroyed, the null one
// installed.
void DRI_SOUNDS_ReleaseImplementation();
// The quick display re-initialisation: the implementation's Reinitialize with the current and
// requested parameters, then the global volume again.
void DRI_SOUNDS_ReinitializeImplementation();

// The steps DRI_SOUNDS_ReloadImplementation (sound_registry.h) builds on: the disabled switch
// set, the installed implementation shut down (the platform's destroyed), then the platform's
// created and initialised with the channel table cleared ("SoundImplementation initialized."
// and the global volume) or the null one installed ("No Sound Implementation available.").
// True when the platform's plays.
bool DRI_SOUNDS_ReplaceImplementation(bool disabled);
