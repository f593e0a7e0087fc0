// Byte buffers handed between writers, readers and services, and the engine's
// compressed block: a 12-byte "Drbc" header in front of a zlib stream.
#include "engine/core/buffer.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/formatted_text.h"

namespace {

const uint8_t kMagic[4] = {'D', 'r', 'b', 'c'};
const uint32_t kHeaderSize = 12;
// Room the packer gets beyond the input size.
const uint32_t kPackSlack = 512;
// The largest expansion a deflate stream can produce (maximum-length matches throughout).
const uint64_t kMaxInflateRatio = 1032;

}  // namespace

dr_buffer_t* DR_CreateBuffer(int32_t size) {
    dr_buffer_t* buffer = static_cast<dr_buffer_t*>(malloc(sizeof(dr_buffer_t)));
    if (!buffer) return nullptr;
    buffer->data = nullptr;
    buffer->length = 0;
    buffer->capacity = 0;
    buffer->read_position = 0;
    buffer->byte_swap = 0;
    buffer->fixed_storage = 0;
    if (size > 0) {
        buffer->data = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
        if (buffer->data) {
            buffer->capacity = size;
            buffer->read_position = size;
        }
    }
    return buffer;
}

void DR_ReleaseBuffer(dr_buffer_t* buffer) {
    if (!buffer) return;
    free(buffer->data);
    free(buffer);
}

dr_buffer_t* DR_Compress(const void* data, uint32_t size) {
    if (!data || size == 0) return nullptr;
    // The block's allocation must fit a signed 32-bit capacity.
    if (size > static_cast<uint32_t>(INT32_MAX) - (kHeaderSize + kPackSlack)) return nullptr;

    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(size + kHeaderSize + kPackSlack));
    if (!buffer) return nullptr;
    if (!buffer->data) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }

    memcpy(buffer->data, kMagic, sizeof(kMagic));
    uLongf packed = size + kPackSlack;
    int result = compress2(buffer->data + kHeaderSize, &packed,
                           static_cast<const Bytef*>(data), size, 9);
    if (result != Z_OK) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }
    DRI_WriteLittleEndian32(buffer->data + 4, size);
    DRI_WriteLittleEndian32(buffer->data + 8, static_cast<uint32_t>(packed));
    buffer->capacity = static_cast<int32_t>(kHeaderSize + packed);
    return buffer;
}

bool DR_IsCompressed(const void* data, uint32_t size) {
    if (!data || size <= kHeaderSize) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (memcmp(bytes, kMagic, sizeof(kMagic)) != 0) return false;
    return DRI_ReadLittleEndian32(bytes + 8) == size - kHeaderSize;
}

dr_buffer_t* DR_Decompress(const void* data, uint32_t size) {
    if (!DR_IsCompressed(data, size)) return nullptr;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t unpacked_size = DRI_ReadLittleEndian32(bytes + 4);
    uint32_t packed_size = DRI_ReadLittleEndian32(bytes + 8);
    // Sizes are signed 32-bit in the buffer; larger ones cannot be valid.
    if (unpacked_size > static_cast<uint32_t>(INT32_MAX)) return nullptr;
    // Deflate cannot expand data more than about 1032 times, so a larger claim is a lie;
    // refusing it up front keeps a tiny hostile block from reserving gigabytes.
    if (static_cast<uint64_t>(unpacked_size) > static_cast<uint64_t>(packed_size) * kMaxInflateRatio) return nullptr;

    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(unpacked_size));
    if (!buffer) return nullptr;
    if (unpacked_size > 0 && !buffer->data) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }

    uLongf inflated = unpacked_size;
    int result = uncompress(buffer->data, &inflated, bytes + kHeaderSize, packed_size);
    if (result != Z_OK || inflated != unpacked_size) {
        DR_ReleaseBuffer(buffer);
        return nullptr;
    }
    buffer->capacity = static_cast<int32_t>(unpacked_size);
    return buffer;
}

int BufferAppendFormat(dr_buffer_t* buffer, const char* format, ...) {
    if (!buffer || !format) return -1;

    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);

    int count = text.Length();
    if (count <= 0) return 0;

    int64_t needed = static_cast<int64_t>(buffer->length) + count;
    if (!buffer->fixed_storage && buffer->capacity < needed) {
        int64_t grown = 2 * needed;
        if (grown > INT32_MAX) return -1;
        uint8_t* storage = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(grown)));
        // On failure the old storage stays and nothing is written.
        if (!storage) return -1;
        buffer->data = storage;
        buffer->capacity = static_cast<int32_t>(grown);
    }
    memcpy(buffer->data + buffer->length, text.Text(), static_cast<size_t>(count));
    buffer->length = static_cast<int32_t>(needed);
    return count;
}
