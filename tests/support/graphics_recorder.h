// A recording graphics fake for tests of the areas below graphics: the drawing-state and
// drawing calls are kept in one guarded list as their slot name without "DR_Graphics_"
// ("SetColor", "DrawRect"), their float arguments in order (the blend mode and text
// alignment as floats) and, for DrawText, the formatted text. Nothing is drawn; text is
// measured at 8 pixels a character and 16 a line. Core level: no GL, no graphics area.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "tests/support/recorded_messages.h"

namespace test_support {

struct GraphicsCall {
    std::string name;
    std::vector<float> values;
    std::string text;  // DrawText only
};

enum { kRecordedCharacterWidth = 8, kRecordedLineHeight = 16 };

inline std::mutex& GraphicsCallsMutex() {
    static std::mutex mutex;
    return mutex;
}

inline std::vector<GraphicsCall>& GraphicsCallList() {
    static std::vector<GraphicsCall> calls;
    return calls;
}

inline void RecordGraphicsCall(const char* name, std::vector<float> values, std::string text = std::string()) {
    std::lock_guard<std::mutex> lock(GraphicsCallsMutex());
    GraphicsCallList().push_back({name, std::move(values), std::move(text)});
}

inline void ClearGraphicsCalls() {
    std::lock_guard<std::mutex> lock(GraphicsCallsMutex());
    GraphicsCallList().clear();
}

// A copy of what was recorded, in order.
inline std::vector<GraphicsCall> GraphicsCalls() {
    std::lock_guard<std::mutex> lock(GraphicsCallsMutex());
    return GraphicsCallList();
}

// The calls of one slot, in order.
inline std::vector<GraphicsCall> GraphicsCalls(const std::string& name) {
    std::vector<GraphicsCall> calls;
    for (GraphicsCall& call : GraphicsCalls()) {
        if (call.name == name) calls.push_back(std::move(call));
    }
    return calls;
}

// The texts DrawText drew, in order.
inline std::vector<std::string> DrawnTexts() {
    std::vector<std::string> texts;
    for (const GraphicsCall& call : GraphicsCalls("DrawText")) texts.push_back(call.text);
    return texts;
}

// The width of a text at the recorder's metrics: its longest line.
inline float RecordedTextWidth(const std::string& text) {
    size_t longest = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const size_t line = (end == std::string::npos ? text.size() : end) - start;
        if (line > longest) longest = line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return static_cast<float>(longest * kRecordedCharacterWidth);
}

inline float RecordedTextHeight(const std::string& text) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return static_cast<float>(lines * kRecordedLineHeight);
}

namespace graphics_recorder {

inline void Clear(float r, float g, float b, float a, float depth) { RecordGraphicsCall("Clear", {r, g, b, a, depth}); }
inline void ClearDepth(float depth) { RecordGraphicsCall("ClearDepth", {depth}); }
inline void ClearRGB(float r, float g, float b) { RecordGraphicsCall("ClearRGB", {r, g, b}); }
inline void ClearRGBA(float r, float g, float b, float a) { RecordGraphicsCall("ClearRGBA", {r, g, b, a}); }
inline void SetAlpha(const float* alpha) { RecordGraphicsCall("SetAlpha", {*alpha}); }
inline void SetColor(const float* r, const float* g, const float* b) { RecordGraphicsCall("SetColor", {*r, *g, *b}); }
inline void SetColorWithAlpha(const dr_color_t* c) { RecordGraphicsCall("SetColorWithAlpha", {c->r, c->g, c->b, c->a}); }
inline void SetBlend(int mode) { RecordGraphicsCall("SetBlend", {static_cast<float>(mode)}); }
inline void SetDepthDefault(const float* z) { RecordGraphicsCall("SetDepthDefault", {*z}); }
inline void SetTextAlign(const int* flags) { RecordGraphicsCall("SetTextAlign", {static_cast<float>(*flags)}); }
inline void SetTextWrapWidth(const float* width) { RecordGraphicsCall("SetTextWrapWidth", {*width}); }
inline void SetTextTransform(const float* x_scale, const float* y_scale, const float* angle) {
    RecordGraphicsCall("SetTextTransform", {*x_scale, *y_scale, *angle});
}
inline void DrawRect(const float* x, const float* y, const float* width, const float* height) {
    RecordGraphicsCall("DrawRect", {*x, *y, *width, *height});
}
inline void DrawLine(const float* x0, const float* y0, const float* x1, const float* y1) {
    RecordGraphicsCall("DrawLine", {*x0, *y0, *x1, *y1});
}
inline float DrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatMessage(format, args);
    va_end(args);
    const float width = RecordedTextWidth(text);
    RecordGraphicsCall("DrawText", {*x, *y}, std::move(text));
    return width;
}
inline float GetTextWidth(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args);
    va_end(args);
    return RecordedTextWidth(text);
}
inline float GetTextHeight(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args);
    va_end(args);
    return RecordedTextHeight(text);
}
// Every font name gives the same font record, which nothing reads.
inline dr_font_t* GetFont(const char*) {
    alignas(8) static char record[64];
    return reinterpret_cast<dr_font_t*>(record);
}

}  // namespace graphics_recorder

// Stores the recording slots into the sub-table: the clears, SetAlpha, SetColor,
// SetColorWithAlpha, SetBlend, SetDepthDefault, the text state (align, wrap width,
// transform), DrawRect, DrawLine, DrawText, the text measures and GetFont. Every other slot
// is left as it is.
inline void InstallGraphicsRecorder(dr_graphics_api_t* g) {
    using namespace graphics_recorder;
    g->DR_Graphics_Clear = Clear;
    g->DR_Graphics_ClearDepth = ClearDepth;
    g->DR_Graphics_ClearRGB = ClearRGB;
    g->DR_Graphics_ClearRGBA = ClearRGBA;
    g->DR_Graphics_SetAlpha = SetAlpha;
    g->DR_Graphics_SetColor = SetColor;
    g->DR_Graphics_SetColorWithAlpha = SetColorWithAlpha;
    g->DR_Graphics_SetBlend = SetBlend;
    g->DR_Graphics_SetDepthDefault = SetDepthDefault;
    g->DR_Graphics_SetTextAlign = SetTextAlign;
    g->DR_Graphics_SetTextWrapWidth = SetTextWrapWidth;
    g->DR_Graphics_SetTextTransform = SetTextTransform;
    g->DR_Graphics_DrawRect = DrawRect;
    g->DR_Graphics_DrawLine = DrawLine;
    g->DR_Graphics_DrawText = DrawText;
    g->DR_Graphics_GetTextWidth = GetTextWidth;
    g->DR_Graphics_GetTextHeight = GetTextHeight;
    g->DR_Graphics_GetFont = GetFont;
}

}  // namespace test_support
