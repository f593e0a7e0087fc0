// The drop-down list component: the grammar of its lines text (with separators inside texts),
// type-ahead, navigation keys and the scroll window, the fit of each text to the box, cancel
// restoring the shown line, hover below the rows and the row fade while opening.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "tests/framework/ui/ui_list_test_fixture.h"

namespace ui_comp_dropdownlist_test {

using ui_list_test::Clock;
using ui_list_test::KeyEvent;

const int kEscape = 27, kPageDown = 34, kDown = 40, kGamepad1B = 827;

using Lines = std::vector<std::pair<std::string, std::string>>;  // id ("<null>" for none), text

Lines LinesOf(const UICompDropDownList& list) {
    Lines out;
    for (int i = 0; i < list.GetLineCount(); i++) {
        const UICompDropDownList::Line* line = list.GetLine(i);
        out.push_back({line->id.text ? line->id.text : "<null>", line->text.c_str()});
    }
    return out;
}

class DropDownTest : public ui_list_test::ListFixture {
protected:
    void Add(UICompDropDownList* list, std::vector<const char*> texts) {
        list->screen = &screen_;
        for (const char* text : texts) list->AddLine(text, text);
    }
};

TEST_F(DropDownTest, LinesTextGrammar) {
    struct Case {
        const char* text;
        Lines expected;
        const char* rewritten;
    } cases[] = {
        {"a,Alpha;b,Beta", {{"a", "Alpha"}, {"b", "Beta"}}, "a,Alpha;b,Beta"},
        {"a;b,Beta", {{"b", "Beta"}}, "b,Beta"},
        {"a,Alpha;;b,Beta", {{"a", "Alpha"}}, "a,Alpha"},
        {",NoId;x,", {{"<null>", "NoId"}, {"x", ""}}, ",NoId;x,"},
        {"a,Alpha,ignored", {{"a", "Alpha"}}, "a,Alpha"},
        {"k,1\\,5\\; ok;z,back\\\\slash", {{"k", "1,5; ok"}, {"z", "back\\slash"}}, "k,1\\,5\\; ok;z,back\\\\slash"},
        {"a,C:\\dir", {{"a", "C:\\dir"}}, "a,C:\\\\dir"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UICompDropDownList list;
        list.lines_text = c.text;
        list.RebuildLinesFromText();
        EXPECT_EQ(c.expected, LinesOf(list));
        EXPECT_EQ(std::string(c.rewritten), list.lines_text.c_str());
        // A second read gives the same lines: texts with separators are not split again.
        list.RebuildLinesFromText();
        EXPECT_EQ(c.expected, LinesOf(list));
    }
}

TEST_F(DropDownTest, AddedTextsWithSeparatorsSurviveARefresh) {
    UICompDropDownList list;
    list.AddLine("size", "1,5 m; wide");
    list.AddLine(nullptr, "plain");
    EXPECT_STREQ("size,1\\,5 m\\; wide;,plain", list.lines_text.c_str());
    list.RebuildLinesFromText();
    EXPECT_EQ((Lines{{"size", "1,5 m; wide"}, {"<null>", "plain"}}), LinesOf(list));
    list.AddLine("none", nullptr);  // a null text adds nothing
    EXPECT_EQ(2, list.GetLineCount());
}

TEST_F(DropDownTest, TypeAheadFindsTheLineByItsBeginning) {
    struct Step {
        uint32_t time;
        int key;
        int expected;
    };
    struct Case {
        const char* what;
        int selected;
        std::vector<Step> steps;
    } cases[] = {
        {"no match keeps the selection", 2, {{1000, 'Z', 2}}},
        {"A then P within 500 ms keeps APPLE; B later selects Banana", 0,
         {{1000, 'A', 0}, {1100, 'P', 0}, {1700, 'B', 2}}},
        {"APR reaches apricot regardless of case", 0, {{1000, 'A', 0}, {1100, 'P', 0}, {1200, 'R', 1}}},
        {"the search starts at the selection and wraps", 1, {{1000, 'A', 1}, {2000, 'B', 2}, {3000, 'A', 0}}},
        {"a pause of 501 ms starts a new search", 0, {{1000, 'B', 2}, {1501, 'A', 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetManager();
        UICompDropDownList list;
        Add(&list, {"Apple", "apricot", "Banana"});
        list.SetSelectedIndex(c.selected);
        list.OnClick(nullptr);  // opens
        ASSERT_TRUE(list.IsOpen());
        for (const Step& step : c.steps) {
            Clock() = step.time;
            EXPECT_TRUE(list.OnKeyDown(step.key));
            EXPECT_EQ(step.expected, list.GetSelectedIndex()) << (char)step.key;
        }
    }
    // A match takes the keyboard as the control interface.
    EXPECT_EQ(UI_CONTROL_KEYBOARD, ScreenManager::Instance().active_control_interface);
}

TEST_F(DropDownTest, KeysAndScrollWindow) {
    struct Case {
        const char* what;
        float max_rows;
        int lines, selected, key;
        int expected;
        float expected_scroll;
    } cases[] = {
        {"PAGEDOWN moves 4 rows with no limit", -1, 10, 1, kPageDown, 5, 0},
        {"PAGEDOWN moves 4 rows with a limit of 2", 2, 10, 1, kPageDown, 5, 4},
        {"near the end the window shows the last rows", 2, 5, 0, kPageDown, 4, 3},
        {"near the start the window stays at 0", 4, 10, 0, kDown, 1, 0},
        {"a limit above the count scrolls nothing", 5, 3, 0, kDown, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompDropDownList list;
        for (int i = 0; i < c.lines; i++) list.AddLine(nullptr, "x");
        list.screen = &screen_;
        list.max_list_height = c.max_rows;
        list.SetSelectedIndex(c.selected);
        list.open = true;
        EXPECT_TRUE(list.OnKeyDown(c.key));
        EXPECT_EQ(c.expected, list.GetSelectedIndex());
        EXPECT_FLOAT_EQ(c.expected_scroll, list.list_scroll);
        // The limit is held to the line count for this step only; the saved value stays.
        EXPECT_FLOAT_EQ(c.max_rows, list.max_list_height);
    }
    UICompDropDownList closed;
    closed.AddLine(nullptr, "x");
    EXPECT_FALSE(closed.OnKeyDown(kDown));
}

TEST_F(DropDownTest, WheelScrollsWithoutChangingTheSavedLimit) {
    UICompDropDownList list;
    for (int i = 0; i < 3; i++) list.AddLine(nullptr, "x");
    list.max_list_height = 5.0f;
    EXPECT_TRUE(list.OnMouseWheel(0, 0, -120));
    EXPECT_FLOAT_EQ(0.0f, list.list_scroll);
    EXPECT_FLOAT_EQ(5.0f, list.max_list_height);
    EXPECT_FLOAT_EQ(3.0f, list.GetRowLimit());
    for (int i = 0; i < 7; i++) list.AddLine(nullptr, "y");
    EXPECT_TRUE(list.OnMouseWheel(0, 0, -120));
    EXPECT_FLOAT_EQ(1.0f, list.list_scroll);
    EXPECT_TRUE(list.OnMouseWheel(0, 0, 240));
    EXPECT_FLOAT_EQ(0.0f, list.list_scroll);
    list.max_list_height = -1.0f;
    EXPECT_FALSE(list.OnMouseWheel(0, 0, -120));
}

TEST_F(DropDownTest, CancelRestoresTheShownLine) {
    struct Case {
        const char* what;
        int key;
    } cases[] = {{"ESCAPE", kEscape}, {"B of gamepad 1", kGamepad1B}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompDropDownList list;
        Add(&list, {"a", "b", "c", "d"});
        list.SetSelectedIndex(1);
        list.OnClick(nullptr);
        list.OnKeyDown(kDown);
        list.OnKeyDown(kDown);
        EXPECT_EQ(3, list.GetSelectedIndex());
        EXPECT_EQ(1, list.shown_index);  // the closed box still shows the line it had
        screen_.changes.clear();
        if (c.key == kEscape) {
            dr_event_t cancel = KeyEvent(c.key);
            EXPECT_TRUE(list.HandleEvent(&cancel));
        } else {
            EXPECT_TRUE(list.OnKeyDown(c.key));
        }
        EXPECT_FALSE(list.IsOpen());
        EXPECT_EQ(1, list.GetSelectedIndex());
        EXPECT_EQ(1, list.shown_index);
        EXPECT_EQ(std::vector<int>{3}, screen_.changes);
    }
}

TEST_F(DropDownTest, HoverBelowTheRowsThenClickCancels) {
    UICompDropDownList list;
    Add(&list, {"a", "b", "c"});
    UseMouse(true);
    list.UpdateLayout();
    for (int i = 0; i < 16; i++) list.inverse_transform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    list.SetSelectedIndex(2);
    list.OnClick(nullptr);
    ASSERT_TRUE(list.IsOpen());
    // Identity transform: rows are 30 high (no font) from y = 30 + 2 x 4.
    EXPECT_TRUE(list.OnHover(nullptr, 10.0f, 40.0f));
    EXPECT_EQ(0, list.GetSelectedIndex());
    EXPECT_TRUE(list.OnHover(nullptr, 10.0f, 38.0f + 3 * 30.0f));  // below the last row
    EXPECT_EQ(-1, list.GetSelectedIndex());
    list.OnClick(nullptr);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_EQ(2, list.GetSelectedIndex());
    // Hover does nothing while closed or with a gamepad.
    EXPECT_FALSE(list.OnHover(nullptr, 10.0f, 40.0f));
    list.OnClick(nullptr);
    UseMouse(false);
    EXPECT_FALSE(list.OnHover(nullptr, 10.0f, 40.0f));
    EXPECT_EQ(2, list.GetSelectedIndex());
}

TEST_F(DropDownTest, SelectingByIdAndIndex) {
    UICompDropDownList list;
    Add(&list, {"a", "b"});
    list.SetSelectedIndex(1);
    screen_.changes.clear();
    list.SelectLineById("missing");
    EXPECT_EQ(0, list.GetSelectedIndex());
    EXPECT_EQ(std::vector<int>{1}, screen_.changes);
    list.SetSelectedIndex(7);
    EXPECT_EQ(1, list.GetSelectedIndex());
    EXPECT_EQ(1, list.shown_index);  // closed: the shown line follows
    UICompDropDownList empty;
    empty.SetSelectedIndex(3);
    EXPECT_EQ(0, empty.GetSelectedIndex());
}

TEST_F(DropDownTest, TextsFitTheBox) {
    dr_bitmap_t ninepatch{};
    ninepatch.width = ninepatch.height = 10;
    dr_bitmap_t arrow{};
    arrow.width = 18;
    struct Case {
        const char* what;
        float text_scale;
        bool with_arrow;
        const char* text;
        float expected;
    } cases[] = {
        // Box 100 wide, paddings 10 and 10: 80 available; letters are 6 wide.
        {"a short text keeps the scale", 1, false, "abcdefghij", 1.0f},
        {"a long text shrinks", 1, false, "abcdefghijabcdefghij", 80.0f / 120.0f},
        {"the arrow takes its width and 2", 1, true, "abcdefghijabcdefghij", 60.0f / 120.0f},
        {"measured at the text scale", 2, false, "abcdefghij", 2.0f * 80.0f / 120.0f},
        {"an empty text keeps the text scale", 2, false, "", 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompDropDownList list;
        list.font = font_.get();
        list.bm_ninepatch = &ninepatch;
        if (c.with_arrow) list.bm_arrow = &arrow;
        list.ninepatch_width = 100;
        list.padding_left = list.padding_right = 10;
        list.text_scale = c.text_scale;
        list.localize = false;
        list.AddLine("id", c.text);
        EXPECT_FLOAT_EQ(1.0f, list.GetLine(0)->fit_scale);  // not laid out yet
        list.UpdateLayout();
        EXPECT_NEAR(c.expected, list.GetLine(0)->fit_scale, 1e-5f);
        EXPECT_EQ(100, list.box_width);
        EXPECT_EQ(12 + 4 + 4, list.box_height);
    }
}

TEST_F(DropDownTest, RowsFadeInWhileOpening) {
    UICompDropDownList list;
    EXPECT_FLOAT_EQ(1.0f, list.GetRowAlpha(0, 0.5f, 4));
    EXPECT_FLOAT_EQ(0.5f, list.GetRowAlpha(1, 0.5f, 4));
    EXPECT_FLOAT_EQ(0.0f, list.GetRowAlpha(2, 0.5f, 4));
    EXPECT_FLOAT_EQ(0.0f, list.GetRowAlpha(3, 0.5f, 4));
    list.open = true;
    list.Update(0.1f);
    EXPECT_FLOAT_EQ(0.5f, list.open_amount);
    EXPECT_TRUE(list.DrawsOnTop());
    list.open = false;
    list.Update(0.2f);
    EXPECT_FLOAT_EQ(0.0f, list.open_amount);
    EXPECT_FALSE(list.DrawsOnTop());
}

}  // namespace ui_comp_dropdownlist_test
