// The key-value store editor's rows: the component and button text of each value type, the
// rows built from the store, the key and value editboxes read back into the values, and the
// row numbers recovered from component names.
#include <cstdlib>
#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store_forms.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_check_box_look.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

const int kScriptPreviewLength = 14;
const int kRowNumberLength = 63;
const int kKeyMaxChars = 64;
const int kValueMaxChars = 512;
const float kKeyWidth = 230.0f;
const float kFieldHeight = 26.0f;
const float kTypeWidth = 100.0f;
const float kFlagsWidth = 80.0f;
const float kSquareButtonSide = 36.0f;
const float kAddButtonWidth = 580.0f;
const float kValueWidthWithTemplates = 200.0f;
const float kValueWidth = 275.0f;
const float kButtonScale = 0.65f;
const float kButtonTextScale = 1.3f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kRefused[4] = {1.0f, 0.0f, 0.0f, 1.0f};

ScreenManager& Screens() { return ScreenManager::Instance(); }

void SetTint(UIComp* comp, const float* tint) {
    if (!comp) return;
    for (int i = 0; i < 4; i++) comp->color[i] = tint[i];
}

void SetProperty(UIComp* comp, const char* property_name, const char* text) {
    comp->SetPropertyValueFromString(property_name, text);
}

void SetFloatProperty(UIComp* comp, const char* property_name, float value) {
    SetProperty(comp, property_name, String::Format("%g", value).c_str());
}

void Inherit(UIComp* comp, const char* template_name) {
    if (UIComp* template_comp = Screens().GetTemplate(template_name)) {
        Screens().ChangeComponentInheritTemplate(comp, template_comp);
    }
}

// A temporary, unlocalised component of the kind under the parent, inheriting the template.
UIComp* MakeComp(Screen* screen, int32_t kind, const String& name, const char* template_name, UIComp* parent) {
    UIComp* comp = Screens().CreateComponent(kind, 0.0f, 0.0f, screen);
    if (!comp) return nullptr;
    if (template_name) Inherit(comp, template_name);
    comp->name = name;
    comp->UpdateNameHash();
    comp->save_to_ui_xml = false;
    comp->SetLocalize(false);
    if (parent) comp->SetParent(parent);
    return comp;
}

// A row part in the column of the title component, vertically centred in its row.
void PlaceInColumn(UIComp* comp, const UIComp* title, float scale) {
    comp->position_x = title ? title->position_x : 0.0f;
    comp->position_y = 0.5f;
    comp->SetAlign(UI_ALIGN_VCENTER);
    comp->scale = scale;
}

// The editbox look the rows use on top of their template: a framed field in the small font.
void DressEditbox(UIComp* comp) {
    SetProperty(comp, "editbox.draw_mode", "NINEPATCH");
    SetProperty(comp, "editbox.bm_panel", "editor/ui/gfx/field.png");
    SetProperty(comp, "editbox.ninepatch_margin", "4");
    SetProperty(comp, "editbox.font", "editor/ui/fonts/small.mft");
    SetProperty(comp, "editbox.text_scale", "0.75");
    SetProperty(comp, "editbox.padding", "4");
}

// The button's text scale in its idle, over, pressed and disabled looks.
void SetButtonTextScale(UIComp* comp, float text_scale) {
    for (const char* state : {"idle", "over", "pressed", "disabled"}) {
        SetFloatProperty(comp, String::Format("button.text_scale_%s", state).c_str(), text_scale);
    }
}

String TypeLabel(const KeyValue* value) {
    String label = value->GetTypeName();
    for (int i = 0; i < label.Length(); i++) {
        if (label.text[i] == '_') label.text[i] = ' ';
    }
    return label;
}

String FlagsLabel(uint32_t flags) {
    String label = KeyValue::GetFlagsString(flags);
    if (label.IsEmpty()) return String("NONE");
    for (int i = 0; i < label.Length(); i++) {
        if (label.text[i] == ',') label.text[i] = ' ';
    }
    return label;
}

