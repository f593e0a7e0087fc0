// The JPEG encoder over the JPEG library (API 62): R, G, B rows at a given quality. Any
// warning of the library aborts the write.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "engine/graphics/images/image_writer.h"

class ImageWriterJPEG : public ImageWriterImplementation {
public:
    explicit ImageWriterJPEG(dr_file_t* file);
    ~ImageWriterJPEG() override;

    bool KeepsAlpha() override { return false; }
    bool WantsBGR() override { return false; }
    bool WritesRows() override { return true; }
    // argument: the quality, 0..100.
    bool WriteRows(dr_bitmap_t* bitmap, uint8_t* const* rows, int argument) override;

private:
    struct ErrorManager {
        jpeg_error_mgr base;
        ImageWriterJPEG* owner;
    };
    struct DestinationManager {
        jpeg_destination_mgr base;
        ImageWriterJPEG* owner;
    };

    static void ExitWithError(j_common_ptr info);
    static void EmitMessage(j_common_ptr info, int level);
    static void InitDestination(j_compress_ptr info);
    static boolean EmptyOutputBuffer(j_compress_ptr info);
    static void TermDestination(j_compress_ptr info);

    jpeg_compress_struct compress_;
    ErrorManager errors_;
    jmp_buf jump_buffer_;
    DestinationManager destination_;
    JOCTET output_buffer_[4096];
    bool used_;  // WriteRows ran
};
