// The UI designer's component picker and properties panel, and the screen manager's
// operations that open them.
#include "framework/screens/designer_tool_screens.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <memory>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/fonts/font.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_value.h"

namespace {

using namespace draw_values;

const int kKeyReturn = 13;
const int kKeyShift = 16;
const int kKeyControl = 17;
const int kKeyEscape = 27;
const int kKeyUp = 38;
const int kKeyDown = 40;
const int kMouseLeft = 510;
const int kMouseRight = 511;
const char* const kPanelFont = "core/console.mft";
// Longest value text the properties panel shows before the green ellipsis.
const int kShownValueLength = 36;

bool Is(const String& text, const char* other) { return strcmp(text.c_str(), other) == 0; }

bool KeyDown(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

ScreenManager& Manager() { return ScreenManager::Instance(); }

dr_font_t* PanelFont() { return (dr && dr->graphics) ? dr->graphics->DR_Graphics_GetFont(kPanelFont) : nullptr; }

float TextWidth(dr_font_t* font, const char* text) {
    if (!font || !dr->graphics->DR_Graphics_GetTextWidth) return static_cast<float>(strlen(text)) * 7.0f;
    return dr->graphics->DR_Graphics_GetTextWidth(font, "%s", text);
}

void DrawText(dr_font_t* font, float x, float y, const char* text) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawText) return;
    dr->graphics->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

// A 7 x 7 (or size x size) square centred on a point.
void Handle(float x, float y, float size) { Rect(x - size / 2.0f, y - size / 2.0f, size, size); }

void WindowSize(float* width, float* height) { ScreenManager::GetWindowSize(width, height); }

Screen* TopScreen() { return Manager().GetScreenFromTop(0); }

const UICompPropertyEntry* FindProperty(const UIComp* comp, const char* property_name) {
    const Array<UICompPropertyEntry>* table = comp ? comp->GetPropertyTable() : nullptr;
    for (int i = 0; table && i < table->Count(); i++) {
        if (strcmp((*table)[i].name, property_name) == 0) return &(*table)[i];
    }
    return nullptr;
}

bool EndsWith(const String& text, const char* ending) {
    const int length = text.Length(), ending_length = static_cast<int>(strlen(ending));
    return length >= ending_length && strcmp(text.c_str() + length - ending_length, ending) == 0;
}

// Removes every occurrence of part from text.
String RemoveAll(const String& text, const char* part) {
    String result;
    const size_t part_length = strlen(part);
    const char* at = text.c_str();
    while (const char* found = strstr(at, part)) {
        result.AppendFormat("%.*s", static_cast<int>(found - at), at);
        at = found + part_length;
    }
    result = result + at;
    return result;
}

// The path made relative to the first search path that prefixes it; empty when none does.
String MakeRelativeToSearchPath(const char* path) {
    String result;
    if (!path || !dr || !dr->fs || !dr->fs->DR_FileSystem_GetSearchPaths) return result;
    dr_string_list_t* paths = dr->fs->DR_FileSystem_GetSearchPaths();
    if (!paths) return result;
    for (int i = 0; i < paths->count; i++) {
        const char* prefix = paths->items[i];
        if (!prefix || !prefix[0]) continue;
        if (strncmp(path, prefix, strlen(prefix)) == 0) {
            result = path + strlen(prefix);
            break;
        }
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(paths);
    return result;
}

std::unique_ptr<ScreenComponentPicker>& PickerInstance() {
    static std::unique_ptr<ScreenComponentPicker> instance;
    return instance;
}

std::unique_ptr<ScreenComponentProperties>& PropertiesInstance() {
    static std::unique_ptr<ScreenComponentProperties> instance;
    return instance;
}

bool IsToolScreenOpen(const Screen* screen) {
    const Array<Screen*>& tools = Manager().designer_tool_screens;
    for (int i = 0; i < tools.Count(); i++) {
        if (tools[i] == screen) return true;
    }
    return false;
}

void OpenToolScreen(Screen* screen) {
    ScreenManager& manager = Manager();
    if (!screen->preloaded) Screen::Preload(screen);
    screen->left = false;
    screen->leaving = false;
    screen->active = true;
    manager.DoScreenEnterProcedure(screen);
    screen->transition_phase = 1.0f;
    manager.designer_tool_screens.Add(screen);
}

}  // namespace

// ---- Picker menu ----

void PickerMenu::Layout() {
    font = PanelFont();
    line_height = font ? static_cast<float>(font->line_height) : 12.0f;
    if (line_height <= 0.0f) line_height = 12.0f;
    width = TextWidth(font, title.c_str());
    for (const Item& item : items) width = fmaxf(width, TextWidth(font, item.text.c_str()));
    height = line_height * static_cast<float>(items.size() + 1) + title_gap;
    float window_width = 0.0f, window_height = 0.0f;
    WindowSize(&window_width, &window_height);
    scale = 1.0f;
    if (height > window_height - 4.0f * margin && height > 0.0f) {
        scale = (window_height - 4.0f * margin) / height;
        width *= scale;
        height *= scale;
        line_height *= scale;
    }
    if (x < 2.0f * margin) x = 2.0f * margin;
    if (y < 2.0f * margin) y = 2.0f * margin;
    if (x > window_width - (2.0f * margin + width)) x = window_width - (2.0f * margin + width);
    if (y > window_height - (2.0f * margin + height)) y = window_height - (2.0f * margin + height);
}

bool PickerMenu::InTitleBar(float px, float py) const {
    return px >= x - margin && px <= x + margin + width && py >= y - margin && py <= y + margin + line_height;
}

bool PickerMenu::InPanel(float px, float py) const {
    return px >= x - margin && px <= x + margin + width && py >= y - margin && py <= y + margin + height;
}

bool PickerMenu::HandleEvent(const dr_event_t* event) {
    const int32_t type = event->type;
    if (type == DR_EVENT_KEY_DOWN) {
        const int32_t key = event->key.key;
        const int count = static_cast<int>(items.size());
        if (key == kKeyReturn) state = 1;
        if (key == kKeyEscape) state = 2;
        if (count > 0 && key == kKeyUp) hover = hover <= 0 ? count - 1 : hover - 1;
        if (count > 0 && key == kKeyDown) hover = hover >= count - 1 ? 0 : hover + 1;
        return false;
    }
    if (type != DR_EVENT_POINTER_MOVE && type != DR_EVENT_POINTER_DOWN && type != DR_EVENT_POINTER_UP) return false;
    const float px = static_cast<float>(event->pointer.x), py = static_cast<float>(event->pointer.y);
    if (type == DR_EVENT_POINTER_UP) {
        dragging = false;
        return true;
    }
    if (dragging) {
        if (type == DR_EVENT_POINTER_MOVE) {
            x += px - drag_position[0];
            y += py - drag_position[1];
            drag_position[0] = px;
            drag_position[1] = py;
        }
        return true;
    }
    const bool press = type == DR_EVENT_POINTER_DOWN;
    if (press && InTitleBar(px, py)) {
        dragging = true;
        drag_position[0] = px;
        drag_position[1] = py;
        return true;
    }
    if (press && event->pointer.button_key != kMouseLeft) {
        state = 2;
        return true;
    }
    if (!InPanel(px, py)) {
        hover = -1;
        if (press) state = 2;
        return false;
    }
    const int row = line_height > 0.0f ? static_cast<int>((py - y - title_gap) / line_height) : 0;
    if (row <= 0 || row > static_cast<int>(items.size())) {
        if (press) state = 2;
        return true;
    }
    hover = row - 1;
    if (press) state = 1;
    return true;
}

// ---- Component picker ----

ScreenComponentPicker::ScreenComponentPicker() { SetName("ComponentPicker"); }

ScreenComponentPicker* ScreenComponentPicker::Get() {
    std::unique_ptr<ScreenComponentPicker>& instance = PickerInstance();
    if (!instance) instance.reset(new ScreenComponentPicker);
    return instance.get();
}

bool ScreenComponentPicker::OnLoad() {
    target = nullptr;
    current = nullptr;
    only_visible = false;
    return true;
}

void ScreenComponentPicker::OnEnter() { BuildList(); }

void ScreenComponentPicker::OnLeave() { Manager().designer_highlighted = nullptr; }

void ScreenComponentPicker::BuildList() {
    ScreenManager& manager = Manager();
    menu.state = 0;
    menu.dragging = false;
    menu.items.clear();
    menu.hover = -1;
    menu.title.AssignFormat("Pick Component to '%s'", mode.c_str());
    Screen* top = TopScreen();
    UISet* set = top ? top->ui_set : nullptr;
    auto add = [this](const char* text, UIComp* comp, bool marked) {
        PickerMenu::Item item;
        item.text = text;
        item.comp = comp;
        item.marked = marked;
        menu.items.push_back(item);
    };

    if (Is(mode, "inherit")) {
        menu.title.AssignFormat("Pick Template to inherit for '%s'", target ? target->name.c_str() : "");
        UISet* templates = manager.template_set;
        for (int i = 0; templates && target && i < templates->GetComponentCount(); i++) {
            UIComp* candidate = templates->GetComponent(i);
            if (candidate->type == target->type) add(candidate->name.c_str(), candidate, candidate == current);
        }
    } else if (Is(mode, "add")) {
        menu.title = "Add new component of type:";
        for (int32_t kind = 1; kind < UICOMP_TYPE_COUNT; kind++) add(UIComp::GetTypeName(kind), nullptr, false);
    } else if (Is(mode, "parent")) {
        menu.title.AssignFormat("Pick new parent for '%s'", target ? target->name.c_str() : "");
        add("<NO PARENT>", nullptr, target && !target->parent);
        for (int i = 0; set && i < set->GetComponentCount(); i++) {
            UIComp* comp = set->GetComponent(i);
            if (comp == target) break;
            if (only_visible && !comp->IsVisible()) continue;
            add(comp->name.c_str(), comp, target && target->parent == comp);
        }
    } else if (Is(mode, "select")) {
        menu.title = "Select Active Component:";
        for (int i = 0; set && i < set->GetComponentCount(); i++) {
            UIComp* comp = set->GetComponent(i);
            if (only_visible && !comp->IsVisible()) continue;
            add(comp->name.c_str(), comp, comp == manager.designer_selected);
        }
    } else if (const UICompPropertyEntry* entry = FindProperty(target, mode.c_str())) {
        menu.title = "Select Component:";
        if (entry->descriptor->kind == UIVALUE_KIND_UICOMPONENT) {
            for (int i = 0; set && i < set->GetComponentCount(); i++) {
                UIComp* comp = set->GetComponent(i);
                if (only_visible && !comp->IsVisible()) continue;
                add(comp->name.c_str(), comp, comp == manager.designer_selected);
            }
        }
    } else {
        SERVICE_POPUP(1, "Picker has unknown 'for property' '%s'.", mode.c_str());
    }
}

bool ScreenComponentPicker::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    ScreenManager& manager = Manager();
    if (Is(mode, "select") && event->type == DR_EVENT_KEY_DOWN && KeyDown(kKeyControl) &&
        (event->key.key == kKeyUp || event->key.key == kKeyDown)) {
        UIComp* comp = manager.designer_selected;
        Screen* owner = comp ? comp->screen : nullptr;
        if (comp && owner && owner->ui_set) {
            const int step = event->key.key == kKeyDown ? 1 : -1;
            if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Changing component '%s' Z order by %d..", comp->name.c_str(), step);
            owner->ui_set->MoveComponent(comp, step);
            BuildList();
        }
        return true;
    }
    if (menu.state != 0) return true;
    const bool taken = menu.HandleEvent(event);

