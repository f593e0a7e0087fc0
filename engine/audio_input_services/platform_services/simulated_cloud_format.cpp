#include "engine/audio_input_services/platform_services/simulated_cloud_format.h"

#include <cstring>

namespace {

constexpr char kTag[16] = "SIMULATED_CLOUD";

bool ReadInt32(const uint8_t* data, size_t size, size_t* at, int32_t* value) {
    if (size - *at < 4) return false;
    const uint8_t* p = data + *at;
    *value = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    *at += 4;
    return true;
}

void WriteInt32(std::vector<uint8_t>* out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

bool DRI_ReadSimulatedCloud(const uint8_t* data, size_t size, dr_cloud_entries_t* entries) {
    if (!data || size < sizeof(kTag) || memcmp(data, kTag, sizeof(kTag)) != 0) return false;
    size_t at = sizeof(kTag);
    int32_t count = 0;
    if (!ReadInt32(data, size, &at, &count)) return true;
    for (int32_t i = 0; i < count; i++) {
        const void* end = memchr(data + at, 0, size - at);
        if (!end) break;
        const size_t key_length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + at));
        std::string key(reinterpret_cast<const char*>(data + at), key_length);
        at += key_length + 1;
        int32_t length = 0;
        if (!ReadInt32(data, size, &at, &length) || length < 0 || static_cast<size_t>(length) > size - at) break;
        if (length > 0) entries->emplace_back(std::move(key), std::vector<uint8_t>(data + at, data + at + length));
        at += static_cast<size_t>(length);
    }
    return true;
}

std::vector<uint8_t> DRI_WriteSimulatedCloud(const dr_cloud_entries_t& entries) {
    std::vector<uint8_t> out(kTag, kTag + sizeof(kTag));
    WriteInt32(&out, static_cast<int32_t>(entries.size()));
    for (const auto& entry : entries) {
        out.insert(out.end(), entry.first.begin(), entry.first.end());
        out.push_back(0);
        WriteInt32(&out, static_cast<int32_t>(entry.second.size()));
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    }
    return out;
}
