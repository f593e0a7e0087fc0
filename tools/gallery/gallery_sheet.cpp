#include "tools/gallery/gallery_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gallery {

namespace {

// A 5 x 7 glyph: seven rows, the top first, the five low bits of each the row's pixels (bit 4
// the leftmost).
struct Glyph {
    char character;
    uint8_t rows[7];
};

const Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

const Glyph* FindGlyph(char c) {
    const char upper = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.character == upper) return &glyph;
    }
    return nullptr;
}

const int kCellPadding = 8;
const int kNameHeight = 22;

}  // namespace

Image::Image(int w, int h, uint8_t r, uint8_t g, uint8_t b) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
}

Image FromBottomUpRgba(int width, int height, const uint8_t* rgba) {
    Image image(width, height, 0, 0, 0);
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++) memcpy(image.At(0, y), rgba + (height - 1 - y) * row, row);
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

Image Crop(const Image& image, int centre_x, int centre_y, int width, int height) {
    Image part(width, height, 0, 0, 0);
    const int left = centre_x - width / 2, top = centre_y - height / 2;
    for (int y = 0; y < height; y++) {
        const int from_y = top + y;
        if (from_y < 0 || from_y >= image.height) continue;
        for (int x = 0; x < width; x++) {
            const int from_x = left + x;
            if (from_x >= 0 && from_x < image.width) memcpy(part.At(x, y), image.At(from_x, from_y), 4);
        }
    }
    return part;
}

Image ScaleDown(const Image& image, int factor) {
    if (factor <= 1) return image;
    Image small(image.width / factor, image.height / factor, 0, 0, 0);
    for (int y = 0; y < small.height; y++) {
        for (int x = 0; x < small.width; x++) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; dy++) {
                for (int dx = 0; dx < factor; dx++) {
                    const uint8_t* p = image.At(x * factor + dx, y * factor + dy);
                    for (int c = 0; c < 4; c++) sum[c] += p[c];
                }
            }
            for (int c = 0; c < 4; c++) small.At(x, y)[c] = static_cast<uint8_t>(sum[c] / (factor * factor));
        }
    }
    return small;
}

void Paste(Image* target, const Image& source, int x, int y) {
    for (int sy = 0; sy < source.height; sy++) {
        const int ty = y + sy;
        if (ty < 0 || ty >= target->height) continue;
        for (int sx = 0; sx < source.width; sx++) {
            const int tx = x + sx;
            if (tx >= 0 && tx < target->width) memcpy(target->At(tx, ty), source.At(sx, sy), 4);
        }
    }
}

int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale; }

void DrawText(Image* target, const std::string& text, int x, int y, int scale, uint8_t r, uint8_t g, uint8_t b) {
    for (size_t i = 0; i < text.size(); i++) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (!glyph) continue;
        const int left = x + static_cast<int>(i) * 6 * scale;
        for (int row = 0; row < 7; row++) {
            for (int column = 0; column < 5; column++) {
                if (!(glyph->rows[row] & (0x10 >> column))) continue;
                for (int dy = 0; dy < scale; dy++) {
                    for (int dx = 0; dx < scale; dx++) {
                        const int px = left + column * scale + dx, py = y + row * scale + dy;
                        if (px < 0 || py < 0 || px >= target->width || py >= target->height) continue;
                        uint8_t* p = target->At(px, py);
                        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
                    }
                }
            }
        }
    }
}

Image ComposeSheet(const std::vector<Cell>& cells, int columns) {
    if (cells.empty() || columns <= 0) return Image();
    int cell_width = 0, cell_height = 0;
    for (const Cell& cell : cells) {
        cell_width = std::max(cell_width, cell.picture.width);
        cell_height = std::max(cell_height, cell.picture.height);
    }
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    const int pitch_x = cell_width + kCellPadding, pitch_y = cell_height + kNameHeight + kCellPadding;
    Image sheet(columns * pitch_x + kCellPadding, rows * pitch_y + kCellPadding, 24, 22, 28);
    for (size_t i = 0; i < cells.size(); i++) {
        const int x = kCellPadding + static_cast<int>(i % columns) * pitch_x;
        const int y = kCellPadding + static_cast<int>(i / columns) * pitch_y;
        Paste(&sheet, cells[i].picture, x, y);
        std::string name = cells[i].name;
        int scale = TextWidth(name, 2) <= cell_width ? 2 : 1;
        while (TextWidth(name, scale) > cell_width && !name.empty()) name.pop_back();
        const int text_x = x + (cell_width - TextWidth(name, scale) + scale) / 2;
        const int text_y = y + cell_height + (kNameHeight - 7 * scale) / 2;
        DrawText(&sheet, name, text_x, text_y, scale, 235, 225, 200);
    }
    return sheet;
}

}  // namespace gallery
