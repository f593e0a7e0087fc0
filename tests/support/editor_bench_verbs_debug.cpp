// The editor bench's steps for the debug tools:
//   stats LABEL              the statistics overlay's state: FPS, overlay shown, the virtual
//                            size, the stage's chunk grid, the top screen, "show_fps",
//                            "draw_ui", whether the small font is there and the stop flag
//   set-setting KEY on|off   a boolean engine setting, as the engine settings screen sets it
//   rect-pixels LABEL X,Y,W,H  after the next frame is drawn, the mean colour and the spread of
//                            the pixels of that rectangle of the virtual screen
//   frame-history LABEL      the frame history: its frames (count, first size), whether the
//                            screen manager draws through its colour target, the top screen
#include <SDL.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "platform/linux/linux_window.h"
#include "tests/support/editor_bench_verbs.h"
#include "tools/debug/frame_statistics.h"
#include "tools/debug/screen_frame_history.h"

namespace {

const char* TopName() {
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    return top ? top->GetName() : "(none)";
}

std::string LogStats(const char* rest) {
    char label[64] = "";
    if (!rest || sscanf(rest, "%63s", label) < 1) return "it needs a label";
    const FrameStatistics& statistics = FrameStatistics::Instance();
    const ScreenManager& screens = ScreenManager::Instance();
    const Stage* stage = Stage::GetActive();
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    BenchLog("Editor host [%s] stats: fps=%d overlay=%d virtual=%dx%d chunks=%dx%d top=%s show_fps=%d draw_ui=%d "
             "font=%d stop=%d",
             label, statistics.fps, statistics.overlay_visible ? 1 : 0, screens.virtual_width, screens.virtual_height,
             stage ? stage->chunks_x : 0, stage ? stage->chunks_y : 0, TopName(),
             framework.GetSettingBoolean(SETTING_show_fps) ? 1 : 0, framework.GetSettingBoolean(SETTING_draw_ui) ? 1 : 0,
             screens.small_font ? 1 : 0, statistics.stop_at_loading_screen ? 1 : 0);
    return "";
}

std::string SetSetting(const char* rest) {
    char key[96] = "", value[8] = "";
    if (!rest || sscanf(rest, "%95s %7s", key, value) < 2) return "it needs a key and on or off";
    CobaltfernFramework::Instance().settings.SetKeyValueBoolean(key, strcmp(value, "on") == 0);
    return "";
}

std::string RequestRect(const char* rest) {
    char label[64] = "", rect[96] = "";
    if (!rest || sscanf(rest, "%63s %95s", label, rect) < 2) return "it needs a label and X,Y,W,H";
    float x = 0, y = 0, w = 0, h = 0;
    if (sscanf(rect, "%f,%f,%f,%f", &x, &y, &w, &h) < 4) return "it needs X,Y,W,H";
    const std::string pixel_label = label, name = rect;
    // Virtual units to window points, as the screen manager scales its screens; the overlay is
    // drawn last, so the 2D batch is drawn before reading.
    BenchAfterNextDraw([pixel_label, name, x, y, w, h]() {
        const ScreenManager& screens = ScreenManager::Instance();
        int window_width = screens.virtual_width, window_height = screens.virtual_height;
        if (DRI_LinuxWindow.window) SDL_GetWindowSize(DRI_LinuxWindow.window, &window_width, &window_height);
        const float sx = static_cast<float>(window_width) / static_cast<float>(std::max(1, screens.virtual_width));
        const float sy = static_cast<float>(window_height) / static_cast<float>(std::max(1, screens.virtual_height));
        const BenchPixels pixels = BenchMeasurePixels(static_cast<int>(x * sx), static_cast<int>(y * sy),
                                                      static_cast<int>((x + w) * sx), static_cast<int>((y + h) * sy), true);
        BenchLog("Editor host [%s] rect %s: %ld mean %.1f,%.1f,%.1f spread %.1f", pixel_label.c_str(), name.c_str(),
                 pixels.count, pixels.mean[0], pixels.mean[1], pixels.mean[2], pixels.spread);
    });
    return "";
}

std::string LogFrameHistory(const char* rest) {
    char label[64] = "";
    if (!rest || sscanf(rest, "%63s", label) < 1) return "it needs a label";
    auto* history = dynamic_cast<ScreenFrameHistory*>(Screen::FindScreen(ScreenFrameHistory::kName));
    if (!history) return "there is no frame history screen";
    const dr_bitmap_t* first = history->frames.Count() > 0 ? history->frames[0] : nullptr;
    BenchLog("Editor host [%s] frame history: frames=%d size=%dx%d through_target=%d top=%s", label,
             history->frames.Count(), first ? first->width : 0, first ? first->height : 0,
             ScreenManager::Instance().force_render_target ? 1 : 0, TopName());
    return "";
}

BenchVerbRegistration g_stats("stats", LogStats);
BenchVerbRegistration g_set_setting("set-setting", SetSetting);
BenchVerbRegistration g_rect_pixels("rect-pixels", RequestRect);
BenchVerbRegistration g_frame_history("frame-history", LogFrameHistory);

}  // namespace
