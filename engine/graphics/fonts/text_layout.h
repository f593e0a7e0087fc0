// Text layout: the per-thread text state and its setters, formatting, the inline markup and
// its tag attributes, line breaking of LATIN-1 and UTF-8 text, measuring and glyph coverage.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/graphics/fonts/font.h"

// Alignment flags of the text state (also the script constants). Right wins over horizontal
// centre and bottom over vertical centre when both bits are set.
enum {
    DR_ALIGN_LEFT = 0,
    DR_ALIGN_TOP = 0,
    DR_ALIGN_RIGHT = 1,
    DR_ALIGN_BOTTOM = 2,
    DR_ALIGN_VCENTER = 4,
    DR_ALIGN_HCENTER = 8,
    DR_ALIGN_CENTER = 12,
};

enum {
    DRI_TEXT_FORMAT_BUFFER = 4096,  // formatted text up to 4095 characters stays on the stack
    DRI_TEXT_MAX_LINES = 1024,      // text beyond the 1024th line is neither measured nor drawn
    DRI_TEXT_TAG_BUFFER = 512,      // one tag attribute value, terminator included
    DRI_TEXT_NARROW_TAG = 1024,     // a tag of UTF-32 text narrowed to bytes, terminator included
    DRI_TEXT_NO_WRAP = 64000,       // the wrap width that means no wrapping
};

// The calling thread's text state; a thread the engine did not start gets one of its own
// with the initial values.
dr_thread_state_t* DRI_GetTextState();

// printf-style formatting into a 4096-byte buffer of the caller's stack; longer results get a
// heap buffer of their exact length. A lone "%s" and a format without conversions give their
// text in place, uncopied. A formatting error or a failed allocation gives "".
class DRI_FormattedText {
public:
    DRI_FormattedText() = default;
    ~DRI_FormattedText();
    DRI_FormattedText(const DRI_FormattedText&) = delete;
    DRI_FormattedText& operator=(const DRI_FormattedText&) = delete;

    void Format(const char* format, va_list args);
    const char* text() const { return text_; }
    int32_t length() const { return length_; }

private:
    char stack_[DRI_TEXT_FORMAT_BUFFER];
    char* heap_ = nullptr;
    const char* text_ = "";
    int32_t length_ = 0;
};

// The layout units of a font under the calling thread's state: f the font's scale, sx and sy
// from font units to screen pixels, W the wrap width in font units, cs the character spacing
// in layout, h the height of a line in font units.
struct dr_text_units_t {
    float f, sx, sy;
    int32_t wrap;
    float cs;
    float h;
};
dr_text_units_t DRI_GetTextUnits(const dr_font_t* font, const dr_thread_state_t* state);

// In developer mode, the level-1 popup about the deprecated "|scale=x|" tag.
void DRI_ReportDeprecatedScaleTag();

// ---- UTF-8

// Decodes length bytes into code points and a terminating zero (out has room for length + 1).
// A lead byte 110xxxxx, 1110xxxx or 11110xxx starts a sequence of two, three or four bytes;
// when a continuation byte is missing (the end of the text, a zero) or is not 10xxxxxx, the
// lead byte and the continuation bytes read so far become one U+FFFD and decoding goes on at
// the offending byte, so nothing past the end is read. Every other byte (ASCII, a stray
// continuation byte, 0xF8 to 0xFF) is its own code point. Returns the code points written.
int32_t DRI_DecodeUtf8(const char* bytes, int32_t length, uint32_t* out);
// The decoded copy of a text in a new DR_Alloc'd buffer (DR_Free it); null with the level-2
// popup "Error converting '%s' to utf-32." when it cannot be had.
uint32_t* DRI_DecodeUtf8Text(const char* text, int32_t length, int32_t* count);

// ---- Markup

