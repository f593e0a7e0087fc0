// The grid path finder on a headless one-chunk stage of 16 x 10 cells: node placement, the
// layers a link carries, low obstacles, deferred updates, the layer choice and flow maps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/data/tags.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "tests/framework/physics/physics_stage_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using physics_test::kWall;

class GridPathfinderTest : public physics_test::PhysicsStageTest {
protected:
    // A wall of the size (x, y, height) standing on its position.
    SOActor* Wall(const std::string& name, float x, float y, float sx, float sy, float height = 120.0f) {
        ActorType* type = Type(name);
        const float centre[3] = {0, 0, -height / 2};
        const float size[3] = {sx, sy, height};
        type->collider.SetBox(centre, size);
        return At(type, kWall, x, y);
    }
    // The link from the cell to its neighbour, or null.
    static uint32_t Mask(GridPathfinder& grid, int ax, int ay, int bx, int by) {
        PathfindingCell* a = grid.grid->GetCell(ax, ay);
        PathfindingCell* b = grid.grid->GetCell(bx, by);
        for (int i = 0; a && i < a->link_count; i++) {
            if (a->neighbours[i] == b) return a->masks[i];
        }
        return 0;
    }

    GridPathfinder grid_;
};

TEST_F(GridPathfinderTest, NodesMoveOffObstaclesByUpTo15UnitsOrStayOnTheCorner) {
    Wall("small.xml", 108, 240, 10, 10);  // near the corner (120, 240)
    Wall("big.xml", 360, 240, 80, 80);    // covers the corner (360, 240) and every nudge
    grid_.Build(&stage_);
    ASSERT_NE(grid_.grid, nullptr);
    const PathfindingCell* nudged = grid_.grid->GetCell(2, 4);
    EXPECT_TRUE(nudged->position[0] != 120 || nudged->position[1] != 240);
    EXPECT_LE(std::fabs(nudged->position[0] - 120), 15.0f);
    EXPECT_LE(std::fabs(nudged->position[1] - 240), 15.0f);
    EXPECT_TRUE(grid_.validator.IsPointClear(vec3_t{nudged->position[0], nudged->position[1], 0}, 15.0f));
    EXPECT_FALSE(nudged->wide_open);
    const PathfindingCell* stuck = grid_.grid->GetCell(6, 4);
    EXPECT_FLOAT_EQ(stuck->position[0], 360);
    EXPECT_FLOAT_EQ(stuck->position[1], 240);
    const PathfindingCell* near_wall = grid_.grid->GetCell(5, 4);
    EXPECT_FLOAT_EQ(near_wall->position[0], 300);
    EXPECT_FALSE(near_wall->wide_open);  // the big wall lies within 180
    EXPECT_TRUE(grid_.grid->GetCell(14, 8)->wide_open);
}

TEST_F(GridPathfinderTest, LinksCarryTheLayersWhoseMoversPass) {
    // Between the corners (480, 300) and (540, 300): two walls leave a gap of 44 across the link.
    Wall("upper.xml", 510, 300 - 22 - 20, 40, 40);
    Wall("lower.xml", 510, 300 + 22 + 20, 40, 40);
    grid_.Build(&stage_);
    EXPECT_EQ(Mask(grid_, 8, 5, 9, 5) & 7u, 4u);      // only the 19.5 layer on the ground
    EXPECT_EQ(Mask(grid_, 9, 5, 8, 5) & 7u, 4u);      // both directions
    EXPECT_EQ(Mask(grid_, 2, 2, 3, 2) & 0x7Fu, 0x7Fu);  // open ground: every layer
    EXPECT_EQ(Mask(grid_, 2, 2, 3, 3) & 7u, 7u);      // diagonals too
}

TEST_F(GridPathfinderTest, LowHeightActorsBlockOnlyTheGroundLayers) {
    SOActor* low = Wall("low.xml", 510, 300, 20, 200);
    low->tags.SetTag(TagRegistry::GetTagById("LOW_HEIGHT"));
    grid_.Build(&stage_);
    const uint32_t mask = Mask(grid_, 8, 5, 9, 5);
    EXPECT_EQ(mask & 7u, 0u);
    EXPECT_EQ(mask & 0x38u, 0x38u);
}

