// The screen manager's labels on the recording graphics: the alignment flags move the framed
// box by the text's whole or half size.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/app_delegate.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_draw_test {

// Every character 8 pixels wide, every text 16 pixels high.
float FakeTextWidth(dr_font_t*, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return 8.0f * (float)strlen(text);
}

float FakeTextHeight(dr_font_t*, const char*, ...) { return 16.0f; }

dr_font_t* FakeGetFont(const char*) { return nullptr; }

int g_bitmaps_drawn = 0;
void CountBitmapRS(dr_bitmap_t*, const float*, const float*, const float*, const float*) { g_bitmaps_drawn++; }

// A delegate that may take the loading indicator over; it records the alpha it was given.
class IndicatorDelegate : public AppDelegate {
public:
    explicit IndicatorDelegate(bool draws_itself) : draws(draws_itself) {}
    bool DrawLoadingIndicator(float alpha) override {
        alphas.push_back(alpha);
        return draws;
    }
    bool draws;
    std::vector<float> alphas;
};

class ScreenDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_GetTextWidth = FakeTextWidth;
        services_.graphics->DR_Graphics_GetTextHeight = FakeTextHeight;
        services_.graphics->DR_Graphics_GetFont = FakeGetFont;
    }
    void TearDown() override {
        SetAppDelegate(nullptr);
        services_.Stop();
    }

    // The first recorded call of that name.
    static const dr_recorded_graphics_call_t* FirstCall(const char* name) {
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string(call->name) == name) return call;
        }
        return nullptr;
    }

    ui_test::UIServices services_;
};

TEST_F(ScreenDrawTest, LabelFlagsMoveTheBoxByTheTextSize) {
    // "abcd" is 32 x 16; the box is 2 pixels larger on each side, the text 3 right and 1 down.
    struct Case {
        int32_t flags;
        float box_x, box_y;
    } cases[] = {
        {0, 98, 48}, {1, 66, 48}, {2, 98, 32}, {8, 82, 48}, {4, 98, 40}, {1 | 2, 66, 32}, {8 | 4, 82, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        DRI_ResetRecordingGraphics();
        ScreenManager::Instance().DrawLabel("abcd", c.flags, 100.0f, 50.0f);
        const dr_recorded_graphics_call_t* box = FirstCall("DrawRect");
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(c.box_x, box->values[0]);
        EXPECT_EQ(c.box_y, box->values[1]);
        EXPECT_EQ(36.0f, box->values[2]);
        EXPECT_EQ(20.0f, box->values[3]);
        const dr_recorded_graphics_call_t* text = FirstCall("DrawText");
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(c.box_x + 5.0f, text->values[0]);
        EXPECT_EQ(c.box_y + 3.0f, text->values[1]);
        EXPECT_STREQ("abcd", text->text);
    }
}

// The loading indicator is the delegate's to draw when it says it drew it; otherwise, and
// without a delegate, the manager draws its own bitmap.
TEST_F(ScreenDrawTest, DelegateMayTakeTheLoadingIndicatorOver) {
    services_.graphics->DR_Graphics_DrawBitmapRS = CountBitmapRS;
    dr_bitmap_t bitmap = {};
    bitmap.width = 32;
    bitmap.height = 32;
    ScreenManager& manager = ScreenManager::Instance();
    dr_bitmap_t* saved_bitmap = manager.loading_bitmap;
    const float saved_alpha = manager.loading_alpha;
    manager.loading_bitmap = &bitmap;
    struct Case {
        const char* what;
        bool has_delegate, delegate_draws;
        int bitmaps_drawn;
    } cases[] = {
        {"no delegate", false, false, 1},
        {"delegate leaves it to the manager", true, false, 1},
        {"delegate draws its own", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndicatorDelegate app_delegate(c.delegate_draws);
        SetAppDelegate(c.has_delegate ? &app_delegate : nullptr);
        g_bitmaps_drawn = 0;
        manager.loading_alpha = 0.75f;
        manager.DrawLoadingIndicator();
        EXPECT_EQ(c.bitmaps_drawn, g_bitmaps_drawn);
        EXPECT_EQ(c.has_delegate ? std::vector<float>{0.75f} : std::vector<float>{}, app_delegate.alphas);
        // Not loading: neither draws.
        manager.loading_alpha = 0.0f;
        manager.DrawLoadingIndicator();
        EXPECT_EQ(c.bitmaps_drawn, g_bitmaps_drawn);
        EXPECT_EQ(c.has_delegate ? 1u : 0u, app_delegate.alphas.size());
        SetAppDelegate(nullptr);
    }
    manager.loading_bitmap = saved_bitmap;
    manager.loading_alpha = saved_alpha;
}

}  // namespace screen_draw_test
