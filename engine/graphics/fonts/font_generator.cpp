#include "engine/graphics/fonts/font_generator.h"

// stand-in(graphics): no font source can be read yet; fonts load from their MFT files only.
bool DRI_GenerateFontFromSource(dr_font_t* font, double scale) {
    (void)font;
    (void)scale;
    return false;
}
