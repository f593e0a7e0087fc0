// The script functions through which UI scripts read and change the components of their own
// UI set. The UI set is the owner of the calling VM.
#include "framework/script/ui_script_functions.h"

#include <cstring>

#include <squirrel.h>

#include "engine/core/service_messages.h"
#include "framework/script/screen_script_functions.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_comp_scriptable.h"
#include "framework/ui/ui_set.h"

namespace {

// Stack index of the first script argument (index 1 is `this`).
const SQInteger kFirstArgument = 2;

// The text of argument index, or null when it is missing or no string.
const char* StringArgument(HSQUIRRELVM vm, SQInteger index) {
    if (sq_gettop(vm) < index || sq_gettype(vm, index) != OT_STRING) return nullptr;
    const SQChar* text = nullptr;
    return SQ_SUCCEEDED(sq_getstring(vm, index, &text)) ? text : nullptr;
}

// The calling VM's UI set, when it has one.
UISet* CallingSet(HSQUIRRELVM vm) { return static_cast<UISet*>(SquirrelManager::Instance().GetVMOwner(vm)); }

// The component named by the first argument in the calling VM's UI set; null when the
// name, the set or the component is missing. function_name, when given, names the caller in
// the developer-mode report of the old "name:property" form.
UIComp* ComponentArgument(HSQUIRRELVM vm, UISet** set_out = nullptr, const char* function_name = nullptr) {
    const char* component_name = StringArgument(vm, kFirstArgument);
    if (!component_name) return nullptr;
    if (function_name && strchr(component_name, ':') && UIDeveloperMode()) {
        SERVICE_POPUP(1, "%s component name is '%s'. name:property notation is not supported anymore.", function_name,
                      component_name);
    }
    UISet* set = CallingSet(vm);
    if (!set) return nullptr;
    if (set_out) *set_out = set;
    return set->FindComponent(component_name);
}

SQInteger sqf_UI_SetProperty(HSQUIRRELVM vm) {
    const char* property_name = StringArgument(vm, kFirstArgument + 1);
    if (!property_name) return 0;
    UISet* set = nullptr;
    UIComp* comp = ComponentArgument(vm, &set, "UI_SetProperty");
    if (!comp) return 0;
    const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(comp->type, property_name);
    UICompScriptable* scriptable = dynamic_cast<UICompScriptable*>(comp);
    if (!entry && scriptable &&
        strncmp(property_name, UICompScriptable::kCustomPrefix, UICompScriptable::kCustomPrefixLength) == 0) {
        // The script hears the new value before it is stored.
        scriptable->SetCustomProperty(property_name + UICompScriptable::kCustomPrefixLength,
                                      StringArgument(vm, kFirstArgument + 2));
        return 0;
    }
    if (!entry) {
        SERVICE_POPUP(1, "UI_SetProperty('%s', '%s', ...) unknown property in UI '%s'.", comp->name.c_str(),
                      property_name, set->name.c_str());
        return 0;
    }
    const UIValue* descriptor = entry->descriptor;
    // A value of the wrong type changes nothing, so nothing needs to follow it.
    if (!descriptor->SetFromScript(comp, vm, kFirstArgument + 2)) return 0;
    if (descriptor->flags & UIVALUE_NAME) comp->UpdateNameHash();
    if (descriptor->flags & UIVALUE_TEXT) comp->UpdateText();
    if (descriptor->flags & UIVALUE_NEEDS_REFRESH) comp->Refresh();
    return 0;
}

SQInteger sqf_UI_GetProperty(HSQUIRRELVM vm) {
    const char* property_name = StringArgument(vm, kFirstArgument + 1);
    if (!property_name) return 0;
    UISet* set = nullptr;
    UIComp* comp = ComponentArgument(vm, &set, "UI_GetProperty");
    if (!comp) return 0;
    const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(comp->type, property_name);
    const UICompScriptable* scriptable = dynamic_cast<const UICompScriptable*>(comp);
    if (!entry && scriptable &&
        strncmp(property_name, UICompScriptable::kCustomPrefix, UICompScriptable::kCustomPrefixLength) == 0) {
        const String* value = scriptable->FindCustomProperty(property_name + UICompScriptable::kCustomPrefixLength);
        if (value) {
            sq_pushstring(vm, value->c_str(), -1);
            return 1;
        }
    }
    if (!entry) {
        SERVICE_LOG(1, "UI_GetProperty('%s', '%s') unknown property in UI '%s'.", comp->name.c_str(), property_name,
                    set->name.c_str());
        return 0;
    }
    return entry->descriptor->PushToScript(comp, vm) ? 1 : 0;
}

SQInteger sqf_UI_SetVisible(HSQUIRRELVM vm) {
    bool on = false;
    UIComp* comp = ComponentArgument(vm);
    if (comp && ReadScriptBool(vm, kFirstArgument + 1, &on)) comp->SetVisible(on);
    return 0;
}

SQInteger sqf_UI_SetVisibleWithAnimation(HSQUIRRELVM vm) {
    bool on = false;
    UIComp* comp = ComponentArgument(vm);
    if (comp && ReadScriptBool(vm, kFirstArgument + 1, &on)) comp->SetVisibleWithAnimation(on);
    return 0;
}

SQInteger sqf_UI_GetComponentPositionOnScreen(HSQUIRRELVM vm) {
    UIComp* comp = ComponentArgument(vm);
    if (!comp) return 0;
    float x = 0.0f, y = 0.0f;
    comp->GetScreenPosition(&x, &y);
    SquirrelManager::PushVector3(vm, x, y, comp->GetScreenDepth());
    return 1;
}

// The drop-down list named by the first argument; null for other kinds.
UICompDropDownList* DropDownListArgument(HSQUIRRELVM vm) {
    return dynamic_cast<UICompDropDownList*>(ComponentArgument(vm));
}

UICompListbox* ListboxArgument(HSQUIRRELVM vm) { return dynamic_cast<UICompListbox*>(ComponentArgument(vm)); }

SQInteger sqf_UI_AddDropDownListLine(HSQUIRRELVM vm) {
    UICompDropDownList* list = DropDownListArgument(vm);
    const char* line_id = StringArgument(vm, kFirstArgument + 1);
    const char* line_text = StringArgument(vm, kFirstArgument + 2);
    if (list && line_id && line_text) list->AddLine(line_id, line_text);
    return 0;
}

SQInteger sqf_UI_GetDropDownListLineIdByIndex(HSQUIRRELVM vm) {
    UICompDropDownList* list = DropDownListArgument(vm);
    if (!list || sq_gettop(vm) < kFirstArgument + 1 || sq_gettype(vm, kFirstArgument + 1) != OT_INTEGER) return 0;
    SQInteger index = -1;
    sq_getinteger(vm, kFirstArgument + 1, &index);
    if (index < 0 || index >= list->GetLineCount()) return 0;
    const UICompDropDownList::Line* line = list->GetLine(static_cast<int>(index));
    if (!line) return 0;
    sq_pushstring(vm, line->id.c_str(), -1);
    return 1;
}

SQInteger sqf_UI_RemoveAllDropDownListLines(HSQUIRRELVM vm) {
    if (UICompDropDownList* list = DropDownListArgument(vm)) list->RemoveAllLines();
    return 0;
}

SQInteger sqf_UI_IsDropDownListOpen(HSQUIRRELVM vm) {
    UICompDropDownList* list = DropDownListArgument(vm);
    if (!list) return 0;
    sq_pushbool(vm, list->IsOpen() ? SQTrue : SQFalse);
    return 1;
}

SQInteger sqf_UI_AddListboxLine(HSQUIRRELVM vm) {
    UICompListbox* list = ListboxArgument(vm);
    const char* line_text = StringArgument(vm, kFirstArgument + 1);
    if (!list || !line_text) return 0;
    sq_pushinteger(vm, list->AddLine(nullptr, "%s", line_text));
    return 1;
}

SQInteger sqf_UI_RemoveAllListboxLines(HSQUIRRELVM vm) {
    if (UICompListbox* list = ListboxArgument(vm)) list->RemoveAllLines();
    return 0;
}

SQInteger sqf_UI_ScrollTouchfieldToScreenPosition(HSQUIRRELVM vm) {
    UICompTouchField* field = dynamic_cast<UICompTouchField*>(ComponentArgument(vm));
    float x = 0.0f, y = 0.0f, duration = 0.0f;
    if (!field || !ReadScriptFloat(vm, kFirstArgument + 1, &x) || !ReadScriptFloat(vm, kFirstArgument + 2, &y) ||
        !ReadScriptFloat(vm, kFirstArgument + 3, &duration)) {
        return 0;
    }
    field->ScrollToScreenPosition(x, y, duration);
    return 0;
}

}  // namespace

