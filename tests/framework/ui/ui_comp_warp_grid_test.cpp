// The warp grid component against a fake engine: its defaults, the grid-size limit, the base
// layout and the warps, the warp clock, the cells it draws, its layout and its copies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_warp_grid.h"
#include "tests/support/test_engine.h"

namespace ui_comp_warp_grid_test {

int g_quads = 0;

void CountQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { g_quads++; }
void IgnoreFilterMode(int) {}
int NoKeyHeld(int) { return 0; }

class WarpGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages().Set(&dr_api_t::DR_GetKeyStatei, NoKeyHeld);
        dr_graphics_api_t* g = engine_.RecordGraphics();
        g->DR_Graphics_DrawBitmapQuad = CountQuad;
        g->DR_Graphics_SetFilterMode = IgnoreFilterMode;
        g_quads = 0;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().edit_mode = false;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
        bitmap_.width = bitmap_.pixel_width = 70;
        bitmap_.height = bitmap_.pixel_height = 35;
    }
    void TearDown() override { UICompPropertyRegistry::Clear(); }

    // A grid of the kind's class as UI files make it, actual size, with the test bitmap.
    static void UseBitmap(UICompWarpGrid* grid, dr_bitmap_t* bitmap) {
        grid->scale_type = UI_SCALE_ACTUAL_SIZE;
        grid->bitmap = bitmap;
        grid->Refresh();
    }

    test_support::TestEngine engine_;
    dr_bitmap_t bitmap_ = {};
};

TEST_F(WarpGridTest, NewGridHasItsDefaults) {
    UIComp* comp = UIComp::CreateOfType(UICOMP_WARPGRID);
    UICompWarpGrid* grid = dynamic_cast<UICompWarpGrid*>(comp);
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(8, grid->allocated_width);
    EXPECT_EQ(8, grid->allocated_height);
    EXPECT_EQ(64, grid->vertex_count);
    EXPECT_EQ(UI_WARP_WIND, grid->warp_type);
    EXPECT_EQ(10.0f, grid->warp_power);
    EXPECT_EQ(0.0f, grid->warp_target_pos[0]);
    EXPECT_EQ(64.0f, grid->warp_target_pos[1]);
    EXPECT_STREQ("WIND", grid->GetPropertyValueAsString("warpgrid.warp_type").c_str());
    delete comp;
}

TEST_F(WarpGridTest, GridSidesAbove1024AreRefused) {
    struct Case {
        const char* size;
        bool refused;
        int width, height;
    } cases[] = {
        {"1025,8", true, 8, 8},
        {"8,-1", true, 8, 8},
        {"1024,2", false, 1024, 2},
        {"3,5", false, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        test_support::ClearMessages();
        UICompWarpGrid grid;
        grid.SetPropertyValueFromString("warpgrid.grid_size", c.size);
        grid.Refresh();
        const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup);
        if (c.refused) {
            ASSERT_EQ(1u, popups.size());
            std::string expected = "UICompWarpGrid::AllocateGridVertices bad parameters (width=";
            expected += std::string(c.size).substr(0, std::string(c.size).find(',')) + " height=" +
                        std::string(c.size).substr(std::string(c.size).find(',') + 1) + ").";
            EXPECT_EQ(expected, popups[0]);
        } else {
            EXPECT_TRUE(popups.empty());
        }
        EXPECT_EQ(c.width, grid.allocated_width);
        EXPECT_EQ(c.height, grid.allocated_height);
        EXPECT_EQ(c.width * c.height, grid.vertex_count);
        EXPECT_EQ(std::to_string(c.width) + "," + std::to_string(c.height),
                  grid.GetPropertyValueAsString("warpgrid.grid_size").c_str());
    }
}

