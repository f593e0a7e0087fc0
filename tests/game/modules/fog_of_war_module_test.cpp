// The fog of war: a loaded stage fully fogged, the circle each living player clears (its
// radius grown by "extra_map_unfog_distance"), the partly clear ring, fog that never comes
// back until the next load, and a grid sized by the stage, far past 128 x 128 cells.
#include "game/modules/fog_of_war_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace fog_of_war_module_test {

constexpr float kCell = 60.0f;  // units per cell
// Larger than 128 x 128 = 16384 cells, as generated levels can be.
constexpr int kStageWidth = 200;
constexpr int kStageHeight = 150;

struct CellFog {
    int column, row;
    float fog;
};

class FogOfWarModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        stage_.Initialize(kStageWidth, kStageHeight, false, 2);
        type_ = Type("player.xml");
    }
    void TearDown() override {
        for (SOActor* player : players_) AttachActorPlayerData(player, nullptr);
        ActorStageTest::TearDown();
    }

    // A living player in the next slot at the point (in cells), its stat modifier of extra
    // radius set.
    SOActor* Player(float column, float row, int extra_radius = 0) {
        SOActor* player = Spawn(type_, ACTOR_FLAG_ALIVE, column * kCell, row * kCell);
        player->attributes.hit_points = 100.0f;
        const int slot = static_cast<int>(players_.size());
        data_[slot].stat_modifiers.SetKeyValueInteger("extra_map_unfog_distance", extra_radius);
        AttachActorPlayerData(player, &data_[slot]);
        game_.players.players[slot].Set(player);
        game_.players.count = slot + 1;
        players_.push_back(player);
        return player;
    }
    int CountClear() const {
        int clear = 0;
        for (int row = 0; row < fog_.GetHeight(); row++) {
            for (int column = 0; column < fog_.GetWidth(); column++) clear += fog_.GetFog(column, row) == 0.0f;
        }
        return clear;
    }

    GloomkinGame game_;
    GloomkinModuleFogOfWar fog_{&game_};
    ActorType* type_ = nullptr;
    PlayerData data_[PlayerManager::kMaxPlayers];
    std::vector<SOActor*> players_;
};

