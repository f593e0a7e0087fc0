// Named key bindings: the first binding of a name decides, its modifiers must be held and no
// other of SHIFT, CONTROL and ALT may be. Keys are held through the engine's input filter, which
// fills the key table the bindings read; the screen manager's designer keys use the same rule.
#include "framework/screens/keyboard_shortcuts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "framework/screens/screen_manager.h"
#include "tests/support/key_strokes.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::FilterKey;
using test_support::KeyEvent;
using test_support::PressKey;
using test_support::ReleaseKey;

const int kShift = SHORTCUT_KEY_SHIFT;
const int kControl = SHORTCUT_KEY_CONTROL;
const int kAlt = SHORTCUT_KEY_ALT;

class KeyboardShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_running_ = DRI_Engine.running;
        DRI_Engine.running = false;  // the filter keeps the key table; no program takes events
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        RegisterKeyboardShortcut(&table_, "UNDO", "Undo operation.", 'Z', kControl, 0);
        RegisterKeyboardShortcut(&table_, "REDO", "Redo operation.", 'Z', kControl, kShift);
        RegisterKeyboardShortcut(&table_, "CLONE", "Clone selected stage objects.", 'C', 0, 0);
        RegisterKeyboardShortcut(&table_, "COPY_TO_CLIPBOARD", "Copy selected stage objects to clipboard.", 'C',
                                 kControl, 0);
        RegisterKeyboardShortcut(&table_, "EXIT_AND_ENTER_EDITOR", "Exit editor.", 'E', kAlt, 0);
    }
    void TearDown() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        DRI_Engine.running = saved_running_;
    }

    test_support::TestEngine engine_;
    KeyboardShortcuts table_;
    bool saved_running_ = false;
};

TEST_F(KeyboardShortcutsTest, APressMatchesWithExactlyTheBindingsModifiersHeld) {
    struct Case {
        std::initializer_list<int> held;
        int key;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {{kControl}, 'Z', "UNDO", true},
        {{kControl, kShift}, 'Z', "UNDO", false},  // SHIFT is not UNDO's
        {{kControl, kShift}, 'Z', "REDO", true},
        {{kShift, kControl}, 'Z', "REDO", true},   // held in either order
        {{kControl}, 'Z', "REDO", false},
        {{}, 'C', "CLONE", true},
        {{kControl}, 'C', "CLONE", false},
        {{kControl}, 'C', "COPY_TO_CLIPBOARD", true},
        {{}, 'C', "COPY_TO_CLIPBOARD", false},
        {{kControl, kAlt}, 'C', "COPY_TO_CLIPBOARD", false},  // an extra modifier refuses
        {{kAlt}, 'E', "EXIT_AND_ENTER_EDITOR", true},
        {{kControl}, 'X', "UNDO", false},
        {{kControl}, 'Z', "NO_SUCH_COMMAND", false},
        {{kControl}, 'Z', "undo", false},  // names are exact
        {{kControl}, 'Z', nullptr, false},
    };
    for (const Case& c : cases) {
        const dr_event_t event = PressKey(c.held, c.key);
        EXPECT_EQ(table_.IsPressed(&event, c.name), c.expected)
            << (c.name ? c.name : "(null)") << " key " << static_cast<char>(c.key) << " with " << c.held.size()
            << " held";
        ReleaseKey(c.held, c.key);
    }
}

TEST_F(KeyboardShortcutsTest, OnlyKeyPressesMatch) {
    FilterKey(DR_EVENT_KEY_DOWN, kControl);
    const dr_event_t up = KeyEvent(DR_EVENT_KEY_UP, 'Z');
    dr_event_t character;
    DR_InitEvent(&character, DR_EVENT_CHARACTER);
    EXPECT_FALSE(table_.IsPressed(&up, "UNDO"));
    EXPECT_FALSE(table_.IsPressed(&character, "UNDO"));
    EXPECT_FALSE(table_.IsPressed(nullptr, "UNDO"));
    const dr_event_t down = KeyEvent(DR_EVENT_KEY_DOWN, 'Z');
    EXPECT_FALSE(KeyboardShortcuts().IsPressed(&down, "UNDO"));  // an empty table
}

TEST_F(KeyboardShortcutsTest, TheFirstBindingOfANameWinsWhenATableIsAppendedAgain) {
    RegisterKeyboardShortcut(&table_, "UNDO", "Another undo.", 'U', kAlt, 0);
    EXPECT_EQ(table_.Count(), 6);
    const KeyboardShortcut* undo = table_.Find("UNDO");
    ASSERT_NE(undo, nullptr);
    EXPECT_STREQ(undo->description.c_str(), "Undo operation.");
    EXPECT_EQ(undo->key, 'Z');
    EXPECT_EQ(undo->modifier1, kControl);
    EXPECT_EQ(undo->modifier2, 0);
    EXPECT_EQ(table_.Find("NOTHING"), nullptr);

    const dr_event_t first = PressKey({kControl}, 'Z');
    EXPECT_TRUE(table_.IsPressed(&first, "UNDO"));
    ReleaseKey({kControl}, 'Z');
    const dr_event_t second = PressKey({kAlt}, 'U');
    EXPECT_FALSE(table_.IsPressed(&second, "UNDO"));
    ReleaseKey({kAlt}, 'U');
}

TEST_F(KeyboardShortcutsTest, TheDesignersUndoAndRedoKeepTheirKeys) {
    struct Case {
        std::initializer_list<int> held;
        bool undo, redo;
    };
    const Case cases[] = {
        {{kControl}, true, false},
        {{kControl, kShift}, false, true},
        {{kControl, kAlt}, false, false},
        {{}, false, false},
    };
    const ScreenManager& screens = ScreenManager::Instance();
    for (const Case& c : cases) {
        const dr_event_t event = PressKey(c.held, 'Z');
        EXPECT_EQ(screens.IsShortcutPressed(&event, "UNDO"), c.undo) << c.held.size() << " held";
        EXPECT_EQ(screens.IsShortcutPressed(&event, "REDO"), c.redo) << c.held.size() << " held";
        ReleaseKey(c.held, 'Z');
    }
}

}  // namespace