TEST_F(WarpGridTest, BaseVerticesSpanTheBitmap) {
    UICompWarpGrid grid;
    grid.grid_size[0] = 3;
    grid.grid_size[1] = 2;
    UseBitmap(&grid, &bitmap_);
    const dr_batch_vertex_t& last = grid.base_vertices[1 * 3 + 2];
    EXPECT_EQ(70.0f, last.x);
    EXPECT_EQ(35.0f, last.y);
    EXPECT_EQ(1.0f, last.u);
    EXPECT_EQ(1.0f, last.v);
    const dr_batch_vertex_t& middle = grid.base_vertices[1];
    EXPECT_EQ(35.0f, middle.x);
    EXPECT_EQ(0.5f, middle.u);
    EXPECT_EQ(0xFFFFFFFFu, middle.color);
    EXPECT_EQ(70.0f, grid.width_before_scaling);
    EXPECT_EQ(35.0f, grid.height_before_scaling);
}

TEST_F(WarpGridTest, WarpsDisplaceTheVertices) {
    // Vertex (1, 1) of a 3 x 3 grid over 70 x 35: x 35, y 17.5, u = v = 0.5.
    const float x = 35.0f, y = 17.5f, t = 0.7f, p = 10.0f, a = 0.3f;
    struct Case {
        const char* what;
        int32_t type;
        float source[2], target[2];
        float x, y;
    } cases[] = {
        {"none", UI_WARP_NONE, {0, 0}, {0, 64}, x, y},
        {"ripple leaves the grid", UI_WARP_RIPPLE, {0, 0}, {0, 64}, x, y},
    };
    auto wind = [&](float d, float* wx, float* wy) {
        const float dx = d * sinf(2.0f * 0.5f + t), dy = p * d * cosf(3.0f * 0.5f + t);
        *wx = x + cosf(a) * dx - sinf(a) * dy;
        *wy = y + sinf(a) * dx + cosf(a) * dy;
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    float wx, wy;
    // Source and target 1 apart: the radial distance from the source.
    wind(0.01f * std::hypot(x - 10.0f, y - 5.0f), &wx, &wy);
    all.push_back({"wind, radial", UI_WARP_WIND, {10, 5}, {11, 5}, wx, wy});
    // Otherwise the signed distance across the line from source to target (here along x).
    wind(0.01f * (-(x - 0.0f)), &wx, &wy);
    all.push_back({"wind across a vertical line", UI_WARP_WIND, {0, 0}, {0, 64}, wx, wy});
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        UICompWarpGrid grid;
        grid.grid_size[0] = grid.grid_size[1] = 3;
        UseBitmap(&grid, &bitmap_);
        grid.warp_type = c.type;
        grid.warp_akey = t;
        grid.warp_power = p;
        grid.warp_angle = a;
        grid.warp_source_pos[0] = c.source[0], grid.warp_source_pos[1] = c.source[1];
        grid.warp_target_pos[0] = c.target[0], grid.warp_target_pos[1] = c.target[1];
        grid.WarpVertices();
        EXPECT_NEAR(c.x, grid.warped_vertices[4].x, 1e-4f);
        EXPECT_NEAR(c.y, grid.warped_vertices[4].y, 1e-4f);
        EXPECT_EQ(0.0f, grid.warped_vertices[4].z);
        // The base stays as laid out.
        EXPECT_EQ(x, grid.base_vertices[4].x);
    }
}

TEST_F(WarpGridTest, AlphaFollowsTheComponentAndTheAlphaRipple) {
    UICompWarpGrid grid;
    grid.grid_size[0] = grid.grid_size[1] = 3;
    UseBitmap(&grid, &bitmap_);
    grid.warp_type = UI_WARP_ALPHA_RIPPLE;
    grid.warp_akey = 0.0;
    grid.color[3] = 0.5f;
    grid.WarpVertices();
    // At warp time 0 the ripple's sine is 0: half alpha, then half again for the colour.
    EXPECT_EQ(63u, grid.warped_vertices[4].color >> 24);
    // The first row has no ripple and keeps its alpha.
    EXPECT_EQ(127u, grid.warped_vertices[1].color >> 24);
    EXPECT_EQ(0x00FFFFFFu, grid.warped_vertices[4].color & 0x00FFFFFFu);
}

