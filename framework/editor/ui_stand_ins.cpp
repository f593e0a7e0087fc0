// The bodies of the UI and screens stand-ins the key-value editor rows build on.
#include "framework/editor/ui_stand_ins.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"

namespace {

// Formats into a String; 2048 bytes on the stack, the heap when longer.
void FormatInto(String* out, const char* format, va_list args) {
    char small[2048];
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (needed < 0) {
        out->Assign("");
        return;
    }
    if (needed < (int)sizeof(small)) {
        out->Assign(small);
        return;
    }
    char* large = (char*)malloc((size_t)needed + 1);
    if (!large) {
        out->Assign("");
        return;
    }
    vsnprintf(large, (size_t)needed + 1, format, args);
    out->Assign(large);
    free(large);
}

int32_t HashText(const char* text) { return static_cast<int32_t>(DRI_HashName(text)); }

UISet g_templates;
ScreenFilePickerRequest g_picker;

}  // namespace

UIComp::UIComp(UICompType comp_type, UIScreen* owner_screen)
    : type(comp_type),
      screen(owner_screen),
      name_hash(0),
      parent(nullptr),
      key_value(nullptr),
      checked(false),
      align(0),
      width(0),
      height(0),
      layout_dirty(false) {}

UIComp::~UIComp() {
    SetParent(nullptr);
    for (UIComp* child : children) child->parent = nullptr;
}

const char* UIComp::GetTypeName(UICompType comp_type) {
    static const char* const names[UI_COMP_TYPE_COUNT] = {"marker", "button", "checkbox", "editbox", "textbox"};
    if (comp_type < 0 || comp_type >= UI_COMP_TYPE_COUNT) return "unknown";
    return names[comp_type];
}

void UIComp::SetParent(UIComp* new_parent) {
    if (new_parent == this || (new_parent && new_parent->IsDescendantOf(this))) return;  // no cycles
    if (parent) parent->children.Remove(this);
    parent = new_parent;
    if (parent) parent->children.Add(this);
}

void UIComp::SetAlign(uint32_t flags) {
    align = flags;
    layout_dirty = true;
}

void UIComp::SetSize(float new_width, float new_height) {
    if (new_width > 0) width = new_width;
    if (new_height > 0) height = new_height;
}

void UIComp::UpdateNameHash() { name_hash = HashText(name.text); }

UIComp* UIComp::FindDescendant(const char* wanted_name) const {
    if (!wanted_name) return nullptr;
    int32_t hash = HashText(wanted_name);
    for (UIComp* child : children) {
        if (child->name_hash == hash && strcmp(child->name.c_str(), wanted_name) == 0) return child;
        UIComp* found = child->FindDescendant(wanted_name);
        if (found) return found;
    }
    return nullptr;
}

bool UIComp::IsDescendantOf(const UIComp* ancestor) const {
    if (!ancestor) return false;
    for (const UIComp* p = parent; p; p = p->parent) {
        if (p == ancestor) return true;
    }
    return false;
}

void UIComp::SetProperty(const char* property, const char* value_text) {
    if (!property) return;
    for (Property& p : properties) {
        if (strcmp(p.name.c_str(), property) == 0) {
            p.value.Assign(value_text);
            return;
        }
    }
    Property added;
    added.name.Assign(property);
    added.value.Assign(value_text);
    properties.Add(added);
}

void UIComp::SetPropertyBool(const char* property, bool value) { SetProperty(property, value ? "1" : "0"); }

void UIComp::SetPropertyFloat(const char* property, float value) {
    SetProperty(property, String::Format("%g", value).c_str());
}

void UIComp::SetPropertyInt(const char* property, int32_t value) {
    SetProperty(property, String::Format("%d", value).c_str());
}

const char* UIComp::GetProperty(const char* property) const {
    if (!property) return nullptr;
    for (const Property& p : properties) {
        if (strcmp(p.name.c_str(), property) == 0) return p.value.c_str();
    }
    return nullptr;
}

bool UIComp::GetPropertyBool(const char* property, bool default_value) const {
    const char* value = GetProperty(property);
    return value ? strcmp(value, "0") != 0 : default_value;
}

float UIComp::GetPropertyFloat(const char* property, float default_value) const {
    const char* value = GetProperty(property);
    return value ? strtof(value, nullptr) : default_value;
}

#define UI_SET_TEXT_BODY(comp, format)      \
    if (!comp || !format) return;           \
    va_list args;                           \
    va_start(args, format);                 \
    FormatInto(&comp->text, format, args);  \
    va_end(args)

void UICompButton::SetText(UIComp* comp, const char* format, ...) { UI_SET_TEXT_BODY(comp, format); }
void UICompCheckbox::SetText(UIComp* comp, const char* format, ...) { UI_SET_TEXT_BODY(comp, format); }
void UICompEditbox::SetText(UIComp* comp, const char* format, ...) { UI_SET_TEXT_BODY(comp, format); }
void UICompTextbox::SetText(UIComp* comp, const char* format, ...) { UI_SET_TEXT_BODY(comp, format); }

void UICompTextbox::SetTextboxWidth(UIComp* comp, int32_t textbox_width) {
    if (!comp) return;
    comp->SetPropertyInt("textbox.textbox_width", textbox_width);
    comp->layout_dirty = true;
}

