// The list box component: key navigation and its notices, the eased scroll step and the
// spring-back, wheel, drag and flick scrolling from engine events, pointer selection of rows,
// and the locked state that mouse clicks and gamepad focus reach differently.
#include <gtest/gtest.h>

#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/ui/ui_list_test_fixture.h"

namespace ui_comp_listbox_test {

using ui_list_test::KeyEvent;
using ui_list_test::PointerEvent;

const int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kDown = 40;

// A list box whose top-left corner is the window's origin at scale 1.
class PlacedListbox : public UICompListbox {
public:
    void GetScreenPosition(float* x, float* y) const override { *x = 0.0f, *y = 0.0f; }
};

class ListboxTest : public ui_list_test::ListFixture {
protected:
    // No font: rows 10 high; a content height of 40 without paddings shows 4 rows.
    void Fill(UICompListbox* list, int count) {
        list->screen = &screen_;
        list->padding_top = list->padding_bottom = 0;
        list->content_height = 40;
        for (int i = 0; i < count; i++) list->AddLine(nullptr, "line%d", i);
    }
};

TEST_F(ListboxTest, KeysMoveTheSelectionAndTellTheScreen) {
    struct Case {
        const char* what;
        int lines, selected, key;
        bool handled;
        int expected;
    } cases[] = {
        {"empty list: HOME stores 0", 0, -1, kHome, true, 0},
        {"empty list: END stores -1 unclamped", 0, 0, kEnd, true, -1},
        {"PAGEDOWN at the end stays", 10, 9, kPageDown, true, 9},
        {"PAGEDOWN moves half a page", 10, 3, kPageDown, true, 5},
        {"PAGEUP moves half a page", 10, 5, kPageUp, true, 3},
        {"UP from the first stays", 10, 0, kUp, true, 0},
        {"DOWN", 10, 4, kDown, true, 5},
        {"END", 10, 2, kEnd, true, 9},
        {"LEFT is not taken", 10, 4, kLeft, false, 4},
        {"a letter is not taken", 10, 4, 'A', false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompListbox list;
        Fill(&list, c.lines);
        list.SetSelectedIndex(c.selected);
        screen_.changes.clear();
        EXPECT_EQ(c.handled, list.OnKeyDown(c.key));
        EXPECT_EQ(c.expected, list.GetSelectedIndex());
        // Every handled key tells the screen, also when the index stayed.
        EXPECT_EQ(c.handled ? std::vector<int>{c.selected} : std::vector<int>{}, screen_.changes);
    }
}

TEST_F(ListboxTest, KeysScrollTheSelectionIntoView) {
    UICompListbox list;
    Fill(&list, 20);
    list.SetSelectedIndex(3);
    list.OnKeyDown(kDown);  // 4 reaches the last row: scrolled so it is second from the bottom
    EXPECT_FLOAT_EQ(2.0f, list.pending_scroll);
    list.scroll_position = 10.0f;
    list.pending_scroll = 0.0f;
    list.OnKeyDown(kUp);  // 3 above the top: scrolled up to it
    EXPECT_FLOAT_EQ(-7.0f, list.pending_scroll);
}

TEST_F(ListboxTest, EasedScrollStep) {
    struct Case {
        const char* what;
        int lines;
        float position, pending, dt;
        float expected_position, expected_pending;
    } cases[] = {
        {"the step equals the rest: lands exactly", 20, 0, 3, 0.1f, 3, 0},
        {"a small rest moves at least 2 lines a second", 20, 0, 0.1f, 0.016f, 0.032f, 0.068f},
        {"a long way moves at most 80 lines a second", 100, 50, -20, 0.1f, 42, -12},
        {"a target far past the end is held at the line count (and springs back)", 10, 0, 200, 0.1f, 6, 2},
        {"a target far above the top is held at 0", 10, 5, -100, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompListbox list;
        Fill(&list, c.lines);
        list.scroll_position = c.position;
        list.pending_scroll = c.pending;
        list.Update(c.dt);
        EXPECT_NEAR(c.expected_position, list.scroll_position, 1e-5f);
        EXPECT_NEAR(c.expected_pending, list.pending_scroll, 1e-5f);
    }
}

TEST_F(ListboxTest, SpringBackPastEitherEnd) {
    struct Case {
        const char* what;
        float position;
        bool dragging;
        float expected;
    } cases[] = {
        {"one line above the top comes back in one step", -1, false, 0},
        {"a small overshoot may pass the bound", -0.1f, false, 0.1f},
        {"two lines past the last page", 8, false, 6},
        {"inside the range nothing moves", 3, false, 3},
        {"no spring-back during a drag", -1, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompListbox list;
        Fill(&list, 10);  // 4 rows shown: the last page starts at 6
        list.scroll_position = c.position;
        list.dragging = c.dragging;
        list.Update(0.1f);
        EXPECT_NEAR(c.expected, list.scroll_position, 1e-5f);
    }
}

TEST_F(ListboxTest, WheelDragAndFlick) {
    UICompListbox list;
    Fill(&list, 30);
    list.final_scale = 1.0f;
    EXPECT_TRUE(list.OnMouseWheel(0, 0, 240));
    EXPECT_FLOAT_EQ(-2.0f, list.pending_scroll);
    list.pending_scroll = 0.0f;

    PressWithPointer(&list);
    ui_list_test::HeldKeys().insert(510);
    dr_event_t down = PointerEvent(6, 50, 100);
    list.HandleEvent(&down);
    dr_event_t small = PointerEvent(2, 50, 103);
    list.HandleEvent(&small);
    EXPECT_FALSE(list.dragging);  // within 3 pixels
    EXPECT_FLOAT_EQ(0.0f, list.pending_scroll);
    dr_event_t start = PointerEvent(2, 50, 104);
    list.HandleEvent(&start);
    EXPECT_TRUE(list.dragging);
    dr_event_t move = PointerEvent(2, 50, 124);  // down by two rows
    list.HandleEvent(&move);
    EXPECT_FLOAT_EQ(-2.0f, list.pending_scroll);  // the content follows: the target moves up
    dr_event_t up = PointerEvent(5, 50, 124);
    list.HandleEvent(&up);
    EXPECT_FALSE(list.dragging);
    EXPECT_FLOAT_EQ(-8.0f, list.pending_scroll);  // the flick carries on

    // Without a pointer holding the list the drag state is dropped and moves do nothing.
    list.dragging = true;
    ScreenManager::Instance().pointers[0].pressed = nullptr;
    list.HandleEvent(&move);
    EXPECT_FALSE(list.dragging);
    EXPECT_FLOAT_EQ(-8.0f, list.pending_scroll);
}

TEST_F(ListboxTest, PointerSelectsTheRowUnderIt) {
    struct Case {
        float scroll, y;
        int expected;
    } cases[] = {
        {0, 20, 0}, {0, 31.9f, 0}, {0, 32, 1}, {0, 19, -1}, {1.5f, 14, 1}, {1.5f, 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        PlacedListbox list;
        list.screen = &screen_;
        list.align = 0;
        list.SetFont(font_.get());  // rows 12 high
        list.content_height = 200;
        list.final_scale = 1.0f;
        for (int i = 0; i < 10; i++) list.AddLine(nullptr, "line%d", i);
        list.SetSelectedIndex(-1);
        list.scroll_position = c.scroll;
        ScreenPointer pointer;
        pointer.button_down = true;
        EXPECT_TRUE(list.OnDrag(&pointer, 5.0f, c.y));
        EXPECT_EQ(c.expected, list.GetSelectedIndex());
    }
    // Without a font nothing is selected.
    PlacedListbox plain;
    plain.AddLine(nullptr, "x");
    plain.SetSelectedIndex(-1);
    plain.final_scale = 1.0f;
    ScreenPointer pointer;
    pointer.button_down = true;
    plain.OnDrag(&pointer, 5.0f, 25.0f);
    EXPECT_EQ(-1, plain.GetSelectedIndex());
}

TEST_F(ListboxTest, MouseClicksNeverLockButGamepadsDo) {
    dr_bitmap_t frame{}, locked_frame{};
    struct Case {
        const char* what;
        bool mouse;
        bool locked_before;
        bool edit_mode;
        int action;  // 0 click, 1 focus arrives, 2 focus leaves, 3 back key
        bool expected;
    } cases[] = {
        {"mouse click on an unlocked list", true, false, false, 0, false},
        {"mouse click unlocks", true, true, false, 0, false},
        {"gamepad click locks", false, false, false, 0, true},
        {"gamepad click unlocks", false, true, false, 0, false},
        {"focus arriving locks", false, false, false, 1, true},
        {"focus leaving unlocks", false, true, false, 2, false},
        {"ESCAPE unlocks", false, true, false, 3, false},
        {"edit mode keeps it unlocked", false, false, true, 0, false},
        {"edit mode keeps it locked", false, true, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetManager();
        UseMouse(c.mouse);
        ScreenManager::Instance().edit_mode = c.edit_mode;
        UICompListbox list;
        list.bm_frame = &frame;
        list.bm_frame_locked = &locked_frame;
        if (c.locked_before) list.Lock();
        dr_event_t escape = KeyEvent(27);
        switch (c.action) {
            case 0: list.OnClick(nullptr); break;
            case 1: list.OnSelected(nullptr); break;
            case 2: list.OnDeselected(); break;
            default: list.HandleEvent(&escape); break;
        }
        EXPECT_EQ(c.expected, list.locked);
        EXPECT_EQ(c.expected, list.IsCapturingInput());
        EXPECT_EQ(c.expected ? &locked_frame : &frame, list.GetShownFrame());
        EXPECT_EQ(&frame, list.bm_frame);  // the saved frame is never swapped
    }
}

TEST_F(ListboxTest, LockedListTakesDirectionsAndEveryPoint) {
    UICompListbox list;
    Fill(&list, 10);
    list.SetSelectedIndex(2);
    EXPECT_FALSE(list.OnDirectionalInput(nullptr, kDown, 0.0f));
    EXPECT_EQ(2, list.GetSelectedIndex());
    list.Lock();
    EXPECT_TRUE(list.OnDirectionalInput(nullptr, kDown, 0.0f));
    EXPECT_EQ(3, list.GetSelectedIndex());
    EXPECT_TRUE(list.ContainsPoint(5000.0f, 5000.0f));
    // Paging keys arrive as events while locked.
    dr_event_t end = KeyEvent(kEnd);
    list.HandleEvent(&end);
    EXPECT_EQ(9, list.GetSelectedIndex());
}

TEST_F(ListboxTest, LineOperations) {
    UICompListbox list;
    Fill(&list, 3);
    list.SetSelectedIndex(2);
    list.MoveSelection(+1);
    EXPECT_EQ(3, list.GetSelectedIndex());  // the count itself selects no line
    EXPECT_EQ(nullptr, list.GetSelectedLine());
    EXPECT_EQ(nullptr, list.GetSelectedLineId());
    list.SelectLineById("line1");
    EXPECT_STREQ("line1", list.GetSelectedLineId());
    list.SelectLineById("none");
    EXPECT_EQ(-1, list.GetSelectedIndex());
    EXPECT_EQ(1, list.SetLineRightText(0, "%d%%", 50));
    EXPECT_STREQ("50%", list.GetLine(0)->right_text.c_str());
    EXPECT_EQ(0, list.SetLineText(3, "x"));
    EXPECT_EQ(nullptr, list.GetLineById(nullptr));

    // The icon column is measured with the row height at the time: 10 before a font.
    dr_bitmap_t icon{};
    icon.width = 20;
    icon.height = 16;
    list.AddLine(&icon, "with icon");
    EXPECT_EQ(12, list.icon_column_width);  // floor(0.5 x 20 + 2)

    list.scroll_position = 2.0f;
    list.RemoveAllLines();
    EXPECT_EQ(0, list.GetLineCount());
    EXPECT_FLOAT_EQ(2.0f, list.scroll_position);  // the scroll survives
    for (int i = 0; i < 10; i++) list.AddLine(nullptr, "n%d", i);
    list.ScrollToLine(8);
    EXPECT_FLOAT_EQ(6.0f, list.scroll_position);  // held at the last page
    list.ScrollToLine(5);
    EXPECT_FLOAT_EQ(3.0f, list.scroll_position);  // the line in the middle
}

}  // namespace ui_comp_listbox_test
