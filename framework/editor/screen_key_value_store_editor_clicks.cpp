// The key-value store editor's clicks and long presses: the row parts (delete, clone, flags,
// selection, template pick and each value type's picker), the editor's own buttons, adding a
// value by type, copy and paste.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const int kKeyControl = 17;
const char* const kSelectedValue = "SelectedValue";
const char* const kOwnerScript = "function OnNode(so, nkvs)\n{\n}\n";

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

bool ControlHeld() { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyControl) != 0; }

// While the actor type editor is open the stage-only pickers are not offered.
bool InActorTypeEditor() { return Screens().IsNamedScreenInStack("ActorTypeEditor"); }

void ShowNotAvailable() {
    ScreenEditorPopup::Show("Not available", "This feature is not available outside stage editor.", nullptr, nullptr,
                            nullptr, nullptr, nullptr);
}

void PickFile(const char* folder, const char* wildcard) {
    ScreenFilePicker::Show(folder, wildcard, true, kSelectedValue, true);
}

// The engine's text entry asks for the value's new text form; the answer comes back to the
// screen as the message "EditValueAnswer", as the pickers' answers do (none when cancelled).
void PromptForValue(Screen* screen, const KeyValue* value) {
    const String text = value->ToString();
    EditorAskValue("EditValue: Value", text.c_str(),
                   [screen](const char* answer) { Screens().SendScreenMessage(screen, "EditValueAnswer", answer); });
}

