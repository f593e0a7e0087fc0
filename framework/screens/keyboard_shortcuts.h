// Named key bindings: a key with up to two held modifiers. Lookups take the first binding of a
// name, so appending a table's bindings again changes nothing.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_event_t;

// Engine key codes of the modifiers a binding can ask for.
enum KeyboardShortcutModifier : int32_t {
    SHORTCUT_KEY_SHIFT = 16,
    SHORTCUT_KEY_CONTROL = 17,
    SHORTCUT_KEY_ALT = 18,
};

struct KeyboardShortcut {
    String name;         // command name, upper case with underscores
    String description;  // one sentence for the help text
    int32_t key = 0;     // engine key code
    int32_t modifier1 = 0;  // key that must be held, 0 for none
    int32_t modifier2 = 0;
};

class KeyboardShortcuts {
public:
    void Add(const KeyboardShortcut& shortcut);
    // The first binding of the name, or null.
    const KeyboardShortcut* Find(const char* name) const;
    // A key-down event whose key is the first binding's key, with each of its modifiers held
    // and none of SHIFT, CONTROL and ALT held that it does not name.
    bool IsPressed(const dr_event_t* event, const char* name) const;
    int Count() const { return shortcuts.Count(); }
    const KeyboardShortcut& At(int i) const { return shortcuts[i]; }

    // The program-wide table the editors fill and read.
    static KeyboardShortcuts& Global();

private:
    Array<KeyboardShortcut> shortcuts;
};

// Builds a binding and appends it to the table.
void RegisterKeyboardShortcut(KeyboardShortcuts* table, const char* name, const char* description, int32_t key,
                              int32_t modifier1, int32_t modifier2);
