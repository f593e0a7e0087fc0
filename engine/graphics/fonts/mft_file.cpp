// The MFT font file reader and writer. Every value is little-endian in the file and is
// assembled byte by byte, so the same code reads and writes the same bytes on any host.
#include "engine/graphics/fonts/mft_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/file_system.h"

namespace {

enum {
    kHeaderBytes = 11,        // "DRB_Font_v" and the version digit
    kEncodingBytes = 32,      // the encoding text is read up to its zero or this many bytes
    kOldKerningSize = 256,    // versions 6 and 7 keep a 256 x 256 table indexed by code point
    kWrittenVersion = 8,
};

// Glyph pixels are kept R, G, B, A in memory, the order bitmaps keep theirs in (the image
// decoders are always asked for RGBA), which is also the file's order: pixels are copied as
// they are in both directions.

const char* Label(const char* name) { return name ? name : ""; }

// A cursor over the file's bytes; every read checks that the bytes are there.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    size_t offset() const { return offset_; }
    size_t left() const { return size_ - offset_; }

    bool Bytes(void* destination, size_t count) {
        if (count > left()) return false;
        if (count) memcpy(destination, bytes_ + offset_, count);
        offset_ += count;
        return true;
    }
    bool Skip(size_t count) {
        if (count > left()) return false;
        offset_ += count;
        return true;
    }
    bool U8(uint8_t* value) { return Bytes(value, 1); }
    bool U16(uint16_t* value) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        *value = (uint16_t)(b[0] | (b[1] << 8));
        return true;
    }
    bool I16(int16_t* value) {
        uint16_t raw;
        if (!U16(&raw)) return false;
        *value = (int16_t)raw;
        return true;
    }
    bool U32(uint32_t* value) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        *value = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
        return true;
    }
    bool I32(int32_t* value) {
        uint32_t raw;
        if (!U32(&raw)) return false;
        *value = (int32_t)raw;
        return true;
    }
    bool F32(float* value) {
        uint32_t raw;
        if (!U32(&raw)) return false;
        memcpy(value, &raw, 4);
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t offset_ = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
    void Bytes(const void* source, size_t count) {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        bytes_->insert(bytes_->end(), p, p + count);
    }
    void U8(uint8_t value) { bytes_->push_back(value); }
    void U16(uint16_t value) {
        U8((uint8_t)value);
        U8((uint8_t)(value >> 8));
    }
    void U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) U8((uint8_t)(value >> shift));
    }
    void F32(float value) {
        uint32_t raw;
        memcpy(&raw, &value, 4);
        U32(raw);
    }

private:
    std::vector<uint8_t>* bytes_;
};

// What a parse builds before it is handed to the font.
struct ParsedFont {
    dr_font_glyph_table_t* table = nullptr;
    uint8_t utf8 = 0;
    int32_t baseline = 0, size = 0, line_height = 0;
    float spread = 0.0f, smoothing = 0.0f, scale = 1.0f;

    ~ParsedFont() { DRI_FreeFontGlyphTable(table); }
};

bool Truncated(const char* name, const char* part, const ByteReader& reader) {
    SERVICE_LOG(2, "Font '%s': the file ends inside its %s (byte %zu).", Label(name), part, reader.offset());
    return false;
}

// The version from the header's eleventh byte: its decimal digit, 8 for anything above 8, 0
// when there is no digit.
int HeaderVersion(const uint8_t* bytes, size_t size) {
    if (size < kHeaderBytes) return 0;
    const uint8_t digit = bytes[kHeaderBytes - 1];
    if (digit < '0' || digit > '9') return 0;
    return std::min(digit - '0', (int)kWrittenVersion);
}

// The header's text as far as it goes (up to 11 bytes, up to a zero) for the message.
std::string HeaderText(const uint8_t* bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && i < kHeaderBytes && bytes[i]; i++) text += (char)bytes[i];
    return text;
}

