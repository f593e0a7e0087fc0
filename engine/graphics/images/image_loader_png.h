// The PNG decoder over the PNG library: every image arrives as 8-bit rows of four channels
// (palettes, transparency chunks, grey and 16-bit samples converted), gamma-corrected for a
// 2.2 screen.
#pragma once

#include <png.h>

#include "engine/graphics/images/image_loader.h"

class ImageLoaderPNG : public ImageLoaderImplementation {
public:
    ImageLoaderPNG(dr_file_t* file, const void* data, size_t size);
    ~ImageLoaderPNG() override;

    void GetSize(int32_t* width, int32_t* height) override;
    bool HasAlpha() override;
    bool Init(dr_bitmap_t* bitmap) override;
    bool ReadRows(uint8_t* const* rows, bool rgba) override;

private:
    static void ReadSource(png_structp png, png_bytep destination, png_size_t count);
    static void ReportError(png_structp png, png_const_charp message);
    static void ReportWarning(png_structp png, png_const_charp message);

    png_structp png_;
    png_infop info_;
    bool ready_;  // the header was read
    bool read_;   // ReadRows ran
};
