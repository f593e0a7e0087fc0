#include "framework/editor/key_value_editor_rows.h"

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

const float kMarkerHeight = 30.0f;
const float kFieldHeight = 26.0f;
const int kMaxTypeNameLength = 2047;

const char* Prefix(const char* prefix) { return prefix ? prefix : ""; }

const char* KeyOf(const KeyValue* value) { return value->GetName() ? value->GetName() : ""; }

// Sets a property by name as text, through the component's property list.
void SetSetting(UIComp* comp, const char* property_name, const char* text) {
    comp->SetPropertyValueFromString(property_name, text);
}

void SetBoolSetting(UIComp* comp, const char* property_name, bool on) {
    SetSetting(comp, property_name, on ? "true" : "false");
}

void SetFloatSetting(UIComp* comp, const char* property_name, float value) {
    SetSetting(comp, property_name, String::Format("%g", value).c_str());
}

void SetIntSetting(UIComp* comp, const char* property_name, int32_t value) {
    SetSetting(comp, property_name, String::Format("%d", value).c_str());
}

// Settings every row component shares: temporary, not localised, unscaled.
void SetRowDefaults(UIComp* comp) {
    SetBoolSetting(comp, "save_to_ui_xml", false);
    SetBoolSetting(comp, "localize", false);
    SetFloatSetting(comp, "scale", 1.0f);
}

void Rename(UIComp* comp, const String& new_name) {
    comp->name = new_name;
    comp->UpdateNameHash();
}

void InheritTemplate(UIComp* comp, const char* template_name) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* template_comp = manager.GetTemplate(template_name);
    if (template_comp) manager.ChangeComponentInheritTemplate(comp, template_comp);
}

void SetContainerStacking(UIComp* container) {
    SetSetting(container, "aligner.layout", "STACK");
    SetBoolSetting(container, "aligner.automatic_area_width", false);
    SetBoolSetting(container, "aligner.automatic_area_height", true);
    SetFloatSetting(container, "aligner.min_padding", 16.0f);
    SetBoolSetting(container, "aligner.align_x_axis", false);
    SetBoolSetting(container, "aligner.align_y_axis", true);
}

// The component as its kind's class, or null when it is of another kind.
template <typename T>
T* As(UIComp* comp) {
    return comp && comp->type == T::kType ? static_cast<T*>(comp) : nullptr;
}

// Builds one row; a component that cannot be created ends the row there. Each component is
// refreshed once set up, as its scale and texts were set by name.
void CreateRow(KeyValue* value, UIComp* container, const char* prefix, float width) {
    ScreenManager& manager = ScreenManager::Instance();
    Screen* screen = container->screen;
    const char* key = KeyOf(value);

    UIComp* marker = manager.CreateComponent(UICOMP_MARKER, 0, 0, screen);
    if (!marker) return;
    Rename(marker, KeyValueEditorRows::GetMarkerName(prefix, key));
    SetRowDefaults(marker);
    marker->SetSize(width, kMarkerHeight);
    marker->SetAlign(UI_ALIGN_HCENTER);
    marker->SetParent(container);
    marker->Refresh();

    UICompType field_type = KeyValueEditorRows::GetFieldType(value->GetType());
    UIComp* field = manager.CreateComponent(field_type, 0, 0, screen);
    if (!field) return;
    InheritTemplate(field, KeyValueEditorRows::GetFieldTemplateName(value->GetType()));
    Rename(field, KeyValueEditorRows::GetFieldName(prefix, value->GetTypeName(), key));
    SetRowDefaults(field);
    field->SetSize(width, kFieldHeight);
    SetFloatSetting(field, "position.x", -0.5f);
    SetFloatSetting(field, "position.y", 0.5f);
    field->SetAlign(UI_ALIGN_VCENTER);
    field->user_pointer = value;
    if (UICompButton* button = As<UICompButton>(field)) {
        button->SetText("%s", "");
    } else if (UICompCheckbox* checkbox = As<UICompCheckbox>(field)) {
        checkbox->SetText("%s", "");
        SetBoolSetting(field, "checkbox.toggle_value_on_click", true);
    } else if (UICompEditbox* editbox = As<UICompEditbox>(field)) {
        SetIntSetting(field, "editbox.max_chars", 64);
        editbox->SetText("%s", "-");
    }
    field->SetParent(marker);
    field->Refresh();

    UIComp* label = manager.CreateComponent(UICOMP_TEXTBOX, 0, 0, screen);
    if (!label) return;
    InheritTemplate(label, "EditorSmallTextbox");
    Rename(label, KeyValueEditorRows::GetLabelName(prefix, key));
    SetRowDefaults(label);
    SetFloatSetting(label, "position.x", 0.015f);
    SetFloatSetting(label, "position.y", -0.122f);
    SetFloatSetting(label, "scale", 0.95f);
    label->SetAlign(UI_ALIGN_BOTTOM | UI_ALIGN_VCENTER);
    if (UICompTextbox* textbox = As<UICompTextbox>(label)) {
        textbox->SetFitInsideTextbox(true);
        textbox->SetTextboxWidth((int32_t)width);
        textbox->SetText("%s", key);
    }
    label->SetParent(field);
    label->Refresh();
}

UIComp* FindField(const UIComp* container, const char* prefix, const KeyValue* value) {
    String field_name = KeyValueEditorRows::GetFieldName(prefix, value->GetTypeName(), KeyOf(value));
    return container->FindDescendant(field_name.c_str());
}

