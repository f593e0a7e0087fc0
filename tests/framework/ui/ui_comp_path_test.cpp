// The path component against a fake engine: the points text both ways, the geometry and the
// positions along the path, the designer's point editing, copies and the straight drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_path.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "tests/support/test_engine.h"

namespace ui_comp_path_test {

std::vector<std::vector<float>> g_quads;  // x, y of the four corners per quad

void RecordQuad(dr_bitmap_t*, const dr_batch_vertex_t* quad) {
    std::vector<float> corners;
    for (int k = 0; k < 4; k++) corners.insert(corners.end(), {quad[k].x, quad[k].y});
    g_quads.push_back(corners);
}
float DepthDefault() { return 0.0f; }
dr_color_t WhiteColor() { return dr_color_t{1, 1, 1, 1}; }
void IgnoreFilterMode(int) {}
int NoKeyHeld(int) { return 0; }
int ControlHeld(int key) { return key == 17; }

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages().Set(&dr_api_t::DR_GetKeyStatei, NoKeyHeld);
        dr_graphics_api_t* g = engine_.RecordGraphics();
        g->DR_Graphics_DrawBitmapQuad = RecordQuad;
        g->DR_Graphics_GetDepthDefault = DepthDefault;
        g->DR_Graphics_GetColor = WhiteColor;
        g->DR_Graphics_SetFilterMode = IgnoreFilterMode;
        g_quads.clear();
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().edit_mode = false;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override { UICompPropertyRegistry::Clear(); }

    // A path at the screen's origin, actual size, with the given points text read.
    static void Load(UICompPath* path, const char* text) {
        path->scale_type = UI_SCALE_ACTUAL_SIZE;
        path->SetPropertyValueFromString("path.points", text);
        path->Refresh();
    }

    test_support::TestEngine engine_;
};

