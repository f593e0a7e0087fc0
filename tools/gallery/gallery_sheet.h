// The gallery's pictures in memory: RGBA images, crops, scaled copies, a tiny built-in pixel
// font for the names under the contact sheet's cells, and the sheet's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gallery {

// RGBA pixels, 4 bytes a pixel, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Image() = default;
    Image(int w, int h, uint8_t r, uint8_t g, uint8_t b);
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A framebuffer read back by GL (rows bottom first) as an image (rows top first), opaque.
Image FromBottomUpRgba(int width, int height, const uint8_t* rgba);

// The width x height part of the image centred on (centre_x, centre_y); what falls outside the
// image is black.
Image Crop(const Image& image, int centre_x, int centre_y, int width, int height);

// The image scaled down by a whole factor (each pixel the mean of factor x factor pixels).
Image ScaleDown(const Image& image, int factor);

// Copies the source into the target with its top left corner at (x, y), clipped.
void Paste(Image* target, const Image& source, int x, int y);

// The width in pixels of the text in the built-in font at the scale (6 x 8 pixels a character
// at scale 1, the last column blank).
int TextWidth(const std::string& text, int scale);

// Writes the text in the built-in font with its top left corner at (x, y), clipped. Letters are
// drawn as capitals; characters without a glyph as a blank.
void DrawText(Image* target, const std::string& text, int x, int y, int scale, uint8_t r, uint8_t g, uint8_t b);

// One cell of the contact sheet: the picture and the name written under it.
struct Cell {
    Image picture;
    std::string name;
};

// The cells in rows of columns, each with its name centred under it (at scale 2 when it fits
// the cell's width, else at scale 1, else cut), on a dark background.
Image ComposeSheet(const std::vector<Cell>& cells, int columns);

}  // namespace gallery
