// The scriptable component: behaviour and drawing come from a script file that runs in the
// component's own VM (owned by the screen's UI set), with named text properties of its own and
// an optional native delegate bound by name.
#include "framework/ui/ui_comp_scriptable.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_value.h"

namespace {

const char* const kHookNames[UICompScriptable::HOOK_COUNT] = {"OnClick",
                                                              "OnKeyDown",
                                                              "OnUpdate",
                                                              "OnDraw",
                                                              "OnEnter",
                                                              "OnLeave",
                                                              "OnCustomPropertySet",
                                                              "OnUpdateLocalizations",
                                                              "OnDrawSelector"};

// The process-wide delegate list; nothing in the program registers one, tests and native code
// may through UICompScriptable::AddDelegate.
Array<UICompScriptableDelegate*>& Delegates() {
    static Array<UICompScriptableDelegate*> delegates;
    return delegates;
}

bool HasCustomPrefix(const char* property_name) {
    return property_name &&
           strncmp(property_name, UICompScriptable::kCustomPrefix, UICompScriptable::kCustomPrefixLength) == 0;
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

// Whether a custom property's name can follow the prefix as an attribute name of a UI file.
bool IsAttributeName(const String& property_name) {
    if (property_name.IsEmpty()) return false;
    for (const char* c = property_name.c_str(); *c; c++) {
        const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '_' && *c != '-' && *c != '.') return false;
    }
    return true;
}

}  // namespace

const char* UICompScriptable::GetHookName(int hook) { return hook >= 0 && hook < HOOK_COUNT ? kHookNames[hook] : ""; }

UICompScriptable::UICompScriptable() : area_width(32.0f), area_height(32.0f), bound_delegate(nullptr), vm(nullptr) {
    type = kType;
    align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    interactive = false;
    for (bool& hook : hooks) hook = false;
}

UICompScriptable::~UICompScriptable() {
    // The delegate forgets the component, which it would otherwise keep pointing at.
    if (bound_delegate) bound_delegate->Detach(this);
    bound_delegate = nullptr;
    if (vm) GetScriptService().DestroyVM(vm);
    vm = nullptr;
}

