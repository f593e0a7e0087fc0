// The bitmap loader: fills a bitmap slot from its name (an image file, found with or without its
// extension, or a remote image where the caller allows downloads), applies the resource manifest's
// size and pack mode, and keeps the pixels, makes the texture, or both.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/string.h"
#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/services/bitmap.h"

class DMNode;

// Pack modes: what the one-pixel texture border around an image holds.
enum : int32_t {
    DRI_PAD_EXPAND = 0,              // the image's edge pixels repeated
    DRI_PAD_EXPAND_TILED = 1,        // the opposite edge's pixels, so the image wraps
    DRI_PAD_EXPAND_TRANSPARENT = 2,  // the edge pixels' colour with alpha 0
    DRI_NO_PADDING = 3,              // no border
};

// Limits on remote images: bytes downloaded, and either side of the decoded image.
enum : int32_t {
    DRI_REMOTE_IMAGE_MAX_BYTES = 8 << 20,
    DRI_REMOTE_IMAGE_MAX_SIZE = 4096,
};

// One load of one bitmap; built on the stack by the caller, destroyed when the load ends
// (which closes the image file and deletes the decoder).
struct BitmapLoader {
    explicit BitmapLoader(dr_bitmap_t* bitmap) : target(bitmap) {}

    // Load flags are DRI_LOAD_KEEP_PIXELS and DRI_LOAD_UPLOAD_NOW (bitmap_pixels.h).
    bool Load(uint32_t flags);
    // Textures for the target: the image, or an atlas shared by frames, or each frame.
    bool UploadToRenderer(bool from_pixels, bool keep_pixels);
    // One image into one texture: from the bitmap's pixels or straight from the open decoder,
    // keeping an RGBA copy when asked.
    bool UploadImage(bool from_pixels, bool keep_pixels);

    bool FindSource();
    void ResetBitmapData();
    bool LoadImage(uint32_t flags);
    bool DecodeToPixels();
    bool LoadFromURL(uint32_t flags);
    bool Download(String* cache_path);
    // The cache path of the source URL and whether a cached copy exists.
    bool GetCachePath(String* cache_path);
    // Kind 1: a ".bms" file; kind 2: a pattern of numbered frame files ('*' for four digits).
    bool LoadSequence(int kind, uint32_t flags);
    bool LoadBMS(uint32_t flags, bool may_generate);
    // Writes the ".bms" file from the numbered frame images beside its name.
    bool GenerateBMS();
    // The first frame image beside the ".bms" name (numbers 0 to 119), as a '*' pattern.
    bool FindFramePattern(String* pattern, uint32_t* first);
    // Points each frame repeating an earlier one (no channel more than 3 apart) at it.
    void MarkDuplicateFrames();
    // A fresh atlas holding every frame that repeats no other.
    bool PackFrames();
    // Frame heights from the manifest's "h" (widths in proportion); pixel sizes stay.
    void ApplyManifestHeight();
    bool LoadNumberedFrames(uint32_t flags, uint32_t first);
    // The numbers from first on whose file (the pattern, '*' as four digits) exists, up to
    // 999; after the first hit the search stops at 6 misses in a row, or 101 once two are found.
    static std::vector<uint32_t> FindFrameNumbers(const char* pattern, uint32_t first);

    void CalculateTextureSize();
    void CalculatePadding(bool power_of_two);
    void FillPadding();

    dr_bitmap_t* target;
    std::vector<uint8_t*> rows;
    uint32_t stride = 0;
    ImageLoaderRecord image;
    String source_path;
    uint32_t texture_width = 0;
    uint32_t texture_height = 0;
    uint32_t padding_x = 0;
    uint32_t padding_y = 0;
    // Above 0: the largest width or height accepted (remote images).
    int32_t max_size = 0;
};

// Reports in the loader's format "BitmapLoader: %s - '%s'." (popup or log).
void DRI_BitmapLoaderReport(bool popup, int level, const char* reason, const char* source);

// The manifest node of a bitmap name: the name itself, else (for a name whose last component has
// no '.') the name with ".png", ".jpg", ".tga" or ".bms", newest manifest first. Null when none.
DMNode* DRI_FindManifestEntry(const char* name);
// Applies "w", "h" and "pack_mode" of the bitmap's manifest entry; pixel sizes stay.
void DRI_ApplyManifestAttributes(dr_bitmap_t* bitmap);
// Decodes an image held in memory (extension selects the decoder) into the bitmap's pixels.
bool DRI_LoadEmbeddedImage(dr_bitmap_t* bitmap, const char* extension, const void* data, size_t size);

// The bitmap named by an "http://" URL, downloaded once into cache:// (at most
// DRI_REMOTE_IMAGE_MAX_BYTES, images at most DRI_REMOTE_IMAGE_MAX_SIZE a side) and loaded from
// there afterwards. Only this entry point downloads: the ordinary get and load refuse remote names,
// so names from outside text cannot make the game fetch from any host. Counted like
// DR_Graphics_GetBitmap.
dr_bitmap_t* DRI_GetRemoteBitmap(const char* url, int cache_mode);
