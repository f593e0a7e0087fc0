// Fuzz target for the preparation of script text for the compiler: any text, as a mod may
// hold it, must be copied with line breaks added only between code, a map entry for every
// line, and compile exactly when the text as written compiles.
//
// Seeds (script texts with loops, strings and comments): fuzz/script_source_seeds.
//
// The scripting library's compiler stops the process on an assertion for some texts (an
// assignment to an expression such as `a-5 = 1`). Such a stop is turned back into a return
// here: a text the library cannot compile as written tells nothing about the preparation and
// is skipped; a prepared text that stops the compiler when the original did not is a fault.
// The machine a stop leaves behind is kept aside, and what the stopped compile held is not
// counted as leaked.
#include <sanitizer/lsan_interface.h>
#include <setjmp.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <squirrel.h>

#include "framework/script/script_compiler.h"

namespace {

enum class Compiled { kYes, kNo, kStopped };

sigjmp_buf stop_jump;

void OnStop(int) { siglongjmp(stop_jump, 1); }

HSQUIRRELVM OpenMachine() {
    HSQUIRRELVM vm = sq_open(1024);
    sq_enabledebuginfo(vm, SQTrue);
    return vm;
}

Compiled Compile(const std::string& text) {
    static HSQUIRRELVM vm = OpenMachine();
    static std::vector<HSQUIRRELVM> stopped_machines;
    struct sigaction on_stop {}, before {};
    on_stop.sa_handler = OnStop;
    sigemptyset(&on_stop.sa_mask);
    sigaction(SIGABRT, &on_stop, &before);
    __lsan_disable();
    Compiled result = Compiled::kStopped;
    if (sigsetjmp(stop_jump, 1) == 0) {
        const SQInteger top = sq_gettop(vm);
        const bool compiled =
            SQ_SUCCEEDED(sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), "fuzz", SQFalse));
        sq_settop(vm, top);
        result = compiled ? Compiled::kYes : Compiled::kNo;
    } else {
        result = Compiled::kStopped;
        stopped_machines.push_back(vm);
        vm = OpenMachine();
    }
    __lsan_enable();
    sigaction(SIGABRT, &before, nullptr);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    std::string prepared;
    std::vector<ScriptCompiler::Place> places;
    const bool moved = ScriptCompiler::Prepare(text, size, &prepared, &places);

    // Only line breaks were added, each one counted; without them the text is as it was.
    size_t lines = 1;
    for (char c : prepared) lines += c == '\n';
    if (places.size() != lines) abort();
    std::string restored;
    size_t original = 0;
    for (char c : prepared) {
        if (original < size && c == text[original]) {
            restored.push_back(c);
            original++;
        } else if (c != '\n') {
            abort();
        }
    }
    if (original != size || restored.size() != size || memcmp(restored.data(), text, size) != 0) abort();
    if (!moved && prepared.size() != size) abort();
    for (const ScriptCompiler::Place& place : places) {
        if (place.line < 1 || place.column < 0) abort();
    }

    // The compiler takes the prepared text exactly when it takes the text as written.
    if (!moved) return 0;
    const Compiled as_written = Compile(std::string(text, size));
    if (as_written == Compiled::kStopped) return 0;
    if (Compile(prepared) != as_written) abort();
    return 0;
}
