// The resource upload queue: one upload per bitmap however often it is queued, sixteen entries
// a frame, the cache mode deciding whether pixels survive an upload, textures released on
// workers destroyed by the next frame, and renderer stop destroying what still waits.
#include "engine/graphics/services/resource_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/graphics/bitmap_test_support.h"

namespace {

using bitmap_test::BitmapTest;
using bitmap_test::FakeLoad;
using bitmap_test::RunOnWorker;

class ResourceQueueTest : public BitmapTest {
protected:
    static int Frame() { return DRI_RendererOperations->ProcessQueues(16); }
};

TEST_F(ResourceQueueTest, ABitmapQueuedTwiceIsUploadedOnce) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* canvas = Create("canvas", 8, 8);
    Fill(canvas, 200, 100, 50, 255);
    DRI_QueueBitmapUpload(canvas);
    DRI_QueueBitmapUpload(canvas);
    EXPECT_EQ(1, DRI_GetResourceQueueLength());
    EXPECT_EQ(nullptr, canvas->texture);
    EXPECT_EQ(1, Frame());
    ASSERT_NE(nullptr, canvas->texture);
    EXPECT_EQ(DRI_BITMAP_READY, canvas->state);
    EXPECT_EQ((std::vector<int>{200, 100, 50, 255}), ReadTexel(canvas->texture, 7, 7));
    EXPECT_EQ(0, Frame());
}

TEST_F(ResourceQueueTest, FortyTargetsAWorkerMadeGetTheirTexturesOverThreeFrames) {
    ASSERT_TRUE(Start());
    std::vector<dr_bitmap_t*> targets(40, nullptr);
    ASSERT_TRUE(RunOnWorker("bitmap loader", [&targets] {
        for (int i = 0; i < 40; i++) targets[i] = Create(("target" + std::to_string(i)).c_str(), 8, 8, 7, true);
    }));
    for (dr_bitmap_t* target : targets) {
        ASSERT_NE(nullptr, target);
        EXPECT_EQ(nullptr, target->texture);
    }
    EXPECT_EQ(40, DRI_GetResourceQueueLength());
    EXPECT_EQ(16, Frame());
    EXPECT_NE(nullptr, targets[15]->texture);
    EXPECT_EQ(nullptr, targets[16]->texture);
    EXPECT_EQ(16, Frame());
    EXPECT_EQ(8, Frame());
    EXPECT_EQ(0, Frame());
    for (dr_bitmap_t* target : targets) EXPECT_EQ(1, target->has_texture) << target->name;
}

TEST_F(ResourceQueueTest, TheCacheModeDecidesWhetherPixelsSurviveAWorkersUpload) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    struct Row {
        const char* name;
        int cache_mode;
        bool created;  // a created bitmap: its pixels are its only copy
        bool pixels_after;
    };
    const Row rows[] = {
        {"both.png", DR_CACHE_PIXELS | DR_CACHE_TEXTURE, false, true},
        {"texture.png", DR_CACHE_TEXTURE, false, false},
        {"canvas", DR_CACHE_TEXTURE, true, true},
    };
    for (const Row& row : rows) {
        dr_bitmap_t* bitmap = nullptr;
        ASSERT_TRUE(RunOnWorker("bitmap loader", [&bitmap, &row] {
            if (row.created) {
                bitmap = Create(row.name, 4, 4);
                DR_Graphics_SetBitmapCacheMode(bitmap, row.cache_mode);
            } else {
                bitmap = DR_Graphics_LoadBitmap(row.name, row.cache_mode);
            }
        }));
        ASSERT_NE(nullptr, bitmap) << row.name;
        EXPECT_EQ(nullptr, bitmap->texture) << row.name;
        EXPECT_NE(nullptr, bitmap->pixels) << row.name;
        EXPECT_EQ(1, Frame()) << row.name;
        EXPECT_NE(nullptr, bitmap->texture) << row.name;
        EXPECT_EQ(row.cache_mode, bitmap->cache_mode) << row.name;
        EXPECT_EQ(row.pixels_after, bitmap->pixels != nullptr) << row.name;
    }
}

TEST_F(ResourceQueueTest, ATextureAWorkerReleasedKeepsItsNameUntilTheNextFrame) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* target = Create("target", 16, 16, 7, true);
    ASSERT_NE(nullptr, target->texture);
    const GLuint name = target->texture->name;
    ASSERT_TRUE(RunOnWorker("bitmap releaser", [target] { DR_Graphics_ReleaseBitmap(target); }));
    EXPECT_EQ(nullptr, target->texture);
    EXPECT_EQ(0, target->has_texture);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(1, Frame());
    EXPECT_FALSE(glIsTexture(name));

    // Released on the main thread it goes at once.
    dr_bitmap_t* other = Create("other", 16, 16, 7, true);
    const GLuint other_name = other->texture->name;
    graphics_->DR_Graphics_ReleaseBitmap(other);
    EXPECT_FALSE(glIsTexture(other_name));
    EXPECT_EQ(0, DRI_GetResourceQueueLength());
}

TEST_F(ResourceQueueTest, RendererStopDestroysTexturesAWorkerReleased) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* target = Create("target", 16, 16, 7, true);
    const GLuint name = target->texture->name;
    ASSERT_TRUE(RunOnWorker("bitmap releaser", [target] { DR_Graphics_ReleaseBitmap(target); }));
    dr_bitmap_t* canvas = Create("canvas", 4, 4);
    DRI_QueueBitmapUpload(canvas);
    EXPECT_EQ(2, DRI_GetResourceQueueLength());
    DRI_StopRenderer();
    // The test's context outlives the renderer, so the name can still be asked about.
    EXPECT_FALSE(glIsTexture(name));
    // The upload waits for the next start.
    EXPECT_EQ(1, DRI_GetResourceQueueLength());
    EXPECT_EQ(0, DRI_ProcessResourceQueue(16));
    ASSERT_TRUE(Start());
    EXPECT_EQ(1, Frame());
    EXPECT_NE(nullptr, canvas->texture);
}

TEST_F(ResourceQueueTest, ARenderTargetAWorkerMadeAndFreedWhileQueuedGetsNoTexture) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* target = nullptr;
    ASSERT_TRUE(RunOnWorker("bitmap loader", [&target] { target = Create("target", 16, 16, 7, true); }));
    graphics_->DR_Graphics_RemoveBitmapHandle(target);
    EXPECT_EQ(1, Frame());
    EXPECT_EQ(nullptr, target->texture);
}

}  // namespace