void RegisterUIScriptFunctions() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("UI_SetProperty", sqf_UI_SetProperty, "", "string component_name, string property, <value>",
                        "Sets UI component property. Parameter <value> depends on property type (float, string, "
                        "integer, and so on).");
    manager.AddFunction("UI_GetProperty", sqf_UI_GetProperty, "<value>", "string component_name, string property",
                        "Returns the UI component property or null if component or property is not found. Return "
                        "type depends on property type.");
    manager.AddFunction("UI_SetVisible", sqf_UI_SetVisible, "", "string component_name, boolean visible",
                        "Sets UI component visible instantly.");
    manager.AddFunction("UI_SetVisibleWithAnimation", sqf_UI_SetVisibleWithAnimation, "",
                        "string component_name, boolean visible",
                        "Sets UI component visible with fading in/out animation.");
    manager.AddFunction("UI_GetComponentPositionOnScreen", sqf_UI_GetComponentPositionOnScreen, "array[x,y,z]",
                        "string component_name", "Returns component position on screen.");
    manager.AddFunction("UI_AddDropDownListLine", sqf_UI_AddDropDownListLine, "",
                        "string component_name, string id, string text", "Adds given drop down list component line.");
    manager.AddFunction("UI_GetDropDownListLineIdByIndex", sqf_UI_GetDropDownListLineIdByIndex, "string",
                        "string component_name, int index", "Returns id of line with given index.");
    manager.AddFunction("UI_RemoveAllDropDownListLines", sqf_UI_RemoveAllDropDownListLines, "", "string component_name",
                        "Removes all drop down list lines.");
    manager.AddFunction("UI_IsDropDownListOpen", sqf_UI_IsDropDownListOpen, "bool", "string component_name",
                        "Returns list open state.");
    manager.AddFunction("UI_AddListboxLine", sqf_UI_AddListboxLine, "integer", "string component_name, string text",
                        "Adds given listbox component line.");
    manager.AddFunction("UI_RemoveAllListboxLines", sqf_UI_RemoveAllListboxLines, "", "string component_name",
                        "Removes all listbox lines.");
    manager.AddFunction("UI_ScrollTouchfieldToScreenPosition", sqf_UI_ScrollTouchfieldToScreenPosition, "",
                        "string component_name, float x, float y, float scroll_duration",
                        "Scrolls touchfield to given screen position.");
    RegisterScreenScriptFunctions();
}
