// The TGA decoder: uncompressed (type 2) and run-length (type 10) true-colour images of 24 or
// 32 bits, rows stored either way up. Colour maps, origins and right-to-left order are not read.
#pragma once

#include "engine/graphics/images/image_loader.h"

class ImageLoaderTGA : public ImageLoaderImplementation {
public:
    ImageLoaderTGA(dr_file_t* file, const void* data, size_t size);

    void GetSize(int32_t* width, int32_t* height) override;
    bool HasAlpha() override { return has_alpha_; }
    bool Init(dr_bitmap_t* bitmap) override;
    bool ReadRows(uint8_t* const* rows, bool rgba) override;

private:
    // The destination row of the file's row r.
    uint8_t* RowFor(uint8_t* const* rows, int file_row) const;
    bool ReadUncompressed(uint8_t* const* rows, bool rgba);
    bool ReadRunLength(uint8_t* const* rows, bool rgba);

    uint8_t header_[18];
    int width_;
    int height_;
    bool has_alpha_;
    bool rows_top_to_bottom_;
};