TEST_F(FogOfWarModuleTest, APlayerClearsTheCellsWithinItsRadius) {
    const struct {
        const char* name;
        float column, row;
        int extra_radius;
        int clear_cells;  // fog exactly 0
        std::vector<CellFog> cells;
    } kCases[] = {
        // The 197 grid points within 8 of a point on the grid.
        {"the base radius 8", 30, 30, 0, 197,
         {{38, 30, 0}, {30, 22, 0}, {35, 36, 0}, {39, 30, 1}, {36, 36, 1}, {40, 30, 1}}},
        // 317 points within 10.
        {"2 more cells: radius 10", 30, 30, 2, 317,
         {{40, 30, 0}, {30, 20, 0}, {38, 36, 0}, {41, 30, 1}, {37, 38, 1}}},
        // Just outside the radius the fog is the squared distance beyond it (columns from the
        // first whole one at or past the point less the radius, towards zero).
        {"between cells: a partly clear ring", 30.05f, 30, 0, -1,
         {{22, 30, 8.05f * 8.05f - 64}, {38, 30, 0}, {39, 30, 1}, {21, 30, 1}}},
        // Near the grid's corner only the cells inside it are touched.
        {"at the corner", 0.5f, 0.5f, 0, -1, {{0, 0, 0}, {8, 0, 0}, {9, 0, 1}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (SOActor* player : players_) AttachActorPlayerData(player, nullptr);
        players_.clear();
        fog_.OnStageLoaded(&stage_);
        Player(c.column, c.row, c.extra_radius);
        fog_.OnStageUpdate(&stage_, 0.016f);
        if (c.clear_cells >= 0) {
            EXPECT_EQ(CountClear(), c.clear_cells);
        }
        for (const CellFog& cell : c.cells) {
            EXPECT_NEAR(fog_.GetFog(cell.column, cell.row), cell.fog, 1e-4f) << cell.column << "," << cell.row;
        }
    }
}

TEST_F(FogOfWarModuleTest, ClearedFogStaysClearUntilTheNextStageLoad) {
    fog_.OnStageLoaded(&stage_);
    EXPECT_EQ(CountClear(), 0);
    SOActor* walker = Player(20, 20);
    SOActor* dead = Player(100, 100);
    dead->attributes.hit_points = 0.0f;
    fog_.OnStageUpdate(&stage_, 0.016f);
    EXPECT_EQ(CountClear(), 197);
    EXPECT_EQ(fog_.GetFog(100, 100), 1.0f);  // a dead player clears nothing

    // The walker moves on; where it was stays clear.
    walker->transform.stage_position[0] = 60 * kCell;
    fog_.OnStageUpdate(&stage_, 0.016f);
    EXPECT_EQ(fog_.GetFog(20, 20), 0.0f);
    EXPECT_EQ(fog_.GetFog(60, 20), 0.0f);
    EXPECT_EQ(CountClear(), 2 * 197);
    // A partly clear cell keeps its value when the player goes.
    walker->transform.stage_position[0] = 40.05f * kCell;
    fog_.OnStageUpdate(&stage_, 0.016f);
    const float ring = fog_.GetFog(32, 20);
    EXPECT_GT(ring, 0.0f);
    EXPECT_LT(ring, 1.0f);
    walker->transform.stage_position[0] = 90 * kCell;
    fog_.OnStageUpdate(&stage_, 0.016f);
    EXPECT_EQ(fog_.GetFog(32, 20), ring);

    fog_.OnStageLoaded(&stage_);
    EXPECT_EQ(CountClear(), 0);
    EXPECT_EQ(fog_.GetFog(20, 20), 1.0f);
}

// A player standing still clears nothing more, so its update may leave the grid alone: through
// stops, moves, returns, a grown radius and a fresh load, every update leaves each cell as
// clearing round every living player every update does.
TEST_F(FogOfWarModuleTest, EachUpdateLeavesTheFogAsClearingRoundEveryPlayerDoes) {
    const struct {
        const char* name;
        float column, row;  // the first player's point
        int extra_radius;
        bool load_first;
    } kSteps[] = {
        {"first clear", 20, 20, 0, false},
        {"standing still", 20, 20, 0, false},
        {"a small step within the cell", 20.3f, 20, 0, false},
        {"standing still again", 20.3f, 20, 0, false},
        {"moved on", 35.7f, 22.1f, 0, false},
        {"back where it stood", 20.3f, 20, 0, false},
        {"a grown radius at the same point", 20.3f, 20, 3, false},
        {"the same point after a fresh load", 20.3f, 20, 3, true},
        {"negative zero", -0.0f, 5, 0, false},
        {"zero", 0.0f, 5, 0, false},
    };
    fog_.OnStageLoaded(&stage_);
    GloomkinModuleFogOfWar reference(&game_);
    reference.OnStageLoaded(&stage_);
    SOActor* mover = Player(20, 20);
    SOActor* still = Player(70, 40, 1);
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.load_first) {
            fog_.OnStageLoaded(&stage_);
            reference.OnStageLoaded(&stage_);
        }
        mover->transform.stage_position[0] = step.column * kCell;
        mover->transform.stage_position[1] = step.row * kCell;
        data_[0].stat_modifiers.SetKeyValueInteger("extra_map_unfog_distance", step.extra_radius);
        fog_.OnStageUpdate(&stage_, 0.016f);
        for (const SOActor* player : {mover, still}) {
            const int radius = reference.reveal_radius + (player == mover ? step.extra_radius : 1);
            reference.ClearAround(player->transform.stage_position[0], player->transform.stage_position[1], radius);
        }
        int differing = 0;
        for (int row = 0; row < kStageHeight; row++) {
            for (int column = 0; column < kStageWidth; column++) {
                differing += fog_.GetFog(column, row) != reference.GetFog(column, row);
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(CountClear(), 0);
    }
}

// Every cell of the square round the point takes min(its fog, (float) clamp((k - px)^2 +
// (l - py)^2 - r^2, 0, 1)), computed one cell at a time in doubles, bit for bit: for odd and even
// row lengths, points between cells, at the grid's edges and over fog already partly cleared.
TEST_F(FogOfWarModuleTest, ClearingGivesEachCellItsClampedSquaredDistanceBitForBit) {
    const struct {
        float column, row;
        int radius;
    } kClears[] = {
        {30, 30, 8}, {30.05f, 30.5f, 8}, {31.37f, 29.91f, 7}, {0.5f, 0.5f, 8}, {199.2f, 149.7f, 9},
        {1, 140.25f, 3}, {100.99f, 75.01f, 1}, {100.5f, 75.5f, 0}, {33.3f, 31.1f, 12}, {57.123f, 88.456f, 10},
    };
    fog_.OnStageLoaded(&stage_);
    std::vector<float> expected(static_cast<size_t>(kStageWidth) * kStageHeight, GloomkinModuleFogOfWar::kFogged);
    for (const auto& clear : kClears) {
        SCOPED_TRACE(std::to_string(clear.column) + "," + std::to_string(clear.row) + " r " + std::to_string(clear.radius));
        const float x = clear.column * kCell, y = clear.row * kCell;
        fog_.ClearAround(x, y, clear.radius);
        const double px = static_cast<double>(x) / kCell, py = static_cast<double>(y) / kCell, r = clear.radius;
        for (int l = 0; l < kStageHeight; l++) {
            for (int k = 0; k < kStageWidth; k++) {
                if (k < std::trunc(px - r) || k > std::floor(px + r) || l < std::trunc(py - r) || l > std::floor(py + r)) {
                    continue;
                }
                const double dx = k - px, dy = l - py;
                float& cell = expected[static_cast<size_t>(l) * kStageWidth + k];
                cell = std::min(cell, static_cast<float>(std::min(std::max(dx * dx + dy * dy - r * r, 0.0), 1.0)));
            }
        }
        int differing = 0;
        for (int l = 0; l < kStageHeight; l++) {
            for (int k = 0; k < kStageWidth; k++) {
                const float got = fog_.GetFog(k, l), want = expected[static_cast<size_t>(l) * kStageWidth + k];
                differing += memcmp(&got, &want, sizeof got) != 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(FogOfWarModuleTest, TheGridTakesTheStagesSizeHoweverLarge) {
    fog_.OnStageLoaded(&stage_);
    ASSERT_EQ(fog_.GetWidth(), kStageWidth);
    ASSERT_EQ(fog_.GetHeight(), kStageHeight);
    ASSERT_GT(kStageWidth * kStageHeight, 16384);
    // Players in the far corner and past the first 16384 cells clear there.
    Player(kStageWidth - 4, kStageHeight - 4);
    Player(10, 120);
    fog_.OnStageUpdate(&stage_, 0.016f);
    const std::vector<CellFog> cells = {
        {kStageWidth - 1, kStageHeight - 1, 0}, {kStageWidth - 4, kStageHeight - 12, 0}, {10, 120, 0},
        {kStageWidth - 13, kStageHeight - 4, 1}, {0, 0, 1},
        // Outside the grid every cell reads fogged.
        {kStageWidth, 0, 1}, {0, kStageHeight, 1}, {-1, 5, 1}, {5, -1, 1},
    };
    for (const CellFog& cell : cells) EXPECT_EQ(fog_.GetFog(cell.column, cell.row), cell.fog) << cell.column << "," << cell.row;
    // A later, smaller stage shrinks the grid; no stage leaves none.
    stage_.Initialize(16, 10, false, 2);
    fog_.OnStageLoaded(&stage_);
    EXPECT_EQ(fog_.GetWidth(), 16);
    EXPECT_EQ(fog_.GetHeight(), 10);
    EXPECT_EQ(fog_.GetFog(15, 9), 1.0f);
    fog_.OnStageLoaded(nullptr);
    EXPECT_EQ(fog_.GetWidth(), 0);
    EXPECT_EQ(fog_.GetFog(0, 0), 1.0f);
}

}  // namespace fog_of_war_module_test
