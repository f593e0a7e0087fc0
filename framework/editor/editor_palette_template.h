// What every concrete palette shares: the page of entries, the selection, paging, the filter
// text and its terms, the names of the palette's components in the editor's UI, the hover
// animation and the drawing of the item buttons. A palette supplies its entries
// (PopulateEntries), how one is drawn (DrawEntry) and what a placed entry becomes.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/editor/editor_palette.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

// One entry of a palette.
template <typename Item>
struct EditorPaletteEntry {
    String key;    // what the filter is matched against
    String label;  // a display name where the palette has one
    Item item{};
    float highlight = 0.0f;  // hover animation, 0..1
};

template <typename Item, typename Placed>
class EditorPaletteTemplate : public EditorPalette {
public:
    using Entry = EditorPaletteEntry<Item>;

    // The most item buttons a palette page counts.
    static constexpr int kMaxItemButtons = 64;
    // Longer filter terms count as empty.
    static constexpr int kMaxFilterTerm = 1022;

    EditorPaletteTemplate() = default;
    ~EditorPaletteTemplate() override = default;

    void Update(float dt) override {
        ScreenManager& screens = ScreenManager::Instance();
        const int hovered = GetItemIndexAt(screens.mouse_x, screens.mouse_y);
        for (int i = 0; i < entries.Count(); i++) {
            float h = entries[i].highlight + (i == hovered ? dt * 2.0f : -dt * 3.0f);
            entries[i].highlight = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
        }
        if (UIComp* number = FindComp(UIName("%s_PageNumber"))) screens.SetCompText(number, "%d/%d", page + 1, page_count);
        if (UIComp* slider = FindComp(UIName("%s_PageSlider"))) screens.SetSliderValue(slider, SliderValue());
    }

    bool DrawItemButton(UIComp* button, int index) override {
        BeforeDrawItemButton(button, index);
        dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
        if (!g || !button) return true;
        Entry* entry = GetEntry(index);
        const float z = entry ? entry->highlight * -30.0f : 0.0f;
        const float width = button->width, height = button->height;
        int pushed = 0;
        bool suppressed = false;
        StageObject* placed_object = GetPlacedObject();
        if (placed_object && index == selected_index) {
            if (!StageObjectVisible(placed_object)) {
                // Over the editor's UI the button's content follows the pointer.
                float bx = 0.0f, by = 0.0f;
                button->GetScreenPosition(&bx, &by);
                ScreenManager& screens = ScreenManager::Instance();
                dr_matrix4_t follow = Translation(screens.mouse_x - bx, screens.mouse_y - by, 0.0f);
                g->DR_Graphics_PushWorldTransform(&follow);
                pushed++;
            } else {
                suppressed = true;  // the object is in the stage
            }
        }
        dr_matrix4_t world;
        button->CalculateTransform(world.m);
        TranslateLocal(&world, width / 2.0f, height / 2.0f, z);
        g->DR_Graphics_PushWorldTransform(&world);
        pushed++;
        const float zero = 0.0f, one = 1.0f;
        g->DR_Graphics_SetDepthDefault(&zero);
        g->DR_Graphics_SetAlpha(&one);
        const float left = -width / 2.0f, top = -height / 2.0f;
        if (index < entries.Count()) {
            const float grey = 0.1f;
            g->DR_Graphics_SetColor(&grey, &grey, &grey);
            if (!suppressed) g->DR_Graphics_DrawRect(&left, &top, &width, &height);
        } else {
            const float black = 0.0f, faint = 0.1f;
            g->DR_Graphics_SetColor(&black, &black, &black);
            g->DR_Graphics_SetAlpha(&faint);
            g->DR_Graphics_DrawRect(&left, &top, &width, &height);
        }
        g->DR_Graphics_SetAlpha(&one);
        g->DR_Graphics_SetColor(&one, &one, &one);
        if (index < entries.Count() && !suppressed) {
            if (index == selected_index) {
                const float x0 = -1.0f - width / 2.0f, y0 = -1.0f - height / 2.0f;
                const float x1 = width / 2.0f + 1.0f, y1 = height / 2.0f + 1.0f;
                g->DR_Graphics_DrawLine(&x0, &y0, &x1, &y0);
                g->DR_Graphics_DrawLine(&x1, &y0, &x1, &y1);
                g->DR_Graphics_DrawLine(&x1, &y1, &x0, &y1);
                g->DR_Graphics_DrawLine(&x0, &y1, &x0, &y0);
            }
            DrawEntry(entry, button);
        }
        while (pushed-- > 0) g->DR_Graphics_PopWorldTransform();
        ScreenManager::Instance().ResetLineWidth();
        return true;
    }

