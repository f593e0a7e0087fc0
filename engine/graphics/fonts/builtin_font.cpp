// The built-in font, generated at start-up from the strip and description in
// builtin_font_data.inc (written by tools/fontgen, target res_builtin_font).
#include "engine/graphics/fonts/builtin_font.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_generator.h"
#include "engine/graphics/services/bitmap_loader.h"

namespace {

#include "engine/graphics/fonts/builtin_font_data.inc"

const char kBuiltinName[] = "!builtin";
const char kBuiltinSourceName[] = "!builtin.xml";

void ResetDefaultFont() {
    dr_font_t& font = DRI_DefaultFont;
    free(font.name);
    font = dr_font_t{};
}

}  // namespace

bool DRI_InitDefaultFont() {
    dr_font_t& font = DRI_DefaultFont;
    if (font.name && font.glyphs && font.size > 0) return true;
    DRI_FreeDefaultFont();
    font.name = strdup(kBuiltinName);
    if (!font.name) return false;
    font.name_hash = (int32_t)DMHashName(kBuiltinName);
    font.kind = DRI_FONT_RESOURCE_KIND;
    font.slot = -1;
    font.references = 1;
    font.utf8 = 1;
    font.scale = 1.0f;

    dr_bitmap_t strip = {};
    bool ok = DRI_LoadEmbeddedImage(&strip, "png", kBuiltinFontStrip, sizeof kBuiltinFontStrip);
    DMDatabase source(XML_READER_ENGINE);
    source.SetFileName(kBuiltinSourceName);
    ok = ok && source.LoadFromMemory(kBuiltinFontSource, strlen(kBuiltinFontSource));
    ok = ok && DRI_GenerateFontFromDatabase(&font, &source, kBuiltinSourceName, 1.0, &strip);
    free(strip.pixels);
    if (!ok || font.size <= 0) {
        SERVICE_LOG(2, "The built-in font could not be built.");
        DRI_FreeDefaultFont();
        return false;
    }
    DRI_SetFontGlyphBitmapsLoaded(font.glyphs);
    return true;
}

void DRI_FreeDefaultFont() {
    dr_font_t& font = DRI_DefaultFont;
    DRI_ReleaseFontAtlas(&font);
    DRI_FreeFontGlyphTable(font.glyphs);
    font.glyphs = nullptr;
    ResetDefaultFont();
}
