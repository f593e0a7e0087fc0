// The options screens: the generic persistent-options screen, which binds UI components to the
// engine's key values by name and keeps them as global settings, and "OptionsUnified", which adds
// the tab pages and lets each tab's behaviour take part in every step.
#include "game/screens/screen_options_unified.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"
#include "game/saves/profile_manager.h"
#include "game/screens/control_options_tab.h"
#include "game/screens/graphics_audio_options_tabs.h"
#include "game/screens/options_tab.h"

namespace {

const char kStringPrefix[] = "KeyValue_STRING_";
const char kFloatPrefix[] = "KeyValue_FLOAT_";
const char kBooleanPrefix[] = "KeyValue_BOOLEAN_";
const char kTabButtonPrefix[] = "SetTab_";
const char kTabPagePrefix[] = "Tab_";
const char kResetPrefix[] = "ResetDefaults_";
// The longest piece taken from a user string (a range end, a line id or label).
const size_t kMaxPiece = 1022;

// Key codes of the tab keys.
const int kKeyTab = 9;
const int kKeyShift = 16;
const int kGamepadLeftTrigger = 801, kGamepadRightTrigger = 802;
const int kGamepadLeftShoulder = 824, kGamepadRightShoulder = 825;
const int kGamepadStride = 64, kGamepadCount = 4;
// Key codes of the keys that scroll the page.
const int kKeyPageUp = 33, kKeyPageDown = 34, kKeyEnd = 35, kKeyHome = 36;

std::string Piece(const char* start, size_t length) { return std::string(start, length < kMaxPiece ? length : kMaxPiece); }

KeyValueStore& EngineKeyValues() { return CobaltfernFramework::Instance().settings; }

// The dimmed background and the panel only catch the clicks that miss every option.
bool IsClickCatcher(const UIComp* comp) {
    return comp && (strcmp(comp->name.c_str(), "fader") == 0 || strcmp(comp->name.c_str(), "panel") == 0);
}

// The key a component is bound to: the name after its type's prefix, for a drop-down list, slider
// or checkbox of its own class; null for any other component and for an empty key.
const char* BoundKey(const UIComp* comp) {
    if (!comp || !comp->name.text) return nullptr;
    const char* name = comp->name.text;
    const char* prefix = nullptr;
    if (comp->type == UICOMP_DROPDOWNLIST && dynamic_cast<const UICompDropDownList*>(comp)) prefix = kStringPrefix;
    if (comp->type == UICOMP_SLIDER && dynamic_cast<const UICompSlider*>(comp)) prefix = kFloatPrefix;
    if (comp->type == UICOMP_CHECKBOX && dynamic_cast<const UICompCheckbox*>(comp)) prefix = kBooleanPrefix;
    if (!prefix || !TextStartsWith(name, prefix) || !name[strlen(prefix)]) return nullptr;
    return name + strlen(prefix);
}

// Calls fn(component, key) for every bound component of the UI set, in set order.
template <typename Fn>
void ForEachBound(UISet* set, Fn fn) {
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (const char* key = BoundKey(comp)) fn(comp, key);
    }
}

void FillEveryDropDown(UISet* set) {
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (comp && comp->type == UICOMP_DROPDOWNLIST) {
            ScreenPersistentOptionsTemplate::FillDropDownFromUserString(dynamic_cast<UICompDropDownList*>(comp));
        }
    }
}

// The behaviour object of a tab page by its name; a page without behaviour of its own gets a plain
// tab.
OptionsTab* CreateOptionsTab(const char* tab_name, ScreenOptionsUnified* owner) {
    if (strcmp(tab_name, "Controls") == 0) return new ControlOptionsTab(owner);
    if (strcmp(tab_name, "Graphics") == 0) return new GraphicsOptionsTab(owner);
    if (strcmp(tab_name, "Audio") == 0) return new AudioOptionsTab(owner);
    return new OptionsTab(tab_name, owner);
}

}  // namespace

// ---- The generic persistent-options screen. ----

ScreenPersistentOptionsTemplate::ScreenPersistentOptionsTemplate() { SetName("PersistentOptionsTemplate"); }

ScreenPersistentOptionsTemplate::~ScreenPersistentOptionsTemplate() = default;

bool ScreenPersistentOptionsTemplate::OnLoad() {
    LoadUI("ui");
    CollectSavedKeys();
    return true;
}

void ScreenPersistentOptionsTemplate::OnUpdate(float dt) { UpdateState(dt); }

void ScreenPersistentOptionsTemplate::OnEnter() {
    CollectSavedKeys();
    LoadValues();
}

