// Fuzz target for the WAV reader: any bytes given as a ".wav" file must be refused or read into
// a record whose samples are exactly the bytes after the 44-byte header, never more than the
// file holds, and which the data cursor reads back whole in pieces of any size.
//
// The engine's log stays quiet while it runs.
// Seeds are small WAV files written by the sound reader tests (WAV_SEED_DIR=fuzz/wav_reader_seeds).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio_input_services/audio/sound_reader.h"
#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/file_system.h"
#include "fuzz/input_file.h"

// Runs once before the first input: the engine's own log and popups stay quiet.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = fuzz_support::InputServices();
    fuzz_support::CurrentInput() = {data, size};
    dr_file_t* file = fuzz_support::OpenInputFile("res://fuzz.wav", "r");
    dr_sound_data_t record{};
    const bool read = DRI_SOUNDS_ReadWave(&record, file);
    fuzz_support::CloseInputFile(file);
    if (!read) return 0;
    if (size < DRI_WAV_HEADER_SIZE || record.kind != DRI_SOUND_DATA_PCM) abort();
    const size_t samples = record.samples.size();
    if (samples > size - DRI_WAV_HEADER_SIZE || static_cast<size_t>(record.data_size) != samples) abort();
    if (samples && memcmp(record.samples.data(), data + DRI_WAV_HEADER_SIZE, samples) != 0) abort();

    // The cursor gives every byte once, in pieces whose sizes come from the input.
    dr_sound_data_cursor_t cursor = DRI_SOUNDS_OpenDataCursor(&record);
    std::vector<uint8_t> copy;
    uint8_t piece[257];
    for (size_t i = 0;; i++) {
        const uint64_t want = 1 + (size ? data[i % size] : 0);
        const uint64_t got = DRI_SOUNDS_ReadDataCursor(&cursor, piece, want);
        if (got > want) abort();
        if (got == 0) break;
        copy.insert(copy.end(), piece, piece + got);
    }
    if (copy != record.samples) abort();
    DRI_SOUNDS_RewindDataCursor(&cursor);
    if (samples && DRI_SOUNDS_ReadDataCursor(&cursor, piece, 1) != 1) abort();
    DRI_SOUNDS_CloseDataCursor(&cursor);
    return 0;
}
