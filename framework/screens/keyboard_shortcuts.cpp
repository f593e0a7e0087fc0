// Named key bindings and the program-wide table the editors fill.
#include "framework/screens/keyboard_shortcuts.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"

namespace {

bool IsKeyHeld(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

}  // namespace

void KeyboardShortcuts::Add(const KeyboardShortcut& shortcut) { shortcuts.Add(shortcut); }

const KeyboardShortcut* KeyboardShortcuts::Find(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < shortcuts.Count(); i++) {
        if (strcmp(shortcuts[i].name.c_str(), name) == 0) return &shortcuts[i];
    }
    return nullptr;
}

bool KeyboardShortcuts::IsPressed(const dr_event_t* event, const char* name) const {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    const KeyboardShortcut* shortcut = Find(name);
    if (!shortcut) return false;
    if (shortcut->modifier1 != 0 && !IsKeyHeld(shortcut->modifier1)) return false;
    if (shortcut->modifier2 != 0 && !IsKeyHeld(shortcut->modifier2)) return false;
    // A modifier the binding does not name must be up: CONTROL+Z is not CONTROL+SHIFT+Z.
    static const int32_t kModifiers[] = {SHORTCUT_KEY_SHIFT, SHORTCUT_KEY_CONTROL, SHORTCUT_KEY_ALT};
    for (int32_t modifier : kModifiers) {
        if (modifier == shortcut->modifier1 || modifier == shortcut->modifier2) continue;
        if (IsKeyHeld(modifier)) return false;
    }
    return event->key.key == shortcut->key;
}

KeyboardShortcuts& KeyboardShortcuts::Global() {
    static KeyboardShortcuts table;
    return table;
}

void RegisterKeyboardShortcut(KeyboardShortcuts* table, const char* name, const char* description, int32_t key,
                              int32_t modifier1, int32_t modifier2) {
    if (!table) return;
    KeyboardShortcut shortcut;
    shortcut.name = name ? name : "";
    shortcut.description = description ? description : "";
    shortcut.key = key;
    shortcut.modifier1 = modifier1;
    shortcut.modifier2 = modifier2;
    table->Add(shortcut);
}
