// Image files built in memory for the image tests: PNGs and JPEGs through the libraries
// themselves, TGAs byte by byte, and a decoder run over any of them.
#pragma once

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
// jpeglib.h needs stdio.h's FILE and size_t first.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/services/bitmap.h"

namespace image_test {

typedef std::vector<uint8_t> Pixels;

// What a PNG fixture holds: samples row by row as the colour type and depth lay them out
// (16-bit samples big-endian), and the optional chunks.
struct PngSpec {
    int width;
    int height;
    int color_type;
    int bit_depth;
    std::vector<uint8_t> samples;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;  // tRNS entries of a palette image
    int gamma = 0;                      // gAMA in units of 1/100000; 0 writes none
    bool interlaced = false;
};

inline void AppendPng(png_structp png, png_bytep data, png_size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}

// The rows of spec written through the library; empty when it refused.
inline bool WritePngInto(const PngSpec& spec, std::string* out) {
    // Made before the jump point, so an error jump skips no destructor.
    const size_t row_bytes = spec.samples.size() / static_cast<size_t>(spec.height);
    std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
    for (int y = 0; y < spec.height; y++) rows[y] = const_cast<png_bytep>(&spec.samples[y * row_bytes]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendPng, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.transparency.empty()) {
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    }
    if (spec.gamma) png_set_gAMA_fixed(png, info, spec.gamma);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

inline std::string MakePng(const PngSpec& spec) {
    std::string out;
    if (!WritePngInto(spec, &out)) out.clear();
    return out;
}

// A JPEG of width × height samples (components 3 for RGB, 1 for grey) at the quality, with
// a comment marker of comment_size bytes when that is not 0, progressive when asked.
inline std::string MakeJpeg(int width, int height, int components, const Pixels& samples, int quality,
                            size_t comment_size = 0, bool progressive = false) {
    jpeg_compress_struct compress;
    jpeg_error_mgr errors;
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compress, &buffer, &size);
    compress.image_width = width;
    compress.image_height = height;
    compress.input_components = components;
    compress.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    if (progressive) jpeg_simple_progression(&compress);
    jpeg_start_compress(&compress, TRUE);
    if (comment_size) {
        const std::string comment(comment_size, 'c');
        jpeg_write_marker(&compress, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          static_cast<unsigned>(comment.size()));
    }
    for (int y = 0; y < height; y++) {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[static_cast<size_t>(y) * width * components]);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

// An 18-byte TGA header followed by body.
inline std::string MakeTga(int type, int depth, int width, int height, bool top_to_bottom, const std::string& body,
                           const std::string& id = "") {
    std::string file(18, '\0');
    file[0] = static_cast<char>(id.size());
    file[2] = static_cast<char>(type);
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = static_cast<char>(depth);
    file[17] = static_cast<char>((depth == 32 ? 8 : 0) | (top_to_bottom ? 0x20 : 0));
    return file + id + body;
}

// What a decode gave: whether the open and the row read succeeded, the bitmap's description
// and the rows (bytes the decoder did not write stay 0xCD).
struct Decoded {
    bool opened = false;
    bool read = false;
    int width = 0;
    int height = 0;
    bool has_alpha = false;
    float frames_per_second = 0;
    Pixels pixels;
};

// Reads every row of the record's decoder into a fresh pixel block.
inline void ReadAllRows(ImageLoaderRecord* record, const dr_bitmap_t& bitmap, bool rgba, Decoded* decoded) {
    decoded->opened = true;
    decoded->width = bitmap.pixel_width;
    decoded->height = bitmap.pixel_height;
    decoded->has_alpha = (bitmap.flags & 1) != 0;
    decoded->frames_per_second = bitmap.frames_per_second;
    const size_t stride = static_cast<size_t>(bitmap.pixel_width) * 4;
    decoded->pixels.assign(stride * static_cast<size_t>(bitmap.pixel_height), 0xCD);
    std::vector<uint8_t*> rows(static_cast<size_t>(bitmap.pixel_height));
    for (size_t y = 0; y < rows.size(); y++) rows[y] = decoded->pixels.data() + y * stride;
    decoded->read = record->image_loader->ReadRows(rows.data(), rgba);
}

inline Decoded DecodeMemory(const char* extension, const std::string& bytes, bool rgba = true) {
    Decoded decoded;
    ImageLoaderRecord record;
    dr_bitmap_t bitmap{};
    if (ImageLoader::OpenMemory(&record, extension, bytes.data(), bytes.size(), &bitmap)) {
        ReadAllRows(&record, bitmap, rgba, &decoded);
    }
    return decoded;
}

inline Decoded DecodeFile(const char* path, bool rgba = true) {
    Decoded decoded;
    ImageLoaderRecord record;
    dr_bitmap_t bitmap{};
    if (ImageLoader::OpenFile(&record, path, &bitmap)) ReadAllRows(&record, bitmap, rgba, &decoded);
    return decoded;
}

}  // namespace image_test
