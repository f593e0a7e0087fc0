// A screenshot the program wrote, read back as 8-bit RGB pixels for the whole-program tests.
#pragma once

#include <png.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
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

// A patch of strongly red pixels (red also under the half-dark shade of a hint) at least a
// figure's width and height, as the red player figure is drawn: its pixel count and centre in
// fractions of the frame's width and height. A health bar is a thin line and a minimap mark a
// dot, so neither is one.
struct RedFigure {
    int pixels = 0;
    double x = 0.0, y = 0.0;
    int left = 0, top = 0, right = -1, bottom = -1;  // the patch's bounding box, in pixels
};

inline std::vector<RedFigure> FindRedFigures(const Frame& frame) {
    const int width = frame.width, height = frame.height;
    std::vector<uint8_t> red(static_cast<size_t>(width) * height, 0);
    for (size_t i = 0; i < red.size() && i * 3 + 2 < frame.rgb.size(); i++) {
        const uint8_t* p = &frame.rgb[i * 3];
        red[i] = p[0] > 80 && p[0] > 2 * p[1] + 20 && p[0] > 2 * p[2] + 20;
    }
    std::vector<RedFigure> figures;
    std::vector<int> patch;
    for (int start = 0; start < width * height; start++) {
        if (!red[start]) continue;
        patch.assign(1, start);
        red[start] = 0;
        int left = width, right = -1, top = height, bottom = -1;
        double sum_x = 0.0, sum_y = 0.0;
        for (size_t next = 0; next < patch.size(); next++) {
            const int x = patch[next] % width, y = patch[next] / width;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            sum_x += x, sum_y += y;
            const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : around) {
                const int nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height || !red[ny * width + nx]) continue;
                red[ny * width + nx] = 0;
                patch.push_back(ny * width + nx);
            }
        }
        if (right - left < 4 || bottom - top < 8) continue;
        const int count = static_cast<int>(patch.size());
        figures.push_back({count, sum_x / count / width, sum_y / count / height, left, top, right, bottom});
    }
    return figures;
}

// The red figure nearest the middle of the frame, of at least the given pixels: the player the
// camera follows (the HUD's red heart and a red altar are red figures too, off to the side).
inline RedFigure RedFigureNearestTheMiddle(const Frame& frame, int least_pixels = 20) {
    RedFigure figure;
    double nearest = 1e9;
    for (const RedFigure& found : FindRedFigures(frame)) {
        if (found.pixels < least_pixels) continue;
        const double distance = (found.x - 0.5) * (found.x - 0.5) + (found.y - 0.5) * (found.y - 0.5);
        if (distance >= nearest) continue;
        nearest = distance;
        figure = found;
    }
    return figure;
}

}  // namespace png_frame
