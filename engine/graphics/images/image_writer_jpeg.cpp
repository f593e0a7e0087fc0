#include "engine/graphics/images/image_writer_jpeg.h"

#include <cstring>

#include <jerror.h>

#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/services/bitmap.h"

// The library leaves an error (and, here, a warning) by a long jump to the setjmp of
// WriteRows; it and the callbacks below it keep only trivially destructible locals, so the
// jump skips no destructor.

ImageWriterJPEG::ImageWriterJPEG(dr_file_t* file) : ImageWriterImplementation(file), used_(false) {
    memset(&compress_, 0, sizeof(compress_));
    memset(&errors_, 0, sizeof(errors_));
    memset(&destination_, 0, sizeof(destination_));
    jpeg_std_error(&errors_.base);
    errors_.base.error_exit = ExitWithError;
    errors_.base.emit_message = EmitMessage;
    errors_.owner = this;
    compress_.err = &errors_.base;
}

ImageWriterJPEG::~ImageWriterJPEG() {
    // Safe on a structure the library never set up: it releases only what exists.
    jpeg_destroy_compress(&compress_);
}

void ImageWriterJPEG::ExitWithError(j_common_ptr info) {
    ImageWriterJPEG* self = reinterpret_cast<ErrorManager*>(info->err)->owner;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    DRI_ImagePopup(2, "ImageWriterJPEG: %s - '%s'.", message, self->FileName());
    longjmp(self->jump_buffer_, 1);
}

void ImageWriterJPEG::EmitMessage(j_common_ptr info, int level) {
    if (level > 0) return;
    ImageWriterJPEG* self = reinterpret_cast<ErrorManager*>(info->err)->owner;
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    DRI_ImageLog(level < 0 ? 1 : 0, "ImageWriterJPEG: %s - '%s'.", message, self->FileName());
    longjmp(self->jump_buffer_, 1);
}

void ImageWriterJPEG::InitDestination(j_compress_ptr info) {
    ImageWriterJPEG* self = reinterpret_cast<DestinationManager*>(info->dest)->owner;
    info->dest->next_output_byte = self->output_buffer_;
    info->dest->free_in_buffer = sizeof(self->output_buffer_);
}

boolean ImageWriterJPEG::EmptyOutputBuffer(j_compress_ptr info) {
    ImageWriterJPEG* self = reinterpret_cast<DestinationManager*>(info->dest)->owner;
    if (!self->Write(self->output_buffer_, sizeof(self->output_buffer_))) ERREXIT(info, JERR_FILE_WRITE);
    info->dest->next_output_byte = self->output_buffer_;
    info->dest->free_in_buffer = sizeof(self->output_buffer_);
    return TRUE;
}

void ImageWriterJPEG::TermDestination(j_compress_ptr info) {
    ImageWriterJPEG* self = reinterpret_cast<DestinationManager*>(info->dest)->owner;
    const size_t count = sizeof(self->output_buffer_) - info->dest->free_in_buffer;
    if (!self->Write(self->output_buffer_, count)) ERREXIT(info, JERR_FILE_WRITE);
    self->Flush();
}

bool ImageWriterJPEG::WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int argument) {
    if (used_) return false;  // one image per writer
    used_ = true;
    if (setjmp(jump_buffer_)) return false;
    jpeg_CreateCompress(&compress_, JPEG_LIB_VERSION, sizeof(compress_));
    destination_.base.init_destination = InitDestination;
    destination_.base.empty_output_buffer = EmptyOutputBuffer;
    destination_.base.term_destination = TermDestination;
    destination_.owner = this;
    compress_.dest = &destination_.base;
    compress_.image_width = static_cast<JDIMENSION>(bitmap->pixel_width);
    compress_.image_height = static_cast<JDIMENSION>(bitmap->pixel_height);
    compress_.input_components = 3;
    compress_.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress_);
    jpeg_set_quality(&compress_, argument, TRUE);
    jpeg_start_compress(&compress_, TRUE);
    jpeg_write_scanlines(&compress_, const_cast<JSAMPARRAY>(rows), compress_.image_height);
    jpeg_finish_compress(&compress_);
    return true;
}
