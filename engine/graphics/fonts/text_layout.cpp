// Text layout: the per-thread text state and its setters, formatting, the inline markup and
// its tag attributes, line breaking of LATIN-1 and UTF-8 text, measuring and glyph coverage.
#include "engine/graphics/fonts/text_layout.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits>

#include "engine/core/clamped_int.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/fonts/text_drawing.h"
#include "engine/graphics/services/bitmap.h"

namespace {

const float kPi = 3.14159265358979f;
const uint32_t kReplacement = 0xFFFD;
// Code points from here up are words by themselves (ideographs and other wide scripts).
const uint32_t kWideCodePoint = 1537;

// ---- Text state

dr_thread_state_t InitialTextState() {
    dr_thread_state_t state = {};
    state.text_scale_x = 1.0f;
    state.text_scale_y = 1.0f;
    return state;
}


// ---- Characters

inline uint32_t CodeAt(const char* text, int32_t i) { return (uint8_t)text[i]; }
inline uint32_t CodeAt(const uint8_t* text, int32_t i) { return text[i]; }
inline uint32_t CodeAt(const uint32_t* text, int32_t i) { return text[i]; }

inline bool IsLatin1Break(uint32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The byte pair at tag[at], at+1 as a number 0..255; a missing or non-hex digit counts as 0.
int HexPair(const char* tag, size_t length, size_t at) {
    const int high = at < length ? HexValue(tag[at]) : 0;
    const int low = at + 1 < length ? HexValue(tag[at + 1]) : 0;
    return high * 16 + low;
}

inline bool StartsWith(const char* tag, size_t length, const char* word) {
    const size_t n = strlen(word);
    return length >= n && memcmp(tag, word, n) == 0;
}

// An image tag begins with 'i' (or 'I' where upper case is taken).
inline bool IsImageTag(const char* tag, size_t length, bool upper_too) {
    return length > 0 && (tag[0] == 'i' || (upper_too && tag[0] == 'I'));
}

// The value of the attribute name (given with its '=') inside the tag, copied into value
// (DRI_TEXT_TAG_BUFFER bytes); false when the attribute is absent. The name counts only at
// the tag's start or after a space or a quote.
bool FindAttribute(const char* tag, size_t length, const char* name, char* value) {
    const size_t n = strlen(name);
    for (size_t at = 0; at + n <= length; at++) {
        // Straight to the next place the name's first character stands.
        if (n > 0) {
            const void* first = memchr(tag + at, name[0], length - n + 1 - at);
            if (!first) break;
            at = (size_t)(static_cast<const char*>(first) - tag);
        }
        if (memcmp(tag + at, name, n) != 0) continue;
        if (at > 0 && tag[at - 1] != ' ' && tag[at - 1] != '\'' && tag[at - 1] != '"') continue;
        size_t from = at + n, to;
        if (from < length && (tag[from] == '\'' || tag[from] == '"')) {
            const char quote = tag[from++];
            to = from;
            while (to < length && tag[to] != quote) to++;
        } else {
            to = from;
            while (to < length && tag[to] != ' ') to++;
        }
        // Values longer than the buffer are cut, never copied past it.
        size_t count = to - from;
        if (count > DRI_TEXT_TAG_BUFFER - 1) count = DRI_TEXT_TAG_BUFFER - 1;
        memcpy(value, tag + from, count);
        value[count] = '\0';
        return true;
    }
    return false;
}

// ---- Glyphs

inline const dr_font_glyph_t* Glyph(const dr_font_t* font, uint32_t code_point) {
    return DRI_FindFontGlyphInline(font->glyphs, code_point);
}

inline int Kerning(const dr_font_t* font, const dr_font_glyph_t* previous, const dr_font_glyph_t* glyph) {
    return DRI_GetFontKerningInline(font->glyphs, previous, glyph);
}

// The running sum of a line or word: glyphs add kerning + advance + cs.
struct Pen {
    const dr_font_t* font;
    float cs;
    float sum = 0.0f;
    const dr_font_glyph_t* previous = nullptr;

    void AddGlyph(uint32_t code_point) { AddFound(Glyph(font, code_point)); }
    // A glyph already looked up; null for a code point the font lacks.
    void AddFound(const dr_font_glyph_t* glyph) {
        if (!glyph) {
            previous = nullptr;
            return;
        }
        sum += (float)Kerning(font, previous, glyph) + (float)glyph->advance + cs;
        previous = glyph;
    }
    // An image tag: cs + (scale / f) x the image's width when its bitmap loads.
    void AddImage(const char* tag, size_t length) {
        float scale = 1.0f;
        if (dr_bitmap_t* bitmap = DRI_ParseTextTag(tag, length, nullptr, nullptr, &scale, nullptr, nullptr)) {
            const float f = font->scale;
            sum += cs + (scale / f) * (float)bitmap->width;
        }
        previous = nullptr;
    }
};

// The tag text of the tag between the bars at open and close: a view into LATIN-1 text, a
// narrowed copy of UTF-32 text. UTF-8 text that is all ASCII is broken as its bytes: its tags
// are views cut where the narrowed copy of its decoded text would be cut.
struct TagText {
    const char* text;
    size_t length;
    char narrowed[DRI_TEXT_NARROW_TAG];

    TagText(const char* source, int32_t open, int32_t close) : text(source + open + 1), length(close - open - 1) {}
    TagText(const uint8_t* source, int32_t open, int32_t close)
        : text(reinterpret_cast<const char*>(source) + open + 1), length(close - open - 1) {
        if (length > DRI_TEXT_NARROW_TAG - 1) length = DRI_TEXT_NARROW_TAG - 1;
    }
    TagText(const uint32_t* source, int32_t open, int32_t close) {
        length = DRI_NarrowTextTag(source, open + 1, close, narrowed, DRI_TEXT_NARROW_TAG - 1);
        text = narrowed;
    }
};

inline int32_t TagEnd(const char* text, int32_t open, int32_t length) { return DRI_FindTextTagEnd(text, open, length); }
inline int32_t TagEnd(const uint8_t* text, int32_t open, int32_t length) {
    return DRI_FindTextTagEnd(reinterpret_cast<const char*>(text), open, length);
}
inline int32_t TagEnd(const uint32_t* text, int32_t open, int32_t length) {
    return DRI_FindTextTagEnd(text, open, length);
}

// The deprecated scale tag of LATIN-1 text divides the wrap width by the number after
// "scale=" (up to 15 characters). A number that is not above 0 leaves it as it is.
void ApplyDeprecatedScale(const char* tag, size_t length, int32_t* wrap) {
    const char* found = nullptr;
    for (size_t at = 0; at + 6 <= length; at++) {
        if (memcmp(tag + at, "scale=", 6) == 0) {
            found = tag + at + 6;
            break;
        }
    }
    DRI_ReportDeprecatedScaleTag();
    if (!found) return;
    char number[16];
    size_t count = (size_t)(tag + length - found);
    if (count > 15) count = 15;
    memcpy(number, found, count);
    number[count] = '\0';
    const double value = strtod(number, nullptr);
    if (value > 0.0) *wrap = ClampToInt((double)*wrap / value);
}

// A tag opened by the bar at open (not a "||" escape) while measuring: an image tag adds its
// width to the pen; with wrap given, the deprecated scale tag divides it. The index after the
// closing bar, or -1 for a tag that is never closed (the text ends there).
template <typename Char>
int32_t MeasureTag(Pen* pen, const Char* text, int32_t open, int32_t length, int32_t* wrap = nullptr) {
    const int32_t close = TagEnd(text, open, length);
    if (close < 0) return -1;
    const TagText tag(text, open, close);
    if (IsImageTag(tag.text, tag.length, true)) pen->AddImage(tag.text, tag.length);
    else if (wrap && StartsWith(tag.text, tag.length, "scale")) ApplyDeprecatedScale(tag.text, tag.length, wrap);
    return close + 1;
}

// ---- Line breaking

// Collects the lines of one breaking pass; false from Finish once the 1024th line is done.
struct LineCollector {
    dr_text_lines_t* lines;
    float cs;
    int32_t start = 0;

    bool Finish(int32_t end, int32_t next, Pen* pen) {
        const int32_t n = lines->count;
        lines->start[n] = start;
        lines->end[n] = end;
        lines->width[n] = pen->sum != 0.0f ? pen->sum - cs : 0.0f;
        lines->count = n + 1;
        start = next;
        pen->sum = 0.0f;
        return lines->count < DRI_TEXT_MAX_LINES;
    }
};

// Word start for the cut of an over-long word in UTF-32 text: the text's start, or after a
// break character, a tag's closing bar or a wide character.
template <typename Char>
bool StartsWord(const Char* text, int32_t i) {
    if (i == 0) return true;
    const uint32_t c = text[i - 1];
    return IsLatin1Break(c) || c == '|' || c >= kWideCodePoint;
}

// ---- Wide text (UTF-32, or the bytes of UTF-8 text that is all ASCII)

// A wide code point is a word by itself: met first it is measured alone, met after other
// characters the word ends before it. LATIN-1 text has none, so its words are measured here too.
template <typename Char>
float MeasureWideWord(const dr_font_t* font, const Char* text, int32_t start, int32_t length,
                      const dr_font_glyph_t* previous, float cs, bool markup) {
    Pen pen{font, cs};
    pen.previous = previous;
    int32_t i = start;
    while (i < length) {
        const uint32_t c = CodeAt(text, i);
        if (c == 0 || IsLatin1Break(c)) break;
        if (c >= kWideCodePoint) {
            if (i == start) pen.AddGlyph(c);
            break;
        }
        if (c == '|' && markup) {
            if (i + 1 < length && text[i + 1] == '|') {
                pen.AddGlyph('|');
                i += 2;
                continue;
            }
            const int32_t next = MeasureTag(&pen, text, i, length);
            if (next < 0) break;
            i = next;
            continue;
        }
        pen.AddGlyph(c);
        i++;
    }
    return pen.sum;
}

// Whether a float holds a whole number below 2^22 in size: sums of two such are exact.
inline bool ExactWhole(float v) { return v > -4194304.0f && v < 4194304.0f && v == (float)(int32_t)v; }

// The word after a space, measured at the space as MeasureWideWord measures it, once after the
// glyph before the space (sum[0]) and once after no glyph (sum[1]), in one pass: the two
// differ only in the kerning before the first glyph.
struct WordAhead {
    int32_t start = -1;  // -1: nothing measured
    int32_t end = 0;     // where the measure stopped
    const dr_font_glyph_t* previous = nullptr;  // the glyph of sum[0]
    float sum[2] = {0, 0};
    const dr_font_glyph_t* last[2] = {nullptr, nullptr};  // the pen's previous glyph after the word
    bool nonnegative[2] = {true, true};  // every glyph's kerning + advance is at least 0
    bool whole[2] = {false, false};      // the sum is a whole number (ExactWhole)
    bool images = false;                 // an image tag (its bitmap is looked up for sum[0] only)
    bool wide_start = false;             // a wide code point measured alone
    bool glyph_last = false;             // the last thing measured was a glyph or a "||"
};

template <typename Char>
void MeasureWordAhead(const dr_font_t* font, const Char* text, int32_t start, int32_t length,
                      const dr_font_glyph_t* previous, float cs, bool markup, WordAhead* word) {
    // The two pens in locals, each adding as Pen::AddFound does. Pen 1 starts after no glyph;
    // from the first glyph on (or a missing one) both follow the same glyph, last, and share
    // each kerning. An image tag is added to pen 0 only.
    float sum0 = 0.0f, sum1 = 0.0f;
    const dr_font_glyph_t* last = previous;
    bool joined = false, negative0 = false, negative1 = false;
    int lowest = 0;  // the lowest kerning + advance once joined
    bool images = false, wide_start = false, glyph_last = false;
    auto add = [&](const dr_font_glyph_t* glyph) {
        glyph_last = true;
        if (!glyph) {
            last = nullptr;
            joined = true;
            return;
        }
        if (joined) {
            const int kerning = Kerning(font, last, glyph);
            const float own = (float)kerning + (float)glyph->advance;
            const int whole = kerning + glyph->advance;
            lowest = whole < lowest ? whole : lowest;
            sum0 += own + cs;
            sum1 += own + cs;
        } else {
            const float own0 = (float)Kerning(font, last, glyph) + (float)glyph->advance;
            const float own1 = (float)Kerning(font, nullptr, glyph) + (float)glyph->advance;
            negative0 = own0 < 0.0f;
            negative1 = own1 < 0.0f;
            sum0 += own0 + cs;
            sum1 += own1 + cs;
            joined = true;
        }
        last = glyph;
    };
    int32_t i = start;
    while (i < length) {
        const uint32_t c = text[i];
        if (c == 0 || IsLatin1Break(c)) break;
        if (c >= kWideCodePoint) {
            if (i == start) {
                add(Glyph(font, c));
                wide_start = true;
            }
            break;
        }
        if (c == '|' && markup) {
            if (i + 1 < length && text[i + 1] == '|') {
                add(Glyph(font, '|'));
                i += 2;
                continue;
            }
            const int32_t close = TagEnd(text, i, length);
            if (close < 0) break;
            const TagText tag(text, i, close);
            if (IsImageTag(tag.text, tag.length, true)) {
                Pen pen{font, cs, sum0, last};
                pen.AddImage(tag.text, tag.length);
                sum0 = pen.sum;
                last = pen.previous;
                joined = true;
                images = true;
            }
            glyph_last = false;
            i = close + 1;
            continue;
        }
        add(Glyph(font, c));
        i++;
    }
    word->start = start;
    word->end = i;
    word->previous = previous;
    word->sum[0] = sum0, word->sum[1] = sum1;
    word->last[0] = last, word->last[1] = joined ? last : nullptr;
    word->nonnegative[0] = !negative0 && lowest >= 0, word->nonnegative[1] = !negative1 && lowest >= 0;
    word->whole[0] = ExactWhole(sum0), word->whole[1] = ExactWhole(sum1);
    word->images = images;
    word->wide_start = wide_start;
    word->glyph_last = glyph_last;
}

// Adds the word measured ahead to the pen at once when glyph by glyph it could not be cut:
// with whole-number spacing, advances and kerning (no images) every partial sum is exact, so
// the word's sum is what the glyphs add one by one; with nothing below 0 added, no partial sum
// is above the whole, and the whole stays below the width. Then every check the glyphs would
// meet keeps the line. True when added: the pen then stands where the glyphs would leave it.
// whole_cs: the spacing is a whole number at or above 0.
bool AddWordAhead(const WordAhead& word, Pen* pen, bool whole_cs, float width) {
    if (!whole_cs || word.images || word.wide_start || word.end <= word.start) return false;
    const int k = !pen->previous ? 1 : (pen->previous == word.previous ? 0 : -1);
    if (k < 0 || !word.nonnegative[k] || !word.whole[k] || !ExactWhole(pen->sum) || !(pen->sum + word.sum[k] < width))
        return false;
    pen->sum += word.sum[k];
    pen->previous = word.last[k];
    return true;
}

template <typename Char>
int32_t BreakWideLines(const dr_font_t* font, const Char* text, int32_t length, int32_t wrap, float cs, bool markup,
                       dr_text_lines_t* lines) {
    lines->count = 0;
    LineCollector out{lines, cs};
    Pen pen{font, cs};
    const dr_font_glyph_t* space = Glyph(font, ' ');
    const float space_advance = space ? (float)space->advance : 4.0f;
    const float width = (float)wrap;
    // The word after the last space, measured there.
    WordAhead ahead;
    const bool whole_cs = cs >= 0.0f && ExactWhole(cs);
    int32_t i = 0;
    while (i < length) {
        if (i == ahead.start && AddWordAhead(ahead, &pen, whole_cs, width)) {
            i = ahead.end;
            // A newline right after the word's last glyph ends the line as below.
            if (ahead.glyph_last && i < length && text[i] == '\n') {
                pen.previous = nullptr;
                if (!out.Finish(i, i + 1, &pen)) return lines->count;
                i++;
            }
            continue;
        }
        const uint32_t c = text[i];
        if (c == 0) break;
        if (c == ' ' || c == '\n') {
            bool finish = c == '\n';
            if (!finish) {
                MeasureWordAhead(font, text, i + 1, length, pen.previous, cs, markup, &ahead);
                finish = space_advance + pen.sum + ahead.sum[0] >= width;
            }
            if (finish) {
                if (!out.Finish(i, i + 1, &pen)) return lines->count;
            } else {
                pen.sum += space_advance + cs;
                pen.previous = nullptr;
            }
            i++;
            continue;
        }
        if (c == '|' && markup) {
            if (!(i + 1 < length && text[i + 1] == '|')) {
                const int32_t next = MeasureTag(&pen, text, i, length);
                if (next < 0) break;
                i = next;
                continue;
            }
            pen.AddGlyph('|');
            i += 2;
        } else {
            // The glyph is looked up once, and its kerning and advance taken once, for the
            // overflow checks and the pen; a cut keeps the previous glyph, so they still hold.
            const dr_font_glyph_t* glyph = Glyph(font, c);
            const float own = glyph ? (float)Kerning(font, pen.previous, glyph) + (float)glyph->advance : 0.0f;
            if (pen.sum > 0.0f) {
                bool cut = false;
                if (c >= kWideCodePoint) {
                    cut = c != 0x3002 && c != 0xFF0C && glyph && glyph->advance > 0 &&
                          pen.sum + (float)glyph->advance >= width;
                } else if (c != ',' && c != '.') {
                    if (StartsWord(text, i)) {
                        const float word = i == ahead.start && !pen.previous && !ahead.images
                                               ? ahead.sum[1]
                                               : MeasureWideWord(font, text, i, length, pen.previous, cs, markup);
                        cut = word > 0.0f && pen.sum + word >= width;
                    } else {
                        cut = glyph && own > 0.0f && pen.sum + own >= width;
                    }
                }
                // The character starts the next line; the previous glyph carries over.
                if (cut && !out.Finish(i, i, &pen)) return lines->count;
            }
            if (glyph) {
                pen.sum += own + cs;
                pen.previous = glyph;
            } else {
                pen.previous = nullptr;
            }
            i++;
        }
        if (i < length && text[i] == '\n') {
            pen.previous = nullptr;
            if (!out.Finish(i, i + 1, &pen)) return lines->count;
            i++;
        }
    }
    out.Finish(i, i, &pen);
    return lines->count;
}

// Whether length bytes of UTF-8 text are all ASCII, so that each byte is its own code point.
bool IsAscii(const char* text, int32_t length) {
    int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        memcpy(&word, text + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < length; i++) {
        if ((uint8_t)text[i] & 0x80) return false;
    }
    return true;
}

// ---- Text slots

dr_thread_state_t* State() { return DRI_GetTextState(); }

int GetTextAlign() { return State()->text_align_flags; }

void SetTextAlign(const int* flags) {
    if (flags) State()->text_align_flags = *flags;
}

void SetTextCharacterSpacing(const float* spacing) {
    if (spacing) State()->character_spacing = *spacing;
}

void SetTextWrapWidth(const float* width) {
    if (!width) return;
    State()->text_wrap_width = *width >= 0.1f ? *width : (float)DRI_TEXT_NO_WRAP;
}

void SetTextJustified(bool justified) { State()->justified = justified ? 1 : 0; }

void SetTextTransform(const float* x_scale, const float* y_scale, const float* angle) {
    dr_thread_state_t* state = State();
    if (x_scale) state->text_scale_x = *x_scale >= 1e-6f ? *x_scale : 1e-6f;
    if (y_scale) state->text_scale_y = *y_scale >= 1e-6f ? *y_scale : 1e-6f;
    if (angle) state->text_angle = *angle;
}

void SetTextLineSpacing(const float* spacing) {
    if (spacing) State()->line_spacing = *spacing;
}

void SetTextMarkupDisabled(bool disabled) { State()->markup_disabled = disabled ? 1 : 0; }

bool Measurable(const dr_font_t* font, const char* format) { return font && format && font->size != 0; }

float GetTextWidth(dr_font_t* font, const char* format, ...) {
    if (!Measurable(font, format)) return 0.0f;
    DRI_FormattedText text;
    va_list args;
    va_start(args, format);
    text.Format(format, args);
    va_end(args);
    float width = 0.0f;
    DRI_MeasureText(font, text.text(), text.length(), &width, nullptr);
    return width;
}

float GetTextHeight(dr_font_t* font, const char* format, ...) {
    if (!Measurable(font, format)) return 0.0f;
    DRI_FormattedText text;
    va_list args;
    va_start(args, format);
    text.Format(format, args);
    va_end(args);
    float height = 0.0f;
    DRI_MeasureText(font, text.text(), text.length(), nullptr, &height);
    return height;
}

void GetTextSize(dr_font_t* font, float* width, float* height, const char* format, ...) {
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
    if (!Measurable(font, format)) return;
    DRI_FormattedText text;
    va_list args;
    va_start(args, format);
    text.Format(format, args);
    va_end(args);
    DRI_MeasureText(font, text.text(), text.length(), width, height);
}

bool FontSupportsText(dr_font_t* font, const char* text) { return DRI_FontSupportsText(font, text); }

}  // namespace

// ---- Text state and units

void DRI_ReportDeprecatedScaleTag() {
    const bool developer = dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled()
                                                                : DR_IsDeveloperModeEnabled();
    if (developer) SERVICE_POPUP(1, "|scale=x| tag is deprecated. Remove all references to it.");
}

dr_thread_state_t* DRI_GetTextState() {
    if (dr_thread_state_t* state = DRI_GetThreadState()) return state;
    thread_local dr_thread_state_t own = InitialTextState();
    return &own;
}

dr_text_units_t DRI_GetTextUnits(const dr_font_t* font, const dr_thread_state_t* state) {
    dr_text_units_t u;
    u.f = font->scale;
    u.sx = state->text_scale_x * u.f;
    u.sy = state->text_scale_y * u.f;
    u.wrap = ClampToInt((double)state->text_wrap_width / (double)u.sx);
    u.cs = state->character_spacing * state->text_scale_x;
    u.h = (float)font->line_height / u.f;
    return u;
}

// ---- Formatting

DRI_FormattedText::~DRI_FormattedText() { free(heap_); }

void DRI_FormattedText::Format(const char* format, va_list args) {
    text_ = "";
    length_ = 0;
    // A lone "%s", or a format without a conversion, formats to that text as it stands: it is
    // used in place (printf shows a null string as "(null)").
    const char* verbatim = nullptr;
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        va_list copy;
        va_copy(copy, args);
        verbatim = va_arg(copy, const char*);
        va_end(copy);
        if (!verbatim) verbatim = "(null)";
    } else if (!strchr(format, '%')) {
        verbatim = format;
    }
    if (verbatim) {
        const size_t length = strlen(verbatim);
        if (length <= (size_t)std::numeric_limits<int>::max()) {
            text_ = verbatim;
            length_ = (int32_t)length;
        }
        return;
    }
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(stack_, sizeof(stack_), format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (length < DRI_TEXT_FORMAT_BUFFER) {
        text_ = stack_;
        length_ = length;
    } else {
        heap_ = static_cast<char*>(malloc((size_t)length + 1));
        if (heap_ && vsnprintf(heap_, (size_t)length + 1, format, again) == length) {
            text_ = heap_;
            length_ = length;
        }
    }
    va_end(again);
}

// ---- UTF-8

int32_t DRI_DecodeUtf8(const char* bytes, int32_t length, uint32_t* out) {
    int32_t count = 0;
    int32_t i = 0;
    while (i < length) {
        const uint8_t lead = (uint8_t)bytes[i];
        int follow = 0;
        uint32_t code_point = lead;
        if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            code_point = lead & 0x07;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            code_point = lead & 0x0F;
        } else if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            code_point = lead & 0x1F;
        }
        i++;
        for (int k = 0; k < follow; k++) {
            const uint8_t next = i < length ? (uint8_t)bytes[i] : 0;
            if ((next & 0xC0) != 0x80) {
                // A sequence cut short: the bytes read so far stand for one replacement
                // character and the offending byte is decoded on its own.
                code_point = kReplacement;
                break;
            }
            code_point = (code_point << 6) | (uint32_t)(next ^ 0x80);
            i++;
        }
        out[count++] = code_point;
    }
    out[count] = 0;
    return count;
}