    const bool pointer = event->type == DR_EVENT_POINTER_MOVE || event->type == DR_EVENT_POINTER_DOWN;
    if (!Is(mode, "add") && pointer && !taken) {
        const float px = static_cast<float>(event->pointer.x), py = static_cast<float>(event->pointer.y);
        Screen* top = TopScreen();
        UISet* set = top ? top->ui_set : nullptr;
        UIComp* under = nullptr;
        for (int i = set ? set->GetComponentCount() - 1 : -1; i >= 0; i--) {
            UIComp* comp = set->GetComponent(i);
            if (comp->IsVisible() && comp->ContainsPoint(px, py)) {
                under = comp;
                break;
            }
        }
        if (under) {
            for (size_t i = 0; i < menu.items.size(); i++) {
                if (menu.items[i].comp == under) menu.hover = static_cast<int>(i);
            }
            if (event->type == DR_EVENT_POINTER_DOWN) menu.state = 1;
        }
    }
    return true;
}

void ScreenComponentPicker::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& manager = Manager();
    menu.Layout();
    menu.pointer_over_title = menu.InTitleBar(manager.mouse_x, manager.mouse_y);
    if (menu.state == 1 && menu.hover >= 0 && menu.hover < static_cast<int>(menu.items.size())) {
        const PickerMenu::Item item = menu.items[static_cast<size_t>(menu.hover)];
        ApplyChoice(item);
    }
    if (menu.state == 1 || menu.state == 2) {
        menu.state = 0;
        menu.dragging = false;
        menu.items.clear();
        manager.designer_highlighted = nullptr;
        manager.LeaveToolScreen(this);
    }
}

