// Font generation from source: a font whose MFT file is missing is built from the XML
// description beside it (its name + ".xml") and the glyph strip image it names.
#pragma once

#include <climits>
#include <cmath>
#include <string>

#include "engine/core/clamped_int.h"

class DMArray;
class DMDatabase;
class DMNode;
struct dr_bitmap_t;
struct dr_font_t;
struct dr_font_glyph_t;

// A number from a source truncated towards zero into an int: out-of-range values stop at the
// int limits and NaN gives 0, so no setting can make the arithmetic overflow.
inline int DRI_TruncateToInt(double value) { return ClampToInt(value); }

// Longest source name (the font's name + ".xml") that is looked up.
enum { DRI_FONT_SOURCE_NAME_MAX = 511 };

// Fills the font's glyph table, size, baseline, line height and kerning from its source; the
// caller (the font loader) then saves the result as an MFT file and reads it back. Every
// refusal is a level-1 popup naming the source; the font keeps what it had then.
bool DRI_GenerateFontFromSource(dr_font_t* font, double scale);

// The same from a source database already in memory. source_name names it in messages and
// gives the directory the strip path is relative to. With strip non-null, that image stands
// for the bitmap input (at scale 1) and no file is read; the strip is then the caller's and
// is left as it was. The database stays the caller's.
bool DRI_GenerateFontFromDatabase(dr_font_t* font, DMDatabase* database, const char* source_name,
                                  double scale, const dr_bitmap_t* strip);

// The scale of an input node id: 1.0 unless it is "INPUT@" and a scale, a number or a
// fraction, any 'x' or 'X' ignored ("INPUT@2x" 2, "INPUT@1/2" 0.5).
double DRI_ParseInputScale(const char* input_id);

// The id of the "INPUT..." node of the settings to read at the wanted scale: one within 0.01
// of it, else the closest from below or the smallest above. Null when there is none.
const char* DRI_SelectBitmapInput(const DMArray* settings, double wanted_scale);

// The path of a source file: the path itself, else directory/path, else "../build/" + path,
// whichever exists first; the path unchanged (with a popup) when none does.
std::string DRI_FindFontSourceFile(const char* path, const char* directory);

// Cuts the glyphs of the "glyphs" nodes out of a strip image (left to right) into the font's
// glyph table. spacing is added to every advance, scale multiplies per-glyph spacing. The
// strip's colours are bled into its transparent pixels. False when the strip has no pixels,
// holds fewer glyphs than the nodes or a glyph has no rows.
bool DRI_ExtractGlyphsFromStrip(dr_font_t* font, dr_bitmap_t* strip, const DMArray* glyphs, int spacing,
                                double scale);

// Colours every glyph with pixels by the vertical gradient of an "effects" node
// ("color_top", "color_bottom") over the font's size; alpha is kept.
void DRI_ApplyGlyphGradient(dr_font_t* font, const DMNode* effect);

// Whether a word list (words separated by spaces, commas or semicolons) holds the word.
bool DRI_HasFontTag(const char* words, const char* word);

// Gives every glyph from 33 to 1327 (but '-', '_' and 160) whose "glyphs" node (id "%03u")
// has no DISABLE_AUTOKERN tag the next kerning index, in code point order, and fills the
// kerning table of every ordered pair (DetermineKernPairs). Glyph pixels with alpha 4 or less
// become transparent first, their colours bled. Returns the smallest y offset of the glyphs
// with pixels (2^31 when none). With kern false only the pixels and the offset are done.
double DRI_BuildFontKerning(dr_font_t* font, const DMArray* glyphs, bool kern, int y_safezone, float threshold);

// The kerning between a left and a right glyph (0 or negative): how far the right glyph may
// move left so that, in each row window of y_safezone rows above and below, their facing
// edges' gaps close. A pixel with alpha / 255 >= threshold is solid.
int DetermineKernPairs(const dr_font_glyph_t* left, const dr_font_glyph_t* right, int y_safezone,
                       float threshold);
