// The options screen "OptionsUnified": components bound to the engine's key values by name
// ("KeyValue_<TYPE>_<key>"), copied both ways and kept as global settings "KeyValue_<TYPE>_<key>"
// so they survive restarts; pages switched by "SetTab_" buttons, each with its tab behaviour.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class KeyValue;
class OptionsTab;
class UICompDropDownList;
class UICompSlider;

// The generic persistent-options screen: knows no option, only the binding convention. (The texts
// refresh is OnUpdateLocalizations, going back is OnBackAction.)
class ScreenPersistentOptionsTemplate : public Screen {
public:
    ScreenPersistentOptionsTemplate();
    ~ScreenPersistentOptionsTemplate() override;

    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnUpdateLocalizations() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;

    // ---- The template's own operations. ----
    // A FLOAT value shown on a slider (running 0..1) through the slider's range, clamped.
    virtual void SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider);
    // min + slider value x (max - min), not clamped.
    virtual void SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value);
    // UpdateState, then every bound component shows its key value.
    virtual void LoadValues();
    // Every bound component's value into its key value (created when missing).
    virtual void StoreValues();
    // The keys of the bound components ("KeyValue_STRING_" drop-down lists, "KeyValue_FLOAT_"
    // sliders, "KeyValue_BOOLEAN_" check boxes), each once.
    virtual void CollectSavedKeys();
    virtual void UpdateState(float dt) { (void)dt; }

    // The slider's range from its user string ("min..max", "min;max" or "min,max"); a text with
    // no separator gives the popup and (0, 1).
    static void GetSliderRange(UICompSlider* slider, float* min, float* max);
    // Refills a drop-down list from its user string ("id,label;id,label;"); an empty string
    // leaves it alone.
    static void FillDropDownFromUserString(UICompDropDownList* list);
    // Writes every saved key that has a key value as a global setting, then saves them.
    void SaveToSettings();
    void AddSavedKey(const char* key);

    Array<String> saved_keys;
};

class ScreenOptionsUnified : public ScreenPersistentOptionsTemplate {
public:
    static constexpr const char* kScreenName = "OptionsUnified";

    ScreenOptionsUnified();
    ~ScreenOptionsUnified() override;

    bool OnLoad() override;
    void OnUnload() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnUpdateLocalizations() override;
    void OnBackAction() override;
    // Selector navigation never stops on the background catchers "fader" and "panel", and asks
    // the current tab (OptionsTab::CanSelectComponent) whether another candidate may take the
    // focus; any component may without a current tab.
    bool CanNavigateTo(ScreenPointer* pointer, UIComp* from, UIComp* candidate, int32_t direction) override;
    // As every screen's, passing over the click catchers "fader" and "panel".
    UIComp* GetDefaultFocusComp(ScreenPointer* pointer) override;
    void OnEnterFinished() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "Validate" runs Validate; every other message goes to every tab.
    void OnScreenMessage(const char* key, const char* value) override;

    void SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider) override;
    void SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value) override;
    void LoadValues() override;
    void StoreValues() override;
    void CollectSavedKeys() override;
    void UpdateState(float dt) override;

    // The tabs of the "SetTab_" buttons in UI order (kept or new plain tabs); the others are
    // released and their pages hidden.
    void RebuildTabList();
    void HideUnlistedPages();
    void SetTab(const char* tab_name);
    // True when the key-down code switches tabs (TAB, shift+TAB, triggers and shoulders).
    bool HandleTabKeys(int code);
    // True when the key-down code scrolls the page field "tf_main": PAGE UP and PAGE DOWN by
    // most of what it shows, HOME and END to its top and bottom.
    bool HandleScrollKeys(int code);
    // Copies the start-up defaults into the bound values of the shown components only, then
    // loads the values again.
    void ResetDefaults();
    // The start-up check (message "Validate"): preloads the screen when needed and reports every
    // bound key that no delegate registered.
    void Validate();
    OptionsTab* FindTab(const char* tab_name) const;
    void DeleteTabs();

    Array<OptionsTab*> tabs;    // owned
    OptionsTab* current_tab = nullptr;
};