void ScreenComponentPicker::ApplyChoice(const PickerMenu::Item& item) {
    ScreenManager& manager = Manager();
    Screen* top = TopScreen();
    if (Is(mode, "inherit")) {
        if (!top || !top->ui_set || item.text.IsEmpty() || item.text.c_str()[0] == ' ' || !target) return;
        UIComp* found = nullptr;
        UISet* templates = manager.template_set;
        for (int i = 0; templates && i < templates->GetComponentCount(); i++) {
            if (strcasecmp(templates->GetComponent(i)->name.c_str(), item.text.c_str()) == 0) {
                found = templates->GetComponent(i);
                break;
            }
        }
        if (!found) {
            SERVICE_POPUP(1, "ValuePicker template '%s' not found.", item.text.c_str());
            return;
        }
        const float width = target->width, height = target->height, final_scale = target->final_scale;
        manager.ChangeComponentInheritTemplate(target, found);
        if ((target->type == UICOMP_RECTANGLE || target->type == UICOMP_NINEPATCH) &&
            (target->CanResizeWidth() || target->CanResizeHeight()) && final_scale != 0.0f) {
            target->SetSize(width / final_scale, height / final_scale);
        }
    } else if (Is(mode, "parent")) {
        if (!top || !top->ui_set || !target) return;
        manager.ChangeComponentParent(target, item.comp);
    } else if (Is(mode, "select")) {
        manager.designer_selected = item.comp;
        manager.SetFocusComp(&manager.pointers[0], item.comp);
    } else if (Is(mode, "add")) {
        if (!top) return;
        const UICompType kind = UIComp::ParseTypeName(item.text.c_str());
        manager.CreateComponent(kind, add_position[0], add_position[1], top);
    } else if (const UICompPropertyEntry* entry = FindProperty(target, mode.c_str())) {
        entry->descriptor->SetFromString(target, item.text.c_str());
        target->Refresh();
    }
}

