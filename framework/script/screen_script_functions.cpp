// The script functions through which UI scripts drive the screens: both stacks, the calling
// screen's properties, templates, screens made from a folder, the virtual screen and the clock.
#include "framework/script/screen_script_functions.h"

#include <cstring>

#include <squirrel.h>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_set.h"

namespace {

// Stack index of the first script argument (index 1 is `this`).
const SQInteger kFirstArgument = 2;

ScreenManager& Manager() { return ScreenManager::Instance(); }

int ArgumentCount(HSQUIRRELVM vm) { return static_cast<int>(sq_gettop(vm) - 1); }

// The text of argument index, or null when it is missing or no string.
const char* StringArgument(HSQUIRRELVM vm, SQInteger index) {
    if (sq_gettop(vm) < index || sq_gettype(vm, index) != OT_STRING) return nullptr;
    const SQChar* text = nullptr;
    return SQ_SUCCEEDED(sq_getstring(vm, index, &text)) ? text : nullptr;
}

// A float or integer argument; false when it is missing or of another type.
bool FloatArgument(HSQUIRRELVM vm, SQInteger index, float* out) {
    if (sq_gettop(vm) < index) return false;
    const SQObjectType type = sq_gettype(vm, index);
    if (type != OT_FLOAT && type != OT_INTEGER) return false;
    SQFloat value = 0;
    if (SQ_FAILED(sq_getfloat(vm, index, &value))) return false;
    *out = static_cast<float>(value);
    return true;
}

// The screen of the UI set that owns the calling VM; null from a VM without one ("GLOBAL").
Screen* CallingScreen(HSQUIRRELVM vm) {
    UISet* set = static_cast<UISet*>(SquirrelManager::Instance().GetVMOwner(vm));
    return set ? set->screen : nullptr;
}

SQInteger PushBool(HSQUIRRELVM vm, bool value) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

SQInteger sqf_UI_GetVirtualScreenWidth(HSQUIRRELVM vm) {
    sq_pushfloat(vm, static_cast<SQFloat>(Manager().virtual_width));
    return 1;
}

SQInteger sqf_UI_GetVirtualScreenHeight(HSQUIRRELVM vm) {
    sq_pushfloat(vm, static_cast<SQFloat>(Manager().virtual_height));
    return 1;
}

SQInteger sqf_UI_AddTemplatesFromFile(HSQUIRRELVM vm) {
    const char* path = StringArgument(vm, kFirstArgument);
    UISet* templates = Manager().template_set;
    // The file's components are appended to the template set.
    if (path && templates) templates->LoadFile(path);
    return 0;
}

SQInteger sqf_UI_SetDefaultEventScript(HSQUIRRELVM vm) {
    const char* path = StringArgument(vm, kFirstArgument);
    if (path) Manager().default_event_script = path;
    return 0;
}

// The UI file a registered screen was made from: its UI set's file, else the file a screen made
// from a UI file will load; null when neither is known.
const char* ScreenUIFile(const Screen* screen) {
    if (screen->ui_set && !screen->ui_set->name.IsEmpty()) return screen->ui_set->name.c_str();
    if (screen->created_from_ui_file) return static_cast<const ScreenTemplate*>(screen)->GetUIFile();
    return nullptr;
}

SQInteger sqf_UI_CreateScreensFromFolder(HSQUIRRELVM vm) {
    const char* folder = StringArgument(vm, kFirstArgument);
    if (!folder || !dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return 0;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(folder, "*.xml", true);
    if (!files) return 0;
    const size_t folder_length = strlen(folder);
    for (int i = 0; i < files->count && files->items; i++) {
        const char* path = files->items[i];
        if (!path) continue;
        if (strncmp(path, folder, folder_length) != 0) {
            SERVICE_DEBUG("File '%s' does not reside in folder '%s'", path, folder);
            continue;
        }
        const size_t path_length = strlen(path);
        if (path_length < 4 || strcmp(path + path_length - 4, ".xml") != 0) continue;
        // The screen name is the path below the folder without ".xml".
        size_t start = folder_length;
        if (path[start] == '/') start++;
        if (path_length - 4 <= start) continue;
        const String screen_name =
            String(path).Substring(static_cast<int>(start), static_cast<int>(path_length - 4 - start));
        if (Screen* existing = Screen::FindScreen(screen_name.c_str())) {
            const char* existing_file = ScreenUIFile(existing);
            if (existing_file && strcmp(existing_file, path) != 0) {
                SERVICE_POPUP(1,
                              "UI_CreateScreensFromFolder: Screen '%s' already exists with other UI definition "
                              "than '%s'",
                              screen_name.c_str(), path);
            }
        }
        Manager().CreateScreenFromUIFile(screen_name.c_str(), path);
    }
    if (dr->DR_ReleaseStringList) {
        dr->DR_ReleaseStringList(files);
    } else {
        DR_ReleaseStringList(files);
    }
    return 0;
}

SQInteger sqf_UI_SendScreenMessage(HSQUIRRELVM vm) {
    // The target is looked up, never created; an unknown name sends nothing.
    Screen* screen = Screen::FindScreen(StringArgument(vm, kFirstArgument));
    const char* key = StringArgument(vm, kFirstArgument + 1);
    const char* value = StringArgument(vm, kFirstArgument + 2);
    float delay = 0.0f;
    if (ArgumentCount(vm) >= 4) FloatArgument(vm, kFirstArgument + 3, &delay);
    Manager().SendScreenMessage(screen, key, value, delay);
    return 0;
}

SQInteger sqf_UI_SendScreenPointer(HSQUIRRELVM vm) {
    Screen* screen = Screen::FindScreen(StringArgument(vm, kFirstArgument));
    const char* key = StringArgument(vm, kFirstArgument + 1);
    // Scripts hold typed handles, never addresses, and a screen casts what it receives to the
    // kind its key names: a script's value would be read as the wrong object, so the screen
    // receives the key with no pointer.
    Manager().SendScreenPointer(screen, key, nullptr);
    return 0;
}

SQInteger sqf_UI_PushScreen(HSQUIRRELVM vm) {
    const char* screen_name = StringArgument(vm, kFirstArgument);
    if (screen_name) Manager().PushScreenByName(screen_name, 0);
    return 0;
}

SQInteger sqf_UI_PeekScreen(HSQUIRRELVM vm) {
    // The depth is read only when it is the only argument.
    SQInteger depth = 0;
    if (ArgumentCount(vm) == 1 && sq_gettype(vm, kFirstArgument) == OT_INTEGER) {
        sq_getinteger(vm, kFirstArgument, &depth);
    }
    if (depth < INT32_MIN) depth = INT32_MIN;
    if (depth > INT32_MAX) depth = INT32_MAX;
    Screen* screen = Manager().GetScreenFromTop(static_cast<int>(depth));
    if (!screen) return 0;
    sq_pushstring(vm, screen->GetName(), -1);
    return 1;
}

SQInteger sqf_UI_PopScreen(HSQUIRRELVM vm) {
    const char* screen_name = ArgumentCount(vm) == 1 ? StringArgument(vm, kFirstArgument) : nullptr;
    if (screen_name) {
        Manager().PopScreenByName(screen_name, true);
        return 0;
    }
    // Without a name the calling screen goes; the main VM has none and pops the top screen.
    UISet* set = static_cast<UISet*>(SquirrelManager::Instance().GetVMOwner(vm));
    Screen* screen = set ? set->screen : Manager().GetScreenFromTop(0);
    if (screen) Manager().PopScreen(screen, true);
    return 0;
}

// The switch runs through the transition screen: a black fade covers it.
SQInteger sqf_UI_SwitchScreen(HSQUIRRELVM vm) {
    const char* screen_names = StringArgument(vm, kFirstArgument);
    if (screen_names) Manager().TransitionToScreen(screen_names);
    return 0;
}

SQInteger sqf_UI_IsScreenInStack(HSQUIRRELVM vm) {
    const char* screen_name = StringArgument(vm, kFirstArgument);
    if (!screen_name) return 0;
    return PushBool(vm, Manager().IsNamedScreenInStack(screen_name));
}

SQInteger sqf_UI_ListScreensInStack(HSQUIRRELVM) {
    const Array<Screen*>& stack = Manager().screen_stack;
    SERVICE_DEBUG("Screen stack:");
    for (int i = 0; i < stack.Count(); i++) {
        const UISet* set = stack[i]->ui_set;
        SERVICE_DEBUG("%d. '%s' from %s", i, stack[i]->GetName(), set ? set->name.c_str() : "NO UI SET");
    }
    return 0;
}

SQInteger sqf_UI_ListRegisteredScreens(HSQUIRRELVM) {
    SERVICE_DEBUG("Registered screens:");
    Screen* head = Screen::GetFirstScreen();
    int number = 0;
    if (head) {
        Screen* screen = head;
        do {
            number++;
            const UISet* set = screen->ui_set;
            SERVICE_DEBUG("#%d '%s' from %s", number, screen->GetName(), set ? set->name.c_str() : "(no ui set)");
            screen = screen->next_screen;
        } while (screen && screen != head && number < Screen::GetScreenCount());
    }
    SERVICE_DEBUG("Total %d screens registered.", number);
    return 0;
}

SQInteger sqf_UI_IsScreenInOverlayStack(HSQUIRRELVM vm) {
    const char* screen_name = StringArgument(vm, kFirstArgument);
    if (!screen_name) return 0;
    return PushBool(vm, Manager().IsNamedScreenInOverlayStack(screen_name));
}

SQInteger sqf_UI_AddOverlayScreen(HSQUIRRELVM vm) {
    const char* screen_name = StringArgument(vm, kFirstArgument);
    if (screen_name) Manager().AddOverlayScreenByName(screen_name);
    return 0;
}

SQInteger sqf_UI_RemoveOverlayScreen(HSQUIRRELVM vm) {
    const char* screen_name = StringArgument(vm, kFirstArgument);
    if (screen_name) Manager().RemoveOverlayScreenByName(screen_name);
    return 0;
}

SQInteger sqf_UI_GetScreenTransitionPhase(HSQUIRRELVM vm) {
    const char* screen_name = StringArgument(vm, kFirstArgument);
    Screen* screen = screen_name ? Screen::GetScreen(screen_name) : CallingScreen(vm);
    if (!screen) return 0;
    sq_pushfloat(vm, static_cast<SQFloat>(screen->transition_phase));
    return 1;
}

// Seconds to phase per second; durations below a millisecond (and NaN) count as one.
float SpeedForDuration(float seconds) { return 1.0f / (seconds >= 0.001f ? seconds : 0.001f); }

SQInteger sqf_UI_SetActiveScreenProperty(HSQUIRRELVM vm) {
    const char* property_id = StringArgument(vm, kFirstArgument);
    Screen* screen = CallingScreen(vm);
    if (!property_id || !screen) return 0;
    if (strcmp(property_id, "selector_on_enter") == 0) {
        const char* component_name = StringArgument(vm, kFirstArgument + 1);
        screen->selector_on_enter_comp = component_name ? screen->GetComp(component_name) : nullptr;
        if (!screen->selector_on_enter_comp) {
            SERVICE_POPUP(1, "Component '%s' not found in screen '%s'", component_name ? component_name : "",
                          screen->GetName());
        }
    } else if (strcmp(property_id, "enter_duration") == 0) {
        float seconds = 0.0f;
        if (FloatArgument(vm, kFirstArgument + 1, &seconds)) screen->enter_speed = SpeedForDuration(seconds);
    } else if (strcmp(property_id, "leave_duration") == 0) {
        float seconds = 0.0f;
        if (FloatArgument(vm, kFirstArgument + 1, &seconds)) screen->leave_speed = SpeedForDuration(seconds);
    }
    return 0;
}

SQInteger sqf_UI_GetActiveScreenName(HSQUIRRELVM vm) {
    Screen* screen = CallingScreen(vm);
    if (!screen) return 0;
    sq_pushstring(vm, screen->GetName(), -1);
    return 1;
}

SQInteger sqf_UI_GetNumberOfScreensInStack(HSQUIRRELVM vm) {
    sq_pushinteger(vm, Manager().screen_stack.Count());
    return 1;
}

SQInteger sqf_UI_IsIntervalElapsed(HSQUIRRELVM vm) {
    float interval = 0.0f;
    if (!FloatArgument(vm, kFirstArgument, &interval)) return 0;
    return PushBool(vm, Manager().IsIntervalElapsed(interval));
}

SQInteger sqf_UI_ShowPopup(HSQUIRRELVM vm) {
    const char* title = nullptr;
    const char* text = nullptr;
    const char* buttons = nullptr;
    // Buttons missing or not a string: none given, so the popup shows its default "OK".
    if (!ScriptArguments(vm).String(&title).String(&text).OptionalString(&buttons, nullptr).Strict("UI_ShowPopup")) {
        return 0;
    }
    Manager().ShowPopup(title, text, buttons, nullptr, nullptr);
    return 0;
}

SQInteger sqf_UI_SetKeepVirtualMachineInMemory(HSQUIRRELVM vm) {
    Screen* screen = CallingScreen(vm);
    if (!screen) return 0;
    // A missing or non-boolean argument counts as true.
    bool keep = true;
    if (sq_gettop(vm) >= kFirstArgument && sq_gettype(vm, kFirstArgument) == OT_BOOL) {
        SQBool value = SQTrue;
        sq_getbool(vm, kFirstArgument, &value);
        keep = value != SQFalse;
    }
    screen->keep_script_vm = keep;
    return 0;
}

// ---- Localisation ----

SQInteger PushText(HSQUIRRELVM vm, const char* text) {
    if (!text) return 0;
    sq_pushstring(vm, text, -1);
    return 1;
}

// The translation of the text, or null when there is none.
SQInteger sqf_LocalizeText(HSQUIRRELVM vm) {
    const char* text = StringArgument(vm, kFirstArgument);
    if (!text) return 0;
    const String translated = LocalizationManager::Localize(text);
    return PushText(vm, translated.text);
}

SQInteger sqf_LocalizeTextMapped(HSQUIRRELVM vm) {
    const char* text_id = StringArgument(vm, kFirstArgument);
    if (!text_id) return 0;
    const String mapped = LocalizationManager::GetTextById(text_id);
    return PushText(vm, mapped.text);
}

SQInteger sqf_LocalizeNumber(HSQUIRRELVM vm) {
    int number = 0;
    if (!ScriptArguments(vm).Integer(&number).Lenient()) return 0;
    return PushText(vm, LocalizationManager::Instance().FormatInteger(number));
}

SQInteger sqf_LocalizeTime(HSQUIRRELVM vm) {
    SQInteger milliseconds = 0;
    if (!ScriptArguments(vm).Integer64(&milliseconds).Lenient()) return 0;
    return PushText(vm, LocalizationManager::Instance().FormatTime(static_cast<int64_t>(milliseconds)));
}

}  // namespace

void RegisterScreenScriptFunctions() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("UI_GetVirtualScreenWidth", sqf_UI_GetVirtualScreenWidth, "float", "",
                        "returns the virtual screen width.");
    manager.AddFunction("UI_GetVirtualScreenHeight", sqf_UI_GetVirtualScreenHeight, "float", "",
                        "returns the virtual screen height.");
    manager.AddFunction("UI_AddTemplatesFromFile", sqf_UI_AddTemplatesFromFile, "", "string",
                        "Adds templates from given xml file.");
    manager.AddFunction("UI_SetDefaultEventScript", sqf_UI_SetDefaultEventScript, "", "string",
                        "Sets default event script to be used when no script is found.");
    manager.AddFunction("UI_CreateScreensFromFolder", sqf_UI_CreateScreensFromFolder, "", "string folder",
                        "Creates Screens from all xml files inside given folder. Must be called before screens have "
                        "been initialized (during ui/autoexec.nut).");
    manager.AddFunction("UI_SendScreenMessage", sqf_UI_SendScreenMessage, "",
                        "string target_screen, string key, string value, (float delay=0)",
                        "Sends given key-value message to target screen.");
    manager.AddFunction("UI_SendScreenPointer", sqf_UI_SendScreenPointer, "", "string target_screen, string key, pointer value",
                        "Sends given key pointer to target screen.");
    manager.AddFunction("UI_PushScreen", sqf_UI_PushScreen, "", "string screen_name",
                        "Pushes screen on top of the screen stack.");
    manager.AddFunction("UI_PeekScreen", sqf_UI_PeekScreen, "string", "(integer at_stack_depth)",
                        "Returns the name of the screen at given stack depth (depth 0 being the top). If no parameter "
                        "is given, top screen is returned instead.");
    manager.AddFunction("UI_PopScreen", sqf_UI_PopScreen, "", "(string screen_name)",
                        "Pops the given screen from screen stack. If no parameter or null is given, the calling "
                        "screen is popped instead.");
    manager.AddFunction("UI_SwitchScreen", sqf_UI_SwitchScreen, "", "string screen_name",
                        "Switches the screen stack to given comma separated screen list.");
    manager.AddFunction("UI_IsScreenInStack", sqf_UI_IsScreenInStack, "boolean", "string screen_name",
                        "Returns true if the given screen is in the screen stack.");
    manager.AddFunction("UI_ListScreensInStack", sqf_UI_ListScreensInStack, "", "", "Prints screen stack to console.");
    manager.AddFunction("UI_ListRegisteredScreens", sqf_UI_ListRegisteredScreens, "", "",
                        "Prints all registered screen names.");
    manager.AddFunction("UI_IsScreenInOverlayStack", sqf_UI_IsScreenInOverlayStack, "boolean", "string screen_name",
                        "Returns true if the given screen is in the overlay screen stack.");
    manager.AddFunction("UI_AddOverlayScreen", sqf_UI_AddOverlayScreen, "", "string screen_name",
                        "Adds screen to overlay stack.");
    manager.AddFunction("UI_RemoveOverlayScreen", sqf_UI_RemoveOverlayScreen, "", "string screen_name",
                        "Removes screen from overlay stack.");
    manager.AddFunction("UI_GetScreenTransitionPhase", sqf_UI_GetScreenTransitionPhase, "float", "",
                        "Returns the transition phase (float between 0 and 1) for given screen. If no parameter or "
                        "null is given, uses the calling screen instead.");
    manager.AddFunction("UI_SetActiveScreenProperty", sqf_UI_SetActiveScreenProperty, "", "string property_id, <value>",
                        "Sets active screen property. Supported properties: selector_on_enter (string value), "
                        "enter_duration (float value), leave_duration (float value).");
    manager.AddFunction("UI_GetActiveScreenName", sqf_UI_GetActiveScreenName, "string", "",
                        "Returns the name of the active screen.");
    manager.AddFunction("UI_GetNumberOfScreensInStack", sqf_UI_GetNumberOfScreensInStack, "integer", "",
                        "Returns the number of screens currently in screen stack.");
    manager.AddFunction("UI_IsIntervalElapsed", sqf_UI_IsIntervalElapsed, "boolean", "float interval_secs",
                        "Returns true if given interval has elapsed since last call.");
    manager.AddFunction("UI_ShowPopup", sqf_UI_ShowPopup, "",
                        "string title, string text, (string buttons_comma_separated)",
                        "Shows popup message using UI screen PopupMessage.");
    manager.AddFunction("UI_SetKeepVirtualMachineInMemory", sqf_UI_SetKeepVirtualMachineInMemory, "", "boolean",
                        "Forces the screen to keep the virtual machine in memory or not.");
    // LOC_TEXT is the same native as LocalizeText; the localisation collector also finds it
    // in script files.
    manager.AddFunction("LOC_TEXT", sqf_LocalizeText, "string", "string text",
                        "Returns the text localized to the current language.");
    manager.AddFunction("LocalizeText", sqf_LocalizeText, "string", "string text",
                        "Returns the text localized to the current language.");
    manager.AddFunction("LocalizeTextMapped", sqf_LocalizeTextMapped, "string", "string text_id",
                        "Returns the localized text mapped to the given text id.");
    manager.AddFunction("LocalizeNumber", sqf_LocalizeNumber, "string", "integer number",
                        "Returns the number with the current language's thousands separator.");
    manager.AddFunction("LocalizeTime", sqf_LocalizeTime, "string", "integer time_msecs",
                        "Returns the time in hours, minutes and seconds with the current language's separators.");
}
