// What the scripting tests share: the engine's services with in-memory script files and
// recorded popups and log lines, and text descriptions of script values.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <squirrel.h>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/startup/services_table.h"
#include "engine/data/file_system.h"
#include "framework/script/squirrel_manager.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace script_test {

using Message = test_support::RecordedMessage;

// The in-memory files (tests/support/memory_files.h) the scripts read.
struct Services {
    std::map<std::string, std::string>& files = test_support::MemoryFiles().files;  // path -> content
    std::map<std::string, int>& opens = test_support::MemoryFiles().opens;          // path -> open attempts

    int CountPopupsContaining(const char* text) const {
        int count = 0;
        for (const Message& popup : test_support::Messages(test_support::MessageKind::kPopup)) {
            count += popup.text.find(text) != std::string::npos;
        }
        return count;
    }
};

inline Services& Current() {
    static Services services;
    return services;
}

// The popups and log lines recorded through the services table (tests/support/recorded_messages.h).
inline std::vector<Message> Popups() { return test_support::Messages(test_support::MessageKind::kPopup); }
inline std::vector<Message> Logs() { return test_support::Messages(test_support::MessageKind::kLog); }
inline void ClearPopups() { test_support::ClearMessages(test_support::MessageKind::kPopup); }

// Clears the files, counts and messages earlier tests left; the files are read-only.
inline void Reset() {
    test_support::ResetMemoryFiles();
    test_support::MemoryFiles().read_only = true;
    test_support::ClearMessages();
}

// The texts of the popups the engine's own popup function logged after the log message
// numbered after, in order.
inline std::vector<std::string> LoggedPopups(int32_t after = INT32_MIN) {
    std::vector<std::string> popups;
    for (const dr_log_entry_t& entry : DRI_LogState.entries) {
        if (entry.number <= after || !entry.text) continue;
        const char* popup = strstr(entry.text, "[POPUP] ");
        if (popup) popups.push_back(popup + strlen("[POPUP] "));
    }
    return popups;
}

// --- In-memory files (tests/support/memory_files.h): read-only, by exact path ---

// Puts the in-memory files over a copy of the engine's file system; returns the copy.
inline dr_file_system_api_t* InstallFiles(test_support::TestEngine& engine) {
    dr_file_system_api_t* fs = engine.Patch(&dr_api_t::fs);
    fs->DR_FileSystem_OpenFile = test_support::OpenMemoryFile;
    fs->DR_FileSystem_CloseFile = test_support::CloseMemoryFile;
    fs->DR_FileSystem_ReadFile = test_support::ReadMemoryFile;
    fs->DR_FileSystem_SeekFile = test_support::SeekMemoryFile;
    fs->DR_FileSystem_GetFilePosition = test_support::GetMemoryFilePosition;
    fs->DR_FileSystem_FileExists = test_support::MemoryFileExists;
    fs->DR_FileSystem_GetFileInfo = test_support::GetMemoryFileInfo;
    return fs;
}

// Fills the engine's services, then puts the in-memory files and the popup and log
// recorders in place. Clears what earlier tests left.
inline void Install(test_support::TestEngine& engine) {
    Reset();
    engine.Fill(DRI_FillServicesTable)
        .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
        .Set(&dr_api_t::DR_Log, test_support::RecordLog);
    InstallFiles(engine);
}

// --- Script values ---

// The value at the stack index as text: "null", "integer 7", "float 0.5", "string abc",
// "bool true", "array [integer 1,string a]"; "other" for any other kind.
inline std::string DescribeValue(HSQUIRRELVM vm, SQInteger index) {
    switch (sq_gettype(vm, index)) {
        case OT_NULL:
            return "null";
        case OT_INTEGER: {
            SQInteger value = 0;
            sq_getinteger(vm, index, &value);
            return "integer " + std::to_string(static_cast<long long>(value));
        }
        case OT_FLOAT: {
            char text[64];
            SQFloat value = 0;
            sq_getfloat(vm, index, &value);
            snprintf(text, sizeof(text), "float %g", static_cast<double>(value));
            return text;
        }
        case OT_BOOL: {
            SQBool value = SQFalse;
            sq_getbool(vm, index, &value);
            return value ? "bool true" : "bool false";
        }
        case OT_STRING: {
            const SQChar* value = nullptr;
            sq_getstring(vm, index, &value);
            return std::string("string ") + value;
        }
        case OT_ARRAY: {
            std::string text = "array [";
            const SQInteger size = sq_getsize(vm, index);
            for (SQInteger i = 0; i < size; i++) {
                sq_pushinteger(vm, i);
                sq_get(vm, index < 0 ? index - 1 : index);
                text += (i ? "," : "") + DescribeValue(vm, -1);
                sq_pop(vm, 1);
            }
            return text + "]";
        }
        default:
            return "other";
    }
}

// The root-table slot described as DescribeValue does; "<missing>" when there is none.
inline std::string DescribeGlobal(HSQUIRRELVM vm, const char* name) {
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    std::string description = "<missing>";
    if (SQ_SUCCEEDED(sq_get(vm, -2))) description = DescribeValue(vm, -1);
    sq_settop(vm, top);
    return description;
}

// Evaluates the expression in the machine and describes its value; "string <error>" when
// it threw.
inline std::string Eval(HSQUIRRELVM vm, const std::string& expression) {
    std::string text = "__result <- \"<error>\"; __result <- (" + expression + ");";
    SquirrelManager::Instance().ExecString(vm, text.c_str());
    return DescribeGlobal(vm, "__result");
}

// The position of the native in the registry; -1 when it is not registered.
inline int RegistryIndex(const char* name) {
    SquirrelManager& manager = SquirrelManager::Instance();
    const ScriptFunctionRecord* record = manager.FindFunction(name);
    for (int i = 0; record && i < manager.GetFunctionCount(); i++) {
        if (manager.GetFunction(i) == record) return i;
    }
    return -1;
}

}  // namespace script_test
