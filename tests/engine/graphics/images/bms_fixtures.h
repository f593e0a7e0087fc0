// Bitmap-sequence files built byte by byte for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bms_test {

inline void PutInt(std::string* out, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>(bits >> shift));
}
inline void PutFloat(std::string* out, float value) {
    int32_t bits;
    memcpy(&bits, &value, 4);
    PutInt(out, bits);
}

struct FrameSpec {
    int32_t width, height, index;
    float fps;
    float source[4];
};

// Header and frame records as the format lays them out; count is written as given.
inline std::string Header(int32_t count, const std::vector<FrameSpec>& frames, const char* chunk = "ATLAS") {
    std::string out("DR_Bm_Seq_v1", 13);
    PutInt(&out, count);
    out += "RGBA";
    std::string id(chunk);
    id.resize(8, '\0');
    out += id;
    PutInt(&out, 0);
    for (const FrameSpec& f : frames) {
        PutInt(&out, f.width);
        PutInt(&out, f.height);
        PutInt(&out, f.index);
        PutFloat(&out, f.fps);
        for (float v : f.source) PutFloat(&out, v);
    }
    return out;
}

// A run-length atlas block: tag, size and (count, R, G, B, A) runs.
inline std::string RunLength(int32_t width, int32_t height, const std::vector<std::vector<uint8_t>>& runs) {
    std::string out("RLE", 4);
    PutInt(&out, width);
    PutInt(&out, height);
    for (const std::vector<uint8_t>& run : runs) out.append(run.begin(), run.end());
    return out;
}

inline std::string PngBlock(const std::string& png) {
    std::string out("PNG", 4);
    PutInt(&out, static_cast<int32_t>(png.size()));
    return out + png;
}

}  // namespace bms_test
