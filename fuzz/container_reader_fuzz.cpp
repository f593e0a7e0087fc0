// Fuzz target for the container readers: any bytes, read from memory (in place and copied)
// and as a file, must be refused or give segments that lie inside the image, the same
// segments in place and copied, and segments that write and read back unchanged.
//
// The engine's log stays quiet while it runs.
// Seeds are small containers written by the container tests (CONTAINER_SEED_DIR=fuzz/container_reader_seeds).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/binary_container.h"
#include "engine/data/file_system.h"

namespace {

const uint8_t* g_input = nullptr;
size_t g_input_size = 0;

// The one readable file: the input bytes, positioned like a native stream.
class InputFile : public DRFileSystem::File {
public:
    InputFile() : File(0, false, static_cast<int64_t>(g_input_size)) {}
    int Flush() override { return 0; }
    int GetNativeHandle(int64_t*) override { return -1; }
    int64_t GetPosition() override { return position_; }
    size_t Read(void* destination, size_t count) override {
        if (position_ >= static_cast<int64_t>(g_input_size)) return 0;
        const size_t left = g_input_size - static_cast<size_t>(position_);
        if (count > left) count = left;
        if (count) memcpy(destination, g_input + position_, count);
        position_ += static_cast<int64_t>(count);
        return count;
    }
    int Seek(int32_t offset, int origin) override {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(g_input_size);
        if (origin < 0 || origin > 2 || base + offset < 0) return -1;
        position_ = base + offset;
        return 0;
    }
    size_t Write(const void*, size_t) override { return 0; }

private:
    int64_t position_ = 0;
};

dr_file_t* OpenInput(const char* path, const char* mode) {
    if (strcmp(path, "res://input.bin") != 0 || mode[0] != 'r') return nullptr;
    InputFile* file = new InputFile();
    return new dr_file_t{nullptr, file->size, file};
}

void CloseInput(dr_file_t* file) {
    delete file->file;
    delete file;
}

size_t ReadInput(void* destination, size_t count, dr_file_t* file) { return file->file->Read(destination, count); }
int SeekInput(dr_file_t* file, int32_t offset, int origin) { return file->file->Seek(offset, origin); }
int Quiet(int, const char* format, ...) { return format ? 1 : 0; }

dr_file_system_api_t MakeFileSystem() {
    dr_file_system_api_t fs = {};
    fs.DR_FileSystem_OpenFile = OpenInput;
    fs.DR_FileSystem_CloseFile = CloseInput;
    fs.DR_FileSystem_ReadFile = ReadInput;
    fs.DR_FileSystem_SeekFile = SeekInput;
    return fs;
}

dr_file_system_api_t g_fs = MakeFileSystem();

dr_api_t MakeApi() {
    dr_api_t api = {};
    api.fs = &g_fs;
    api.DR_Popup = Quiet;
    api.DR_Log = Quiet;
    return api;
}

dr_api_t g_api = MakeApi();

struct Entry {
    std::string name;
    std::string data;
    bool operator==(const Entry& other) const { return name == other.name && data == other.data; }
};

std::vector<Entry> Entries(const BinaryContainer& container) {
    std::vector<Entry> entries;
    for (int i = 0; i < container.GetSegmentCount(); i++) {
        const BinaryContainerSegment* segment = container.GetSegmentAt(i);
        if (segment->data_size < 0 || (segment->data_size > 0 && !segment->data)) abort();
        entries.push_back({segment->name.c_str(), std::string(reinterpret_cast<const char*>(segment->data),
                                                             static_cast<size_t>(segment->data_size))});
    }
    return entries;
}

bool Inside(const dr_buffer_t* buffer, const BinaryContainerSegment* segment) {
    const uint8_t* data = segment->data;
    if (segment->data_size == 0) return true;
    return data >= buffer->data && data + segment->data_size <= buffer->data + buffer->length;
}

// Whatever a reader keeps must write and read back unchanged (compressed too, when asked:
// compressing is slow next to reading).
void CheckRoundTrip(const BinaryContainer& container, bool with_compressed) {
    const std::vector<Entry> entries = Entries(container);
    BinaryContainer writer;
    for (const Entry& entry : entries) {
        if (!writer.AddSegment(entry.name.c_str(), entry.data.data(), static_cast<int32_t>(entry.data.size()), false)) {
            abort();
        }
    }
    for (int compress = 0; compress < (with_compressed ? 2 : 1); compress++) {
        dr_buffer_t* saved = writer.SaveToBuffer(compress != 0);
        if (!saved) abort();
        BinaryContainer again;
        if (!again.LoadFromBuffer(saved, 0) || !(Entries(again) == entries)) abort();
        again.Close();
        DR_ReleaseBuffer(saved);
    }
    writer.Close();
}

}  // namespace


// Runs once before the first input: the engine's own log and popups stay quiet and the
// harness's services table is installed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    dr = &g_api;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    g_input = data;
    g_input_size = size;

    // Exactly sized storage, so any read past the image is caught.
    dr_buffer_t* image = DR_CreateBuffer(static_cast<int32_t>(size));
    if (!image) return 0;
    if (size) memcpy(image->data, data, size);
    image->length = static_cast<int32_t>(size);
    image->read_position = 0;

    BinaryContainer in_place;
    const bool read_in_place = in_place.LoadFromBuffer(image, 1);
    std::vector<Entry> entries;
    if (read_in_place) {
        entries = Entries(in_place);
        const dr_buffer_t* held = in_place.input_buffer ? in_place.input_buffer : image;
        for (int i = 0; i < in_place.GetSegmentCount(); i++) {
            if (!Inside(held, in_place.GetSegmentAt(i))) abort();
        }
    }

    image->read_position = 0;
    BinaryContainer copied;
    if (copied.LoadFromBuffer(image, 0) != read_in_place) abort();
    if (read_in_place && !(Entries(copied) == entries)) abort();
    in_place.Close();
    DR_ReleaseBuffer(image);  // the copy must not depend on it
    if (read_in_place) {
        if (!(Entries(copied) == entries)) abort();
        CheckRoundTrip(copied, true);
    }
    copied.Close();

    // The file reader skips line feeds and stops names at carriage returns, so it may
    // keep other names than the memory reader.
    BinaryContainer from_file;
    if (from_file.LoadFromFile("res://input.bin")) CheckRoundTrip(from_file, false);
    if (from_file.file) abort();
    from_file.Close();
    return 0;
}
