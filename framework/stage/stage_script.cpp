// The stage's own script: one file run in its own machine, called back when the
// stage's game starts and on every stage update.
#include "framework/stage/stage_script.h"

#include "framework/services/script_paths.h"
#include "framework/services/script_service.h"

StageScript::~StageScript() { Release(); }

void StageScript::SetScriptFile(const char* name) {
    Release();
    if (!name || !name[0]) {
        file = "";
        return;
    }
    file = name;
    // Stage files come with content and mods, so their script name is checked like any
    // path a script supplies; a refused name keeps the name but runs nothing.
    if (!CheckScriptPath(name, "Stage_SetStageScript")) return;
    ScriptService& manager = GetScriptService();
    vm = manager.CreateVM("StageScript");
    if (!vm) return;
    manager.ExecFile(vm, name);
    hasOnGameStart = manager.HasFunction(vm, "OnGameStart");
    hasOnUpdate = manager.HasFunction(vm, "OnUpdate");
}

void StageScript::Release() {
    if (vm) GetScriptService().DestroyVM(vm);
    vm = nullptr;
    hasOnGameStart = false;
    hasOnUpdate = false;
}

void StageScript::OnGameStart() {
    if (!vm || !hasOnGameStart) return;
    ScriptService& manager = GetScriptService();
    // The script may replace or remove itself while it runs (its machine's destruction is then
    // queued): the call finishes on the machine it started on.
    HSQUIRRELVM running = vm;
    SQInteger top = manager.BeginCall(running, "OnGameStart");
    manager.CallFunction(running, 0);
    sq_settop(running, top);
}

void StageScript::OnUpdate(float dt) {
    if (!vm || !hasOnUpdate) return;
    GetScriptService().CallFunctionWithFloat(vm, "OnUpdate", dt);
}