void ScreenPersistentOptionsTemplate::OnLeave() {
    StoreValues();
    SaveToSettings();
}

void ScreenPersistentOptionsTemplate::OnUpdateLocalizations() { FillEveryDropDown(ui_set); }

void ScreenPersistentOptionsTemplate::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenPersistentOptionsTemplate::OnClick(UIComp* comp) {
    if (comp && comp->name.text && strcmp(comp->name.text, "fader") == 0) {
        ScreenManager::Instance().PopScreen(this, true);
        return true;
    }
    StoreValues();
    return false;
}

void ScreenPersistentOptionsTemplate::GetSliderRange(UICompSlider* slider, float* min, float* max) {
    float low = 0.0f, high = 1.0f;
    const char* text = slider ? slider->user_string.c_str() : "";
    if (*text) {
        const char* separator = strstr(text, "..") ? ".." : strchr(text, ';') ? ";" : strchr(text, ',') ? "," : nullptr;
        if (!separator) {
            SERVICE_POPUP(1, "Bad slider range format in slider '%s' user string '%s'. Expected range like 0.5..1.5",
                          slider->name.c_str(), text);
        } else {
            const char* first = strstr(text, separator);
            const char* after = first + strlen(separator);
            const char* next = strstr(after, separator);
            const std::string low_text = Piece(text, static_cast<size_t>(first - text));
            const std::string high_text = Piece(after, next ? static_cast<size_t>(next - after) : strlen(after));
            low = static_cast<float>(atof(low_text.c_str()));
            high = high_text.empty() ? 1.0f : static_cast<float>(atof(high_text.c_str()));
        }
    }
    if (min) *min = low;
    if (max) *max = high;
}

void ScreenPersistentOptionsTemplate::FillDropDownFromUserString(UICompDropDownList* list) {
    if (!list || list->user_string.IsEmpty()) return;
    const std::string text = list->user_string.c_str();
    list->RemoveAllLines();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        const size_t comma = entry.find(',');
        if (comma != std::string::npos) {
            const size_t label_end = entry.find(',', comma + 1);
            const size_t label_length = (label_end == std::string::npos ? entry.size() : label_end) - comma - 1;
            const std::string id = Piece(entry.c_str(), comma);
            const std::string label = Piece(entry.c_str() + comma + 1, label_length);
            list->AddLine(id.c_str(), LocalizationManager::Localize(label.c_str()).c_str());
        }
        start = end + 1;
    }
}

void ScreenPersistentOptionsTemplate::SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider) {
    if (!value || !slider || value->GetType() != KEY_VALUE_TYPE_FLOAT) return;
    float min = 0.0f, max = 1.0f;
    GetSliderRange(slider, &min, &max);
    float share = (static_cast<KeyValueFloat*>(value)->value - min) / (max - min);
    // An empty range (max equal to min) shows the slider at its start.
    if (!std::isfinite(share)) share = 0.0f;
    slider->SetValue(share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share);
}

void ScreenPersistentOptionsTemplate::SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value) {
    if (!value || !slider || value->GetType() != KEY_VALUE_TYPE_FLOAT) return;
    float min = 0.0f, max = 1.0f;
    GetSliderRange(slider, &min, &max);
    static_cast<KeyValueFloat*>(value)->value = min + ScreenManager::Instance().GetSliderValue(slider) * (max - min);
}

void ScreenPersistentOptionsTemplate::LoadValues() {
    UpdateState(0.0f);
    KeyValueStore& store = EngineKeyValues();
    ScreenManager& screens = ScreenManager::Instance();
    ForEachBound(ui_set, [&](UIComp* comp, const char* key) {
        if (comp->type == UICOMP_DROPDOWNLIST) {
            KeyValueString* text = store.FindKeyValueString(key);
            static_cast<UICompDropDownList*>(comp)->SelectLineById(text ? text->ToString().c_str() : nullptr);
        } else if (comp->type == UICOMP_SLIDER) {
            if (KeyValueFloat* number = store.FindKeyValueFloat(key)) SetSliderFromKeyValue(number, static_cast<UICompSlider*>(comp));
        } else {
            KeyValueBoolean* flag = store.FindKeyValueBoolean(key);
            screens.SetCheckboxValue(comp, flag && flag->value);
        }
    });
}

