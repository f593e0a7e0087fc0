// Reading and writing the little-endian bytes of one binary container segment, as the model
// and animation containers lay them out: 32-bit integers and floats, single bytes and texts
// ending in NUL. Reading is bounds-checked: nothing is read past the segment, and a short read
// or a text without its NUL marks the reader failed and gives zeros and empty texts from then on.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/string.h"
#include "engine/data/binary_container.h"

struct SegmentReader {
    const uint8_t* data;
    int32_t size;
    int32_t position = 0;
    bool failed = false;

    explicit SegmentReader(const BinaryContainerSegment* segment)
        : data(segment ? segment->data : nullptr), size(segment && segment->data ? segment->data_size : 0) {}

    int32_t Remaining() const { return size - position; }
    bool Read(void* out, int32_t bytes) {
        if (failed || bytes < 0 || Remaining() < bytes) {
            failed = true;
            memset(out, 0, static_cast<size_t>(bytes > 0 ? bytes : 0));
            return false;
        }
        memcpy(out, data + position, static_cast<size_t>(bytes));
        position += bytes;
        return true;
    }
    int32_t Int() {
        int32_t value = 0;
        Read(&value, 4);
        return value;
    }
    float Float() {
        float value = 0;
        Read(&value, 4);
        return value;
    }
    uint8_t Byte() {
        uint8_t value = 0;
        Read(&value, 1);
        return value;
    }
    // A text up to its NUL, of which at most max_length bytes are kept.
    String Text(int32_t max_length = INT32_MAX) {
        if (failed || !data) return String("");
        const void* end = memchr(data + position, 0, static_cast<size_t>(Remaining()));
        if (!end) {
            failed = true;
            return String("");
        }
        const int32_t length = static_cast<int32_t>(static_cast<const uint8_t*>(end) - (data + position));
        String text(reinterpret_cast<const char*>(data + position));
        if (length > max_length) text = text.Substring(0, max_length);
        position += length + 1;
        return text;
    }
};

inline void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + bytes);
}
inline void AppendText(std::vector<uint8_t>* out, const char* text) {
    AppendBytes(out, text ? text : "", strlen(text ? text : "") + 1);
}
inline void AppendInt(std::vector<uint8_t>* out, int32_t value) { AppendBytes(out, &value, 4); }
inline void AppendFloat(std::vector<uint8_t>* out, float value) { AppendBytes(out, &value, 4); }
