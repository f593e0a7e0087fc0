// What the audio tests share: a services table with recorded messages, in-memory files, a
// clock the test sets and the audio sub-table, a recording sound implementation installed as
// the platform's, and WAV files built by code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "engine/audio_input_services/audio/audio_table.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/threading.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_sound.h"
#include "tests/support/test_engine.h"

namespace audio_test {

inline uint32_t& Clock() {
    static uint32_t now = 0;
    return now;
}
inline uint32_t FakeTime() { return Clock(); }

inline std::set<std::string>& Features() {
    static std::set<std::string> features;
    return features;
}
inline bool FeatureListed(const char* token) { return Features().count(token) > 0; }

inline test_support::RecordingSound*& PlatformSound() {
    static test_support::RecordingSound* sound = nullptr;
    return sound;
}
inline SoundImplementation* CreatePlatformSound() { return PlatformSound(); }
inline void ReleasePlatformSound() {}
inline const dr_sound_platform_t* RecordingPlatform() {
    static const dr_sound_platform_t platform = {CreatePlatformSound, ReleasePlatformSound};
    return &platform;
}

// Little-endian bytes.
inline void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; i++) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
inline void Put16(std::string* out, uint16_t value) {
    out->push_back(static_cast<char>(value & 0xff));
    out->push_back(static_cast<char>(value >> 8));
}

// How a WAV file is built; the defaults give a canonical 16-bit stereo 44100 Hz file whose
// header announces exactly the sample bytes that follow.
struct WaveShape {
    uint16_t channels = 2;
    uint32_t sample_rate = 44100;
    uint16_t bits = 16;
    uint32_t sample_bytes = 17640;      // bytes of samples written
    int64_t announced = -1;             // the header's data size; -1: sample_bytes
    uint32_t fmt_length = 16;
    bool pad_fmt = true;                // the fmt chunk really has fmt_length bytes
    std::string riff = "RIFF";
    std::string fmt = "fmt ";
    std::string data_tag = "data";
    std::string chunk_before_data;      // a whole chunk written between fmt and data
};

inline std::string Wave(const WaveShape& shape) {
    std::string out = shape.riff;
    Put32(&out, 36 + shape.sample_bytes);
    out += "WAVE";
    out += shape.fmt;
    Put32(&out, shape.fmt_length);
    Put16(&out, 1);
    Put16(&out, shape.channels);
    Put32(&out, shape.sample_rate);
    const uint32_t block = shape.channels * (shape.bits / 8);
    Put32(&out, shape.sample_rate * block);
    Put16(&out, static_cast<uint16_t>(block));
    Put16(&out, shape.bits);
    for (uint32_t i = 16; shape.pad_fmt && i < shape.fmt_length; i++) out.push_back('\0');
    out += shape.chunk_before_data;
    out += shape.data_tag;
    Put32(&out, shape.announced < 0 ? shape.sample_bytes : static_cast<uint32_t>(shape.announced));
    for (uint32_t i = 0; i < shape.sample_bytes; i++) out.push_back(static_cast<char>(i * 7 + 3));
    return out;
}

inline void AddFile(const std::string& path, const std::string& content) {
    test_support::MemoryFileTable& table = test_support::MemoryFiles();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.files[path] = content;
}

// Every test starts from an empty sound table and channel table, at time 1000 ms, with the
// recording implementation installed as the platform's.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->RecordMessages()
            .Set(&dr_api_t::DR_GetTime, FakeTime)
            .Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed)
            .Fill(DRI_FillAudioTable);
        test_support::UseMemoryFiles(*engine_);
        Features().clear();
        Clock() = 1000;
        DRI_Engine.developer_mode = false;
        DRI_FeatureFlags.reference_counting = true;
        DRI_FeatureFlags.print_reference_count_changes = false;
        PlatformSound() = &sound_;
        DRI_SetSoundPlatform(RecordingPlatform());
        DRI_SOUNDS_ResetAudioState();
        ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
        sound_.calls.clear();
        test_support::ClearMessages();
    }

    void TearDown() override {
        DRI_SOUNDS_ResetSounds();
        DRI_SOUNDS_ReleaseImplementation();
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ResetAudioState();
        DRI_Engine.developer_mode = false;
        DRI_FeatureFlags.reference_counting = true;
        PlatformSound() = nullptr;
        engine_.reset();
    }

    test_support::RecordingSound sound_;
    std::optional<test_support::TestEngine> engine_;
};

}  // namespace audio_test
