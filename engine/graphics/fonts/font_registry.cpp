// The font registry: slots, names, reference counts, loading, saving and the fonts' share of
// renderer start and stop and of the resource reload command.
#include "engine/graphics/fonts/font_registry.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/name_hash.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/fonts/builtin_font.h"
#include "engine/graphics/fonts/font_generator.h"
#include "engine/graphics/fonts/mft_file.h"
#include "engine/graphics/services/bitmap_loader.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

// The table and the count of slots ever used (it never shrinks). Names, the count and every
// reference count are guarded by GET_FONT; a font's glyphs and atlas by its busy flag.
// Lock order: GET_FONT before a font's busy flag.
dr_font_t fonts[DRI_FONT_SLOTS];
std::atomic<int> slots_in_use{0};

enum { kNoneGlyphs = 256 };

class FontTableLock {
public:
    FontTableLock() { DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_FONT); }
    ~FontTableLock() { Unlock(); }
    void Unlock() {
        if (!held_) return;
        held_ = false;
        DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_FONT);
    }
    FontTableLock(const FontTableLock&) = delete;
    FontTableLock& operator=(const FontTableLock&) = delete;

private:
    bool held_ = true;
};

bool PrintReferences() { return DRI_FeatureFlags.print_reference_count_changes; }
bool ErrorPopupsDisabled() { return DRI_ProductFeatureExists("DISABLE_REFERENCE_COUNT_ERROR_POPUPS"); }
bool IsPseudo(const char* name) { return name && name[0] == '!'; }
const char* Label(const char* name) { return name ? name : "null"; }

bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled() : DR_IsDeveloperModeEnabled();
}

// Under GET_FONT.
dr_font_t* FindFont(const char* name, int32_t hash) {
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++) {
        dr_font_t* font = &fonts[i];
        if (font->name && font->name_hash == hash && strcmp(font->name, name) == 0) return font;
    }
    return nullptr;
}

// The glyph table of "!NONE": records for code points 0 to 255 with no pixels and no metrics.
bool FillNoneGlyphs(dr_font_t* font) {
    font->glyphs = DRI_CreateFontGlyphTable();
    if (!font->glyphs) return false;
    for (uint32_t code_point = 0; code_point < kNoneGlyphs; code_point++)
        if (!DRI_GetOrCreateFontGlyph(font->glyphs, code_point)) return false;
    return true;
}

// Loads the data under the font's busy flag; a font freed meanwhile loads nothing.
bool LoadHeld(dr_font_t* font) {
    DRI_AcquireFontBusy(font);
    const bool loaded = font->name && DRI_LoadFontData(font);
    DRI_ReleaseFontBusy(font);
    return loaded;
}

// Steps shared by a new font and a refresh: load, report a failure, rebuild the atlas.
bool LoadAndBuild(dr_font_t* font, const char* name) {
    if (!LoadHeld(font)) SERVICE_POPUP(1, "DR_Graphics_RefreshFont: failed to load font '%s'.", name);
    return DRI_RecreateFontAtlas(font);
}

// The name of a slot in use, read under GET_FONT because other threads may fill or free
// slots; empty when the slot is free.
std::string SlotName(dr_font_t* font, int* references) {
    FontTableLock table;
    if (references) *references = font->references;
    return font->name ? std::string(font->name) : std::string();
}

}  // namespace

// ---- Slots

dr_font_t* DRI_AllocateFont(const char* name) {
    if (!name) name = "";
    const int count = slots_in_use.load();
    int index = count;
    for (int i = 0; i < count; i++) {
        if (!fonts[i].name) {
            index = i;
            break;
        }
    }
    if (index >= DRI_FONT_SLOTS) {
        SERVICE_POPUP(1, "Out of free fonts.");
        return nullptr;
    }
    char* copy = strdup(name);
    if (!copy) return nullptr;
    if (index == count) slots_in_use.store(count + 1);
    dr_font_t* font = &fonts[index];
    // Everything but the busy bytes, which belong to the busy flags' mutex.
    const size_t busy = offsetof(dr_font_t, busy);
    const size_t atlas_busy = offsetof(dr_font_t, atlas) + offsetof(dr_bitmap_t, busy);
    char* bytes = reinterpret_cast<char*>(font);
    memset(bytes, 0, busy);
    memset(bytes + busy + 1, 0, atlas_busy - busy - 1);
    memset(bytes + atlas_busy + 1, 0, sizeof *font - atlas_busy - 1);
    font->name = copy;
    font->name_hash = static_cast<int32_t>(DRI_HashName(copy));
    font->kind = DRI_FONT_RESOURCE_KIND;
    font->slot = index;
    font->references = 1;
    font->scale = 1.0f;
    return font;
}