// Reads one glyph record into the table unless its code point is there already.
bool ReadGlyph(ByteReader& reader, int version, ParsedFont* parsed, uint32_t* kerning_count, const char* name) {
    uint32_t code_point = 0;
    float y_offset = 0.0f;
    int16_t x_offset = 0, advance = 0, width = 0, height = 0;
    uint8_t has_kerning = 0;
    if (!reader.U32(&code_point)) return Truncated(name, "glyph records", reader);
    if (version == 6) {
        int16_t y = 0;
        if (!reader.I16(&y)) return Truncated(name, "glyph records", reader);
        y_offset = (float)y;
    } else if (!reader.F32(&y_offset)) {
        return Truncated(name, "glyph records", reader);
    }
    if (!reader.I16(&x_offset) || !reader.I16(&advance) || !reader.U8(&has_kerning))
        return Truncated(name, "glyph records", reader);

    dr_font_glyph_table_t* table = parsed->table;
    const bool present = DRI_FindFontGlyph(table, code_point) != nullptr;
    uint16_t kerning_index = 0;
    if (has_kerning) {
        if (version >= 8) {
            // Numbered in file order, counting every record that takes part.
            (*kerning_count)++;
            kerning_index = *kerning_count <= 0xFFFF ? (uint16_t)*kerning_count : 0;
        } else {
            if (code_point >= kOldKerningSize) {
                SERVICE_LOG(2, "Font '%s': the kerning row of code point %u lies outside the 256 x 256 kerning table.",
                         Label(name), code_point);
                return false;
            }
            if (!table->kerning) {
                table->kerning = static_cast<int8_t*>(DR_Alloc(kOldKerningSize * kOldKerningSize));
                if (!table->kerning) return false;
                memset(table->kerning, 0, kOldKerningSize * kOldKerningSize);
                table->kerning_size = kOldKerningSize;
            }
            // The first record of a code point keeps its row as it keeps its metrics.
            int8_t row[kOldKerningSize];
            if (!reader.Bytes(row, sizeof row)) return Truncated(name, "kerning rows", reader);
            if (!present) memcpy(table->kerning + (size_t)code_point * kOldKerningSize, row, sizeof row);
            kerning_index = (uint16_t)(code_point + 1);
        }
    }
    if (!reader.I16(&width) || !reader.I16(&height)) return Truncated(name, "glyph records", reader);
    if (width < 0 || height < 0) {
        SERVICE_LOG(2, "Font '%s': glyph %u has a negative size (%d x %d).", Label(name), code_point, width, height);
        return false;
    }
    const size_t pixel_bytes = width >= 1 && height >= 1 ? (size_t)width * (size_t)height * 4 : 0;
    if (pixel_bytes > reader.left()) return Truncated(name, "glyph pixels", reader);
    // A later record of a code point is dropped: the first one wins.
    if (present) return reader.Skip(pixel_bytes);

    dr_font_glyph_t* glyph = DRI_GetOrCreateFontGlyph(table, code_point);
    if (!glyph) return false;
    glyph->y_offset = y_offset;
    glyph->x_offset = x_offset;
    glyph->advance = advance;
    glyph->kerning_index = kerning_index;
    glyph->bitmap.width = glyph->bitmap.pixel_width = width;
    glyph->bitmap.height = glyph->bitmap.pixel_height = height;
    if (pixel_bytes) {
        glyph->bitmap.pixels = static_cast<uint32_t*>(DR_Alloc(pixel_bytes));
        if (!glyph->bitmap.pixels) return false;
        reader.Bytes(glyph->bitmap.pixels, pixel_bytes);
    }
    return true;
}

// Code point 160 (no-break space) measures and draws as the space when the font lacks it. The
// copy has its own pixels, so every record owns what it points at.
bool AddNoBreakSpace(dr_font_glyph_table_t* table) {
    const dr_font_glyph_t* space = DRI_FindFontGlyph(table, 32);
    if (!space || DRI_FindFontGlyph(table, 160)) return true;
    dr_font_glyph_t* copy = DRI_GetOrCreateFontGlyph(table, 160);
    if (!copy) return false;
    *copy = *space;
    copy->bitmap.pixels = nullptr;
    if (space->bitmap.pixels) {
        const size_t bytes = (size_t)space->bitmap.pixel_width * (size_t)space->bitmap.pixel_height * 4;
        copy->bitmap.pixels = static_cast<uint32_t*>(DR_Alloc(bytes));
        if (!copy->bitmap.pixels) return false;
        memcpy(copy->bitmap.pixels, space->bitmap.pixels, bytes);
    }
    return true;
}

