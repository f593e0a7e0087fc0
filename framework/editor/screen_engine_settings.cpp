// The engine settings screen: the setting rows and their write-back, the name filter, the
// screen filter chain's list and buttons, and the keyboard.
#include "framework/editor/screen_engine_settings.h"

#include <cctype>
#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/screen_filter_base.h"
#include "framework/render/screen_filter_chain.h"
#include "framework/render/shader_effect.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

const int kKeyEscape = 27;
const int kKeyDown = 40;
const char* const kFilterBox = "Filter";
const char* const kFilterList = "ScreenFilters";
const char* const kAligner = "setting_aligner";
const char* const kBooleanPrefix = "BOOLEAN_";
const char* const kTitlePrefix = "title_";
const char* const kDetailPrefix = "Detail_";
const char* const kAddFilterKey = "AddScreenFilter";
const char* const kScreenFiltersFile = "screen-filters.xml";
const float kTitleX = 1.05f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }
KeyValueStore& Settings() { return Framework().settings; }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
// The text after the prefix when text starts with it, else null.
const char* After(const char* text, const char* prefix) {
    const size_t n = strlen(prefix);
    return text && strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

bool HasEditboxRow(KeyValueType type) {
    return type == KEY_VALUE_TYPE_FLOAT || type == KEY_VALUE_TYPE_INTEGER || type == KEY_VALUE_TYPE_STRING;
}

// The setting of the row component named "<prefix><key>" for the editbox prefixes; null for
// other names.
const char* EditboxRowKey(const char* name) {
    for (const char* prefix : {"FLOAT_", "INTEGER_", "STRING_"}) {
        if (const char* key = After(name, prefix)) return key;
    }
    return nullptr;
}

// The component of that name and kind on the screen, made at the screen's origin when missing.
UIComp* FindOrCreate(Screen* screen, int32_t kind, const String& name) {
    ScreenManager& screens = Screens();
    UIComp* comp = screen->GetComp(name.c_str());
    if (comp && comp->type != kind) return nullptr;
    if (!comp) {
        comp = screens.CreateComponent(kind, 0.0f, 0.0f, screen);
        if (!comp) return nullptr;
        comp->name = name;
        comp->UpdateNameHash();
    }
    comp->save_to_ui_xml = false;
    return comp;
}

void Inherit(UIComp* comp, const char* template_name) {
    ScreenManager& screens = Screens();
    if (UIComp* template_comp = screens.GetTemplate(template_name))
        screens.ChangeComponentInheritTemplate(comp, template_comp);
}

void PlaceRow(UIComp* comp, UIComp* parent) {
    if (parent) comp->SetParent(parent);
    comp->SetAlign(UI_ALIGN_VCENTER);
    comp->SetLocalize(false);
}

void CreateBooleanRow(Screen* screen, const KeyValue* value, UIComp* aligner) {
    UIComp* comp = FindOrCreate(screen, UICOMP_CHECKBOX, String::Format("%s%s", kBooleanPrefix, value->GetName()));
    if (!comp) return;
    UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(comp);
    checkbox->state = 1;
    checkbox->toggle_value_on_click = true;
    Inherit(comp, "EditorCheckbox");
    checkbox->toggle_value_on_click = true;
    PlaceRow(comp, aligner);
    checkbox->SetText("%s", value->GetName());
    comp->Refresh();
}

void CreateEditboxRow(Screen* screen, const KeyValue* value, UIComp* aligner) {
    const String name = String::Format("%s_%s", value->GetTypeName(), value->GetName());
    UIComp* comp = FindOrCreate(screen, UICOMP_EDITBOX, name);
    if (!comp) return;
    UICompEditbox* editbox = static_cast<UICompEditbox*>(comp);
    const String text = value->ToString();
    editbox->SetText("%s", text.c_str());
    Inherit(comp, "EditorEditboxShort");
    PlaceRow(comp, aligner);
    comp->Refresh();

    UIComp* title = FindOrCreate(screen, UICOMP_TEXTBOX, String::Format("%s%s", kTitlePrefix, name.c_str()));
    if (!title) return;
    title->SetLocalize(false);
    Inherit(title, "EditorSmallTextbox");
    static_cast<UICompTextbox*>(title)->SetText("%s", value->GetName());
    title->position_x = kTitleX;
    title->save_to_ui_xml = false;
    title->SetParent(comp);
    title->SetAlign(UI_ALIGN_VCENTER);
    title->Refresh();
}

// Every active pointer hovers the component (a plain hover, not only the selector cursors').
void HoverWithEveryPointer(UIComp* comp) {
    ScreenManager& screens = Screens();
    for (ScreenPointer& pointer : screens.pointers) {
        if (pointer.active) screens.SetHoverComp(&pointer, comp);
    }
}

void InsertFilter(Array<CobaltfernFilter*>* chain, int at, CobaltfernFilter* filter) {
    chain->Add(filter);
    for (int i = chain->Count() - 1; i > at; i--) (*chain)[i] = (*chain)[i - 1];
    (*chain)[at] = filter;
}

}  // namespace

