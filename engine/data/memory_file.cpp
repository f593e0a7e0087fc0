// A file held in memory: the object behind "mem://" files and behind the save mount's
// pending writes. Its buffer grows in steps of 256 bytes.
#include "engine/data/memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace DRFileSystem {

namespace {

const int64_t kGrowthStep = 256;

}  // namespace

MemoryFile::MemoryFile(int scheme_index, bool writable)
    : File(scheme_index, writable, 0), data(nullptr), capacity(0), length(0), position(0) {}

MemoryFile::~MemoryFile() { free(data); }

int64_t MemoryFile::GrowthCapacity(int64_t needed) {
    if (needed <= 0) return kGrowthStep;
    if (needed > INT64_MAX - kGrowthStep) return -1;
    return (needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
}

bool MemoryFile::Reallocate(int64_t new_capacity, int64_t keep) {
    if (new_capacity <= 0 || static_cast<uint64_t>(new_capacity) > SIZE_MAX) return false;
    uint8_t* buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(new_capacity)));
    if (!buffer) return false;
    if (keep > 0 && data) memcpy(buffer, data, static_cast<size_t>(keep));
    free(data);
    data = buffer;
    capacity = new_capacity;
    return true;
}

int MemoryFile::Flush() { return 0; }

int MemoryFile::GetNativeHandle(int64_t*) { return -1; }

int64_t MemoryFile::GetPosition() { return position; }

size_t MemoryFile::Read(void* destination, size_t byte_count) {
    if (!destination || position >= length) return 0;
    uint64_t left = static_cast<uint64_t>(length - position);
    size_t count = byte_count < left ? byte_count : static_cast<size_t>(left);
    memcpy(destination, data + position, count);
    position += static_cast<int64_t>(count);
    return count;
}

int MemoryFile::Seek(int32_t offset, int origin) {
    int64_t target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = position + offset; break;
        case 2: target = length + offset; break;
        default: return -1;
    }
    position = (target < 0 || target > length) ? length : target;
    return 0;
}

size_t MemoryFile::Write(const void* source, size_t byte_count) {
    if (!source || !writable) return 0;
    if (byte_count == 0) return 0;
    if (static_cast<uint64_t>(byte_count) > static_cast<uint64_t>(INT64_MAX - position)) return 0;
    int64_t end = position + static_cast<int64_t>(byte_count);
    if (capacity - position < static_cast<int64_t>(byte_count)) {
        if (!Reallocate(GrowthCapacity(end), length)) return 0;
    }
    memcpy(data + position, source, byte_count);
    position = end;
    if (position > length) length = position;
    return byte_count;
}

bool MemoryFile::SetData(const void* source, int64_t byte_count, bool rewind) {
    if (!source || byte_count < 0) byte_count = 0;
    free(data);
    data = nullptr;
    capacity = 0;
    size = length = position = 0;
    if (!Reallocate(GrowthCapacity(byte_count), 0)) return false;
    if (byte_count > 0) memcpy(data, source, static_cast<size_t>(byte_count));
    size = length = byte_count;
    position = rewind ? 0 : length;
    return true;
}

bool MemoryFile::LoadFromFile(File* other, bool rewind) {
    if (!other || other->size < 0) return false;
    free(data);
    data = nullptr;
    capacity = 0;
    size = length = position = 0;
    if (!Reallocate(GrowthCapacity(other->size), 0)) return false;
    size_t wanted = static_cast<size_t>(other->size);
    size_t got = wanted > 0 ? other->Read(data, wanted) : 0;
    size = length = static_cast<int64_t>(got);
    position = rewind ? 0 : length;
    return got == wanted;
}

void MemoryFile::Reopen(int new_scheme_index, int kind) {
    scheme_index = new_scheme_index;
    switch (kind) {
        case DRI_FILE_KIND_WRITE:
        case DRI_FILE_KIND_CREATE_NEW:
            size = length = position = 0;
            writable = true;
            break;
        case DRI_FILE_KIND_READ:
            size = length;
            writable = false;
            position = 0;
            break;
        default:
            size = length;
            writable = true;
            position = length;
            break;
    }
}

}  // namespace DRFileSystem
