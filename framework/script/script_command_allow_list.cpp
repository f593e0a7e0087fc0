// The string commands scripts may send, and the rule for quitting and screen-mode changes.
#include "framework/script/script_command_allow_list.h"

#include <cstring>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "framework/script/squirrel_manager.h"

namespace {

// What a listed command accepts as its parameter.
enum ParameterRule {
    kAnyParameter,   // ignored or harmless whatever it holds
    kListedValue,    // one of the command's listed values
    kWebLink,        // an http:// or https:// address
};

struct AllowedCommand {
    const char* command;
    ParameterRule rule;
    const char* const* values;  // for kListedValue, ended by null
};

const char* const kProgramInfoValues[] = {"ProgramId", "Features", "ControlInterfaces", nullptr};
// The device's unique id and hardware descriptions are left out: content has no use for them.
const char* const kPlatformInfoValues[] = {"PlatformId",   "ScreenSizeId",  "DeviceModel", "OS",
                                           "DesktopWidth", "DesktopHeight", nullptr};

const AllowedCommand kAllowedCommands[] = {
    {"GetLanguage", kAnyParameter, nullptr},
    {"GetLocale", kAnyParameter, nullptr},
    {"GetRegion", kAnyParameter, nullptr},
    {"GetDate", kAnyParameter, nullptr},
    {"GetTimeStamp", kAnyParameter, nullptr},
    {"ProgramInfo", kListedValue, kProgramInfoValues},
    {"PlatformInfo", kListedValue, kPlatformInfoValues},
    {"BeginKeyboardInput", kAnyParameter, nullptr},
    {"EndKeyboardInput", kAnyParameter, nullptr},
    {"ShowPopup", kAnyParameter, nullptr},
    {"LogEvent", kAnyParameter, nullptr},
    {"LogImportantEvent", kAnyParameter, nullptr},
    {"RequestRateApp", kAnyParameter, nullptr},
    {"OpenURL", kWebLink, nullptr},
};

// An http:// or https:// address with something after the scheme and no blanks or
// control characters, so it reaches the opener as one plain web address.
bool IsWebLink(const char* text) {
    if (!text) return false;
    const char* rest = nullptr;
    if (TextStartsWith(text, "http://")) rest = text + strlen("http://");
    if (TextStartsWith(text, "https://")) rest = text + strlen("https://");
    if (!rest || *rest == '\0') return false;
    for (const char* at = text; *at; at++) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

bool IsListedValue(const char* parameter, const char* const* values) {
    if (!parameter || !values) return false;
    for (const char* const* value = values; *value; value++) {
        if (strcmp(parameter, *value) == 0) return true;
    }
    return false;
}

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

}  // namespace

bool IsScriptCommandAllowed(const char* command, const char* parameter) {
    if (!command) return false;
    for (const AllowedCommand& allowed : kAllowedCommands) {
        if (strcmp(command, allowed.command) != 0) continue;
        switch (allowed.rule) {
            case kAnyParameter: return true;
            case kListedValue: return IsListedValue(parameter, allowed.values);
            case kWebLink: return IsWebLink(parameter);
        }
    }
    return false;
}

bool CheckScriptCommand(const char* command, const char* parameter, const char* functionName) {
    if (IsScriptCommandAllowed(command, parameter)) return true;
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "String command '%s' with parameter '%s' refused in %s: scripts may not send it.\n",
                     command ? command : "(null)", parameter ? parameter : "(null)",
                     functionName ? functionName : "(unknown)");
    }
    return false;
}

bool IsScriptProgramControlAllowed(HSQUIRRELVM vm) {
    if (IsDeveloperMode()) return true;
    return vm && SquirrelManager::Instance().GetVMOwner(vm) != nullptr;
}

bool CheckScriptProgramControl(HSQUIRRELVM vm, const char* functionName) {
    if (IsScriptProgramControlAllowed(vm)) return true;
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "Script function '%s' refused: outside developer mode only menu scripts may quit the "
                        "program or change its screen mode.\n",
                     functionName ? functionName : "(unknown)");
    }
    return false;
}

bool IsScriptPlatformServiceCommand(const char* command) {
    if (!command) return false;
    return strcmp(command, "GameCenter") == 0 || strcmp(command, "SetLocalNotification") == 0 ||
           strcmp(command, "RemoveAllLocalNotifications") == 0;
}

bool CheckScriptPlatformServiceCommand(HSQUIRRELVM vm, const char* command, const char* functionName) {
    if (IsScriptProgramControlAllowed(vm)) return true;
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "String command '%s' refused in %s: outside developer mode only menu scripts may use "
                        "platform services.\n",
                     command ? command : "(null)", functionName ? functionName : "(unknown)");
    }
    return false;
}
