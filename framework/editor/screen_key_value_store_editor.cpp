// The key-value store editor: its levels, loading, entering and leaving, the messages and
// pointers the openers and pickers send, the panel's fade, the keyboard, and the key-value
// templates (file and registered ones).
#include "framework/editor/screen_key_value_store_editor.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const float kFadeSpeed = 4.0f;
const float kPanelFadeSpeed = 4.0f;
const int kKeyReturn = 13;
const int kKeyControl = 17;
const int kKeyN = 78;
const float kPending[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const char* const kTemplatesFile = "editor/editor.xml";
const char* const kTemplatesArray = "key_value_templates";

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// "1", "true", "TRUE" and a missing value are on; any other text is off.
// The value types whose text is numbers only, which the arrow keys step.
bool IsSteppedKind(int32_t type) {
    return type == KEY_VALUE_TYPE_FLOAT || type == KEY_VALUE_TYPE_INTEGER || type == KEY_VALUE_TYPE_FLOAT2 ||
           type == KEY_VALUE_TYPE_FLOAT3 || type == KEY_VALUE_TYPE_QUATERNION;
}

bool IsOn(const char* value) { return !value || Is(value, "1") || Is(value, "true") || Is(value, "TRUE"); }

// The text without leading and trailing blanks, tabs, line feeds and carriage returns.
String Trimmed(const char* text) {
    if (!text) return String();
    const char* start = text;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r') start++;
    const char* end = start + strlen(start);
    while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) end--;
    return String(start).Substring(0, static_cast<int>(end - start));
}

}  // namespace

KeyValueStore& KeyValueEditorClipboard() {
    static KeyValueStore clipboard;
    return clipboard;
}

Array<uint8_t>& KeyValueEditorSelection() {
    static Array<uint8_t> selection;
    return selection;
}

bool& KeyValueEditorSelectAll() {
    static bool select_all = false;
    return select_all;
}

// ---- Construction and templates ----

ScreenKeyValueStoreEditor::ScreenKeyValueStoreEditor() { SetName(kName); }

ScreenKeyValueStoreEditor::~ScreenKeyValueStoreEditor() {
    for (KeyValueTemplate* file_template : templates) delete file_template;
    templates.Clear();
}

ScreenKeyValueStoreEditorSublevel::ScreenKeyValueStoreEditorSublevel(const char* level_name) { SetName(level_name); }

bool ScreenKeyValueStoreEditorSublevel::OnLoad() {
    // Every level loads the first level's UI file (the base loads it by that name, so the
    // level's own name, which the main thread may be looking up meanwhile, never changes).
    return ScreenKeyValueStoreEditor::OnLoad();
}

void ScreenKeyValueStoreEditor::LoadFileTemplates() {
    const DMArray* array = DataManager::GetProgramInstance().GetArray(kTemplatesFile, kTemplatesArray);
    if (!array) return;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node || !node->GetId()) continue;
        KeyValueStore values;
        values.ReadFromNode(node);
        if (KeyValueTemplate* made = MakeKeyValueTemplate(node->GetId(), &values)) templates.Add(made);
    }
}

Array<const KeyValueTemplate*> ScreenKeyValueStoreEditor::GetTemplates() const {
    Array<const KeyValueTemplate*> offered;
    for (const KeyValueTemplate* file_template : templates) offered.Add(file_template);
    // Registered templates serve the first level only.
    if (Is(GetName(), kName)) {
        for (const KeyValueTemplate* registered : GetRegisteredKeyValueTemplates()) offered.Add(registered);
    }
    return offered;
}

const KeyValueTemplate* ScreenKeyValueStoreEditor::FindTemplate(const char* template_name, int32_t type) const {
    if (!template_name) return nullptr;
    for (const KeyValueTemplate* offered : GetTemplates()) {
        if (offered->type == type && Is(offered->name.c_str(), template_name)) return offered;
    }
    return nullptr;
}

// ---- Life cycle ----

bool ScreenKeyValueStoreEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUIFromFile(String::Format("editor/ui/%s.xml", kName).c_str());
    selector_navigation_off = true;
    current_value = nullptr;
    enter_speed = kFadeSpeed;
    leave_speed = kFadeSpeed;
    LoadFileTemplates();
    return true;
}

void ScreenKeyValueStoreEditor::OnUnload() {
    for (KeyValueTemplate* file_template : templates) delete file_template;
    templates.Clear();
}

