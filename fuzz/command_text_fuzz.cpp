// Fuzz target for the command text reader: stage files and editor fields store a command as
// its word, optionally followed by "&" and the parameters' compact text. Any bytes must be
// read without a fault, and the text written from what was read must read back to the same
// command word.
// Seeds: hand-written command texts in fuzz/command_text_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"

namespace {

int Quiet(int, const char* format, ...) { return format ? 1 : 0; }

dr_api_t* QuietServices() {
    static dr_api_t services = [] {
        dr_api_t table{};
        table.DR_Popup = Quiet;
        table.DR_Log = Quiet;
        return table;
    }();
    return &services;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DRI_Engine.logging_verbose_level = 100;
    dr = QuietServices();
    RegisterCommandWord("null", "");
    RegisterCommandWord("play_sound", "");
    RegisterCommandWord("open", "");
    RegisterCommandWord("damage", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = QuietServices();
    if (size > (1u << 20)) return 0;
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) return 0;
    if (size) memcpy(text, data, size);
    text[size] = '\0';

    Command command;
    command.SetFromString(text);
    free(text);
    String written = command.ToString();
    Command read;
    read.SetFromString(written.c_str());
    if (read.command_word != command.command_word) abort();
    Command copy(read);
    String again = copy.ToString();
    (void)again;
    return 0;
}
