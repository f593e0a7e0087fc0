// The content tools' JPEG writer, for pictures the program reads as ".jpg": baseline RGB at a
// fixed quality, the alpha channel dropped.
#pragma once

#include <cstdint>
#include <string>

namespace tool_jpeg {

// The JPEG of width x height RGBA pixels (rows top first, 4 bytes a pixel) at quality 1..100;
// empty for a bad size or quality, or when the encoder fails.
std::string EncodeRgba(int width, int height, const uint8_t* rgba, int quality);

}  // namespace tool_jpeg