    void SetSelectedIndex(int index) override {
        if (index >= 0 && index < entries.Count()) selected_index = index;
    }
    int GetSelectedIndex() const override { return selected_index; }

    int GetItemIndexAt(float x, float y) const override {
        for (int n = 0; n < items_per_page; n++) {
            UIComp* button = FindComp(ItemName(n));
            if (!button) return -1;
            if (button->IsVisible() && button->ContainsPoint(x, y)) return n < entries.Count() ? n : -1;
        }
        return -1;
    }

    void OnClick(UIComp* component) override {
        if (!component || component->name.IsEmpty()) return;
        const char* name = component->name.c_str();
        bool paged = false;
        if (strcmp(name, UIName("%s_PageNext").c_str()) == 0) {
            page = page_count > 0 ? (page + 1) % page_count : 0;
            paged = true;
        } else if (strcmp(name, UIName("%s_PagePrev").c_str()) == 0) {
            page = page <= 0 ? page_count - 1 : page - 1;
            paged = true;
        } else if (strcmp(name, UIName("%s_PageSlider").c_str()) == 0) {
            const float value = ScreenManager::Instance().GetSliderValue(component);
            page = static_cast<int>(std::round(value * static_cast<float>(page_count - 1)));  // half away from zero
            paged = true;
        }
        if (paged) {
            ShowPage();
            return;
        }
        const String filter_prefix = UIName("%s_SetFilter_");
        if (strncmp(name, filter_prefix.c_str(), filter_prefix.Length()) == 0) ApplyFilterCheckboxes(filter_prefix);
        const String item_prefix = UIName("%s_");
        const char* rest = name + item_prefix.Length();
        if (strncmp(name, item_prefix.c_str(), item_prefix.Length()) == 0 && *rest >= '0' && *rest <= '9') {
            SetSelectedIndex(atoi(rest));
        }
    }

    const char* GetName() const override { return name.c_str(); }
    String GetFilter() const override { return filter; }

    // The filter test: comma-separated terms, each a substring the key must contain, or with a
    // leading '-' one it must not; empty terms pass. Case-sensitive, terms untrimmed.
    virtual bool PassesFilter(const char* key) const {
        const String current = GetFilter();
        const char* text = current.c_str();
        if (!*text) return true;
        char term[kMaxFilterTerm + 2];
        for (;;) {
            const char* comma = strchr(text, ',');
            const size_t length = comma ? static_cast<size_t>(comma - text) : strlen(text);
            if (length > 0 && length <= static_cast<size_t>(kMaxFilterTerm)) {
                memcpy(term, text, length);
                term[length] = '\0';
                const bool negative = term[0] == '-';
                const char* wanted = negative ? term + 1 : term;
                const bool matches = key && strstr(key, wanted) != nullptr;
                if (matches == negative) return false;
            }
            if (!comma) return true;
            text = comma + 1;
        }
    }

    // The refresh: the only way the entries are rebuilt.
    void SetFilter(const char* new_filter, int first) override {
        Screen* screen = Screen::FindScreen("StageEditor");
        use_generic_prefix = !screen || !screen->GetComp(String::Format("%s_0", name.c_str()).c_str());
        const bool same_filter = new_filter ? strcmp(new_filter, filter.c_str()) == 0 : filter.IsEmpty();
        if (same_filter && first == first_item) return;
        first_item = first;
        filter = new_filter ? new_filter : "";
        ClearEntries();
        selected_index = 0;
        PopulateEntries();
        ApplyFilter();
        const int total = entries.Count();
        KeepPage(first);
        items_per_page = 0;
        while (items_per_page < kMaxItemButtons && FindComp(ItemName(items_per_page))) items_per_page++;
        if (items_per_page >= 1) {
            page = first / items_per_page;
            page_count = total / items_per_page + 1;
        } else {
            page = 0;
            page_count = 1;
        }
    }

    bool HandleKeyEvent(const dr_event_t* event) override {
        if (!event || event->type != 8) return false;
        if (event->key.key == 33) {
            page = page <= 0 ? page_count - 1 : page - 1;
        } else if (event->key.key == 34) {
            page = page_count > 0 ? (page + 1) % page_count : 0;
        } else {
            return false;
        }
        ShowPage();
        return true;
    }

