// What a list box and a drop-down list put on screen, read from the recording graphics: the
// rows a scrolled list box draws inside its clip and its selection highlight, and the rows an
// opening drop-down list fades in before its closed box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/engine/graphics/fonts/test_font.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/test_engine.h"

namespace ui_list_draw_test {

using test_support::GraphicsCalls;
using test_support::RecordGraphicsCall;

class ListDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        dr_graphics_api_t* g = engine_.RecordGraphics();
        g->DR_Graphics_SetFilterMode = [](int) {};
        g->DR_Graphics_GetColor = [] { return dr_color_t{1, 1, 1, 1}; };
        g->DR_Graphics_GetDepthDefault = [] { return 0.0f; };
        g->DR_Graphics_SetTextMarkupDisabled = [](bool) {};
        g->DR_Graphics_DrawBitmapQuad = [](dr_bitmap_t*, const dr_batch_vertex_t*) { RecordGraphicsCall("DrawBitmapQuad", {}); };
        g->DR_Graphics_DrawBitmap = [](dr_bitmap_t*, const float* x, const float* y) {
            RecordGraphicsCall("DrawBitmap", {*x, *y});
        };
        g->DR_Graphics_DrawBitmapRS = [](dr_bitmap_t*, const float* x, const float* y, const float*, const float*) {
            RecordGraphicsCall("DrawBitmapRS", {*x, *y});
        };
        g->DR_Graphics_PushScissorRectangle = [](int x, int y, int w, int h) {
            RecordGraphicsCall("PushScissorRectangle", {(float)x, (float)y, (float)w, (float)h});
        };
        g->DR_Graphics_PopScissorRectangle = [] { RecordGraphicsCall("PopScissorRectangle", {}); };
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
    }

    static std::vector<std::string> Texts() { return test_support::DrawnTexts(); }

    test_support::TestEngine engine_;
    test_support::TestFont font_{false};
};

// A list box whose top-left corner is the window's origin.
class PlacedListbox : public UICompListbox {
public:
    void GetScreenPosition(float* x, float* y) const override { *x = 0.0f, *y = 0.0f; }
};

TEST_F(ListDrawTest, ScrolledListBoxDrawsTheRowsInsideItsClip) {
    PlacedListbox list;
    list.align = 0;
    list.scale_type = UI_SCALE_ACTUAL_SIZE;
    list.SetFont(font_.get());  // rows 12 high
    list.padding_top = 0;
    list.padding_bottom = 0;
    list.content_width = 200;
    list.content_height = 48;
    list.UpdateLayout();
    list.final_scale = 1.0f;
    for (int i = 0; i < 10; i++) list.AddLine(nullptr, "l%d", i);
    list.SetLineRightText(4, "right");
    list.SetSelectedIndex(3);
    list.scroll_position = 2.5f;
    test_support::ClearGraphicsCalls();
    list.Draw();
    // Rows start half a row above the top and stop once past the bottom.
    EXPECT_EQ((std::vector<std::string>{"l2", "l3", "l4", "right", "l5", "l6"}), Texts());
    const auto scissors = GraphicsCalls("PushScissorRectangle");
    ASSERT_EQ(1u, scissors.size());
    EXPECT_EQ((std::vector<float>{0, 0, 200, 48}), scissors[0].values);
    EXPECT_EQ(1u, GraphicsCalls("PopScissorRectangle").size());
    // Without a selection bitmap the selected row gets a rectangle in its place.
    const auto rects = GraphicsCalls("DrawRect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<float>{0, 6, 200, 12}), rects[0].values);
    // The right text ends at the right padding.
    const auto texts = GraphicsCalls("DrawText");
    EXPECT_FLOAT_EQ(200.0f - 20.0f, texts[3].values[0]);
}

TEST_F(ListDrawTest, AListBoxWiderThanAnyIntClipsAtTheIntRange) {
    // The widest a UI file can make it: its integer is held at the int range's top.
    PlacedListbox list;
    list.align = 0;
    list.scale_type = UI_SCALE_ACTUAL_SIZE;
    list.SetFont(font_.get());
    list.padding_top = 0;
    list.padding_bottom = 0;
    list.content_width = INT32_MAX;
    list.content_height = 48;
    list.UpdateLayout();
    list.final_scale = 1.0f;
    list.AddLine(nullptr, "l0");
    test_support::ClearGraphicsCalls();
    list.Draw();
    const auto scissors = GraphicsCalls("PushScissorRectangle");
    ASSERT_EQ(1u, scissors.size());
    EXPECT_EQ((std::vector<float>{0, 0, (float)INT32_MAX, 48}), scissors[0].values);
}

TEST_F(ListDrawTest, OpeningDropDownFadesInItsRowsOneAfterAnother) {
    dr_bitmap_t ninepatch{};
    ninepatch.width = ninepatch.height = 10;
    UICompDropDownList list;
    list.scale_type = UI_SCALE_ACTUAL_SIZE;
    list.localize = false;
    list.font = font_.get();
    list.bm_ninepatch = &ninepatch;
    for (const char* text : {"A", "B", "C", "D"}) list.AddLine(text, text);
    list.UpdateLayout();
    list.shown_index = 2;
    list.open = true;
    list.open_amount = 0.5f;
    test_support::ClearGraphicsCalls();
    list.Draw();
    // Rows 0 and 1 of four at half open, then the closed box's line.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Texts());
    const auto texts = GraphicsCalls("DrawText");
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ((std::vector<float>{16, 12 + 8 + 6}), texts[0].values);
    EXPECT_EQ((std::vector<float>{16, 4 + 6}), texts[2].values);
    // Closed and faded out: only the box.
    list.open_amount = 0.0f;
    test_support::ClearGraphicsCalls();
    list.Draw();
    EXPECT_EQ((std::vector<std::string>{"C"}), Texts());
}

}  // namespace ui_list_draw_test
