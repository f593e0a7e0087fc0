// Fuzz target for the preparation of script text for the compiler: any text, as a mod may
// hold it, must be copied with line breaks added only between code, a map entry for every
// line, and compile exactly when the text as written compiles.
//
// Seeds (script texts with loops, strings and comments): fuzz/script_source_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <squirrel.h>

#include "framework/script/script_compiler.h"

namespace {

bool Compiles(HSQUIRRELVM vm, const std::string& text) {
    const SQInteger top = sq_gettop(vm);
    const bool compiled = SQ_SUCCEEDED(sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), "fuzz",
                                                        SQFalse));
    sq_settop(vm, top);
    return compiled;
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
    static HSQUIRRELVM vm = [] {
        HSQUIRRELVM opened = sq_open(1024);
        sq_enabledebuginfo(opened, SQTrue);
        return opened;
    }();
    if (moved && Compiles(vm, std::string(text, size)) != Compiles(vm, prepared)) abort();
    return 0;
}