void ScreenComponentPicker::OnDraw() {
    ScreenManager& manager = Manager();
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    menu.Layout();
    const float m = menu.margin, lh = menu.line_height;
    TextAlign(0);
    TextTransform(menu.scale, menu.scale, 0.0f);
    Color(0.2f, 0.2f, 0.2f);
    Alpha(0.9f);
    Rect(menu.x - m, menu.y - m, menu.width + 2.0f * m, menu.height + 2.0f * m);
    Color(0.17f, 0.17f, 0.17f);
    Rect(menu.x - 2.0f * m, menu.y - 2.0f * m, menu.width + 4.0f * m, lh + 2.0f * m);
    if (menu.pointer_over_title) {
        Alpha(1.0f);
        Rect(menu.x - 2.0f * m, menu.y - 2.0f * m, menu.width + 4.0f * m, lh + 2.0f * m);
    }
    Color(1.0f, 1.0f, 1.0f);
    Alpha(0.9f);
    DrawText(menu.font, menu.x, menu.y, menu.title.c_str());
    float row_y = menu.y + lh + menu.title_gap;
    for (size_t i = 0; i < menu.items.size(); i++) {
        PickerMenu::Item& item = menu.items[i];
        if (static_cast<int>(i) == menu.hover) {
            Color(0.7f, 0.7f, 0.7f);
            Alpha(0.25f);
            Rect(menu.x, row_y - 2.0f, menu.width, lh);
        }
        if (item.marked)
            Color(1.0f, 0.7f, 0.1f);
        else
            Color(0.7f, 0.7f, 0.7f);
        Alpha(1.0f);
        DrawText(menu.font, menu.x + 3.0f, row_y, item.text.c_str());
        item.x = menu.x + 3.0f;
        item.y = row_y;
        row_y += lh;
    }
    TextTransform(1.0f, 1.0f, 0.0f);
    if (menu.state != 0) {
        manager.designer_highlighted = nullptr;
        return;
    }
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    const float anchor_x = menu.x - m + 2.0f, anchor_y = menu.y + lh / 2.0f;
    float from_x = 0.0f, from_y = 0.0f;
    bool connect = false;
    if ((Is(mode, "parent") || Is(mode, "inherit")) && target) {
        target->GetScreenPosition(&from_x, &from_y);
        connect = true;
    } else if (Is(mode, "add")) {
        from_x = add_position[0] + manager.offset_x;
        from_y = add_position[1] + manager.offset_y;
        connect = true;
    }
    if (connect) {
        Line(from_x, from_y, anchor_x, anchor_y);
        Handle(from_x, from_y, 7.0f);
        Handle(anchor_x, anchor_y, 7.0f);
    }
    if ((Is(mode, "parent") || Is(mode, "select")) && menu.hover >= 0 &&
        menu.hover < static_cast<int>(menu.items.size()) && menu.items[static_cast<size_t>(menu.hover)].comp) {
        const PickerMenu::Item& item = menu.items[static_cast<size_t>(menu.hover)];
        manager.designer_highlighted = item.comp;
        float cx = 0.0f, cy = 0.0f;
        item.comp->GetScreenPosition(&cx, &cy);
        const float rx = menu.x - m - 2.0f, ry = item.y + lh / 2.0f;
        Line(cx, cy, rx, ry);
        Handle(cx, cy, 7.0f);
        Handle(rx, ry, 5.0f);
    }
}

