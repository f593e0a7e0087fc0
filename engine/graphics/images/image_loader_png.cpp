#include "engine/graphics/images/image_loader_png.h"

#include <csetjmp>

#include "engine/graphics/images/image_reports.h"

// The library leaves an error by a long jump to the setjmp of the operation that called it.
// The functions holding a setjmp, and the callbacks the library calls below them, keep only
// trivially destructible locals, so the jump skips no destructor.

ImageLoaderPNG::ImageLoaderPNG(dr_file_t* file, const void* data, size_t size)
    : ImageLoaderImplementation(file, data, size), png_(nullptr), info_(nullptr), ready_(false), read_(false) {}

ImageLoaderPNG::~ImageLoaderPNG() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

void ImageLoaderPNG::GetSize(int32_t* width, int32_t* height) {
    *width = ready_ ? static_cast<int32_t>(png_get_image_width(png_, info_)) : 0;
    *height = ready_ ? static_cast<int32_t>(png_get_image_height(png_, info_)) : 0;
}

bool ImageLoaderPNG::HasAlpha() {
    return ready_ && (png_get_color_type(png_, info_) & PNG_COLOR_MASK_ALPHA) != 0;
}

void ImageLoaderPNG::ReadSource(png_structp png, png_bytep destination, png_size_t count) {
    auto* self = static_cast<ImageLoaderPNG*>(png_get_io_ptr(png));
    if (self->Read(destination, count) != count) png_error(png, "failed to read source");
}

void ImageLoaderPNG::ReportError(png_structp png, png_const_charp message) {
    auto* self = static_cast<ImageLoaderPNG*>(png_get_error_ptr(png));
    DRI_ImagePopup(2, "ImageLoaderPNG: %s - '%s'.", message, self->SourceName());
    png_longjmp(png, 1);
}

void ImageLoaderPNG::ReportWarning(png_structp png, png_const_charp message) {
    auto* self = static_cast<ImageLoaderPNG*>(png_get_error_ptr(png));
    DRI_ImageLog(1, "ImageLoaderPNG: %s - '%s'.", message, self->SourceName());
}

// The most memory one chunk's data may take, and how many ancillary chunks a file may hold.
const png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
const png_uint_32 kMaxAncillaryChunks = 1000;

bool ImageLoaderPNG::Init(dr_bitmap_t*) {
    png_byte signature[8];
    if (Read(signature, sizeof(signature)) != sizeof(signature) || png_sig_cmp(signature, 0, sizeof(signature)) != 0) {
        DRI_ImagePopup(2, "ImageLoaderPNG: %s - '%s'.", "invalid signature", SourceName());
        return false;
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, ReportError, ReportWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
        if (png_) png_destroy_read_struct(&png_, nullptr, nullptr);
        png_ = nullptr;
        return false;
    }
    png_set_read_fn(png_, this, ReadSource);
    if (setjmp(png_jmpbuf(png_))) return false;
    // A header asking for more than the engine draws fails before any pixel memory is taken.
    png_set_user_limits(png_, DRI_IMAGE_MAX_SIZE, DRI_IMAGE_MAX_SIZE);
    // Nor is memory taken for a chunk by the length it claims: a few bytes claiming a
    // 2 GB chunk are refused, and so is a file of endless small chunks. Ancillary chunks the
    // engine has no use for (texts, profiles, suggested palettes ...) are skipped unread;
    // only the transparency and gamma chunks are decoded.
    png_set_chunk_malloc_max(png_, kMaxChunkBytes);
    png_set_chunk_cache_max(png_, kMaxAncillaryChunks);
    static const png_byte kDecodedChunks[] = {'t', 'R', 'N', 'S', '\0', 'g', 'A', 'M', 'A', '\0'};
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_AS_DEFAULT, kDecodedChunks, 2);
    png_set_sig_bytes(png_, 8);
    png_read_info(png_, info_);
    ready_ = true;
    return true;
}

bool ImageLoaderPNG::ReadRows(uint8_t* const* rows, bool rgba) {
    if (!ready_ || read_ || !rows) return false;
    read_ = true;
    // Setting a transformation can raise an error too, so they all run under the jump buffer.
    if (setjmp(png_jmpbuf(png_))) return false;
    if (png_get_channels(png_, info_) != 4) png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    if (!rgba) png_set_bgr(png_);
    png_set_expand(png_);
    double file_gamma = 0.0;
    if (!png_get_gAMA(png_, info_, &file_gamma) || file_gamma <= 0.0) file_gamma = 0.45454545454545453;
    png_set_gamma(png_, 2.2, file_gamma);
    png_set_gray_to_rgb(png_);
    png_set_interlace_handling(png_);
    png_set_palette_to_rgb(png_);
    png_set_strip_16(png_);
    png_set_tRNS_to_alpha(png_);
    png_read_update_info(png_, info_);
    // Everything above leaves four bytes per pixel; anything else would overrun the rows.
    if (png_get_rowbytes(png_, info_) != static_cast<png_size_t>(png_get_image_width(png_, info_)) * 4) {
        png_error(png_, "unexpected row size after the transformations");
    }
    png_read_image(png_, const_cast<png_bytepp>(rows));
    return true;
}
