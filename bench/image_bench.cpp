// Measures loading a PNG and a JPEG into RGBA pixels through the bitmap loader (file system,
// lookup, manifest check, decoder, pixel buffer) against decoding the same files straight with
// libpng and libjpeg from a stdio file into one RGBA buffer (the anchor), in the same run.
#include <benchmark/benchmark.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
// jpeglib.h needs stdio.h's FILE and size_t first.
#include <jpeglib.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/graphics/services/bitmap_loader.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "platform/linux/linux_options.h"
#include "bench/quiet_services.h"

namespace {

const int kSide = 512;

// A picture with smooth areas and detail, so neither format compresses it to nothing.
uint8_t Sample(int x, int y, int channel) {
    const int noise = (x * 7919 + y * 104729 + channel * 31) % 23;
    return (uint8_t)((x * (channel + 1) + y * (3 - channel) + noise) & 0xff);
}

void WritePng(const std::string& path) {
    std::vector<uint8_t> pixels((size_t)kSide * kSide * 4);
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
            for (int c = 0; c < 4; c++)
                pixels[((size_t)y * kSide + x) * 4 + c] = c == 3 ? 255 - x / 4 : Sample(x, y, c);
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; y++) rows[y] = &pixels[(size_t)y * kSide * 4];
    FILE* out = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!out || !png || !info || setjmp(png_jmpbuf(png))) abort();
    png_init_io(png, out);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(out);
}

void WriteJpeg(const std::string& path) {
    std::vector<uint8_t> pixels((size_t)kSide * kSide * 3);
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++)
            for (int c = 0; c < 3; c++) pixels[((size_t)y * kSide + x) * 3 + c] = Sample(x, y, c);
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) abort();
    jpeg_compress_struct compress;
    jpeg_error_mgr errors;
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    jpeg_stdio_dest(&compress, out);
    compress.image_width = kSide;
    compress.image_height = kSide;
    compress.input_components = 3;
    compress.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 90, TRUE);
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = &pixels[(size_t)compress.next_scanline * kSide * 3];
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    fclose(out);
}

// The resource directory with img/photo.png and img/photo.jpg; the file system runs on it.
std::string& ResDir() {
    static std::string res;
    if (!res.empty()) return res;
    bench_support::InstallQuietServices();
    char pattern[] = "/tmp/image-bench-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    const std::string root = pattern;
    res = root + "/res";
    mkdir(res.c_str(), 0777);
    mkdir((res + "/img").c_str(), 0777);
    mkdir((root + "/user").c_str(), 0777);
    WritePng(res + "/img/photo.png");
    WriteJpeg(res + "/img/photo.jpg");
    static std::string user = root + "/user";
    DRI_LinuxOptions.res_dir = res.c_str();
    DRI_LinuxOptions.user_dir = user.c_str();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
    if (!DRI_InitFileSystem()) abort();
    return res;
}

// One load of the name into a fresh record, pixels kept, then everything freed.
void LoadThroughLoader(benchmark::State& state, const char* name) {
    ResDir();
    for (auto _ : state) {
        dr_bitmap_t bitmap = {};
        bitmap.name = const_cast<char*>(name);
        bitmap.state = DRI_BITMAP_NOT_LOADED;
        bitmap.type = 1;
        bitmap.levels = 1;
        BitmapLoader loader(&bitmap);
        if (!loader.Load(DRI_LOAD_KEEP_PIXELS) || !bitmap.pixels) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(bitmap.pixels);
        free(bitmap.pixels);
        free(bitmap.source_path);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_LoaderPng(benchmark::State& state) { LoadThroughLoader(state, "res://img/photo.png"); }
void BM_LoaderJpeg(benchmark::State& state) { LoadThroughLoader(state, "res://img/photo.jpg"); }

void BM_RawLibpng(benchmark::State& state) {
    const std::string path = ResDir() + "/img/photo.png";
    for (auto _ : state) {
        FILE* in = fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        uint8_t* pixels = nullptr;
        std::vector<png_bytep> rows;
        if (!in || !png || !info || setjmp(png_jmpbuf(png))) abort();
        png_init_io(png, in);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (png_get_channels(png, info) != 4) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        pixels = static_cast<uint8_t*>(malloc((size_t)width * height * 4));
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; y++) rows[y] = pixels + (size_t)y * width * 4;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(in);
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_RawLibjpeg(benchmark::State& state) {
    const std::string path = ResDir() + "/img/photo.jpg";
    for (auto _ : state) {
        FILE* in = fopen(path.c_str(), "rb");
        if (!in) abort();
        jpeg_decompress_struct decompress;
        jpeg_error_mgr errors;
        decompress.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompress);
        jpeg_stdio_src(&decompress, in);
        jpeg_read_header(&decompress, TRUE);
#ifdef JCS_EXTENSIONS
        decompress.out_color_space = JCS_EXT_RGBA;
#else
        decompress.out_color_space = JCS_RGB;
#endif
        jpeg_start_decompress(&decompress);
        const size_t row_bytes = (size_t)decompress.output_width * decompress.output_components;
        uint8_t* pixels = static_cast<uint8_t*>(malloc(row_bytes * decompress.output_height));
        while (decompress.output_scanline < decompress.output_height) {
            JSAMPROW row = pixels + (size_t)decompress.output_scanline * row_bytes;
            jpeg_read_scanlines(&decompress, &row, 1);
        }
        jpeg_finish_decompress(&decompress);
        jpeg_destroy_decompress(&decompress);
        fclose(in);
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

}  // namespace

BENCHMARK(BM_RawLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderJpeg)->Unit(benchmark::kMillisecond);