ScreenEngineSettings::ScreenEngineSettings() { SetName(kName); }

bool ScreenEngineSettings::OnLoad() {
    Framework().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    return true;
}

void ScreenEngineSettings::OnUpdate(float) {
    const UICompEditbox* filter = GetComp<UICompEditbox>(kFilterBox);
    ApplyNameFilter(filter ? filter->text.c_str() : "");
}

void ScreenEngineSettings::ApplyNameFilter(const char* text) {
    if (!ui_set) return;
    const bool all = !text || !*text;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (!comp || comp->save_to_ui_xml) continue;
        const bool shown = all || (comp->name.text && strstr(comp->name.text, text));
        if (comp->IsVisible() != shown) Screens().SetCompVisible(comp, shown);
    }
}

void ScreenEngineSettings::OnEnter() {
    RebuildFilterList();
    CreateRows();
    RefreshCheckboxes();
    Screens().SetKeyboardFocusComp(GetComp(kFilterBox));
}

void ScreenEngineSettings::CreateRows() {
    ScreenManager& screens = Screens();
    // Making a component picks it in the designer; that is not wanted here.
    UIComp* const designer_selected = screens.designer_selected;
    UIComp* const aligner = GetComp(kAligner);
    const KeyValueStore& settings = Settings();
    for (int i = 0; i < settings.GetCount(); i++) {
        const KeyValue* value = settings.GetKeyValueAt(i);
        if (!value || !value->GetName()) continue;
        if (value->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
            CreateBooleanRow(this, value, aligner);
        } else if (HasEditboxRow(value->GetType())) {
            CreateEditboxRow(this, value, aligner);
        }
    }
    screens.designer_selected = designer_selected;
}

void ScreenEngineSettings::RefreshCheckboxes() {
    const KeyValueStore& settings = Settings();
    for (int i = 0; i < settings.GetCount(); i++) {
        const KeyValue* value = settings.GetKeyValueAt(i);
        if (!value || !value->GetName() || value->GetType() != KEY_VALUE_TYPE_BOOLEAN) continue;
        UIComp* checkbox = GetComp(String::Format("%s%s", kBooleanPrefix, value->GetName()).c_str());
        if (checkbox) Screens().SetCheckboxValue(checkbox, static_cast<const KeyValueBoolean*>(value)->value);
    }
}

void ScreenEngineSettings::StoreValues() {
    if (!ui_set) return;
    KeyValueStore& settings = Settings();
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        const UIComp* comp = ui_set->GetComponent(i);
        if (!comp || !comp->name.text) continue;
        if (const char* key = After(comp->name.text, kBooleanPrefix)) {
            if (KeyValueBoolean* setting = settings.FindKeyValueBoolean(key)) {
                setting->value = Screens().GetCheckboxValue(comp, setting->value);
            }
        } else if (const char* key = EditboxRowKey(comp->name.text)) {
            KeyValue* setting = settings.FindKeyValue(key);
            if (setting && comp->type == UICOMP_EDITBOX) {
                setting->FromString(static_cast<const UICompEditbox*>(comp)->text.c_str());
            }
        }
    }
}

