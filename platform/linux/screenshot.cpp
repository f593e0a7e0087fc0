// PNG and JPEG output of a frame's pixels.
#include "platform/linux/screenshot.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "engine/data/memory_file.h"
#include "engine/graphics/images/image_writer_jpeg.h"
#include "engine/graphics/services/bitmap.h"
#include "platform/linux/linux_options.h"

namespace {

constexpr int kJpegQuality = 90;

bool HasWholeFrame(const dr_screenshot_t* shot, const char* path) {
    const int width = shot->width, height = shot->height;
    if (width <= 0 || height <= 0 || shot->rgba.size() != (size_t)width * (size_t)height * 4) {
        fprintf(stderr, "gloomkin: no frame to save as '%s'.\n", path);
        return false;
    }
    return true;
}

// RGB rows, top row first, from the frame's RGBA rows that start at the bottom.
std::vector<uint8_t> TopDownRgb(const dr_screenshot_t* shot) {
    const int width = shot->width, height = shot->height;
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
    return rgb;
}

}  // namespace

bool DRI_WriteScreenshotPng(const dr_screenshot_t* shot, const char* path) {
    if (!path || !path[0]) return false;
    if (!HasWholeFrame(shot, path)) return false;
    const int width = shot->width, height = shot->height;
    std::vector<uint8_t> rgb = TopDownRgb(shot);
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

bool DRI_WriteScreenshotJpeg(const dr_screenshot_t* shot, const char* path) {
    if (!path || !path[0]) return false;
    if (!HasWholeFrame(shot, path)) return false;
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_WriteFile) {
        fprintf(stderr, "gloomkin: the engine's JPEG writer is not ready for '%s'.\n", path);
        return false;
    }
    std::vector<uint8_t> rgb = TopDownRgb(shot);
    std::vector<uint8_t*> rows((size_t)shot->height);
    for (int y = 0; y < shot->height; y++) rows[(size_t)y] = &rgb[(size_t)y * (size_t)shot->width * 3];

    // Encoded into memory first, so a failed encoding leaves no file.
    DRFileSystem::MemoryFile staged(0, true);
    char* name = strdup(path);
    if (!name) return false;
    dr_file_t staged_file{name, 0, &staged};
    dr_bitmap_t bitmap{};
    bitmap.pixel_width = shot->width;
    bitmap.pixel_height = shot->height;
    bool ok;
    {
        ImageWriterJPEG writer(&staged_file);
        ok = writer.WriteRows(&bitmap, rows.data(), kJpegQuality);
    }
    free(name);
    if (!ok) {
        fprintf(stderr, "gloomkin: cannot encode the screenshot '%s'.\n", path);
        return false;
    }
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "gloomkin: cannot create the screenshot '%s'.\n", path);
        return false;
    }
    const size_t size = (size_t)staged.GetSize();
    ok = fwrite(staged.GetData(), 1, size, file) == size;
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "gloomkin: cannot write the screenshot '%s'.\n", path);
        unlink(path);
    }
    return ok;
}

bool DRI_WriteScreenshot(const dr_screenshot_t* shot, const char* path) {
    switch (DRI_ScreenshotFormat(path)) {
        case DRI_SCREENSHOT_PNG: return DRI_WriteScreenshotPng(shot, path);
        case DRI_SCREENSHOT_JPEG: return DRI_WriteScreenshotJpeg(shot, path);
        default:
            fprintf(stderr, "gloomkin: the screenshot '%s' needs the extension .png, .jpg or .jpeg.\n",
                    path ? path : "");
            return false;
    }
}
