// The light component: the radius set by resizing, its fixed selection area, and its marker
// in the designer's edit mode (colour at full brightness, a circle of the scaled radius and
// the radius as a label), drawn only in edit mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_light.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_light_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

class UICompLightTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.StartScreenManager(kTemplates);
    }
    void TearDown() override {
        ScreenManager::Instance().edit_mode = false;
        services_.Stop();
    }

    // The recorded calls of one slot since the last reset.
    static std::vector<dr_recorded_graphics_call_t> Calls(const std::string& name) {
        std::vector<dr_recorded_graphics_call_t> found;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (name == call->name) found.push_back(*call);
        }
        return found;
    }

    ui_test::UIServices services_;
};

TEST_F(UICompLightTest, ResizingSetsTheRadiusAndTheAreaStaysFixed) {
    struct Case {
        float width, height, radius;
    } cases[] = {{10, 20, 100}, {30, 4, 150}, {0, 8, 40}, {-5, 2, 10}, {0, 0, 60}, {-3, -4, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        UICompLight light;
        light.scale_type = UI_SCALE_ACTUAL_SIZE;
        light.scale = 1.5f;
        light.SetSize(c.width, c.height);
        EXPECT_FLOAT_EQ(c.radius, light.radius);
        EXPECT_FLOAT_EQ(48.0f, light.width_before_scaling);
        EXPECT_FLOAT_EQ(48.0f * light.final_scale, light.width);
        EXPECT_FLOAT_EQ(48.0f * light.final_scale, light.height);
        EXPECT_FLOAT_EQ(c.radius * light.final_scale, light.GetScaledRadius());
    }
}

TEST_F(UICompLightTest, MarkerIsDrawnOnlyInEditMode) {
    struct Case {
        const char* what;
        float radius;
        float color[4];
        float marker[3];
        size_t segments;
        const char* label;
    } cases[] = {
        {"dim orange light at full brightness", 60, {0.2f, 0.1f, 0.0f, 0.5f}, {1, 1, 0}, 40, "60.0"},
        {"radius 0", 0, {1, 1, 1, 1}, {1, 1, 1}, 10, "0.0"},
        {"black light", 10, {0, 0, 0, 1}, {0, 0, 0}, 15, "10.0"},
        {"large radius", 2000, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1}, 512, "2000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompLight light;
        light.scale_type = UI_SCALE_ACTUAL_SIZE;
        light.position_x = 0.5f;
        light.position_y = 0.5f;
        light.radius = c.radius;
        for (int k = 0; k < 4; k++) light.color[k] = c.color[k];
        light.Refresh();
        light.UpdatePlacement();
        light.UpdateTransform();
        ASSERT_FLOAT_EQ(1.0f, light.final_scale);
        float x = 0.0f, y = 0.0f;
        light.GetCenter(&x, &y);

        ScreenManager::Instance().edit_mode = false;
        DRI_ResetRecordingGraphics();
        light.Draw();
        EXPECT_EQ(0, DRI_GetRecordedGraphicsCallCount());

        ScreenManager::Instance().edit_mode = true;
        DRI_ResetRecordingGraphics();
        light.Draw();
        const std::vector<dr_recorded_graphics_call_t> rects = Calls("DrawRect");
        ASSERT_EQ(1u, rects.size());
        EXPECT_FLOAT_EQ(x - 10, rects[0].values[0]);
        EXPECT_FLOAT_EQ(y - 10, rects[0].values[1]);
        EXPECT_FLOAT_EQ(20, rects[0].values[2]);
        // The colour set last before the square.
        float marker[3] = {-1, -1, -1};
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string("DrawRect") == call->name) break;
            if (std::string("SetColor") == call->name)
                for (int k = 0; k < 3; k++) marker[k] = call->values[k];
        }
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(c.marker[k], marker[k]) << k;

        const std::vector<dr_recorded_graphics_call_t> lines = Calls("DrawLine");
        ASSERT_EQ(c.segments, lines.size());
        EXPECT_FLOAT_EQ(x + c.radius, lines[0].values[0]);
        EXPECT_FLOAT_EQ(y, lines[0].values[1]);
        EXPECT_NEAR(x + c.radius, lines.back().values[2], 1e-3f * (1 + c.radius));
        EXPECT_NEAR(y, lines.back().values[3], 1e-3f * (1 + c.radius));

        const std::vector<dr_recorded_graphics_call_t> texts = Calls("DrawText");
        ASSERT_EQ(1u, texts.size());
        EXPECT_STREQ(c.label, texts[0].text);
        EXPECT_FLOAT_EQ(x, texts[0].values[0]);
        EXPECT_FLOAT_EQ(y + 24, texts[0].values[1]);
    }
}

}  // namespace ui_comp_light_test
