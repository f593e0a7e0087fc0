// The MFT font file: the reader of versions 6 to 8 (over bytes in memory or a file named by
// the font) and the writer, which always writes version 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/fonts/font.h"

// Reads an MFT file held in memory into the font: encoding, metrics, distance-field values
// and a new glyph table, which replaces the font's. name only labels the messages. Versions
// 5 and lower, a header without a version digit, and files whose counts or sizes do not fit
// the bytes present fail with their message; the font is then left without a glyph table.
bool DRI_ParseFontFile(dr_font_t* font, const uint8_t* bytes, size_t size, const char* name);

// Reads the file named by the font through the file system and parses it.
bool DRI_ReadFontFile(dr_font_t* font);

// The bytes of the font as an MFT version 8 file. Kerning indices are renumbered 1, 2, ...
// in ascending code point order, the order the reader numbers them in. False, with a log
// line, when a glyph's size does not fit the file's 16-bit fields.
bool DRI_EncodeFontFile(const dr_font_t* font, std::vector<uint8_t>* bytes);

// Writes the font as an MFT version 8 file at a virtual path, through a temporary file that
// replaces the old one only when complete. False for a null font; false with the popup
// "Failed to save font '%s'" when the file cannot be written. A font generated from its
// source (generated set) may also be written below "res://", beside that source.
bool DRI_WriteFontFile(dr_font_t* font, const char* path, bool generated = false);
