// The sound file reader: which WAV files load and with what length and duration, the refusals
// with their messages, other formats left to the implementation, and the data cursor.
#include "engine/audio_input_services/audio/sound_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/audio_input_services/audio/audio_fixture.h"

namespace {

using audio_test::AddFile;
using audio_test::Wave;
using audio_test::WaveShape;
using test_support::MessageKind;
using test_support::Texts;

class SoundReaderTest : public audio_test::AudioTest {
protected:
    // A slot of the table to open files into.
    dr_sound_t* Slot(const char* name) {
        dr_sound_t* sound = DR_Audio_GetSoundWithCacheMode(name, DR_CACHE_NOTHING);
        EXPECT_NE(nullptr, sound);
        return sound;
    }
};

TEST_F(SoundReaderTest, CanonicalWavesLoadWithTheirExactDuration) {
    struct Case {
        const char* name;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        uint32_t bytes;
        const char* data_tag;
        float duration;
    } cases[] = {
        {"16-bit stereo 44100 Hz", 2, 44100, 16, 176400, "data", 176400.0f / 2 / 44100 / 2},
        {"an odd length", 2, 44100, 16, 17642, "data", 17642.0f / 2 / 44100 / 2},
        {"16-bit mono 22050 Hz", 1, 22050, 16, 22050, "data", 22050.0f / 2 / 22050 / 1},
        {"8-bit mono", 1, 8000, 8, 4000, "data", 4000.0f / 1 / 8000 / 1},
        {"the upper-case data tag", 2, 44100, 16, 400, "DATA", 400.0f / 2 / 44100 / 2},
        {"no samples", 2, 44100, 16, 0, "data", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveShape shape;
        shape.channels = c.channels;
        shape.sample_rate = c.rate;
        shape.bits = c.bits;
        shape.sample_bytes = c.bytes;
        shape.data_tag = c.data_tag;
        const std::string file = Wave(shape);
        AddFile("sfx/beep.wav", file);
        dr_sound_t* sound = Slot("sfx/beep");
        sound->duration = 0.0f;
        ASSERT_TRUE(DRI_SOUNDS_OpenFile(sound, "sfx/beep.wav"));
        ASSERT_NE(nullptr, sound->data);
        EXPECT_EQ(DRI_SOUND_DATA_PCM, sound->data->kind);
        EXPECT_EQ(c.channels, sound->data->channels);
        EXPECT_EQ(static_cast<int32_t>(c.bytes), sound->data->data_size);
        EXPECT_EQ(c.bits / 8, sound->data->bytes_per_sample);
        EXPECT_EQ(static_cast<int32_t>(c.rate), sound->data->sample_rate);
        EXPECT_EQ(static_cast<int32_t>(c.bytes), sound->data_length);
        EXPECT_EQ(file.substr(44), std::string(sound->data->samples.begin(), sound->data->samples.end()));
        EXPECT_EQ(c.duration, sound->duration);
        EXPECT_EQ(1, sound->loaded);
        EXPECT_TRUE(Texts(MessageKind::kPopup).empty());
        DRI_SOUNDS_ResetSounds();
    }
}

TEST_F(SoundReaderTest, RefusedFilesAreReportedWithTheirName) {
    WaveShape fmt18;
    fmt18.fmt_length = 18;
    WaveShape fmt18_field;  // the length says 18, the data tag still stands at offset 36
    fmt18_field.fmt_length = 18;
    fmt18_field.pad_fmt = false;
    WaveShape list;
    list.chunk_before_data = "LIST" + std::string("\x04\0\0\0", 4) + "INFO";
    WaveShape riff;
    riff.riff = "RIFX";
    WaveShape fmt;
    fmt.fmt = "fmt_";
    struct Case {
        const char* name;
        std::string content;
        const char* path;
        std::string popup;
    } cases[] = {
        {"an 18-byte fmt chunk", Wave(fmt18), "sfx/a.wav",
         "SoundReader - PCM: invalid header (DATA) in file 'sfx/a.wav'."},
        {"a fmt length of 18", Wave(fmt18_field), "sfx/a.wav",
         "SoundReader - PCM: sample bit count is not 16 in file 'sfx/a.wav'."},
        {"a LIST chunk before the data", Wave(list), "sfx/a.wav",
         "SoundReader - PCM: invalid header (DATA) in file 'sfx/a.wav'."},
        {"not RIFF", Wave(riff), "sfx/a.wav", "SoundReader - PCM: invalid header (RIFF) in file 'sfx/a.wav'."},
        {"no fmt chunk", Wave(fmt), "sfx/a.wav", "SoundReader - PCM: invalid header (fmt ) in file 'sfx/a.wav'."},
        {"shorter than a header", "RIFF", "sfx/a.wav", "SoundReader - PCM: invalid header (fmt ) in file 'sfx/a.wav'."},
        {"cut inside the data size", Wave(WaveShape()).substr(0, 42), "sfx/a.wav",
         "SoundReader - PCM: header cut short in file 'sfx/a.wav'."},
        {"an Ogg Vorbis file", "OggS", "sfx/a.ogg",
         "Sound Reader: the target platform does not support Vorbis format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        sound_.calls.clear();
        AddFile(c.path, c.content);
        dr_sound_t* sound = Slot("sfx/a");
        EXPECT_FALSE(DRI_SOUNDS_OpenFile(sound, c.path));
        EXPECT_EQ(nullptr, sound->data);
        EXPECT_EQ(0, sound->loaded);
        EXPECT_EQ(std::vector<std::string>{c.popup}, Texts(MessageKind::kPopup, 2));
        EXPECT_TRUE(sound_.Starting("CreateSoundBuffer").empty());
        EXPECT_EQ(0, test_support::MemoryFiles().open_files);
    }
}

// Sample bytes the header announces beyond the end of the file are cut to what is there.
TEST_F(SoundReaderTest, DataBeyondTheEndOfTheFileIsCutToTheBytesPresent) {
    struct Case {
        const char* name;
        uint32_t present;
        int64_t announced;
    } cases[] = {
        {"a short file", 1000, 4000},
        {"a size near the top of the range", 64, 0xffffffffLL},
        {"a size with the sign bit", 10, 0x80000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ClearMessages();
        WaveShape shape;
        shape.sample_bytes = c.present;
        shape.announced = c.announced;
        AddFile("sfx/cut.wav", Wave(shape));
        dr_sound_t* sound = Slot("sfx/cut");
        ASSERT_TRUE(DRI_SOUNDS_OpenFile(sound, "sfx/cut.wav"));
        EXPECT_EQ(c.present, sound->data->samples.size());
        EXPECT_EQ(static_cast<int32_t>(c.present), sound->data->data_size);
        EXPECT_EQ(static_cast<int32_t>(c.present), sound->data_length);
        EXPECT_EQ(static_cast<float>(c.present) / 2 / 44100 / 2, sound->duration);
        const std::string line = "SoundReader - PCM: data size " + std::to_string(c.announced) +
                                 " beyond the end of file 'sfx/cut.wav', " + std::to_string(c.present) +
                                 " bytes read.";
        EXPECT_EQ(std::vector<std::string>{line}, Texts(MessageKind::kLog, 1));
        DRI_SOUNDS_ResetSounds();
    }
}

TEST_F(SoundReaderTest, OtherFormatsAreLeftToTheImplementation) {
    AddFile("music/theme.mp3", "ID3 not read here");
    dr_sound_t* sound = Slot("music/theme");
    ASSERT_TRUE(DRI_SOUNDS_OpenFile(sound, "music/theme.mp3"));
    ASSERT_NE(nullptr, sound->data);
    EXPECT_EQ(DRI_SOUND_DATA_EXTERNAL, sound->data->kind);
    EXPECT_TRUE(sound->data->samples.empty());
    EXPECT_EQ(0.0f, sound->duration);
    EXPECT_EQ(std::vector<std::string>{"CreateSoundBuffer music/theme music/theme.mp3 kind 1"},
              sound_.Starting("CreateSoundBuffer"));

    // An implementation with a preferred extension gets every file unopened.
    sound_.preferred_extension = "caf";
    const int opens = test_support::MemoryFiles().open_calls;
    dr_sound_t* other = Slot("sfx/other");
    ASSERT_TRUE(DRI_SOUNDS_OpenFile(other, "sfx/other.wav"));
    EXPECT_EQ(DRI_SOUND_DATA_EXTERNAL, other->data->kind);
    EXPECT_EQ(opens, test_support::MemoryFiles().open_calls);
}

TEST_F(SoundReaderTest, ABufferTheImplementationRefusesLeavesTheSoundUnloaded) {
    AddFile("sfx/beep.wav", Wave(WaveShape()));
    sound_.creates_buffers = false;
    dr_sound_t* sound = Slot("sfx/beep");
    EXPECT_FALSE(DRI_SOUNDS_OpenFile(sound, "sfx/beep.wav"));
    EXPECT_EQ(nullptr, sound->data);
    EXPECT_EQ(0, sound->loaded);
    EXPECT_FALSE(DRI_SOUNDS_OpenFile(sound, "sfx/missing.wav"));
}

TEST_F(SoundReaderTest, ADurationTheImplementationSetIsKept) {
    AddFile("sfx/beep.wav", Wave(WaveShape()));
    sound_.duration_set = 3.5f;
    dr_sound_t* sound = Slot("sfx/beep");
    ASSERT_TRUE(DRI_SOUNDS_OpenFile(sound, "sfx/beep.wav"));
    EXPECT_EQ(3.5f, sound->duration);
}

TEST_F(SoundReaderTest, DeveloperModeKeepsTheFileStamp) {
    AddFile("sfx/beep.wav", Wave(WaveShape()));
    test_support::MemoryFiles().stamps["sfx/beep.wav"] = 12345;
    dr_sound_t* sound = Slot("sfx/beep");
    ASSERT_TRUE(DRI_SOUNDS_OpenFile(sound, "sfx/beep.wav"));
    EXPECT_EQ(0, sound->file_stamp);
    DRI_SOUNDS_ResetSounds();
    DRI_Engine.developer_mode = true;
    sound = Slot("sfx/beep");
    ASSERT_TRUE(DRI_SOUNDS_OpenFile(sound, "sfx/beep.wav"));
    EXPECT_EQ(12345, sound->file_stamp);
}

TEST_F(SoundReaderTest, TheCursorReadsThePcmBytesOnceUntilRewound) {
    dr_sound_data_t data{};
    data.kind = DRI_SOUND_DATA_PCM;
    data.samples = {1, 2, 3, 4, 5, 6, 7};
    dr_sound_data_cursor_t cursor = DRI_SOUNDS_OpenDataCursor(&data);
    uint8_t out[8] = {};
    EXPECT_EQ(3u, DRI_SOUNDS_ReadDataCursor(&cursor, out, 3));
    EXPECT_EQ(0, memcmp(out, "\1\2\3", 3));
    EXPECT_EQ(4u, DRI_SOUNDS_ReadDataCursor(&cursor, out, 8));  // past the end: what is left
    EXPECT_EQ(0, memcmp(out, "\4\5\6\7", 4));
    EXPECT_EQ(0u, DRI_SOUNDS_ReadDataCursor(&cursor, out, 8));
    DRI_SOUNDS_RewindDataCursor(&cursor);
    EXPECT_EQ(7u, DRI_SOUNDS_ReadDataCursor(&cursor, out, 8));
    DRI_SOUNDS_CloseDataCursor(&cursor);
    EXPECT_EQ(nullptr, cursor.position);
    EXPECT_EQ(nullptr, cursor.data);
    EXPECT_EQ(0u, DRI_SOUNDS_ReadDataCursor(&cursor, out, 8));

    // A record without PCM bytes reads nothing.
    dr_sound_data_t external{};
    external.kind = DRI_SOUND_DATA_EXTERNAL;
    external.samples = {1, 2};
    cursor = DRI_SOUNDS_OpenDataCursor(&external);
    EXPECT_EQ(nullptr, cursor.position);
    EXPECT_EQ(0u, DRI_SOUNDS_ReadDataCursor(&cursor, out, 8));
    DRI_SOUNDS_RewindDataCursor(&cursor);
    DRI_SOUNDS_CloseDataCursor(&cursor);
}

TEST_F(SoundReaderTest, DeprecatedOperationsAnswer555) {
    SoundImplementationNull null_sound;
    EXPECT_EQ(555, null_sound.DeprecatedA());
    EXPECT_EQ(std::vector<std::string>{"Calling deprecated Sound Imp method!"}, Texts(MessageKind::kPopup, 1));
    test_support::ClearMessages();
    EXPECT_EQ(555, null_sound.DeprecatedB());
    EXPECT_TRUE(Texts(MessageKind::kPopup).empty());
}

// The fuzz target's seeds: each file is read as the table says, and written to the directory
// named by WAV_SEED_DIR when it is set (WAV_SEED_DIR=fuzz/wav_reader_seeds).
TEST_F(SoundReaderTest, FuzzSeedsReadAsExpected) {
    WaveShape canonical;
    canonical.sample_bytes = 64;
    WaveShape upper = canonical;
    upper.data_tag = "DATA";
    WaveShape mono8 = canonical;
    mono8.channels = 1;
    mono8.bits = 8;
    WaveShape cut = canonical;
    cut.announced = 4000;
    WaveShape fmt18 = canonical;
    fmt18.fmt_length = 18;
    const std::string header_cut = Wave(canonical).substr(0, 42);
    WaveShape list = canonical;
    list.chunk_before_data = "LIST" + std::string("\x04\0\0\0", 4) + "INFO";
    const struct Seed {
        const char* file_name;
        std::string bytes;
        bool readable;
    } seeds[] = {
        {"canonical.wav", Wave(canonical), true}, {"upper_data.wav", Wave(upper), true},
        {"mono8.wav", Wave(mono8), true},         {"cut.wav", Wave(cut), true},
        {"fmt18.wav", Wave(fmt18), false},        {"list_chunk.wav", Wave(list), false},
        {"header_cut.wav", header_cut, false},
    };
    const char* directory = getenv("WAV_SEED_DIR");
    for (const Seed& seed : seeds) {
        AddFile("sfx/seed.wav", seed.bytes);
        dr_file_t* file = dr->fs->DR_FileSystem_OpenFile("sfx/seed.wav", "r");
        ASSERT_NE(nullptr, file);
        dr_sound_data_t data{};
        EXPECT_EQ(seed.readable, DRI_SOUNDS_ReadWave(&data, file)) << seed.file_name;
        dr->fs->DR_FileSystem_CloseFile(file);
        if (!directory) continue;
        const std::string path = std::string(directory) + "/" + seed.file_name;
        FILE* out = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out) << path;
        fwrite(seed.bytes.data(), 1, seed.bytes.size(), out);
        fclose(out);
    }
}

}  // namespace
