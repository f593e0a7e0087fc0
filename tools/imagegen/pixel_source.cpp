// Pixel sources and their PNG form.
#include "tools/imagegen/pixel_source.h"

#include <zlib.h>

#include <cstring>
#include <sstream>

namespace ImageGen {

namespace {

bool Fail(std::string* error, int line, const std::string& reason) {
    if (error) *error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text without trailing spaces, tabs and carriage returns.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    return text;
}

void PutBigEndian(std::string* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((value >> shift) & 0xff));
}

void PutChunk(std::string* out, const char type[4], const std::string& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out->append(body);
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool ParsePixelSource(const std::string& text, Image* image, std::string* error) {
    bool known[256] = {};
    uint8_t palette[256][4] = {};
    bool in_rows = false;
    Image result;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        number++;
        const std::string line = TrimEnd(raw);
        if (in_rows) {
            if (line.empty()) continue;
            if (result.width == 0) {
                if (line.size() > kMaximumSide) return Fail(error, number, "row longer than 4096 pixels");
                result.width = static_cast<int>(line.size());
            }
            if (static_cast<int>(line.size()) != result.width) return Fail(error, number, "row length differs from the first row");
            if (result.height >= kMaximumSide) return Fail(error, number, "more than 4096 rows");
            for (unsigned char key : line) {
                if (!known[key]) return Fail(error, number, std::string("key '") + static_cast<char>(key) + "' has no color");
                result.rgba.insert(result.rgba.end(), palette[key], palette[key] + 4);
            }
            result.height++;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == "rows") {
            in_rows = true;
            continue;
        }
        // "color K RRGGBBAA", optionally followed by a comment.
        std::istringstream words(line);
        std::string word, key_text, color, rest;
        words >> word >> key_text >> color;
        if (word != "color" || color.empty()) return Fail(error, number, "expected 'color KEY RRGGBBAA' or 'rows'");
        if (words >> rest && rest[0] != '#') return Fail(error, number, "text after the color");
        const unsigned char key = static_cast<unsigned char>(key_text[0]);
        if (key_text.size() != 1 || key <= ' ' || key >= 127 || key == '#')
            return Fail(error, number, "a key is one printable character other than '#'");
        if (color.size() != 8) return Fail(error, number, "a color is eight hex digits");
        for (int i = 0; i < 4; i++) {
            const int high = HexDigit(color[2 * i]), low = HexDigit(color[2 * i + 1]);
            if (high < 0 || low < 0) return Fail(error, number, "a color is eight hex digits");
            palette[key][i] = static_cast<uint8_t>(high * 16 + low);
        }
        if (known[key]) return Fail(error, number, std::string("key '") + static_cast<char>(key) + "' has two colors");
        known[key] = true;
    }
    if (!in_rows) return Fail(error, number, "no 'rows' line");
    if (result.height == 0) return Fail(error, number, "no rows");
    *image = std::move(result);
    return true;
}

std::string EncodePng(const Image& image) {
    // The filtered rows: filter type 0 (none) before each.
    const size_t stride = static_cast<size_t>(image.width) * 4;
    std::string raw;
    for (int y = 0; y < image.height; y++) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(image.rgba.data()) + y * stride, stride);
    }
    // A zlib stream of stored blocks: no compressor, so no library version changes the bytes.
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
    PutBigEndian(&stream, static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()))));

    std::string header;
    PutBigEndian(&header, static_cast<uint32_t>(image.width));
    PutBigEndian(&header, static_cast<uint32_t>(image.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(&png, "IHDR", header);
    PutChunk(&png, "IDAT", stream);
    PutChunk(&png, "IEND", std::string());
    return png;
}

}  // namespace ImageGen
