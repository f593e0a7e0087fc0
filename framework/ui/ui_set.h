// A UI set: the components of one UI file in drawing order, with the file's event script
// running in the set's own script VM and its 18 hooks. Loads and writes the UI file format.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "engine/core/array.h"
#include "engine/core/string.h"

class UIComp;
class Screen;
class DMDatabase;

// The hooks a UI script may define, in the order of the set's hook flags.
enum UISetHook : int32_t {
    UISET_HOOK_ON_MOUSE_DOWN = 0,
    UISET_HOOK_ON_MOUSE_UP,
    UISET_HOOK_ON_KEY_DOWN,
    UISET_HOOK_ON_KEY_UP,
    UISET_HOOK_ON_CURSOR_ENTER,
    UISET_HOOK_ON_DRAW_COMP,
    UISET_HOOK_ON_ENTER,
    UISET_HOOK_ON_LEAVE,
    UISET_HOOK_ON_UPDATE,
    UISET_HOOK_ON_DRAW,
    UISET_HOOK_ON_CLICK,
    UISET_HOOK_ON_CUSTOM_EVENT,
    UISET_HOOK_ON_UPDATE_LOCALIZATIONS,
    UISET_HOOK_ON_BACK_ACTION,
    UISET_HOOK_ON_LOAD,
    UISET_HOOK_ON_SCREEN_MESSAGE,
    UISET_HOOK_ON_LONG_PRESS,
    UISET_HOOK_ON_DOUBLE_CLICK,
    UISET_HOOK_COUNT
};

class UISet {
public:
    // Copies the name (null gives an empty name). The set has its VM, whose owner pointer is the
    // set, from here until ReleaseScript; most sets never run a script, so the VM is only made
    // when first needed: by GetVM, a script being set, a hook or a click's script call.
    explicit UISet(const char* set_name);
    // Removes every component from the end, then destroys the VM.
    ~UISet();
    UISet(const UISet&) = delete;
    UISet& operator=(const UISet&) = delete;

    // "OnMouseDown" ... "OnDoubleClick".
    static const char* GetHookName(int32_t hook);

    int GetComponentCount() const { return components.Count(); }
    UIComp* GetComponent(int index) const { return components[index]; }
    UIComp* FindComponent(const char* component_name) const;
    void AddComponent(UIComp* comp);
    void InsertComponent(UIComp* comp, int index);
    void RemoveComponent(UIComp* comp);
    void RemoveAllComponents();
    void RemoveTemporaryComponents(UIComp* under);
    void RemoveAllTemporaryComponents() { RemoveTemporaryComponents(nullptr); }
    void RefreshComponents();
    bool MoveComponent(UIComp* comp, int step);
    void MoveComponentToEnd(UIComp* comp);

    // Three passes (create, configure, finish). False when a component cannot be created.
    bool Load(DMDatabase* database);
    // False with the popup "UI file '%s' not found." when the file does not exist.
    bool LoadFile(const char* file_name);
    bool LoadFromMemory(const char* xml_text);
    String WriteXml() const;
    void SaveToFile(const char* path) const;
    void Save();

    void LoadResources();
    // LoadResources without telling the screen manager: for a set no screen draws yet, on any
    // one thread at a time (the timeline's loader). True when a resource was acquired.
    bool AcquireResources();
    void ReleaseResources();

    void SetEventScript(const char* script_file);
    void ReleaseScript();
    String GetDefaultEventScriptFilenameLua() const;
    void UpdateLocalizations();

    // Hooks: nothing when the script does not define the hook; a released VM is rebuilt first.
    void OnLoad();
    void OnEnter();
    void OnLeave();
    void OnUpdate(float dt);
    void OnDraw();
    void OnDrawComp(const char* component_name);
    void OnCursorEnter(const char* component_name);
    void OnScreenMessage(const char* key, const char* text);
    // Runs the component's "on_click_script_call" first, then "OnClick".
    void OnClick(UIComp* comp);
    void OnDoubleClick(const char* component_name);
    void OnLongPress(const char* component_name);
    void OnKeyDown(int32_t key_code);
    void OnKeyUp(int32_t key_code);
    void OnMouseDown(float x, float y, int32_t button, int32_t device);
    void OnMouseUp(float x, float y, int32_t button, int32_t device);
    void OnBackAction();
    void OnUpdateLocalizations();

    bool HasHook(int32_t hook) const { return hook_flags[hook]; }
    // The set's VM: null once released and not rebuilt since.
    HSQUIRRELVM GetVM() const;

    String name;
    Array<UIComp*> components;
    Screen* screen;
    String script_name;
    bool resources_loaded;
    int32_t memory_estimate;
    HSQUIRRELVM vm;
    bool script_run;
    bool hook_flags[UISET_HOOK_COUNT];

private:
    // Makes the VM the set has from its construction when it is still owed: a bare VM, as the
    // set had before any script was set.
    void CreateOwedVM();
    // Creates the VM when the set has none: the owed bare one, or after a release a new one
    // that runs the script when one is set.
    void EnsureVM();
    // Rebuilds the VM when needed and looks the hook up; false when it is not defined.
    bool BeginHook(int32_t hook, SQInteger* saved_top);
    void CheckDuplicateNames() const;

    bool vm_owed;  // the VM of the construction is still to be made
};

// The UI set a screen holds, through the screen view the screens register; null for a null
// screen or before they register.
UISet* GetScreenUISet(const Screen* screen);
