// The TGA encoder: uncompressed 32-bit B, G, R, A rows, top row first.
#pragma once

#include "engine/graphics/images/image_writer.h"

class ImageWriterTGA : public ImageWriterImplementation {
public:
    explicit ImageWriterTGA(dr_file_t* file) : ImageWriterImplementation(file) {}

    bool KeepsAlpha() override { return true; }
    bool WantsBGR() override { return true; }
    bool WritesRows() override { return true; }
    bool WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int argument) override;
};
