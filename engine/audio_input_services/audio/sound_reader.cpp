// The sound file reader: WAV headers and samples, the hand-over to the sound implementation
// and the data cursor through which an implementation reads PCM bytes.
#include "engine/audio_input_services/audio/sound_reader.h"

#include <cstring>

#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/core/engine_state.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"

namespace {

// Samples are read in pieces of this size, so that a header announcing more than the file
// holds never makes the reader reserve it.
constexpr size_t kReadPiece = 64 * 1024;

uint32_t ReadU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t ReadU16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

const char* FileName(dr_file_t* file) { return file && file->path ? file->path : ""; }

bool EndsWith(const char* path, const char* ending) {
    const size_t length = strlen(path);
    return length >= 4 && memcmp(path + length - 4, ending, 4) == 0;
}

dr_sound_data_t* NewData() {
    dr_sound_data_t* data = new dr_sound_data_t();
    data->kind = DRI_SOUND_DATA_EXTERNAL;
    return data;
}

// Reads up to wanted bytes after the header into the samples; fewer when the file ends first.
void ReadSamples(std::vector<uint8_t>* samples, uint32_t wanted, dr_file_t* file) {
    samples->clear();
    size_t total = 0;
    while (total < wanted) {
        const size_t piece = wanted - total < kReadPiece ? wanted - total : kReadPiece;
        samples->resize(total + piece);
        const size_t got = dr->fs->DR_FileSystem_ReadFile(samples->data() + total, piece, file);
        total += got;
        if (got < piece) break;
    }
    samples->resize(total);
}

}  // namespace

void DRI_SOUNDS_FreeData(dr_sound_data_t* data) { delete data; }

bool DRI_SOUNDS_ReadWave(dr_sound_data_t* data, dr_file_t* file) {
    uint8_t header[DRI_WAV_HEADER_SIZE] = {};
    const size_t header_bytes = dr->fs->DR_FileSystem_ReadFile(header, sizeof(header), file);
    if (memcmp(header, "RIFF", 4) != 0) {
        SERVICE_POPUP(2, "SoundReader - PCM: invalid header (RIFF) in file '%s'.", FileName(file));
        return false;
    }
    if (memcmp(header + 12, "fmt ", 4) != 0) {
        SERVICE_POPUP(2, "SoundReader - PCM: invalid header (fmt ) in file '%s'.", FileName(file));
        return false;
    }
    if (memcmp(header + 36, "data", 4) != 0 && memcmp(header + 36, "DATA", 4) != 0) {
        SERVICE_POPUP(2, "SoundReader - PCM: invalid header (DATA) in file '%s'.", FileName(file));
        return false;
    }
    if (ReadU32(header + 16) != 16) {
        SERVICE_POPUP(2, "SoundReader - PCM: sample bit count is not 16 in file '%s'.", FileName(file));
        return false;
    }
    // The fields are all there, but the file ends inside the data size.
    if (header_bytes < sizeof(header)) {
        SERVICE_POPUP(2, "SoundReader - PCM: header cut short in file '%s'.", FileName(file));
        return false;
    }
    const int32_t channels = ReadU16(header + 22);
    const int32_t byte_rate = static_cast<int32_t>(ReadU32(header + 28));
    const int32_t bytes_per_sample = ReadU16(header + 34) / 8;
    const uint32_t announced = ReadU32(header + 40);
    data->channels = channels;
    data->kind = DRI_SOUND_DATA_PCM;
    data->bytes_per_sample = bytes_per_sample;
    data->sample_rate = bytes_per_sample != 0 && channels != 0 ? byte_rate / bytes_per_sample / channels : 0;

    // Only the bytes really in the file are kept; the data size then says what was read.
    ReadSamples(&data->samples, announced, file);
    const uint32_t present = static_cast<uint32_t>(data->samples.size());
    data->data_size = static_cast<int32_t>(present);
    if (present != announced) {
        SERVICE_LOG(1, "SoundReader - PCM: data size %u beyond the end of file '%s', %u bytes read.", announced,
                  FileName(file), present);
    }
    return true;
}

bool DRI_SOUNDS_OpenFile(dr_sound_t* sound, const char* path) {
    SoundImplementation* implementation = DRI_SOUNDS_GetImplementation();
    if (!implementation || DRI_SOUNDS_IsDisabled()) return true;
    if (!sound || !path) return false;

    dr_sound_data_t* data = nullptr;
    if (implementation->GetPreferredFileExtension()) {
        data = NewData();
    } else {
        dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "r");
        if (!file) return false;
        if (EndsWith(path, ".ogg")) {
            SERVICE_POPUP(2, "Sound Reader: the target platform does not support Vorbis format.");
        } else if (EndsWith(path, ".wav")) {
            data = NewData();
            if (!DRI_SOUNDS_ReadWave(data, file)) {
                DRI_SOUNDS_FreeData(data);
                data = nullptr;
            }
        } else {
            data = NewData();
        }
        dr->fs->DR_FileSystem_CloseFile(file);
        if (!data) return false;
    }

    // A record the slot still holds (loaded again without a release in between) goes first.
    if (sound->data) {
        implementation->ReleaseSoundBuffer(sound);
        DRI_SOUNDS_FreeData(sound->data);
        DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
        sound->data = nullptr;
        sound->loaded = 0;
        DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    }
    if (!implementation->CreateSoundBuffer(sound, data, path)) {
        DRI_SOUNDS_FreeData(data);
        return false;
    }
    // What the table's readers see (the memory estimate walks it on any thread) changes under
    // the table's lock.
    DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    if (data->kind == DRI_SOUND_DATA_SIZED) sound->data_length = data->data_size;
    else if (data->kind == DRI_SOUND_DATA_PCM) sound->data_length = static_cast<int32_t>(data->samples.size());
    if (sound->duration == 0.0f && data->bytes_per_sample != 0 && data->sample_rate != 0 && data->channels != 0) {
        sound->duration = static_cast<float>(sound->data_length) / static_cast<float>(data->bytes_per_sample) /
                          static_cast<float>(data->sample_rate) / static_cast<float>(data->channels);
    }
    if (DRI_Engine.developer_mode) {
        const int32_t stamp = DRI_GetFileStamp(path);
        if (stamp != 0) sound->file_stamp = stamp;
    }
    sound->data = data;
    sound->loaded = 1;
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    return true;
}

dr_sound_data_cursor_t DRI_SOUNDS_OpenDataCursor(dr_sound_data_t* data) {
    dr_sound_data_cursor_t cursor{nullptr, data};
    if (data && data->kind == DRI_SOUND_DATA_PCM) cursor.position = new uint64_t(0);
    return cursor;
}

uint64_t DRI_SOUNDS_ReadDataCursor(dr_sound_data_cursor_t* cursor, void* destination, uint64_t max_bytes) {
    if (!cursor || !cursor->data || !cursor->position || cursor->data->kind != DRI_SOUND_DATA_PCM) return 0;
    const uint64_t size = cursor->data->samples.size();
    const uint64_t position = *cursor->position;
    if (position >= size) return 0;
    const uint64_t count = max_bytes < size - position ? max_bytes : size - position;
    if (count) memcpy(destination, cursor->data->samples.data() + position, count);
    *cursor->position = position + count;
    return count;
}

void DRI_SOUNDS_RewindDataCursor(dr_sound_data_cursor_t* cursor) {
    if (cursor && cursor->position) *cursor->position = 0;
}

void DRI_SOUNDS_CloseDataCursor(dr_sound_data_cursor_t* cursor) {
    if (!cursor) return;
    delete cursor->position;
    cursor->position = nullptr;
    cursor->data = nullptr;
}
