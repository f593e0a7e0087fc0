// The one process-wide owner of scripting: the registry of native functions and
// constants, the named Squirrel machines, running and calling scripts, script errors.
#include "framework/script/squirrel_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sqstdmath.h>
#include <sqstdstring.h>

#include "engine/core/dr_api.h"
#include "engine/data/data_exports.h"
#include "framework/script/camera_node_scripts.h"
#include "framework/script/script_compiler.h"
#include "framework/script/script_key_values.h"
#include "framework/script/script_watchdog.h"
#include "framework/stage/objects/camera_node_scripts.h"

enum { kInitialStackSize = 1024, kPrintBufferSize = 2048, kFileReadChunk = 16384, kMaxTraceLevels = 100 };

// Cache mode with which scripts load bitmaps by name.
enum { kScriptBitmapCacheMode = 4 };

// Every program that runs scripts runs the camera path nodes' scripts too.
[[maybe_unused]] static const bool kCameraNodeScriptsRegistered =
    (SetCameraNodeScriptRunner(RunCameraNodeScript), true);

static const char* Safe(const char* text) { return text ? text : ""; }

static bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// Every engine resource record starts with its name.
static const char* HandleName(const void* handle) {
    return handle ? *static_cast<const char* const*>(handle) : nullptr;
}

static int FindEntryByName(const Array<SquirrelManager::ResourceEntry>& table, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < table.Count(); i++) {
        const char* entryName = HandleName(table[i].handle);
        if (entryName && strcmp(entryName, name) == 0) return i;
    }
    return -1;
}

static int FindEntryByHandle(const Array<SquirrelManager::ResourceEntry>& table, const void* handle) {
    for (int i = 0; i < table.Count(); i++) {
        if (table[i].handle == handle) return i;
    }
    return -1;
}

// The stack trace of GetStackTrace; a stop the watchdog raised gives the line of level 1,
// which the machine no longer knows. A trace deeper than kMaxTraceLevels (endless recursion)
// ends with one line counting the levels left out.
static String StackTrace(HSQUIRRELVM vm, const ScriptStopSite* stop) {
    String trace;
    if (!vm) return trace;
    SQStackInfos info;
    SQInteger level = 1;
    for (; level <= kMaxTraceLevels && SQ_SUCCEEDED(sq_stackinfos(vm, level, &info)); level++) {
        const char* function = info.funcname ? info.funcname : "unknown_function";
        const char* source = info.source ? info.source : "unknown_source_file";
        int line = ScriptCompiler::RealLine(info.source, (int)info.line);
        if (level == 1 && stop) {
            function = stop->function.c_str();
            source = stop->source.c_str();
            line = stop->line;
        }
        trace.AppendFormat("[%d]: function [%s()] %s line [%d]\n", (int)level, function, source, line);
    }
    SQInteger more = 0;
    while (SQ_SUCCEEDED(sq_stackinfos(vm, level + more, &info))) more++;
    if (more > 0) trace.AppendFormat("[...]: %d more levels\n", (int)more);
    return trace;
}

// Reaches the manager's private state for the handlers the VM calls.
struct SquirrelManagerAccess {
    static void CompileError(HSQUIRRELVM vm, const SQChar* message, const SQChar* source, SQInteger line,
                             SQInteger column);
    static SQInteger RunTimeError(HSQUIRRELVM vm);
};

void SquirrelManagerAccess::CompileError(HSQUIRRELVM, const SQChar* message, const SQChar* source, SQInteger line,
                                         SQInteger column) {
    SquirrelManager& manager = SquirrelManager::Instance();
    ScriptErrorRecord record;
    record.source = Safe(source);
    record.message = Safe(message);
    // The lines of the text, not of what the compiler was given.
    record.line = ScriptCompiler::RealLine(source, (int)line);
    record.column = ScriptCompiler::RealColumn(source, (int)line, (int)column);
    manager.compileErrors.Add(record);
    const char* format = "Squirrel compiler error in '%s' line %d column %d:\n\n%s\n";
    if (manager.errorPopups) {
        dr->DR_Popup(1, format, Safe(source), record.line, record.column, Safe(message));
    } else {
        dr->DR_Log(1, format, Safe(source), record.line, record.column, Safe(message));
    }
}

