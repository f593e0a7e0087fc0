// The font tool's PNG writer: 8-bit RGBA, zlib-compressed, no chunks beyond IHDR, IDAT and
// IEND, so the bytes depend on the pixels (and the zlib in use) alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FontGen {

// The PNG of width x height RGBA pixels (rows top first); empty when compression fails.
std::string EncodeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace FontGen
