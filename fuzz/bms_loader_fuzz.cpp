// Fuzz target for the bitmap-sequence reader: any bytes given as a ".bms" file must be refused
// or read the same from memory and from a file (frames, rectangles and atlas pixels), never
// reaching outside what was allocated, and every frame rectangle read must lie in the atlas.
//
// The engine's log stays quiet while it runs.
// Seeds: a written three-frame sequence, a run-length atlas and cut copies of both.
#include "fuzz/image_loader_fuzz_support.h"

namespace {

struct Sequence {
    bool read = false;
    dr_bitmap_t bitmap{};

    ~Sequence() {
        for (int i = 0; bitmap.frames && i < bitmap.frame_count; i++) {
            free(bitmap.frames[i].pixels);
            free(bitmap.frames[i].name);
        }
        free(bitmap.frames);
        if (bitmap.atlas) {
            free(bitmap.atlas->pixels);
            free(bitmap.atlas->name);
            free(bitmap.atlas);
        }
    }
};

void ReadSequence(ImageLoaderRecord* record, bool opened, Sequence* sequence) {
    if (!opened) return;
    sequence->read = record->image_loader->ReadRows(nullptr, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = image_fuzz::Services();
    image_fuzz::CurrentInput() = {data, size};
    Sequence from_memory, from_file;
    {
        ImageLoaderRecord record;
        ReadSequence(&record, ImageLoader::OpenMemory(&record, "bms", data, size, &from_memory.bitmap), &from_memory);
    }
    {
        ImageLoaderRecord record;
        ReadSequence(&record, ImageLoader::OpenFile(&record, "res://fuzz.bms", &from_file.bitmap), &from_file);
    }
    if (from_memory.read != from_file.read) abort();
    if (!from_memory.read) return 0;
    const dr_bitmap_t& a = from_memory.bitmap;
    const dr_bitmap_t& b = from_file.bitmap;
    if (a.frame_count != b.frame_count || a.frame_count <= 0 || !a.atlas || !b.atlas) abort();
    for (int i = 0; i < a.frame_count; i++) {
        const dr_bitmap_t& frame = a.frames[i];
        if (memcmp(frame.source, b.frames[i].source, sizeof frame.source) != 0) abort();
        if (frame.width != b.frames[i].width || frame.height != b.frames[i].height) abort();
        for (float coordinate : frame.source)
            if (!(coordinate >= 0 && coordinate <= 1)) abort();
    }
    const dr_bitmap_t& atlas = *a.atlas;
    if (atlas.pixel_width != b.atlas->pixel_width || atlas.pixel_height != b.atlas->pixel_height) abort();
    if (!atlas.pixels || !b.atlas->pixels) abort();
    const size_t bytes = (size_t)atlas.pixel_width * (size_t)atlas.pixel_height * 4;
    if (memcmp(atlas.pixels, b.atlas->pixels, bytes) != 0) abort();
    return 0;
}
