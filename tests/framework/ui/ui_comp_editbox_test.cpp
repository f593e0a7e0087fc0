// The edit box component: the character filters and the length limit, pasting through the
// same filter, whole-text selection and the editing keys, the caret scroll, completion
// suggestions and numbers changed by dragging, driven by characters, keys and engine events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/ui/ui_list_test_fixture.h"

namespace ui_comp_editbox_test {

using ui_list_test::Clipboard;
using ui_list_test::ClipboardEmpty;
using ui_list_test::HeldKeys;
using ui_list_test::KeyEvent;
using ui_list_test::PointerEvent;

const int kBackspace = 8, kReturn = 13, kShift = 16, kCtrl = 17, kEscape = 27, kEnd = 35, kHome = 36;
const int kLeft = 37, kRight = 39, kDown = 40, kDelete = 46;

enum Filter { kSafe, kNumbers, kCaps, kEverything };

class EditboxTest : public ui_list_test::ListFixture {
protected:
    void Prepare(UICompEditbox* box, Filter filter = kSafe, int max_chars = 8) {
        box->screen = &screen_;
        box->font = font_.get();
        box->max_chars = max_chars;
        box->accepts_numbers_only = filter == kNumbers;
        box->caps_only = filter == kCaps;
        box->accepts_everything = filter == kEverything;
        box->editing = true;
    }
    static void Type(UICompEditbox* box, const std::string& text) {
        for (unsigned char c : text) box->OnCharacter(c);
    }
};

TEST_F(EditboxTest, TypingFilters) {
    struct Case {
        const char* what;
        Filter filter;
        int max_chars;
        std::string typed;
        const char* expected;
    } cases[] = {
        {"the safe set", kSafe, 20, "ab 1.,", "ab 1.,"},
        {"the bar is refused though the font has it", kSafe, 20, "a|b", "ab"},
        {"control codes are refused", kSafe, 20, std::string("a\x05" "b"), "ab"},
        {"letters without a glyph are refused", kSafe, 20, "aBc", "ac"},
        {"numbers only: the comma becomes a point", kNumbers, 20, "1,5", "1.5"},
        {"numbers only: letters are refused", kNumbers, 20, "1a2", "12"},
        {"capitals become small letters", kCaps, 20, "AB", "ab"},
        {"everything", kEverything, 20, "a|b", "a|b"},
        {"typing stops at the limit", kSafe, 3, "abcdef", "abc"},
        {"a limit of 0 takes nothing", kSafe, 0, "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompEditbox box;
        Prepare(&box, c.filter, c.max_chars);
        Type(&box, c.typed);
        EXPECT_STREQ(c.expected, box.text.c_str());
        EXPECT_EQ((int)strlen(c.expected), box.caret);
    }
    UICompEditbox idle;
    Prepare(&idle);
    idle.editing = false;
    EXPECT_FALSE(idle.OnCharacter('a'));
    idle.editing = true;
    idle.font = nullptr;
    EXPECT_FALSE(idle.OnCharacter('a'));
}

TEST_F(EditboxTest, PasteGoesThroughTheFilterAndTheLimit) {
    struct Case {
        const char* what;
        Filter filter;
        int max_chars;
        const char* before;
        int caret;
        bool select_all;
        const char* clipboard;  // null: the clipboard holds no text
        const char* expected;
        int expected_caret;
    } cases[] = {
        {"cut to the limit", kSafe, 8, "123456", 6, false, "abcde", "123456ab", 8},
        {"a limit of 0 does not cut", kSafe, 0, "", 0, false, "abcdefghijk", "abcdefghijk", 11},
        {"inserted at the caret", kSafe, 8, "abcd", 2, false, "zz", "abzzcd", 4},
        {"replaces a selected text", kSafe, 8, "hello", 1, true, "xy", "xy", 2},
        {"markup, escapes and control codes are filtered out", kSafe, 20, "", 0, false, "a|b<c>\\d\n", "abcd", 4},
        {"numbers only: letters out, comma to point", kNumbers, 8, "", 0, false, "1,5x", "1.5", 3},
        {"capitals become small letters", kCaps, 8, "", 0, false, "AB", "ab", 2},
        {"characters the font cannot draw are dropped", kSafe, 8, "", 0, false, "aBc", "ac", 2},
        {"everything keeps the bar", kEverything, 8, "", 0, false, "a|b", "a|b", 3},
        {"no clipboard text changes nothing", kSafe, 8, "abc", 1, false, nullptr, "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompEditbox box;
        Prepare(&box, c.filter, c.max_chars);
        box.text = c.before;
        box.caret = c.caret;
        box.select_all = c.select_all;
        ClipboardEmpty() = c.clipboard == nullptr;
        Clipboard() = c.clipboard ? c.clipboard : "";
        screen_.text_changes = 0;
        box.Paste();
        EXPECT_STREQ(c.expected, box.text.c_str());
        EXPECT_EQ(c.expected_caret, box.caret);
        EXPECT_FALSE(box.select_all);
        EXPECT_EQ(1, screen_.text_changes);
    }
}

TEST_F(EditboxTest, ClipboardKeys) {
    UICompEditbox box;
    Prepare(&box);
    box.text = "abc";
    box.caret = 3;
    HeldKeys() = {kCtrl};
    EXPECT_TRUE(box.OnKeyDown('C'));
    EXPECT_EQ("abc", Clipboard());
    EXPECT_TRUE(box.OnKeyDown('X'));
    EXPECT_EQ("", std::string(box.text.c_str()));
    EXPECT_EQ(0, box.caret);
    EXPECT_TRUE(box.OnKeyDown('V'));
    EXPECT_STREQ("abc", box.text.c_str());
    HeldKeys() = {kShift};
    EXPECT_TRUE(box.OnKeyDown(kDelete));  // cut
    EXPECT_STREQ("", box.text.c_str());
    EXPECT_EQ("abc", Clipboard());
}

TEST_F(EditboxTest, ClickSelectsAllAndTypingReplacesIt) {
    UseMouse(true);
    ScreenManager::Instance().selector_active = true;
    UICompEditbox box;
    Prepare(&box);
    box.editing = false;
    box.text = "word";
    box.OnClick(nullptr);
    EXPECT_TRUE(box.editing);
    EXPECT_TRUE(box.select_all);
    EXPECT_FALSE(ScreenManager::Instance().selector_active);  // the mouse does not need the frame
    EXPECT_TRUE(box.OnCharacter('x'));
    EXPECT_STREQ("x", box.text.c_str());
    EXPECT_EQ(1, box.caret);
    EXPECT_FALSE(box.select_all);
    // A double click toggles the selection.
    box.OnDoubleClick(nullptr);
    EXPECT_TRUE(box.select_all);
    box.OnDoubleClick(nullptr);
    EXPECT_FALSE(box.select_all);
}

TEST_F(EditboxTest, EditingKeys) {
    struct Case {
        const char* what;
        int key;
        bool shift;
        bool select_all;
        int caret;
        const char* expected;
        int expected_caret;
        bool expected_select_all;
    } cases[] = {
        {"BACKSPACE removes before the caret", kBackspace, false, false, 2, "acd", 1, false},
        {"BACKSPACE at 0 does nothing", kBackspace, false, false, 0, "abcd", 0, false},
        {"BACKSPACE clears a selected text", kBackspace, false, true, 2, "", 0, false},
        {"DELETE removes at the caret", kDelete, false, false, 1, "acd", 1, false},
        {"DELETE at the end does nothing", kDelete, false, false, 4, "abcd", 4, false},
        {"HOME", kHome, false, false, 3, "abcd", 0, false},
        {"END with SHIFT selects all", kEnd, true, false, 1, "abcd", 1, true},
        {"LEFT with a selection goes to 0", kLeft, false, true, 3, "abcd", 0, false},
        {"RIGHT with a selection goes to the end", kRight, false, true, 1, "abcd", 4, false},
        {"LEFT stops at 0", kLeft, false, false, 0, "abcd", 0, false},
        {"RIGHT stops at the end", kRight, false, false, 4, "abcd", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompEditbox box;
        Prepare(&box);
        box.text = "abcd";
        box.caret = c.caret;
        box.select_all = c.select_all;
        HeldKeys().clear();
        if (c.shift) HeldKeys().insert(kShift);
        EXPECT_TRUE(box.OnKeyDown(c.key));
        EXPECT_STREQ(c.expected, box.text.c_str());
        EXPECT_EQ(c.expected_caret, box.caret);
        EXPECT_EQ(c.expected_select_all, box.select_all);
    }
    UICompEditbox box;
    Prepare(&box);
    box.text = "ab";
    EXPECT_TRUE(box.OnKeyDown(kEscape));
    EXPECT_FALSE(box.editing);
    EXPECT_EQ(2, box.caret);
    EXPECT_FALSE(box.OnKeyDown(kLeft));  // not editing: keys are not taken
}

TEST_F(EditboxTest, CaretScrollKeepsTheCaretInside) {
    struct Case {
        const char* what;
        float scroll, caret_x, full, area;
        float expected_scroll, expected_caret;
    } cases[] = {
        {"the caret past the right edge scrolls left", 0, 150, 150, 100, -50, 100},
        {"a caret inside stays", -50, 120, 150, 100, -50, 70},
        {"deleting at the end scrolls back to the right edge", -50, 120, 120, 100, -20, 100},
        {"a text shorter than the area is not scrolled", -50, 60, 60, 100, 0, 100},
        {"the caret left of the area scrolls right", -50, 10, 150, 100, -10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompEditbox box;
        box.scroll_offset = c.scroll;
        EXPECT_FLOAT_EQ(c.expected_caret, box.ScrollToCaret(c.caret_x, c.full, c.area));
        EXPECT_FLOAT_EQ(c.expected_scroll, box.scroll_offset);
    }
}

TEST_F(EditboxTest, Autocompletion) {
    UICompEditbox box;
    Prepare(&box, kSafe, 20);
    box.ClearAutocompletion();
    box.enable_autocompletion = true;
    for (const char* entry : {"apple", "grape", "pineapple"}) box.completion_list.Add(String(entry));
    box.SetText("%s", "apple");
    ASSERT_EQ(2, box.suggestions.Count());
    EXPECT_STREQ("apple", box.suggestions[0].c_str());
    EXPECT_STREQ("pineapple", box.suggestions[1].c_str());
    EXPECT_EQ(0, box.selected_suggestion);
    EXPECT_TRUE(box.DrawsOnTop());
    EXPECT_TRUE(box.BlocksBackAction());
    box.OnKeyDown(kDown);
    box.OnKeyDown(kDown);  // stays on the last
    EXPECT_EQ(1, box.selected_suggestion);
    dr_event_t enter = KeyEvent(kReturn);
    EXPECT_FALSE(box.HandleEvent(&enter));
    EXPECT_STREQ("pineapple", box.text.c_str());
    EXPECT_EQ(9, box.caret);
    EXPECT_EQ(0, box.suggestions.Count());
    EXPECT_EQ(-1, box.selected_suggestion);
    // Typing narrows the list; an empty text lists nothing.
    box.SetText("%s", "gra");
    EXPECT_EQ(1, box.suggestions.Count());
    box.SetText("%s", "x");
    EXPECT_EQ(0, box.suggestions.Count());
    EXPECT_EQ(-1, box.selected_suggestion);
}

TEST_F(EditboxTest, DraggingChangesTheNumber) {
    struct Case {
        const char* what;
        const char* before;
        int dx, dy;
        const char* expected;
    } cases[] = {
        {"10 units right from 5 with step 0.05", "5", 10, 0, "5.5"},
        {"vertical moves count a tenth", "5", 0, 10, "5.05"},
        {"the step is a hundredth of the number", "300", 1, 0, "303"},
        {"left from a negative number", "-200", -1, 0, "-202"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompEditbox box;
        Prepare(&box, kNumbers, 20);
        box.enable_adjusting_number_by_dragging = true;
        box.text = c.before;
        box.select_all = true;
        PressWithPointer(&box);
        dr_event_t down = PointerEvent(6, 100, 100);
        box.HandleEvent(&down);
        dr_event_t move = PointerEvent(2, 100 + c.dx, 100 + c.dy, 100, 100);
        EXPECT_TRUE(box.HandleEvent(&move));
        EXPECT_STREQ(c.expected, box.text.c_str());
        EXPECT_FALSE(box.select_all);
        // The box goes out of scope here: the pointer slot forgets it, as a set does for a
        // component it deletes, so the next box (maybe at the same address) starts unpressed.
        ScreenManager::Instance().ForgetPointerComp(&box);
    }
    ASSERT_EQ(nullptr, ScreenManager::Instance().pointers[0].pressed);
    // Not pressed: the move is not taken.
    UICompEditbox box;
    Prepare(&box, kNumbers, 20);
    box.enable_adjusting_number_by_dragging = true;
    box.text = "5";
    dr_event_t move = PointerEvent(2, 110, 100, 100, 100);
    EXPECT_FALSE(box.HandleEvent(&move));
    EXPECT_STREQ("5", box.text.c_str());
}

TEST_F(EditboxTest, SetTextAndEndOfEditing) {
    UICompEditbox box;
    Prepare(&box);
    box.SetText("%d-%s", 7, "x");
    EXPECT_STREQ("7-x", box.text.c_str());
    EXPECT_EQ(1, screen_.text_changes);
    box.caret = 3;
    box.SetText("%s", "a");
    EXPECT_EQ(1, box.caret);  // held inside the new text
    box.SetText(nullptr);
    EXPECT_EQ(0, box.text.Length());
    EXPECT_EQ(0, box.caret);
    EXPECT_EQ(2, screen_.text_changes);  // emptying tells no one
    // Leaving the focus ends editing; the designer's edit mode keeps it.
    ScreenManager::Instance().edit_mode = true;
    box.OnDeselected();
    EXPECT_TRUE(box.editing);
    ScreenManager::Instance().edit_mode = false;
    box.OnDeselected();
    EXPECT_FALSE(box.editing);
    EXPECT_TRUE(ScreenManager::Instance().selector_active);
}

}  // namespace ui_comp_editbox_test
