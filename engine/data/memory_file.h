// A file held in memory: the object behind "mem://" files and behind the save mount's
// pending writes. Its buffer grows in steps of 256 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data/file_system_backends.h"

namespace DRFileSystem {

class MemoryFile : public File {
public:
    // An empty file with no buffer.
    MemoryFile(int scheme_index, bool writable);
    ~MemoryFile() override;

    // The capacity that holds needed bytes: the next multiple of 256 (256 for 0).
    static int64_t GrowthCapacity(int64_t needed);

    int Flush() override;
    int GetNativeHandle(int64_t* data_offset) override;
    int64_t GetPosition() override;
    // Copies what is left from the position, at most byte_count bytes.
    size_t Read(void* destination, size_t byte_count) override;
    // A position beyond the length, or before the start, becomes the length; an unknown
    // origin keeps the position and gives -1.
    int Seek(int32_t offset, int origin) override;
    // Grows the buffer as needed. A file opened for reading takes no bytes.
    size_t Write(const void* source, size_t byte_count) override;

    const uint8_t* GetData() const { return data; }
    int64_t GetSize() const { return length; }
    // Replaces the content with a copy of byte_count bytes (none for a null source);
    // the position goes to 0 with rewind, else to the end. False when out of memory.
    bool SetData(const void* source, int64_t byte_count, bool rewind);
    // Replaces the content with the other file's whole content (other->size bytes read from
    // its position); true when all of it was read.
    bool LoadFromFile(File* other, bool rewind);
    // Prepares the file for a new opener: write empties it, read rewinds it read-only,
    // append puts the position at the end.
    void Reopen(int scheme_index, int kind);

    int64_t Capacity() const { return capacity; }

private:
    // Replaces the buffer with one of the given capacity holding the first keep bytes.
    bool Reallocate(int64_t new_capacity, int64_t keep);

    uint8_t* data;
    int64_t capacity;
    int64_t length;
    int64_t position;
};

}  // namespace DRFileSystem
