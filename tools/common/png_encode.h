// The content tools' PNG writer: 8-bit RGBA with only IHDR, IDAT and IEND, so the bytes depend
// on the pixels alone (and, when compressed, on the zlib in use).
#pragma once

#include <cstdint>
#include <string>

namespace tool_png {

enum class Deflate {
    kStored,      // stored blocks, rows unfiltered: no compressor, so no library version changes the bytes
    kCompressed,  // rows with the "Sub" filter, compressed at level 9: small, zlib-dependent bytes
};

// The PNG of width x height RGBA pixels (rows top first, 4 bytes a pixel); empty for a bad
// size or when compression fails.
std::string EncodeRgba(int width, int height, const uint8_t* rgba, Deflate deflate);

}  // namespace tool_png
