// Measures building a font's atlas from its glyph bitmaps through the engine's packer
// (DRI_PackBitmaps, as DRI_RecreateFontAtlas calls it: shelf placement, the zeroed atlas, the
// copy of every glyph and its source rectangle), against the floor in the same run: a plain loop
// that places the same glyphs on shelves of a zeroed atlas buffer of the same size and copies
// their rows in. The texture upload is measured by the texture upload benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/quiet_services.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_pack.h"

namespace {

const int kGlyphs = 224;  // the printable code points of a Latin font

struct Glyphs {
    std::vector<dr_bitmap_t> bitmaps;
    std::vector<dr_bitmap_t*> list;
    std::vector<std::vector<uint32_t>> pixels;
};

// Glyph bitmaps of 8 to 23 by 16 to 31 pixels, set up as DRI_SetFontGlyphBitmapsLoaded does.
Glyphs& FontGlyphs() {
    static Glyphs* glyphs = [] {
        bench_support::InstallQuietServices();
        Glyphs* g = new Glyphs();
        g->bitmaps.resize(kGlyphs);
        g->pixels.resize(kGlyphs);
        for (int i = 0; i < kGlyphs; i++) {
            const int width = 8 + (i * 7) % 16, height = 16 + (i * 5) % 16;
            std::vector<uint32_t>& pixels = g->pixels[(size_t)i];
            pixels.resize((size_t)width * height);
            for (size_t p = 0; p < pixels.size(); p++) pixels[p] = 0x00FFFFFFu | ((uint32_t)((p * 37 + i) & 0xFF) << 24);
            dr_bitmap_t& bitmap = g->bitmaps[(size_t)i];
            bitmap.width = bitmap.pixel_width = width;
            bitmap.height = bitmap.pixel_height = height;
            bitmap.depth = 1;
            bitmap.format = 7;
            bitmap.type = 1;
            bitmap.levels = 1;
            bitmap.pixels = pixels.data();
            g->list.push_back(&bitmap);
        }
        return g;
    }();
    return *glyphs;
}

void BM_PackFontAtlas(benchmark::State& state) {
    Glyphs& g = FontGlyphs();
    int side = 0;
    for (auto _ : state) {
        dr_bitmap_t atlas = {};
        if (!DRI_PackBitmaps(&atlas, g.list.data(), kGlyphs, 4096, 4096)) {
            state.SkipWithError("packing failed");
            break;
        }
        side = atlas.pixel_width;
        benchmark::DoNotOptimize(atlas.pixels);
        free(atlas.pixels);
        free(const_cast<char*>(atlas.name));
    }
    state.counters["atlas_side"] = side;
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_PackFontAtlas)->Unit(benchmark::kMicrosecond);

// The floor: shelves left to right, a new shelf when a glyph does not fit, one pixel between
// glyphs, into a zeroed 512 x 512 buffer (the side the packer chooses for these glyphs).
void BM_CopyGlyphsIntoABuffer(benchmark::State& state) {
    Glyphs& g = FontGlyphs();
    const int side = 512;
    for (auto _ : state) {
        uint32_t* atlas = static_cast<uint32_t*>(calloc((size_t)side * side, 4));
        int x = 0, y = 0, shelf = 0;
        for (const dr_bitmap_t* bitmap : g.list) {
            const int w = bitmap->pixel_width, h = bitmap->pixel_height;
            if (x + w > side) {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            if (y + h > side) break;
            const uint32_t* from = bitmap->pixels;
            for (int row = 0; row < h; row++)
                memcpy(atlas + (size_t)(y + row) * side + x, from + (size_t)row * w, (size_t)w * 4);
            x += w + 1;
            if (h > shelf) shelf = h;
        }
        benchmark::DoNotOptimize(atlas);
        free(atlas);
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_CopyGlyphsIntoABuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
