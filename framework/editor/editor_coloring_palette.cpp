// The colouring palette's stored colours, swatches, picker replies and the database writes.
#include "framework/editor/editor_coloring_palette.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/screens/screen_manager.h"

namespace {

const char* const kEditorScreen = "StageEditor";
const char* const kRefreshMessage = "RefreshColoringTab";
const char* const kAddedReply = "ColoringPaletteItemAdded";
const char* const kEditedReply = "ColoringPaletteItemEdited";
// The longest index text an item button's name may carry.
constexpr size_t kMaxIndexText = 63;

bool StartsWith(const char* text, const char* prefix) {
    return text && prefix && strncmp(text, prefix, strlen(prefix)) == 0;
}

// A channel as the byte the hexadecimal text holds: x 255, truncated, kept within a byte so
// that every colour gives two digits. Channels outside 0..1 (or not numbers) are clamped before
// the conversion, which could not hold a far-off value.
int ChannelByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<int>(value * 255.0f);
}

// A field of the comma form: empty, or one number with nothing else but blanks around it.
bool IsNumberField(const char* begin, const char* end) {
    while (begin < end && isspace(static_cast<unsigned char>(*begin))) begin++;
    if (begin == end) return true;
    const std::string field(begin, end);
    char* parsed_end = nullptr;
    strtod(field.c_str(), &parsed_end);
    if (parsed_end == field.c_str()) return false;
    while (*parsed_end && isspace(static_cast<unsigned char>(*parsed_end))) parsed_end++;
    return *parsed_end == '\0';
}