void UICompTextbox::SetFitInsideTextbox(UIComp* comp, bool fit) {
    if (!comp) return;
    comp->SetPropertyBool("textbox.fit_inside_textbox", fit);
    comp->layout_dirty = true;
}

UISet::~UISet() {
    DeleteQueuedComponents();
    // Detach everything first so that no destructor walks an already deleted parent.
    for (UIComp* comp : components) {
        comp->parent = nullptr;
        comp->children.Clear();
    }
    for (UIComp* comp : components) delete comp;
    components.Clear();
}

void UISet::Add(UIComp* comp) {
    if (comp) components.Add(comp);
}

void UISet::RemoveTemporaryComponents(UIComp* under) {
    for (int i = components.Count() - 1; i >= 0; i--) {
        UIComp* comp = components[i];
        if (comp->GetPropertyBool("save_to_ui_xml", true)) continue;
        if (under && !comp->IsDescendantOf(under)) continue;
        comp->SetParent(nullptr);
        if (screen && screen->focus == comp) screen->focus = nullptr;
        components.RemoveAt(i);
        queued_for_deletion.Add(comp);
    }
}

void UISet::DeleteQueuedComponents() {
    for (UIComp* comp : queued_for_deletion) delete comp;
    queued_for_deletion.Clear();
}

UIComp* UISet::FindByName(const char* wanted_name) const {
    if (!wanted_name) return nullptr;
    for (UIComp* comp : components) {
        if (strcmp(comp->name.c_str(), wanted_name) == 0) return comp;
    }
    return nullptr;
}

void ScreenManager::SetCompText(UIComp* comp, const char* format, ...) { UI_SET_TEXT_BODY(comp, format); }

UIComp* ScreenManager::CreateComponent(UICompType comp_type, float x, float y, UIScreen* screen) {
    const char* type_name = UIComp::GetTypeName(comp_type);
    if (screen && comp_type >= 0 && comp_type < UI_COMP_TYPE_COUNT) {
        for (int number = 1; number <= 256; number++) {
            String candidate = String::Format("%s_%d", type_name, number);
            if (screen->ui_set.FindByName(candidate.c_str())) continue;
            UIComp* comp = new UIComp(comp_type, screen);
            comp->name = candidate;
            comp->UpdateNameHash();
            comp->SetPropertyFloat("position.x", x);
            comp->SetPropertyFloat("position.y", y);
            screen->ui_set.Add(comp);
            return comp;
        }
    }
    DR_Log(2, "Creating component '%s' failed.", type_name);
    return nullptr;
}

UIComp* ScreenManager::GetTemplate(const char* template_name) {
    if (!template_name) return nullptr;
    for (UIComp* comp : g_templates.components) {
        if (strcasecmp(comp->name.c_str(), template_name) == 0) return comp;
    }
    return nullptr;
}

void ScreenManager::ChangeComponentInheritTemplate(UIComp* comp, UIComp* template_comp) {
    if (!comp) return;
    comp->template_name.Assign(template_comp ? template_comp->name.c_str() : "");
}

void ScreenManager::SetCheckboxValue(UIComp* comp, bool state) {
    if (comp && comp->type == UI_COMP_CHECKBOX) comp->checked = state;
}

bool ScreenManager::GetCheckboxValue(const UIComp* comp, bool default_value) {
    return comp && comp->type == UI_COMP_CHECKBOX ? comp->checked : default_value;
}

const char* ScreenManager::GetCompText(const UIComp* comp, const char* default_value) {
    if (!comp || comp->type == UI_COMP_MARKER) return default_value;
    return comp->text.c_str();
}

String ScreenManager::GetCompValueAsString(const UIComp* comp, const char* default_value) {
    if (comp && comp->type == UI_COMP_CHECKBOX) return String(comp->checked ? "1" : "0");
    if (comp && comp->type == UI_COMP_EDITBOX) return comp->text;
    return String(default_value);
}

UIComp* ScreenManager::AddTemplate(const char* template_name, UICompType comp_type) {
    UIComp* comp = new UIComp(comp_type, nullptr);
    comp->name.Assign(template_name);
    comp->UpdateNameHash();
    g_templates.Add(comp);
    return comp;
}

void ScreenManager::ClearTemplates() {
    for (UIComp* comp : g_templates.components) delete comp;
    g_templates.components.Clear();
}

void ScreenFilePicker::ShowWithCallback(const char* search_folder, const char* search_wildcard,
                                        bool recurse_subdirectories, bool allow_select_none,
                                        ScreenFilePickerCallback callback, void* callback_data) {
    g_picker.shown = true;
    g_picker.search_folder.Assign(search_folder);
    g_picker.search_wildcard.Assign(search_wildcard);
    g_picker.recurse_subdirectories = recurse_subdirectories;
    g_picker.enable_select_none = allow_select_none;
    g_picker.callback = callback;
    g_picker.callback_data = callback_data;
}

const ScreenFilePickerRequest& ScreenFilePicker::GetRequest() { return g_picker; }

void ScreenFilePicker::PickFile(const char* picked_file) {
    if (!g_picker.shown) return;
    ScreenFilePickerCallback callback = g_picker.callback;
    void* data = g_picker.callback_data;
    Close();
    if (callback) callback(picked_file, data);
}

void ScreenFilePicker::Close() {
    g_picker.shown = false;
    g_picker.callback = nullptr;
    g_picker.callback_data = nullptr;
}