TEST_F(PathTest, PointsTextReadsUntilAnEmptyOrOverlongEntry) {
    const std::string long_number(64, '1');
    const std::string long_entry = "1," + std::string(510, '0');
    struct Case {
        std::string text;
        std::vector<float> xy;
    } cases[] = {
        {"10,20;30,40", {10, 20, 30, 40}},
        {"10,20;;30,40", {10, 20}},
        {"5", {5, 0}},
        {"", {}},
        {"-1.5,2.25;", {-1.5f, 2.25f}},
        {long_number + ",7", {0, 7}},
        {"3,4;" + long_entry + ";9,9", {3, 4}},
        {"3,4;" + long_entry.substr(0, 511) + ";9,9", {3, 4, 1, 0, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        UICompPath path;
        Load(&path, c.text.c_str());
        std::vector<float> read;
        for (const PathPoint& p : path.points) read.insert(read.end(), {p.x, p.y});
        EXPECT_EQ(c.xy, read);
    }
}

TEST_F(PathTest, PointsAreSavedAsWholeNumbers) {
    UICompPath path;
    Load(&path, "10.6,3.2;0.4,7");
    EXPECT_STREQ("10.6,3.2;0.4,7", path.GetPropertyValueAsString("path.points").c_str());
    // The designer's edits reach the text while the path is isolated.
    path.ResizeToDesignerPointer(0.0f);
    EXPECT_STREQ("11,3;0,7", path.GetPropertyValueAsString("path.points").c_str());
}

TEST_F(PathTest, GeometryAndPositionsAlongThePath) {
    UICompPath path;
    Load(&path, "0,0;10,0;10,10");
    ASSERT_EQ(3, path.points.Count());
    EXPECT_EQ(0.0f, path.points[0].distance);
    EXPECT_EQ(10.0f, path.points[1].distance);
    EXPECT_EQ(20.0f, path.points[2].distance);
    EXPECT_EQ(-5.0f, path.points[1].bend_x);
    EXPECT_EQ(5.0f, path.points[1].bend_y);
    EXPECT_EQ(0.0f, path.points[0].bend_x);
    EXPECT_EQ(1.0f, path.points[1].direction_y);
    EXPECT_EQ(0.0f, path.points[2].direction_x);

    struct Case {
        const char* what;
        bool smooth;
        float distance, x, y;
    } cases[] = {
        {"straight at the corner", false, 10, 10, 0},
        {"smooth at the corner: 16 % of the bend", true, 10, 9.2f, 0.8f},
        {"straight halfway along the second segment", false, 15, 10, 5},
        {"beyond the end: the last point", true, 25, 10, 10},
        {"negative: backwards along the first segment", false, -3, -3, 0},
        {"smooth at the start: no bend there", true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float x, y;
        path.GetPositionAtDistance(c.smooth, c.distance, &x, &y);
        EXPECT_NEAR(c.x, x, 1e-5f);
        EXPECT_NEAR(c.y, y, 1e-5f);
    }
    // Positions come out in scaled units.
    path.scale = 2.0f;
    path.UpdateLayout();
    float x, y;
    path.GetPositionAtDistance(false, 15, &x, &y);
    EXPECT_EQ(20.0f, x);
    EXPECT_EQ(10.0f, y);
    // A one-point path gives its point everywhere past the start.
    UICompPath single;
    Load(&single, "4,5");
    single.GetPositionAtDistance(true, 7, &x, &y);
    EXPECT_EQ(4.0f, x);
    EXPECT_EQ(5.0f, y);
}

TEST_F(PathTest, DesignerPointerInsertsSelectsAndDrags) {
    // The path's origin is the screen's top-left corner, so screen and path units agree.
    struct Case {
        const char* what;
        int x, y;
        std::string points;
        int selected;
    } cases[] = {
        {"near the first segment: between its points", 50, 2, "0,0;50,2;100,0;100,100", 1},
        {"near the second segment", 97, 40, "0,0;100,0;97,40;100,100", 2},
        {"away from every segment: at the end", 50, 50, "0,0;100,0;100,100;50,50", 3},
        {"on a point: selects it", 102, 3, "0,0;100,0;100,100", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompPath path;
        Load(&path, "0,0;100,0;100,100");
        dr_event_t down = {};
        down.pointer.type = DR_EVENT_POINTER_DOWN;
        down.pointer.x = c.x;
        down.pointer.y = c.y;
        EXPECT_TRUE(path.HandleDesignerEvent(&down));
        EXPECT_EQ(c.points, path.FormatPoints().c_str());
        EXPECT_EQ(c.selected, path.selected_point);
    }

    UICompPath path;
    Load(&path, "0,0;100,0");
    path.selected_point = 1;
    dr_event_t move = {};
    move.pointer.type = DR_EVENT_POINTER_MOVE;
    move.pointer.x = 70;
    move.pointer.y = 30;
    path.HandleDesignerEvent(&move);
    EXPECT_STREQ("0,0;100,0", path.FormatPoints().c_str()) << "no button held";
    engine_.Set(&dr_api_t::DR_GetKeyStatei, ControlHeld);
    path.HandleDesignerEvent(&move);
    EXPECT_STREQ("0,0;70,30", path.FormatPoints().c_str());
    EXPECT_NEAR(std::hypot(70.0f, 30.0f), path.points[1].distance, 1e-4f);
}

TEST_F(PathTest, DesignerKeysEditTheSelectedPoint) {
    struct Case {
        const char* what;
        int selected;
        std::vector<int> keys;
        std::string points;
        int selected_after;
    } cases[] = {
        {"arrows move by one unit", 1, {37, 38, 38}, "0,0;9,8;20,20", 1},
        {"right and down", 0, {39, 40}, "1,1;10,10;20,20", 0},
        {"delete removes and deselects", 1, {46}, "0,0;20,20", -1},
        {"backspace removes the last point", 0, {8}, "0,0;10,10", 0},
        {"numeric plus and minus step within the list", 1, {107, 107, 107}, "0,0;10,10;20,20", 2},
        {"numeric minus stops at the first", 1, {109, 109}, "0,0;10,10;20,20", 0},
        {"a digit selects that point when it exists", -1, {'2', '7'}, "0,0;10,10;20,20", 2},
        {"arrows without a selection do nothing", -1, {37}, "0,0;10,10;20,20", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UICompPath path;
        Load(&path, "0,0;10,10;20,20");
        path.selected_point = c.selected;
        for (int key : c.keys) {
            dr_event_t event = {};
            event.key.type = DR_EVENT_KEY_DOWN;
            event.key.key = key;
            EXPECT_TRUE(path.HandleDesignerEvent(&event));
        }
        EXPECT_EQ(c.points, path.FormatPoints().c_str());
        EXPECT_EQ(c.selected_after, path.selected_point);
    }
}

TEST_F(PathTest, CopyTakesPointsAndLineButNotBitmapOrSelection) {
    dr_bitmap_t line = {};
    UICompPath source;
    Load(&source, "0,0;30,40;30.4,40");
    source.line_thickness = 3.0f;
    source.line_smoothness = 0.5f;
    source.bm_line_tripatch = &line;
    source.selected_point = 1;
    UIComp* copy = source.Clone("copy");
    UICompPath* path = dynamic_cast<UICompPath*>(copy);
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(3.0f, path->line_thickness);
    EXPECT_EQ(0.5f, path->line_smoothness);
    EXPECT_EQ(nullptr, path->bm_line_tripatch);
    EXPECT_EQ(-1, path->selected_point);
    ASSERT_EQ(3, path->points.Count());
    EXPECT_EQ(50.0f, path->points[1].distance);
    EXPECT_NEAR(30.4f, path->points[2].x, 1e-6f);
    EXPECT_STREQ("0,0;30,40;30,40", path->points_text.c_str());
    EXPECT_FALSE(path->interactive);
    delete copy;
}

TEST_F(PathTest, StraightDrawingPutsOneCappedLinePerSegment) {
    // A 16 x 4 line bitmap at thickness 2: 8 units thick, caps of 0.25 x 16 x 2 = 8 units
    // beyond each end point.
    dr_bitmap_t line = {};
    line.width = 16;
    line.height = 4;
    UICompPath path;
    Load(&path, "0,0;100,0;100,50");
    path.bm_line_tripatch = &line;
    path.line_thickness = 2.0f;
    path.Draw();
    ASSERT_EQ(6u, g_quads.size());
    const std::vector<float> first_cap = {-8, -4, 0, -4, -8, 4, 0, 4};
    const std::vector<float> first_middle = {0, -4, 100, -4, 0, 4, 100, 4};
    EXPECT_EQ(first_cap, g_quads[0]);
    EXPECT_EQ(first_middle, g_quads[1]);
    // The smooth kind draws 5-unit pieces up to the last whole one: 150 units give 29.
    g_quads.clear();
    path.line_smoothness = 1.0f;
    path.Draw();
    EXPECT_EQ(29u * 3u, g_quads.size());
    // Without a bitmap nothing is drawn.
    g_quads.clear();
    path.bm_line_tripatch = nullptr;
    path.Draw();
    EXPECT_TRUE(g_quads.empty());
}

TEST_F(PathTest, EditModeOverlayShowsSegmentsCurveProbeAndPoints) {
    UICompPath path;
    Load(&path, "0,0;100,0;100,50");
    path.selected_point = 1;
    ScreenManager::Instance().edit_mode = true;
    test_support::ClearGraphicsCalls();
    path.Draw();
    ScreenManager::Instance().edit_mode = false;
    // 2 segments, the probe's direction, 29 curve pieces, 4 sides per point outline and a
    // second outline round the selected point; the probe's square.
    EXPECT_EQ(2u + 1u + 29u + 3u * 4u + 4u, test_support::GraphicsCalls("DrawLine").size());
    EXPECT_EQ(1u, test_support::GraphicsCalls("DrawRect").size());
    EXPECT_TRUE(g_quads.empty());
}

}  // namespace ui_comp_path_test
