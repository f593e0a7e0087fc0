// The quad batcher, the depth-sorted quads and the world texts against a recording graphics
// table: colour packing, rotated corners, draw order by blend group and creation, the groups
// that are never drawn, sequence frames, the depth sort and the copied texts.
#include "framework/render/quad_batcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/stage/objects/so_camera.h"
#include "tests/framework/render/render_test_graphics.h"

namespace {

class QuadBatcherTest : public ::testing::Test {
protected:
    void SetUp() override { graphics_ = render_test::Install(engine_); }

    // The blend mode set before each drawn quad.
    std::vector<int> DrawnBlends() {
        std::vector<int> blends;
        int current = -1;
        for (const test_support::GraphicsCall& call : test_support::GraphicsCalls()) {
            if (call.name == "SetBlend") current = static_cast<int>(call.values[0]);
            if (call.name == "DrawBitmapQuad") blends.push_back(current);
        }
        return blends;
    }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
};

TEST(QuadColorTest, PacksTruncatedChannelsAsAlphaRedGreenBlue) {
    const struct {
        float r, g, b, a;
        uint32_t packed;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
        {0.0f, 0.0f, 0.0f, 0.7f, 0xB2000000u},
        {0.9f, 0.0f, 0.0f, 1.0f, 0xFFE50000u},
        {0.2f, 0.4f, 0.6f, 0.0f, 0x00336699u},
    };
    for (const auto& c : cases) EXPECT_EQ(PackQuadColor(c.r, c.g, c.b, c.a), c.packed) << c.r << " " << c.a;
}

TEST_F(QuadBatcherTest, RotatedQuadCornersFollowTheBitmapSizeScaleAndAngle) {
    dr_bitmap_t bitmap = render_test::MakeBitmap(64, 32);
    const float white[4] = {1, 1, 1, 1};
    const struct {
        float angle, scale;
        float corners[4][2];
    } cases[] = {
        {0.0f, 1.0f, {{68, 84}, {132, 84}, {68, 116}, {132, 116}}},
        {0.0f, 0.5f, {{84, 92}, {116, 92}, {84, 108}, {116, 108}}},
        // A quarter turn counter-clockwise: the width lies along y.
        {1.5707964f, 1.0f, {{116, 68}, {116, 132}, {84, 68}, {84, 132}}},
    };
    for (const auto& c : cases) {
        QuadBatcher batcher;
        batcher.AddRotatedQuad(&bitmap, 100, 100, 7, c.angle, c.scale, BLEND_NORMAL, white);
        QuadBatch* batch = batcher.GetBatch(&bitmap, BLEND_NORMAL);
        ASSERT_EQ(batch->quads.Count(), 1);
        const QuadVertex* v = batch->quads[0].vertices;
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(v[i].x, c.corners[i][0], 1e-3) << c.angle << " corner " << i;
            EXPECT_NEAR(v[i].y, c.corners[i][1], 1e-3) << c.angle << " corner " << i;
            EXPECT_EQ(v[i].z, 7.0f);
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
        }
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[3].v, 1.0f);
    }
    // No width, no quad.
    dr_bitmap_t empty = render_test::MakeBitmap(0, 32);
    QuadBatcher batcher;
    batcher.AddRotatedQuad(&empty, 0, 0, 0, 0, 1, BLEND_NORMAL, white);
    EXPECT_EQ(batcher.GetQuadCount(), 0);
}

TEST_F(QuadBatcherTest, DrawsByBlendOrderThenBatchCreationThenInsertionAndSkipsReplaceAndNull) {
    dr_bitmap_t a = render_test::MakeBitmap(8, 8), b = render_test::MakeBitmap(8, 8);
    const float white[4] = {1, 1, 1, 1};
    QuadBatcher batcher;
    batcher.AddRotatedQuad(&a, 1, 0, 0, 0, 1, BLEND_NORMAL, white);
    batcher.AddRotatedQuad(&b, 2, 0, 0, 0, 1, BLEND_NORMAL, white);
    batcher.AddRotatedQuad(&a, 3, 0, 0, 0, 1, BLEND_REPLACE, white);
    batcher.AddRotatedQuad(&a, 4, 0, 0, 0, 1, BLEND_NORMAL, white);
    batcher.AddRotatedQuad(&b, 5, 0, 0, 0, 1, BLEND_ADDITIVE, white);
    batcher.AddRotatedQuad(&a, 6, 0, 0, 0, 1, BLEND_NULL, white);
    batcher.AddRotatedQuad(&a, 7, 0, 0, 0, 1, BLEND_MIX_ADD, white);
    EXPECT_EQ(batcher.batches[BLEND_NORMAL].Count(), 2);
    EXPECT_EQ(batcher.GetQuadCount(), 7);
    batcher.Flush();
    // MIX_ADD, ADDITIVE, then NORMAL: batch a (quads 1 and 4) before batch b (quad 2).
    std::vector<float> xs;
    for (const test_support::GraphicsCall& call : test_support::GraphicsCalls("DrawBitmapQuad")) {
        xs.push_back((call.values[0] + call.values[4]) * 0.5f);
    }
    EXPECT_EQ(xs, (std::vector<float>{7, 5, 1, 4, 2}));
    EXPECT_EQ(DrawnBlends(), (std::vector<int>{8, 2, 1, 1, 1}));
    // A batch keeps its place after a reset, even when its bitmap comes later.
    batcher.Reset();
    test_support::ClearGraphicsCalls();
    batcher.AddRotatedQuad(&b, 2, 0, 0, 0, 1, BLEND_NORMAL, white);
    batcher.AddRotatedQuad(&a, 1, 0, 0, 0, 1, BLEND_NORMAL, white);
    batcher.Flush();
    const std::vector<test_support::GraphicsCall> drawn = test_support::GraphicsCalls("DrawBitmapQuad");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ((drawn[0].values[0] + drawn[0].values[4]) * 0.5f, 1.0f);
}

