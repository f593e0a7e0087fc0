// Components drawn by the real renderer on a headless GL context and read back: a rectangle
// under a rotated, scaled parent covers exactly the pixels where UIComp::ContainsPoint hits
// it, and a pair of markers clips what is drawn between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "tests/framework/ui/ui_gl_fixture.h"

namespace ui_draw_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

class UIDrawGLTest : public ui_test::UIGLTest {};

TEST_F(UIDrawGLTest, RectangleUnderRotatedScaledParentIsHitWhereDrawn) {
    struct Case {
        const char* what;
        int virtual_width, virtual_height;
        float offset_x, offset_y;
        float parent_angle, parent_scale;
        int32_t parent_scale_type;
        float parent_width, parent_height;
        float child_x, child_y, child_angle, child_tilt, child_scale;
        int32_t child_align;
        float child_width, child_height;
    } cases[] = {
        {"turned and enlarged parent", kWidth, kHeight, 0, 0, 0.5f, 1.5f, UI_SCALE_ACTUAL_SIZE, 60, 40, 0.25f, 0.1f,
         0, 0, 1, 0, 40, 24},
        {"parent turned back, centred child turned further", kWidth, kHeight, 0, 0, -0.8f, 0.75f,
         UI_SCALE_ACTUAL_SIZE, 80, 60, 0.5f, 0.5f, 0.3f, 0, 1, UI_ALIGN_HCENTER | UI_ALIGN_VCENTER, 70, 40},
        {"bottom-right aligned, scaled child", kWidth, kHeight, 0, 0, 0.4f, 1.2f, UI_SCALE_ACTUAL_SIZE, 50, 50, 0.5f,
         0.6f, 0, 0, 1.3f, UI_ALIGN_RIGHT | UI_ALIGN_BOTTOM, 30, 20},
        {"parent sized relative to the screen", kWidth, kHeight, 0, 0, 0.7f, 2.0f, UI_SCALE_RELATIVE_TO_SCREEN_SIZE,
         200, 100, 0.2f, 0.3f, -0.2f, 0, 1, 0, 200, 120},
        {"tilted child", kWidth, kHeight, 0, 0, 0.3f, 1.25f, UI_SCALE_ACTUAL_SIZE, 60, 40, 0.5f, 0.5f, 0, 0.6f, 1,
         UI_ALIGN_HCENTER | UI_ALIGN_VCENTER, 50, 30},
        {"virtual screen inside the window", 120, 90, 24, 10, -0.4f, 1.1f, UI_SCALE_ACTUAL_SIZE, 60, 40, 0.3f, 0.2f,
         0.2f, 0, 1, 0, 40, 30},
        {"tilted child on a virtual screen inside the window", 100, 100, 40, 6, 0.6f, 1.0f, UI_SCALE_ACTUAL_SIZE, 40,
         40, 0.5f, 0.5f, 0, -0.5f, 1.2f, UI_ALIGN_HCENTER | UI_ALIGN_VCENTER, 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseVirtualScreen(c.virtual_width, c.virtual_height, c.offset_x, c.offset_y);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        UICompRectangle parent, child;
        parent.position_x = 0.5f;
        parent.position_y = 0.5f;
        parent.angle_z = c.parent_angle;
        parent.scale = c.parent_scale;
        parent.scale_type = c.parent_scale_type;
        parent.rectangle_width = c.parent_width;
        parent.rectangle_height = c.parent_height;
        child.SetParent(&parent);
        child.position_x = c.child_x;
        child.position_y = c.child_y;
        child.angle_z = c.child_angle;
        child.angle_x = c.child_tilt;
        child.scale = c.child_scale;
        child.scale_type = c.parent_scale_type;
        child.SetAlign(c.child_align);
        child.rectangle_width = c.child_width;
        child.rectangle_height = c.child_height;
        child.color[0] = 0;
        child.color[2] = 0;
        DrawComp(&child);
        const std::vector<unsigned char> frame = ReadFrame();

        int covered = 0, compared = 0, mismatched = 0;
        std::string first_mismatches;
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) {
                const float px = x + 0.5f, py = y + 0.5f;
                const bool hit = child.ContainsPoint(px, py);
                // Points within a pixel of the outline may fall either way.
                bool edge = false;
                const float reach = 1.0f;
                for (float dx : {-reach, reach})
                    for (float dy : {-reach, reach}) edge |= child.ContainsPoint(px + dx, py + dy) != hit;
                if (edge) continue;
                const unsigned char* p = Pixel(frame, x, y);
                const bool drawn = p[1] > 127;
                compared++;
                covered += drawn;
                if (drawn != hit) {
                    if (++mismatched <= 5) {
                        first_mismatches += " (" + std::to_string(x) + "," + std::to_string(y) +
                                            (hit ? " hit, not drawn)" : " drawn, not hit)");
                    }
                }
            }
        }
        EXPECT_EQ(0, mismatched) << "of " << compared << " points:" << first_mismatches;
        EXPECT_GT(covered, 200);
        EXPECT_LT(covered, kWidth * kHeight - 200);
        child.SetParent(nullptr);
    }
}

