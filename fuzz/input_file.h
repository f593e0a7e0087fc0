// A read-only engine file over a fuzz input's bytes, positioned like a native stream, for the
// targets whose readers take an open file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"

namespace fuzz_support {

class InputFile : public DRFileSystem::File {
public:
    InputFile(const uint8_t* data, size_t size)
        : File(0, false, static_cast<int64_t>(size)), data_(data), size_(size) {}
    int Flush() override { return 0; }
    int GetNativeHandle(int64_t*) override { return -1; }
    int64_t GetPosition() override { return position_; }
    size_t Read(void* destination, size_t count) override {
        if (position_ >= static_cast<int64_t>(size_)) return 0;
        const size_t left = size_ - static_cast<size_t>(position_);
        if (count > left) count = left;
        if (count) memcpy(destination, data_ + position_, count);
        position_ += static_cast<int64_t>(count);
        return count;
    }
    int Seek(int32_t offset, int origin) override {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(size_);
        if (origin < 0 || origin > 2 || base + offset < 0) return -1;
        position_ = base + offset;
        return 0;
    }
    size_t Write(const void*, size_t) override { return 0; }

private:
    const uint8_t* data_;
    size_t size_;
    int64_t position_ = 0;
};

// The bytes every file of InputServices() reads: the current fuzz input.
struct Input {
    const uint8_t* data;
    size_t size;
};
inline Input& CurrentInput() {
    static Input input{nullptr, 0};
    return input;
}

inline dr_file_t* OpenInputFile(const char* path, const char* mode) {
    if (mode[0] != 'r') abort();
    const Input& input = CurrentInput();
    return new dr_file_t{strdup(path), static_cast<int64_t>(input.size), new InputFile(input.data, input.size)};
}
inline void CloseInputFile(dr_file_t* file) {
    delete file->file;
    free(file->path);
    delete file;
}
inline size_t ReadInputFile(void* destination, size_t count, dr_file_t* file) {
    return file->file->Read(destination, count);
}
inline int SeekInputFile(dr_file_t* file, int32_t offset, int origin) { return file->file->Seek(offset, origin); }

// A services table with the core's root slots and a file system that opens every path, for
// reading only, as the current input.
inline dr_api_t* InputServices() {
    static dr_file_system_api_t files = [] {
        dr_file_system_api_t table{};
        table.DR_FileSystem_OpenFile = OpenInputFile;
        table.DR_FileSystem_CloseFile = CloseInputFile;
        table.DR_FileSystem_ReadFile = ReadInputFile;
        table.DR_FileSystem_SeekFile = SeekInputFile;
        return table;
    }();
    static dr_api_t services = [] {
        dr_api_t table{};
        DRI_FillCoreRootSlots(&table);
        table.fs = &files;
        return table;
    }();
    return &services;
}

}  // namespace fuzz_support
