// A recording sound implementation for tests: every call is kept as a line of text in order,
// voices are numbered from 1, and a test sets what Initialize, CreateSoundBuffer and the
// preferred extension answer and which voices still play.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_implementation.h"
#include "engine/core/dr_api.h"

namespace test_support {

class RecordingSound : public SoundImplementation {
public:
    std::vector<std::string> calls;
    bool initializes = true;
    bool creates_buffers = true;
    bool plays = true;                    // PlayVoice gives a voice
    bool voices_finish = false;           // IsVoicePlaying answers false for every voice
    const char* preferred_extension = nullptr;
    float duration_set = 0.0f;            // set as the sound's duration by CreateSoundBuffer
    uint64_t next_voice = 1;
    std::set<uint64_t> finished;          // voices IsVoicePlaying answers false for

    const char* GetName() override { return "Recording Sound"; }
    const char* GetPreferredFileExtension() override { return preferred_extension; }
    bool Initialize(const dr_parameters_t* current, const dr_parameters_t*) override {
        Note("Initialize " + (current ? std::to_string(current->width) + "x" + std::to_string(current->height) : ""));
        return initializes;
    }
    bool Reinitialize(const dr_parameters_t* current, const dr_parameters_t*) override {
        Note("Reinitialize " + (current ? std::to_string(current->width) + "x" + std::to_string(current->height) : ""));
        return true;
    }
    void Shutdown() override { Note("Shutdown"); }
    bool CreateSoundBuffer(dr_sound_t* sound, dr_sound_data_t* data, const char* path) override {
        Note(std::string("CreateSoundBuffer ") + (sound && sound->name ? sound->name : "") + " " + (path ? path : "") +
             " kind " + std::to_string(data ? data->kind : -1));
        if (creates_buffers && duration_set != 0.0f) sound->duration = duration_set;
        return creates_buffers;
    }
    void ReleaseSoundBuffer(dr_sound_t* sound) override {
        Note(std::string("ReleaseSoundBuffer ") + (sound && sound->name ? sound->name : ""));
    }
    void SetGlobalVolume(float volume) override { Note("SetGlobalVolume " + Number(volume)); }
    uint64_t PlayVoice(dr_sound_t* sound, bool loop, float volume, float, float) override {
        Note(std::string("PlayVoice ") + (sound && sound->name ? sound->name : "") + (loop ? " loop " : " ") +
             Number(volume));
        return plays ? next_voice++ : 0;
    }
    void StopVoice(uint64_t voice) override { Note("StopVoice " + std::to_string(voice)); }
    void SetVoicePan(uint64_t voice, float pan) override {
        Note("SetVoicePan " + std::to_string(voice) + " " + Number(pan));
    }
    void SetVoiceVolume(uint64_t voice, float volume) override {
        Note("SetVoiceVolume " + std::to_string(voice) + " " + Number(volume));
    }
    void SetVoicePaused(uint64_t voice, bool paused) override {
        Note("SetVoicePaused " + std::to_string(voice) + (paused ? " 1" : " 0"));
    }
    void SetVoiceLooping(uint64_t voice, bool looping) override {
        Note("SetVoiceLooping " + std::to_string(voice) + (looping ? " 1" : " 0"));
    }
    void SetVoiceFrequency(uint64_t voice, float frequency) override {
        Note("SetVoiceFrequency " + std::to_string(voice) + " " + Number(frequency));
    }
    // Not noted: the channel code asks often.
    bool IsVoicePlaying(uint64_t voice) override {
        return voice != 0 && !voices_finish && finished.count(voice) == 0;
    }
    void PlayMusic(dr_sound_t* sound, float volume) override {
        Note(std::string("PlayMusic ") + (sound && sound->name ? sound->name : "") + " " + Number(volume));
    }
    void StopMusic() override { Note("StopMusic"); }
    void SetMusicPaused(bool paused) override { Note(paused ? "SetMusicPaused 1" : "SetMusicPaused 0"); }
    void SetMusicVolume(float volume) override { Note("SetMusicVolume " + Number(volume)); }
    void BeginFrame() override { Note("BeginFrame"); }
    void EndFrame() override { Note("EndFrame"); }

    // Calls that begin with the text.
    std::vector<std::string> Starting(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.compare(0, start.size(), start) == 0) found.push_back(call);
        }
        return found;
    }

    // Numbers as "%g", so that tests compare exact short texts.
    static std::string Number(float value) {
        char text[32];
        snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }

private:
    void Note(const std::string& call) { calls.push_back(call); }
};

}  // namespace test_support
