#include "tools/common/png_encode.h"

#include <zlib.h>

#include <vector>

namespace tool_png {

namespace {

void PutBigEndian(std::string* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xff));
}

void PutChunk(std::string* out, const char type[4], const std::string& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out->append(body);
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

// A zlib stream of stored blocks around the raw bytes.
std::string StoredStream(const std::string& raw) {
    std::string stream("\x78\x01", 2);
    size_t offset = 0;
    do {
        const size_t length = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
        const bool last = offset + length == raw.size();
        stream.push_back(last ? '\x01' : '\x00');
        stream.push_back(static_cast<char>(length & 0xff));
        stream.push_back(static_cast<char>(length >> 8));
        stream.push_back(static_cast<char>(~length & 0xff));
        stream.push_back(static_cast<char>((~length >> 8) & 0xff));
        stream.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    PutBigEndian(&stream, static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(raw.data()),
                                                        static_cast<uInt>(raw.size()))));
    return stream;
}

}  // namespace

std::string EncodeRgba(int width, int height, const uint8_t* rgba, Deflate deflate) {
    if (width < 1 || height < 1 || !rgba) return std::string();
    const size_t stride = static_cast<size_t>(width) * 4;
    // Each row after its filter byte: 0 (none) for stored blocks, 1 ("Sub": the byte four to
    // the left subtracted, which suits runs of one colour) for compression.
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + stride));
    for (int y = 0; y < height; y++) {
        const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        if (deflate == Deflate::kStored) {
            raw.push_back('\0');
            raw.append(reinterpret_cast<const char*>(row), stride);
            continue;
        }
        raw.push_back('\1');
        for (size_t i = 0; i < stride; i++) raw.push_back(static_cast<char>(row[i] - (i >= 4 ? row[i - 4] : 0)));
    }
    std::string stream;
    if (deflate == Deflate::kStored) {
        stream = StoredStream(raw);
    } else {
        uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
        stream.assign(packed_size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&stream[0]), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                      static_cast<uLong>(raw.size()), 9) != Z_OK) {
            return std::string();
        }
        stream.resize(packed_size);
    }

    std::string header;
    PutBigEndian(&header, static_cast<uint32_t>(width));
    PutBigEndian(&header, static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(&png, "IHDR", header);
    PutChunk(&png, "IDAT", stream);
    PutChunk(&png, "IEND", std::string());
    return png;
}

}  // namespace tool_png
