#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

class StageGroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        stage_.Initialize(4, 3, false, 2);
        GroundTileType::DeleteAll();
    }
    void TearDown() override {
        stage_.Free();
        GroundTileType::DeleteAll();
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
};

TEST_F(StageGroundTest, PositionsRoundThenClampToTheGrid) {
    struct Case {
        float x, y;
        int cell_x, cell_y;
    } cases[] = {
        {-59.6f, 0, 0, 0},  // rounds to -60: below -59
        {-59.4f, 0, 0, 0},  // rounds to -59: truncates to cell 0
        {59.4f, 59.6f, 0, 1},
        {119.5f, 0, 2, 0},  // halves round away from zero
        {10000, 10000, 3, 2},
    };
    for (const Case& c : cases) {
        StageCell* cell = stage_.GetCellByCoordinates(c.x, c.y);
        ASSERT_NE(cell, nullptr) << c.x;
        EXPECT_EQ(cell->x, c.cell_x) << c.x;
        EXPECT_EQ(cell->y, c.cell_y) << c.y;
    }
}

// The cell found for any coordinate is the one the float round, divide and truncate give,
// swept over and past the grid, at every half and whole step and the floats beside them, and
// for the coordinates no grid holds.
TEST_F(StageGroundTest, CellsAreTheOnesTheFloatRoundingGives) {
    auto float_index = [](float coordinate, int cells) {
        const float rounded = std::round(coordinate);
        if (!(rounded >= -59.0f)) return 0;
        const float cell = std::trunc(rounded / 60.0f);
        if (cell >= static_cast<float>(cells)) return cells > 0 ? cells - 1 : 0;
        return cell < 0.0f ? 0 : static_cast<int>(cell);
    };
    std::vector<float> coordinates = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 3e9f, -3e9f,
                                      -0.0f, 0.0f, 1e-40f, -1e-40f};
    for (int half = -300; half <= 1000; half++) {
        const float at = half * 0.5f;
        coordinates.push_back(at);
        coordinates.push_back(std::nextafter(at, -INFINITY));
        coordinates.push_back(std::nextafter(at, INFINITY));
    }
    for (float at = -150.0f; at < 500.0f; at += 0.013f) coordinates.push_back(at);
    for (float x : coordinates) {
        StageCell* cell = stage_.GetCellByCoordinates(x, x);
        ASSERT_NE(cell, nullptr) << x;
        EXPECT_EQ(cell->x, float_index(x, 4)) << x;
        EXPECT_EQ(cell->y, float_index(x, 3)) << x;
    }
}

// The chunk grid is there for every position or for none: positions clamp to the grid.
TEST_F(StageGroundTest, ChunkGridFindsAChunkAtEveryPosition) {
    const float positions[][2] = {{0, 0},       {-1e6f, 5},         {1e6f, 1e6f},
                                  {119.5f, 61}, {std::nanf(""), 0}, {INFINITY, -INFINITY}};
    Stage empty;
    for (Stage* stage : {&stage_, &empty}) {
        for (const auto& p : positions) {
            EXPECT_EQ(stage->HasChunkGrid(), stage->GetChunkAtPosition(p[0], p[1]) != nullptr) << p[0] << "," << p[1];
        }
    }
    EXPECT_TRUE(stage_.HasChunkGrid());
    EXPECT_FALSE(empty.HasChunkGrid());
}

TEST_F(StageGroundTest, GroundAnswersNeedATile) {
    StageCell* cell = stage_.GetCell(1, 1);
    cell->SetHeight(-40.0f);
    const vec3_t inside = {90, 90, 0};
    EXPECT_FLOAT_EQ(stage_.GetGroundZAtPosition(inside, 10000.0f), 10000.0f);
    EXPECT_FLOAT_EQ(stage_.GetTerrainHeightAtPosition(inside, 10000.0f), -40.0f);
    EXPECT_FLOAT_EQ(stage_.GetCellHeight(1, 1), -40.0f);
    EXPECT_FLOAT_EQ(stage_.GetCellHeight(-5, 1), 0.0f);  // clamped to cell (0, 1)

    GroundTileType* warm = GroundTileType::Create("warm");
    warm->temperature_modifier = 8.0f;
    cell->tile_type = warm;
    EXPECT_FLOAT_EQ(stage_.GetGroundZAtPosition(inside, 10000.0f), -40.0f);
    EXPECT_FLOAT_EQ(stage_.GetGroundNormalAtPosition(inside).z, -1.0f);
    EXPECT_FLOAT_EQ(stage_.GetTemperatureModifierAtPosition(inside, 10.0f), 8.0f);
    // A wide radius blends in cells without tiles (0): the mean lies between.
    const float blended = stage_.GetTemperatureModifierAtPosition(inside, 120.0f);
    EXPECT_GT(blended, 0.0f);
    EXPECT_LT(blended, 8.0f);
    cell->tile_type = nullptr;
}

}  // namespace
