#include "engine/graphics/images/image_loader_tga.h"

#include <cstdlib>
#include <cstring>

#include "engine/graphics/images/image_reports.h"

namespace {

// Bytes fetched from the source at a time while decoding runs.
enum { kRunReadBuffer = 2048 };

const char* const kSizeMismatch = "failed to read image data, the size of the data does not match the image dimensions";

int Little16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

}  // namespace

ImageLoaderTGA::ImageLoaderTGA(dr_file_t* file, const void* data, size_t size)
    : ImageLoaderImplementation(file, data, size),
      header_{},
      width_(0),
      height_(0),
      has_alpha_(false),
      rows_top_to_bottom_(false) {}

void ImageLoaderTGA::GetSize(int32_t* width, int32_t* height) {
    *width = width_;
    *height = height_;
}

bool ImageLoaderTGA::Init(dr_bitmap_t*) {
    if (Read(header_, sizeof(header_)) != sizeof(header_)) {
        DRI_ImagePopup(2, "ImageLoaderTGA: %s - '%s'.", "failed to read the header", SourceName());
        return false;
    }
    const unsigned short type = header_[2];
    if (type != 2 && type != 10) {
        DRI_ImagePopup(2, "ImageLoaderTGA: unsupported image type (%hu) - '%s'.", type, SourceName());
        return false;
    }
    const unsigned char depth = header_[16];
    if (depth != 24 && depth != 32) {
        DRI_ImagePopup(2, "ImageLoaderTGA: unsupported pixel depth (%hhu) - '%s'.", depth, SourceName());
        return false;
    }
    width_ = Little16(header_ + 12);
    height_ = Little16(header_ + 14);
    if (width_ > DRI_IMAGE_MAX_SIZE || height_ > DRI_IMAGE_MAX_SIZE) {
        DRI_ImagePopup(2, "ImageLoaderTGA: image too large (%dx%d) - '%s'.", width_, height_, SourceName());
        return false;
    }
    has_alpha_ = depth == 32;
    rows_top_to_bottom_ = (header_[17] & 0x20) != 0;
    return true;
}

uint8_t* ImageLoaderTGA::RowFor(uint8_t* const* rows, int file_row) const {
    return rows[rows_top_to_bottom_ ? file_row : height_ - 1 - file_row];
}

bool ImageLoaderTGA::ReadRows(uint8_t* const* rows, bool rgba) {
    if (!rows && height_ > 0) return false;
    Skip(header_[0]);
    return header_[2] == 2 ? ReadUncompressed(rows, rgba) : ReadRunLength(rows, rgba);
}

bool ImageLoaderTGA::ReadUncompressed(uint8_t* const* rows, bool rgba) {
    const size_t row_pixels = static_cast<size_t>(width_);
    uint8_t* scratch = nullptr;
    if (!has_alpha_ && row_pixels > 0) {
        scratch = static_cast<uint8_t*>(malloc(row_pixels * 3));
        if (!scratch) {
            DRI_ImagePopup(2, "ImageLoaderTGA: %s - '%s'.", "not enough memory for a row", SourceName());
            return false;
        }
    }
    bool ok = true;
    for (int r = 0; r < height_ && ok; r++) {
        uint8_t* row = RowFor(rows, r);
        if (has_alpha_) {
            ok = Read(row, row_pixels * 4) == row_pixels * 4;
            if (ok && rgba) {
                for (size_t x = 0; x < row_pixels; x++) {
                    uint8_t* pixel = row + x * 4;
                    const uint8_t blue = pixel[0];
                    pixel[0] = pixel[2];
                    pixel[2] = blue;
                }
            }
        } else {
            ok = Read(scratch, row_pixels * 3) == row_pixels * 3;
            for (size_t x = 0; ok && x < row_pixels; x++) {
                const uint8_t* source = scratch + x * 3;
                uint8_t* pixel = row + x * 4;
                pixel[0] = rgba ? source[2] : source[0];
                pixel[1] = source[1];
                pixel[2] = rgba ? source[0] : source[2];
                pixel[3] = 255;
            }
        }
    }
    free(scratch);
    if (!ok) DRI_ImagePopup(2, "ImageLoaderTGA: %s - '%s'.", "failed to read image data row", SourceName());
    return ok;
}

bool ImageLoaderTGA::ReadRunLength(uint8_t* const* rows, bool rgba) {
    const size_t pixel_size = has_alpha_ ? 4 : 3;
    const size_t total = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    uint8_t buffer[kRunReadBuffer];
    size_t buffered = 0, used = 0;
    // The next byte of the source through the buffer; false when the source has run out.
    auto next = [&](uint8_t* byte) {
        if (used == buffered) {
            buffered = Read(buffer, sizeof(buffer));
            used = 0;
            if (buffered == 0) return false;
        }
        *byte = buffer[used++];
        return true;
    };
    // One pixel from the source as 4 bytes in the requested order.
    auto read_pixel = [&](uint8_t* pixel) {
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < pixel_size; i++) {
            if (!next(&bytes[i])) return false;
        }
        pixel[0] = rgba ? bytes[2] : bytes[0];
        pixel[1] = bytes[1];
        pixel[2] = rgba ? bytes[0] : bytes[2];
        pixel[3] = bytes[3];
        return true;
    };
    // Pixels are decoded straight into their destination rows, left to right, in file row order.
    auto destination = [&](size_t index) {
        const int file_row = static_cast<int>(index / static_cast<size_t>(width_));
        return RowFor(rows, file_row) + (index % static_cast<size_t>(width_)) * 4;
    };
    size_t done = 0;
    while (done < total) {
        uint8_t head;
        if (!next(&head)) break;
        const size_t count = static_cast<size_t>(head & 127) + 1;
        if (count > total - done) break;
        if (head & 128) {
            uint8_t pixel[4];
            if (!read_pixel(pixel)) break;
            for (size_t i = 0; i < count; i++) memcpy(destination(done + i), pixel, 4);
        } else {
            size_t i = 0;
            while (i < count && read_pixel(destination(done + i))) i++;
            if (i < count) break;
        }
        done += count;
    }
    if (done < total) {
        DRI_ImagePopup(2, "ImageLoaderTGA: %s - '%s'.", kSizeMismatch, SourceName());
        return false;
    }
    return true;
}
