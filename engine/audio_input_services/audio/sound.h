// The sound record (dr_sound_t, one slot of the engine's sound table) and the data record a
// loaded sound owns, with the cursor through which a sound implementation reads its PCM bytes.
#pragma once

#include <cstdint>
#include <vector>

enum { DRI_SOUND_SLOTS = 1024, DRI_SOUND_RESOURCE_KIND = 2 };

// Kinds of dr_sound_data_t.
enum : int32_t {
    DRI_SOUND_DATA_PCM = 0,       // PCM bytes held in samples
    DRI_SOUND_DATA_EXTERNAL = 1,  // nothing read; the implementation deals with the file itself
    DRI_SOUND_DATA_SIZED = 2,     // the implementation set data_size itself
};

// The decoded file of a loaded sound, owned by its dr_sound_t.
struct dr_sound_data_t {
    void* implementation_handle;   // the implementation's own buffer handle; owned by it
    std::vector<uint8_t> samples;  // PCM bytes for DRI_SOUND_DATA_PCM; empty otherwise
    int32_t kind;
    int32_t channels;
    int32_t data_size;             // bytes of sample data: the header's size, cut to the bytes in the file
    int32_t bytes_per_sample;
    int32_t sample_rate;
};

// Flag bits of dr_sound_t::flags.
enum : uint8_t {
    DRI_SOUND_GET_REFERENCE = 0x1,  // the one reference of DR_Audio_GetSound is held
    DRI_SOUND_PINNED = 0x2,         // the count reached the cap: it no longer counts every holder, so
                                    // releases leave it and the sound stays loaded for the run
};

// One slot of the sound table. The head matches the head of dr_bitmap_t (kind 2 here).
struct dr_sound_t {
    char* name;                 // private copy; null marks a free slot; '!' starts a placeholder
    int32_t name_hash;
    int32_t kind;               // DRI_SOUND_RESOURCE_KIND
    int32_t slot;
    int16_t references;
    int8_t applied_cache_mode;  // 0 when no data is loaded, else the mode that loaded it
    char* file_path;            // the file chosen by extension search; null until then
    int32_t file_stamp;         // developer mode: the file's modification value when opened
    uint8_t flags;
    float duration;             // seconds; 0 until known
    int32_t last_start_time;    // engine milliseconds when a channel last started the sound
    int32_t data_length;        // bytes of sample data held
    dr_sound_data_t* data;      // null when not loaded
    uint8_t loaded;             // 1 once opened and handed to the implementation
};

// A read position in one data record; does not own the record. Reads of a record that holds
// no PCM bytes answer 0.
struct dr_sound_data_cursor_t {
    uint64_t* position;         // present only for DRI_SOUND_DATA_PCM records
    dr_sound_data_t* data;
};

dr_sound_data_cursor_t DRI_SOUNDS_OpenDataCursor(dr_sound_data_t* data);
// Copies at most max_bytes from the position on and advances it; the bytes copied (0 at the end).
uint64_t DRI_SOUNDS_ReadDataCursor(dr_sound_data_cursor_t* cursor, void* destination, uint64_t max_bytes);
void DRI_SOUNDS_RewindDataCursor(dr_sound_data_cursor_t* cursor);
void DRI_SOUNDS_CloseDataCursor(dr_sound_data_cursor_t* cursor);
