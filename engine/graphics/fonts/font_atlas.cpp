// A font's atlas: every glyph bitmap packed into one texture, rebuilt after a load and on
// renderer start, uploaded on the main thread.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/engine_state.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_pack.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/resource_queue.h"

namespace {

enum { kMaxAtlasGlyphs = 4096 };

// Every glyph shows the atlas texture at its own rectangle (set by the packer).
void ShareAtlasTexture(dr_font_t* font) {
    if (!font->glyphs) return;
    for (auto& entry : font->glyphs->map) {
        dr_bitmap_t& bitmap = entry.second->bitmap;
        if (!bitmap.pixels) continue;
        bitmap.texture = font->atlas.texture;
        bitmap.has_texture = font->atlas.has_texture;
        bitmap.texture_width = font->atlas.texture_width;
        bitmap.texture_height = font->atlas.texture_height;
    }
}

void ClearGlyphTextures(dr_font_t* font) {
    if (!font->glyphs) return;
    for (auto& entry : font->glyphs->map) {
        dr_bitmap_t& bitmap = entry.second->bitmap;
        bitmap.texture = nullptr;
        bitmap.has_texture = 0;
        bitmap.texture_width = 0;
        bitmap.texture_height = 0;
    }
}

}  // namespace

void DRI_AcquireFontBusy(dr_font_t* font) { DRI_AcquireBusyFlag(&font->busy); }
void DRI_ReleaseFontBusy(dr_font_t* font) { DRI_ReleaseBusyFlag(&font->busy); }

void DRI_ReleaseFontAtlas(dr_font_t* font) {
    if (!font) return;
    ClearGlyphTextures(font);
    DRI_DestroyBitmapTexture(&font->atlas);
    free(font->atlas.pixels);
    font->atlas.pixels = nullptr;
    free(font->atlas.name);
    font->atlas.name = nullptr;
}

bool DRI_UploadFontAtlas(dr_font_t* font) {
    if (!font) return false;
    if (!DR_Threading_IsMainThread()) {
        DRI_QueueResource(font, DRI_RESOURCE_FONT);
        return true;
    }
    if (!font->atlas.pixels) return false;
    // Before the renderer exists there is nothing to upload to; its start rebuilds every atlas.
    if (!DRI_GetRendererObjects().implementation) return false;
    font->atlas.state = DRI_BITMAP_LOADING;
    const bool ok = DRI_UploadBitmapImage(&font->atlas);
    font->atlas.state = DRI_BITMAP_READY;
    if (ok) ShareAtlasTexture(font);
    return ok;
}

void DRI_UploadQueuedFontAtlas(dr_font_t* font) {
    DRI_AcquireFontBusy(font);
    if (font->name) DRI_UploadFontAtlas(font);
    DRI_ReleaseFontBusy(font);
}

bool DRI_RecreateFontAtlas(dr_font_t* font) {
    if (!font) return false;
    DRI_AcquireFontBusy(font);
    const bool sized = font->size > 0;
    if (sized && font->glyphs) {
        static dr_bitmap_t* list[kMaxAtlasGlyphs];
        static std::mutex list_mutex;  // the list is large; one rebuild fills it at a time
        std::lock_guard<std::mutex> lock(list_mutex);
        int count = 0;
        for (auto& entry : font->glyphs->map) {
            dr_bitmap_t& bitmap = entry.second->bitmap;
            if (!bitmap.pixels) continue;
            list[count++] = &bitmap;
            if (count == kMaxAtlasGlyphs) {
                SERVICE_POPUP(1, "DRI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. Ignoring some of them.",
                           (int)font->glyphs->map.size(), font->name ? font->name : "");
                break;
            }
        }
        DRI_ReleaseFontAtlas(font);
        if (count > 0 && DRI_PackBitmaps(&font->atlas, list, count, 0, 0)) {
            font->atlas.state = DRI_BITMAP_LOADING;
            DRI_UploadFontAtlas(font);
        }
    }
    DRI_ReleaseFontBusy(font);
    return sized;
}