TEST_F(WarpGridTest, WarpTimeAdvancesByTheMultiplier) {
    UICompWarpGrid grid;
    grid.warp_time_multiplier = 2.0;
    grid.Update(0.25f);
    grid.Update(0.5f);
    EXPECT_DOUBLE_EQ(1.5, grid.warp_akey);
}

TEST_F(WarpGridTest, DrawsOneQuadPerCell) {
    struct Case {
        const char* size;
        bool with_bitmap;
        int quads;
    } cases[] = {
        {"4,3", true, 3 * 2},
        {"1,8", true, 0},
        {"8,1", true, 0},
        {"4,3", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        g_quads = 0;
        UICompWarpGrid grid;
        grid.SetPropertyValueFromString("warpgrid.grid_size", c.size);
        UseBitmap(&grid, c.with_bitmap ? &bitmap_ : nullptr);
        grid.Draw();
        EXPECT_EQ(c.quads, g_quads);
    }
    // A grid that is not seen draws nothing.
    g_quads = 0;
    UICompWarpGrid hidden;
    UseBitmap(&hidden, &bitmap_);
    hidden.alpha = 0.0f;
    hidden.Draw();
    EXPECT_EQ(0, g_quads);
}

TEST_F(WarpGridTest, LayoutFollowsTheBitmapOrSixteen) {
    UICompWarpGrid grid;
    grid.scale = 2.0f;
    UseBitmap(&grid, nullptr);
    EXPECT_EQ(32.0f, grid.width);
    EXPECT_EQ(32.0f, grid.height);
    grid.bitmap = &bitmap_;
    grid.UpdateLayout();
    EXPECT_EQ(140.0f, grid.width);
    EXPECT_EQ(70.0f, grid.height);
    grid.scale_type = UI_SCALE_STRETCH_TO_COVER_SCREEN;
    grid.UpdateLayout();
    EXPECT_EQ(800.0f, grid.width);
    EXPECT_EQ(600.0f, grid.height);
}

TEST_F(WarpGridTest, CopyTakesTheTemplatesGridButKeepsItsOwnWarpAndTime) {
    UICompWarpGrid source;
    source.grid_size[0] = 5;
    source.grid_size[1] = 4;
    UseBitmap(&source, &bitmap_);
    source.warp_power = 3.0f;
    source.warp_angle = 1.0f;
    source.warp_time_multiplier = 4.0;
    source.warp_source_pos[0] = 7.0f;
    source.warp_target_pos[1] = 9.0f;
    source.warp_type = UI_WARP_HEAT_HAZE;
    source.warp_akey = 12.0;

    UICompWarpGrid copy;
    copy.warp_akey = 2.0;
    ASSERT_TRUE(copy.CopyValues(&source));
    EXPECT_EQ(&bitmap_, copy.bitmap);
    EXPECT_EQ(3.0f, copy.warp_power);
    EXPECT_EQ(1.0f, copy.warp_angle);
    EXPECT_EQ(4.0, copy.warp_time_multiplier);
    EXPECT_EQ(7.0f, copy.warp_source_pos[0]);
    EXPECT_EQ(9.0f, copy.warp_target_pos[1]);
    EXPECT_EQ(UI_WARP_WIND, copy.warp_type);
    EXPECT_EQ(2.0, copy.warp_akey);
    EXPECT_EQ(20, copy.vertex_count);
    EXPECT_EQ(5, copy.allocated_width);
    EXPECT_EQ(source.base_vertices[19].x, copy.base_vertices[19].x);
    EXPECT_NE(source.base_vertices, copy.base_vertices);
    copy.bitmap = nullptr;
}

}  // namespace ui_comp_warp_grid_test
