// The script machines stage objects run (a marker's script file and inline scripts). The script
// area implements this and registers it before any stage exists; while none is registered no
// stage object builds a machine and no script of theirs runs.
#pragma once

#include <squirrel.h>

class StageScriptHost {
public:
    virtual ~StageScriptHost() = default;
    // A new machine of that name; null when none could be made.
    virtual HSQUIRRELVM CreateVM(const char* name) = 0;
    virtual void DestroyVM(HSQUIRRELVM vm) = 0;
    // Runs the file when scripts may be run from its path (otherwise a popup naming the path
    // and the caller); true when it was allowed and found.
    virtual bool ExecAllowedFile(HSQUIRRELVM vm, const char* path, const char* caller) = 0;
    virtual bool ExecString(HSQUIRRELVM vm, const char* text) = 0;
    virtual bool HasFunction(HSQUIRRELVM vm, const char* name) = 0;
    // BeginCall pushes the function and its environment and returns the stack top to restore
    // after CallFunction, which calls it with the arguments pushed since.
    virtual SQInteger BeginCall(HSQUIRRELVM vm, const char* name) = 0;
    virtual bool CallFunction(HSQUIRRELVM vm, int argument_count) = 0;
};

void SetStageScriptHost(StageScriptHost* host);
// Null until the script area registered its host.
StageScriptHost* GetStageScriptHost();
