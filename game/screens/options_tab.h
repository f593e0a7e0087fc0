// One page of the options screen with its own behaviour: the options screen asks each tab in
// turn at every step of its life (enter, leave, clicks, events, loading and storing the bound
// values), so a page can handle what the generic key-value binding cannot. The base does nothing.
#pragma once

#include "engine/core/string.h"

class KeyValue;
class ScreenOptionsUnified;
class UIComp;
class UICompSlider;
struct dr_event_t;

class OptionsTab {
public:
    OptionsTab(const char* tab_name, ScreenOptionsUnified* owner_screen) : name(tab_name), owner(owner_screen) {}
    virtual ~OptionsTab() = default;
    OptionsTab(const OptionsTab&) = delete;
    OptionsTab& operator=(const OptionsTab&) = delete;

    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void OnMessage(const char* key, const char* value) { (void)key, (void)value; }
    // Pops the owning screen.
    virtual void OnBack();
    virtual void OnEnterFinished() {}
    virtual void OnTextsRefreshed() {}
    virtual void OnEnter() {}
    virtual void OnLeave() {}
    virtual bool CanSelectComponent(UIComp* comp) { (void)comp; return true; }
    virtual void OnUpdate(float dt) { (void)dt; }
    virtual bool OnClick(UIComp* comp) { (void)comp; return true; }
    virtual bool OnEvent(const dr_event_t* event) { (void)event; return false; }
    // True when the tab mapped the value itself (the screen's range mapping is then skipped).
    virtual bool SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider) { (void)value, (void)slider; return false; }
    virtual bool SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value) { (void)slider, (void)value; return false; }
    virtual void LoadValues() {}
    virtual void StoreValues() {}
    virtual void CollectSavedKeys() {}
    virtual void UpdateState(float dt) { (void)dt; }
    virtual void ResetDefaults() {}
    virtual bool IsSelectable() { return true; }

    String name;                   // as in the "SetTab_" and "Tab_" component names
    ScreenOptionsUnified* owner;   // not owned
};
