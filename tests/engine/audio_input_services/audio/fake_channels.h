// What the sound-scape and stage-sound tests share: an audio sub-table of recording fakes whose
// channels play until stopped, sounds made by name with a duration and a reference count, a
// stage published as the active stage, and in-memory files for the scape databases.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace fake_channels {

// A stage object as sounds see one: a stage, a translation and a serial that reads 0 once the
// object is removed (published through the serial export, as the stage publishes its own).
class PlacedObject : public SoundStageObject {
public:
    explicit PlacedObject(SoundStage* on_stage = nullptr) : stage(on_stage) {
        for (int i = 0; i < 16; i++) world[i] = inverse[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    SoundStage* GetSoundStage() const override { return stage; }
    const float* GetSoundWorldMatrix() const override { return world; }
    const float* GetSoundInverseWorldMatrix() const override { return inverse; }
    void SetPosition(float x, float y, float z) {
        world[3] = x, world[7] = y, world[11] = z;
        inverse[3] = -x, inverse[7] = -y, inverse[11] = -z;
    }
    void Remove() { serial = 0; }
    static int32_t GetSerial(const dr_stage_object_t* object) {
        return object ? static_cast<const PlacedObject*>(static_cast<const SoundStageObject*>(object))->serial : 0;
    }

    SoundStage* stage;
    int32_t serial = 1;
    float world[16];
    float inverse[16];
};

inline std::string Number(float value) {
    char text[32];
    snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

struct State {
    std::vector<std::string> calls;  // channel calls in order
    std::set<uint64_t> playing;
    uint64_t next_channel = 1;
    struct SoundSlot {
        dr_sound_t sound{};
        std::string name;
    };
    std::map<std::string, std::unique_ptr<SoundSlot>> sounds;
    std::map<uint64_t, float> volume;  // last volume set per channel
    std::map<uint64_t, float> pan;
    SoundStage* active = nullptr;
};

inline State& S() {
    static State state;
    return state;
}

// The sound of that name, made with a duration of 1 s on first use.
inline dr_sound_t* Sound(const std::string& name) {
    std::unique_ptr<State::SoundSlot>& slot = S().sounds[name];
    if (!slot) {
        slot.reset(new State::SoundSlot());
        slot->name = name;
        slot->sound.name = &slot->name[0];
        slot->sound.duration = 1.0f;
    }
    return &slot->sound;
}

inline void Note(const std::string& call) { S().calls.push_back(call); }
inline uint64_t Start(dr_sound_t* sound) {
    const uint64_t channel = S().next_channel++;
    S().playing.insert(channel);
    (void)sound;
    return channel;
}

inline uint64_t PlaySound(dr_sound_t* sound, float volume, float pan, float frequency) {
    const uint64_t channel = Start(sound);
    Note("Play " + std::string(sound->name) + " " + Number(volume) + " " + Number(pan) + " " + Number(frequency));
    S().volume[channel] = volume;
    return channel;
}
inline uint64_t PlaySoundDelayed(dr_sound_t* sound, bool, float volume, float, float, float delay) {
    const uint64_t channel = Start(sound);
    Note("PlayDelayed " + std::string(sound->name) + " " + Number(volume) + " " + Number(delay));
    return channel;
}
inline bool IsChannelPlaying(uint64_t channel) { return S().playing.count(channel) > 0; }
inline void StopChannel(uint64_t channel) {
    Note("Stop " + std::to_string(channel));
    S().playing.erase(channel);
}
inline void StopChannelWithFade(uint64_t channel, float seconds) {
    Note("StopWithFade " + std::to_string(channel) + " " + Number(seconds));
    S().playing.erase(channel);
}
inline void SetChannelVolume(uint64_t channel, float volume) { S().volume[channel] = volume; }
inline void SetChannelPan(uint64_t channel, float pan) { S().pan[channel] = pan; }
inline void SetChannelLooping(uint64_t channel, bool looping) {
    Note("Looping " + std::to_string(channel) + (looping ? " 1" : " 0"));
}
inline void SlideChannelVolume(uint64_t channel, float volume, float seconds) {
    Note("Slide " + std::to_string(channel) + " " + Number(volume) + " " + Number(seconds));
}
inline dr_sound_t* LoadSound(const char* name) {
    dr_sound_t* sound = Sound(name);
    sound->references++;
    return sound;
}
inline dr_sound_t* GetSoundWithCacheMode(const char* name, int) { return Sound(name); }
inline void ReleaseSound(dr_sound_t* sound) { sound->references--; }

inline dr_stage_t* ActiveStage() { return S().active; }

inline void AddFile(const std::string& path, const std::string& content) {
    test_support::MemoryFileTable& table = test_support::MemoryFiles();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.files[path] = content;
}

// A stage at the origin listening along +z with up +y (its right axis is -x), published as the
// active stage; the sound volume is 1 so the volumes the list sets are the falloff itself.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        test_support::UseMemoryFiles(engine_);
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_PlaySound = PlaySound;
        audio->DR_Audio_PlaySoundDelayed = PlaySoundDelayed;
        audio->DR_Audio_IsChannelPlaying = IsChannelPlaying;
        audio->DR_Audio_StopChannel = StopChannel;
        audio->DR_Audio_StopChannelWithFade = StopChannelWithFade;
        audio->DR_Audio_SetChannelVolume = SetChannelVolume;
        audio->DR_Audio_SetChannelPan = SetChannelPan;
        audio->DR_Audio_SetChannelLooping = SetChannelLooping;
        audio->DR_Audio_SlideChannelVolume = SlideChannelVolume;
        audio->DR_Audio_LoadSound = LoadSound;
        audio->DR_Audio_GetSoundWithCacheMode = GetSoundWithCacheMode;
        audio->DR_Audio_ReleaseSound = ReleaseSound;
        S().calls.clear();
        S().playing.clear();
        S().volume.clear();
        S().pan.clear();
        for (auto& entry : S().sounds) {
            entry.second->sound.references = 0;
            entry.second->sound.duration = 1.0f;
        }
        stage_.reset(new SoundStage());
        stage_->SetSoundListener({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
        S().active = stage_.get();
        DRI_DataExports.GetActiveStage = ActiveStage;
        DRI_DataExports.GetStageObjectSerial = PlacedObject::GetSerial;
        AudioManager::Get().sound_volume = 1.0f;
        AudioManager::Get().print_played_sounds = false;
    }
    void TearDown() override {
        stage_.reset();
        S().active = nullptr;
        DRI_DataExports.GetActiveStage = nullptr;
        DRI_DataExports.GetStageObjectSerial = nullptr;
        AudioManager::Get().sound_volume = 0.75f;
    }

    test_support::TestEngine engine_;
    std::unique_ptr<SoundStage> stage_;
};

}  // namespace fake_channels