// ---- Properties panel ----

ScreenComponentProperties::ScreenComponentProperties() { SetName("ComponentProperties"); }

ScreenComponentProperties* ScreenComponentProperties::Get() {
    std::unique_ptr<ScreenComponentProperties>& instance = PropertiesInstance();
    if (!instance) instance.reset(new ScreenComponentProperties);
    return instance.get();
}

bool ScreenComponentProperties::OnLoad() {
    target = nullptr;
    return true;
}

void ScreenComponentProperties::OnLeave() { Manager().designer_highlighted = nullptr; }

String ScreenComponentProperties::ShownValue(const String& value) {
    String shown;
    int characters = 0;
    bool cut = false;
    for (const char* at = value.c_str(); *at; at++) {
        if (characters >= kShownValueLength) {
            cut = true;
            break;
        }
        if (*at == '\n')
            shown = shown + "\\n";
        else if (*at == '\t')
            shown = shown + "\\t";
        else
            shown.AppendFormat("%c", *at);
        characters++;
    }
    if (cut) shown = shown + "|#00ff00|...|#ffffff| ";
    return shown;
}

const UIValue* ScreenComponentProperties::GetShownProperty(int index, const char** property_name) const {
    const Array<UICompPropertyEntry>* table = target ? target->GetPropertyTable() : nullptr;
    int shown = 0;
    for (int i = 0; table && i < table->Count(); i++) {
        const UICompPropertyEntry& entry = (*table)[i];
        if (entry.descriptor->flags & UIVALUE_HIDDEN) continue;
        if (shown == index) {
            if (property_name) *property_name = entry.name;
            return entry.descriptor;
        }
        shown++;
    }
    return nullptr;
}

int ScreenComponentProperties::GetShownCount() const {
    const Array<UICompPropertyEntry>* table = target ? target->GetPropertyTable() : nullptr;
    int shown = 0;
    for (int i = 0; table && i < table->Count(); i++) {
        if (!((*table)[i].descriptor->flags & UIVALUE_HIDDEN)) shown++;
    }
    return shown;
}

void ScreenComponentProperties::Layout() {
    font = PanelFont();
    row_height = (font ? font->size : 12) + 2;
    name_column = 120;
    value_column = 100;
    column_gap = 10;
    int rows = 1;
    const Array<UICompPropertyEntry>* table = target ? target->GetPropertyTable() : nullptr;
    for (int i = 0; table && i < table->Count(); i++) {
        const UICompPropertyEntry& entry = (*table)[i];
        if (entry.descriptor->flags & UIVALUE_HIDDEN) continue;
        const int name_width = static_cast<int>(TextWidth(font, entry.name)) + 20;
        if (name_width > name_column) name_column = name_width;
        const String shown = ShownValue(entry.descriptor->GetAsString(target));
        const int value_width = static_cast<int>(TextWidth(font, shown.c_str())) + 10;
        if (value_width > value_column) value_column = value_width;
        rows++;
    }
    height = rows * row_height;
    width = name_column + column_gap + value_column;
    margin = 2;
}

