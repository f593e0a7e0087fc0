#include "engine/graphics/images/image_writer_png.h"

#include <csetjmp>

#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/services/bitmap.h"

// The library leaves an error by a long jump to the setjmp in Encode; Encode and the
// callbacks below it keep only trivially destructible locals, so the jump skips no destructor.

ImageWriterPNG::~ImageWriterPNG() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
}

void ImageWriterPNG::WriteDestination(png_structp png, png_bytep source, png_size_t count) {
    auto* self = static_cast<ImageWriterPNG*>(png_get_io_ptr(png));
    if (!self->Write(source, count)) png_error(png, "failed to write source");
}

void ImageWriterPNG::FlushDestination(png_structp png) { static_cast<ImageWriterPNG*>(png_get_io_ptr(png))->Flush(); }

void ImageWriterPNG::ReportError(png_structp png, png_const_charp message) {
    auto* self = static_cast<ImageWriterPNG*>(png_get_error_ptr(png));
    DRI_ImagePopup(2, "ImageWriterPNG: %s - '%s'.", message, self->FileName());
    png_longjmp(png, 1);
}

void ImageWriterPNG::ReportWarning(png_structp png, png_const_charp message) {
    auto* self = static_cast<ImageWriterPNG*>(png_get_error_ptr(png));
    DRI_ImageLog(1, "ImageWriterPNG: %s - '%s'.", message, self->FileName());
}

bool ImageWriterPNG::WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int) {
    if (png_) return false;  // one image per writer
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, ReportError, ReportWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
        if (png_) png_destroy_write_struct(&png_, nullptr);
        png_ = nullptr;
        return false;
    }
    png_set_write_fn(png_, this, WriteDestination, FlushDestination);
    return Encode(bitmap, rows);
}

bool ImageWriterPNG::Encode(dr_bitmap_t* bitmap, uint8_t* const* rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(bitmap->pixel_width),
                 static_cast<png_uint_32>(bitmap->pixel_height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significant = {};
    significant.red = 8;
    significant.green = 8;
    significant.blue = 8;
    significant.gray = 0;
    significant.alpha = 8;
    png_set_sBIT(png_, info_, &significant);
    png_write_info(png_, info_);
    png_write_image(png_, const_cast<png_bytepp>(rows));
    png_write_end(png_, nullptr);
    return true;
}