TEST_F(GridPathfinderTest, DeferredUpdatesOnlyQueueTheirRectangle) {
    grid_.Build(&stage_);
    ASSERT_EQ(Mask(grid_, 8, 5, 9, 5) & 7u, 7u);
    SOActor* wall = Wall("late.xml", 510, 300, 20, 200);
    grid_.UpdateAroundPoint(vec3_t{510, 300, 0}, 90.0f, true);
    EXPECT_EQ(Mask(grid_, 8, 5, 9, 5) & 7u, 7u);
    ASSERT_EQ(grid_.grid->deferred_areas.Count(), 1);
    const PathfindingArea& area = grid_.grid->deferred_areas[0];
    EXPECT_FLOAT_EQ(area.min_x, 7);   // floor(420 / 60)
    EXPECT_FLOAT_EQ(area.min_y, 3);   // floor(210 / 60)
    EXPECT_FLOAT_EQ(area.max_x, 10);  // ceil(600 / 60)
    EXPECT_FLOAT_EQ(area.max_y, 7);   // ceil(390 / 60)
    grid_.UpdateAroundPoint(vec3_t{510, 300, 0}, 90.0f, false);
    EXPECT_EQ(Mask(grid_, 8, 5, 9, 5) & 7u, 0u);
    EXPECT_EQ(grid_.grid->deferred_areas.Count(), 1);
    stage_.DeleteStageObject(wall);
}

TEST_F(GridPathfinderTest, ChooseLayerTakesTheSmallestFittingLayer) {
    const struct {
        float radius, offset;
        int layer;
    } cases[] = {{50, -10, 0}, {70, -10, 0}, {10, -30, 5}, {10, -10, 2}, {40, -10, 1}, {50, -60, 0}};
    Pathfinding::EdgeValidator validator;
    for (const auto& c : cases) {
        EXPECT_EQ(validator.ChooseLayer(c.radius, c.offset), c.layer) << c.radius << ", " << c.offset;
    }
    EXPECT_EQ(validator.GetLayerGroup(1).Count(), 3);
    EXPECT_EQ(validator.GetLayerGroup(3).Count(), 0);
    EXPECT_FLOAT_EQ(validator.GetLayer(9).radius, 0.0f);
}

TEST_F(GridPathfinderTest, BuildReportsItsTimeAndFlowMapsSpreadFromTheTarget) {
    Wall("block.xml", 510, 300, 20, 400);
    test_support::ClearMessages();
    grid_.Build(&stage_);
    bool reported = false;
    for (const auto& message : test_support::Messages()) {
        reported |= message.kind == test_support::MessageKind::kDebugPrint &&
                    message.text.rfind("Node connectivity calculation took ", 0) == 0 &&
                    message.text.find(" msecs.") != std::string::npos;
    }
    EXPECT_TRUE(reported);
    for (const Array<FlowMap*>& set : grid_.flow_maps) EXPECT_EQ(set.Count(), 7);
    const float target[2] = {120, 300};
    FlowMap* map = grid_.GetFlowMap(target, 0, true, 0);
    ASSERT_NE(map, nullptr);
    const FlowMap::Entry* at_target = map->EntryOf(grid_.grid->GetCell(2, 5));
    const FlowMap::Entry* next = map->EntryOf(grid_.grid->GetCell(3, 5));
    const FlowMap::Entry* beyond = map->EntryOf(grid_.grid->GetCell(12, 5));
    EXPECT_EQ(at_target->cost, 0);
    EXPECT_EQ(next->cost, 60);
    EXPECT_EQ(next->stamp, map->stamp);
    // Behind the wall the field goes round it, so it costs more than the straight line.
    EXPECT_EQ(beyond->stamp, map->stamp);
    EXPECT_GT(beyond->cost, 600);
    // Out of the grid: no map.
    const float outside[2] = {-500, -500};
    EXPECT_EQ(grid_.GetFlowMap(outside, 0, true, 0), nullptr);
}

TEST_F(GridPathfinderTest, StagesOfSeveralChunksKeepWhatTheyHad) {
    grid_.Build(&stage_);
    PathfindingGrid* before = grid_.grid;
    stage_.chunks_x = 2;
    grid_.Build(&stage_);
    stage_.chunks_x = 1;
    EXPECT_EQ(grid_.grid, before);
}

}  // namespace
