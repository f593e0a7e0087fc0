// Fuzz target for font generation from source: any description text with any glyph strip
// must be refused or give glyphs whose pixels lie inside the strip, with every setting's
// arithmetic in range, never touching memory outside the strip and the glyph records.
//
// Input: byte 0 is the strip width - 1 (1 to 128 columns), byte 1 the height - 1 (1 to 32
// rows), then one alpha byte per pixel (short inputs leave the rest transparent); the bytes
// after the pixels are the description, read as the engine reads a source from memory.
// The engine's log stays quiet while it runs. Seeds: fuzz/font_source_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_generator.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

int QuietPopup(int, const char* format, ...) { return format ? 1 : 0; }
int QuietPrint(const char* format, ...) { return format ? 1 : 0; }

// The database reader and the generator report through the services table.
dr_api_t* QuietServices() {
    static dr_api_t services = [] {
        dr_api_t table{};
        table.DR_Popup = QuietPopup;
        table.DR_Log = QuietPopup;
        table.DR_DebugPrint = QuietPrint;
        return table;
    }();
    return &services;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = QuietServices();
    if (size < 2) return 0;
    const int width = 1 + data[0] % 128, height = 1 + data[1] % 32;
    const size_t pixel_count = (size_t)width * height;
    std::vector<uint32_t> pixels(pixel_count, 0);
    size_t at = 2;
    for (size_t i = 0; i < pixel_count && at < size; i++, at++) {
        const uint32_t alpha = data[at];
        pixels[i] = alpha << 24 | 0x00ffffffu;
    }
    dr_bitmap_t strip = {};
    strip.pixels = pixels.data();
    strip.width = strip.pixel_width = width;
    strip.height = strip.pixel_height = height;
    strip.flags = DRI_BITMAP_ALPHA;

    DMDatabase source(XML_READER_ENGINE);
    source.SetFileName("fuzz.mft.xml");
    if (at < size) source.LoadFromMemory(data + at, size - at);

    dr_font_t font = {};
    font.name = strdup("fuzz.mft");
    font.scale = 1.0f;
    if (DRI_GenerateFontFromDatabase(&font, &source, "fuzz.mft.xml", 1.0, &strip)) {
        if (!font.glyphs) abort();
        for (auto& entry : font.glyphs->map) {
            const dr_bitmap_t& bitmap = entry.second->bitmap;
            if (!bitmap.pixels) continue;
            if (bitmap.pixel_width < 1 || bitmap.pixel_height < 1) abort();
            // Every pixel is read, so a glyph rectangle past its copy shows up.
            uint32_t sum = 0;
            for (int i = 0; i < bitmap.pixel_width * bitmap.pixel_height; i++) sum += bitmap.pixels[i];
            (void)sum;
        }
    }
    DRI_FreeFontGlyphTable(font.glyphs);
    free(font.name);
    return 0;
}
