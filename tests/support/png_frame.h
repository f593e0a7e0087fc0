// A screenshot the program wrote, read back as 8-bit RGB pixels for the whole-program tests.
#pragma once

#include <png.h>
#include <stdint.h>
#include <string.h>

#include <filesystem>
#include <vector>

namespace png_frame {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// False when the file is missing or not a PNG.
inline bool ReadPng(const std::filesystem::path& path, Frame* frame) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    frame->width = static_cast<int>(image.width);
    frame->height = static_cast<int>(image.height);
    frame->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, frame->rgb.data(), 0, nullptr) != 0;
}

}  // namespace png_frame
