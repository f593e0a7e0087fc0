// The stage's own script: one file run in its own machine, called back when the
// stage's game starts and on every stage update. The machine is the script service's, so
// without the scripts in the program the file is named but never runs.
#pragma once

#include <squirrel.h>

#include "engine/core/string.h"

class StageScript {
public:
    StageScript() = default;
    ~StageScript();
    StageScript(const StageScript&) = delete;
    StageScript& operator=(const StageScript&) = delete;

    // (Re)loads the script into a fresh machine "StageScript"; a null or empty
    // name removes the script. A path a script may not name loads nothing.
    void SetScriptFile(const char* name);
    const char* GetScriptFile() const { return file.c_str(); }
    // Destroys the machine; the file name stays for the stage writers.
    void Release();

    void OnGameStart();
    void OnUpdate(float dt);

    HSQUIRRELVM GetVM() const { return vm; }
    bool HasOnGameStart() const { return hasOnGameStart; }
    bool HasOnUpdate() const { return hasOnUpdate; }

private:
    String file;
    HSQUIRRELVM vm = nullptr;
    bool hasOnGameStart = false;
    bool hasOnUpdate = false;
};