SQInteger SquirrelManagerAccess::RunTimeError(HSQUIRRELVM vm) {
    if (sq_gettop(vm) < 1) return 0;
    SquirrelManager& manager = SquirrelManager::Instance();
    ScriptStopSite stop;
    const bool stopped = ScriptWatchdog::TakeStopSite(vm, &stop);
    String text;
    const SQChar* error = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &error))) {
        text.AssignFormat("Squirrel run-time error: %s\n\n", error);
    } else if (stopped) {
        text.AssignFormat("Squirrel run-time error: %s\n\n", stop.message.c_str());
    }
    text.AppendFormat("Stack trace:\n%s", StackTrace(vm, stopped ? &stop : nullptr).c_str());
    manager.lastRunTimeError.Clear();
    SQStackInfos info;
    if (SQ_SUCCEEDED(sq_stackinfos(vm, 1, &info))) {
        ScriptErrorRecord record;
        record.source = stopped ? stop.source : String(info.source ? info.source : "unknown_source_file");
        record.message = text;
        record.line = stopped ? stop.line : ScriptCompiler::RealLine(info.source, (int)info.line);
        record.column = -1;
        manager.lastRunTimeError.Add(record);
    }
    if (manager.errorPopups) {
        dr->DR_Popup(1, "%s", text.c_str());
    } else {
        dr->DR_Log(1, "%s", text.c_str());
    }
    return 0;
}

