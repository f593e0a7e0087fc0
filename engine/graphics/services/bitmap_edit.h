// Changing a bitmap in place: resizing (resampled pixels, or a render target re-created at the
// new size), refreshing after its pixels or its file changed, copying a render target's
// contents into its pixel array, and saving its pixels to an image file.
#pragma once

#include "engine/core/dr_api.h"
#include "engine/core/string.h"

// The four slots of the graphics sub-table: ResizeBitmap, RefreshBitmap, SaveBitmap and
// CopyBitmapRenderTargetDataToPixels.
void DRI_FillBitmapEditSlots(dr_graphics_api_t* table);

// Sizes above the maximum texture size are clamped with a popup; a size below 1 changes
// nothing. A render target in use is left alone (popup); else a render target gets an empty
// texture of the new size (its pixels dropped), and a pixel bitmap resampled pixels (its
// texture shows the old ones until the next refresh). Any thread.
void DR_Graphics_ResizeBitmap(dr_bitmap_t* bitmap, int width, int height);
// Main thread. A downloaded ("http://") bitmap is fetched anew; a render target's contents
// are copied into its pixels; a created pixel bitmap's pixels are uploaded again; a loaded
// bitmap is read again from its file.
void DR_Graphics_RefreshBitmap(dr_bitmap_t* bitmap);
// A 2D render target of format 7 or 8 gets a pixel array of its pixel size, filled with what
// was drawn into it when called on the main thread with a renderer (top row first, RGBA).
void DR_Graphics_CopyBitmapRenderTargetDataToPixels(dr_bitmap_t* bitmap);
// Writes the pixels to path in the format of its extension (quality: JPEG 0..100). An
// existing file is replaced only by a complete image. False, logged, without pixels.
bool DR_Graphics_SaveBitmap(dr_bitmap_t* bitmap, const char* path, int quality);

// The "cache://" path a downloaded bitmap is kept at: the name with every character other
// than a letter, a digit, '-', '.' and '_' replaced by '_'.
String DRI_GetDownloadCachePath(const char* name);
