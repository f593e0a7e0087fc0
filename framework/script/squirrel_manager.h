// The one process-wide owner of scripting: the registry of native functions and
// constants, the named Squirrel machines, running and calling scripts, script errors.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/services/script_service.h"

struct dr_bitmap_t;
struct dr_sound_t;
struct dr_font_t;
struct dr_mutex_t;

// A native script function; returns how many values it pushed (0 or 1).
typedef SQInteger (*ScriptNative)(HSQUIRRELVM vm);

// The three texts are static texts of the registering code, held by reference.
struct ScriptFunctionRecord {
    String name;
    ScriptNative native;
    const char* returnType;
    const char* parameters;
    const char* help;
};

struct ScriptConstantRecord {
    String name;
    int64_t value;
    const char* help;
};

// column is -1 for run-time errors.
struct ScriptErrorRecord {
    String source;
    String message;
    int line;
    int column;
};

// One native of a family's registration table: the texts AddFunction takes.
struct ScriptNativeEntry {
    const char* name;
    ScriptNative native;
    const char* returnType;
    const char* parameters;
    const char* help;
};

// Registers the table's natives in its order.
void AddScriptFunctions(const ScriptNativeEntry* entries, int count);
template <int N>
void AddScriptFunctions(const ScriptNativeEntry (&entries)[N]) {
    AddScriptFunctions(entries, N);
}

// Registrars of the script API families, called by SquirrelManager::Initialize
// in this order (after the math helpers and Include).
void RegisterScriptMathHelpers();
void RegisterScriptInclude();
void RegisterCoreScriptAPI();
void RegisterDataScriptAPI();

// It is also the lower areas' script service, installed when this code is part of the program.
class SquirrelManager final : public ScriptService {
public:
    static SquirrelManager& Instance();

    // Creates the lock, bitmap handle 0 ("!NONE"), the early registrations and "GLOBAL".
    // False, with a log line, when the lock or the main machine could not be created.
    bool Initialize();
    // Releases the handle tables, the registries and every machine still alive.
    void Shutdown();

    // Registry. The first registration of a name wins; later ones are ignored.
    // A registration made while machines exist reaches every live machine.
    void AddFunction(const char* name, ScriptNative native, const char* returnType, const char* parameters,
                     const char* help);
    void AddConstant(const char* name, int64_t value, const char* help);
    const ScriptFunctionRecord* FindFunction(const char* name) const;
    const ScriptConstantRecord* FindConstant(const char* name) const;
    int GetFunctionCount() const override;
    const ScriptFunctionRecord* GetFunction(int index) const;
    const char* GetFunctionName(int index) const override;
    int GetConstantCount() const override;
    const ScriptConstantRecord* GetConstant(int index) const;
    const char* GetConstantName(int index) const override;

    // Machines. Each machine's stack holds its root table between calls.
    HSQUIRRELVM CreateVM(const char* name) override;
    // Closes a listed machine; a machine not in the list (already closed) is ignored.
    // Called from inside a native of that same machine, the destruction is queued.
    void DestroyVM(HSQUIRRELVM vm) override;
    void QueueVMForDestruction(HSQUIRRELVM vm);
    void DestroyQueuedVMs() override;
    void SetVMOwner(HSQUIRRELVM vm, void* owner) override;
    void* GetVMOwner(HSQUIRRELVM vm);
    HSQUIRRELVM GetMainVM() const override;
    int GetVMCount() const;
    bool IsVMAlive(HSQUIRRELVM vm) const;

    // Running code.
    bool ExecFile(HSQUIRRELVM vm, const char* path) override;   // true when the file was found
    // True when the text compiled and ran without an error (an empty text runs fine); false
    // without a machine.
    bool ExecString(HSQUIRRELVM vm, const char* text) override;
    bool CompileString(HSQUIRRELVM vm, const char* text);
    bool HasFunction(HSQUIRRELVM vm, const char* name) override;
    // BeginCall returns the stack top to restore after CallFunction.
    SQInteger BeginCall(HSQUIRRELVM vm, const char* name) override;
    bool CallFunction(HSQUIRRELVM vm, int argumentCount) override;
    void CallFunctionWithString(HSQUIRRELVM vm, const char* name, const char* text) override;
    void CallFunctionWithTwoStrings(HSQUIRRELVM vm, const char* name, const char* text0, const char* text1) override;
    void CallFunctionWithFloat(HSQUIRRELVM vm, const char* name, float value) override;
    void CallFunctionWithPointer(HSQUIRRELVM vm, const char* name, void* pointer);
    void CallFunctionWithInteger(HSQUIRRELVM vm, const char* name, SQInteger value);
    void CallFunctionWithIntegerAndPointer(HSQUIRRELVM vm, const char* name, SQInteger value, void* pointer);
    // The script's boolean result; true when the call fails or returns no boolean.
    bool CallFunctionWithTwoIntegersReturningBool(HSQUIRRELVM vm, const char* name, SQInteger value0,
                                                  SQInteger value1) override;

