// The mesh batcher against a recording graphics table: batches split at the capacity, groups
// that are never drawn, no index buffer for an empty frame, and a failed index-buffer lock that
// draws nothing and fills the buffer at a later draw.
#include "framework/render/mesh_batcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/render/render_test_graphics.h"

namespace {

class RecordingEffect : public SurfaceShaderEffect {
public:
    void Bind() override { test_support::RecordGraphicsCall("EffectBind", {}); }
    void SetDrawConstants(const ModelInstanceRecord*) override {}
    void BindTextures(const ModelSurfaceMaterial*) override {}
};

class MeshBatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics_ = render_test::Install(engine_);
        SurfaceEffectRegistry::SetSurfaceEffect(&effect_);
        batcher_.capacity = 64;
        batcher_.Init(Tags());
    }
    void TearDown() override {
        batcher_.ReleaseBuffers();
        SurfaceEffectRegistry::SetSurfaceEffect(nullptr);
    }
    static MeshQuad QuadAt(float x) {
        MeshQuad quad{};
        for (int i = 0; i < 4; i++) {
            quad.vertices[i].x = x + static_cast<float>(i & 1);
            quad.vertices[i].y = static_cast<float>(i >> 1);
        }
        return quad;
    }
    // Index counts of the drawn batches, in order.
    static std::vector<int> DrawnIndexCounts() {
        std::vector<int> counts;
        for (const test_support::GraphicsCall& call : test_support::GraphicsCalls("DrawVertexBufferCount")) {
            counts.push_back(static_cast<int>(call.values[0]));
        }
        return counts;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    RecordingEffect effect_;
    MeshBatcher batcher_;
};

TEST_F(MeshBatcherTest, QuadsBeyondTheCapacityGoIntoAFurtherBatchDrawnInCreationOrder) {
    dr_bitmap_t bitmap = render_test::MakeBitmap(8, 8);
    for (int i = 0; i < 65; i++) batcher_.AddQuad(&bitmap, QuadAt(static_cast<float>(i)), BLEND_NORMAL);
    ASSERT_EQ(batcher_.batches[BLEND_NORMAL].Count(), 2);
    EXPECT_EQ(batcher_.batches[BLEND_NORMAL][0]->quad_count, 64);
    EXPECT_EQ(batcher_.batches[BLEND_NORMAL][1]->quad_count, 1);
    EXPECT_EQ(batcher_.quad_count, 65);
    // The bounds hold the first and the last quad.
    EXPECT_LT(batcher_.bounds[0], 0.01f);
    EXPECT_GT(batcher_.bounds[3], 64.9f);
    batcher_.Draw();
    EXPECT_EQ(DrawnIndexCounts(), (std::vector<int>{64 * 6, 6}));
}

TEST_F(MeshBatcherTest, ReplaceAndMixAddAreStoredButNeverDrawn) {
    dr_bitmap_t bitmap = render_test::MakeBitmap(8, 8);
    batcher_.AddQuad(&bitmap, QuadAt(0), BLEND_REPLACE);
    batcher_.AddQuad(&bitmap, QuadAt(1), BLEND_MIX_ADD);
    batcher_.AddQuad(&bitmap, QuadAt(2), BLEND_ADDITIVE);
    EXPECT_EQ(batcher_.GetBatchCount(), 3);
    batcher_.Draw();
    EXPECT_EQ(DrawnIndexCounts(), std::vector<int>{6});
}

TEST_F(MeshBatcherTest, AFrameWithoutQuadsDrawsNothingAndMakesNoIndexBuffer) {
    batcher_.Draw();
    EXPECT_EQ(render_test::IndexBuffersCreated(), 0);
    EXPECT_EQ(batcher_.index_buffer, nullptr);
    EXPECT_TRUE(test_support::GraphicsCalls().empty());
}

TEST_F(MeshBatcherTest, AFailedIndexLockDrawsNothingAndTheNextDrawFillsTheBuffer) {
    dr_bitmap_t bitmap = render_test::MakeBitmap(8, 8);
    batcher_.AddQuad(&bitmap, QuadAt(0), BLEND_NORMAL);
    render_test::FailIndexLocks() = true;
    batcher_.Draw();
    EXPECT_TRUE(DrawnIndexCounts().empty());
    EXPECT_FALSE(batcher_.index_buffer_filled);
    // The next frame: the lock works, the one buffer is filled and the quads draw.
    render_test::FailIndexLocks() = false;
    batcher_.Reset();
    batcher_.AddQuad(&bitmap, QuadAt(0), BLEND_NORMAL);
    test_support::ClearGraphicsCalls();
    batcher_.Draw();
    EXPECT_EQ(DrawnIndexCounts(), std::vector<int>{6});
    EXPECT_TRUE(batcher_.index_buffer_filled);
    EXPECT_EQ(render_test::IndexBuffersCreated(), 1);
    // Once filled the buffer is not locked again.
    test_support::ClearGraphicsCalls();
    batcher_.Draw();
    EXPECT_TRUE(test_support::GraphicsCalls("LockIndexBuffer").empty());
}

}  // namespace