TEST_F(QuadBatcherTest, ASequenceKeysTheBatchAndDrawsItsCurrentFrame) {
    dr_bitmap_t frames[4] = {render_test::MakeBitmap(8, 8), render_test::MakeBitmap(8, 8),
                             render_test::MakeBitmap(8, 8), render_test::MakeBitmap(8, 8)};
    dr_bitmap_t sequence = render_test::MakeBitmap(8, 8);
    sequence.frames = frames;
    sequence.frame_count = 4;
    sequence.current_frame = 2;
    const float white[4] = {1, 1, 1, 1};
    QuadBatcher batcher;
    batcher.AddRotatedQuad(&sequence, 0, 0, 0, 0, 1, BLEND_NORMAL, white);
    EXPECT_EQ(batcher.batches[BLEND_NORMAL][0]->bitmap, &sequence);
    batcher.Flush();
    EXPECT_EQ(render_test::DrawnQuadBitmaps(), std::vector<dr_bitmap_t*>{&frames[2]});
}

TEST_F(QuadBatcherTest, SortedQuadsDrawFarthestFirstAlongTheViewDirection) {
    SOCamera camera;
    camera.LookAt(vec3_t{0, 0, -100}, vec3_t{0, 0, 0}, vec3_t{0, -1, 0});
    const vec3_t d = camera.GetForwardAxis();
    const vec3_t e = camera.GetPosition();
    dr_bitmap_t near_bitmap = render_test::MakeBitmap(4, 4), far_bitmap = render_test::MakeBitmap(4, 4);
    SortedQuadList list(4);
    QuadVertex v[4] = {};
    for (int distance : {10, 20}) {
        v[2].x = e.x + d.x * distance;
        v[2].y = e.y + d.y * distance;
        v[2].z = e.z + d.z * distance;
        list.Add(distance == 10 ? &near_bitmap : &far_bitmap, v, BLEND_NORMAL);
    }
    list.SortByDepth(&camera);
    EXPECT_NEAR(list.quads[0].depth, 20.0f, 1e-3);
    list.Draw(false);
    EXPECT_EQ(render_test::DrawnQuadBitmaps(), (std::vector<dr_bitmap_t*>{&far_bitmap, &near_bitmap}));
}

TEST_F(QuadBatcherTest, CopiedTextsOutliveTheCallersBufferAndNullBecomesEmpty) {
    WorldTextList texts(2);
    const float red[4] = {1, 0, 0, 1};
    char buffer[16];
    strcpy(buffer, "label");
    texts.AddCopiedText(10, 20, 30, 0, 1, nullptr, buffer, red, BLEND_NORMAL);
    strcpy(buffer, "changed");
    texts.AddCopiedText(0, 0, 0, 0, 1, nullptr, nullptr, red, BLEND_NORMAL);
    texts.AddText(0, 0, 5, 0, 2, nullptr, "borrowed", red, BLEND_ADDITIVE);
    texts.Draw();
    // Borrowed texts first, then copied ones, in insertion order.
    EXPECT_EQ(test_support::DrawnTexts(), (std::vector<std::string>{"borrowed", "label", ""}));
    const std::vector<test_support::GraphicsCall> depths = test_support::GraphicsCalls("SetDepthDefault");
    ASSERT_EQ(depths.size(), 3u);
    EXPECT_EQ(depths[0].values[0], 5.0f);
    EXPECT_EQ(depths[1].values[0], 30.0f);
    texts.Reset();
    EXPECT_EQ(texts.Count(), 0);
}

}  // namespace