// A direct child named P + T + "." + K whose key the store lacks makes a value of type T.
void CreateValueFromChild(KeyValueStore* store, const UIComp* child, const char* prefix) {
    const char* name = child->name.c_str();
    size_t prefix_length = strlen(prefix);
    if (strncmp(name, prefix, prefix_length) != 0) return;
    const char* type_start = name + prefix_length;
    const char* dot = strchr(type_start, '.');
    if (!dot || dot - type_start > kMaxTypeNameLength) return;
    String type_name = String(type_start).Substring(0, (int)(dot - type_start));
    const char* key = dot + 1;
    if (store->FindKeyValue(key)) return;
    String text = ScreenManager::Instance().GetCompValueAsString(child, nullptr);
    store->CreateKeyValue(key, KeyValue::GetTypeFromName(type_name.c_str()), text.text);
}

}  // namespace

String KeyValueEditorRows::GetMarkerName(const char* prefix, const char* key) {
    return String::Format("%smarker_%s", Prefix(prefix), key ? key : "");
}

String KeyValueEditorRows::GetFieldName(const char* prefix, const char* type_name, const char* key) {
    return String::Format("%s%s.%s", Prefix(prefix), type_name ? type_name : "", key ? key : "");
}

String KeyValueEditorRows::GetLabelName(const char* prefix, const char* key) {
    return String::Format("%sid_%s", Prefix(prefix), key ? key : "");
}

UICompType KeyValueEditorRows::GetFieldType(int32_t value_type) {
    switch (value_type) {
        case KEY_VALUE_TYPE_ACTOR_TYPE:
        case KEY_VALUE_TYPE_BITMAP:
        case KEY_VALUE_TYPE_PARTICLE_EFFECT:
        case KEY_VALUE_TYPE_SOUND:
        case KEY_VALUE_TYPE_MODEL:
        case KEY_VALUE_TYPE_FILE:
            return UICOMP_BUTTON;
        case KEY_VALUE_TYPE_BOOLEAN:
            return UICOMP_CHECKBOX;
        default:
            return UICOMP_EDITBOX;
    }
}

const char* KeyValueEditorRows::GetFieldTemplateName(int32_t value_type) {
    switch (GetFieldType(value_type)) {
        case UICOMP_BUTTON:
            return "EditorWideThinButton";
        case UICOMP_CHECKBOX:
            return "EditorCheckbox";
        default:
            return "EditorEditboxWide";
    }
}

void KeyValueEditorRows::CreateEditorComponents(KeyValueStore* store, UIComp* container, const char* prefix,
                                                float width) {
    if (!store || !container) return;
    if (!container->screen || !container->screen->ui_set) {
        SERVICE_LOG(1, "Editor rows need a container on a screen.");
        return;
    }
    container->screen->ui_set->RemoveTemporaryComponents(container);
    SetContainerStacking(container);
    for (int i = 0; i < store->GetCount(); i++) {
        KeyValue* value = store->GetKeyValueAt(i);
        if (value) CreateRow(value, container, prefix, width);
    }
    ToEditorComponents(store, container, prefix);
}

void KeyValueEditorRows::ToEditorComponents(const KeyValueStore* store, UIComp* container, const char* prefix) {
    if (!store || !container) return;
    ScreenManager& manager = ScreenManager::Instance();
    for (int i = 0; i < store->GetCount(); i++) {
        KeyValue* value = store->GetKeyValueAt(i);
        if (!value) continue;
        UIComp* field = FindField(container, prefix, value);
        if (!field) continue;
        if (value->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
            manager.SetCheckboxValue(field, static_cast<KeyValueBoolean*>(value)->value);
        } else {
            String text = value->ToString();
            manager.SetCompText(field, "%s", text.c_str());
        }
    }
}

void KeyValueEditorRows::FromEditorComponents(KeyValueStore* store, UIComp* container, const char* prefix,
                                              int create_flags) {
    if (!store || !container) return;
    ScreenManager& manager = ScreenManager::Instance();
    for (int i = 0; i < store->GetCount(); i++) {
        KeyValue* value = store->GetKeyValueAt(i);
        if (!value) continue;
        UIComp* field = FindField(container, prefix, value);
        if (!field) continue;
        if (value->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
            static_cast<KeyValueBoolean*>(value)->value = manager.GetCheckboxValue(field, false);
        } else {
            // A field of a kind without text gives the value's own text back.
            String current = value->ToString();
            String text = manager.GetCompText(field, current.text);
            value->FromString(text.c_str());
        }
    }
    if (!(create_flags & 1)) return;
    const char* p = Prefix(prefix);
    for (int i = 0; i < container->children.Count(); i++) {
        CreateValueFromChild(store, container->children[i], p);
    }
}

void KeyValueEditorRows::OnEditorComponentClicked(UIComp* container, const char* prefix, UIComp* component) {
    if (!container || !prefix || !component) return;
    if (!container->IsAncestorOf(component)) return;
    if (strncmp(component->name.c_str(), prefix, strlen(prefix)) != 0) return;
    KeyValue* value = static_cast<KeyValue*>(component->user_pointer);
    if (!value) return;
    const char* filter = value->GetFileFilter();
    if (!filter || !filter[0]) return;
    ScreenFilePicker::ShowWithCallback(value->GetFileFolder(), filter, true, false, OnKeyValueFilePicked, component);
}

void OnKeyValueFilePicked(const char* picked_file, void* data) {
    UIComp* component = static_cast<UIComp*>(data);
    if (!component || !component->user_pointer) return;
    KeyValue* value = static_cast<KeyValue*>(component->user_pointer);
    value->FromString(picked_file);
    String text = value->ToString();
    ScreenManager::Instance().SetCompText(component, "%s", text.c_str());
}
