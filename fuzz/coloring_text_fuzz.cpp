// Fuzz target for the colouring palette's colour text: "editor/editor.xml" keeps each colour as
// four comma-separated floats or as six or eight hexadecimal digits. Any bytes must be read
// without a fault; a text that reads gives a colour whose digits read back to the same digits.
// Seeds: hand-written colour texts in fuzz/coloring_text_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "framework/editor/editor_coloring_palette.h"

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr = QuietServices();
    if (size > (1u << 16)) return 0;
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) return 0;
    if (size) memcpy(text, data, size);
    text[size] = '\0';
    float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const bool read = EditorColoringPalette::ReadColorText(text, color);
    free(text);
    if (!read) return 0;
    const String digits = EditorColoringPalette::HexText(color, false);
    float again[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!EditorColoringPalette::ReadColorText(digits.c_str(), again)) abort();
    if (strcmp(EditorColoringPalette::HexText(again, false).c_str(), digits.c_str()) != 0) abort();
    return 0;
}