dr_font_t* DRI_GetFontSlot(int index) {
    if (index < 0 || index >= slots_in_use.load()) return nullptr;
    FontTableLock table;
    return fonts[index].name ? &fonts[index] : nullptr;
}

int DRI_GetFontSlotCount() { return slots_in_use.load(); }

// ---- Get and load

dr_font_t* DRI_GetOrLoadFont(const char* name, bool marking) {
    if (!name) name = "";
    const int32_t hash = static_cast<int32_t>(DRI_HashName(name));
    FontTableLock table;
    if (dr_font_t* font = FindFont(name, hash)) {
        bool changed = false;
        if (!IsPseudo(name) && (!marking || !(font->flags & DRI_FONT_GET_REFERENCE))) {
            font->references++;
            changed = true;
        }
        if (changed && PrintReferences())
            SERVICE_DEBUG("'%s' ref count++ (%s): now %d", name, marking ? "Get" : "Load", font->references);
        return font;
    }
    dr_font_t* font = DRI_AllocateFont(name);
    if (!font) return nullptr;
    if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 1 (LoadFont)", name);
    if (marking) font->flags |= DRI_FONT_GET_REFERENCE;
    table.Unlock();

    if (DeveloperMode()) font->file_stamp = DRI_GetFileStamp(name);
    SERVICE_DEBUG("..caching font '%s' ", name);
    // Recorded only: fonts never act on their cache mode.
    font->cache_mode = static_cast<uint8_t>(DRI_GetDefaultBitmapCacheMode());
    LoadAndBuild(font, name);
    return font;
}

dr_font_t* DR_Graphics_GetFont(const char* name) { return DRI_GetOrLoadFont(name, true); }

dr_font_t* DR_Graphics_LoadFont(const char* name) { return DRI_GetOrLoadFont(name, false); }

bool DR_Graphics_RefreshFont(dr_font_t* font) {
    if (!font) return false;
    const std::string name = SlotName(font, nullptr);
    if (name.empty()) return false;
    return LoadAndBuild(font, name.c_str());
}

// ---- Loading the data

bool DRI_LoadFontData(dr_font_t* font) {
    if (!font || !font->name) return false;
    const char* name = font->name;
    bool loaded = false;
    for (int pass = 0; pass < 2 && !loaded; pass++) {
        DRI_FreeFontGlyphTable(font->glyphs);
        font->glyphs = nullptr;
        if (strstr(name, "!NONE")) {
            loaded = FillNoneGlyphs(font);
            break;
        }
        if (strstr(name, ".mft") && DRI_ReadFontFile(font)) {
            loaded = true;
            break;
        }
        if (pass > 0 || !DRI_GenerateFontFromSource(font, 1.0)) break;
        // The generated font is saved where the name can be written and read back from there,
        // so that what is used is exactly what the file holds.
        DRI_WriteFontFile(font, name, true);
    }
    if (!loaded) {
        DRI_FreeFontGlyphTable(font->glyphs);
        font->glyphs = nullptr;
        // Without glyphs every text operation must see an empty font.
        font->size = 0;
        SERVICE_DEBUG("Failed: bad or unfound font file '%s'", name);
        return false;
    }
    DRI_ApplyFontSizeOverride(font);
    SERVICE_DEBUG("Font size %dpx.", font->size);
    DRI_SetFontGlyphBitmapsLoaded(font->glyphs);
    return true;
}

void DRI_ApplyFontSizeOverride(dr_font_t* font) {
    if (!font || !font->name || font->size < 2 || (font->flags & DRI_FONT_DISTANCE_FIELD)) return;
    DMNode* entry = DRI_FindManifestEntry(font->name);
    const char* value = entry ? entry->GetValue("h") : nullptr;
    if (!value) return;
    char* end = nullptr;
    const long height = strtol(value, &end, 10);
    if (end == value || height <= 1 || height > INT32_MAX) return;
    const float scale = (float)height / (float)font->size;
    font->size = (int32_t)height;
    font->line_height = (int32_t)(scale * (float)font->line_height);
    font->baseline = (int32_t)(scale * (float)font->baseline);
    font->scale = scale;
}

// ---- Release

