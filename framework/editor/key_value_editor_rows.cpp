#include "framework/editor/key_value_editor_rows.h"

#include <cstring>

#include "engine/core/log.h"

namespace {

const float kMarkerHeight = 30.0f;
const float kFieldHeight = 26.0f;
const int32_t kEditboxMaxChars = 64;
const int kMaxTypeNameLength = 2047;

const char* Prefix(const char* prefix) { return prefix ? prefix : ""; }

const char* KeyOf(const KeyValue* value) { return value->GetName() ? value->GetName() : ""; }

// Settings every row component shares: temporary, not localised, unscaled.
void SetRowDefaults(UIComp* comp) {
    comp->SetPropertyBool("save_to_ui_xml", false);
    comp->SetPropertyBool("localize", false);
    comp->SetPropertyFloat("scale", 1.0f);
}

void Rename(UIComp* comp, const String& new_name) {
    comp->name = new_name;
    comp->UpdateNameHash();
}

void InheritTemplate(UIComp* comp, const char* template_name) {
    UIComp* template_comp = ScreenManager::GetTemplate(template_name);
    if (template_comp) ScreenManager::ChangeComponentInheritTemplate(comp, template_comp);
}

void SetContainerStacking(UIComp* container) {
    container->SetProperty("aligner.layout", "STACK");
    container->SetPropertyBool("aligner.automatic_area_width", false);
    container->SetPropertyBool("aligner.automatic_area_height", true);
    container->SetPropertyFloat("aligner.min_padding", 16.0f);
    container->SetPropertyBool("aligner.align_x_axis", false);
    container->SetPropertyBool("aligner.align_y_axis", true);
}

// Builds one row; a component that cannot be created ends the row there.
void CreateRow(KeyValue* value, UIComp* container, const char* prefix, float width) {
    UIScreen* screen = container->screen;
    const char* key = KeyOf(value);

    UIComp* marker = ScreenManager::CreateComponent(UI_COMP_MARKER, 0, 0, screen);
    if (!marker) return;
    Rename(marker, KeyValueEditorRows::GetMarkerName(prefix, key));
    SetRowDefaults(marker);
    marker->SetSize(width, kMarkerHeight);
    marker->SetAlign(UI_ALIGN_HCENTER);
    marker->SetParent(container);

    UICompType field_type = KeyValueEditorRows::GetFieldType(value->GetType());
    UIComp* field = ScreenManager::CreateComponent(field_type, 0, 0, screen);
    if (!field) return;
    InheritTemplate(field, KeyValueEditorRows::GetFieldTemplateName(value->GetType()));
    Rename(field, KeyValueEditorRows::GetFieldName(prefix, value->GetTypeName(), key));
    SetRowDefaults(field);
    field->SetSize(width, kFieldHeight);
    field->SetPropertyFloat("position.x", -0.5f);
    field->SetPropertyFloat("position.y", 0.5f);
    field->SetAlign(UI_ALIGN_VCENTER);
    field->key_value = value;
    if (field_type == UI_COMP_BUTTON) {
        UICompButton::SetText(field, "%s", "");
    } else if (field_type == UI_COMP_CHECKBOX) {
        UICompCheckbox::SetText(field, "%s", "");
        field->SetPropertyBool("checkbox.toggle_value_on_click", true);
    } else {
        field->SetPropertyInt("editbox.max_chars", kEditboxMaxChars);
        UICompEditbox::SetText(field, "%s", "-");
    }
    field->SetParent(marker);

    UIComp* label = ScreenManager::CreateComponent(UI_COMP_TEXTBOX, 0, 0, screen);
    if (!label) return;
    InheritTemplate(label, "EditorSmallTextbox");
    Rename(label, KeyValueEditorRows::GetLabelName(prefix, key));
    SetRowDefaults(label);
    label->SetPropertyFloat("position.x", 0.015f);
    label->SetPropertyFloat("position.y", -0.122f);
    label->SetPropertyFloat("scale", 0.95f);
    label->SetAlign(UI_ALIGN_BOTTOM | UI_ALIGN_VCENTER);
    UICompTextbox::SetFitInsideTextbox(label, true);
    UICompTextbox::SetTextboxWidth(label, (int32_t)width);
    UICompTextbox::SetText(label, "%s", key);
    label->SetParent(field);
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
    String text = ScreenManager::GetCompValueAsString(child, nullptr);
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
            return UI_COMP_BUTTON;
        case KEY_VALUE_TYPE_BOOLEAN:
            return UI_COMP_CHECKBOX;
        default:
            return UI_COMP_EDITBOX;
    }
}

const char* KeyValueEditorRows::GetFieldTemplateName(int32_t value_type) {
    switch (GetFieldType(value_type)) {
        case UI_COMP_BUTTON:
            return "EditorWideThinButton";
        case UI_COMP_CHECKBOX:
            return "EditorCheckbox";
        default:
            return "EditorEditboxWide";
    }
}

void KeyValueEditorRows::CreateEditorComponents(KeyValueStore* store, UIComp* container, const char* prefix,
                                                float width) {
    if (!store || !container) return;
    if (!container->screen) {
        DR_Log(1, "Editor rows need a container on a screen.");
        return;
    }
    container->screen->ui_set.RemoveTemporaryComponents(container);
    SetContainerStacking(container);
    for (int i = 0; i < store->GetCount(); i++) {
        KeyValue* value = store->GetKeyValueAt(i);
        if (value) CreateRow(value, container, prefix, width);
    }
    ToEditorComponents(store, container, prefix);
}

void KeyValueEditorRows::ToEditorComponents(const KeyValueStore* store, UIComp* container, const char* prefix) {
    if (!store || !container) return;
    for (int i = 0; i < store->GetCount(); i++) {
        KeyValue* value = store->GetKeyValueAt(i);
        if (!value) continue;
        UIComp* field = FindField(container, prefix, value);
        if (!field) continue;
        if (value->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
            ScreenManager::SetCheckboxValue(field, static_cast<KeyValueBoolean*>(value)->value);
        } else {
            String text = value->ToString();
            ScreenManager::SetCompText(field, "%s", text.c_str());
        }
    }
}

void KeyValueEditorRows::FromEditorComponents(KeyValueStore* store, UIComp* container, const char* prefix,
                                              int create_flags) {
    if (!store || !container) return;
    for (int i = 0; i < store->GetCount(); i++) {
        KeyValue* value = store->GetKeyValueAt(i);
        if (!value) continue;
        UIComp* field = FindField(container, prefix, value);
        if (!field) continue;
        if (value->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
            static_cast<KeyValueBoolean*>(value)->value = ScreenManager::GetCheckboxValue(field, false);
        } else {
            // A field without text leaves the value as it is.
            String current = value->ToString();
            value->FromString(ScreenManager::GetCompText(field, current.text));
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
    if (!component->IsDescendantOf(container)) return;
    if (strncmp(component->name.c_str(), prefix, strlen(prefix)) != 0) return;
    KeyValue* value = static_cast<KeyValue*>(component->key_value);
    if (!value) return;
    const char* filter = value->GetFileFilter();
    if (!filter || !filter[0]) return;
    ScreenFilePicker::ShowWithCallback(value->GetFileFolder(), filter, true, false, OnKeyValueFilePicked, component);
}

void OnKeyValueFilePicked(const char* picked_file, void* data) {
    UIComp* component = static_cast<UIComp*>(data);
    if (!component || !component->key_value) return;
    KeyValue* value = static_cast<KeyValue*>(component->key_value);
    value->FromString(picked_file);
    String text = value->ToString();
    ScreenManager::SetCompText(component, "%s", text.c_str());
}
