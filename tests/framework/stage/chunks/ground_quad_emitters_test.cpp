// The ground quad emitters over a small single-chunk stage: flat and sloped ground, squares
// outside the stage, unloaded ground, the quad overlap cases and the height fade.
#include "framework/stage/chunks/ground_quad_emitters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/graphics/models/mesh_buffer.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

struct Vertex7 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class GroundQuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        stage_.Initialize(4, 4, false, 2);
    }
    void TearDown() override {
        mesh_.Clear();
        stage_.Free();
    }
    GroundQuadParams Params(float x, float y, float width, float height, float angle) {
        GroundQuadParams p;
        p.stage = &stage_;
        p.centre[0] = x, p.centre[1] = y, p.centre[2] = 500.0f;
        p.width = width, p.height = height, p.angle = angle;
        return p;
    }
    Vertex7 At(unsigned int i) const {
        Vertex7 v;
        memcpy(&v, mesh_.vertex_data + i * sizeof(Vertex7), sizeof v);
        return v;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    MeshBuffer mesh_;
    bool retry_ = true;
};

TEST_F(GroundQuadTest, FlatGroundGivesOneQuadEvenWhenWrapping) {
    GroundQuadParams p = Params(90, 90, 40, 20, 0);
    p.colour[0] = 1.0f, p.colour[1] = 0.5f, p.colour[2] = 0.0f, p.colour[3] = 0.999f;
    dr_bitmap_t atlas = {};
    atlas.source[0] = 0.5f, atlas.source[1] = 0.0f, atlas.source[2] = 1.0f, atlas.source[3] = 0.5f;
    p.bitmap = &atlas;
    for (bool wrapped : {false, true}) {
        if (wrapped) {
            EmitWrappedGroundQuad(p, &mesh_, &retry_);
        } else {
            EmitFlatGroundQuad(p, &mesh_, &retry_);
        }
        ASSERT_EQ(mesh_.vertex_count, 4u) << wrapped;
        EXPECT_EQ(mesh_.index_count, 6) << wrapped;
        EXPECT_FALSE(retry_);
        const Vertex7 corner0 = At(0), corner3 = At(3);
        EXPECT_FLOAT_EQ(corner0.x, 70.0f);
        EXPECT_FLOAT_EQ(corner0.y, 80.0f);
        EXPECT_FLOAT_EQ(corner0.z, -0.1f);
        EXPECT_FLOAT_EQ(corner3.x, 110.0f);
        // Channels truncated: 0.5 x 255 = 127.5 gives 127, 0.999 x 255 gives 254.
        EXPECT_EQ(corner0.colour, 0xFEFF7F00u);
        // Texture coordinates land in the atlas rectangle.
        EXPECT_FLOAT_EQ(corner0.u, 0.5f);
        EXPECT_FLOAT_EQ(corner3.u, 1.0f);
        EXPECT_FLOAT_EQ(corner3.v, 0.5f);
    }
}

TEST_F(GroundQuadTest, SlopedGroundWrapsOverTheCellVertices) {
    StageCell* cell = stage_.GetCell(1, 1);
    for (int i = 0; i < 9; i++) cell->vertices[i].z = -3.0f * static_cast<float>(i);
    // A 30 x 30 rectangle centred on the cell's centre vertex (90, 90) touches four squares.
    EmitWrappedGroundQuad(Params(90, 90, 30, 30, 0), &mesh_, &retry_);
    EXPECT_FALSE(retry_);
    ASSERT_EQ(mesh_.vertex_count, 16u);
    EXPECT_EQ(mesh_.index_count, 24);
    // The first square (60..90, 60..90) has even parity: vertices 4, 3, 1, 0 of the cell.
    const int order[4] = {4, 3, 1, 0};
    for (int k = 0; k < 4; k++) {
        const Vertex7 v = At(static_cast<unsigned int>(k));
        EXPECT_FLOAT_EQ(v.x, cell->vertices[order[k]].x) << k;
        EXPECT_FLOAT_EQ(v.z, cell->vertices[order[k]].z) << k;
    }
    // The centre vertex sits in the middle of the rectangle.
    EXPECT_FLOAT_EQ(At(0).u, 0.5f);
    EXPECT_FLOAT_EQ(At(0).v, 0.5f);
    // Ground vertices outside the rectangle get coordinates outside 0..1.
    EXPECT_FLOAT_EQ(At(3).u, -0.5f);
}

