// The bitmap registry: the 3072 bitmap slots, found by name and reference counted, with the cache
// mode that says what of a bitmap stays in memory (pixels, texture, both or nothing), hibernation
// of unreferenced bitmaps, created pixel bitmaps and render targets, frames and source rectangles.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"

// Cache modes (bits; they combine). Sounds use the same values.
enum : int32_t {
    DR_CACHE_NOTHING = 0,
    DR_CACHE_PIXELS = 2,
    DR_CACHE_TEXTURE = 4,
    DR_CACHE_LOOKUP_ONLY = 16,
    DRI_CACHE_FORCE_RELOAD = 255,  // stored by renderer start so that the previous mode applies again
};

// Flag bits of dr_bitmap_t::flags.
enum : uint16_t {
    DRI_BITMAP_ALPHA = 0x1,
    DRI_BITMAP_RELOADABLE = 0x2,     // loaded from a file; its pixels can be read again
    DRI_BITMAP_RENDER_TARGET = 0x4,
    DRI_BITMAP_GET_REFERENCE = 0x8,  // the one reference of DR_Graphics_GetBitmap was taken
    DRI_BITMAP_REMOTE_ALLOWED = 0x10,  // its "http://" name may be downloaded (DRI_GetRemoteBitmap)
};

// States of dr_bitmap_t::state.
enum : int16_t {
    DRI_BITMAP_RELEASED = 0,
    DRI_BITMAP_NOT_LOADED = 1,
    DRI_BITMAP_LOADING = 2,  // also left by a load whose source was not found
    DRI_BITMAP_READY = 3,
};

enum { DRI_BITMAP_SLOTS = 3072, DRI_BITMAP_MAX_REFERENCES = 4096 };

// The twelve bitmap slots of the graphics sub-table.
void DRI_FillBitmapSlots(dr_graphics_api_t* table);

// The cache mode of bitmaps asked for by name (4) and the pack mode of new loaded slots (2).
void DRI_SetBitmapDefaults(int cache_mode, int pack_mode);
// The default cache mode set there (fonts record it at creation).
int DRI_GetDefaultBitmapCacheMode();

// The slots' operations. Get, load, create, reference increase, release and cache-mode changes
// may run on any thread: off the main thread they make pixels only and queue the GPU work.
// Frames and source rectangles are main-thread operations.
dr_bitmap_t* DR_Graphics_GetBitmap(const char* name);
dr_bitmap_t* DR_Graphics_GetBitmapWithCacheMode(const char* name, int cache_mode);
dr_bitmap_t* DR_Graphics_LoadBitmap(const char* name, int cache_mode);
dr_bitmap_t* DR_Graphics_CreateBitmap(const char* name, const dr_bitmap_params_t* params);
dr_bitmap_t* DR_Graphics_GetBitmapByIndex(const int* index);
int DR_Graphics_GetNumBitmaps();
void DR_Graphics_IncreaseBitmapReferenceCount(dr_bitmap_t* bitmap, const int* amount);
void DR_Graphics_ReleaseBitmap(dr_bitmap_t* bitmap);
void DR_Graphics_RemoveBitmapHandle(dr_bitmap_t* bitmap);
void DR_Graphics_SetBitmapCacheMode(dr_bitmap_t* bitmap, int cache_mode);
void DR_Graphics_SetBitmapFrame(dr_bitmap_t* bitmap, int frame);
void DR_Graphics_SetBitmapSourceRectangle(dr_bitmap_t* bitmap, int x, int y, int width, int height);

// The common body of get (by_get: at most one reference over the bitmap's life) and load
// (a reference per call). extra_flags are added to the slot's flags before it loads.
dr_bitmap_t* DRI_GetOrLoadBitmap(const char* name, int cache_mode, bool by_get, uint16_t extra_flags = 0);
// False, with a level-2 popup, when depth, depth format or cube-map size rules are broken.
bool DRI_ValidateBitmap(dr_bitmap_t* bitmap);
// An empty texture for a render target or created bitmap, trying the fallback formats of 6, 3
// and 2; off the main thread the bitmap is queued instead (true). False when it has one already.
bool DRI_CreateBitmapTexture(dr_bitmap_t* bitmap);
// Drops or makes what the mode asks for: pixels of reloadable bitmaps, the GPU textures, a load.
bool DRI_ApplyBitmapCacheMode(dr_bitmap_t* bitmap, int cache_mode);
// Releases the atlas's, the frames' and the bitmap's own GPU textures (pixels stay).
void DRI_ReleaseBitmapGPUTextures(dr_bitmap_t* bitmap);
// Frees the pixel arrays of the atlas, the frames and the bitmap (a shared array once).
void DRI_FreeBitmapPixels(dr_bitmap_t* bitmap);
// Frees the bitmap and its slot whatever its count; takes GET_BITMAP and the busy flag.
void DRI_FreeBitmap(dr_bitmap_t* bitmap);
// A created pixel bitmap's pixels uploaded again after the caller wrote them: its textures
// released and its pixels uploaded, under the busy flag. Main thread.
bool DRI_RefreshBitmapPixels(dr_bitmap_t* bitmap);

// On the main thread: when the bitmap is one of the current render targets, drawing goes back
// to the screen (a colour target) and a level-1 popup shows message with the bitmap's name;
// true then. False off the main thread and for a bitmap not in use.
bool DRI_CheckRenderTargetInUse(dr_bitmap_t* bitmap, const char* message);

// The busy flag: whoever changes a bitmap's pixels, frames or texture holds it. Not reentrant.
// Lock order: GET_BITMAP before busy.
void DRI_AcquireBitmapBusy(dr_bitmap_t* bitmap);
void DRI_ReleaseBitmapBusy(dr_bitmap_t* bitmap);
// The protocol behind every busy flag (bitmaps and fonts share one mutex and condition):
// wait until the flag is clear, then set it; clear it and wake every waiter.
void DRI_AcquireBusyFlag(uint8_t* busy);
void DRI_ReleaseBusyFlag(uint8_t* busy);

// The resource reload command's bitmap part: every referenced, reloadable bitmap that is not a
// placeholder loads its file again (cache mode NOTHING and back to its own), except, in
// developer mode, one whose recorded file stamp the file still has. Gives the count reloaded.
// Main thread.
int DRI_ReloadChangedBitmaps();

// Renderer start, after the backend exists: render targets get their textures again and the
// program one DR_EVENT_RENDER_TARGET_RESTORED each; every other referenced bitmap applies its
// cache mode again (a reload or re-upload) and shows frame 0.
void DRI_RecreateBitmapTextures();
// Renderer stop, while the context still exists: every bitmap's GPU textures are released
// (pixels stay), and textures other threads released are destroyed now.
void DRI_ReleaseBitmapTextures();