void ScreenEngineSettings::OnLeave() { StoreValues(); }

void ScreenEngineSettings::Leave() { Screens().PopScreen(this); }

void ScreenEngineSettings::OnBackAction() { Leave(); }

int ScreenEngineSettings::GetSelectedFilterIndex() const {
    const UICompListbox* list = GetComp<UICompListbox>(kFilterList);
    const int index = list ? list->GetSelectedIndex() : -1;
    return index >= 0 && index < GetScreenFilterChain().GetFilters().Count() ? index : -1;
}

CobaltfernFilter* ScreenEngineSettings::GetSelectedFilter() const {
    const int index = GetSelectedFilterIndex();
    return index >= 0 ? GetScreenFilterChain().GetFilters()[index] : nullptr;
}

void ScreenEngineSettings::RebuildFilterList() {
    UICompListbox* list = GetComp<UICompListbox>(kFilterList);
    if (!list) return;
    const int selected = list->GetSelectedIndex();
    list->RemoveAllLines();
    const Array<CobaltfernFilter*>& chain = GetScreenFilterChain().GetFilters();
    for (int i = 0; i < chain.Count(); i++) {
        const int line = list->AddLine(nullptr, "%s", chain[i]->GetName());
        if (chain[i]->enabled) list->SetLineRightText(line, "%s", "x");
    }
    if (selected < 0 || selected >= chain.Count()) list->ClearSelection();
}

void ScreenEngineSettings::AddScreenFilter(const char* name) {
    if (CobaltfernFilter* filter = CobaltfernFilterRegistry::Find(name)) {
        Array<CobaltfernFilter*>& chain = GetScreenFilterChain().GetFilters();
        const int selected = GetSelectedFilterIndex();
        InsertFilter(&chain, selected >= 0 ? selected : chain.Count(), filter);
    }
    RebuildFilterList();
}

void ScreenEngineSettings::MoveSelectedFilter(int step) {
    Array<CobaltfernFilter*>& chain = GetScreenFilterChain().GetFilters();
    const int from = GetSelectedFilterIndex();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= chain.Count()) return;
    CobaltfernFilter* moved = chain[from];
    chain[from] = chain[to];
    chain[to] = moved;
    GetComp<UICompListbox>(kFilterList)->SetSelectedIndex(to);
    RebuildFilterList();
}

