// The bitmap-sequence reader (".bms"): a header, one 32-byte record per frame (size, index,
// frames per second, rectangle in the atlas) and the atlas as an embedded PNG or as runs of
// pixels. ReadRows ignores its rows and fills the bitmap given to Init: its frames and its atlas.
#pragma once

#include <cstdint>

#include "engine/graphics/images/image_loader.h"

// The 13 signature bytes: the text and its NUL.
extern const char DRI_BMS_SIGNATURE[13];

// Frame counts above this are refused before anything is allocated.
enum { DRI_BMS_MAX_FRAMES = 65536 };

class ImageLoaderBMS : public ImageLoaderImplementation {
public:
    ImageLoaderBMS(dr_file_t* file, const void* data, size_t size) : ImageLoaderImplementation(file, data, size) {}

    void GetSize(int32_t* width, int32_t* height) override {
        *width = 0;
        *height = 0;
    }
    bool HasAlpha() override { return false; }
    bool Init(dr_bitmap_t* bitmap) override;
    bool ReadRows(uint8_t* const* rows, bool rgba) override;

private:
    void Report(const char* reason);
    // All count bytes, counted; a short read reports "failed to read source".
    bool ReadAll(void* destination, size_t count);
    bool ReadInt(int32_t* value);
    bool ReadFloat(float* value);
    // Bytes of the source not read yet; a file of unknown size (0) counts as long enough, its
    // short reads still fail.
    int64_t Left() const { return SourceSize() > 0 ? SourceSize() - consumed_ : INT64_MAX; }
    bool PrepareFrames(int32_t count);
    void ResetAtlas();
    bool ReadFrame(dr_bitmap_t* frame);
    bool ReadAtlas();
    bool ReadRunLengthAtlas(dr_bitmap_t* atlas);

    dr_bitmap_t* bitmap_ = nullptr;
    int32_t frame_count_ = 0;
    int64_t consumed_ = 0;
};
