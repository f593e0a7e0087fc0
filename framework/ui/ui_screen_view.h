// What components and UI sets ask of the screen they belong to, which they know only by a
// forward-declared pointer: its UI set, name and state, and the events a screen hears from its
// components. Screens lie above this area and register the one implementation before any
// screen exists; until they do (a test linking only the UI) the default answers as if the
// screen had no UI set and heard nothing.
#pragma once

#include <cstdint>

class Screen;
class UIComp;
class UICompDropDownList;
class UICompEditbox;
class UICompListbox;
class UISet;

class UIScreenView {
public:
    virtual ~UIScreenView() = default;

    // ---- The screen's state; every call takes a non-null screen. ----
    virtual UISet* GetUISet(const Screen* screen) const { (void)screen; return nullptr; }
    virtual const char* GetName(const Screen* screen) const { (void)screen; return ""; }
    // The screen has entered and not left since.
    virtual bool IsEntered(const Screen* screen) const { (void)screen; return false; }
    // A component of the screen's UI set by name; null without one.
    virtual UIComp* GetComp(const Screen* screen, const char* component_name) const {
        (void)screen, (void)component_name;
        return nullptr;
    }
    virtual void SetOpaque(Screen* screen, bool opaque) { (void)screen, (void)opaque; }
    // The screen keeps its UI set's script VM when it leaves.
    virtual void KeepScriptVM(Screen* screen) { (void)screen; }
    // The screen forgets a component it remembers as last selected or as the selector's start.
    virtual void ForgetComp(Screen* screen, UIComp* comp) { (void)screen, (void)comp; }

    // ---- Events, passed to the screen's virtual operations of the same names. ----
    virtual void OnCompRemoved(Screen* screen, UIComp* comp) { (void)screen, (void)comp; }
    virtual void OnBeforeSaveUI(Screen* screen) { (void)screen; }
    virtual void OnEditboxChanged(Screen* screen, UICompEditbox* editbox) { (void)screen, (void)editbox; }
    virtual void OnListboxSelectionChanged(Screen* screen, UICompListbox* listbox, int previous_index) {
        (void)screen, (void)listbox, (void)previous_index;
    }
    virtual void OnDropDownSelectionChanged(Screen* screen, UICompDropDownList* list, int previous_index) {
        (void)screen, (void)list, (void)previous_index;
    }
    // Screen pixels; true keeps a touch-field press from starting a drag at once.
    virtual bool HoldsTouchFieldDrag(Screen* screen, float x, float y) {
        (void)screen, (void)x, (void)y;
        return false;
    }
};

// Registers the screens' implementation (not owned); null goes back to the default.
void SetUIScreenView(UIScreenView* view);
// The registered implementation, or the default one.
UIScreenView& GetUIScreenView();
