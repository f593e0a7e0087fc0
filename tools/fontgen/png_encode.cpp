// zlib-compressed RGBA PNGs.
#include "tools/fontgen/png_encode.h"

#include <zlib.h>

namespace FontGen {

namespace {

void AppendBigEndian(std::string* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((char)((value >> shift) & 0xff));
}

void AppendChunk(std::string* out, const char* type, const std::string& data) {
    AppendBigEndian(out, (uint32_t)data.size());
    const std::string body = std::string(type, 4) + data;
    out->append(body);
    AppendBigEndian(out, (uint32_t)crc32(0, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size()));
}

}  // namespace

std::string EncodeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
    if (width < 1 || height < 1 || rgba.size() != (size_t)width * height * 4) return std::string();
    // Each row: filter "Sub" (the byte to the left subtracted), which suits runs of one colour.
    std::vector<uint8_t> raw;
    raw.reserve((size_t)height * (1 + (size_t)width * 4));
    for (int y = 0; y < height; y++) {
        raw.push_back(1);
        const uint8_t* row = &rgba[(size_t)y * width * 4];
        for (int i = 0; i < width * 4; i++) raw.push_back((uint8_t)(row[i] - (i >= 4 ? row[i - 4] : 0)));
    }
    uLongf packed_size = compressBound((uLong)raw.size());
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, raw.data(), (uLong)raw.size(), 9) != Z_OK)
        return std::string();
    packed.resize(packed_size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendBigEndian(&header, (uint32_t)width);
    AppendBigEndian(&header, (uint32_t)height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    AppendChunk(&png, "IHDR", header);
    AppendChunk(&png, "IDAT", packed);
    AppendChunk(&png, "IEND", std::string());
    return png;
}

}  // namespace FontGen
