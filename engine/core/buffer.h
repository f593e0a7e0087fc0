// Byte buffers handed between writers, readers and services, and the engine's
// compressed block: a 12-byte "Drbc" header in front of a zlib stream.
#pragma once

#include <cstdint>

// A buffer handed out with content (DR_CreateBuffer filled by its caller,
// DR_Compress, DR_Decompress) carries the content size in capacity, with
// length 0. A buffer being written appends at data + length; a buffer being
// parsed reads from data + read_position up to length.
struct dr_buffer_t {
    uint8_t* data;          // system allocator storage, or null
    int32_t length;         // bytes written, or valid bytes when parsing
    int32_t capacity;       // bytes allocated (content size when handed out)
    int32_t read_position;  // next byte to read
    uint8_t byte_swap;      // multi-byte integers are stored byte-swapped
    uint8_t fixed_storage;  // writers never reallocate; the owner leaves room
};

// A new buffer of size bytes (not cleared), capacity and read position both
// size. No storage for size <= 0; a failed allocation also gives a record
// without storage (capacity 0). Null only when the record itself can't be made.
dr_buffer_t* DR_CreateBuffer(int32_t size);

// Frees the storage and the record (both from the system allocator, as
// DR_CreateBuffer makes them); null is ignored. Not for buffers over storage
// they do not own.
void DR_ReleaseBuffer(dr_buffer_t* buffer);

// Packs size bytes into a compressed block (content size in capacity).
// Null for null data, size 0, a size too large for the block, or any failure.
dr_buffer_t* DR_Compress(const void* data, uint32_t size);

// True when data holds exactly one compressed block: more than 12 bytes, the
// magic, and a stored stream size equal to size - 12.
bool DR_IsCompressed(const void* data, uint32_t size);

// Unpacks a compressed block (content size in capacity); null when the block
// is malformed or the stream does not inflate to exactly the stored size.
dr_buffer_t* DR_Decompress(const void* data, uint32_t size);

// Appends printf-style text at data + length without a terminator and
// returns the number of characters appended. Unless fixed_storage is set, a
// buffer without room grows to 2 x (length + appended). Returns -1, leaving
// the buffer as it was, when it cannot grow.
int BufferAppendFormat(dr_buffer_t* buffer, const char* format, ...);

// Little-endian 32-bit fields of the engine's file formats, independent of the host order.
inline void DRI_WriteLittleEndian32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t DRI_ReadLittleEndian32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}
