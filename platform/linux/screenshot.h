// Screenshots of the shell: the pixels of a finished frame kept in memory and written
// out as a PNG or JPEG file.
#pragma once

#include <stdint.h>

#include <vector>

// One frame's pixels: RGBA, 8 bits per channel, bottom row first (as GL reads them).
struct dr_screenshot_t {
    int width;
    int height;
    std::vector<uint8_t> rgba;
};

// Writes the pixels as an 8-bit RGB PNG, top row first. False, with the reason on stderr
// and no file left behind, when the pixels do not match the size or the file cannot be
// written.
bool DRI_WriteScreenshotPng(const dr_screenshot_t* shot, const char* path);

// Writes the pixels as an 8-bit RGB JPEG (quality 90), top row first, through the engine's
// JPEG encoder (whose services table must be filled). False, with the reason on stderr and
// no file left behind, as for the PNG.
bool DRI_WriteScreenshotJpeg(const dr_screenshot_t* shot, const char* path);

// Writes the format the path's extension names (DRI_ScreenshotFormat); an unknown extension
// is refused with a message naming the path.
bool DRI_WriteScreenshot(const dr_screenshot_t* shot, const char* path);