uint32_t* DRI_DecodeUtf8Text(const char* text, int32_t length, int32_t* count) {
    *count = 0;
    uint32_t* out = nullptr;
    if (length >= 0 && (size_t)length < std::numeric_limits<size_t>::max() / sizeof(uint32_t) - 1)
        out = static_cast<uint32_t*>(DR_Alloc(((size_t)length + 1) * sizeof(uint32_t)));
    if (!out) {
        SERVICE_POPUP(2, "Error converting '%s' to utf-32.", text ? text : "");
        return nullptr;
    }
    *count = DRI_DecodeUtf8(text, length, out);
    return out;
}

// ---- Markup

int32_t DRI_FindTextTagEnd(const char* text, int32_t open, int32_t length) {
    for (int32_t i = open + 1; i < length; i++) {
        if (text[i] == '\0') return -1;
        if (text[i] == '|') return i;
    }
    return -1;
}

int32_t DRI_FindTextTagEnd(const uint32_t* text, int32_t open, int32_t length) {
    for (int32_t i = open + 1; i < length; i++) {
        if (text[i] == 0) return -1;
        if (text[i] == '|') return i;
    }
    return -1;
}

size_t DRI_NarrowTextTag(const uint32_t* text, int32_t from, int32_t to, char* out, size_t limit) {
    size_t count = 0;
    for (int32_t i = from; i < to && count < limit; i++) out[count++] = (char)(text[i] & 0xFF);
    out[count] = '\0';
    return count;
}

