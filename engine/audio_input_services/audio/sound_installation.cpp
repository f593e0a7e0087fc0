// The installed sound implementation and the platform's sound source.
#include "engine/audio_input_services/audio/sound_installation.h"

#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/core/engine_state.h"
#include "engine/core/service_messages.h"

namespace {

SoundImplementationNull null_implementation;
const dr_sound_platform_t* sound_platform = nullptr;
SoundImplementation* installed = nullptr;
bool platform_installed = false;  // installed came from the platform's source
bool disabled_switch = false;

const dr_parameters_t* Current() { return &DRI_Engine.current_parameters; }
const dr_parameters_t* Requested() { return &DRI_Engine.requested_parameters; }

void InstallNull() {
    installed = &null_implementation;
    platform_installed = false;
}

// Shuts the installed implementation down; a platform one is destroyed. Nothing stays installed.
void ShutDownInstalled() {
    if (!installed) return;
    installed->Shutdown();
    if (platform_installed && sound_platform && sound_platform->Release) sound_platform->Release();
    installed = nullptr;
    platform_installed = false;
}

// The platform's implementation, initialised and installed; false (nothing installed, the
// platform's destroyed again) when there is none or it cannot start.
bool InstallPlatform() {
    SoundImplementation* created = sound_platform && sound_platform->Create ? sound_platform->Create() : nullptr;
    if (!created) return false;
    if (!created->Initialize(Current(), Requested())) {
        if (sound_platform->Release) sound_platform->Release();
        return false;
    }
    installed = created;
    platform_installed = true;
    return true;
}

}  // namespace

void DRI_SetSoundPlatform(const dr_sound_platform_t* platform) { sound_platform = platform; }

SoundImplementation* DRI_SOUNDS_NullImplementation() { return &null_implementation; }

SoundImplementation* DRI_SOUNDS_GetImplementation() { return installed; }

bool DRI_SOUNDS_IsDisabled() { return disabled_switch; }

bool DRI_SOUNDS_InstallImplementation(bool disabled) {
    ShutDownInstalled();
    disabled_switch = disabled;
    bool plays = false;
    if (disabled) {
        SERVICE_LOG(3, "Sounds disabled. Null Sound Implementation used.");
        InstallNull();
    } else if (InstallPlatform()) {
        SERVICE_LOG(3, "Sound Implementation initialized.");
        plays = true;
    } else {
        SERVICE_LOG(1, "No Sound Implementation available. Null Sound Implementation used.");
        InstallNull();
    }
    DRI_SOUNDS_ClearChannels();
    installed->SetGlobalVolume(DRI_SOUNDS_GetGlobalVolume());
    return plays;
}

void DRI_SOUNDS_ReleaseImplementation() {
    SERVICE_LOG(3, "Releasing Sound Implementation.");
    ShutDownInstalled();
    DRI_SOUNDS_ClearChannels();
    InstallNull();
}

void DRI_SOUNDS_ReinitializeImplementation() {
    if (!installed) return;
    installed->Reinitialize(Current(), Requested());
    installed->SetGlobalVolume(DRI_SOUNDS_GetGlobalVolume());
}

bool DRI_SOUNDS_ReplaceImplementation(bool disabled) {
    disabled_switch = disabled;
    ShutDownInstalled();
    DRI_SOUNDS_ClearChannels();
    if (!disabled && InstallPlatform()) {
        SERVICE_LOG(3, "SoundImplementation initialized.");
        installed->SetGlobalVolume(DRI_SOUNDS_GetGlobalVolume());
        return true;
    }
    SERVICE_LOG(1, "No Sound Implementation available.");
    InstallNull();
    return false;
}
