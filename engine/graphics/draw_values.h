// Value-taking forms of the services table's drawing calls, whose arguments are pointers:
// for code that draws many small shapes and texts (overlays, the UI's frames and labels).
#pragma once

#include "engine/core/dr_api.h"

namespace draw_values {

inline dr_graphics_api_t* G() { return dr->graphics; }
inline void Color(float r, float g, float b) { G()->DR_Graphics_SetColor(&r, &g, &b); }
inline void Alpha(float a) { G()->DR_Graphics_SetAlpha(&a); }
inline void Rect(float x, float y, float w, float h) { G()->DR_Graphics_DrawRect(&x, &y, &w, &h); }
inline void Line(float x0, float y0, float x1, float y1) { G()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1); }
inline void TextAlign(int flags) { G()->DR_Graphics_SetTextAlign(&flags); }
inline void TextTransform(float x, float y, float angle) { G()->DR_Graphics_SetTextTransform(&x, &y, &angle); }
inline void TextWrap(float width) { G()->DR_Graphics_SetTextWrapWidth(&width); }

}  // namespace draw_values