bool ScreenEngineSettings::OnClick(UIComp* comp) {
    StoreValues();
    if (!comp || !comp->name.text) return true;
    FrameworkServices& framework = Framework();
    const char* name = comp->name.text;
    if (Is(name, "Back")) {
        Leave();
    } else if (Is(name, "ToggleScreenFilter")) {
        if (CobaltfernFilter* filter = GetSelectedFilter()) filter->enabled = !filter->enabled;
        RebuildFilterList();
    } else if (Is(name, "AddScreenFilter")) {
        Array<String> names;
        const Array<CobaltfernFilter*>& registered = CobaltfernFilterRegistry::GetAll();
        for (int i = 0; i < registered.Count(); i++) names.Add(String(registered[i]->GetName()));
        const CobaltfernFilter* selected = GetSelectedFilter();
        ScreenEditorValueSelector::Show("Add screen filter", this, kAddFilterKey, names,
                                        selected ? selected->GetName() : nullptr, false);
    } else if (Is(name, "EditScreenFilterKeyValues")) {
        if (CobaltfernFilter* filter = GetSelectedFilter()) {
            editor_entry_points::OpenKeyValueStoreEditor(&filter->parameters, "", "", true, true);
        }
    } else if (Is(name, "RemoveScreenFilter")) {
        const int index = GetSelectedFilterIndex();
        // RemoveAt takes an index past the end as the last one; only a selected line goes.
        if (index >= 0) GetScreenFilterChain().GetFilters().RemoveAt(index);
        RebuildFilterList();
    } else if (Is(name, "MoveUpScreenFilter")) {
        MoveSelectedFilter(-1);
    } else if (Is(name, "MoveDownScreenFilter")) {
        MoveSelectedFilter(1);
    } else if (Is(name, "SaveScreenFilters")) {
        GetScreenFilterChain().Save();
    } else if (Is(name, "ReloadScreenFilters")) {
        // The file is read again rather than the copy held since the last load or save.
        DataManager::GetProgramInstance().UnloadDatabaseByName(kScreenFiltersFile);
        GetScreenFilterChain().Load();
        RebuildFilterList();
    } else if (Is(name, "ReloadShaders")) {
        ShaderEffectRegistry::Instance().ReloadAll();
    } else if (const char* level = After(name, kDetailPrefix)) {
        GetEditorHost().ApplyDetailLevel(level);
        RefreshCheckboxes();
        RebuildFilterList();
    } else if (Is(name, "ReloadEffects")) {
        ParticleEffectManager::ReloadAllEffects();
    } else if (Is(name, "LoadAndSaveAllActorTypes")) {
        editor_entry_points::LoadAndSaveAllActorTypes();
    } else if (Is(name, "ReinitActiveStage")) {
        const Stage* stage = Stage::GetActive();
        if (stage && stage->stage_editor_open) {
            Screens().SendScreenMessageByName(ScreenStageEditor::kName, "PushUndo", "");
            Screens().SendScreenMessageByName(ScreenStageEditor::kName, "SetStageFromTopUndoState", "");
        }
    } else if (Is(name, "ToggleScreenshotMode")) {
        if (CobaltfernDelegate* first = framework.GetFirstDelegate()) {
            first->SetScreenshotMode(framework.GetSettingBoolean(SETTING_show_fps));
        }
        ScreenEngineSettings::OnEnter();
    } else if (Is(name, "EngineKeyValueStore")) {
        editor_entry_points::OpenKeyValueStoreEditor(&framework.settings, "", "", true, true);
    }
    return true;
}

bool ScreenEngineSettings::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, kFilterList)) return false;
    if (CobaltfernFilter* filter = GetSelectedFilter()) filter->enabled = !filter->enabled;
    RebuildFilterList();
    return true;
}

bool ScreenEngineSettings::OnLongPress(UIComp* comp) {
    if (!Named(comp, kFilterList)) return false;
    if (CobaltfernFilter* filter = GetSelectedFilter()) {
        editor_entry_points::OpenKeyValueStoreEditor(&filter->parameters, "", "", true, true);
    }
    return true;
}

bool ScreenEngineSettings::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    ScreenManager& screens = Screens();
    UIComp* filter = GetComp(kFilterBox);
    if (event->type == DR_EVENT_CHARACTER) {
        const UIComp* focus = screens.pointers[0].focus;
        // "Filter" holds the keyboard from the start; what counts is whether an editbox is being
        // typed into.
        const bool typing = focus && focus->type == UICOMP_EDITBOX && focus->IsCapturingInput();
        if (!typing && filter && filter->type == UICOMP_EDITBOX && isalnum(event->character.character)) {
            filter->OnSelected(&screens.pointers[0]);
            screens.SetKeyboardFocusComp(filter);
            HoverWithEveryPointer(filter);
        }
    } else if (event->type == DR_EVENT_KEY_DOWN) {
        if (event->key.key == kKeyEscape) {
            Leave();
        } else if (event->key.key == kKeyDown && filter) {
            bool held = false;
            for (const ScreenPointer& pointer : screens.pointers) held = held || pointer.focus == filter;
            if (held) {
                screens.ResetPointers();
                HoverWithEveryPointer(filter);
            }
        }
    }
    return true;
}

void ScreenEngineSettings::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, kAddFilterKey)) AddScreenFilter(value);
}
