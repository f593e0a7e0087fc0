// The core script API: text helpers, rounding, logging, files, string commands, clocks,
// keys, 2D drawing, fonts, sounds and music, and the program's window and lifetime.
#pragma once

struct dr_sound_t;

// Registers the core constants, then the core functions, with SquirrelManager.
void RegisterCoreScriptAPI();

// The audio front end's state the sound and music natives keep: the two volumes (0.75 at
// first, halved with LOW_INITIAL_VOLUME) and the music track last switched to.
// stand-in(audio_input_services): kept here until the audio manager exists.
struct ScriptAudioStandIn {
    bool initialized;  // false: the volumes take their first values at the next use
    float soundEffectVolume;
    float musicVolume;
    dr_sound_t* music;
};

ScriptAudioStandIn* GetScriptAudioStandIn();

