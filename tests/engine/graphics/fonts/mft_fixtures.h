// MFT font files built by code for the font tests and the fuzz seeds: a description of the
// header and glyph records of any version, turned into the file's bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mft_test {

struct Glyph {
    uint32_t code_point = 0;
    float y_offset = 0.0f;  // an int16 in version 6
    int16_t x_offset = 0;
    int16_t advance = 0;
    bool has_kerning = false;
    std::vector<int8_t> row;  // versions 6 and 7: the 256 kerning bytes of a kerning glyph
    int16_t width = 0;
    int16_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4 bytes when both are at least 1
};

struct Font {
    int version = 8;
    std::string header;  // when set, replaces "DRB_Font_v<version>" (its 11 bytes)
    std::string encoding = "UTF-8";
    int32_t baseline = 10, size = 12, line_height = 14;
    float spread = 0.0f, smoothing = 0.0f, scale = 1.0f;
    uint32_t kerning_size = 0;   // version 8
    std::vector<int8_t> kerning;  // version 8: kerning_size squared bytes
    bool count_set = false;
    int32_t count = 0;  // the glyph count written when count_set, else the number of glyphs
    std::vector<Glyph> glyphs;
};

inline void Put(std::string* bytes, const void* data, size_t size) {
    bytes->append(static_cast<const char*>(data), size);
}
inline void Put16(std::string* bytes, uint16_t value) {
    const uint8_t b[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    Put(bytes, b, 2);
}
inline void Put32(std::string* bytes, uint32_t value) {
    const uint8_t b[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    Put(bytes, b, 4);
}
inline void PutFloat(std::string* bytes, float value) {
    uint32_t raw;
    memcpy(&raw, &value, 4);
    Put32(bytes, raw);
}

// The file's bytes, little-endian.
inline std::string Bytes(const Font& font) {
    std::string bytes = font.header.empty() ? "DRB_Font_v" + std::to_string(font.version) : font.header;
    bytes.push_back('\0');
    Put(&bytes, font.encoding.c_str(), font.encoding.size() + 1);
    Put32(&bytes, (uint32_t)font.baseline);
    Put32(&bytes, (uint32_t)font.size);
    Put32(&bytes, (uint32_t)font.line_height);
    if (font.version >= 7) {
        PutFloat(&bytes, font.spread);
        PutFloat(&bytes, font.smoothing);
        PutFloat(&bytes, font.scale);
    }
    if (font.version >= 8) {
        Put32(&bytes, font.kerning_size);
        Put(&bytes, font.kerning.data(), font.kerning.size());
    }
    Put32(&bytes, (uint32_t)(font.count_set ? font.count : (int32_t)font.glyphs.size()));
    for (const Glyph& glyph : font.glyphs) {
        Put32(&bytes, glyph.code_point);
        if (font.version == 6) Put16(&bytes, (uint16_t)(int16_t)glyph.y_offset);
        else PutFloat(&bytes, glyph.y_offset);
        Put16(&bytes, (uint16_t)glyph.x_offset);
        Put16(&bytes, (uint16_t)glyph.advance);
        bytes.push_back(glyph.has_kerning ? 1 : 0);
        if (glyph.has_kerning && font.version < 8) {
            std::vector<int8_t> row = glyph.row;
            row.resize(256, 0);
            Put(&bytes, row.data(), row.size());
        }
        Put16(&bytes, (uint16_t)glyph.width);
        Put16(&bytes, (uint16_t)glyph.height);
        Put(&bytes, glyph.pixels.data(), glyph.pixels.size());
    }
    return bytes;
}

// width x height pixels whose bytes count up from first.
inline std::vector<uint8_t> Pixels(int width, int height, uint8_t first) {
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (uint8_t)(first + i);
    return pixels;
}

inline Glyph MakeGlyph(uint32_t code_point, int16_t advance, int width, int height, uint8_t first = 1) {
    Glyph glyph;
    glyph.code_point = code_point;
    glyph.advance = advance;
    glyph.x_offset = 1;
    glyph.y_offset = 2.5f;
    glyph.width = (int16_t)width;
    glyph.height = (int16_t)height;
    if (width >= 1 && height >= 1) glyph.pixels = Pixels(width, height, first);
    return glyph;
}

// A version 8 file as the writer lays it out: glyphs in ascending code point order (space and
// no-break space both present), two kerning glyphs 'A' (index 1) and 'V' (index 2).
inline Font CanonicalV8() {
    Font font;
    font.glyphs = {MakeGlyph(32, 4, 0, 0), MakeGlyph('A', 7, 3, 2, 10), MakeGlyph('V', 6, 2, 3, 50),
                   MakeGlyph(160, 4, 0, 0), MakeGlyph(0x4E2D, 12, 2, 2, 90)};
    font.glyphs[1].has_kerning = true;
    font.glyphs[2].has_kerning = true;
    font.glyphs[2].y_offset = -1.25f;
    font.kerning_size = 2;
    font.kerning = {0, 3, -2, 0};  // row V (index 2), column A (index 1): -2
    return font;
}

// A version 6 file: 'A', 'V' and code point 200 take part in kerning, rows indexed by code
// point; 'V' has a y offset of -3.
inline Font KernedV6() {
    Font font;
    font.version = 6;
    font.encoding = "LATIN-1";
    Glyph a = MakeGlyph('A', 7, 2, 2, 10), v = MakeGlyph('V', 6, 2, 2, 30), e = MakeGlyph(200, 5, 1, 1, 70);
    a.y_offset = 1;
    v.y_offset = -3;
    e.y_offset = 0;
    for (Glyph* glyph : {&a, &v, &e}) {
        glyph->has_kerning = true;
        glyph->row.assign(256, 0);
    }
    v.row['A'] = -2;  // A followed by V
    a.row['V'] = -1;  // V followed by A
    e.row['A'] = 4;   // A followed by code point 200
    a.row[200] = -5;  // code point 200 followed by A
    font.glyphs = {v, MakeGlyph(32, 3, 0, 0), a, e};
    return font;
}

}  // namespace mft_test