int ScreenComponentProperties::GetRowAt(float px, float py) const {
    if (px < x || px > x + static_cast<float>(width) || row_height <= 0) return -1;
    const int row = static_cast<int>(floorf((py - y) / static_cast<float>(row_height)));
    if (row < 1 || row > GetShownCount()) return -1;
    const int index = row + scroll - 1;
    return index < GetShownCount() ? index : -1;
}

void ScreenComponentProperties::OnDraw() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !target) return;
    ScreenManager& manager = Manager();
    float tx = 0.0f, ty = 0.0f;
    target->GetScreenPosition(&tx, &ty);
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    Line(tx, ty, x, y);
    Handle(tx, ty, 7.0f);
    Handle(x, y, 7.0f);

    Layout();
    TextTransform(1.0f, 1.0f, 0.0f);
    TextAlign(0);
    g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.6f);
    Rect(x - margin, y - margin, static_cast<float>(width + 2 * margin), static_cast<float>(height + 2 * margin));
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    String title;
    title.AssignFormat("Properties for '%s'", target->name.c_str());
    DrawText(font, x, y, title.c_str());

    const int hovered = GetRowAt(manager.mouse_x, manager.mouse_y);
    const int count = GetShownCount();
    float row_y = y + static_cast<float>(row_height);
    for (int index = scroll; index < count; index++) {
        const char* property_name = "";
        const UIValue* value = GetShownProperty(index, &property_name);
        if (!value) break;
        if (index == hovered) {
            Color(0.5f, 0.5f, 0.5f);
            Alpha(0.5f);
            Rect(x, row_y - 3.0f, static_cast<float>(width), static_cast<float>(row_height));
            Alpha(1.0f);
        }
        if (value->flags & UIVALUE_READ_ONLY)
            Color(0.75f, 0.75f, 0.75f);
        else
            Color(1.0f, 1.0f, 1.0f);
        const String shown = ShownValue(value->GetAsString(target));
        DrawText(font, x + 8.0f, row_y, property_name);
        const float value_x = x + static_cast<float>(name_column + column_gap);
        DrawText(font, value_x, row_y, shown.c_str());
        if (value->kind == UIVALUE_KIND_COLOR) {
            float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
            unsigned int r = 255, gr = 255, b = 255, a = 255;
            const String text = value->GetAsString(target);
            if (sscanf(text.c_str(), "%u,%u,%u,%u", &r, &gr, &b, &a) >= 3) {
                red = static_cast<float>(r) / 255.0f;
                green = static_cast<float>(gr) / 255.0f;
                blue = static_cast<float>(b) / 255.0f;
                alpha = static_cast<float>(a) / 255.0f;
            }
            Color(red, green, blue);
            Alpha(alpha);
            Rect(value_x + TextWidth(font, shown.c_str()) + 10.0f, row_y, 16.0f, 16.0f);
        }
        Color(1.0f, 1.0f, 1.0f);
        Alpha(1.0f);
        TextAlign(0);
        row_y += static_cast<float>(row_height);
    }
}

bool ScreenComponentProperties::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    ScreenManager& manager = Manager();
    const int32_t type = event->type;
    Layout();
    if (type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEscape) {
        manager.LeaveToolScreen(this);
        return true;
    }
    if (type == DR_EVENT_MOUSE_WHEEL) {
        scroll -= event->pointer.wheel_delta / 120;
        float window_width = 0.0f, window_height = 0.0f;
        WindowSize(&window_width, &window_height);
        const Array<UICompPropertyEntry>* table = target ? target->GetPropertyTable() : nullptr;
        const int all = table ? table->Count() : 0;
        const int limit = all - static_cast<int>(window_height / static_cast<float>(row_height));
        if (scroll > limit) scroll = limit;
        if (scroll < 0) scroll = 0;
        return true;
    }
    const float px = static_cast<float>(event->pointer.x), py = static_cast<float>(event->pointer.y);
    if (type == DR_EVENT_POINTER_UP) {
        dragging = false;
        return true;
    }
    if (type == DR_EVENT_POINTER_MOVE) {
        if (dragging) {
            x += px - drag_position[0];
            y += py - drag_position[1];
            drag_position[0] = px;
            drag_position[1] = py;
        }
        return true;
    }
    if (type != DR_EVENT_POINTER_DOWN) return true;
    const bool inside = px >= x && px <= x + static_cast<float>(width) && py >= y && py <= y + static_cast<float>(height);
    if (!inside) {
        manager.LeaveToolScreen(this);
        return true;
    }
    if (scroll == 0 && py < y + static_cast<float>(row_height)) {
        dragging = true;
        drag_position[0] = px;
        drag_position[1] = py;
        return true;
    }
    const int index = GetRowAt(px, py);
    if (index >= 0) EditProperty(index, event->pointer.button_key);
    return true;
}

