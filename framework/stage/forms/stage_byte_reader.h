// A bounds-checked reader over a block of stage data (a container segment): every read stays
// within the block and a read past its end fails, leaving the reader marked failed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/buffer.h"
#include "engine/core/string.h"

class StageByteReader {
public:
    StageByteReader(const uint8_t* data, int32_t size);

    bool ReadUInt8(uint8_t* out);
    bool ReadUInt16(uint16_t* out);
    bool ReadInt32(int32_t* out);
    bool ReadUInt32(uint32_t* out);
    // A finite float; not-a-number and infinities fail as broken data.
    bool ReadFloat(float* out);
    bool ReadFloats(float* out, int count);
    // A NUL-terminated string; false when no NUL comes before the end. At most max_keep
    // characters are kept.
    bool ReadString(String* out, int max_keep = 2047);
    // The string in place (points into the data); false when no NUL comes before the end.
    bool ReadStringInPlace(const char** out);
    // True when the next string equals the text; consumes it when it does.
    bool ExpectString(const char* text);
    bool Skip(int32_t bytes);
    // Whether count items of at least item_size bytes each could still follow.
    bool CanHold(int64_t count, int32_t item_size) const;

    int32_t Remaining() const { return size_ - position_; }
    bool AtEnd() const { return position_ >= size_; }
    bool Failed() const { return failed_; }
    int32_t Position() const { return position_; }
    // A buffer view of the unread bytes for readers of engine forms (key values, commands);
    // SyncFrom takes back how far such a reader got.
    dr_buffer_t* View();
    void SyncFromView();

private:
    bool Need(int32_t bytes);
    const uint8_t* data_;
    int32_t size_;
    int32_t position_ = 0;
    bool failed_ = false;
    dr_buffer_t view_{};
};
