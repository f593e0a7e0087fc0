// The selection filter screen: the type checkboxes it makes, the texts and square size it
// carries between its fields and the editor, the switches and the letter keys.
#include "framework/editor/screen_editor_stage_object_selection_filters.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/core/string.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const char* const kTypePrefix = "SO_";
const char* const kTogglePrefix = "Toggle:";
// The longest setting name a "Toggle:" checkbox may carry.
const size_t kMaxSettingName = 2047;

// The letter keys and the types they toggle; F closes the screen.
const struct {
    int key;
    int32_t type;
} kTypeKeys[] = {
    {'A', SO_TYPE_ACTOR},  {'C', SO_TYPE_CAMERA},           {'D', SO_TYPE_DECAL},        {'L', SO_TYPE_LIGHT},
    {'M', SO_TYPE_MARKER}, {'P', SO_TYPE_PARTICLE_EMITTER}, {'S', SO_TYPE_SOUND_SOURCE},
};
const int kCloseKey = 'F';

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

StageEditorSelection* EditorSelection() {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    return editor ? &editor->GetSelection() : nullptr;
}

String TypeCheckboxName(int32_t type) { return String::Format("%s%s", kTypePrefix, StageObject::TypeToString(type)); }

}  // namespace

ScreenEditorStageObjectSelectionFilters::ScreenEditorStageObjectSelectionFilters() { SetName(kName); }

bool ScreenEditorStageObjectSelectionFilters::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    selector_navigation_off = true;
    LoadUI("editor/ui");
    if (!ui_set) return true;

    ScreenManager& screens = Screens();
    // Making a component focuses it and picks it in the designer; neither is wanted here.
    UIComp* const focus = screens.pointers[0].focus;
    UIComp* const designer_selected = screens.designer_selected;
    UIComp* const aligner = GetComp("CheckboxAligner");
    UIComp* const checkbox_template = screens.GetTemplate("EditorCheckbox");
    const StageEditorSelection* selection = EditorSelection();
    for (int32_t type = 1; type <= 7; type++) {
        const String name = TypeCheckboxName(type);
        if (GetComp(name.c_str())) continue;
        UIComp* comp = screens.CreateComponent(UICOMP_CHECKBOX, 0.0f, 0.0f, this);
        if (!comp) continue;
        if (checkbox_template) screens.ChangeComponentInheritTemplate(comp, checkbox_template);
        comp->name = name;
        comp->UpdateNameHash();
        comp->SetPropertyValueFromString("save_to_ui_xml", "false");
        if (aligner) comp->SetParent(aligner);
        comp->SetAlign(UI_ALIGN_VCENTER);
        comp->SetPropertyValueFromString("checkbox.toggle_value_on_click", "true");
        comp->SetPropertyValueFromString("localize", "false");
        UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(comp);
        checkbox->SetText("%s", StageObject::TypeToString(type));
        screens.SetCheckboxValue(comp, selection ? selection->type_filters[type] : true);
        comp->Refresh();
    }
    screens.pointers[0].focus = focus;
    screens.designer_selected = designer_selected;
    return true;
}

void ScreenEditorStageObjectSelectionFilters::OnEnter() {
    enter_speed = 10.0f;
    leave_speed = 10.0f;
    ScreenManager& screens = Screens();
    const KeyValueStore& settings = FrameworkServices::Instance().settings;
    for (int i = 0; i < settings.GetCount(); i++) {
        const KeyValue* value = settings.GetKeyValueAt(i);
        if (!value || value->GetType() != KEY_VALUE_TYPE_BOOLEAN || !value->GetName()) continue;
        UIComp* toggle = GetComp(String::Format("%s%s", kTogglePrefix, value->GetName()).c_str());
        if (toggle) screens.SetCheckboxValue(toggle, static_cast<const KeyValueBoolean*>(value)->value);
    }
    screens.SetCompText(GetComp("GroundGridSquareSize"), "%d", g_stage_editor_grid_square_size);
    const StageEditorSelection* selection = EditorSelection();
    screens.SetCompText(GetComp("SelectionAcceptFilter"), "%s", selection ? selection->include_filter.c_str() : "");
    screens.SetCompText(GetComp("SelectionDenyFilter"), "%s", selection ? selection->exclude_filter.c_str() : "");
}