Array<String> SplitAtCommas(const String& text) {
    Array<String> parts;
    const char* start = text.c_str();
    while (*start) {
        const char* end = strchr(start, ',');
        const String part = String(start).Substring(0, static_cast<int>(end ? end - start : strlen(start)));
        if (!part.IsEmpty()) parts.Add(part);
        if (!end) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

void ScreenKeyValueStoreEditor::SetRowSelection(int row, bool on) {
    Array<uint8_t>& selection = KeyValueEditorSelection();
    while (selection.Count() <= row) selection.Add(0);
    selection[row] = on ? 1 : 0;
}

bool ScreenKeyValueStoreEditor::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    const char* name = comp->name.text;
    String suffix;
    const int row = GetRowIndex(name, &suffix);
    if (row >= 0 && !suffix.IsEmpty()) {
        OnValueComponentClicked(comp, row, suffix.c_str());
        // A click on an editbox starts typing and a row checkbox shows its own mark; every
        // other row click shows its result at once.
        if (comp->type != UICOMP_EDITBOX && Screens().GetScreenFromTop(0) == this && !strstr(name, "_select")) {
            RebuildRows();
        }
        return true;
    }
    if (Is(name, "Back") || Is(name, "fader")) {
        ApplyRowEdits();
        Screens().PopScreen(this, true);
        return true;
    }
    if (Is(name, "Sort")) {
        if (store) store->SortByKey();
        RebuildRows();
        return true;
    }
    if (Is(name, "AddValue")) {
        std::vector<std::string> names;
        for (int type = KEY_VALUE_TYPE_ACTOR_TYPE; type <= KEY_VALUE_TYPE_TRANSFORM; type++) {
            names.push_back(KeyValue::GetTypeNameOf(type));
        }
        std::sort(names.begin(), names.end());
        Array<String> offered;
        for (const std::string& type_name : names) offered.Add(String(type_name.c_str()));
        ScreenEditorValueSelector::Show("Add New Key Value", this, "AddNewKeyValue", offered, nullptr, false);
        return true;
    }
    if (strncmp(name, "Add_", 4) == 0) {
        AddNewKeyValue(name + 4);
        return true;
    }
    if (Is(name, "SelectAll")) {
        bool& select_all = KeyValueEditorSelectAll();
        select_all = !select_all;
        for (int i = 0; store && i < store->GetCount(); i++) {
            Screens().SetCheckboxValue(GetComp(String::Format("value_%d_select", i).c_str()), select_all);
            SetRowSelection(i, select_all);
        }
        Screens().SetCheckboxValue(comp, select_all);
        return true;
    }
    if (Is(name, "CopyKeyValues")) {
        KeyValueStore& clipboard = KeyValueEditorClipboard();
        clipboard.Clear();
        for (KeyValue* value : GetSelectedValues()) clipboard.AddKeyValue(value->Clone());
        return true;
    }
    if (Is(name, "PasteKeyValues")) {
        if (!allow_keys) {
            Screens().ShowPopup("", "Read-only mode. Can't make changes.", nullptr, nullptr, nullptr);
            return true;
        }
        const KeyValueStore& clipboard = KeyValueEditorClipboard();
        for (int i = 0; store && i < clipboard.GetCount(); i++) {
            const KeyValue* copied = clipboard.GetKeyValueAt(i);
            if (!store->FindKeyValue(copied->GetName())) store->AddKeyValue(copied->Clone());
        }
        RebuildRows();
        return true;
    }
    return false;
}

bool ScreenKeyValueStoreEditor::OnLongPress(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    String suffix;
    const int row = GetRowIndex(comp->name.text, &suffix);
    if (row < 0 || suffix.IsEmpty()) return false;
    OnValueComponentLongPressed(comp, row, suffix.c_str());
    if (comp->type != UICOMP_EDITBOX && Screens().GetScreenFromTop(0) == this) RebuildRows();
    return true;
}

String ScreenKeyValueStoreEditor::GetFreeCloneKey(const KeyValueStore* values, const char* key) {
    const String base = String::Format("%s_clone", key ? key : "");
    String candidate = base;
    for (int n = 2; values && values->FindKeyValue(candidate.c_str()); n++) {
        candidate = String::Format("%s%d", base.c_str(), n);
    }
    return candidate;
}

void ScreenKeyValueStoreEditor::OnValueComponentLongPressed(UIComp* comp, int row, const char* suffix) {
    (void)comp;
    if (!store || !Is(suffix, "delete")) return;
    const KeyValue* value = store->GetKeyValueAt(row);
    if (!value) return;
    // Each clone takes a key of its own, so every value stays reachable by key.
    KeyValue* clone = value->Clone();
    clone->SetName(GetFreeCloneKey(store, value->GetName()).c_str());
    store->AddKeyValue(clone);
}

void ScreenKeyValueStoreEditor::OnValueComponentClicked(UIComp* comp, int row, const char* suffix) {
    if (!store) return;
    KeyValue* value = store->GetKeyValueAt(row);
    if (!value) return;
    if (Is(suffix, "delete")) {
        Array<uint8_t>& selection = KeyValueEditorSelection();
        if (row < selection.Count()) selection.RemoveAt(row);
        if (current_value == value) current_value = nullptr;
        if (reference_value == value) reference_value = nullptr;
        refused_key_row = -1;
        store->DeleteKeyValue(value);
        return;
    }
    ApplyRowEdits();
    if (Is(suffix, "flags")) {
        current_value = value;
        const Array<String> all = SplitAtCommas(KeyValue::GetFlagsString(0xffffffffu));
        const Array<String> own = SplitAtCommas(KeyValue::GetFlagsString(value->flags));
        ScreenEditorTokenSelector::Show("Toggle Flags", this, "EditFlags", all, own);
    } else if (Is(suffix, "template_pick")) {
        OnTemplatePick(value);
    } else if (Is(suffix, "select")) {
        Array<uint8_t>& selection = KeyValueEditorSelection();
        while (selection.Count() < row) selection.Add(0);
        if (selection.Count() == row) {
            selection.Add(1);
        } else {
            selection[row] = selection[row] ? 0 : 1;
        }
        Screens().SetCheckboxValue(comp, selection[row] != 0);
    } else if (Is(suffix, "value")) {
        ClickValue(value);
    }
}

void ScreenKeyValueStoreEditor::OnTemplatePick(KeyValue* value) {
    // The template that earned the row its button: same name and same type.
    const KeyValueTemplate* picked = FindTemplate(value->GetName(), value->GetType());
    if (!picked) return;
    current_value = value;
    ScreenKeyValuePicker::Show(String::Format("Select Value For %s", value->GetName()).c_str(), this, kSelectedValue,
                               &picked->values);
}

void ScreenKeyValueStoreEditor::ClickValue(KeyValue* value) {
    ScreenManager& screens = Screens();
    const char* key = value->GetName() ? value->GetName() : "";
    switch (value->GetType()) {
        case KEY_VALUE_TYPE_ACTOR_TYPE:
            current_value = value;
            PickFile("actors/", "*.xml");
            break;
        case KEY_VALUE_TYPE_BITMAP:
            current_value = value;
            PickFile("", "*.png;*.jpg");
            break;
        case KEY_VALUE_TYPE_BOOLEAN: {
            KeyValueBoolean* boolean = static_cast<KeyValueBoolean*>(value);
            boolean->value = !boolean->value;
            break;
        }
        case KEY_VALUE_TYPE_COLOR: {
            current_value = value;
            const KeyValueColor* color = static_cast<const KeyValueColor*>(value);
            const float initial[4] = {color->red, color->green, color->blue, color->alpha};
            ScreenColorPicker::Show("Pick Color", this, "EditColor", initial, nullptr);
            break;
        }
        case KEY_VALUE_TYPE_COMMAND_WORD:
            ScreenEditorCommandWordSelector::Show(String::Format("Key Value '%s' Command", key).c_str(), this,
                                                  "UpdateKeyValues", static_cast<KeyValueCommandWord*>(value)->command,
                                                  true);
            current_value = value;
            break;
        case KEY_VALUE_TYPE_STRING: {
            if (ControlHeld()) {
                current_value = value;
                PickFile("", "*.*");
            }
            const String text = value->ToString();
            if (strchr(text.c_str(), '\n')) {
                current_value = value;
                ScreenCodeEditor::Show(String::Format("Edit String '%s'", key).c_str(), text.c_str(), this,
                                       kSelectedValue, false);
            }
            break;
        }
        case KEY_VALUE_TYPE_PARTICLE_EFFECT:
            current_value = value;
            PickFile("effects/", "*.xml");
            break;
        case KEY_VALUE_TYPE_PATH: {
            if (InActorTypeEditor()) {
                ShowNotAvailable();
                break;
            }
            Screen* path_editor = Screen::GetScreen("StageEditorEditPath");
            if (!path_editor) break;
            StageObject* owner = reference_object ? reference_object : stage_object;
            screens.SendScreenMessage(path_editor, "ReturnMessageKey", "EditKeyValuePathNotUsed");
            screens.SendScreenMessage(path_editor, "Message", "Edit Path");
            screens.SendScreenPointer(path_editor, "Owner", owner);
            const ActorType* owner_type =
                owner && owner->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(owner)->GetActorType() : nullptr;
            if (owner_type && &owner_type->custom_key_values == store) {
                screens.SendScreenPointer(path_editor, "KeyValuePath", value);
            } else {
                screens.SendScreenMessage(path_editor, "SetupFromOwnerKeyValues", key);
            }
            screens.PushScreen(path_editor);
            break;
        }
        case KEY_VALUE_TYPE_POSITION:
        case KEY_VALUE_TYPE_TRANSFORM: {
            const bool transform = value->GetType() == KEY_VALUE_TYPE_TRANSFORM;
            if (InActorTypeEditor()) {
                current_value = value;
                PromptForValue(this, value);
                break;
            }
            Screen* set_position = Screen::GetScreen("StageEditorSetPosition");
            if (!set_position) break;
            const String text = value->ToString();
            screens.SendScreenMessage(set_position, "Mode", transform ? "SetTransform" : "SetPosition");
            screens.SendScreenMessage(set_position, "ReturnMessageKey",
                                      transform ? "SetKeyValueTransform" : "SetKeyValuePosition");
            screens.SendScreenMessage(set_position, "Message",
                                      transform ? "Set key value transform" : "Set key value position");
            screens.SendScreenMessage(set_position, "Value", text.c_str());
            if (transform) {
                screens.SendScreenPointer(set_position, "StageObjectRelativeTo",
                                          reference_object ? reference_object : stage_object);
            }
            screens.PushScreen(set_position);
            current_value = value;
            break;
        }
        case KEY_VALUE_TYPE_SCRIPT: {
            String script = value->ToString();
            if (script.IsEmpty() && (Is(usage.c_str(), "CAMERA_PATH") || Is(usage.c_str(), "MOVE_ROUTE"))) {
                value->FromString(kOwnerScript);
                script = value->ToString();
            }
            ScreenCodeEditor::Show(String::Format("Key Value '%s' Script", key).c_str(), script.c_str(), this,
                                   "EditScript", true);
            current_value = value;
            break;
        }
        case KEY_VALUE_TYPE_SOUND:
            current_value = value;
            PickFile("", "*.wav;*.ogg;*.mp3");
            break;
        case KEY_VALUE_TYPE_STAGE:
            current_value = value;
            PickFile("stages/", "*.xml;*.stage");
            break;
        case KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE: {
            if (InActorTypeEditor()) {
                ShowNotAvailable();
                break;
            }
            Screen* select = Screen::GetScreen("StageEditorSelectStageObject");
            if (!select) break;
            screens.SendScreenMessage(select, "ReturnMessageKey", "SelectStageObjectReference");
            screens.SendScreenMessage(select, "Message", "Select stage object reference.");
            screens.PushScreen(select);
            reference_value = value;
            break;
        }
        case KEY_VALUE_TYPE_MODEL:
            current_value = value;
            PickFile("models/", "*.model");
            break;
        case KEY_VALUE_TYPE_FILE: {
            current_value = value;
            const String path = value->ToString();
            const bool exists = !path.IsEmpty() && dr && dr->fs && dr->fs->DR_FileSystem_FileExists &&
                                dr->fs->DR_FileSystem_FileExists(path.c_str());
            if (ControlHeld() && exists) {
                ScreenCodeEditor::ShowFile(path.c_str(), path.c_str(), this, "EditedExternalScriptFile");
            } else {
                PickFile("", "*.*");
            }
            break;
        }
        case KEY_VALUE_TYPE_TAGS:
            current_value = value;
            ScreenEditorTagSelector::Show("Tags", this, "UpdateKeyValues", &static_cast<KeyValueTags*>(value)->tags);
            break;
        case KEY_VALUE_TYPE_KEY_VALUE_STORE:
            current_value = value;
            editor_entry_points::OpenKeyValueStoreEditor(static_cast<KeyValueKeyValueStore*>(value)->store, nullptr,
                                                         "UpdateKeyValues", true, true);
            break;
        default:
            break;
    }
}

void ScreenKeyValueStoreEditor::AddNewKeyValue(const char* type_name) {
    const KeyValueType type = KeyValue::GetTypeFromName(type_name);
    if (type == KEY_VALUE_TYPE_INVALID || !store) return;
    static int counter = 0;
    String key;
    do {
        key = String::Format("new_%d", counter++);
    } while (store->FindKeyValue(key.c_str()));
    KeyValue* added = store->CreateKeyValue(key.c_str(), type, "");
    if (!added) return;
    added->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
    if (type == KEY_VALUE_TYPE_BOOLEAN) static_cast<KeyValueBoolean*>(added)->value = true;
    RebuildRows();
    UIComp* key_box = GetComp(String::Format("value_%d_id", store->GetCount() - 1).c_str());
    if (key_box && key_box->type == UICOMP_EDITBOX) {
        Screens().SetKeyboardFocusComp(key_box);
        UICompEditbox* editbox = static_cast<UICompEditbox*>(key_box);
        editbox->editing = true;
        editbox->SelectAll();
    }
}
