// Fuzz target for the MFT font reader: any bytes, read from memory and as a file through the
// services table, must be refused or read alike, never reaching outside the input or the
// allocated pixels. What is read must save as a version 8 file that reads back to the same
// bytes, and every glyph's pixels must be its own (freeing the table frees each array once).
//
// The engine's log stays quiet while it runs.
// Seeds: version 6, 7 and 8 files and cut copies, written by the MFT reader tests when
// FONT_SEED_DIR is set (tests/engine/graphics/fonts/mft_file_test.cpp).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/file_system.h"
#include "engine/graphics/fonts/mft_file.h"
#include "fuzz/input_file.h"

namespace {

struct Font {
    dr_font_t font{};
    ~Font() {
        DRI_FreeFontGlyphTable(font.glyphs);
        free(font.name);
    }
};

// Glyph sizes the reader accepted always fit the writer; only more kerning glyphs than a
// 16-bit index can number are refused.
std::vector<uint8_t> Encode(const dr_font_t& font) {
    std::vector<uint8_t> bytes;
    if (!DRI_EncodeFontFile(&font, &bytes) && font.glyphs->map.size() <= 0xFFFF) abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = fuzz_support::InputServices();
    fuzz_support::CurrentInput() = {data, size};
    Font from_memory, from_file;
    const bool read = DRI_ParseFontFile(&from_memory.font, data, size, "fuzz.mft");
    from_file.font.name = strdup("fuzz.mft");
    if (read != DRI_ReadFontFile(&from_file.font)) abort();
    if (!read) {
        if (from_memory.font.glyphs || from_file.font.glyphs) abort();
        return 0;
    }
    const std::vector<uint8_t> written = Encode(from_memory.font);
    if (written != Encode(from_file.font)) abort();

    std::set<const uint32_t*> arrays;
    for (const auto& entry : from_memory.font.glyphs->map) {
        const dr_font_glyph_t* glyph = entry.second;
        if (DRI_GetFontGlyph(&from_memory.font, entry.first) != glyph) abort();
        if (!glyph->bitmap.pixels) continue;
        if (!arrays.insert(glyph->bitmap.pixels).second) abort();
        // Every byte of the array is readable (the sanitizer checks the last one).
        const size_t bytes = (size_t)glyph->bitmap.pixel_width * (size_t)glyph->bitmap.pixel_height * 4;
        if (bytes == 0) abort();
        volatile uint8_t last = reinterpret_cast<const uint8_t*>(glyph->bitmap.pixels)[bytes - 1];
        (void)last;
    }

    Font again;
    if (!DRI_ParseFontFile(&again.font, written.data(), written.size(), "fuzz.mft")) abort();
    if (Encode(again.font) != written) abort();
    return 0;
}
