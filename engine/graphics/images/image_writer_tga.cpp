#include "engine/graphics/images/image_writer_tga.h"

#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/services/bitmap.h"

bool ImageWriterTGA::WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int) {
    const int width = bitmap->pixel_width;
    const int height = bitmap->pixel_height;
    // The header holds 16-bit sizes; a bigger image cannot be described.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) {
        DRI_ImagePopup(2, "ImageWriterTGA: image too large (%dx%d) - '%s'.", width, height, FileName());
        return false;
    }
    uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<uint8_t>(width & 0xFF);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height & 0xFF);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = 32;
    header[17] = 0x28;  // 8 alpha bits, rows top to bottom
    if (!Write(header, sizeof(header))) {
        DRI_ImagePopup(2, "ImageWriterTGA: %s - '%s'.", "failed to write the header", FileName());
        return false;
    }
    const size_t row_size = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++) {
        if (!Write(rows[y], row_size)) {
            DRI_ImagePopup(2, "ImageWriterTGA: %s - '%s'.", "failed to write image data row", FileName());
            return false;
        }
    }
    return true;
}
