// Where a bitmap's pixels come from and how they become a texture: the load of a named bitmap
// into its slot, and the upload of pixels (a single image, frames or an atlas) into textures.
#pragma once

#include <cstdint>

struct dr_bitmap_t;

// Load flags.
enum : uint32_t {
    DRI_LOAD_KEEP_PIXELS = 1,  // the decoded pixels stay in the bitmap
    DRI_LOAD_UPLOAD_NOW = 2,   // the texture is made during the load (main thread only)
};

// Fills a slot from its name with the flags. True and nothing done for a pseudo bitmap ('!')
// or one not in state 1. False when it cannot be loaded (state stays 2).
bool DRI_LoadBitmapPixels(dr_bitmap_t* bitmap, uint32_t flags);

// Makes the textures of a bitmap from its own pixels: the image itself, or the atlas shared by
// the frames, or each frame. Main thread with a renderer backend.
bool DRI_UploadBitmapImage(dr_bitmap_t* bitmap);

// Replaces the load behind DRI_LoadBitmapPixels (tests give one that succeeds); null restores
// the engine's.
typedef bool (*dr_bitmap_load_function_t)(dr_bitmap_t* bitmap, uint32_t flags);
void DRI_SetBitmapLoadFunction(dr_bitmap_load_function_t load);
