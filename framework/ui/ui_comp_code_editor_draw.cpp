// The code editor's drawing: the monospaced font and its metrics, the display text of each line
// with colour markup for the syntax modes, and the background, line numbers, selection,
// occurrences of the selected text, caret and error markers.
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "framework/ui/ui_host.h"

namespace {

const char* const kKeywordColour = "|#11ff11|";
const char* const kScriptNameColour = "|#11ff88|";
const char* const kCommentColour = "|#999999|";
const char* const kStringColour = "|#ffff55|";
const char* const kNormalColour = "|#ffffff|";
const size_t kColourCodeLength = 9;

const char* const kSquirrelKeywords[] = {
    "base",   "break", "case",       "catch", "class",   "clone",  "constructor", "continue", "const",   "default",
    "delete", "do",    "else",       "enum",  "extends", "true",   "false",       "for",      "foreach", "function",
    "if",     "in",    "instanceof", "local", "null",    "resume", "return",      "static",   "PI"};
const char* const kXmlKeywords[] = {"root", "xml", "array", "node"};

bool IsIdentifier(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a colour code "|#rrggbb|" starts at position i; an escaped "||" is never one.
bool IsColourCodeAt(const std::string& text, size_t i) {
    if (i + kColourCodeLength > text.size() || text[i] != '|' || text[i + 1] != '#' || text[i + 8] != '|') return false;
    for (size_t k = 2; k < 8; k++)
        if (!isxdigit(static_cast<unsigned char>(text[i + k]))) return false;
    return true;
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetColour(float r, float g, float b) { Graphics()->DR_Graphics_SetColor(&r, &g, &b); }

void SetAlpha(float a) { Graphics()->DR_Graphics_SetAlpha(&a); }

void FillRect(float x, float y, float w, float h) { Graphics()->DR_Graphics_DrawRect(&x, &y, &w, &h); }

void Line(float x0, float y0, float x1, float y1) { Graphics()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1); }

}  // namespace

void UICompCodeEditor::HighlightWord(std::string* display, const char* word, const char* colour) {
    if (!display || !word || !*word) return;
    const size_t length = strlen(word);
    size_t from = 0;
    for (;;) {
        const size_t at = display->find(word, from);
        if (at == std::string::npos) return;
        const bool before_ok = at == 0 || !IsIdentifier((*display)[at - 1]);
        const bool after_ok = at + length >= display->size() || !IsIdentifier((*display)[at + length]);
        if (before_ok && after_ok) {
            display->insert(at + length, kNormalColour);
            display->insert(at, colour);
            from = at + strlen(colour) + length + kColourCodeLength;
        } else {
            from = at + length;
        }
    }
}

void UICompCodeEditor::HighlightSpan(std::string* display, const char* opening, const char* closing,
                                     const char* colour) {
    if (!display || !opening || !*opening || !closing || !*closing) return;
    const size_t open_length = strlen(opening), close_length = strlen(closing), colour_length = strlen(colour);
    size_t from = 0;
    for (;;) {
        const size_t at = display->find(opening, from);
        if (at == std::string::npos) return;
        display->insert(at, colour);
        const size_t end = display->find(closing, at + colour_length + open_length);
        if (end == std::string::npos) return;
        display->insert(end + close_length, kNormalColour);
        from = end + close_length + kColourCodeLength;
    }
}

void UICompCodeEditor::ColourLine(UICompCodeEditorLine* line) const {
    if (!line) return;
    line->display = line->text;
    if (syntax == UI_CODE_SYNTAX_NONE) return;
    std::string& display = line->display;
    for (size_t i = 0; i < display.size(); i++) {
        if (display[i] == '|') display.insert(i++, 1, '|');
    }
    if (syntax == UI_CODE_SYNTAX_SQUIRREL) {
        for (const char* keyword : kSquirrelKeywords) HighlightWord(&display, keyword, kKeywordColour);
        HighlightSpan(&display, "//", "//", kCommentColour);
        HighlightSpan(&display, "/*", "*/", kCommentColour);
        HighlightSpan(&display, "\"", "\"", kStringColour);
        HighlightSpan(&display, "'", "'", kStringColour);
        const ScriptService& scripts = GetScriptService();
        for (int i = 0; i < scripts.GetFunctionCount(); i++)
            HighlightWord(&display, scripts.GetFunctionName(i), kScriptNameColour);
        for (int i = 0; i < scripts.GetConstantCount(); i++)
            HighlightWord(&display, scripts.GetConstantName(i), kScriptNameColour);
        // A line comment is grey to the line's end: no colour code after the first "//".
        const size_t comment = display.find("//");
        if (!line->text.empty() && comment != std::string::npos) {
            for (size_t i = comment + 2; i < display.size();) {
                if (display[i] == '|' && i + 1 < display.size() && display[i + 1] == '|') {
                    i += 2;
                } else if (IsColourCodeAt(display, i)) {
                    display.erase(i, kColourCodeLength);
                } else {
                    i++;
                }
            }
        }
    } else if (syntax == UI_CODE_SYNTAX_XML) {
        for (const char* keyword : kXmlKeywords) HighlightWord(&display, keyword, kKeywordColour);
        HighlightSpan(&display, "\"", "\"", kStringColour);
        HighlightSpan(&display, "'", "'", kStringColour);
    }
}

void UICompCodeEditor::ColourAllLines() {
    for (UICompCodeEditorLine& line : lines) ColourLine(&line);
}

dr_font_t* UICompCodeEditor::SetUpFont() {
    dr_graphics_api_t* g = Graphics();
    dr_font_t* font = g && g->DR_Graphics_GetFont ? g->DR_Graphics_GetFont(kFontName) : nullptr;
    if (!font || font->size <= 0) {
        char_width = line_height = gutter_width = 0.0f;
        return nullptr;
    }
    // Every glyph of the shared font takes the same 26 units, centred.
    if (g->DR_Graphics_GetFontGlyph) {
        for (uint32_t code = 0; code < 256; code++) {
            dr_font_glyph_t* glyph = g->DR_Graphics_GetFontGlyph(font, code);
            if (!glyph) continue;
            glyph->advance = 26;
            glyph->x_offset = glyph->bitmap.width > 0 ? static_cast<int16_t>((26 - glyph->bitmap.width) / 2) : 0;
        }
    }
    char_width = text_scale * 26.0f * font->scale;
    line_height = text_scale * static_cast<float>(font->line_height);
    gutter_width = show_line_numbers ? 3.0f * char_width + 8.0f : 0.0f;
    return font;
}

void UICompCodeEditor::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    dr_font_t* font = SetUpFont();
    if (!font || !(line_height > 0.0f)) return;
    const float a = GetFinalAlpha();
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    dr_color_t white = {1.0f, 1.0f, 1.0f, a};
    g->DR_Graphics_SetColorWithAlpha(&white);
    float left = 0.0f, top = 0.0f;
    GetTopLeft(&left, &top);
    g->DR_Graphics_PushScissorRectangle(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                        static_cast<int>(height));
    if (area_color[3] > 0.0f) {
        SetColour(area_color[0], area_color[1], area_color[2]);
        SetAlpha(area_color[3] * a);
        FillRect(0.0f, 0.0f, area_width, area_height);
    }
    SetColour(1.0f, 1.0f, 1.0f);
    SetAlpha(a);
    const float no_wrap = 0.0f, zero = 0.0f;
    g->DR_Graphics_SetTextWrapWidth(&no_wrap);
    g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
    const int rows = static_cast<int>(std::floor(area_height / line_height + 1.0f));
    int align_left = 0, align_right = 1;
    if (show_line_numbers) {
        g->DR_Graphics_SetTextAlign(&align_right);
        SetAlpha(a * 0.5f);
        const float x = 3.0f * char_width + 2.0f;
        for (int i = 0; i < rows && first_line + i < GetLineCount(); i++) {
            const float y = line_height * static_cast<float>(i);
            g->DR_Graphics_DrawText(font, &x, &y, "%d", first_line + i + 1);
        }
        SetAlpha(a);
        g->DR_Graphics_SetTextAlign(&align_left);
    }
    const std::string selected = GetSelectedText();
    g->DR_Graphics_PushScissorRectangle(static_cast<int>(left + final_scale * gutter_width), static_cast<int>(top),
                                        static_cast<int>(width), static_cast<int>(height));
    const float x = gutter_width - char_width * static_cast<float>(first_column);
    for (int i = 0; i < rows && first_line + i < GetLineCount(); i++) {
        const UICompCodeEditorLine& line = lines[static_cast<size_t>(first_line + i)];
        const float y = line_height * static_cast<float>(i);
        SetAlpha(a);
        if (selected.size() >= 2 && selected.size() <= 511) {
            const float w = char_width * static_cast<float>(selected.size());
            for (size_t at = line.text.find(selected); at != std::string::npos;
                 at = line.text.find(selected, at + selected.size())) {
                SetColour(0.3f, 0.5f, 0.9f);
                SetAlpha(a * 0.5f);
                const float ox = x + char_width * static_cast<float>(at);
                Line(ox, y, ox + w, y);
                Line(ox + w, y, ox + w, y + line_height);
                Line(ox + w, y + line_height, ox, y + line_height);
                Line(ox, y + line_height, ox, y);
                SetColour(1.0f, 1.0f, 1.0f);
            }
        }
        if (line.selection_start >= 0) {
            SetColour(0.3f, 0.5f, 0.9f);
            SetAlpha(a * 0.5f);
            float columns = static_cast<float>(line.selection_end - line.selection_start);
            if (line.selection_start == 0 && line.selection_end == static_cast<int>(line.text.size())) columns += 1.0f;
            FillRect(x + char_width * static_cast<float>(line.selection_start), y, char_width * columns, line_height);
            SetColour(1.0f, 1.0f, 1.0f);
        }
        SetAlpha(a);
        SetColour(1.0f, 1.0f, 1.0f);
        g->DR_Graphics_DrawText(font, &x, &y, "%s", line.display.c_str());
    }
    if (caret_line >= 0 && caret_line < GetLineCount() && HasPointerFocus()) {
        const int k = std::min(caret_column, static_cast<int>(lines[static_cast<size_t>(caret_line)].text.size()));
        SetColour(1.0f, 1.0f, 1.0f);
        const uint32_t now = dr->DR_GetTime ? dr->DR_GetTime() : 0;
        if ((now - blink_time) % 800 <= 399) {
            FillRect(gutter_width + char_width * static_cast<float>(k - first_column) - 1.0f,
                     line_height * static_cast<float>(caret_line - first_line), 2.0f, line_height);
        }
    }
    const float t = static_cast<float>(UIHost::Instance().ui_time % 1300);
    for (const UICompCodeEditorMarker& marker : markers) {
        if (marker.line < 0 || marker.line >= GetLineCount()) continue;
        const float y = line_height * static_cast<float>(marker.line - first_line);
        const float length = static_cast<float>(lines[static_cast<size_t>(marker.line)].text.size());
        const float pulse = 0.5f * a + 0.5f * (1.0f + std::cos(2.0f * 3.14159265f * t * 0.001f / 1.3f));
        SetColour(0.9f, 0.1f, 0.1f);
        SetAlpha(pulse * 0.1f);
        FillRect(x, y, char_width * length, line_height);
        SetAlpha(pulse * 0.9f);
        if (marker.column >= 0) {
            FillRect(x + char_width * static_cast<float>(marker.column), y + line_height - 2.0f, char_width, 2.0f);
        } else {
            FillRect(x, y + line_height - 2.0f, char_width * length, 2.0f);
        }
        if (!marker.message.empty()) {
            SetColour(1.0f, 1.0f, 1.0f);
            g->DR_Graphics_SetTextAlign(&align_left);
            SetAlpha(pulse * 0.75f);
            const float mx = x + char_width * length + 4.0f;
            g->DR_Graphics_DrawText(font, &mx, &y, " <- %s", marker.message.c_str());
        }
        SetAlpha(a);
    }
    g->DR_Graphics_PopScissorRectangle();
    const float one = 1.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align_left);
    SetAlpha(1.0f);
    SetColour(1.0f, 1.0f, 1.0f);
    g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    g->DR_Graphics_PopScissorRectangle();
}