// The text with every occurrence of the part removed.
String RemoveAll(const char* text, const char* part) {
    String result;
    const size_t n = strlen(part);
    for (const char* at = text; *at;) {
        if (strncmp(at, part, n) == 0) {
            at += n;
            continue;
        }
        result.AppendFormat("%c", *at);
        at++;
    }
    return result;
}

bool IsEditboxKind(int32_t type) { return GetKeyValueEditorValueKind(type) == KEY_VALUE_EDITOR_VALUE_EDITBOX; }

}  // namespace

KeyValueEditorValueKind GetKeyValueEditorValueKind(int32_t type) {
    switch (type) {
        case KEY_VALUE_TYPE_FLOAT:
        case KEY_VALUE_TYPE_INTEGER:
        case KEY_VALUE_TYPE_STRING:
        case KEY_VALUE_TYPE_FLOAT2:
        case KEY_VALUE_TYPE_FLOAT3:
        case KEY_VALUE_TYPE_QUATERNION:
        case KEY_VALUE_TYPE_BINARY_DATA:
            return KEY_VALUE_EDITOR_VALUE_EDITBOX;
        case KEY_VALUE_TYPE_BOOLEAN:
            return KEY_VALUE_EDITOR_VALUE_CHECKBOX;
        default:
            return type >= KEY_VALUE_TYPE_ACTOR_TYPE && type <= KEY_VALUE_TYPE_TRANSFORM ? KEY_VALUE_EDITOR_VALUE_BUTTON
                                                                                      : KEY_VALUE_EDITOR_VALUE_NONE;
    }
}

String GetKeyValueEditorButtonText(const KeyValue* value) {
    if (!value) return String();
    String text;
    switch (value->GetType()) {
        case KEY_VALUE_TYPE_COMMAND_WORD: {
            const Command* command = static_cast<const KeyValueCommandWord*>(value)->command;
            const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
            text.Assign(word ? word : "");
            const int parameters = command && command->parameters ? command->parameters->GetCount() : 0;
            if (parameters > 0) text.AppendFormat(" +%d kvs", parameters);
            break;
        }
        case KEY_VALUE_TYPE_PATH:
            return String::Format("%d points - Edit...", static_cast<const KeyValuePath*>(value)->path.nodes.Count());
        case KEY_VALUE_TYPE_SCRIPT: {
            const String script = value->ToString();
            text = ScreenKeyValueStoreEditor::GetScriptPreview(script.text);
            break;
        }
        case KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE: {
            const StageObject* object = static_cast<const StageObject*>(
                static_cast<const KeyValueStageObjectReference*>(value)->GetStageObject());
            if (!object) break;
            text.AssignFormat("PUID #%u %s", object->puid, StageObject::TypeToString(object->type));
            if (object->type == SO_TYPE_ACTOR) {
                const ActorType* type = static_cast<const SOActor*>(object)->GetActorType();
                const String without_folder = RemoveAll(type ? type->GetFileName() : "", "actors/");
                text.AppendFormat(": %s", RemoveAll(without_folder.c_str(), ".xml").c_str());
            }
            break;
        }
        case KEY_VALUE_TYPE_KEY_VALUE_STORE: {
            const KeyValueStore* nested = static_cast<const KeyValueKeyValueStore*>(value)->store;
            return nested ? nested->GetSummaryText(20) : String();
        }
        default:
            text = value->ToString();
            break;
    }
    if (text.IsEmpty()) return String("NONE - Pick...");
    return text;
}

String ScreenKeyValueStoreEditor::GetScriptPreview(const char* script) {
    if (!script || !*script) return String("(empty)");
    String preview = script;
    for (int i = 0; i < preview.Length(); i++) {
        if (preview.text[i] == '\n') preview.text[i] = ' ';
    }
    if (preview.Length() <= kScriptPreviewLength) return preview;
    return preview.Substring(0, kScriptPreviewLength) + "...";
}