bool IsHexColor(const char* text) {
    if (*text == '#') text++;
    const size_t digits = strlen(text);
    if (digits != 6 && digits != 8) return false;
    for (size_t i = 0; i < digits; i++) {
        if (!isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

bool IsAdd(const EditorColoringPalette::Entry& entry) {
    return strcmp(entry.key.c_str(), EditorColoringPalette::kAddKey) == 0;
}

// Saves the database over the file it was found at. The project's content is read-only to the
// file system; in the development environment, where the editor runs, a file found there is
// replaced beside its source, as the stage editor's stages are, unless its load failed.
void WriteDatabase(DMDatabase* database, const String& path) {
    const bool in_content = DRI_GetPathScheme(path.c_str()) == DRI_SCHEME_RES;
    if (!in_content || !dr->DR_ProductFeatureExists ||
        !dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
        database->Save(path.c_str(), 0);
        return;
    }
    if (database->load_failed) {
        dr->DR_Popup(1, "DMDatabase: '%s' failed to load; not saving over the file '%s'.", database->GetFileName(),
                     path.c_str());
        return;
    }
    dr_buffer_t* text = database->SerializeToXml();
    if (!text) return;
    const bool saved =
        DRI_ReplaceGeneratedResource(DRI_GetPathRest(path.c_str()), text->data, static_cast<size_t>(text->length));
    DR_ReleaseBuffer(text);
    if (!saved) dr->DR_Popup(1, "Unable to open file '%s' for writing.", path.c_str());
}

void SendRefresh() { ScreenManager::Instance().SendScreenMessageByName(kEditorScreen, kRefreshMessage, nullptr); }

}  // namespace

EditorColoringPalette::EditorColoringPalette() { SetPaletteName("ColoringPalette"); }

String EditorColoringPalette::HexText(const float* color, bool with_hash) {
    const char* hash = with_hash ? "#" : "";
    const int r = ChannelByte(color[0]), g = ChannelByte(color[1]), b = ChannelByte(color[2]);
    if (color[3] >= 1.0f) return String::Format("%s%.2x%.2x%.2x", hash, r, g, b);
    return String::Format("%s%.2x%.2x%.2x%.2x", hash, r, g, b, ChannelByte(color[3]));
}

bool EditorColoringPalette::ReadColorText(const char* text, float* color) {
    if (!text || !color) return false;
    if (text[0] != '#' && strchr(text, ',')) {
        for (const char* field = text;;) {
            const char* comma = strchr(field, ',');
            const char* end = comma ? comma : field + strlen(field);
            if (!IsNumberField(field, end)) return false;
            if (!comma) break;
            field = comma + 1;
        }
        color_t read = {color[0], color[1], color[2], color[3]};
        ParseColorFloats(&read, text);
        color[0] = read.r, color[1] = read.g, color[2] = read.b, color[3] = read.a;
        return true;
    }
    if (!IsHexColor(text)) return false;
    color_t read = {color[0], color[1], color[2], color[3]};
    ParseColorHex(&read, text);
    color[0] = read.r, color[1] = read.g, color[2] = read.b, color[3] = read.a;
    return true;
}

void EditorColoringPalette::PopulateEntries() {
    stored.Clear();
    DMArray* templates = DataManager::GetProgramInstance().GetArray(kDatabase, kArray);
    const int count = templates ? templates->GetNodeCount() : 0;
    for (int i = 0; i < count; i++) {
        const DMNode* node = templates->GetNodeAt(i);
        const char* text = node ? node->GetValue("color") : nullptr;
        if (!text) continue;
        StoredColor color;
        if (!ReadColorText(text, color.color)) {
            // Kept as written, so that the next save gives the file the same text back.
            color.readable = false;
            color.text = text;
            if (dr && dr->DR_Log) {
                dr->DR_Log(1, "Coloring palette: the color '%s' in '%s' reads as no color; it is left out and kept.",
                           text, kDatabase);
            }
            stored.Add(color);
            continue;
        }
        stored.Add(color);
        Entry entry;
        memcpy(entry.item.color, color.color, sizeof color.color);
        entry.item.stored_index = stored.Count() - 1;
        entry.key = HexText(color.color, true);
        entries.Add(entry);
    }
    Entry add;
    add.key = kAddKey;
    entries.Add(add);
}

EditorColoringPalette::Entry* EditorColoringPalette::EntryOfComponent(UIComp* component) {
    if (!component || !StartsWith(component->name.c_str(), name.c_str())) return nullptr;
    const char* underscore = strchr(component->name.c_str(), '_');
    if (!underscore) return nullptr;
    const char* start = underscore + 1;
    const char* next = strchr(start, '_');
    const size_t length = next ? static_cast<size_t>(next - start) : strlen(start);
    if (length > kMaxIndexText) return nullptr;
    const std::string index_text(start, length);
    return GetEntry(atoi(index_text.c_str()));
}

void EditorColoringPalette::OnClick(UIComp* component) {
    // The page buttons and slider turn the pages as on every palette, so that colours past the
    // first page (and the "+" after them) can be reached.
    if (component) {
        for (const char* page_component : {"%s_PageNext", "%s_PagePrev", "%s_PageSlider"}) {
            if (strcmp(component->name.c_str(), UIName(page_component).c_str()) == 0) {
                EditorPaletteTemplate::OnClick(component);
                return;
            }
        }
    }
    Entry* entry = EntryOfComponent(component);
    if (!entry) return;
    if (!IsAdd(*entry)) {
        SendRefresh();
        return;
    }
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ScreenColorPicker::Show("Add color", Screen::FindScreen(kEditorScreen), kAddedReply, white, nullptr);
}

void EditorColoringPalette::OnDoubleClick(UIComp* component) {
    Entry* entry = EntryOfComponent(component);
    if (!entry || IsAdd(*entry)) return;
    ScreenColorPicker::Show("Edit color", Screen::FindScreen(kEditorScreen), kEditedReply, entry->item.color,
                            entry->item.color);
}

void EditorColoringPalette::OnLongPress(UIComp* component) {
    Entry* entry = EntryOfComponent(component);
    if (!entry || IsAdd(*entry)) return;
    const int removed = entry->item.stored_index;
    const int position = static_cast<int>(entry - &entries[0]);
    Array<Entry> kept;
    for (int i = 0; i < entries.Count(); i++) {
        if (i != position) kept.Add(entries[i]);
    }
    entries.Swap(kept);
    if (removed >= 0 && removed < stored.Count()) {
        Array<StoredColor> rest;
        for (int i = 0; i < stored.Count(); i++) {
            if (i != removed) rest.Add(stored[i]);
        }
        stored.Swap(rest);
        for (int i = 0; i < entries.Count(); i++) {
            if (entries[i].item.stored_index > removed) entries[i].item.stored_index--;
        }
    }
    SaveColoringTemplates();
}

bool EditorColoringPalette::HandleScreenMessage(const char* key, const char* value) {
    if (!key || !StartsWith(key, name.c_str())) return false;
    if (strcmp(key, kAddedReply) == 0) {
        color_t read = {1.0f, 1.0f, 1.0f, 1.0f};
        ParseColorFloats(&read, value);
        StoredColor color;
        color.color[0] = read.r, color.color[1] = read.g, color.color[2] = read.b, color.color[3] = read.a;
        stored.Add(color);
        Entry entry;
        memcpy(entry.item.color, color.color, sizeof color.color);
        entry.item.stored_index = stored.Count() - 1;
        entry.key = HexText(color.color, true);
        // The new colour goes last in the whole list; on the page it goes before the "+".
        Array<Entry> page;
        for (int i = 0; i < entries.Count(); i++) {
            if (IsAdd(entries[i])) page.Add(entry);
            page.Add(entries[i]);
        }
        entries.Swap(page);
        SaveColoringTemplates();
        SendRefresh();
        return true;
    }
    if (strcmp(key, kEditedReply) == 0) {
        if (Entry* entry = GetSelectedEntry()) {
            color_t read = {1.0f, 1.0f, 1.0f, 1.0f};
            ParseColorFloats(&read, value);
            entry->item.color[0] = read.r, entry->item.color[1] = read.g;
            entry->item.color[2] = read.b, entry->item.color[3] = read.a;
            const int index = entry->item.stored_index;
            if (index >= 0 && index < stored.Count()) {
                stored[index].readable = true;
                memcpy(stored[index].color, entry->item.color, sizeof stored[index].color);
            }
            SendRefresh();
        }
        SaveColoringTemplates();
        return true;
    }
    return false;
}

void EditorColoringPalette::SaveColoringTemplates() {
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.GetDatabase(kDatabase);
    if (!database) return;
    DMArray* templates = database->FindArray(kArray);
    if (!templates) templates = database->AddArray(kArray);
    if (!templates) return;
    templates->ClearNodes();
    for (int i = 0; i < stored.Count(); i++) {
        DMNode* node = templates->GetOrAddNode(nullptr);
        if (!node) continue;
        const StoredColor& color = stored[i];
        node->SetValue("color", color.readable ? HexText(color.color, false).c_str() : color.text.c_str());
    }
    for (int i = 0; i < entries.Count(); i++) {
        if (!IsAdd(entries[i])) entries[i].key = HexText(entries[i].item.color, false);
    }
    WriteDatabase(database, FindFileInSearchPaths(kDatabase));
}

void EditorColoringPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !button) return;
    const float w = button->width_before_scaling, h = button->height_before_scaling;
    const float left = -w / 2.0f, top = -h / 2.0f, one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    dr_font_t* font = GetStageEditorResources().small_font;
    if (!IsAdd(*entry)) {
        const float* c = entry->item.color;
        const dr_color_t swatch = {c[0], c[1], c[2], c[3]};
        g->DR_Graphics_SetColorWithAlpha(&swatch);
        g->DR_Graphics_DrawRect(&left, &top, &w, &h);
        g->DR_Graphics_SetColor(&one, &one, &one);
        const int align = DR_ALIGN_HCENTER;
        g->DR_Graphics_SetTextAlign(&align);
        g->DR_Graphics_SetTextWrapWidth(&zero);
        const float scale = 0.85f;
        g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
        const float alpha = entry == GetSelectedEntry() ? 1.0f : 0.75f;
        g->DR_Graphics_SetAlpha(&alpha);
        const float text_y = 0.52f * h;
        g->DR_Graphics_DrawText(font, &zero, &text_y, "%s", entry->key.c_str());
        return;
    }
    const float grey = 0.15f;
    g->DR_Graphics_SetColor(&grey, &grey, &grey);
    g->DR_Graphics_DrawRect(&left, &top, &w, &h);
    g->DR_Graphics_SetColor(&one, &one, &one);
    const int centre = DR_ALIGN_CENTER, align_left = DR_ALIGN_LEFT;
    g->DR_Graphics_SetTextAlign(&centre);
    const float big = 2.0f;
    g->DR_Graphics_SetTextTransform(&big, &big, &zero);
    g->DR_Graphics_DrawText(font, &zero, &one, "%s", "+");
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align_left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
}

EditorPalette* MakeStageEditorColoringPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorColoringPalette>> palettes;
    std::unique_ptr<EditorColoringPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorColoringPalette>();
    return slot.get();
}
