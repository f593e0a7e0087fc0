// The stage map image rendered on a headless GL context and read back: a one-chunk stage's
// ground seen whole from straight above, the fog and the active camera as before, and the
// saved image read again through the bitmap loader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/file_system.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_edit.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "tests/framework/stage/painted_stage_gl_fixture.h"

namespace {

const int kCellsX = 16, kCellsY = 10;

// Records the map image hooks and whether the stage was marked as rendering its map image.
class MapDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Map"; }
    void OnStageMapImageBegin(StageChunk* chunk) override {
        begun = chunk;
        flag_at_begin = chunk && chunk->stage->rendering_map_image;
    }
    void OnStageMapImageRendered(StageChunk* chunk, dr_bitmap_t* target) override {
        rendered = chunk;
        rendered_target = target;
    }
    StageChunk* begun = nullptr;
    StageChunk* rendered = nullptr;
    dr_bitmap_t* rendered_target = nullptr;
    bool flag_at_begin = false;
};

// The engine keeps "res://" read-only, so the image the stage writes there is written to the
// same name under "user://" instead, where the test reads it back.
std::vector<std::string> g_saved;
bool SaveUnderUser(dr_bitmap_t* bitmap, const char* path, int quality) {
    g_saved.push_back(std::string(path) + " " + std::to_string(quality));
    const std::string user = std::string("user://") + (strncmp(path, "res://", 6) == 0 ? path + 6 : path);
    return DR_Graphics_SaveBitmap(bitmap, user.c_str(), quality);
}

class StageMapImageGLTest : public stage_gl_test::PaintedStageGLTest<MapDelegate> {
protected:
    StageMapImageGLTest() : PaintedStageGLTest("stage-map-image-gl", kCellsX, kCellsY) {}

    void SetUp() override {
        PaintedStageGLTest::SetUp();
        if (HasFatalFailure()) return;
        graphics_->DR_Graphics_SaveBitmap = SaveUnderUser;
        g_saved.clear();
    }
    void TearDown() override {
        g_saved.clear();
        PaintedStageGLTest::TearDown();
    }
    // The blue byte of the pixel (top row first, RGBA bytes).
    static int Blue(const dr_bitmap_t* bitmap, int x, int y) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(bitmap->pixels);
        return bytes[(static_cast<size_t>(y) * bitmap->pixel_width + x) * 4 + 2];
    }
};

TEST_F(StageMapImageGLTest, TheWholeGroundIsSeenFromAboveAndFogAndCameraComeBack) {
    SavedView view;
    ASSERT_NO_FATAL_FAILURE(FogStageAndSaveView(&view));

    StageChunk* chunk = stage_.GetChunk(0);
    dr_bitmap_t* image = stage_.RenderMapImage(chunk, 64, 40);
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("res://stages/level.xml.color", image->name);
    EXPECT_EQ(64, image->width);
    EXPECT_EQ(40, image->height);
    EXPECT_EQ(chunk, delegate_->begun);
    EXPECT_TRUE(delegate_->flag_at_begin);
    EXPECT_EQ(chunk, delegate_->rendered);
    EXPECT_EQ(image, delegate_->rendered_target);

    // The stage fills the picture edge to edge, the right way round: every corner is ground.
    graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(image);
    ASSERT_NE(nullptr, image->pixels);
    for (const auto& at : {std::make_pair(1, 1), std::make_pair(62, 1), std::make_pair(1, 38),
                           std::make_pair(62, 38), std::make_pair(32, 20)}) {
        EXPECT_NEAR(200, Blue(image, at.first, at.second), 3) << at.first << "," << at.second;
    }

    ExpectFogAndViewBack(view);
    graphics_->DR_Graphics_ReleaseBitmap(image);
    graphics_->DR_Graphics_RemoveBitmapHandle(image);
}

TEST_F(StageMapImageGLTest, TheSavedImageLoadsAgainThroughTheBitmapLoader) {
    ASSERT_TRUE(stage_.CreateStageMapImageFile("res://level-map.jpg", 90, 0.1f));
    EXPECT_EQ(std::vector<std::string>{"res://level-map.jpg 90"}, g_saved);
    dr_bitmap_t* loaded = graphics_->DR_Graphics_LoadBitmap("user://level-map.jpg", DR_CACHE_PIXELS | DR_CACHE_TEXTURE);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->pixels);
    EXPECT_EQ(96, loaded->pixel_width);  // 16 cells x 60 units x 0.1
    EXPECT_EQ(60, loaded->pixel_height);
    // The ground's texture seen ten times smaller (its mipmaps' average, without anisotropic
    // filtering on the software rasteriser), through the lossy file.
    EXPECT_NEAR(200, Blue(loaded, 48, 30), 35) << "the ground, through the lossy file";
    graphics_->DR_Graphics_ReleaseBitmap(loaded);
    graphics_->DR_Graphics_RemoveBitmapHandle(loaded);
    EXPECT_FALSE(stage_.rendering_map_image);
}

TEST_F(StageMapImageGLTest, APathOutsideTheResourcesWritesNothing) {
    EXPECT_FALSE(stage_.CreateStageMapImageFile("user://level-map.jpg", 90, 0.1f));
    EXPECT_TRUE(g_saved.empty());
    EXPECT_FALSE(DR_FileSystem_FileExists("user://level-map.jpg"));
    EXPECT_EQ(nullptr, delegate_->begun) << "nothing was rendered";
}

TEST_F(StageMapImageGLTest, TheLargestAllowedSideStillRenders) {
    dr_bitmap_t* image = stage_.RenderMapImage(stage_.GetChunk(0), 16383, 5);
    ASSERT_NE(nullptr, image) << "16383 is within the limit";
    graphics_->DR_Graphics_ReleaseBitmap(image);
    graphics_->DR_Graphics_RemoveBitmapHandle(image);
    EXPECT_EQ(nullptr, stage_.RenderMapImage(stage_.GetChunk(0), 16384, 5));
}

}  // namespace
