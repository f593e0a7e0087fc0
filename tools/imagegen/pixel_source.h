// The image generator's two halves: reading a pixel source (a small text picture: a palette of
// one-character keys and rows of those keys) and writing the image as a PNG whose bytes depend
// on the pixels alone, so a regenerated file is byte for byte the committed one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ImageGen {

enum { kMaximumSide = 4096 };

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top first, 4 bytes a pixel
};

// A pixel source, line by line:
//   # a comment (also after a palette entry)
//   color KEY RRGGBBAA     one palette entry; KEY is one printable character other than '#'
//   rows                   every following line is one row of keys, all of the same length
// False, with *error naming the line and the reason, for anything else.
bool ParsePixelSource(const std::string& text, Image* image, std::string* error);

// The image as an 8-bit RGBA PNG: IHDR, one IDAT of stored (uncompressed) deflate blocks and
// IEND, with no other chunks.
std::string EncodePng(const Image& image);

}  // namespace ImageGen