bool Parse(const uint8_t* bytes, size_t size, const char* name, ParsedFont* parsed) {
    const int version = HeaderVersion(bytes, size);
    if (version == 0) {
        SERVICE_POPUP(1, "Font '%s' has invalid header ('%s')", Label(name), HeaderText(bytes, size).c_str());
        return false;
    }
    if (version <= 5) {
        SERVICE_POPUP(2, "MFT versions 5 and lower are no longer supported. Regenerate fonts.");
        return false;
    }
    ByteReader reader(bytes, size);
    reader.Skip(kHeaderBytes);
    if (!reader.Skip(1)) return Truncated(name, "header", reader);

    char encoding[kEncodingBytes + 1] = {};
    for (int i = 0; i < kEncodingBytes; i++) {
        uint8_t c = 0;
        if (!reader.U8(&c)) return Truncated(name, "header", reader);
        if (c == 0) break;
        encoding[i] = (char)c;
    }
    parsed->utf8 = strcmp(encoding, "UTF-8") == 0 ? 1 : 0;
    if (!reader.I32(&parsed->baseline) || !reader.I32(&parsed->size) || !reader.I32(&parsed->line_height))
        return Truncated(name, "header", reader);
    if (version >= 7 && (!reader.F32(&parsed->spread) || !reader.F32(&parsed->smoothing) || !reader.F32(&parsed->scale)))
        return Truncated(name, "header", reader);

    parsed->table = DRI_CreateFontGlyphTable();
    if (!parsed->table) return false;
    if (version >= 8) {
        uint32_t dimension = 0;
        if (!reader.U32(&dimension)) return Truncated(name, "header", reader);
        if (dimension != 0) {
            const uint64_t cells = (uint64_t)dimension * dimension;
            if (cells > reader.left()) {
                SERVICE_LOG(2, "Font '%s': a kerning table of %u x %u bytes does not fit the file.", Label(name),
                         dimension, dimension);
                return false;
            }
            parsed->table->kerning = static_cast<int8_t*>(DR_Alloc((size_t)cells));
            if (!parsed->table->kerning) return false;
            reader.Bytes(parsed->table->kerning, (size_t)cells);
            parsed->table->kerning_size = dimension;
        }
    }

    int32_t count = 0;
    if (!reader.I32(&count)) return Truncated(name, "header", reader);
    // The smallest record: code point, y offset, x offset, advance, kerning flag, width, height.
    const size_t smallest_record = 4 + (version == 6 ? 2 : 4) + 2 + 2 + 1 + 2 + 2;
    if (count < 0 || (uint64_t)count * smallest_record > reader.left()) {
        SERVICE_LOG(2, "Font '%s': a glyph count of %d does not fit the file.", Label(name), count);
        return false;
    }
    uint32_t kerning_count = 0;
    for (int32_t i = 0; i < count; i++)
        if (!ReadGlyph(reader, version, parsed, &kerning_count, name)) return false;
    return AddNoBreakSpace(parsed->table);
}

// The glyphs of a table ordered by code point.
std::vector<std::pair<uint32_t, const dr_font_glyph_t*>> SortedGlyphs(const dr_font_glyph_table_t* table) {
    std::vector<std::pair<uint32_t, const dr_font_glyph_t*>> glyphs;
    if (!table) return glyphs;
    glyphs.reserve(table->map.size());
    for (const auto& entry : table->map) glyphs.emplace_back(entry.first, entry.second);
    std::sort(glyphs.begin(), glyphs.end(),
              [](const std::pair<uint32_t, const dr_font_glyph_t*>& a, const std::pair<uint32_t, const dr_font_glyph_t*>& b) {
                  return a.first < b.first;
              });
    return glyphs;
}

// The size a glyph is saved with: that of its pixel array when it has one.
void GlyphSize(const dr_font_glyph_t* glyph, int32_t* width, int32_t* height) {
    const dr_bitmap_t& bitmap = glyph->bitmap;
    *width = bitmap.pixels ? bitmap.pixel_width : bitmap.width;
    *height = bitmap.pixels ? bitmap.pixel_height : bitmap.height;
}

}  // namespace

bool DRI_ParseFontFile(dr_font_t* font, const uint8_t* bytes, size_t size, const char* name) {
    if (!font) return false;
    DRI_FreeFontGlyphTable(font->glyphs);
    font->glyphs = nullptr;
    if (!bytes) size = 0;
    ParsedFont parsed;
    if (!Parse(bytes, size, name, &parsed)) return false;
    font->utf8 = parsed.utf8;
    font->baseline = parsed.baseline;
    font->size = parsed.size;
    font->line_height = parsed.line_height;
    font->distance_field_spread = parsed.spread;
    font->distance_field_smoothing = parsed.smoothing;
    font->scale = parsed.scale;
    if (parsed.spread > 0.0f) font->flags |= DRI_FONT_DISTANCE_FIELD;
    else font->flags &= (uint8_t)~DRI_FONT_DISTANCE_FIELD;
    font->glyphs = parsed.table;
    parsed.table = nullptr;
    return true;
}