void ScreenKeyValueStoreEditor::OnEnter() {
    KeyValueEditorSelectAll() = false;
    KeyValueEditorSelection().Clear();
    refused_key_row = -1;
    RebuildRows();
    current_value = nullptr;
    reference_value = nullptr;
    const Screen* below = Screens().GetScreenFromTop(1);
    Screens().SetCompVisible(GetComp("Add_STAGE_OBJECT_REFERENCE"),
                             below && strncmp(below->GetName(), "StageEditor", strlen("StageEditor")) == 0);
    if (stage_object) {
        CheckStageObjectReferences();
        ValidateStageObject();
    }
}

void ScreenKeyValueStoreEditor::OnLeave() {
    ApplyRowEdits();
    if (caller_screen && !return_message.IsEmpty()) {
        Screens().SendScreenMessage(caller_screen, return_message.c_str(), nullptr);
    }
    if (stage_object) {
        CheckStageObjectReferences();
        ValidateStageObject();
        if (stage_object->IsType(SO_TYPE_ACTOR)) {
            SOActor* actor = static_cast<SOActor*>(stage_object);
            ActorType* type = actor->GetActorType();
            if (type && type->ai) type->ai->OnActorKeyValuesEdited(actor);
        }
    }
    stage_object = nullptr;
    reference_object = nullptr;
    usage.Assign("");
    refused_key_row = -1;
}

void ScreenKeyValueStoreEditor::OnBackAction() { Screens().PopScreen(this, true); }

void ScreenKeyValueStoreEditor::CheckStageObjectReferences() {
    if (store && stage_object) store->CheckStageObjectReferenceChunks(stage_object);
}

void ScreenKeyValueStoreEditor::ValidateStageObject() {
    // The delegate's answer is not used here: the editor only gives it the chance to report.
    if (CobaltfernDelegate* active = FrameworkServices::Instance().GetActiveDelegate()) {
        active->ValidateStageObject(stage_object);
    }
}

void ScreenKeyValueStoreEditor::OnUpdate(float dt) {
    (void)dt;
    if (rebuild_pending) RebuildRows();
    ScreenManager& screens = Screens();
    const Screen* top = screens.GetScreenFromTop(0);
    const char* top_name = top ? top->GetName() : "";
    const bool visible = top == this || Is(top_name, "EditorValueSelector") || Is(top_name, "FilePicker") ||
                         strstr(top_name, "Popup") != nullptr;
    UIComp* panel = GetComp("panel");
    screens.FadeCompVisible(panel, visible);
    screens.FadeCompVisible(GetComp("fader"), visible);
    if (panel) {
        panel->visibility_animation_time_multiplier = kPanelFadeSpeed;
        const float f = panel->visibility_value;
        panel->position_offset_y = 0.5f * (1.0f - cosf((1.0f - f) * static_cast<float>(M_PI) / 2.0f));
    }
    screens.SetCompText(GetComp("PasteKeyValues"), "Paste From Clipboard (%s)",
                        KeyValueEditorClipboard().GetSummaryText(20).c_str());
    screens.SetCompText(GetComp("CopyKeyValues"), "Copy Selected Values (%d)", GetSelectedValues().Count());
}

void ScreenKeyValueStoreEditor::OnBecomingTop() { RebuildRows(); }

void ScreenKeyValueStoreEditor::OnEditboxChanged(UICompEditbox* editbox) {
    if (rebuilding || !editbox || GetRowIndex(editbox->name.c_str(), nullptr) < 0) return;
    for (int i = 0; i < 4; i++) editbox->color[i] = kPending[i];
}

void ScreenKeyValueStoreEditor::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (rebuilding || !comp || comp->type != UICOMP_EDITBOX || comp->screen != this) return;
    String suffix;
    const int row = GetRowIndex(comp->name.c_str(), &suffix);
    if (row < 0) return;
    ApplyRowEdits();
    if (!Is(suffix.c_str(), "id")) return;
    // A key renamed to a template's name gets its Pick button, one renamed away loses it.
    const String typed = Screens().GetCompText(comp, "");
    bool names_template = false;
    for (const KeyValueTemplate* offered : GetTemplates()) {
        if (Is(offered->name.c_str(), typed.c_str())) names_template = true;
    }
    if (names_template || GetComp(String::Format("value_%d_template_pick", row).c_str())) rebuild_pending = true;
}

