// The JPEG decoder over the JPEG library (API 62): scanlines in RGB expanded to four bytes with
// alpha 255. Data ending early is completed by the library as the end of the image.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "engine/graphics/images/image_loader.h"

class ImageLoaderJPEG : public ImageLoaderImplementation {
public:
    ImageLoaderJPEG(dr_file_t* file, const void* data, size_t size);
    ~ImageLoaderJPEG() override;

    void GetSize(int32_t* width, int32_t* height) override;
    bool HasAlpha() override { return false; }
    bool Init(dr_bitmap_t* bitmap) override;
    bool ReadRows(uint8_t* const* rows, bool rgba) override;

private:
    // The library's managers with the way back to their decoder.
    struct ErrorManager {
        jpeg_error_mgr base;
        ImageLoaderJPEG* owner;
    };
    struct SourceManager {
        jpeg_source_mgr base;
        ImageLoaderJPEG* owner;
    };

    static void ExitWithError(j_common_ptr info);
    static void EmitMessage(j_common_ptr info, int level);
    static void InitSource(j_decompress_ptr info);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr info);

    jpeg_decompress_struct decompress_;
    ErrorManager errors_;
    jmp_buf jump_buffer_;
    SourceManager source_;
    JOCTET input_buffer_[4096];
    bool ready_;  // the header was read
    bool read_;   // ReadRows ran
};