int32_t ScreenEditorStageObjectSelectionFilters::ClampSquareSize(const char* text) {
    const long size = text ? strtol(text, nullptr, 10) : 0;
    if (size > kMaxSquareSize) return kMaxSquareSize;
    if (size < 2) return 1;
    return static_cast<int32_t>(size);
}

void ScreenEditorStageObjectSelectionFilters::OnUpdate(float dt) {
    (void)dt;
    const UICompEditbox* field = GetComp<UICompEditbox>("GroundGridSquareSize");
    g_stage_editor_grid_square_size = ClampSquareSize(field ? field->text.c_str() : nullptr);
}

void ScreenEditorStageObjectSelectionFilters::ReadFilterTexts() {
    StageEditorSelection* selection = EditorSelection();
    if (!selection) return;
    const UICompEditbox* accept = GetComp<UICompEditbox>("SelectionAcceptFilter");
    const UICompEditbox* deny = GetComp<UICompEditbox>("SelectionDenyFilter");
    selection->include_filter = accept ? accept->text.c_str() : "";
    selection->exclude_filter = deny ? deny->text.c_str() : "";
}

void ScreenEditorStageObjectSelectionFilters::OnLeave() { ReadFilterTexts(); }

void ScreenEditorStageObjectSelectionFilters::OnBackAction() { Screens().PopScreen(this); }

UICompCheckbox* ScreenEditorStageObjectSelectionFilters::GetTypeCheckbox(int32_t type) const {
    if (type < 1 || type > 7) return nullptr;
    return GetComp<UICompCheckbox>(TypeCheckboxName(type).c_str());
}

void ScreenEditorStageObjectSelectionFilters::SetTypeFilter(int32_t type, bool on) {
    if (type < 1 || type > 7) return;
    if (StageEditorSelection* selection = EditorSelection()) selection->type_filters[type] = on;
    if (UICompCheckbox* checkbox = GetTypeCheckbox(type)) Screens().SetCheckboxValue(checkbox, on);
}

bool ScreenEditorStageObjectSelectionFilters::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    ScreenManager& screens = Screens();
    const char* name = comp->name.text;
    if (StartsWith(name, kTypePrefix)) {
        const int32_t type = StageObject::TypeFromString(name + strlen(kTypePrefix));
        // An unknown name gives type 0, which no object has.
        if (StageEditorSelection* selection = EditorSelection()) {
            selection->type_filters[type] = screens.GetCheckboxValue(comp, false);
        }
    } else if (StartsWith(name, kTogglePrefix)) {
        const char* start = name + strlen(kTogglePrefix);
        const char* end = strchr(start, ':');
        size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        if (length > kMaxSettingName) length = kMaxSettingName;
        const String setting = String::Format("%.*s", static_cast<int>(length), start);
        KeyValueBoolean* value = FrameworkServices::Instance().settings.FindKeyValueBoolean(setting.c_str());
        if (value) value->value = screens.GetCheckboxValue(comp, false);
    } else if (Named(comp, "Back") || Named(comp, "fader")) {
        screens.PopScreen(this);
    } else if (Named(comp, "SelectNone") || Named(comp, "SelectAll")) {
        const bool on = Named(comp, "SelectAll");
        for (int32_t type = 1; type <= 7; type++) {
            if (UICompCheckbox* checkbox = GetTypeCheckbox(type)) screens.SetCheckboxValue(checkbox, on);
            if (StageEditorSelection* selection = EditorSelection()) selection->type_filters[type] = on;
        }
    } else {
        return false;
    }
    return true;
}

bool ScreenEditorStageObjectSelectionFilters::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return true;
    const UIComp* focus = Screens().pointers[0].focus;
    if (focus && focus->type == UICOMP_EDITBOX) {
        ReadFilterTexts();
        return true;
    }
    if (event->key.key == kCloseKey) {
        OnBackAction();
        return true;
    }
    StageEditorSelection* selection = EditorSelection();
    for (const auto& entry : kTypeKeys) {
        if (event->key.key != entry.key) continue;
        SetTypeFilter(entry.type, selection ? !selection->type_filters[entry.type] : false);
    }
    return true;
}