bool DRI_ParseColorTag(const char* tag, size_t length, float rgb[3], float* alpha) {
    size_t at = (length > 0 && tag[0] == '#') ? 1 : 0;
    for (int k = 0; k < 3; k++) rgb[k] = (float)HexPair(tag, length, at + 2 * k) / 255.0f;
    at += 6;
    if (at >= length) return false;
    *alpha = (float)HexPair(tag, length, at) / 255.0f;
    return true;
}

dr_bitmap_t* DRI_ParseTextTag(const char* tag, size_t length, int* offset, float* angle, float* scale,
                              dr_color_t* color, dr_shader_t** shader) {
    char value[DRI_TEXT_TAG_BUFFER];
    if (offset) {
        *offset = 0;
        if (FindAttribute(tag, length, "offset=", value)) *offset = atoi(value);
    }
    if (angle) {
        *angle = 0.0f;
        if (FindAttribute(tag, length, "angle=", value)) *angle = (float)atof(value) * kPi / 180.0f;
    }
    if (scale) {
        *scale = 1.0f;
        if (FindAttribute(tag, length, "scale=", value)) *scale = (float)atof(value);
    }
    if (color && FindAttribute(tag, length, "color=", value)) {
        float rgb[3];
        float a = color->a;
        if (DRI_ParseColorTag(value, strlen(value), rgb, &a)) color->a = a;
        color->r = rgb[0];
        color->g = rgb[1];
        color->b = rgb[2];
    }
    if (shader && FindAttribute(tag, length, "shader=", value)) {
        const bool none = strcmp(value, "NULL") == 0;
        *shader = (none || !dr || !dr->graphics || !dr->graphics->DR_Graphics_GetShader)
                      ? nullptr
                      : dr->graphics->DR_Graphics_GetShader(value);
    }
    if (!StartsWith(tag, length, "img") || !FindAttribute(tag, length, "src=", value)) return nullptr;
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    return dr->graphics->DR_Graphics_GetBitmap(value);
}

