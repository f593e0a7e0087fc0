// Measures a script loop in a machine of the script manager, where the watchdog's hook sees
// every line and call, against the same loop in a bare machine without the hook and without
// line information, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <squirrel.h>

#include "framework/script/squirrel_manager.h"

namespace {

// A loop of range(0) turns with a line and a script call in each.
std::string LoopScript(int64_t turns) {
    return "function add(a, b) {\n  return a + b;\n}\nlocal n = 0;\nfor (local i = 0; i < " + std::to_string(turns) +
           "; i++) {\n  n = add(n, i);\n}\n";
}

void BM_ScriptLoopWatched(benchmark::State& state) {
    const std::string script = LoopScript(state.range(0));
    SquirrelManager& manager = SquirrelManager::Instance();
    HSQUIRRELVM vm = manager.CreateVM("bench");
    for (auto _ : state) manager.ExecString(vm, script.c_str());
    manager.DestroyVM(vm);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ScriptLoopBare(benchmark::State& state) {
    const std::string script = LoopScript(state.range(0));
    HSQUIRRELVM vm = sq_open(1024);
    sq_pushroottable(vm);
    for (auto _ : state) {
        const SQInteger top = sq_gettop(vm);
        if (SQ_SUCCEEDED(sq_compilebuffer(vm, script.c_str(), (SQInteger)script.size(), "bench", SQFalse))) {
            sq_pushroottable(vm);
            sq_call(vm, 1, SQFalse, SQFalse);
        }
        sq_settop(vm, top);
    }
    sq_close(vm);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ScriptLoopWatched)->Arg(10000);
BENCHMARK(BM_ScriptLoopBare)->Arg(10000);

}  // namespace
