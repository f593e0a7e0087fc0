// A read-only engine file over a fuzz input's bytes, positioned like a native stream, for the
// targets whose readers take an open file.
#pragma once

#include <cstdint>
#include <cstring>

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

}  // namespace fuzz_support