size_t DRI_EscapeTextMarkup(const char* text, char* out, size_t size) {
    size_t needed = 0, written = 0;
    bool full = false;
    for (const char* c = text ? text : ""; *c; c++) {
        const size_t n = *c == '|' ? 2 : 1;
        needed += n;
        if (full || !out || written + n >= size) {
            full = true;
            continue;
        }
        out[written++] = *c;
        if (n == 2) out[written++] = '|';
    }
    if (out && size > 0) out[written] = '\0';
    return needed;
}

std::string DRI_EscapeTextMarkup(const char* text) {
    std::string out;
    for (const char* c = text ? text : ""; *c; c++) {
        out += *c;
        if (*c == '|') out += '|';
    }
    return out;
}

// ---- Word widths

float DRI_MeasureLatin1Word(const dr_font_t* font, const char* text, int32_t start, int32_t length, float cs,
                            bool markup) {
    return MeasureWideWord(font, text, start, length, nullptr, cs, markup);
}

float DRI_MeasureUtf32Word(const dr_font_t* font, const uint32_t* text, int32_t start, int32_t length,
                           const dr_font_glyph_t* previous, float cs, bool markup) {
    return MeasureWideWord(font, text, start, length, previous, cs, markup);
}

// ---- Line breaking

int32_t DRI_BreakLatin1Lines(const dr_font_t* font, const char* text, int32_t length, int32_t wrap, float cs,
                             bool markup, dr_text_lines_t* lines) {
    lines->count = 0;
    LineCollector out{lines, cs};
    Pen pen{font, cs};
    const dr_font_glyph_t* space = Glyph(font, ' ');
    const float space_advance = space ? (float)space->advance : 0.0f;
    int32_t i = 0;
    while (i < length) {
        const uint32_t c = CodeAt(text, i);
        if (c == 0) break;
        if (IsLatin1Break(c)) {
            if (c == '\n' ||
                space_advance + pen.sum + DRI_MeasureLatin1Word(font, text, i + 1, length, cs, markup) >= (float)wrap) {
                if (!out.Finish(i, i + 1, &pen)) return lines->count;
                i++;
                continue;
            }
            pen.AddGlyph(c);
            i++;
            continue;
        }
        if (c == '|' && markup) {
            if (!(i + 1 < length && text[i + 1] == '|')) {
                const int32_t next = MeasureTag(&pen, text, i, length, &wrap);
                if (next < 0) break;  // an unclosed tag ends the text
                i = next;
                continue;
            }
            pen.AddGlyph('|');
            i += 2;
        } else {
            pen.AddGlyph(c);
            i++;
        }
        // A newline right after a glyph ends the line without kerning into the next.
        if (i < length && text[i] == '\n') {
            pen.previous = nullptr;
            if (!out.Finish(i, i + 1, &pen)) return lines->count;
            i++;
        }
    }
    out.Finish(i, i, &pen);
    return lines->count;
}