void ScreenPersistentOptionsTemplate::StoreValues() {
    KeyValueStore& store = EngineKeyValues();
    ScreenManager& screens = ScreenManager::Instance();
    ForEachBound(ui_set, [&](UIComp* comp, const char* key) {
        if (comp->type == UICOMP_DROPDOWNLIST) {
            const UICompDropDownList::Line* line = static_cast<UICompDropDownList*>(comp)->GetSelectedLine();
            // A line without an id names no value.
            if (line && line->id.text) store.SetKeyValueString(key, line->id.text);
        } else if (comp->type == UICOMP_SLIDER) {
            KeyValue* number = store.FindKeyValueFloat(key);
            if (!number) number = store.SetKeyValueFloat(key, 0.0f);
            if (number) SetKeyValueFromSlider(static_cast<UICompSlider*>(comp), number);
        } else {
            store.SetKeyValueBoolean(key, screens.GetCheckboxValue(comp, store.GetKeyValueBoolean(key, false)));
        }
    });
}

void ScreenPersistentOptionsTemplate::CollectSavedKeys() {
    saved_keys.Clear();
    ForEachBound(ui_set, [this](UIComp* comp, const char* key) {
        (void)comp;
        AddSavedKey(key);
    });
}

void ScreenPersistentOptionsTemplate::AddSavedKey(const char* key) {
    if (!key || !*key) return;
    for (int i = 0; i < saved_keys.Count(); i++) {
        if (strcmp(saved_keys[i].c_str(), key) == 0) return;
    }
    saved_keys.Add(String(key));
}

void ScreenPersistentOptionsTemplate::SaveToSettings() {
    KeyValueStore& store = EngineKeyValues();
    ProfileManager& profiles = ProfileManager::Instance();
    for (int i = 0; i < saved_keys.Count(); i++) {
        const KeyValue* value = store.FindKeyValue(saved_keys[i].c_str());
        if (!value) continue;
        const String name = String::Format("KeyValue_%s_%s", value->GetTypeName(), saved_keys[i].c_str());
        profiles.SetSetting(name.c_str(), value->ToString().c_str());
    }
    profiles.SaveGlobalValues();
}

// ---- The tabbed options screen. ----

ScreenOptionsUnified::ScreenOptionsUnified() { SetName(kScreenName); }

ScreenOptionsUnified::~ScreenOptionsUnified() { DeleteTabs(); }

void ScreenOptionsUnified::DeleteTabs() {
    for (int i = 0; i < tabs.Count(); i++) delete tabs[i];
    tabs.Clear();
    current_tab = nullptr;
}

bool ScreenOptionsUnified::OnLoad() {
    LoadUI("ui");
    CollectSavedKeys();
    DeleteTabs();
    for (const char* tab_name : {"Gameplay", "Controls", "Graphics", "Audio"}) tabs.Add(CreateOptionsTab(tab_name, this));
    return true;
}

void ScreenOptionsUnified::OnUnload() { DeleteTabs(); }

void ScreenOptionsUnified::OnUpdate(float dt) {
    // The mouse resting on a click catcher leaves no place for the selector to wake at: it
    // wakes at the default focus instead.
    if (IsClickCatcher(last_selected_comp)) last_selected_comp = nullptr;
    UpdateState(dt);
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->OnUpdate(dt);
}

void ScreenOptionsUnified::OnEnter() {
    RebuildTabList();
    if (tabs.Count() > 0) SetTab(tabs[0]->name.c_str());
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->OnEnter();
    CollectSavedKeys();
    LoadValues();
}

void ScreenOptionsUnified::OnLeave() {
    if (current_tab) current_tab->OnDeactivated();
    StoreValues();
    SaveToSettings();
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->OnLeave();
    ProfileManager::Instance().SaveGlobalValues();
    CobaltfernFramework::Instance().ApplySettings(0);
}

void ScreenOptionsUnified::OnUpdateLocalizations() {
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->OnTextsRefreshed();
    ScreenPersistentOptionsTemplate::OnUpdateLocalizations();
}

void ScreenOptionsUnified::OnBackAction() {
    if (current_tab) current_tab->OnBack();
}

bool ScreenOptionsUnified::CanNavigateTo(ScreenPointer* pointer, UIComp* from, UIComp* candidate, int32_t direction) {
    (void)pointer, (void)from, (void)direction;
    // The selector passes over the click catchers (the panel's centre would otherwise stand
    // between the rows, and a step from the screen-wide background skips the whole page).
    if (IsClickCatcher(candidate)) return false;
    return current_tab ? current_tab->CanSelectComponent(candidate) : true;
}

UIComp* ScreenOptionsUnified::GetDefaultFocusComp(ScreenPointer* pointer) {
    if (!ui_set || !pointer) return nullptr;
    UIComp* best = nullptr;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (IsClickCatcher(comp) || !comp->IsInteractive() || !comp->AcceptsPlayer(pointer->player) ||
            !comp->IsAccessibleWith(pointer->source)) {
            continue;
        }
        if (!best || comp->selection_priority > best->selection_priority) best = comp;
    }
    return best;
}