void UICompScriptable::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(
        list, "scriptable.delegate_id",
        new UIValueString(UI_MEMBER(UICompScriptable, delegate_id), UIVALUE_SAVED | UIVALUE_NEEDS_REFRESH));
    UICompPropertyRegistry::Append(list, "scriptable.script_file",
                                   new UIValueString(UI_MEMBER(UICompScriptable, script_file), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "scriptable.area_width",
                                   new UIValueFloat(UI_MEMBER(UICompScriptable, area_width), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "scriptable.area_height",
                                   new UIValueFloat(UI_MEMBER(UICompScriptable, area_height), UIVALUE_SAVED));
}

// ---- Delegates ----

void UICompScriptable::AddDelegate(UICompScriptableDelegate* added) {
    if (added) Delegates().Add(added);
}

void UICompScriptable::InitDelegates() {
    Array<UICompScriptableDelegate*>& delegates = Delegates();
    for (int i = 0; i < delegates.Count(); i++)
        if (delegates[i]) delegates[i]->Init();
}

void UICompScriptable::ShutdownDelegates() {
    Array<UICompScriptableDelegate*>& delegates = Delegates();
    for (int i = 0; i < delegates.Count(); i++)
        if (delegates[i]) delegates[i]->Shutdown();
    for (int i = 0; i < delegates.Count(); i++) delete delegates[i];
    delegates.Clear();
}

UICompScriptableDelegate* UICompScriptable::FindDelegate(const char* delegate_name) {
    if (!delegate_name || !*delegate_name) return nullptr;
    Array<UICompScriptableDelegate*>& delegates = Delegates();
    for (int i = 0; i < delegates.Count(); i++)
        if (delegates[i] && strcmp(delegates[i]->name.c_str(), delegate_name) == 0) return delegates[i];
    return nullptr;
}

// ---- Script ----

void UICompScriptable::SetScriptFile(const char* path) {
    ScriptService& scripts = GetScriptService();
    // The path may be the stored text itself.
    const String copy(path);
    if (path) {
        script_file = copy;
    } else {
        script_file = String();
    }
    if (vm) scripts.DestroyVM(vm);
    vm = nullptr;
    if (path) {
        vm = scripts.CreateVM(copy.c_str());
        if (vm) {
            if (screen) scripts.SetVMOwner(vm, GetScreenUISet(screen));
            scripts.NewStringSlot(vm, "self_name", name.c_str());
            if (screen) scripts.NewStringSlot(vm, "self_screen", GetUIScreenView().GetName(screen));
            scripts.ExecFile(vm, copy.c_str());
        }
    }
    RefreshScriptHooks();
}

void UICompScriptable::RefreshScriptHooks() {
    for (int i = 0; i < HOOK_COUNT; i++) hooks[i] = vm && GetScriptService().HasFunction(vm, kHookNames[i]);
}

void UICompScriptable::StoreCustomProperty(const char* property_name, const char* value) {
    for (int i = 0; i < custom_properties.Count(); i++) {
        if (strcmp(custom_properties[i].name.c_str(), property_name) == 0) {
            custom_properties[i].value = value;
            return;
        }
    }
    UICompScriptableProperty added;
    added.name = property_name;
    added.value = value;
    custom_properties.Add(added);
}

void UICompScriptable::SetCustomProperty(const char* property_name, const char* value) {
    if (!property_name) return;
    // Copies: the hook may change the list or this very property.
    const String key(property_name), text(value ? value : "");
    if (vm && hooks[HOOK_ON_CUSTOM_PROPERTY_SET]) {
        GetScriptService().CallFunctionWithTwoStrings(vm, kHookNames[HOOK_ON_CUSTOM_PROPERTY_SET], key.c_str(),
                                                               text.c_str());
    }
    StoreCustomProperty(key.c_str(), text.c_str());
}

const String* UICompScriptable::FindCustomProperty(const char* property_name) const {
    if (!property_name) return nullptr;
    for (int i = 0; i < custom_properties.Count(); i++)
        if (strcmp(custom_properties[i].name.c_str(), property_name) == 0) return &custom_properties[i].value;
    return nullptr;
}

// ---- Properties ----

void UICompScriptable::SetPropertyValueFromString(const char* property_name, const char* text) {
    if (HasCustomPrefix(property_name)) {
        StoreCustomProperty(property_name + kCustomPrefixLength, text ? text : "");
        return;
    }
    UIComp::SetPropertyValueFromString(property_name, text);
}

String UICompScriptable::GetPropertyValueAsString(const char* property_name) {
    if (HasCustomPrefix(property_name)) {
        const String* value = FindCustomProperty(property_name + kCustomPrefixLength);
        return value ? *value : String("");
    }
    return UIComp::GetPropertyValueAsString(property_name);
}

void UICompScriptable::WriteProperties(String* buffer) {
    UIComp::WriteProperties(buffer);
    if (!buffer || !GetPropertyTable()) return;
    for (int i = 0; i < custom_properties.Count(); i++) {
        const UICompScriptableProperty& property = custom_properties[i];
        if (!IsAttributeName(property.name)) {
            // Written as it is, such a name would break the file for every component in it.
            SERVICE_LOG(1,
                        "Custom property '%s' of component '%s' is not saved: its name cannot be a UI file "
                        "attribute.",
                        property.name.c_str(), name.c_str());
            continue;
        }
        // Values are escaped as every text property is; the reader resolves the escapes.
        char* escaped = EscapeString(property.value.c_str());
        if (!escaped) continue;
        buffer->AppendFormat("\t\t %s%s=\"%s\"\n", kCustomPrefix, property.name.c_str(), escaped);
        free(escaped);
    }
}

// ---- Life and layout ----

UIComp* UICompScriptable::Clone(const char* new_name) {
    UICompScriptable* copy = new UICompScriptable;
    InitClone(copy, new_name);
    return copy;
}

void UICompScriptable::SetSize(float new_width, float new_height) {
    if (new_width > 0.0f) area_width = new_width;
    if (new_height > 0.0f) area_height = new_height;
    UpdateLayout();
    MarkForRelayout();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
}

bool UICompScriptable::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompScriptable* source = dynamic_cast<const UICompScriptable*>(template_comp_in);
    if (source && source != this) {
        SetScriptFile(source->script_file.text);
        area_width = source->area_width;
        area_height = source->area_height;
        delegate_id = source->delegate_id;
        custom_properties = source->custom_properties;
        // The script hears every inherited value and may answer it before it is stored again.
        const Array<UICompScriptableProperty> inherited = custom_properties;
        for (int i = 0; i < inherited.Count(); i++)
            SetCustomProperty(inherited[i].name.c_str(), inherited[i].value.c_str());
    }
    UpdateLayout();
    return true;
}

void UICompScriptable::Refresh() {
    if (bound_delegate || !delegate_id.IsEmpty()) {
        UICompScriptableDelegate* found = FindDelegate(delegate_id.c_str());
        if (found != bound_delegate) {
            const bool entered = screen && GetUIScreenView().IsEntered(screen);
            if (bound_delegate) {
                if (entered) bound_delegate->ChangeResourceState(this, UI_RESOURCES_RELEASE);
                bound_delegate->Detach(this);
            }
            bound_delegate = found;
            if (bound_delegate) {
                if (entered) bound_delegate->ChangeResourceState(this, UI_RESOURCES_ACQUIRE);
                bound_delegate->Attach(this);
            }
        }
    }
    UIComp::Refresh();
    MarkAncestorsForRelayout();
    MarkDescendantsForRelayout();
    // Every refresh runs the script afresh in a new VM.
    SetScriptFile(script_file.text);
}