void ScreenComponentProperties::EditProperty(int index, int32_t button) {
    const char* property_name = "";
    const UIValue* value = GetShownProperty(index, &property_name);
    if (!value || !target || (value->flags & UIVALUE_READ_ONLY)) return;
    ScreenManager& manager = Manager();
    const String name_text = property_name;

    if (value->kind == UIVALUE_KIND_BOOLEAN) {
        const String now = value->GetAsString(target);
        value->SetFromString(target, Is(now, "true") ? "false" : "true");
        target->Refresh();
        target->UpdateText();
        target->UpdateLayout();
        return;
    }

    const char* folder = nullptr;
    const char* filter = nullptr;
    bool text_edit = button == kMouseRight;
    if (!text_edit) {
        switch (value->kind) {
            case UIVALUE_KIND_BITMAP: folder = "res://data/ui/gfx/", filter = "*.png,*.jpg,*.tga"; break;
            case UIVALUE_KIND_FONT: folder = "res://data/fonts/", filter = "*.mft"; break;
            case UIVALUE_KIND_SOUND: folder = "res://data-src/sfx/"; break;
            case UIVALUE_KIND_EFFECT: folder = "res://data/effects/", filter = "*.xml"; break;
            case UIVALUE_KIND_MODEL: folder = "res://data/models/", filter = "*.model"; break;
            case UIVALUE_KIND_SHADEREFFECT: folder = "res://data/shaders/", filter = "*.xml"; break;
            case UIVALUE_KIND_UICOMPONENT: {
                UIComp* referenced = target->screen ? target->screen->GetComp(value->GetAsString(target).c_str()) : nullptr;
                manager.OpenReferencePicker(target, property_name, referenced);
                return;
            }
            case UIVALUE_KIND_FILE:
                if (EndsWith(name_text, "animation")) {
                    folder = "res://data/models/animations/", filter = "*.anim;*.xml";
                } else {
                    folder = "res://data/";
                }
                break;
            default:
                if (EndsWith(name_text, "_file") || EndsWith(name_text, "_filename")) {
                    folder = "res://data/", filter = "*.nut;*.xml";
                } else {
                    text_edit = true;
                }
                break;
        }
    }

    if (text_edit) {
        String command;
        String parameter;
        if (strstr(property_name, "script")) {
            command.AssignFormat("EditCode: %s", property_name);
            parameter = value->GetAsString(target);
        } else if (value->kind == UIVALUE_KIND_ENUMERATION) {
            command.AssignFormat("SelectValue: %s", property_name);
            parameter = static_cast<const UIValueEnumeration*>(value)->names;
        } else {
            command.AssignFormat("EditValue: %s", property_name);
            parameter = value->GetAsString(target);
        }
        const char* answer = (dr && dr->DR_Call) ? dr->DR_Call(command.c_str(), parameter.c_str()) : nullptr;
        if (!answer) return;
        const String copy = answer;
        value->SetFromString(target, copy.c_str());
        const String name = target->name;
        target->name = name;
        target->UpdateNameHash();
        target->Refresh();
    } else {
        if (!dr || !dr->fs || !dr->fs->DR_FileSystem_ShowNativeFileSelectDialog) return;
        const char* chosen = dr->fs->DR_FileSystem_ShowNativeFileSelectDialog(folder, filter, 0);
        if (!chosen || !chosen[0]) return;
        const String chosen_copy = chosen;
        String relative = MakeRelativeToSearchPath(chosen_copy.c_str());
        if (relative.IsEmpty()) {
            SERVICE_POPUP(1, "The file needs to be located under one of added DR search paths.\nThis isn't: '%s'",
                          chosen_copy.c_str());
            return;
        }
        if (EndsWith(relative, ".wav")) relative = RemoveAll(relative, ".wav");
        else if (EndsWith(relative, ".mp3")) relative = RemoveAll(relative, ".mp3");
        else if (EndsWith(relative, ".ogg")) relative = RemoveAll(relative, ".ogg");
        if (value->kind == UIVALUE_KIND_SHADEREFFECT && strstr(relative.c_str(), "shaders/ui-") &&
            EndsWith(relative, ".xml")) {
            const char* start = strstr(relative.c_str(), "shaders/ui-") + strlen("shaders/ui-");
            const char* end = strstr(start, "shaders/ui-");
            String effect;
            effect.AppendFormat("%.*s", end ? static_cast<int>(end - start) : static_cast<int>(strlen(start)), start);
            relative = RemoveAll(effect, ".xml");
        }
        value->SetFromString(target, relative.c_str());
        if (target->type == UICOMP_EMITTER) {
            if (const UICompPropertyEntry* effect = FindProperty(target, "emitter.effect")) {
                const String present = effect->descriptor->GetAsString(target);
                effect->descriptor->SetFromString(target, present.c_str());
            }
        }
        target->Refresh();
    }
    target->UpdateText();
    target->UpdateLayout();
}

