// The achievement notification drawn by the real renderer on a headless context with the
// project's icon and read back: at rest the icon sits centred at 90 % of the screen height over
// a panel darkened at alpha 0.6; sliding out it has moved right, fading with its panel; on
// arrival it is still off the screen.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/fonts/font.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "game/saves/achievement_manager.h"
#include "tests/framework/ui/ui_gl_fixture.h"
#include "tests/support/project_files.h"

namespace achievement_notification_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

const char* const kIcon = "achievements/NG.png";  // 16 x 16: a white plus on a purple disc

class AchievementNotificationGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        files_.OpenAsProgram(engine_, "achievement-gl", kWidth, kHeight);
        if (HasFatalFailure()) return;
        ScreenManager& screens = ScreenManager::Instance();
        saved_font_ = screens.small_font;
        saved_scale_ = screens.ui_scale;
        screens.small_font = &DRI_DefaultFont;
        screens.ui_scale = 1.0f;
    }
    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.small_font = saved_font_;
        screens.ui_scale = saved_scale_;
        AchievementManager::Instance().Shutdown();
        test_support::ReleaseProjectBitmaps(graphics_, {kIcon});
        UIGLTest::TearDown();
        files_.Close();
    }

    // The queue's one notification, without a name, shown for the seconds, drawn over grey.
    std::vector<unsigned char> DrawAt(float seconds) {
        AchievementManager& manager = AchievementManager::Instance();
        manager.Shutdown();
        AchievementNotification* notification = new AchievementNotification;
        notification->icon = graphics_->DR_Graphics_GetBitmap(kIcon);
        EXPECT_NE(notification->icon, nullptr);
        notification->time = seconds;
        manager.notifications.Add(notification);
        graphics_->DR_Graphics_ClearRGB(0.5f, 0.5f, 0.5f);
        ScreenManager::Instance().ResetUIRenderState();
        manager.DrawNotification();
        return ReadFrame();
    }

    static void ExpectColour(const unsigned char* p, int r, int g, int b, const char* what) {
        EXPECT_NEAR(p[0], r, 2) << what;
        EXPECT_NEAR(p[1], g, 2) << what;
        EXPECT_NEAR(p[2], b, 2) << what;
    }

    test_support::ProjectFiles files_;
    dr_font_t* saved_font_ = nullptr;
    float saved_scale_ = 1.0f;
};

TEST_F(AchievementNotificationGLTest, AtRestTheIconIsCentredAtNinetyPercentOverTheDarkenedPanel) {
    // 1.2 seconds: arrived, the pulse over. The row is the 16-unit icon and the 10-unit gap,
    // centred on x 80: the icon covers 67..83 and 100..116 around (75, 108); the panel reaches
    // 8 units further.
    const std::vector<unsigned char> frame = DrawAt(1.2f);
    ASSERT_EQ(kHeight * 9 / 10, 108);
    ExpectColour(Pixel(frame, 75, 108), 0xf4, 0xf4, 0xf4, "the plus at the icon's centre");
    ExpectColour(Pixel(frame, 69, 108), 0x6a, 0x2f, 0xb3, "the disc beside the plus");
    ExpectColour(Pixel(frame, 62, 104), 51, 51, 51, "the panel, grey under black at 0.6");
    ExpectColour(Pixel(frame, 90, 104), 51, 51, 51, "the panel right of the icon");
    ExpectColour(Pixel(frame, 40, 108), 128, 128, 128, "left of the panel");
    ExpectColour(Pixel(frame, 110, 108), 128, 128, 128, "right of the panel");
    ExpectColour(Pixel(frame, 75, 60), 128, 128, 128, "above the panel");
}

TEST_F(AchievementNotificationGLTest, SlidingOutTheRowHasMovedRightAndThePanelFades) {
    // 2.5 seconds: k = 0.5, so the row is half a screen (80) to the right and the panel's alpha
    // is 0.3: grey 128 darkens to 89.
    const std::vector<unsigned char> frame = DrawAt(2.5f);
    // The icon fades with k too: its white plus at half alpha over the panel.
    ExpectColour(Pixel(frame, 155, 108), 167, 167, 167, "the plus at the moved icon's centre");
    ExpectColour(Pixel(frame, 143, 104), 89, 89, 89, "the fading panel");
    ExpectColour(Pixel(frame, 75, 108), 128, 128, 128, "the resting place, empty");
}

TEST_F(AchievementNotificationGLTest, OnArrivalItIsStillOffTheScreenAndWithoutAFontNothingDraws) {
    std::vector<unsigned char> frame = DrawAt(0.0f);
    for (int x = 0; x < kWidth; x++) ExpectColour(Pixel(frame, x, 108), 128, 128, 128, "row 108 on arrival");
    ScreenManager::Instance().small_font = nullptr;
    frame = DrawAt(1.2f);
    ExpectColour(Pixel(frame, 75, 108), 128, 128, 128, "no font");
}

}  // namespace achievement_notification_gl_test
