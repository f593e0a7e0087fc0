// Loading a named bitmap into its slot and uploading a bitmap's pixels into textures, through the
// bitmap loader.
#include "engine/graphics/services/bitmap_pixels.h"

#include <atomic>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/data/file_system.h"
#include "engine/graphics/services/bitmap_loader.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

std::atomic<dr_bitmap_load_function_t> load_function{nullptr};

bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled() : DR_IsDeveloperModeEnabled();
}

// Loads as asked; in developer mode the file read is stamped, so the resource reload command
// can tell a changed file from an unchanged one.
bool LoadAndStamp(dr_bitmap_t* bitmap, uint32_t flags) {
    const bool reads_file = bitmap && bitmap->name && bitmap->name[0] != '!' && bitmap->state == DRI_BITMAP_NOT_LOADED;
    bool loaded = false;
    if (dr_bitmap_load_function_t load = load_function.load()) {
        loaded = load(bitmap, flags);
    } else {
        BitmapLoader loader(bitmap);
        loaded = loader.Load(flags);
    }
    if (reads_file && DeveloperMode()) {
        bitmap->file_stamp = DRI_GetFileStamp(bitmap->source_path ? bitmap->source_path : bitmap->name);
    }
    return loaded;
}

}  // namespace

void DRI_SetBitmapLoadFunction(dr_bitmap_load_function_t load) { load_function.store(load); }

bool DRI_LoadBitmapPixels(dr_bitmap_t* bitmap, uint32_t flags) {
    if (!bitmap && !load_function.load()) return true;
    return LoadAndStamp(bitmap, flags);
}

bool DRI_UploadBitmapImage(dr_bitmap_t* bitmap) {
    if (!bitmap) return false;
    BitmapLoader loader(bitmap);
    if (bitmap->source_path) loader.source_path = bitmap->source_path;
    return loader.UploadToRenderer(true, false);
}