TEST_F(UIDrawGLTest, MarkerPairClipsWhatIsDrawnBetweenThem) {
    struct Area {
        int left, top, right, bottom;  // window pixels [left, right) x [top, bottom)
    };
    struct Case {
        const char* what;
        int virtual_width, virtual_height;
        float offset_x, offset_y;
        float marker_x, marker_y, area_width, area_height;
        Area clipped, blue;
    } cases[] = {
        {"virtual screen is the window", kWidth, kHeight, 0, 0, 0.25f, 0.25f, 50, 30, {40, 30, 90, 60},
         {120, 96, 140, 106}},
        {"fractional area is cut", kWidth, kHeight, 0, 0, 0.2f, 0.3f, 50.7f, 30.9f, {32, 36, 82, 66},
         {120, 96, 140, 106}},
        {"virtual screen inside the window", 120, 90, 24, 10, 0.25f, 0.25f, 50, 30, {54, 32, 104, 62},
         {114, 82, 134, 92}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseVirtualScreen(c.virtual_width, c.virtual_height, c.offset_x, c.offset_y);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        UICompMarker open, close;
        open.enables_scissor = true;
        open.position_x = c.marker_x;
        open.position_y = c.marker_y;
        open.scale_type = UI_SCALE_ACTUAL_SIZE;
        open.SetSize(c.area_width, c.area_height);
        close.disables_scissor = true;
        close.scale_type = UI_SCALE_ACTUAL_SIZE;

        // A green rectangle over the whole virtual screen between the markers, a blue one after.
        UICompRectangle cover, after;
        cover.scale_type = UI_SCALE_STRETCH_TO_COVER_SCREEN;
        cover.rectangle_width = cover.rectangle_height = 1;
        cover.color[0] = cover.color[2] = 0;
        after.scale_type = UI_SCALE_ACTUAL_SIZE;
        after.position_x = 0.75f;
        after.position_y = 0.8f;
        after.rectangle_width = 20;
        after.rectangle_height = 10;
        after.color[0] = after.color[1] = 0;

        for (UIComp* comp : std::vector<UIComp*>{&open, &cover, &close, &after}) DrawComp(comp);
        const std::vector<unsigned char> frame = ReadFrame();

        int wrong = 0;
        std::string first_wrong;
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) {
                auto in = [x, y](const Area& a) { return x >= a.left && x < a.right && y >= a.top && y < a.bottom; };
                const unsigned char* p = Pixel(frame, x, y);
                const int expected_green = in(c.clipped) ? 255 : 0;
                const int expected_blue = in(c.blue) ? 255 : 0;
                if (std::abs(p[1] - expected_green) > 1 || std::abs(p[2] - expected_blue) > 1 || p[0] > 1) {
                    if (++wrong <= 5) {
                        first_wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ": " +
                                       std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                                       ")";
                    }
                }
            }
        }
        EXPECT_EQ(0, wrong) << first_wrong;
    }
}

}  // namespace ui_draw_gl_test
