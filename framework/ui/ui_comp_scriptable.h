// The scriptable component: behaviour and drawing come from a script file that runs in the
// component's own VM (owned by the screen's UI set), with named text properties of its own and
// an optional native delegate bound by name.
#pragma once

#include <squirrel.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class UICompScriptable;

// A native delegate that receives the events of the scriptable components bound to it by name.
class UICompScriptableDelegate {
public:
    explicit UICompScriptableDelegate(const char* delegate_name) : name(delegate_name) {}
    virtual ~UICompScriptableDelegate() = default;
    virtual void Init() {}
    virtual void Shutdown() {}
    virtual void Attach(UICompScriptable* comp) { (void)comp; }
    virtual void Detach(UICompScriptable* comp) { (void)comp; }
    virtual void ChangeResourceState(UICompScriptable* comp, int32_t mode) { (void)comp, (void)mode; }
    virtual void Draw(UICompScriptable* comp) { (void)comp; }
    virtual void DrawSelector(UICompScriptable* comp, float alpha) { (void)comp, (void)alpha; }
    virtual void Update(UICompScriptable* comp, float dt) { (void)comp, (void)dt; }
    virtual void UpdateLayout(UICompScriptable* comp) { (void)comp; }
    virtual void OnClick(UICompScriptable* comp, void* release_sound_instance) {
        (void)comp, (void)release_sound_instance;
    }
    String name;
};

// One custom property: names are unique within a component.
struct UICompScriptableProperty {
    String name;
    String value;
};

class UICompScriptable : public UIComp {
public:
    static const int32_t kType = UICOMP_SCRIPTABLE;
    static constexpr const char* kClassName = "UICompScriptable";
    // Property names with this prefix address the custom properties.
    static constexpr const char* kCustomPrefix = "scriptable.custom.";
    static constexpr int kCustomPrefixLength = 18;

    // The script functions the component calls, in the order their flags are read.
    enum Hook {
        HOOK_ON_CLICK,
        HOOK_ON_KEY_DOWN,
        HOOK_ON_UPDATE,
        HOOK_ON_DRAW,
        HOOK_ON_ENTER,
        HOOK_ON_LEAVE,
        HOOK_ON_CUSTOM_PROPERTY_SET,
        HOOK_ON_UPDATE_LOCALIZATIONS,
        HOOK_ON_DRAW_SELECTOR,
        HOOK_COUNT
    };
    static const char* GetHookName(int hook);

    UICompScriptable();
    ~UICompScriptable() override;

    void SetPropertyValueFromString(const char* property_name, const char* text) override;
    String GetPropertyValueAsString(const char* property_name) override;
    bool IsDrawnWithTransform() const override { return false; }
    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return true; }
    bool CanResizeHeight() const override { return true; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    // Custom properties are written after the registered ones, so a saved UI file keeps them.
    void WriteProperties(String* buffer) override;
    void Refresh() override;
    bool CopyValues(const UIComp* template_comp) override;
    void OnClick(void* release_sound_instance) override;
    bool OnKeyDown(int32_t key_code) override;
    void UpdateLayout() override;
    void UpdateText() override;

    // Destroys the VM; with a path, runs it in a new VM (owner: the screen's UI set, globals
    // "self_name" and "self_screen"); then re-reads the hooks. Null clears the file.
    void SetScriptFile(const char* path);
    void RefreshScriptHooks();
    // Calls "OnCustomPropertySet" (name, value) when the script has it, then stores the value.
    void SetCustomProperty(const char* property_name, const char* value);
    // The stored value, or null when no property has the name.
    const String* FindCustomProperty(const char* property_name) const;
    // The selection frame's highlight, drawn by the delegate and the script.
    void DrawSelector(float alpha);
    bool HasHook(int hook) const { return hook >= 0 && hook < HOOK_COUNT && hooks[hook]; }
    HSQUIRRELVM GetVM() const { return vm; }

    // The process-wide delegate list: Init on start-up, Shutdown (then deleted) on shut-down.
    // AddDelegate takes ownership and appends.
    static void AddDelegate(UICompScriptableDelegate* added);
    static void InitDelegates();
    static void ShutdownDelegates();
    static UICompScriptableDelegate* FindDelegate(const char* delegate_name);

    // "scriptable.delegate_id", "scriptable.script_file", "scriptable.area_width",
    // "scriptable.area_height".
    static void BuildProperties(UICompPropertyList* list);

    String delegate_id;
    String script_file;
    float area_width;
    float area_height;
    Array<UICompScriptableProperty> custom_properties;
    UICompScriptableDelegate* bound_delegate;

private:
    // Sets the drawing state of the script's draw hooks and pushes the half-area translation.
    void BeginScriptDrawing(float alpha, bool premultiply);
    void StoreCustomProperty(const char* property_name, const char* value);
    // Calls a hook without arguments when the script has it.
    void CallHook(int hook);

    HSQUIRRELVM vm;
    bool hooks[HOOK_COUNT];
};