// Over ground sloped everywhere, the wrapped quad has one quad per 30-unit square inside the
// stage that the overlap test finds touching the rectangle, in rows from the top-left, each
// starting at a corner of its square; among the cases, edges on grid lines and corners a
// hair's breadth from them.
TEST_F(GroundQuadTest, RotatedRectanglesWrapEverySquareTheyTouch) {
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            StageCell* cell = stage_.GetCell(x, y);
            for (int i = 0; i < 9; i++) cell->vertices[i].z = -static_cast<float>((x * 3 + y * 5 + i) % 7);
        }
    }
    const struct {
        float x, y, width, height, angle;
    } cases[] = {
        {120, 120, 64, 64, 0.3f},    {120, 120, 96, 96, 0.0f},   {90, 90, 60, 60, 0.0f},
        {100, 130, 150, 20, 1.1f},   {60, 200, 40, 90, -0.7f},   {120, 120, 84.85f, 84.85f, 0.7853982f},
        {230, 10, 50, 50, 2.0f},     {135, 75, 0.4f, 80, 0.5f},  {120, 120, 400, 400, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height << " at " << c.angle);
        const GroundQuadParams p = Params(c.x, c.y, c.width, c.height, c.angle);
        const float hw = p.width * p.scale * 0.5f, hh = p.height * p.scale * 0.5f;
        const float cs = std::cos(p.angle), sn = std::sin(p.angle);
        const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        float ring[4][2];
        for (int i = 0; i < 4; i++) {
            ring[i][0] = p.centre[0] + local[i][0] * cs - local[i][1] * sn;
            ring[i][1] = p.centre[1] + local[i][0] * sn + local[i][1] * cs;
        }
        std::vector<std::pair<float, float>> touched;
        for (int row = 0; row < 8; row++) {
            for (int column = 0; column < 8; column++) {
                const float x = 30.0f * column, y = 30.0f * row;
                const float square[4][2] = {{x, y}, {x + 30, y}, {x + 30, y + 30}, {x, y + 30}};
                if (TestQuadOverlap(square, ring) != 0) touched.push_back({x, y});
            }
        }
        EmitWrappedGroundQuad(p, &mesh_, &retry_);
        EXPECT_FALSE(retry_);
        ASSERT_EQ(mesh_.vertex_count, 4u * touched.size());
        for (size_t q = 0; q < touched.size(); q++) {
            float min_x = 1e9f, min_y = 1e9f;
            for (unsigned int k = 0; k < 4; k++) {
                const Vertex7 v = At(static_cast<unsigned int>(4 * q + k));
                min_x = std::min(min_x, v.x);
                min_y = std::min(min_y, v.y);
            }
            EXPECT_EQ(min_x, touched[q].first) << "quad " << q;
            EXPECT_EQ(min_y, touched[q].second) << "quad " << q;
        }
    }
}

TEST_F(GroundQuadTest, SquaresOutsideTheStageAreSkipped) {
    StageCell* cell = stage_.GetCell(0, 0);
    cell->vertices[4].z = -10.0f;
    // Centred on the stage's corner: only the square 0..30 x 0..30 lies inside.
    EmitWrappedGroundQuad(Params(0, 0, 40, 40, 0), &mesh_, &retry_);
    EXPECT_FALSE(retry_);
    EXPECT_EQ(mesh_.vertex_count, 4u);
    EXPECT_FLOAT_EQ(At(0).z, -10.0f);  // vertex 4 of the cell, even parity
}

TEST_F(GroundQuadTest, GroundThatIsNotLoadedDefersTheWrap) {
    stage_.GetCell(1, 1)->vertices[0].z = -5.0f;
    stage_.GetChunk(0)->loaded = false;
    EmitFlatGroundQuad(Params(90, 90, 10, 10, 0), &mesh_, &retry_);
    ASSERT_EQ(mesh_.vertex_count, 4u);
    EmitWrappedGroundQuad(Params(90, 90, 10, 10, 0), &mesh_, &retry_);
    EXPECT_TRUE(retry_);
    EXPECT_EQ(mesh_.vertex_count, 0u);
    EXPECT_EQ(mesh_.index_count, 0);
    stage_.GetChunk(0)->loaded = true;
}

TEST(QuadOverlap, Cases) {
    const float unit[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const struct {
        const char* name;
        float b[4][2];
        int expected;
    } cases[] = {
        {"apart", {{20, 20}, {30, 20}, {30, 30}, {20, 30}}, 0},
        {"a inside b", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, 1},
        {"b inside a", {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 2},
        {"corner overlap", {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 2},
        {"crossing bar", {{-5, 4}, {15, 4}, {15, 6}, {-5, 6}}, 2},
        {"touching edge", {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TestQuadOverlap(unit, c.b), c.expected) << c.name;
}

TEST_F(GroundQuadTest, HeightFadeScalesAlphaAndEmptiesFadedMeshes) {
    EmitFlatGroundQuad(Params(90, 90, 10, 10, 0), &mesh_, &retry_);
    uint8_t* v = mesh_.vertex_data;
    float z = -0.1f;
    memcpy(v + 24 + 8, &(z = -90.1f), 4);  // vertex 1 one full range away
    FadeMeshByHeight(&mesh_, -0.1f, 90.0f, 0.5f);
    ASSERT_EQ(mesh_.vertex_count, 4u);
    EXPECT_EQ(At(0).colour >> 24, 127u);  // alpha scale 0.5
    EXPECT_EQ(At(1).colour >> 24, 0u);
    FadeMeshByHeight(&mesh_, 500.0f, 90.0f, 1.0f);
    EXPECT_EQ(mesh_.vertex_count, 0u);
    EXPECT_EQ(mesh_.index_count, 0);
}

}  // namespace
