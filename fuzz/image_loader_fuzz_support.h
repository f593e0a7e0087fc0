// Shared body of the image decoder fuzz targets: the input is decoded once as a memory block
// (R, G, B, A rows) and once as a file opened through the services table (B, G, R, A rows).
// Both must succeed or fail alike and give the same pixels in their byte orders; nothing may
// touch memory outside the rows.
//
// The engine's own log and popups stay quiet (the core's services at a high verbose level).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/file_system.h"
#include "fuzz/input_file.h"
#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/services/bitmap.h"

namespace image_fuzz {

// Images above this many pixels are opened but not decoded, to keep the runs small.
const size_t kMaxDecodedPixels = 1u << 20;

using fuzz_support::CurrentInput;
using fuzz_support::Input;
inline dr_api_t* Services() { return fuzz_support::InputServices(); }

// What one decode gave.
struct Result {
    bool opened = false;
    bool read = false;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t flags = 0;
    uint8_t* pixels = nullptr;  // malloc'd, width × height × 4 bytes when read was tried
};

inline void DecodeRows(ImageLoaderRecord* record, const dr_bitmap_t& bitmap, bool rgba, Result* result) {
    result->opened = true;
    result->width = bitmap.pixel_width;
    result->height = bitmap.pixel_height;
    result->flags = bitmap.flags;
    if (bitmap.pixel_width < 0 || bitmap.pixel_height < 0) abort();
    if (bitmap.pixel_width > DRI_IMAGE_MAX_SIZE || bitmap.pixel_height > DRI_IMAGE_MAX_SIZE) abort();
    const size_t width = static_cast<size_t>(bitmap.pixel_width), height = static_cast<size_t>(bitmap.pixel_height);
    if (width * height > kMaxDecodedPixels) return;
    // Exactly sized, one block per row, so a write past a row's end shows up.
    uint8_t** rows = static_cast<uint8_t**>(calloc(height ? height : 1, sizeof(uint8_t*)));
    result->pixels = static_cast<uint8_t*>(malloc(width * height * 4 + 1));
    if (!rows || !result->pixels) abort();
    for (size_t y = 0; y < height; y++) {
        rows[y] = static_cast<uint8_t*>(malloc(width ? width * 4 : 1));
        if (!rows[y]) abort();
    }
    result->read = record->image_loader->ReadRows(rows, rgba);
    for (size_t y = 0; y < height; y++) {
        memcpy(result->pixels + y * width * 4, rows[y], width * 4);
        free(rows[y]);
    }
    free(rows);
}

inline int DecodeBothWays(const char* extension, const char* file_name, const uint8_t* data, size_t size) {
    dr = Services();
    CurrentInput() = {data, size};
    Result from_memory, from_file;
    {
        ImageLoaderRecord record;
        dr_bitmap_t bitmap{};
        if (ImageLoader::OpenMemory(&record, extension, data, size, &bitmap)) {
            DecodeRows(&record, bitmap, true, &from_memory);
        }
    }
    {
        ImageLoaderRecord record;
        dr_bitmap_t bitmap{};
        if (ImageLoader::OpenFile(&record, file_name, &bitmap)) DecodeRows(&record, bitmap, false, &from_file);
    }
    if (from_memory.opened != from_file.opened || from_memory.read != from_file.read) abort();
    if (from_memory.width != from_file.width || from_memory.height != from_file.height) abort();
    if (from_memory.flags != from_file.flags) abort();
    if (from_memory.read) {
        // Both decoded everything: the same pixels with red and blue swapped.
        const size_t count = static_cast<size_t>(from_memory.width) * static_cast<size_t>(from_memory.height);
        for (size_t i = 0; i < count; i++) {
            const uint8_t* a = from_memory.pixels + i * 4;
            const uint8_t* b = from_file.pixels + i * 4;
            if (a[0] != b[2] || a[1] != b[1] || a[2] != b[0] || a[3] != b[3]) abort();
        }
    }
    free(from_memory.pixels);
    free(from_file.pixels);
    return 0;
}

}  // namespace image_fuzz
