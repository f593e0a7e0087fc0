// Fuzz target for the child-process compile check: any text, as a mod, the console or the code
// editor may hand it over, is checked in a throw-away child; the check must come back (no stop of
// this process, no child left), and its verdict must be true: a text it lets through compiles
// here without stopping the process, and a text it refuses comes with a message and stops the
// compiler here too.
//
// Seeds (script texts, among them ones that stop the scripting library's compiler):
// fuzz/script_check_seeds.
//
// The in-process compile that confirms the verdict turns a stop back into a return (as the
// preparation's fuzz target does); the machine a stop leaves behind is kept aside, and what the
// stopped compile held is not counted as leaked.
#include <sanitizer/lsan_interface.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <squirrel.h>

#include "framework/script/script_compile_check.h"
#include "framework/script/script_compiler.h"

namespace {

sigjmp_buf stop_jump;

void OnStop(int) { siglongjmp(stop_jump, 1); }

// Whether compiling the text here stops the process (an assertion of the library's compiler).
bool StopsHere(const std::string& text) {
    static HSQUIRRELVM vm = sq_open(1024);
    static std::vector<HSQUIRRELVM> stopped_machines;
    struct sigaction on_stop {}, before {};
    on_stop.sa_handler = OnStop;
    sigemptyset(&on_stop.sa_mask);
    sigaction(SIGABRT, &on_stop, &before);
    __lsan_disable();
    bool stopped = false;
    if (sigsetjmp(stop_jump, 1) == 0) {
        const SQInteger top = sq_gettop(vm);
        sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), "fuzz", SQFalse);
        sq_settop(vm, top);
    } else {
        stopped = true;
        stopped_machines.push_back(vm);
        vm = sq_open(1024);
    }
    __lsan_enable();
    sigaction(SIGABRT, &before, nullptr);
    return stopped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string prepared;
    std::vector<ScriptCompiler::Place> places;
    ScriptCompiler::Prepare(text.data(), text.size(), &prepared, &places);

    std::string message;
    const bool safe = ScriptCompileCheck::CheckInChild(prepared.data(), prepared.size(), "fuzz", &message);
    // The check leaves no child behind.
    if (waitpid(-1, nullptr, WNOHANG) > 0) abort();
    if (safe != message.empty()) abort();
    // The verdict holds here: let through means it compiles without a stop, refused for an
    // assertion means it stops here too (a child that died otherwise, say of a stack too deep for
    // the sanitizers' frames, is not tried here).
    if (safe || message.find("Aborted") != std::string::npos) {
        if (StopsHere(prepared) == safe) abort();
    }

    // The whole compile refuses what the check refuses and leaves the machine usable.
    ScriptCompileCheck::ClearCache();
    HSQUIRRELVM vm = sq_open(256);
    const SQRESULT result = ScriptCompiler::Compile(vm, text.data(), text.size(), "fuzz", SQFalse);
    if (!safe && SQ_SUCCEEDED(result)) abort();
    sq_settop(vm, 0);
    const char* sound = "local x = 1;";
    if (SQ_FAILED(ScriptCompiler::Compile(vm, sound, strlen(sound), "fuzz-after", SQFalse))) abort();
    sq_close(vm);
    return 0;
}
