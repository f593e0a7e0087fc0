// The PNG encoder over the PNG library: 8-bit R, G, B, A rows, not interlaced.
#pragma once

#include <png.h>

#include "engine/graphics/images/image_writer.h"

class ImageWriterPNG : public ImageWriterImplementation {
public:
    explicit ImageWriterPNG(dr_file_t* file) : ImageWriterImplementation(file) {}
    ~ImageWriterPNG() override;

    bool KeepsAlpha() override { return true; }
    bool WantsBGR() override { return false; }
    bool WritesRows() override { return true; }
    bool WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int argument) override;

private:
    static void WriteDestination(png_structp png, png_bytep source, png_size_t count);
    static void FlushDestination(png_structp png);
    static void ReportError(png_structp png, png_const_charp message);
    static void ReportWarning(png_structp png, png_const_charp message);
    bool Encode(dr_bitmap_t* bitmap, uint8_t* const* rows);

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};