// Only the space and the newline break UTF-8 text; besides, a line that already has width
// breaks before a wide character that would overflow it (never before U+3002 or U+FF0C), and
// before a word that would overflow it (never before ',' or '.'). A word longer than a line
// is cut before the character that overflows.
int32_t DRI_BreakUtf32Lines(const dr_font_t* font, const uint32_t* text, int32_t length, int32_t wrap, float cs,
                            bool markup, dr_text_lines_t* lines) {
    return BreakWideLines(font, text, length, wrap, cs, markup, lines);
}

// ---- Measuring

void DRI_MeasureText(const dr_font_t* font, const char* text, int32_t length, float* width, float* height) {
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
    if (!font || !text || font->size == 0) return;
    const dr_thread_state_t* state = DRI_GetTextState();
    const dr_text_units_t u = DRI_GetTextUnits(font, state);
    const bool markup = !state->markup_disabled;
    dr_text_lines_t lines_on_stack;
    dr_text_lines_t* lines = &lines_on_stack;
    if (font->utf8 && length >= 0 && IsAscii(text, length)) {
        BreakWideLines(font, reinterpret_cast<const uint8_t*>(text), length, u.wrap, u.cs, markup, lines);
    } else if (font->utf8) {
        int32_t count = 0;
        uint32_t* decoded = DRI_DecodeUtf8Text(text, length, &count);
        static const uint32_t kEmpty[1] = {0};
        DRI_BreakUtf32Lines(font, decoded ? decoded : kEmpty, count, u.wrap, u.cs, markup, lines);
        DR_Free(decoded);
    } else {
        DRI_BreakLatin1Lines(font, text, length, u.wrap, u.cs, markup, lines);
    }
    const int32_t n = lines->count;
    float widest = 0.0f;
    for (int32_t k = 0; k < n; k++) widest = fmaxf(widest, lines->width[k]);
    if (width) {
        *width = u.sx * widest;
        if (n > 1 && state->justified && state->text_wrap_width < (float)DRI_TEXT_NO_WRAP)
            *width = u.sx * (state->text_wrap_width / u.sx);
    }
    if (height) {
        const float line = (float)font->line_height;
        *height = state->text_scale_y * ((float)(n - 1) * (line + state->line_spacing) +
                                         fmaxf(line, (float)font->size));
    }
}

