// The JPEG writer of the content tools, on the JPEG library's memory destination.
#include "tools/common/jpeg_encode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace tool_jpeg {

namespace {

// The library's errors jump back here instead of ending the process.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf back;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1); }

void OnMessage(j_common_ptr, int) {}

}  // namespace

std::string EncodeRgba(int width, int height, const uint8_t* rgba, int quality) {
    if (width <= 0 || height <= 0 || !rgba || quality < 1 || quality > 100) return std::string();
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    unsigned char* output = nullptr;
    unsigned long output_size = 0;
    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&info);
        free(output);
        return std::string();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &output, &output_size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = rgba + static_cast<size_t>(info.next_scanline) * width * 4;
        for (int x = 0; x < width; x++) {
            row[x * 3 + 0] = source[x * 4 + 0];
            row[x * 3 + 1] = source[x * 4 + 1];
            row[x * 3 + 2] = source[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(output), output_size);
    free(output);
    return bytes;
}

}  // namespace tool_jpeg