int ScreenKeyValueStoreEditor::GetRowIndex(const char* component_name, String* suffix) {
    static const char kPrefix[] = "value_";
    if (suffix) suffix->Assign("");
    if (!component_name || strncmp(component_name, kPrefix, sizeof kPrefix - 1) != 0) return -1;
    const char* number = component_name + sizeof kPrefix - 1;
    const char* end = strchr(number, '_');
    const size_t length = end ? static_cast<size_t>(end - number) : strlen(number);
    if (length > static_cast<size_t>(kRowNumberLength)) return -1;
    char digits[kRowNumberLength + 1];
    memcpy(digits, number, length);
    digits[length] = '\0';
    if (suffix && end) suffix->Assign(end + 1);
    return atoi(digits);
}

void ScreenKeyValueStoreEditor::RebuildRows() {
    if (!ui_set) return;
    ScreenManager& screens = Screens();
    UIComp* const designer_selected = screens.designer_selected;
    rebuilding = true;
    ui_set->RemoveAllTemporaryComponents();
    rebuild_pending = false;

    if (stage_object) {
        const char* id = stage_object->GetId();
        screens.SetCompText(GetComp("StageObjectName"), "%s PUID #%d %s Key Values",
                            StageObject::TypeToString(stage_object->type), static_cast<int>(stage_object->puid),
                            id ? id : "");
    } else {
        screens.SetCompText(GetComp("StageObjectName"), "%s", "Key Values");
    }
    const bool has_templates = GetTemplates().Count() > 0;
    screens.SetCompVisible(GetComp("TitleTemplatePick"), has_templates);

    UIComp* aligner = GetComp("ValueAligner");
    for (int row = 0; store && row < store->GetCount(); row++) {
        if (KeyValue* value = store->GetKeyValueAt(row)) CreateRow(row, value, aligner, has_templates);
    }

    UIComp* group_size = GetComp("TitleGroup");
    UIComp* group = MakeComp(this, UICOMP_MARKER, String("new_value_group"), nullptr, aligner);
    if (group) {
        group->SetAlign(UI_ALIGN_VCENTER);
        if (group_size) group->SetSize(group_size->width_before_scaling, group_size->height_before_scaling);
        group->Refresh();
    }
    if (group && allow_keys) {
        if (UIComp* add = MakeComp(this, UICOMP_BUTTON, String("AddValue"), "EditorSmallButton", group)) {
            add->position_x = 0.5f;
            add->position_y = 0.0f;
            add->SetAlign(UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
            add->scale = kButtonScale;
            SetButtonTextScale(add, kButtonTextScale);
            add->SetSize(kAddButtonWidth, 0.0f);
            static_cast<UICompButton*>(add)->SetText("%s", "+ Add New Value");
            add->Refresh();
        }
    }
    ui_set->RefreshComponents();
    // A refused rename stays red until the next edits are applied.
    if (refused_key_row >= 0) SetTint(GetComp(String::Format("value_%d_id", refused_key_row).c_str()), kRefused);
    screens.designer_selected = designer_selected;
    rebuilding = false;
}

void ScreenKeyValueStoreEditor::CreateRow(int row, KeyValue* value, UIComp* aligner, bool has_templates) {
    ScreenManager& screens = Screens();
    const UIComp* group_size = GetComp("TitleGroup");
    UIComp* marker = MakeComp(this, UICOMP_MARKER, String::Format("value_%d", row), nullptr, aligner);
    if (!marker) return;
    marker->SetAlign(UI_ALIGN_VCENTER);
    if (group_size) marker->SetSize(group_size->width_before_scaling, group_size->height_before_scaling);
    marker->Refresh();

    const Array<uint8_t>& selection = KeyValueEditorSelection();
    if (UIComp* select =
            MakeComp(this, UICOMP_CHECKBOX, String::Format("value_%d_select", row), "EditorCheckbox", marker)) {
        PlaceInColumn(select, GetComp("SelectAll"), 1.0f);
        select->SetAlign(UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
        GiveEditorBoxLook(select, "0.75");
        UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(select);
        checkbox->toggle_value_on_click = true;
        checkbox->SetText("%s", "");
        checkbox->state = row < selection.Count() && selection[row] ? 1 : 0;
        select->Refresh();
    }

    if (UIComp* id = MakeComp(this, UICOMP_EDITBOX, String::Format("value_%d_id", row), "EditorEditboxWide", marker)) {
        PlaceInColumn(id, GetComp("TitleId"), 1.0f);
        DressEditbox(id);
        id->SetSize(kKeyWidth, kFieldHeight);
        UICompEditbox* editbox = static_cast<UICompEditbox*>(id);
        editbox->max_chars = kKeyMaxChars;
        editbox->SetText("%s", value->GetName() ? value->GetName() : "");
        SetupKeyEditbox(editbox);
        screens.SetCompEnabled(id, allow_keys);
        id->Refresh();
    }

    if (UIComp* type =
            MakeComp(this, UICOMP_TEXTBOX, String::Format("value_%d_type", row), "EditorSmallTextbox", marker)) {
        PlaceInColumn(type, GetComp("TitleType"), 0.8f);
        UICompTextbox* textbox = static_cast<UICompTextbox*>(type);
        textbox->SetTextboxWidth(static_cast<int32_t>(kTypeWidth));
        textbox->SetText("%s", TypeLabel(value).c_str());
        type->Refresh();
    }

    if (UIComp* flags =
            MakeComp(this, UICOMP_TEXTBOX, String::Format("value_%d_flags", row), "EditorSmallTextbox", marker)) {
        PlaceInColumn(flags, GetComp("TitleFlags"), 0.8f);
        UICompTextbox* textbox = static_cast<UICompTextbox*>(flags);
        textbox->SetTextboxWidth(static_cast<int32_t>(kFlagsWidth));
        textbox->SetText("%s", FlagsLabel(value->flags).c_str());
        flags->interactive = true;
        screens.SetCompEnabled(flags, true);
        flags->Refresh();
    }

    const float value_width = has_templates ? kValueWidthWithTemplates : kValueWidth;
    const String value_name = String::Format("value_%d_value", row);
    const UIComp* value_title = GetComp("TitleValue");
    switch (GetKeyValueEditorValueKind(value->GetType())) {
        case KEY_VALUE_EDITOR_VALUE_BUTTON:
            if (UIComp* button = MakeComp(this, UICOMP_BUTTON, value_name, "EditorSmallButton", marker)) {
                PlaceInColumn(button, value_title, kButtonScale);
                button->SetSize(value_width / kButtonScale, 0.0f);
                SetButtonTextScale(button, kButtonTextScale);
                static_cast<UICompButton*>(button)->SetText("%s", GetKeyValueEditorButtonText(value).c_str());
                screens.SetCompEnabled(button, allow_values);
                button->Refresh();
            }
            break;
        case KEY_VALUE_EDITOR_VALUE_EDITBOX:
            if (UIComp* field = MakeComp(this, UICOMP_EDITBOX, value_name, "EditorEditboxWide", marker)) {
                PlaceInColumn(field, value_title, 1.0f);
                DressEditbox(field);
                SetProperty(field, "editbox.accepts_everything", "true");
                field->SetSize(value_width, kFieldHeight);
                UICompEditbox* editbox = static_cast<UICompEditbox*>(field);
                editbox->max_chars = kValueMaxChars;
                const String text = value->ToString();
                char* escaped = text.IsEmpty() ? nullptr : EscapeString(text.c_str());
                editbox->SetText("%s", escaped ? escaped : "");
                free(escaped);
                screens.SetCompEnabled(field, allow_values);
                field->Refresh();
            }
            break;
        case KEY_VALUE_EDITOR_VALUE_CHECKBOX:
            if (UIComp* check = MakeComp(this, UICOMP_CHECKBOX, value_name, "EditorCheckbox", marker)) {
                PlaceInColumn(check, value_title, 0.8f);
                GiveEditorBoxLook(check, "0.75");
                UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(check);
                const bool on = static_cast<const KeyValueBoolean*>(value)->value;
                checkbox->toggle_value_on_click = false;
                checkbox->state = on ? 1 : 0;
                checkbox->SetText("%s", on ? "true" : "false");
                screens.SetCompEnabled(check, allow_values);
                check->Refresh();
            }
            break;
        default:
            break;
    }

    if (allow_keys && allow_values) {
        if (UIComp* remove = MakeComp(this, UICOMP_BUTTON, String::Format("value_%d_delete", row),
                                      "EditorSmallSquareButton", marker)) {
            PlaceInColumn(remove, GetComp("TitleDelete"), 0.75f);
            remove->SetSize(kSquareButtonSide, kSquareButtonSide);
            static_cast<UICompButton*>(remove)->SetText("%s", "X");
            remove->Refresh();
        }
    }
    if (allow_values && FindTemplate(value->GetName(), value->GetType())) {
        if (UIComp* pick = MakeComp(this, UICOMP_BUTTON, String::Format("value_%d_template_pick", row),
                                    "EditorSmallSquareButton", marker)) {
            PlaceInColumn(pick, GetComp("TitleTemplatePick"), 0.75f);
            pick->SetSize(kSquareButtonSide, kSquareButtonSide);
            static_cast<UICompButton*>(pick)->SetText("%s", "Pick");
            pick->Refresh();
        }
    }
}

void ScreenKeyValueStoreEditor::ApplyRowEdits() {
    if (!store) return;
    ScreenManager& screens = Screens();
    for (int row = 0; row < store->GetCount(); row++) {
        KeyValue* value = store->GetKeyValueAt(row);
        if (!value) continue;
        UIComp* id = GetComp(String::Format("value_%d_id", row).c_str());
        if (id) {
            String text = screens.GetCompText(id, "");
            if (text.IsEmpty()) {
                text.AssignFormat("id_%d",
                                  static_cast<int>(FrameworkServices::Instance().random_generator() & 0x7fffffff));
                if (id->type == UICOMP_EDITBOX) static_cast<UICompEditbox*>(id)->SetText("%s", text.c_str());
            }
            const String key = KeyValue::MakeKeyName(text.c_str());
            const KeyValue* holder = store->FindKeyValue(key.c_str());
            if (holder && holder != value) {
                // Two values under one key would leave the second unreachable by key.
                refused_key_row = row;
                SetTint(id, kRefused);
            } else {
                if (!value->GetName() || strcmp(value->GetName(), key.c_str()) != 0) value->SetName(key.c_str());
                if (refused_key_row == row) refused_key_row = -1;
                SetTint(id, kWhite);
            }
        }
        if (!IsEditboxKind(value->GetType())) continue;
        UIComp* field = GetComp(String::Format("value_%d_value", row).c_str());
        if (!field) continue;
        const String text = screens.GetCompText(field, "");
        if (text.IsEmpty()) {
            value->FromString(nullptr);
        } else {
            char* plain = UnescapeString(text.c_str());
            value->FromString(plain ? plain : text.c_str());
            free(plain);
        }
        SetTint(field, kWhite);
    }
}

Array<KeyValue*> ScreenKeyValueStoreEditor::GetSelectedValues() const {
    Array<KeyValue*> selected;
    const Array<uint8_t>& selection = KeyValueEditorSelection();
    for (int row = 0; store && row < store->GetCount() && row < selection.Count(); row++) {
        if (selection[row]) selected.Add(store->GetKeyValueAt(row));
    }
    return selected;
}

void ScreenKeyValueStoreEditor::SetupKeyEditbox(UICompEditbox* editbox) {
    if (!editbox || !store) return;
    String suffix;
    const int row = GetRowIndex(editbox->name.c_str(), &suffix);
    if (row < 0 || row >= store->GetCount() || strcmp(suffix.c_str(), "id") != 0) return;
    const KeyValue* value = store->GetKeyValueAt(row);
    editbox->enable_autocompletion = true;
    editbox->ClearAutocompletion();
    const Array<String> names = KeyValue::GetKeyNames(value->GetType());
    for (const String& name : names) editbox->completion_list.Add(name);
}
