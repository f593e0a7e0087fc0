#include "engine/graphics/images/image_loader_jpeg.h"

#include <cstring>

#include <jerror.h>

#include "engine/graphics/images/image_reports.h"

// The library leaves an error through ExitWithError, which jumps back to the setjmp of the
// operation that called it. Those functions, and the callbacks below them, keep only
// trivially destructible locals, so the jump skips no destructor.

ImageLoaderJPEG::ImageLoaderJPEG(dr_file_t* file, const void* data, size_t size)
    : ImageLoaderImplementation(file, data, size), ready_(false), read_(false) {
    memset(&decompress_, 0, sizeof(decompress_));
    memset(&errors_, 0, sizeof(errors_));
    memset(&source_, 0, sizeof(source_));
    jpeg_std_error(&errors_.base);
    errors_.base.error_exit = ExitWithError;
    errors_.base.emit_message = EmitMessage;
    errors_.owner = this;
    decompress_.err = &errors_.base;
}

ImageLoaderJPEG::~ImageLoaderJPEG() {
    // Safe on a structure the library never set up: it releases only what exists.
    jpeg_destroy_decompress(&decompress_);
}

void ImageLoaderJPEG::GetSize(int32_t* width, int32_t* height) {
    *width = ready_ ? static_cast<int32_t>(decompress_.output_width) : 0;
    *height = ready_ ? static_cast<int32_t>(decompress_.output_height) : 0;
}

void ImageLoaderJPEG::ExitWithError(j_common_ptr info) {
    ImageLoaderJPEG* self = reinterpret_cast<ErrorManager*>(info->err)->owner;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    DRI_ImagePopup(2, "ImageLoaderJPEG: %s - '%s'.", message, self->SourceName());
    longjmp(self->jump_buffer_, 1);
}

void ImageLoaderJPEG::EmitMessage(j_common_ptr info, int level) {
    if (level > 0) return;
    ImageLoaderJPEG* self = reinterpret_cast<ErrorManager*>(info->err)->owner;
    // Only the first warning is logged: damaged data can raise one for every few bytes (a
    // truncated file gets a new end marker at each refill).
    if (level < 0 && info->err->num_warnings++ > 0) return;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    DRI_ImageLog(level < 0 ? 1 : 0, "ImageLoaderJPEG: %s - '%s'.", message, self->SourceName());
}

void ImageLoaderJPEG::InitSource(j_decompress_ptr) {}

void ImageLoaderJPEG::TermSource(j_decompress_ptr) {}

boolean ImageLoaderJPEG::FillInputBuffer(j_decompress_ptr info) {
    ImageLoaderJPEG* self = reinterpret_cast<SourceManager*>(info->src)->owner;
    size_t got = self->Read(self->input_buffer_, sizeof(self->input_buffer_));
    if (got == 0) {
        // The data ended early: the library is told so and sees the end of the image.
        WARNMS(info, JWRN_JPEG_EOF);
        self->input_buffer_[0] = 0xFF;
        self->input_buffer_[1] = JPEG_EOI;
        got = 2;
    }
    info->src->next_input_byte = self->input_buffer_;
    info->src->bytes_in_buffer = got;
    return TRUE;
}

void ImageLoaderJPEG::SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    const size_t wanted = static_cast<size_t>(count);
    if (wanted <= source->bytes_in_buffer) {
        source->next_input_byte += wanted;
        source->bytes_in_buffer -= wanted;
        return;
    }
    ImageLoaderJPEG* self = reinterpret_cast<SourceManager*>(source)->owner;
    const size_t beyond = wanted - source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    // A skip past the end leaves an empty source, which the refill reports as the end.
    self->Skip(beyond);
    FillInputBuffer(info);
}

bool ImageLoaderJPEG::Init(dr_bitmap_t*) {
    if (setjmp(jump_buffer_)) return false;
    jpeg_CreateDecompress(&decompress_, JPEG_LIB_VERSION, sizeof(decompress_));
    source_.base.init_source = InitSource;
    source_.base.fill_input_buffer = FillInputBuffer;
    source_.base.skip_input_data = SkipInputData;
    source_.base.resync_to_restart = jpeg_resync_to_restart;
    source_.base.term_source = TermSource;
    source_.base.next_input_byte = nullptr;
    source_.base.bytes_in_buffer = 0;
    source_.owner = this;
    decompress_.src = &source_.base;
    if (jpeg_read_header(&decompress_, TRUE) != JPEG_HEADER_OK) return false;
    if (decompress_.image_width > DRI_IMAGE_MAX_SIZE || decompress_.image_height > DRI_IMAGE_MAX_SIZE) {
        DRI_ImagePopup(2, "ImageLoaderJPEG: image too large (%ux%u) - '%s'.", decompress_.image_width,
                       decompress_.image_height, SourceName());
        return false;
    }
    jpeg_calc_output_dimensions(&decompress_);
    ready_ = true;
    return true;
}

bool ImageLoaderJPEG::ReadRows(uint8_t* const* rows, bool rgba) {
    if (!ready_ || read_ || !rows) return false;
    read_ = true;
    const JDIMENSION height = decompress_.output_height;
#ifdef JCS_ALPHA_EXTENSIONS
    // The library writes four-byte pixels with opaque alpha straight into the rows.
    decompress_.out_color_space = rgba ? JCS_EXT_RGBA : JCS_EXT_BGRA;
    const int components = 4;
#else
    decompress_.out_color_space = JCS_RGB;
    const int components = 3;
#endif
    if (setjmp(jump_buffer_)) return false;
    jpeg_start_decompress(&decompress_);
    // The sample row is sized after the start, which settles the output components for RGB
    // (a grey image has one component until then).
    if (decompress_.output_components != components || decompress_.output_height != height) {
        ERREXIT(&decompress_, JERR_CONVERSION_NOTIMPL);
    }
    if (components == 4) {
        while (decompress_.output_scanline < height) {
            JSAMPROW row = rows[decompress_.output_scanline];
            if (jpeg_read_scanlines(&decompress_, &row, 1) != 1) break;
        }
        return jpeg_finish_decompress(&decompress_) == TRUE;
    }
    const JDIMENSION width = decompress_.output_width;
    JSAMPARRAY sample = (*decompress_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompress_),
                                                         JPOOL_IMAGE, width * 3, 1);
    while (decompress_.output_scanline < height) {
        uint8_t* row = rows[decompress_.output_scanline];
        if (jpeg_read_scanlines(&decompress_, sample, 1) != 1) break;
        const JSAMPLE* source = sample[0];
        for (JDIMENSION x = 0; x < width; x++) {
            row[x * 4 + 0] = rgba ? source[x * 3 + 0] : source[x * 3 + 2];
            row[x * 4 + 1] = source[x * 3 + 1];
            row[x * 4 + 2] = rgba ? source[x * 3 + 2] : source[x * 3 + 0];
            row[x * 4 + 3] = 255;
        }
    }
    return jpeg_finish_decompress(&decompress_) == TRUE;
}
