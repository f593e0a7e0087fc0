// The bounds-checked reader of stage data.
#include "framework/stage/forms/stage_byte_reader.h"

#include <cmath>
#include <cstring>
#include <string>

StageByteReader::StageByteReader(const uint8_t* data, int32_t size)
    : data_(data), size_(data && size > 0 ? size : 0) {}

bool StageByteReader::Need(int32_t bytes) {
    if (failed_ || bytes < 0 || bytes > size_ - position_) {
        failed_ = true;
        return false;
    }
    return true;
}

bool StageByteReader::ReadUInt8(uint8_t* out) {
    if (!Need(1)) return false;
    *out = data_[position_++];
    return true;
}

bool StageByteReader::ReadUInt16(uint16_t* out) {
    if (!Need(2)) return false;
    *out = static_cast<uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
    position_ += 2;
    return true;
}

bool StageByteReader::ReadUInt32(uint32_t* out) {
    if (!Need(4)) return false;
    *out = DRI_ReadLittleEndian32(data_ + position_);
    position_ += 4;
    return true;
}

bool StageByteReader::ReadInt32(int32_t* out) {
    uint32_t value = 0;
    if (!ReadUInt32(&value)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool StageByteReader::ReadFloat(float* out) {
    uint32_t bits = 0;
    if (!ReadUInt32(&bits)) return false;
    float value;
    memcpy(&value, &bits, sizeof bits);
    // Stage data holds finite numbers only; anything else is broken data.
    if (!std::isfinite(value)) {
        failed_ = true;
        return false;
    }
    *out = value;
    return true;
}

bool StageByteReader::ReadFloats(float* out, int count) {
    if (count < 0 || !Need(count * 4)) return false;
    for (int i = 0; i < count; i++) ReadFloat(&out[i]);
    return true;
}

bool StageByteReader::ReadStringInPlace(const char** out) {
    if (failed_) return false;
    const void* end = memchr(data_ + position_, 0, static_cast<size_t>(size_ - position_));
    if (!end) {
        failed_ = true;
        return false;
    }
    *out = reinterpret_cast<const char*>(data_ + position_);
    position_ = static_cast<int32_t>(static_cast<const uint8_t*>(end) - data_) + 1;
    return true;
}

bool StageByteReader::ReadString(String* out, int max_keep) {
    const char* text = nullptr;
    if (!ReadStringInPlace(&text)) return false;
    const size_t length = strlen(text);
    if (max_keep >= 0 && length > static_cast<size_t>(max_keep)) {
        std::string kept(text, static_cast<size_t>(max_keep));
        out->Assign(kept.c_str());
    } else {
        out->Assign(text);
    }
    return true;
}

bool StageByteReader::ExpectString(const char* text) {
    if (failed_) return false;
    const size_t length = strlen(text) + 1;
    if (length > static_cast<size_t>(size_ - position_) || memcmp(data_ + position_, text, length) != 0) return false;
    position_ += static_cast<int32_t>(length);
    return true;
}

bool StageByteReader::Skip(int32_t bytes) {
    if (!Need(bytes)) return false;
    position_ += bytes;
    return true;
}

bool StageByteReader::CanHold(int64_t count, int32_t item_size) const {
    if (count < 0) return false;
    return count * (item_size > 0 ? item_size : 1) <= static_cast<int64_t>(size_ - position_);
}

dr_buffer_t* StageByteReader::View() {
    view_.data = const_cast<uint8_t*>(data_);
    view_.length = size_;
    view_.capacity = size_;
    view_.read_position = position_;
    view_.byte_swap = 0;
    view_.fixed_storage = 1;
    return &view_;
}

void StageByteReader::SyncFromView() {
    if (view_.read_position < position_ || view_.read_position > size_) {
        failed_ = true;
        position_ = size_;
        return;
    }
    position_ = view_.read_position;
}