bool ScreenKeyValueStoreEditor::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    // Up and Down step the number under the caret of a numeric value's box, which lands at once.
    if (const UIComp* focus = Screens().pointers[0].focus) {
        String suffix;
        const int row =
            focus->type == UICOMP_EDITBOX && focus->screen == this ? GetRowIndex(focus->name.c_str(), &suffix) : -1;
        const KeyValue* value = store && row >= 0 ? store->GetKeyValueAt(row) : nullptr;
        if (value && Is(suffix.c_str(), "value") && IsSteppedKind(value->GetType()) &&
            StepFocusedValueBox(this, event)) {
            ApplyRowEdits();
            return true;
        }
    }
    const int32_t key = event->key.key;
    const bool control = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyControl) != 0;
    if (key == kKeyN && control) {
        if (UIComp* add = GetComp("AddValue")) return OnClick(add);
        return false;
    }
    if (key == kKeyReturn) {
        const UIComp* focus = Screens().pointers[0].focus;
        const bool typing = focus && focus->type == UICOMP_EDITBOX && static_cast<const UICompEditbox*>(focus)->editing;
        if (!typing) {
            ApplyRowEdits();
            RebuildRows();
        }
    }
    return false;
}

// ---- Messages ----

void ScreenKeyValueStoreEditor::ApplyToCurrentValue(const char* text) {
    if (current_value) current_value->FromString(text);
}

void ScreenKeyValueStoreEditor::OnScreenMessage(const char* key, const char* value) {
    ScreenManager& screens = Screens();
    if (Is(key, "HelpText")) {
        screens.SetCompText(GetComp("HelpText"), "%s", value ? value : "");
    } else if (Is(key, "ReturnMessage")) {
        return_message.Assign(value ? value : "");
    } else if (Is(key, "AllowAddingAndEditingKeys")) {
        allow_keys = IsOn(value);
    } else if (Is(key, "AllowEditingValues")) {
        allow_values = IsOn(value);
    } else if (Is(key, "Usage")) {
        usage.Assign(value ? value : "");
    } else if (Is(key, "AddNewKeyValue")) {
        AddNewKeyValue(value);
    } else if (Is(key, "SelectStageObjectReference")) {
        Stage* stage = Stage::GetActive();
        StageObject* picked = stage && value ? stage->GetStageObjectByHandleIndex(atoi(value)) : nullptr;
        if (reference_value && reference_value->GetType() == KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) {
            static_cast<KeyValueStageObjectReference*>(reference_value)->SetStageObject(picked);
        }
        if (store && picked) store->CheckStageObjectReferenceChunks(picked);
        RebuildRows();
    } else if (Is(key, "SetKeyValuePosition") || Is(key, "SetKeyValueTransform") || Is(key, "EditKeyValuePath") ||
               Is(key, "EditColor") || Is(key, "EditValueAnswer")) {
        ApplyToCurrentValue(value);
        RebuildRows();
    } else if (Is(key, "EditScript")) {
        const String script = Trimmed(value);
        ApplyToCurrentValue(script.IsEmpty() ? nullptr : script.c_str());
        RebuildRows();
    } else if (Is(key, "EditFlags")) {
        if (current_value) current_value->SetFlagsFromString(value);
        RebuildRows();
    } else if (Is(key, "UpdateKeyValues")) {
        RebuildRows();
    } else if (Is(key, "SelectedValue")) {
        if (!current_value) return;
        // Sounds are named without their file's extension; every other text is kept whole.
        if (current_value->GetType() == KEY_VALUE_TYPE_SOUND && value) {
            const String sound = DR_Audio_SoundNameOfFile(value);
            current_value->FromString(sound.c_str());
        } else {
            current_value->FromString(value);
        }
        RebuildRows();
        current_value = nullptr;
    }
}

void ScreenKeyValueStoreEditor::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "KeyValueStore")) {
        store = static_cast<KeyValueStore*>(value);
        stage_object = nullptr;
    } else if (Is(key, "StageObject")) {
        stage_object = static_cast<StageObject*>(value);
        store = stage_object ? &stage_object->key_values : nullptr;
        CheckStageObjectReferences();
    } else if (Is(key, "StageObjectForReference")) {
        reference_object = static_cast<StageObject*>(value);
    } else if (Is(key, "CallerScreen")) {
        caller_screen = static_cast<Screen*>(value);
    } else if (Is(key, "PasteValuesToKVSptr")) {
        if (KeyValueStore* target = static_cast<KeyValueStore*>(value)) target->MergeFrom(&KeyValueEditorClipboard());
    }
}