void DR_Graphics_ReleaseFont(dr_font_t* font) {
    if (!font) {
        SERVICE_POPUP(1, "DR_Graphics_ReleaseFont: font is null.");
        return;
    }
    FontTableLock table;
    font->references--;
    const char* name = Label(font->name);
    if (PrintReferences()) SERVICE_DEBUG("DR_Graphics_ReleaseFont '%s' ref count--, now %d.", name, font->references);
    if ((font->flags & DRI_FONT_GET_REFERENCE) && font->references == 0 && !ErrorPopupsDisabled())
        SERVICE_POPUP(1,
                   "DR_Graphics_ReleaseFont: font '%s' has been released too many times: ref counting will get messed "
                   "up. NOTE: font has been accessed using GetFont() which increses ref count by 1 once.",
                   name);
    if (font->references < 0) {
        // Below zero the font was freed already: it is never freed twice.
        font->references = 0;
        if (!ErrorPopupsDisabled())
            SERVICE_POPUP(1, "DR_Graphics_ReleaseFont: reference count of font '%s' is less than zero.", name);
    } else if (font->references == 0) {
        SERVICE_DEBUG("DR_Graphics_ReleaseFont: hibernating Font '%s'.", name);
        DRI_FONTS_ReleaseFont(font);
    }
}

void DRI_FONTS_ReleaseFont(dr_font_t* font) {
    if (!font) {
        SERVICE_POPUP(1, "Trying to release null font in DRI_FONTS_ReleaseFont.");
        return;
    }
    DRI_AcquireFontBusy(font);
    if (font->name) {
        SERVICE_LOG(0, "Releasing font '%s'...", font->name);
        // The atlas is part of the font record, not a slot of the bitmap table: its texture
        // and pixels are dropped here (with every glyph's view of the texture).
        DRI_ReleaseFontAtlas(font);
        DRI_FreeFontGlyphTable(font->glyphs);
        font->glyphs = nullptr;
        free(font->name);
        font->name = nullptr;
    }
    DRI_ReleaseFontBusy(font);
}

// ---- Saving and glyphs

bool DR_Graphics_SaveFont(dr_font_t* font, const char* path) { return DRI_WriteFontFile(font, path); }

dr_font_glyph_t* DR_Graphics_GetFontGlyph(dr_font_t* font, uint32_t code_point) {
    return DRI_GetFontGlyph(font, code_point);
}

// ---- Renderer start and stop, resource reload

void DRI_RecreateFontAtlases() {
    // The built-in font is made once, with the first renderer, and follows every start.
    if (DRI_InitDefaultFont()) DRI_RecreateFontAtlas(&DRI_DefaultFont);
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++)
        if (!SlotName(&fonts[i], nullptr).empty()) DRI_RecreateFontAtlas(&fonts[i]);
}

void DRI_ReleaseFontTextures() {
    DRI_AcquireFontBusy(&DRI_DefaultFont);
    DRI_ReleaseFontAtlas(&DRI_DefaultFont);
    DRI_ReleaseFontBusy(&DRI_DefaultFont);
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++) {
        dr_font_t* font = &fonts[i];
        if (SlotName(font, nullptr).empty()) continue;
        DRI_AcquireFontBusy(font);
        DRI_ReleaseFontAtlas(font);
        DRI_ReleaseFontBusy(font);
    }
}

int DRI_RefreshChangedFonts() {
    const bool developer = DeveloperMode();
    const int count = slots_in_use.load();
    int refreshed = 0;
    for (int i = 0; i < count; i++) {
        dr_font_t* font = &fonts[i];
        int references = 0;
        const std::string name = SlotName(font, &references);
        if (name.empty() || IsPseudo(name.c_str()) || references < 1) continue;
        if (developer) {
            const int32_t stamp = DRI_GetFileStamp(name.c_str());
            if (font->file_stamp != 0 && font->file_stamp == stamp) continue;
            // The stamp of what is loaded now, so that the next reload skips it again.
            font->file_stamp = stamp;
        }
        SERVICE_DEBUG("Reloading font '%s'...", name.c_str());
        DR_Graphics_RefreshFont(font);
        refreshed++;
    }
    return refreshed;
}

// ---- The graphics sub-table

void DRI_FillFontSlots(dr_graphics_api_t* t) {
    t->DR_Graphics_GetFont = DR_Graphics_GetFont;
    t->DR_Graphics_LoadFont = DR_Graphics_LoadFont;
    t->DR_Graphics_RefreshFont = DR_Graphics_RefreshFont;
    t->DR_Graphics_ReleaseFont = DR_Graphics_ReleaseFont;
    t->DR_Graphics_SaveFont = DR_Graphics_SaveFont;
    t->DR_Graphics_GetFontGlyph = DR_Graphics_GetFontGlyph;
}