// Reads the attributes of a tag (the text between its bars, length bytes, not terminated).
// Each output asked for starts at its default (offset 0, angle 0, scale 1; colour and shader
// as the caller filled them) and takes the tag's value when the attribute stands inside the
// tag: src='path', scale=value or scale='value', angle=degrees (returned in radians),
// offset=pixels, color=[#]rrggbb[aa], shader='name' ("NULL" gives null, any other name
// DR_Graphics_GetShader). Values end at their closing quote, at a space when unquoted, or at
// the end of the tag; a value longer than 511 bytes is cut there. The bitmap of src from
// DR_Graphics_GetBitmap when the tag begins with "img", else null.
dr_bitmap_t* DRI_ParseTextTag(const char* tag, size_t length, int* offset, float* angle, float* scale,
                              dr_color_t* color, dr_shader_t** shader);

// The index of the bar that closes the tag opened at open, or -1 when the text (length
// characters or its first zero) ends first.
int32_t DRI_FindTextTagEnd(const char* text, int32_t open, int32_t length);
int32_t DRI_FindTextTagEnd(const uint32_t* text, int32_t open, int32_t length);
// The code points text[from, to) narrowed to bytes (each code point's low byte) into out, at
// most limit of them, then a zero (out has room for limit + 1). Returns the bytes written.
size_t DRI_NarrowTextTag(const uint32_t* text, int32_t from, int32_t to, char* out, size_t limit);
// A colour tag: an optional '#', then six hex digits for red, green and blue (0..1 each) and,
// when the tag goes on after them, two more for alpha. A character that is not a hex digit,
// or one beyond the end of the tag, counts as 0. True when alpha was given.
bool DRI_ParseColorTag(const char* tag, size_t length, float rgb[3], float* alpha);

// Copies text into out (size bytes) with every '|' doubled, so that text from outside (player
// names, news, mod texts) is drawn as it stands rather than read as markup. The copy always
// ends with a zero and never ends in half a doubled bar. Returns the length the whole escaped
// text needs (without the zero), as snprintf does.
size_t DRI_EscapeTextMarkup(const char* text, char* out, size_t size);
std::string DRI_EscapeTextMarkup(const char* text);

// ---- Line breaking and measuring (font units)

// The lines of a text: line i is text[start[i], end[i]) and width[i] wide (the sum of its
// glyphs, kerning, spacing and images less the last spacing; 0 for an empty line).
struct dr_text_lines_t {
    int32_t count;
    int32_t start[DRI_TEXT_MAX_LINES];
    int32_t end[DRI_TEXT_MAX_LINES];
    float width[DRI_TEXT_MAX_LINES];
};

// Width of the word starting at start: kerning + advance + cs per glyph up to the first zero,
// tab, newline, carriage return or space (UTF-32: see the .cpp for wide characters). The
// LATIN-1 measure starts without a previous glyph, the UTF-32 one with previous.
float DRI_MeasureLatin1Word(const dr_font_t* font, const char* text, int32_t start, int32_t length, float cs,
                            bool markup);
float DRI_MeasureUtf32Word(const dr_font_t* font, const uint32_t* text, int32_t start, int32_t length,
                           const dr_font_glyph_t* previous, float cs, bool markup);

// Cuts the text into at most 1024 lines no wider than wrap (font units) where it can. The
// text is not changed. Returns the number of lines (at least 1).
int32_t DRI_BreakLatin1Lines(const dr_font_t* font, const char* text, int32_t length, int32_t wrap, float cs,
                             bool markup, dr_text_lines_t* lines);
int32_t DRI_BreakUtf32Lines(const dr_font_t* font, const uint32_t* text, int32_t length, int32_t wrap, float cs,
                            bool markup, dr_text_lines_t* lines);

// The size of a text as it would be drawn with the calling thread's state, in pixels; 0 and 0
// for a null font or text or a font of size 0. Either output may be null.
void DRI_MeasureText(const dr_font_t* font, const char* text, int32_t length, float* width, float* height);

// Whether the font has the glyphs the text shows (markup skipped). Null font: false; null
// text: true.
bool DRI_FontSupportsText(const dr_font_t* font, const char* text);
bool DRI_FontSupportsUtf8Text(const dr_font_t* font, const char* text);

// Installs the 13 text slots of the graphics sub-table: DrawText, the three size queries, the
// alignment getter and the state setters, and FontSupportsText.
void DRI_FillTextSlots(dr_graphics_api_t* t);