bool DRI_ReadFontFile(dr_font_t* font) {
    if (!font || !font->name) return false;
    dr_file_t* file = dr && dr->fs ? dr->fs->DR_FileSystem_OpenFile(font->name, "r") : nullptr;
    if (!file) {
        SERVICE_DEBUG("Font '%s' file not found.", font->name);
        return false;
    }
    std::vector<uint8_t> bytes(file->size > 0 ? (size_t)file->size : 0);
    const size_t got = bytes.empty() ? 0 : dr->fs->DR_FileSystem_ReadFile(bytes.data(), bytes.size(), file);
    dr->fs->DR_FileSystem_CloseFile(file);
    bytes.resize(got);
    return DRI_ParseFontFile(font, bytes.data(), bytes.size(), font->name);
}

bool DRI_EncodeFontFile(const dr_font_t* font, std::vector<uint8_t>* bytes) {
    if (!font || !bytes) return false;
    const dr_font_glyph_table_t* table = font->glyphs;
    const auto glyphs = SortedGlyphs(table);
    for (const auto& entry : glyphs) {
        int32_t width, height;
        GlyphSize(entry.second, &width, &height);
        if (width < 0 || width > INT16_MAX || height < 0 || height > INT16_MAX) {
            SERVICE_LOG(2, "Font '%s': glyph %u has a size that cannot be saved (%d x %d).", Label(font->name),
                     entry.first, width, height);
            return false;
        }
    }

    // The kerning table is rewritten for the glyphs that take part, in ascending code point
    // order: the glyph at position i gets index i + 1, which is how the reader numbers them.
    std::vector<const dr_font_glyph_t*> kerned;
    if (table && table->kerning && table->kerning_size > 0)
        for (const auto& entry : glyphs)
            if (entry.second->kerning_index != 0) kerned.push_back(entry.second);
    if (kerned.size() > 0xFFFF) {
        SERVICE_LOG(2, "Font '%s': too many kerning glyphs (%zu) to save.", Label(font->name), kerned.size());
        return false;
    }
    const uint32_t dimension = (uint32_t)kerned.size();
    std::vector<int8_t> kerning((size_t)dimension * dimension, 0);
    for (uint32_t row = 0; row < dimension; row++) {
        const uint32_t old_row = kerned[row]->kerning_index - 1u;
        for (uint32_t column = 0; column < dimension; column++) {
            const uint32_t old_column = kerned[column]->kerning_index - 1u;
            if (old_row < table->kerning_size && old_column < table->kerning_size)
                kerning[(size_t)row * dimension + column] =
                    table->kerning[(size_t)old_row * table->kerning_size + old_column];
        }
    }

    bytes->clear();
    ByteWriter writer(bytes);
    writer.Bytes("DRB_Font_v8", 12);
    if (font->utf8) writer.Bytes("UTF-8", 6);
    else writer.Bytes("LATIN-1", 8);
    writer.U32((uint32_t)font->baseline);
    writer.U32((uint32_t)font->size);
    writer.U32((uint32_t)font->line_height);
    writer.F32(font->distance_field_spread);
    writer.F32(font->distance_field_smoothing);
    writer.F32(font->scale);
    writer.U32(dimension);
    if (dimension) writer.Bytes(kerning.data(), kerning.size());
    writer.U32((uint32_t)glyphs.size());
    for (const auto& entry : glyphs) {
        const dr_font_glyph_t* glyph = entry.second;
        const bool takes_part = dimension != 0 && glyph->kerning_index != 0;
        int32_t width, height;
        GlyphSize(glyph, &width, &height);
        writer.U32(entry.first);
        writer.F32(glyph->y_offset);
        writer.U16((uint16_t)glyph->x_offset);
        writer.U16((uint16_t)glyph->advance);
        writer.U8(takes_part ? 1 : 0);
        writer.U16((uint16_t)width);
        writer.U16((uint16_t)height);
        if (width >= 1 && height >= 1) {
            const size_t count = (size_t)width * (size_t)height * 4;
            if (glyph->bitmap.pixels) {
                writer.Bytes(glyph->bitmap.pixels, count);
            } else {
                // A record that promises pixels must carry them, or every later record shifts.
                bytes->insert(bytes->end(), count, 0);
            }
        }
    }
    return true;
}

bool DRI_WriteFontFile(dr_font_t* font, const char* path, bool generated) {
    if (!font) return false;
    SERVICE_DEBUG("..saving font '%s'..", Label(font->name));
    std::vector<uint8_t> bytes;
    const auto replace = generated ? DRI_ReplaceGeneratedResource : DRI_ReplaceFile;
    if (!path || !DRI_EncodeFontFile(font, &bytes) || !replace(path, bytes.data(), bytes.size())) {
        SERVICE_POPUP(1, "Failed to save font '%s'", Label(font->name));
        return false;
    }
    return true;
}