void UICompScriptable::UpdateLayout() {
    width_before_scaling = area_width;
    height_before_scaling = area_height;
    width = area_width * scale;
    height = area_height * scale;
    UpdateScale();
    width = area_width * final_scale;
    height = area_height * final_scale;
    if (bound_delegate) bound_delegate->UpdateLayout(this);
}

void UICompScriptable::CallHook(int hook) {
    if (!vm || !hooks[hook]) return;
    // The hook may refresh the component, which replaces the VM; the stack is restored on the
    // machine that ran the call (its destruction waits until the call returned).
    HSQUIRRELVM machine = vm;
    ScriptService& scripts = GetScriptService();
    const SQInteger top = scripts.BeginCall(machine, kHookNames[hook]);
    scripts.CallFunction(machine, 0);
    sq_settop(machine, top);
}

void UICompScriptable::UpdateText() { CallHook(HOOK_ON_UPDATE_LOCALIZATIONS); }

// ---- Events ----

void UICompScriptable::Update(float dt) {
    if (bound_delegate) bound_delegate->Update(this, dt);
    if (vm && hooks[HOOK_ON_UPDATE])
        GetScriptService().CallFunctionWithFloat(vm, kHookNames[HOOK_ON_UPDATE], dt);
}

void UICompScriptable::ChangeResourceState(int32_t mode) {
    if (bound_delegate) bound_delegate->ChangeResourceState(this, mode);
    int hook = -1;
    if (mode == UI_RESOURCES_RELEASE) hook = HOOK_ON_LEAVE;
    if (mode == UI_RESOURCES_ACQUIRE) hook = HOOK_ON_ENTER;
    if (hook >= 0) CallHook(hook);
}

void UICompScriptable::OnClick(void* release_sound_instance) {
    if (bound_delegate) bound_delegate->OnClick(this, release_sound_instance);
    CallHook(HOOK_ON_CLICK);
}

bool UICompScriptable::OnKeyDown(int32_t key_code) {
    if (!vm || !hooks[HOOK_ON_KEY_DOWN]) return false;
    const char* key_name = GetKeyNameByCode(key_code);
    GetScriptService().CallFunctionWithString(vm, kHookNames[HOOK_ON_KEY_DOWN], key_name ? key_name : "");
    return true;
}

// ---- Drawing ----

void UICompScriptable::BeginScriptDrawing(float alpha, bool premultiply) {
    dr_graphics_api_t* g = Graphics();
    float red = color[0], green = color[1], blue = color[2];
    if (premultiply && UIBlendPremultipliesColor(blend_mode)) {
        red *= alpha;
        green *= alpha;
        blue *= alpha;
    }
    g->DR_Graphics_SetColor(&red, &green, &blue);
    g->DR_Graphics_SetAlpha(&alpha);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetFilterMode(pixel_filter);
    dr_matrix4_t half_area = {
        {1, 0, 0, width_before_scaling * 0.5f, 0, 1, 0, height_before_scaling * 0.5f, 0, 0, 1, 0, 0, 0, 0, 1}};
    g->DR_Graphics_PushWorldTransform(&half_area);
}

void UICompScriptable::Draw() {
    if (bound_delegate) bound_delegate->Draw(this);
    if (!vm || !hooks[HOOK_ON_DRAW] || !Graphics()) return;
    PushTransform();
    const float final_alpha = GetFinalAlpha();
    BeginScriptDrawing(final_alpha * color[3], false);
    GetScriptService().CallFunctionWithFloat(vm, kHookNames[HOOK_ON_DRAW], final_alpha);
    Graphics()->DR_Graphics_PopWorldTransform();
    Graphics()->DR_Graphics_PopWorldTransform();
}

void UICompScriptable::DrawSelector(float alpha) {
    if (bound_delegate) bound_delegate->DrawSelector(this, alpha);
    if (!vm || !hooks[HOOK_ON_DRAW_SELECTOR] || !Graphics()) return;
    const float a = color[3] * alpha * GetFinalAlpha();
    BeginScriptDrawing(a, true);
    GetScriptService().CallFunctionWithFloat(vm, kHookNames[HOOK_ON_DRAW_SELECTOR], a);
    Graphics()->DR_Graphics_PopWorldTransform();
}
