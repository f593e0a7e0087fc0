// Loading a named bitmap into its slot and uploading a bitmap's pixels into textures, through the
// bitmap loader.
#include "engine/graphics/services/bitmap_pixels.h"

#include <atomic>

#include "engine/graphics/services/bitmap_loader.h"

namespace {

std::atomic<dr_bitmap_load_function_t> load_function{nullptr};

}  // namespace

void DRI_SetBitmapLoadFunction(dr_bitmap_load_function_t load) { load_function.store(load); }

bool DRI_LoadBitmapPixels(dr_bitmap_t* bitmap, uint32_t flags) {
    if (dr_bitmap_load_function_t load = load_function.load()) return load(bitmap, flags);
    if (!bitmap) return true;
    BitmapLoader loader(bitmap);
    return loader.Load(flags);
}

bool DRI_UploadBitmapImage(dr_bitmap_t* bitmap) {
    if (!bitmap) return false;
    BitmapLoader loader(bitmap);
    if (bitmap->source_path) loader.source_path = bitmap->source_path;
    return loader.UploadToRenderer(true, false);
}