// ---- Glyph coverage

bool DRI_FontSupportsText(const dr_font_t* font, const char* text) {
    if (!font) return false;
    if (!text) return true;
    if (font->utf8) return DRI_FontSupportsUtf8Text(font, text);
    const bool markup = !DRI_GetTextState()->markup_disabled;
    const int32_t length = (int32_t)strlen(text);
    auto shown = [font](uint32_t c) {
        const dr_font_glyph_t* glyph = Glyph(font, c);
        return glyph && glyph->bitmap.width > 0;
    };
    for (int32_t i = 0; i < length; i++) {
        const uint32_t c = CodeAt(text, i);
        if (c == '|' && markup) {
            if (i + 1 < length && text[i + 1] == '|') {
                if (!shown('|')) return false;
                i++;
                continue;
            }
            const int32_t close = DRI_FindTextTagEnd(text, i, length);
            if (close < 0) return true;
            i = close;
            continue;
        }
        if (c < 33 || c == 160) continue;
        if (!shown(c)) return false;
    }
    return true;
}

bool DRI_FontSupportsUtf8Text(const dr_font_t* font, const char* text) {
    if (!font) return false;
    if (!text) return true;
    int32_t count = 0;
    uint32_t* decoded = DRI_DecodeUtf8Text(text, (int32_t)strlen(text), &count);
    if (!decoded) return false;
    const bool markup = !DRI_GetTextState()->markup_disabled;
    bool supported = true;
    for (int32_t i = 0; i < count && supported; i++) {
        const uint32_t c = decoded[i];
        if (c == '|' && markup) {
            if (i + 1 < count && decoded[i + 1] == '|') {
                supported = Glyph(font, '|') != nullptr;
                i++;
                continue;
            }
            const int32_t close = DRI_FindTextTagEnd(decoded, i, count);
            if (close < 0) break;
            i = close;
            continue;
        }
        if (IsLatin1Break(c)) continue;
        supported = Glyph(font, c) != nullptr;
    }
    DR_Free(decoded);
    return supported;
}

// ---- The graphics slots

void DRI_FillTextSlots(dr_graphics_api_t* t) {
    DRI_FillTextDrawingSlot(t);
    t->DR_Graphics_GetTextAlign = GetTextAlign;
    t->DR_Graphics_GetTextHeight = GetTextHeight;
    t->DR_Graphics_GetTextSize = GetTextSize;
    t->DR_Graphics_GetTextWidth = GetTextWidth;
    t->DR_Graphics_SetTextAlign = SetTextAlign;
    t->DR_Graphics_SetTextCharacterSpacing = SetTextCharacterSpacing;
    t->DR_Graphics_SetTextWrapWidth = SetTextWrapWidth;
    t->DR_Graphics_SetTextJustified = SetTextJustified;
    t->DR_Graphics_SetTextTransform = SetTextTransform;
    t->DR_Graphics_SetTextLineSpacing = SetTextLineSpacing;
    t->DR_Graphics_SetTextMarkupDisabled = SetTextMarkupDisabled;
    t->DR_Graphics_FontSupportsText = FontSupportsText;
}
