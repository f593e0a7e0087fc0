// What the framework's areas below the scripts ask of the script manager, and the service in
// place while no manager is installed.
#include "framework/services/script_service.h"

#include <atomic>

namespace {

// Makes no machine, so the lower areas' scripts are simply absent; given a machine anyway
// (one made before the service was taken away) it leaves the machine's stack as it is.
class NoScriptService final : public ScriptService {
public:
    HSQUIRRELVM CreateVM(const char*) override { return nullptr; }
    void DestroyVM(HSQUIRRELVM) override {}
    void DestroyQueuedVMs() override {}
    void SetVMOwner(HSQUIRRELVM, void*) override {}
    HSQUIRRELVM GetMainVM() const override { return nullptr; }
    bool ExecFile(HSQUIRRELVM, const char*) override { return false; }
    bool ExecString(HSQUIRRELVM, const char*) override { return false; }
    bool HasFunction(HSQUIRRELVM, const char*) override { return false; }
    SQInteger BeginCall(HSQUIRRELVM vm, const char*) override { return vm ? sq_gettop(vm) : 0; }
    bool CallFunction(HSQUIRRELVM, int) override { return false; }
    void CallFunctionWithString(HSQUIRRELVM, const char*, const char*) override {}
    void CallFunctionWithTwoStrings(HSQUIRRELVM, const char*, const char*, const char*) override {}
    void CallFunctionWithFloat(HSQUIRRELVM, const char*, float) override {}
    bool CallFunctionWithTwoIntegersReturningBool(HSQUIRRELVM, const char*, SQInteger, SQInteger) override {
        return true;
    }
    void NewIntegerSlot(HSQUIRRELVM, const char*, SQInteger) override {}
    void NewStringSlot(HSQUIRRELVM, const char*, const char*) override {}
    void ReadKeyValueStoreFromTable(KeyValueStore*, HSQUIRRELVM, bool) override {}
    int GetFunctionCount() const override { return 0; }
    const char* GetFunctionName(int) const override { return nullptr; }
    int GetConstantCount() const override { return 0; }
    const char* GetConstantName(int) const override { return nullptr; }
};

std::atomic<ScriptService*> g_service{nullptr};

}  // namespace

void SetScriptService(ScriptService* service) { g_service.store(service, std::memory_order_release); }

ScriptService& GetScriptService() {
    ScriptService* service = g_service.load(std::memory_order_acquire);
    if (service) return *service;
    static NoScriptService none;
    return none;
}