void ScreenOptionsUnified::OnEnterFinished() {
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->OnEnterFinished();
}

bool ScreenOptionsUnified::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    if (TextStartsWith(name, kTabButtonPrefix)) {
        SetTab(name + strlen(kTabButtonPrefix));
        return true;
    }
    if (TextStartsWith(name, kResetPrefix)) ResetDefaults();
    if (current_tab) current_tab->OnClick(comp);
    if (strcmp(name, "fader") == 0) {
        ScreenManager::Instance().PopScreen(this, true);
    } else {
        // Every click applies the bound values at once.
        StoreValues();
    }
    CobaltfernFramework::Instance().ApplySettings(1);
    return true;
}

bool ScreenOptionsUnified::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    if (event->type == DR_EVENT_KEY_DOWN && HandleTabKeys(event->key.key)) return true;
    if (event->type == DR_EVENT_KEY_DOWN && HandleScrollKeys(event->key.key)) return true;
    if (current_tab) current_tab->OnEvent(event);
    return true;
}

bool ScreenOptionsUnified::HandleScrollKeys(int code) {
    if (code != kKeyPageUp && code != kKeyPageDown && code != kKeyHome && code != kKeyEnd) return false;
    UICompTouchField* field = dynamic_cast<UICompTouchField*>(GetComp("tf_main"));
    if (!field) return false;
    // A page keeps a tenth of what was shown in view, so the player sees where it went on.
    const float page = field->visible_size[1] * 0.9f;
    const float whole = field->content_size[1] + field->visible_size[1];
    if (code == kKeyPageUp) field->ScrollYBy(-page);
    if (code == kKeyPageDown) field->ScrollYBy(page);
    if (code == kKeyHome) field->ScrollYBy(-whole);
    if (code == kKeyEnd) field->ScrollYBy(whole);
    return true;
}

void ScreenOptionsUnified::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "Validate") == 0) {
        Validate();
        return;
    }
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->OnMessage(key, value);
}

void ScreenOptionsUnified::Validate() {
    if (!preloaded) Screen::Preload(this);
    CollectSavedKeys();
    KeyValueStore& store = EngineKeyValues();
    for (int i = 0; i < saved_keys.Count(); i++) {
        if (store.FindKeyValue(saved_keys[i].c_str())) continue;
        SERVICE_POPUP(1,
                      "KeyValue '%s' is marked as saved in screen '%s' but it isn't found in engine key value store. "
                      "Use CobaltfernDelegate::SetDefaultKeyValues() to set this value.",
                      saved_keys[i].c_str(), GetName());
    }
}

void ScreenOptionsUnified::SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider) {
    for (int i = 0; i < tabs.Count(); i++) {
        if (tabs[i]->SetSliderFromKeyValue(value, slider)) return;
    }
    ScreenPersistentOptionsTemplate::SetSliderFromKeyValue(value, slider);
}

void ScreenOptionsUnified::SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value) {
    for (int i = 0; i < tabs.Count(); i++) {
        if (tabs[i]->SetKeyValueFromSlider(slider, value)) return;
    }
    ScreenPersistentOptionsTemplate::SetKeyValueFromSlider(slider, value);
}

void ScreenOptionsUnified::LoadValues() {
    // The template's loading runs UpdateState first.
    ScreenPersistentOptionsTemplate::LoadValues();
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->LoadValues();
}

void ScreenOptionsUnified::StoreValues() {
    ScreenPersistentOptionsTemplate::StoreValues();
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->StoreValues();
}

void ScreenOptionsUnified::CollectSavedKeys() {
    ScreenPersistentOptionsTemplate::CollectSavedKeys();
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->CollectSavedKeys();
}

void ScreenOptionsUnified::UpdateState(float dt) {
    for (int i = 0; i < tabs.Count(); i++) tabs[i]->UpdateState(dt);
}

OptionsTab* ScreenOptionsUnified::FindTab(const char* tab_name) const {
    for (int i = 0; tab_name && i < tabs.Count(); i++) {
        if (strcmp(tabs[i]->name.c_str(), tab_name) == 0) return tabs[i];
    }
    return nullptr;
}

