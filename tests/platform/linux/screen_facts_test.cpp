// Tests of the display information and the size test built from the window system's facts.
#include "platform/linux/screen_facts.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

dr_screen_facts_t Facts(bool window, int drawable_w, int drawable_h, int window_w, int window_h, bool desktop,
                        int desktop_w, int desktop_h, bool current, int current_w, int current_h, bool tablet) {
    dr_screen_facts_t f;
    f.has_window = window;
    f.drawable_width = drawable_w;
    f.drawable_height = drawable_h;
    f.window_width = window_w;
    f.window_height = window_h;
    f.has_desktop_mode = desktop;
    f.desktop_width = desktop_w;
    f.desktop_height = desktop_h;
    f.has_current_mode = current;
    f.current_width = current_w;
    f.current_height = current_h;
    f.tablet = tablet;
    return f;
}

TEST(ScreenFactsTest, DisplayInfoIsTheScreenBufferWithFallbacks) {
    struct Case {
        const char* name;
        dr_screen_facts_t facts;
        int width, height;
    } cases[] = {
        {"window", Facts(true, 2560, 1440, 1280, 720, true, 1920, 1080, true, 1920, 1080, false), 2560, 1440},
        {"window of no size", Facts(true, 0, 0, 0, 0, true, 1920, 1080, true, 1920, 1080, false), 1920, 1080},
        {"no window", Facts(false, 0, 0, 0, 0, true, 1024, 768, false, 0, 0, false), 1024, 768},
        {"nothing, tablet", Facts(false, 0, 0, 0, 0, false, 0, 0, false, 0, 0, true), 768, 1024},
        {"nothing, phone", Facts(false, 0, 0, 0, 0, false, 0, 0, false, 0, 0, false), 320, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_display_info_t info;
        memset(&info, 0x55, sizeof(info));
        info.native_orientation = 7;
        info.desktop_width = 11;
        DRI_FillDisplayInfo(&c.facts, &info);
        EXPECT_EQ(c.width, info.width);
        EXPECT_EQ(c.height, info.height);
        EXPECT_EQ(1, info.fixed_resolution);
        EXPECT_EQ(0, info.turns_with_device);  // a window shows the program upright
        // Orientation and desktop size stay the engine's.
        EXPECT_EQ(7, info.native_orientation);
        EXPECT_EQ(11, info.desktop_width);
    }
}

TEST(ScreenFactsTest, TheScreenScaleIsFramebufferPixelsPerWindowUnit) {
    const struct {
        dr_screen_facts_t facts;
        float scale;
    } cases[] = {
        {Facts(true, 2560, 1440, 1280, 720, false, 0, 0, false, 0, 0, false), 2.0f},
        {Facts(true, 1280, 720, 1280, 720, false, 0, 0, false, 0, 0, false), 1.0f},
        {Facts(true, 0, 0, 0, 0, false, 0, 0, false, 0, 0, false), 1.0f},  // a window of no size
        {Facts(false, 2560, 1440, 1280, 720, true, 1920, 1080, false, 0, 0, false), 1.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(DRI_ScreenScale(&c.facts), c.scale) << c.facts.drawable_width;
}

TEST(ScreenFactsTest, DesktopSizeIsTheDesktopModeElseTheScreenBuffer) {
    int w = 0, h = 0;
    dr_screen_facts_t with_mode = Facts(true, 640, 480, 640, 480, true, 1920, 1200, true, 1920, 1200, false);
    DRI_ScreenDesktopSize(&with_mode, &w, &h);
    EXPECT_EQ(1920, w);
    EXPECT_EQ(1200, h);
    dr_screen_facts_t without = Facts(true, 640, 480, 640, 480, false, 0, 0, false, 0, 0, false);
    DRI_ScreenDesktopSize(&without, &w, &h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
}

TEST(ScreenFactsTest, SupportedSizesInEitherOrder) {
    const dr_screen_facts_t phone = Facts(true, 1280, 720, 640, 360, true, 1920, 1080, true, 1600, 900, false);
    const dr_screen_facts_t tablet = Facts(true, 1280, 720, 640, 360, true, 1920, 1080, true, 1600, 900, true);
    const dr_screen_facts_t bare = Facts(false, 0, 0, 0, 0, false, 0, 0, false, 0, 0, false);
    struct Case {
        const dr_screen_facts_t* facts;
        int width, height;
        bool supported;
    } cases[] = {
        {&phone, 1280, 720, true},  {&phone, 720, 1280, true},   // the window's framebuffer
        {&phone, 640, 360, true},   {&phone, 360, 640, true},    // the window in screen units
        {&phone, 1600, 900, true},  {&phone, 900, 1600, true},   // the current mode
        {&phone, 1920, 1080, true}, {&phone, 1080, 1920, true},  // the desktop mode
        {&phone, 320, 480, true},   {&phone, 480, 320, true},    // every device
        {&phone, 768, 1024, false}, {&phone, 1024, 768, false},  // only a tablet
        {&tablet, 768, 1024, true}, {&tablet, 1024, 768, true},
        {&phone, 1280, 721, false}, {&phone, 0, 0, false},       {&phone, -320, -480, false},
        {&bare, 480, 320, true},    {&bare, 1024, 768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(c.supported, DRI_ScreenSizeSupported(c.facts, c.width, c.height));
    }
}

}  // namespace
