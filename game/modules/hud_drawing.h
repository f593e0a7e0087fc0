// The HUD's small drawing steps over the engine's graphics: each one does nothing while the
// graphics, or the one call it needs, is missing (headless tests fill only some calls).
#pragma once

#include "engine/core/dr_api.h"

namespace hud_drawing {

inline dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

inline void SetAlpha(float alpha) {
    if (Graphics() && Graphics()->DR_Graphics_SetAlpha) Graphics()->DR_Graphics_SetAlpha(&alpha);
}

inline void SetColour(float red, float green, float blue) {
    if (Graphics() && Graphics()->DR_Graphics_SetColor) Graphics()->DR_Graphics_SetColor(&red, &green, &blue);
}

inline void SetBlend(int mode) {
    if (Graphics() && Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(mode);
}

inline void SetTextAlign(int flags) {
    if (Graphics() && Graphics()->DR_Graphics_SetTextAlign) Graphics()->DR_Graphics_SetTextAlign(&flags);
}

inline void SetTextWrap(float width) {
    if (Graphics() && Graphics()->DR_Graphics_SetTextWrapWidth) Graphics()->DR_Graphics_SetTextWrapWidth(&width);
}

// Text alignment and one scale for both directions, unrotated.
inline void SetTextStyle(int align, float transform) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    const float angle = 0.0f;
    if (graphics->DR_Graphics_SetTextAlign) graphics->DR_Graphics_SetTextAlign(&align);
    if (graphics->DR_Graphics_SetTextTransform) graphics->DR_Graphics_SetTextTransform(&transform, &transform, &angle);
}

// The text as it stands (never used as a format); its width.
inline float DrawPlainText(dr_font_t* font, float x, float y, const char* text) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !graphics->DR_Graphics_DrawText) return 0.0f;
    return graphics->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

inline void DrawBitmapAt(dr_bitmap_t* bitmap, float x, float y, float angle, float scale) {
    dr_graphics_api_t* graphics = Graphics();
    if (bitmap && graphics && graphics->DR_Graphics_DrawBitmapRS) {
        graphics->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    }
}

}  // namespace hud_drawing
