// Numbers read from files (and other outside text) turned into integers without undefined
// conversions: a float outside an integer's range, or NaN, has no integer value in C++.
#pragma once

#include <cmath>
#include <cstdint>

// value truncated towards zero and held at [low, high]; NaN counts as 0 (and is then held
// at the range too). Values outside the int32 range are compared before they are converted.
inline int32_t ClampToInt(double value, int32_t low = INT32_MIN, int32_t high = INT32_MAX) {
    if (!(value == value)) value = 0.0;
    if (value <= static_cast<double>(low)) return low;
    if (value >= static_cast<double>(high)) return high;
    return static_cast<int32_t>(value);
}

// value rounded to the nearest integer, halves away from zero, held at the int32 range; NaN
// gives 0.
inline int32_t RoundToInt(double value) { return ClampToInt(std::round(value)); }

// An integer of a wider type (strtoll's result) held at [low, high].
inline int32_t ClampToInt(long long value, int32_t low = INT32_MIN, int32_t high = INT32_MAX) {
    if (value <= low) return low;
    if (value >= high) return high;
    return static_cast<int32_t>(value);
}

// A colour channel of 0..1 as a byte: value * 255 truncated; NaN and anything at or below 0
// give 0, anything at or above 1 gives 255.
inline uint8_t ChannelToByte(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 1.0) return 255;
    return static_cast<uint8_t>(value * 255.0);
}
