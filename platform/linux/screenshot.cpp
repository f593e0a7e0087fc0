// PNG output of a frame's pixels.
#include "platform/linux/screenshot.h"

#include <png.h>
#include <stdio.h>
#include <unistd.h>

bool DRI_WriteScreenshotPng(const dr_screenshot_t* shot, const char* path) {
    if (!path || !path[0]) return false;
    const int width = shot->width, height = shot->height;
    if (width <= 0 || height <= 0 || shot->rgba.size() != (size_t)width * (size_t)height * 4) {
        fprintf(stderr, "gloomkin: no frame to save as '%s'.\n", path);
        return false;
    }
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    for (int y = 0; y < height; y++) {
        const uint8_t* source = &shot->rgba[(size_t)(height - 1 - y) * (size_t)width * 4];
        uint8_t* target = &rgb[(size_t)y * (size_t)width * 3];
        for (int x = 0; x < width; x++) {
            target[x * 3 + 0] = source[x * 4 + 0];
            target[x * 3 + 1] = source[x * 4 + 1];
            target[x * 3 + 2] = source[x * 4 + 2];
        }
    }
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "gloomkin: cannot create the screenshot '%s'.\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives the error jump out of libpng
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++) png_write_row(png, &rgb[(size_t)y * (size_t)width * 3]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "gloomkin: cannot write the screenshot '%s'.\n", path);
        unlink(path);
    }
    return ok;
}
