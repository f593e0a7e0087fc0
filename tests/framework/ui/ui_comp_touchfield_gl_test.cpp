// A clipping touch field on the real renderer, read back: its scrolled child is drawn only
// inside the field's visible area, and everywhere it reaches without the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "tests/framework/ui/ui_gl_fixture.h"

namespace ui_comp_touchfield_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

class TouchFieldGLTest : public ui_test::UIGLTest {};

TEST_F(TouchFieldGLTest, ClippingFieldCutsItsScrolledChildToTheVisibleArea) {
    UICompTouchField field;
    field.scale_type = UI_SCALE_ACTUAL_SIZE;
    field.position_x = 20.0f / kWidth;
    field.position_y = 20.0f / kHeight;
    field.area_size[0] = 60.0f;
    field.area_size[1] = 40.0f;
    field.content_size[0] = field.content_size[1] = 200.0f;
    field.axis[1].enabled = true;
    field.SetValueY(10.0f);
    UICompRectangle child;
    child.scale_type = UI_SCALE_ACTUAL_SIZE;
    child.rectangle_width = child.rectangle_height = 100.0f;
    child.SetParent(&field);
    struct Case {
        bool clip;
        int x, y;
        bool white;
    } cases[] = {
        {true, 21, 21, true},    // inside the visible area
        {true, 79, 59, true},
        {true, 30, 15, false},   // scrolled above the field: cut
        {true, 85, 30, false},   // right of the field
        {true, 30, 65, false},   // below the field
        {false, 30, 15, true},   // without the clip the scrolled child shows there
        {false, 85, 30, true},
        {false, 30, 9, false},   // the child's top edge moved up by the scroll value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clip) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        field.clip_children = c.clip;
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        Prepare(&field);
        DrawComp(&child);
        const std::vector<unsigned char> frame = ReadFrame();
        const unsigned char* p = Pixel(frame, c.x, c.y);
        EXPECT_EQ(c.white ? 255 : 0, p[0]);
        EXPECT_EQ(c.white ? 255 : 0, p[2]);
    }
    child.SetParent(nullptr);
}

}  // namespace ui_comp_touchfield_gl_test