// ---- Opening the tool screens ----

void ScreenManager::OpenComponentProperties(UIComp* comp, float x, float y) {
    if (!comp) return;
    ScreenComponentProperties* panel = ScreenComponentProperties::Get();
    if (IsToolScreenOpen(panel)) LeaveToolScreen(panel);
    panel->target = designer_selected ? designer_selected : comp;
    designer_highlighted = panel->target;
    panel->Layout();
    panel->scroll = 0;
    float window_width = 0.0f, window_height = 0.0f;
    GetWindowSize(&window_width, &window_height);
    panel->x = fminf(x, window_width - static_cast<float>(panel->width));
    panel->y = fminf(y, window_height - static_cast<float>(panel->height));
    if (panel->x < 0.0f) panel->x = 0.0f;
    if (panel->y < 0.0f) panel->y = 0.0f;
    OpenToolScreen(panel);
    // Entering runs OnLoad on the first opening, which clears the target.
    panel->target = designer_selected ? designer_selected : comp;
    designer_highlighted = panel->target;
}

void ScreenManager::OpenAddComponentPicker(float x, float y) {
    if (designer_tool_screens.Count() > 0) return;
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    picker->add_position[0] = x;
    picker->add_position[1] = y;
    OpenComponentPicker("add", nullptr, false, x + offset_x, y + offset_y);
}

void ScreenManager::OpenComponentPicker(const char* mode, UIComp* comp, bool only_visible, float x, float y) {
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    if (IsToolScreenOpen(picker)) return;
    if (!picker->preloaded) Screen::Preload(picker);
    picker->mode = mode ? mode : "";
    const bool add = Is(picker->mode, "add");
    picker->target = add || Is(picker->mode, "select") ? nullptr : comp;
    picker->current = comp;
    picker->only_visible = only_visible;
    picker->menu.state = 0;
    picker->menu.dragging = false;
    picker->menu.hover = -1;
    picker->menu.x = floorf(x) + 20.0f;
    picker->menu.y = floorf(y) + 50.0f;
    OpenToolScreen(picker);
}

void ScreenManager::OpenReferencePicker(UIComp* comp, const char* mode, UIComp* current) {
    if (!comp) return;
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    if (IsToolScreenOpen(picker)) return;
    float x = 0.0f, y = 0.0f;
    comp->GetScreenPosition(&x, &y);
    if (!picker->preloaded) Screen::Preload(picker);
    picker->mode = mode ? mode : "";
    picker->target = comp;
    picker->current = current;
    picker->only_visible = !(KeyDown(kKeyControl) || KeyDown(kKeyShift));
    picker->menu.state = 0;
    picker->menu.dragging = false;
    picker->menu.hover = -1;
    picker->menu.x = floorf(x) + 20.0f;
    picker->menu.y = floorf(y) + 50.0f;
    OpenToolScreen(picker);
}

void ScreenManager::DestroyDesignerToolScreens() {
    designer_tool_screens.Clear();
    designer_highlighted = nullptr;
    PickerInstance().reset();
    PropertiesInstance().reset();
}