    virtual Entry* GetSelectedEntry() { return GetEntry(selected_index); }
    virtual Entry* GetEntry(int index) { return index >= 0 && index < entries.Count() ? &entries[index] : nullptr; }
    virtual int GetEntryCount() const { return entries.Count(); }
    virtual void ClearEntries() {
        for (int i = 0; i < entries.Count(); i++) ReleaseEntry(&entries[i]);
        entries.Clear();
    }
    virtual void ReleaseEntry(Entry* entry) { (void)entry; }
    // Keeps, in order, the entries whose key passes the filter.
    virtual void ApplyFilter() {
        Array<Entry> kept;
        for (int i = 0; i < entries.Count(); i++) {
            if (PassesFilter(entries[i].key.c_str())) {
                kept.Add(entries[i]);
            } else {
                ReleaseEntry(&entries[i]);
            }
        }
        entries.Swap(kept);
    }
    // Keeps the entries of the page window [first, first + items per page).
    virtual void KeepPage(int first) {
        Array<Entry> kept;
        for (int i = 0; i < entries.Count(); i++) {
            if (i >= first && i < first + items_per_page) {
                kept.Add(entries[i]);
            } else {
                ReleaseEntry(&entries[i]);
            }
        }
        entries.Swap(kept);
    }
    virtual void PopulateEntries() {}
    virtual void BeforeDrawItemButton(UIComp* button, int index) { (void)button, (void)index; }
    virtual void DrawEntry(Entry* entry, UIComp* button) { (void)entry, (void)button; }
    // "ObjectPalette" for the shared panel of the objects tab, else the palette's own name.
    virtual String GetUIPrefix() const { return use_generic_prefix ? String("ObjectPalette") : name; }

    int GetPage() const { return page; }
    int GetPageCount() const { return page_count; }
    int GetItemsPerPage() const { return items_per_page; }
    void SetPaletteName(const char* palette_name) { name = palette_name; }

protected:
    // A component of the editor's UI by name; null without the editor screen.
    static UIComp* FindComp(const String& component_name) {
        Screen* screen = Screen::FindScreen("StageEditor");
        return screen ? screen->GetComp(component_name.c_str()) : nullptr;
    }
    String UIName(const char* format) const { return String::Format(format, GetUIPrefix().c_str()); }
    String ItemName(int n) const { return String::Format("%s_%d", GetUIPrefix().c_str(), n); }
    float SliderValue() const {
        const int last = page_count - 1;
        return static_cast<float>(page) / static_cast<float>(last > 1 ? last : 1);
    }
    void ShowPage() {
        const String current = filter;
        SetFilter(current.c_str(), page * items_per_page);
        selected_index = 0;
    }
    // The filter from the checked "SetFilter_" boxes, in the UI set's order.
    void ApplyFilterCheckboxes(const String& prefix) {
        Screen* screen = Screen::FindScreen("StageEditor");
        if (!screen || !screen->ui_set) return;
        String built;
        const int count = screen->ui_set->GetComponentCount();
        for (int i = 0; i < count; i++) {
            UIComp* comp = screen->ui_set->GetComponent(i);
            if (!comp || strncmp(comp->name.c_str(), prefix.c_str(), prefix.Length()) != 0) continue;
            if (!ScreenManager::Instance().GetCheckboxValue(comp, false)) continue;
            if (!built.IsEmpty()) built.AppendFormat(",");
            built.AppendFormat("%s", comp->name.c_str() + prefix.Length());
        }
        SetFilter(built.c_str(), 0);
    }
    static bool StageObjectVisible(const StageObject* object) { return object && object->HasFlag(SO_FLAG_VISIBLE); }
    // Transforms are stored by rows with the translation in the last column.
    static dr_matrix4_t Translation(float x, float y, float z) {
        dr_matrix4_t m = {};
        m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
        m.m[3] = x, m.m[7] = y, m.m[11] = z;
        return m;
    }
    // The matrix followed by a translation in its own space.
    static void TranslateLocal(dr_matrix4_t* m, float x, float y, float z) {
        for (int r = 0; r < 4; r++) m->m[r * 4 + 3] += m->m[r * 4] * x + m->m[r * 4 + 1] * y + m->m[r * 4 + 2] * z;
    }

    Array<Entry> entries;
    int selected_index = 0;
    Placed placed{};
    String name = "SomePalette";
    int items_per_page = 128;
    int page = 0;
    int page_count = 1;
    String filter;
    int first_item = -1;
    bool use_generic_prefix = true;
};