    // Creates the key-code globals K_UP, K_DOWN, K_LEFT, K_RIGHT and K_0 .. K_9 in one
    // machine's root table (not in the registry); the editor's script brushes use them.
    void RegisterKeyConstants(HSQUIRRELVM vm);

    // Create or overwrite a global in the machine's root table.
    void NewIntegerSlot(HSQUIRRELVM vm, const char* name, SQInteger value) override;
    void NewStringSlot(HSQUIRRELVM vm, const char* name, const char* text) override;
    // One line per stack level from 1 up (the first 100, then one line counting the rest);
    // empty when there is none.
    String GetStackTrace(HSQUIRRELVM vm);
    // ReadKeyValueStoreFromScriptTable for the lower areas.
    void ReadKeyValueStoreFromTable(KeyValueStore* store, HSQUIRRELVM vm, bool integersAsFloats) override;

    // Error lists and the popup switch (on: errors go to DR_Popup, off: to DR_Log).
    int GetCompileErrorCount() const;
    const ScriptErrorRecord* GetCompileError(int index) const;
    void ClearCompileErrors();
    int GetRunTimeErrorCount() const;
    const ScriptErrorRecord* GetRunTimeError(int index) const;
    void ClearRunTimeErrors();
    void SetErrorPopups(bool on);
    bool GetErrorPopups() const;

    // Script resource handles: an index into a table that only grows until Shutdown.
    // Each entry holds one reference of the table's own, so a handle stays valid
    // whatever the scripts release; a release drops only references a load handed out.
    int LoadBitmap(const char* name);
    int AddBitmapHandle(dr_bitmap_t* handle);
    int LoadSound(const char* name);
    int LoadFont(const char* name);
    dr_bitmap_t* GetLoadedBitmapByIndex(int index);
    dr_sound_t* GetLoadedSoundByIndex(int index);
    dr_font_t* GetLoadedFontByIndex(int index);
    void ReleaseBitmapByIndex(int index);
    void ReleaseSoundByIndex(int index);
    void ReleaseFontByIndex(int index);
    int GetBitmapCount() const;
    int GetSoundCount() const;
    int GetFontCount() const;

    // Push a float array [x, y, z] or [x, y].
    static void PushVector3(HSQUIRRELVM vm, float x, float y, float z);
    static void PushVector2(HSQUIRRELVM vm, float x, float y);

    // One resource-table entry: the engine handle, and how many references loads
    // handed to scripts that a release may still drop.
    struct ResourceEntry {
        void* handle;
        int scriptReferences;
    };

private:
    SquirrelManager();
    SquirrelManager(const SquirrelManager&) = delete;
    SquirrelManager& operator=(const SquirrelManager&) = delete;

    void InstallFunction(HSQUIRRELVM vm, const ScriptFunctionRecord* record);
    void InstallConstant(HSQUIRRELVM vm, const ScriptConstantRecord* record);
    void CloseVM(HSQUIRRELVM vm);
    void LockVMs();
    void UnlockVMs();

    HSQUIRRELVM mainVM;
    Array<ScriptErrorRecord> lastRunTimeError;
    Array<ScriptErrorRecord> compileErrors;
    bool errorPopups;
    Array<ScriptFunctionRecord*> functions;
    Array<ScriptConstantRecord*> constants;
    Array<HSQUIRRELVM> vms;
    Array<String> vmNames;
    Array<HSQUIRRELVM> destructionQueue;
    Array<ResourceEntry> bitmaps;
    Array<ResourceEntry> sounds;
    Array<ResourceEntry> fonts;
    dr_mutex_t* lock;

    friend struct SquirrelManagerAccess;
};
