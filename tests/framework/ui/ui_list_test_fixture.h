// What the list box, drop-down list and edit box tests share: the engine's text measuring
// with the test font (letters 6 wide, lines 12), a clock, held keys and a clipboard the test
// sets, a screen that records what its components tell it, and the screen manager's pointer
// and interface state put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/threading.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/support/test_engine.h"

namespace ui_list_test {

inline uint32_t& Clock() {
    static uint32_t now = 0;
    return now;
}
inline std::set<int>& HeldKeys() {
    static std::set<int> held;
    return held;
}
inline std::string& Clipboard() {
    static std::string text;
    return text;
}
inline bool& ClipboardEmpty() {
    static bool empty = false;
    return empty;
}

inline uint32_t FakeTime() { return Clock(); }
inline int FakeKeyState(int key) { return HeldKeys().count(key) ? 1 : 0; }
inline const char* FakeCall(const char* command, const char* parameter) {
    const std::string c = command ? command : "";
    if (c == "Clipboard_GetText") return ClipboardEmpty() ? nullptr : Clipboard().c_str();
    if (c == "Clipboard_SetText") Clipboard() = parameter ? parameter : "";
    return nullptr;
}
inline dr_font_glyph_t* FakeGlyph(dr_font_t* font, uint32_t code) {
    return font && font->glyphs ? DRI_FindFontGlyph(font->glyphs, code) : nullptr;
}

// Notes every selection change and text change with the index it had before.
class RecordingScreen : public Screen {
public:
    void OnListboxSelectionChanged(UICompListbox*, int previous_index) override { changes.push_back(previous_index); }
    void OnDropDownSelectionChanged(UICompDropDownList*, int previous_index) override {
        changes.push_back(previous_index);
    }
    void OnEditboxChanged(UICompEditbox*) override { text_changes++; }
    std::vector<int> changes;
    int text_changes = 0;
};

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages()
            .Set(&dr_api_t::DR_GetTime, FakeTime)
            .Set(&dr_api_t::DR_GetKeyStatei, FakeKeyState)
            .Set(&dr_api_t::DR_Call, FakeCall);
        graphics_ = engine_.Fake(&dr_api_t::graphics);
        DRI_FillTextSlots(graphics_);
        graphics_->DR_Graphics_GetFontGlyph = FakeGlyph;
        dr_thread_state_t* state = DRI_GetTextState();
        const int32_t number = state->number;
        *state = dr_thread_state_t{};
        state->number = number;
        state->text_scale_x = state->text_scale_y = 1.0f;
        Clock() = 100000;
        HeldKeys().clear();
        Clipboard().clear();
        ClipboardEmpty() = false;
        ResetManager();
    }
    void TearDown() override { ResetManager(); }

    static void ResetManager() {
        ScreenManager& m = ScreenManager::Instance();
        m.edit_mode = false;
        m.selector_active = true;
        for (bool& flag : m.active_interface) flag = false;
        m.active_control_interface = UI_CONTROL_NULL;
        for (ScreenPointer& p : m.pointers) p = ScreenPointer{};
        m.pointer_count = 1;
        m.current_click_slot = 0;
    }
    // Makes the mouse (pointer based) or a gamepad (selector based) the interface in use.
    static void UseMouse(bool mouse) {
        ScreenManager::Instance().SetActiveControlInterface(mouse ? UI_CONTROL_MOUSE : UI_CONTROL_GAMEPAD);
    }
    // Slot 0 presses comp and holds its button.
    static void PressWithPointer(UIComp* comp) {
        ScreenPointer& p = ScreenManager::Instance().pointers[0];
        p.pressed = comp;
        p.still_time = 0.0f;
        p.button_down = true;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    test_support::TestFont font_{false};
    RecordingScreen screen_;
};

inline dr_event_t KeyEvent(int key) {
    dr_event_t e{};
    e.key.type = 8;
    e.key.key = key;
    return e;
}
inline dr_event_t PointerEvent(int type, int x, int y, int previous_x = 0, int previous_y = 0) {
    dr_event_t e{};
    e.pointer.type = type;
    e.pointer.x = x;
    e.pointer.y = y;
    e.pointer.previous_x = previous_x;
    e.pointer.previous_y = previous_y;
    e.pointer.button_key = 510;
    return e;
}

}  // namespace ui_list_test
