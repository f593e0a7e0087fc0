// What the framework's areas below the scripts ask of the script manager: named machines,
// running files and texts in them, calling their functions, their globals and tables, and the
// names of the registered natives. The script manager implements it and installs itself when
// its code is part of the program; until then the service makes no machine and runs nothing.
#pragma once

#include <squirrel.h>

class KeyValueStore;

class ScriptService {
public:
    virtual ~ScriptService() = default;

    // Machines. CreateVM gives a new machine of that name, null when none could be made.
    // DestroyVM closes a machine (queued when called from inside one of its own natives);
    // DestroyQueuedVMs closes the queued ones.
    virtual HSQUIRRELVM CreateVM(const char* name) = 0;
    virtual void DestroyVM(HSQUIRRELVM vm) = 0;
    virtual void DestroyQueuedVMs() = 0;
    // The object a machine's natives act for (a UI set for its event script).
    virtual void SetVMOwner(HSQUIRRELVM vm, void* owner) = 0;
    // The machine "GLOBAL" the start-up scripts run in; null before the manager started.
    virtual HSQUIRRELVM GetMainVM() const = 0;

    // Running code. ExecFile is true when the file was found; ExecString when the text
    // compiled and ran without an error.
    virtual bool ExecFile(HSQUIRRELVM vm, const char* path) = 0;
    virtual bool ExecString(HSQUIRRELVM vm, const char* text) = 0;
    virtual bool HasFunction(HSQUIRRELVM vm, const char* name) = 0;

    // Calls. BeginCall pushes the function and its environment and returns the stack top to
    // restore after CallFunction, which calls it with the arguments pushed since and leaves
    // its result on the stack when it returns true.
    virtual SQInteger BeginCall(HSQUIRRELVM vm, const char* name) = 0;
    virtual bool CallFunction(HSQUIRRELVM vm, int argumentCount) = 0;
    // One call each, the stack restored after it; nothing happens for a null machine.
    virtual void CallFunctionWithString(HSQUIRRELVM vm, const char* name, const char* text) = 0;
    virtual void CallFunctionWithTwoStrings(HSQUIRRELVM vm, const char* name, const char* text0,
                                            const char* text1) = 0;
    virtual void CallFunctionWithFloat(HSQUIRRELVM vm, const char* name, float value) = 0;
    // The script's boolean result; true when the call fails or returns no boolean.
    virtual bool CallFunctionWithTwoIntegersReturningBool(HSQUIRRELVM vm, const char* name, SQInteger value0,
                                                          SQInteger value1) = 0;

    // Values. Create or overwrite a global in the machine's root table.
    virtual void NewIntegerSlot(HSQUIRRELVM vm, const char* name, SQInteger value) = 0;
    virtual void NewStringSlot(HSQUIRRELVM vm, const char* name, const char* text) = 0;
    // Fills the store from the table on top of the machine's stack (integers as floats when
    // asked); the stack is left as it was, and nothing happens when the top is no table.
    virtual void ReadKeyValueStoreFromTable(KeyValueStore* store, HSQUIRRELVM vm, bool integersAsFloats) = 0;

    // The registered natives and constants by index; null outside the range.
    virtual int GetFunctionCount() const = 0;
    virtual const char* GetFunctionName(int index) const = 0;
    virtual int GetConstantCount() const = 0;
    virtual const char* GetConstantName(int index) const = 0;
};

// Null puts back the service that makes no machine and runs nothing.
void SetScriptService(ScriptService* service);
// The installed service, else the one that makes no machine, runs nothing, calls nothing and
// lists no natives.
ScriptService& GetScriptService();
