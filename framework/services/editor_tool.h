// An editor tool button offered by the game's delegate, with what the clicked component passed
// in, and the small text helper the editor screens share for lists of names.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

// What a clicked component hands to its tool: a fixed record and a list of entries (the
// selected objects' names, for instance).
struct EditorToolClickData {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // where the click happened
    int32_t button = 0;
    void* user_pointer = nullptr;
    int32_t user_value = 0;
};

struct EditorToolClickContext {
    EditorToolClickData data;
    Array<String> entries;
};

class EditorTool {
public:
    String name;  // identifies the tool; the button stores it as its action
    int32_t category = 0;
    String label;
    String tooltip_text;
    String command;  // what the tool runs, for a delegate that tells tools apart by it
    EditorToolClickContext click_context;
};

// The texts joined with "," between them; an empty list gives an empty text.
String JoinWithCommas(const Array<String>& texts);