void ScreenOptionsUnified::RebuildTabList() {
    Array<OptionsTab*> rebuilt;
    for (int i = 0; ui_set && i < ui_set->GetComponentCount(); i++) {
        const UIComp* comp = ui_set->GetComponent(i);
        if (!comp || !comp->name.text || !TextStartsWith(comp->name.text, kTabButtonPrefix)) continue;
        const char* tab_name = comp->name.text + strlen(kTabButtonPrefix);
        bool listed = false;
        for (int j = 0; j < rebuilt.Count() && !listed; j++) listed = strcmp(rebuilt[j]->name.c_str(), tab_name) == 0;
        // A second button for the same tab adds no second tab.
        if (listed) continue;
        OptionsTab* tab = FindTab(tab_name);
        if (tab) {
            tabs.Remove(tab);
        } else {
            tab = new OptionsTab(tab_name, this);
        }
        rebuilt.Add(tab);
    }
    // Tabs whose button is gone are released; the current tab only stays when it is kept.
    const bool current_kept = rebuilt.Contains(current_tab);
    for (int i = 0; i < tabs.Count(); i++) delete tabs[i];
    tabs = rebuilt;
    if (!current_kept) current_tab = nullptr;
    HideUnlistedPages();
}

void ScreenOptionsUnified::HideUnlistedPages() {
    // Selecting a tab shows and hides only the pages of listed tabs; a page whose button is
    // missing would otherwise stay shown over the others.
    for (int i = 0; ui_set && i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (!comp || !comp->name.text || !TextStartsWith(comp->name.text, kTabPagePrefix)) continue;
        if (!FindTab(comp->name.text + strlen(kTabPagePrefix))) ScreenManager::Instance().SetCompVisible(comp, false);
    }
}

void ScreenOptionsUnified::SetTab(const char* tab_name) {
    current_tab = FindTab(tab_name);
    ScreenManager& screens = ScreenManager::Instance();
    for (int i = 0; i < tabs.Count(); i++) {
        OptionsTab* tab = tabs[i];
        const bool selected = tab == current_tab;
        screens.SetCompEnabled(GetComp((String(kTabButtonPrefix) + tab->name.c_str()).c_str()), !selected);
        screens.SetCompVisible(GetComp((String(kTabPagePrefix) + tab->name.c_str()).c_str()), selected);
        if (selected) {
            tab->OnActivated();
        } else {
            tab->OnDeactivated();
        }
    }
    UIComp* selector = GetComp("Selector");
    UIComp* button = tab_name ? GetComp((String(kTabButtonPrefix) + tab_name).c_str()) : nullptr;
    // Without a button of that name the highlight stays where it is.
    if (selector && button) selector->SetParent(button);
    if (UICompTouchField* field = dynamic_cast<UICompTouchField*>(GetComp("tf_main"))) field->SetValueY(0.0f);
}

bool ScreenOptionsUnified::HandleTabKeys(int code) {
    int step = 0;
    if (code == kKeyTab) {
        const bool shift = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyShift) != 0;
        step = shift ? -1 : 1;
    }
    for (int n = 0; n < kGamepadCount && step == 0; n++) {
        const int offset = kGamepadStride * n;
        if (code == kGamepadRightTrigger + offset || code == kGamepadRightShoulder + offset) step = 1;
        if (code == kGamepadLeftTrigger + offset || code == kGamepadLeftShoulder + offset) step = -1;
    }
    if (step == 0) return false;
    const int count = tabs.Count();
    int index = -1;
    for (int i = 0; i < count; i++) {
        if (tabs[i] == current_tab) index = i;
    }
    if (index < 0) return true;
    for (int tries = 1; tries < count; tries++) {
        const int candidate = ((index + step * tries) % count + count) % count;
        if (tabs[candidate]->IsSelectable()) {
            SetTab(tabs[candidate]->name.c_str());
            break;
        }
    }
    return true;
}

void ScreenOptionsUnified::ResetDefaults() {
    KeyValueStore& store = EngineKeyValues();
    const KeyValueStore& defaults = CobaltfernFramework::Instance().default_settings;
    for (int i = 0; i < saved_keys.Count(); i++) {
        const char* key = saved_keys[i].c_str();
        KeyValue* value = store.FindKeyValue(key);
        if (!value) continue;
        const String comp_name = String::Format("KeyValue_%s_%s", value->GetTypeName(), key);
        UIComp* comp = GetComp(comp_name.c_str());
        // Keys of hidden pages keep their values.
        if (!comp || !comp->IsVisible()) continue;
        // Only a default of the same kind can be copied.
        const KeyValue* fallback = defaults.FindKeyValue(key);
        if (fallback && fallback->GetType() == value->GetType()) value->CopyValue(fallback);
    }
    if (current_tab) {
        current_tab->LoadValues();
        current_tab->ResetDefaults();
    }
    CollectSavedKeys();
    LoadValues();
}
