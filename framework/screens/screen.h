// The screen base class as far as UI sets and components use it: a named object that owns one
// UI set and is told when components are removed and before its UI is saved.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/ui/ui_comp.h"

class UISet;

// stand-in(screens): the base class's name, UI set, component lookups and the notifications
// UI sets send; the registry, stacks, life cycle and input arrive with the screens.
class Screen {
public:
    Screen();
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Replaces the name and its hash (h = h * 37 + byte).
    void SetName(const char* new_name);
    const char* GetName() const { return name.c_str(); }

    // UISet::FindComponent in the screen's UI set; null without one.
    UIComp* GetComp(const char* component_name) const;
    // As GetComp, but a component of another kind is reported at level 1 ("Screen::GetComp %s :
    // component '%s' type is not '%s'") and gives null.
    template <typename T>
    T* GetComp(const char* component_name) const {
        UIComp* comp = GetComp(component_name);
        if (!comp) return nullptr;
        if (comp->type != T::kType) {
            ReportWrongType(T::kClassName, component_name, T::kType);
            return nullptr;
        }
        return static_cast<T*>(comp);
    }

    // Loads "ui/<name>.xml" (or the given path) through ScreenManager::GetUISetForScreen.
    bool LoadUIFromFile(const char* path);

    virtual void OnBeforeSaveUI() {}
    virtual void OnCompRemoved(UIComp* comp) { (void)comp; }
    virtual void OnDrawComp(UIComp* comp) { (void)comp; }

    // Brings a component's placement, layout (when marked) and transform up to date, as the
    // screen does before drawing it.
    static void PrepareComponent(UIComp* comp);
    // Draws a prepared component: inside its transform with default depth 0 when it is drawn
    // with a transform, else as it is; then, with "custom_draw", OnDrawComp and the UI set's
    // "OnDrawComp" hook.
    void DrawComponent(UIComp* comp);

    String name;
    int32_t name_hash;
    UISet* ui_set;                 // owned
    UIComp* last_selected_comp;
    UIComp* selector_on_enter_comp;
    bool entered;
    bool keep_script_vm;

private:
    void ReportWrongType(const char* class_name, const char* component_name, int32_t kind) const;
};