static void PrintFunction(HSQUIRRELVM, const SQChar* format, ...) {
    char buffer[kPrintBufferSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    dr->DR_Popup(0, "<Squirrel> %s\n", buffer);
}

static void ErrorPrintFunction(HSQUIRRELVM, const SQChar* format, ...) {
    char buffer[kPrintBufferSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    dr->DR_Popup(1, "<Squirrel> %s\n", buffer);
}

namespace {

// The framework's lower areas reach the manager through their script service, from before any
// screen or stage exists.
[[maybe_unused]] const bool kScriptServiceInstalled = (SetScriptService(&SquirrelManager::Instance()), true);

}  // namespace

// Never destroyed, so records and machines still registered at exit are not torn down
// behind the VM's back.
SquirrelManager& SquirrelManager::Instance() {
    static SquirrelManager* instance = new SquirrelManager();
    return *instance;
}

SquirrelManager::SquirrelManager() : mainVM(nullptr), errorPopups(true), lock(nullptr) {}

// Lock order: the engine's main-thread access lock before "SquirrelManager".
void SquirrelManager::LockVMs() {
    if (lock) dr->threading->DR_Threading_LockMutex(lock);
}

void SquirrelManager::UnlockVMs() {
    if (lock) dr->threading->DR_Threading_UnlockMutex(lock);
}

// One limit from the program configuration; a value outside [low, high] keeps the default.
static double ReadLimit(const char* name, double value, double low, double high) {
    const char* text = dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter(name) : nullptr;
    if (!text) return value;
    char* end = nullptr;
    const double read = strtod(text, &end);
    if (end == text || *end != '\0' || !(read >= low && read <= high)) {
        dr->DR_Log(1, "prog.xml: '%s' value '%s' is not a number from %g to %g; %g is used.", name, text, low, high,
                   value);
        return value;
    }
    return read;
}

// The script limits of the program configuration: script_time_limit (seconds a call from
// native code may run, 0 for none), script_memory_limit (MiB) and script_call_depth.
static void ReadScriptLimits() {
    ScriptLimits limits = ScriptWatchdog::DefaultLimits();
    limits.call_seconds = ReadLimit("script_time_limit", limits.call_seconds, 0.0, 86400.0);
    const double mebibytes = ReadLimit("script_memory_limit", (double)(limits.memory_bytes >> 20), 1.0, 1048576.0);
    limits.memory_bytes = (size_t)mebibytes << 20;
    limits.call_depth = (int)ReadLimit("script_call_depth", limits.call_depth, 1.0, 1000000.0);
    ScriptWatchdog::SetLimits(limits);
}

bool SquirrelManager::Initialize() {
    ReadScriptLimits();
    lock = dr->threading->DR_Threading_CreateMutex("SquirrelManager");
    // Handle 0 is "!NONE" even when the graphics service gives no handle for it.
    if (bitmaps.Count() == 0) {
        dr_bitmap_t* none = dr->graphics->DR_Graphics_GetBitmap("!NONE");
        if (none) {
            static const int one = 1;
            dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(none, &one);
        }
        bitmaps.Add(ResourceEntry{none, 0});
    }
    dr->threading->DR_Threading_LockMainThreadAccess();
    RegisterScriptMathHelpers();
    RegisterScriptInclude();
    RegisterCoreScriptAPI();
    RegisterDataScriptAPI();
    mainVM = CreateVM("GLOBAL");
    dr->threading->DR_Threading_UnlockMainThreadAccess();
    FillScriptDataExports(&DRI_DataExports);
    if (!lock || !mainVM) {
        dr->DR_Log(2, "SquirrelManager: %s could not be created.", lock ? "the main machine" : "the lock");
        return false;
    }
    return true;
}

void SquirrelManager::Shutdown() {
    dr->DR_Log(3, "SquirrelManager::Shutdown.\n");
    ClearScriptDataExports(&DRI_DataExports);
    // Each entry holds one reference of the table's own.
    for (const ResourceEntry& entry : bitmaps) {
        if (entry.handle) dr->graphics->DR_Graphics_ReleaseBitmap(static_cast<dr_bitmap_t*>(entry.handle));
    }
    for (const ResourceEntry& entry : sounds) {
        if (entry.handle) dr->audio->DR_Audio_ReleaseSound(static_cast<dr_sound_t*>(entry.handle));
    }
    for (const ResourceEntry& entry : fonts) {
        if (entry.handle) dr->graphics->DR_Graphics_ReleaseFont(static_cast<dr_font_t*>(entry.handle));
    }
    bitmaps.Clear();
    sounds.Clear();
    fonts.Clear();
    for (ScriptFunctionRecord* record : functions) delete record;
    for (ScriptConstantRecord* record : constants) delete record;
    functions.Clear();
    constants.Clear();
    HSQUIRRELVM main = mainVM;
    mainVM = nullptr;
    DestroyVM(main);
    DestroyQueuedVMs();
    for (;;) {
        LockVMs();
        if (vms.Count() == 0) {
            UnlockVMs();
            break;
        }
        int last = vms.Count() - 1;
        HSQUIRRELVM vm = vms[last];
        String name = vmNames[last];
        vms.RemoveAt(last);
        vmNames.RemoveAt(last);
        destructionQueue.Remove(vm);
        UnlockVMs();
        dr->DR_Log(1, "Squirrel VM '%s' is not deleted on exit.", name.IsEmpty() ? "(null)" : name.c_str());
        CloseVM(vm);
    }
    lock = nullptr;
}

// --- Registry ---

void SquirrelManager::InstallFunction(HSQUIRRELVM vm, const ScriptFunctionRecord* record) {
    if (!record->native || record->name.IsEmpty()) return;
    sq_pushroottable(vm);
    sq_pushstring(vm, record->name.c_str(), -1);
    sq_newclosure(vm, record->native, 0);
    sq_setnativeclosurename(vm, -1, record->name.c_str());
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

void SquirrelManager::InstallConstant(HSQUIRRELVM vm, const ScriptConstantRecord* record) {
    if (record->name.IsEmpty()) return;
    sq_pushroottable(vm);
    sq_pushstring(vm, record->name.c_str(), -1);
    sq_pushinteger(vm, (SQInteger)record->value);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

void AddScriptFunctions(const ScriptNativeEntry* entries, int count) {
    SquirrelManager& manager = SquirrelManager::Instance();
    for (int i = 0; i < count; i++) {
        manager.AddFunction(entries[i].name, entries[i].native, entries[i].returnType, entries[i].parameters,
                            entries[i].help);
    }
}

void SquirrelManager::AddFunction(const char* name, ScriptNative native, const char* returnType,
                                  const char* parameters, const char* help) {
    // The loading thread registers while the main thread may be creating machines from the
    // registry: hold off the main thread for the whole registration.
    bool takeAccess = !dr->threading->DR_Threading_IsMainThread();
    if (takeAccess) dr->threading->DR_Threading_LockMainThreadAccess();
    if (FindFunction(name)) {
        if (takeAccess) dr->threading->DR_Threading_UnlockMainThreadAccess();
        return;
    }
    if (!returnType || !*returnType) {
        if (DeveloperMode() && name && (strstr(name, "_Is") || strstr(name, "_Has") || strstr(name, "_Get"))) {
            dr->DR_Popup(1, "SquirrelManager::AddFunction is '%s' missing return value definition?", name);
        }
        returnType = "void";
    }
    ScriptFunctionRecord* record = new ScriptFunctionRecord{String(name), native, returnType, parameters, help};
    functions.Add(record);
    if (DeveloperMode()) {
        String description = String::Format("%s(%s): %s", Safe(name), Safe(parameters), Safe(help));
        dr->DR_AddAutocompletion(Safe(name), description.c_str());
    }
    LockVMs();
    for (HSQUIRRELVM vm : vms) InstallFunction(vm, record);
    UnlockVMs();
    if (takeAccess) dr->threading->DR_Threading_UnlockMainThreadAccess();
}

void SquirrelManager::AddConstant(const char* name, int64_t value, const char* help) {
    bool takeAccess = !dr->threading->DR_Threading_IsMainThread();
    if (takeAccess) dr->threading->DR_Threading_LockMainThreadAccess();
    if (FindConstant(name)) {
        if (takeAccess) dr->threading->DR_Threading_UnlockMainThreadAccess();
        return;
    }
    ScriptConstantRecord* record = new ScriptConstantRecord{String(name), value, help};
    constants.Add(record);
    dr->DR_AddAutocompletion(Safe(name), Safe(help));
    LockVMs();
    for (HSQUIRRELVM vm : vms) InstallConstant(vm, record);
    UnlockVMs();
    if (takeAccess) dr->threading->DR_Threading_UnlockMainThreadAccess();
}

const ScriptFunctionRecord* SquirrelManager::FindFunction(const char* name) const {
    if (!name) return nullptr;
    for (const ScriptFunctionRecord* record : functions) {
        if (strcmp(record->name.c_str(), name) == 0) return record;
    }
    return nullptr;
}

const ScriptConstantRecord* SquirrelManager::FindConstant(const char* name) const {
    if (!name) return nullptr;
    for (const ScriptConstantRecord* record : constants) {
        if (strcmp(record->name.c_str(), name) == 0) return record;
    }
    return nullptr;
}

int SquirrelManager::GetFunctionCount() const { return functions.Count(); }

const ScriptFunctionRecord* SquirrelManager::GetFunction(int index) const {
    return index >= 0 && index < functions.Count() ? functions[index] : nullptr;
}

const char* SquirrelManager::GetFunctionName(int index) const {
    const ScriptFunctionRecord* record = GetFunction(index);
    return record ? record->name.c_str() : nullptr;
}

int SquirrelManager::GetConstantCount() const { return constants.Count(); }

const ScriptConstantRecord* SquirrelManager::GetConstant(int index) const {
    return index >= 0 && index < constants.Count() ? constants[index] : nullptr;
}

const char* SquirrelManager::GetConstantName(int index) const {
    const ScriptConstantRecord* record = GetConstant(index);
    return record ? record->name.c_str() : nullptr;
}

// --- Machines ---

HSQUIRRELVM SquirrelManager::CreateVM(const char* name) {
    HSQUIRRELVM vm = sq_open(kInitialStackSize);
    if (!vm) {
        dr->DR_Log(2, "SquirrelManager::CreateVM: cannot open a machine for '%s'.\n", Safe(name));
        return nullptr;
    }
    sq_setcompilererrorhandler(vm, SquirrelManagerAccess::CompileError);
    ScriptCompiler::SetRefusalHandler(SquirrelManagerAccess::CompileError);
    sq_setprintfunc(vm, PrintFunction, ErrorPrintFunction);
    sq_newclosure(vm, SquirrelManagerAccess::RunTimeError, 0);
    sq_seterrorhandler(vm);
    // Line information in every machine: the watchdog needs the line events.
    ScriptWatchdog::Attach(vm);
    ScriptCompiler::InstallCompileString(vm);
    sq_pushroottable(vm);
    sqstd_register_mathlib(vm);
    sqstd_register_stringlib(vm);
    LockVMs();
    vms.Add(vm);
    vmNames.Add(String(name));
    UnlockVMs();
    for (const ScriptFunctionRecord* record : functions) InstallFunction(vm, record);
    for (const ScriptConstantRecord* record : constants) InstallConstant(vm, record);
    return vm;
}

void SquirrelManager::CloseVM(HSQUIRRELVM vm) { sq_close(vm); }

void SquirrelManager::DestroyVM(HSQUIRRELVM vm) {
    if (!vm) return;
    LockVMs();
    int index = -1;
    for (int i = 0; i < vms.Count(); i++) {
        if (vms[i] == vm) {
            index = i;
            break;
        }
    }
    // Not listed: already closed (for instance force-closed at shutdown); closing again
    // would free it twice.
    if (index < 0) {
        UnlockVMs();
        return;
    }
    // A native asking to destroy the machine that runs it: close it once it has returned.
    if (sq_getvmstate(vm) == SQ_VMSTATE_RUNNING) {
        destructionQueue.Remove(vm);
        destructionQueue.Add(vm);
        UnlockVMs();
        return;
    }
    int last = vms.Count() - 1;
    vms[index] = vms[last];
    vmNames[index] = vmNames[last];
    vms.RemoveAt(last);
    vmNames.RemoveAt(last);
    // A stale queue entry could later name a new machine at the same address.
    destructionQueue.Remove(vm);
    if (vm == mainVM) mainVM = nullptr;
    UnlockVMs();
    CloseVM(vm);
}

void SquirrelManager::QueueVMForDestruction(HSQUIRRELVM vm) {
    if (!vm) return;
    LockVMs();
    destructionQueue.Remove(vm);
    destructionQueue.Add(vm);
    UnlockVMs();
}

void SquirrelManager::DestroyQueuedVMs() {
    LockVMs();
    Array<HSQUIRRELVM> queued = destructionQueue;
    destructionQueue.Clear();
    UnlockVMs();
    for (HSQUIRRELVM vm : queued) DestroyVM(vm);
}

void SquirrelManager::SetVMOwner(HSQUIRRELVM vm, void* owner) {
    if (vm) sq_setforeignptr(vm, owner);
}

void* SquirrelManager::GetVMOwner(HSQUIRRELVM vm) { return vm ? sq_getforeignptr(vm) : nullptr; }

HSQUIRRELVM SquirrelManager::GetMainVM() const { return mainVM; }

int SquirrelManager::GetVMCount() const {
    SquirrelManager* self = const_cast<SquirrelManager*>(this);
    self->LockVMs();
    int count = vms.Count();
    self->UnlockVMs();
    return count;
}

bool SquirrelManager::IsVMAlive(HSQUIRRELVM vm) const {
    if (!vm) return false;
    SquirrelManager* self = const_cast<SquirrelManager*>(this);
    self->LockVMs();
    bool alive = false;
    for (HSQUIRRELVM listed : vms) alive = alive || listed == vm;
    self->UnlockVMs();
    return alive;
}

// --- Running code ---

// Runs the compiled function on top of the stack with the root table as `this`.
// Runs the compiled closure on the stack; false when it raised an error.
static bool RunCompiled(HSQUIRRELVM vm) {
    ScriptWatchdog::CallScope scope;
    sq_pushroottable(vm);
    return SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
}

bool SquirrelManager::ExecFile(HSQUIRRELVM vm, const char* path) {
    if (!vm) return false;
    dr_file_t* file = path ? dr->fs->DR_FileSystem_OpenFile(path, "rb") : nullptr;
    if (!file) {
        dr->DR_Popup(1, "WARNING: SquirrelManager::ExecFile: File '%s' not found.\n", Safe(path));
        return false;
    }
    // Read until the end rather than trusting a size, so the buffer always fits the bytes read.
    size_t size = 0, capacity = kFileReadChunk;
    char* buffer = static_cast<char*>(malloc(capacity + 1));
    while (buffer) {
        if (capacity - size < kFileReadChunk) {
            char* grown = static_cast<char*>(realloc(buffer, capacity * 2 + 1));
            if (!grown) {
                free(buffer);
                buffer = nullptr;
                break;
            }
            buffer = grown;
            capacity *= 2;
        }
        size_t read = dr->fs->DR_FileSystem_ReadFile(buffer + size, kFileReadChunk, file);
        if (read == 0 || read > kFileReadChunk) break;
        size += read;
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    if (!buffer) {
        dr->DR_Log(2, "SquirrelManager::ExecFile: out of memory reading '%s'.\n", path);
        return true;
    }
    buffer[size] = '\0';
    SQInteger top = sq_gettop(vm);
    if (SQ_SUCCEEDED(ScriptCompiler::Compile(vm, buffer, size, path, SQTrue))) RunCompiled(vm);
    sq_settop(vm, top);
    free(buffer);
    return true;
}

bool SquirrelManager::ExecString(HSQUIRRELVM vm, const char* text) {
    if (!text || !*text) return true;
    if (!vm) return false;
    SQInteger top = sq_gettop(vm);
    const bool ran = SQ_SUCCEEDED(ScriptCompiler::Compile(vm, text, strlen(text), text, SQTrue)) && RunCompiled(vm);
    sq_settop(vm, top);
    return ran;
}

bool SquirrelManager::CompileString(HSQUIRRELVM vm, const char* text) {
    if (!vm || !text || !*text) return true;
    SQInteger top = sq_gettop(vm);
    bool compiled = SQ_SUCCEEDED(ScriptCompiler::Compile(vm, text, strlen(text), text, SQTrue));
    sq_settop(vm, top);
    return compiled;
}

bool SquirrelManager::HasFunction(HSQUIRRELVM vm, const char* name) {
    if (!vm || !name) return false;
    SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    bool found = SQ_SUCCEEDED(sq_get(vm, -2));
    sq_settop(vm, top);
    return found;
}

SQInteger SquirrelManager::BeginCall(HSQUIRRELVM vm, const char* name) {
    SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, Safe(name), -1);
    if (SQ_SUCCEEDED(sq_get(vm, -2))) sq_pushroottable(vm);
    return top;
}

bool SquirrelManager::CallFunction(HSQUIRRELVM vm, int argumentCount) {
    bool called;
    {
        ScriptWatchdog::CallScope scope;
        called = SQ_SUCCEEDED(sq_call(vm, argumentCount + 1, SQTrue, SQTrue));
    }
    if (called) return true;
    sq_getlasterror(vm);
    const SQChar* error = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(vm, -1, &error))) {
        dr->DR_Popup(1, "Squirrel Script error : %s", error);
    } else {
        dr->DR_Popup(1, "Squirrel Script error: unable to get error string");
    }
    sq_pop(vm, 1);
    return false;
}

void SquirrelManager::CallFunctionWithString(HSQUIRRELVM vm, const char* name, const char* text) {
    if (!vm) return;
    SQInteger top = BeginCall(vm, name);
    sq_pushstring(vm, Safe(text), -1);
    CallFunction(vm, 1);
    sq_settop(vm, top);
}

void SquirrelManager::CallFunctionWithTwoStrings(HSQUIRRELVM vm, const char* name, const char* text0,
                                                 const char* text1) {
    if (!vm) return;
    SQInteger top = BeginCall(vm, name);
    sq_pushstring(vm, Safe(text0), -1);
    sq_pushstring(vm, Safe(text1), -1);
    CallFunction(vm, 2);
    sq_settop(vm, top);
}

void SquirrelManager::CallFunctionWithFloat(HSQUIRRELVM vm, const char* name, float value) {
    if (!vm) return;
    SQInteger top = BeginCall(vm, name);
    sq_pushfloat(vm, value);
    CallFunction(vm, 1);
    sq_settop(vm, top);
}

void SquirrelManager::CallFunctionWithPointer(HSQUIRRELVM vm, const char* name, void* pointer) {
    if (!vm) return;
    SQInteger top = BeginCall(vm, name);
    sq_pushuserpointer(vm, pointer);
    CallFunction(vm, 1);
    sq_settop(vm, top);
}

void SquirrelManager::CallFunctionWithInteger(HSQUIRRELVM vm, const char* name, SQInteger value) {
    if (!vm) return;
    SQInteger top = BeginCall(vm, name);
    sq_pushinteger(vm, value);
    CallFunction(vm, 1);
    sq_settop(vm, top);
}

void SquirrelManager::CallFunctionWithIntegerAndPointer(HSQUIRRELVM vm, const char* name, SQInteger value,
                                                        void* pointer) {
    if (!vm) return;
    SQInteger top = BeginCall(vm, name);
    sq_pushinteger(vm, value);
    sq_pushuserpointer(vm, pointer);
    CallFunction(vm, 2);
    sq_settop(vm, top);
}

bool SquirrelManager::CallFunctionWithTwoIntegersReturningBool(HSQUIRRELVM vm, const char* name, SQInteger value0,
                                                               SQInteger value1) {
    if (!vm) return true;
    SQBool result = SQTrue;
    SQInteger top = BeginCall(vm, name);
    sq_pushinteger(vm, value0);
    sq_pushinteger(vm, value1);
    if (CallFunction(vm, 2)) sq_getbool(vm, -1, &result);
    sq_settop(vm, top);
    return result != SQFalse;
}

void SquirrelManager::NewIntegerSlot(HSQUIRRELVM vm, const char* name, SQInteger value) {
    if (!vm || !name) return;
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    sq_pushinteger(vm, value);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

void SquirrelManager::NewStringSlot(HSQUIRRELVM vm, const char* name, const char* text) {
    if (!vm || !name) return;
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    sq_pushstring(vm, Safe(text), -1);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
}

String SquirrelManager::GetStackTrace(HSQUIRRELVM vm) { return StackTrace(vm, nullptr); }

void SquirrelManager::ReadKeyValueStoreFromTable(KeyValueStore* store, HSQUIRRELVM vm, bool integersAsFloats) {
    ReadKeyValueStoreFromScriptTable(store, vm, integersAsFloats);
}

// --- Error lists ---

int SquirrelManager::GetCompileErrorCount() const { return compileErrors.Count(); }

const ScriptErrorRecord* SquirrelManager::GetCompileError(int index) const {
    return index >= 0 && index < compileErrors.Count() ? &compileErrors[index] : nullptr;
}

void SquirrelManager::ClearCompileErrors() { compileErrors.Clear(); }

int SquirrelManager::GetRunTimeErrorCount() const { return lastRunTimeError.Count(); }

const ScriptErrorRecord* SquirrelManager::GetRunTimeError(int index) const {
    return index >= 0 && index < lastRunTimeError.Count() ? &lastRunTimeError[index] : nullptr;
}

void SquirrelManager::ClearRunTimeErrors() { lastRunTimeError.Clear(); }

void SquirrelManager::SetErrorPopups(bool on) { errorPopups = on; }

bool SquirrelManager::GetErrorPopups() const { return errorPopups; }

// --- Resource tables ---

static const int kOneReference = 1;

int SquirrelManager::LoadBitmap(const char* name) {
    int index = FindEntryByName(bitmaps, name);
    if (index >= 0) {
        dr->graphics->DR_Graphics_LoadBitmap(name, kScriptBitmapCacheMode);
        bitmaps[index].scriptReferences++;
        return index;
    }
    dr_bitmap_t* bitmap = name ? dr->graphics->DR_Graphics_LoadBitmap(name, kScriptBitmapCacheMode) : nullptr;
    if (!bitmap) {  // a failed load still gets its index; it names no bitmap
        bitmaps.Add(ResourceEntry{nullptr, 0});
        return bitmaps.Count() - 1;
    }
    index = FindEntryByHandle(bitmaps, bitmap);
    if (index >= 0) {  // entered by handle under another name form
        bitmaps[index].scriptReferences++;
        return index;
    }
    dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &kOneReference);
    bitmaps.Add(ResourceEntry{bitmap, 1});
    return bitmaps.Count() - 1;
}

int SquirrelManager::AddBitmapHandle(dr_bitmap_t* handle) {
    if (!handle) return 0;
    int index = FindEntryByHandle(bitmaps, handle);
    if (index >= 0) return index;
    dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(handle, &kOneReference);
    bitmaps.Add(ResourceEntry{handle, 0});
    return bitmaps.Count() - 1;
}

int SquirrelManager::LoadSound(const char* name) {
    int index = FindEntryByName(sounds, name);
    if (index >= 0) return index;
    dr_sound_t* sound = name ? dr->audio->DR_Audio_LoadSound(name) : nullptr;
    if (!sound) {
        sounds.Add(ResourceEntry{nullptr, 0});
        return sounds.Count() - 1;
    }
    index = FindEntryByHandle(sounds, sound);
    if (index >= 0) {
        dr->audio->DR_Audio_ReleaseSound(sound);
        return index;
    }
    dr->audio->DR_Audio_AddSoundReferences(sound, &kOneReference);
    sounds.Add(ResourceEntry{sound, 1});
    return sounds.Count() - 1;
}

int SquirrelManager::LoadFont(const char* name) {
    int index = FindEntryByName(fonts, name);
    if (index >= 0) return index;
    dr_font_t* font = name ? dr->graphics->DR_Graphics_LoadFont(name) : nullptr;
    if (!font) {
        fonts.Add(ResourceEntry{nullptr, 0});
        return fonts.Count() - 1;
    }
    index = FindEntryByHandle(fonts, font);
    if (index >= 0) {
        dr->graphics->DR_Graphics_ReleaseFont(font);
        return index;
    }
    // The table's own reference: fonts take references by loading their name again.
    dr_font_t* again = dr->graphics->DR_Graphics_LoadFont(name);
    if (again != font && again) dr->graphics->DR_Graphics_ReleaseFont(again);
    fonts.Add(ResourceEntry{font, again == font ? 1 : 0});
    return fonts.Count() - 1;
}

dr_bitmap_t* SquirrelManager::GetLoadedBitmapByIndex(int index) {
    if (index < 0 || index >= bitmaps.Count()) {
        dr->DR_Popup(1, "SquirrelManager::GetLoadedBitmapByIndex index %d out of bounds.", index);
        return nullptr;
    }
    return static_cast<dr_bitmap_t*>(bitmaps[index].handle);
}

dr_sound_t* SquirrelManager::GetLoadedSoundByIndex(int index) {
    if (index < 0 || index >= sounds.Count()) {
        dr->DR_Popup(1, "SquirrelManager::GetLoadedSoundByIndex index %d out of bounds.", index);
        return nullptr;
    }
    return static_cast<dr_sound_t*>(sounds[index].handle);
}

dr_font_t* SquirrelManager::GetLoadedFontByIndex(int index) {
    if (index < 0 || index >= fonts.Count()) {
        dr->DR_Popup(1, "SquirrelManager::GetLoadedFontByIndex index %d out of bounds.", index);
        return nullptr;
    }
    return static_cast<dr_font_t*>(fonts[index].handle);
}

// A release drops only a reference that a load handed out; the table's own stays.
static bool TakeScriptReference(Array<SquirrelManager::ResourceEntry>& table, int index, const char* function) {
    if (index < 0 || index >= table.Count()) {
        dr->DR_Popup(1, "SquirrelManager::%s index %d out of bounds.", function, index);
        return false;
    }
    if (table[index].scriptReferences <= 0 || !table[index].handle) {
        dr->DR_Log(1, "SquirrelManager::%s index %d has no loaded reference to release.\n", function, index);
        return false;
    }
    table[index].scriptReferences--;
    return true;
}

void SquirrelManager::ReleaseBitmapByIndex(int index) {
    if (!TakeScriptReference(bitmaps, index, "ReleaseBitmapByIndex")) return;
    dr->graphics->DR_Graphics_ReleaseBitmap(static_cast<dr_bitmap_t*>(bitmaps[index].handle));
}

void SquirrelManager::ReleaseSoundByIndex(int index) {
    if (!TakeScriptReference(sounds, index, "ReleaseSoundByIndex")) return;
    dr->audio->DR_Audio_ReleaseSound(static_cast<dr_sound_t*>(sounds[index].handle));
}

void SquirrelManager::ReleaseFontByIndex(int index) {
    if (!TakeScriptReference(fonts, index, "ReleaseFontByIndex")) return;
    dr->graphics->DR_Graphics_ReleaseFont(static_cast<dr_font_t*>(fonts[index].handle));
}

int SquirrelManager::GetBitmapCount() const { return bitmaps.Count(); }

int SquirrelManager::GetSoundCount() const { return sounds.Count(); }

int SquirrelManager::GetFontCount() const { return fonts.Count(); }

// --- Pushing values ---

void SquirrelManager::PushVector3(HSQUIRRELVM vm, float x, float y, float z) {
    sq_newarray(vm, 0);
    const float values[3] = {x, y, z};
    for (float value : values) {
        sq_pushfloat(vm, value);
        sq_arrayappend(vm, -2);
    }
}

void SquirrelManager::PushVector2(HSQUIRRELVM vm, float x, float y) {
    sq_newarray(vm, 0);
    const float values[2] = {x, y};
    for (float value : values) {
        sq_pushfloat(vm, value);
        sq_arrayappend(vm, -2);
    }
}
