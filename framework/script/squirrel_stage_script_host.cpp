// The stage objects' script host over the script manager.
#include "framework/script/squirrel_stage_script_host.h"

#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"

namespace {

class SquirrelStageScriptHost : public StageScriptHost {
public:
    HSQUIRRELVM CreateVM(const char* name) override { return SquirrelManager::Instance().CreateVM(name); }
    void DestroyVM(HSQUIRRELVM vm) override { SquirrelManager::Instance().DestroyVM(vm); }
    bool ExecAllowedFile(HSQUIRRELVM vm, const char* path, const char* caller) override {
        return CheckScriptPath(path, caller) && SquirrelManager::Instance().ExecFile(vm, path);
    }
    bool ExecString(HSQUIRRELVM vm, const char* text) override { return SquirrelManager::Instance().ExecString(vm, text); }
    bool HasFunction(HSQUIRRELVM vm, const char* name) override {
        return SquirrelManager::Instance().HasFunction(vm, name);
    }
    SQInteger BeginCall(HSQUIRRELVM vm, const char* name) override {
        return SquirrelManager::Instance().BeginCall(vm, name);
    }
    bool CallFunction(HSQUIRRELVM vm, int argument_count) override {
        return SquirrelManager::Instance().CallFunction(vm, argument_count);
    }
};

}  // namespace

StageScriptHost* GetSquirrelStageScriptHost() {
    static SquirrelStageScriptHost host;
    return &host;
}
