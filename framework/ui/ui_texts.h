// How the components translate the texts they show. The localization manager lies above this
// area and registers its lookups before main; until it does (a test linking only the UI) a
// text shows as it is written.
#pragma once

#include "engine/core/string.h"

struct UITextLookups {
    // The selected language's translation of a source text.
    String (*localize)(const char* source);
    // The mapped text of a text id, translated.
    String (*text_by_id)(const char* text_id);
};

// Replaces both lookups; a null slot shows texts as written.
void SetUITextLookups(const UITextLookups& lookups);
// The translation of a source text, or the source itself without a lookup.
String UILocalize(const char* source);
// The text of a text id, or the id itself without a lookup.
String UITextById(const char* text_id);
