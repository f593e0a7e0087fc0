// The stage map image rendered on a headless GL context and read back: a one-chunk stage's
// ground seen whole from straight above, the fog and the active camera as before, and the
// saved image read again through the bitmap loader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_edit.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "framework/flow/cobaltfern_delegate.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/cameras/so_camera.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_surface.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "platform/linux/linux_options.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"
#include "tests/support/stage_object_pools.h"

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

class StageMapImageGLTest : public test_support::RendererStartTest<64, 48> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/stage-map-image-gl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        user_root_ = pattern;
        saved_options_ = DRI_LinuxOptions;
        res_ = std::string(GLOOMKIN_SOURCE_DIR) + "/res";
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = user_root_.c_str();
        engine_.With(&dr_api_t::fs, DRI_FillFileSystemTable);
        ASSERT_TRUE(DRI_InitFileSystem());
        DR_FileSystem_AddSearchPath("res://", false);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        graphics_->DR_Graphics_SaveBitmap = SaveUnderUser;
        g_saved.clear();
        program_ = dr_program_t{};
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        DRI_Program = &program_;
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        delegate_ = new MapDelegate();
        framework.AddDelegate(delegate_);
        for (EngineSetting setting : {SETTING_rendering_enabled, SETTING_draw_ground, SETTING_draw_actors}) {
            Set(setting, settings_.SetKeyValueBoolean(GetEngineSettingKey(setting), true));
        }
        stage_.Initialize(kCellsX, kCellsY, false, 2);
        stage_.SetOwnerThread();
        stage_.filename.Assign("res://stages/level.xml");
        framework.main_stage = &stage_;
        AddLitEffect();
        if (HasFatalFailure()) return;
        PaintGround();
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.main_stage = nullptr;
        stage_.Free();
        GroundTileType::DeleteAll();
        for (EngineSetting setting : overridden_) framework.setting_handles[setting] = nullptr;
        framework.DeleteDelegates();
        ShaderEffectRegistry::Instance().Shutdown();
        ui_test::DeleteTestTexture(&texture_);
        g_saved.clear();
        DRI_Program = nullptr;
        RendererStartTest::TearDown();
        DRI_ShutdownFileSystem();
        DR_FileSystem_RemoveSearchPath("res://");
        DRI_LinuxOptions = saved_options_;
        const std::string command = "rm -rf '" + user_root_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    void Set(EngineSetting setting, KeyValue* value) {
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }
    void AddLitEffect() {
        ShaderEffectRegistry::Instance().Init();
        ShaderEffect* effect = new ShaderEffectModelSurfaceMaterial("Lit", "shaders/material-Lit.xml");
        ShaderEffectRegistry::Instance().Add(effect);
        ASSERT_NE(nullptr, effect->shader);
    }
    // Every cell gets a tile whose texture is blue 200 in every texel.
    void PaintGround() {
        ui_test::UploadTestTexture(&texture_, "test-ground");
        GroundTileType* tile = GroundTileType::Create("test-ground");
        tile->diffuse = &texture_;
        tile->span_x = tile->span_y = 1;
        const float white[4] = {1, 1, 1, 1};
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) stage_.SetGroundTile(x, y, tile, 0.0f, 1.0f, white);
        }
        stage_.chunks[0].RebuildTerrain();
    }
    // The blue byte of the pixel (top row first, RGBA bytes).
    static int Blue(const dr_bitmap_t* bitmap, int x, int y) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(bitmap->pixels);
        return bytes[(static_cast<size_t>(y) * bitmap->pixel_width + x) * 4 + 2];
    }

    MapDelegate* delegate_ = nullptr;
    std::string res_, user_root_;
    LinuxOptions saved_options_;
    dr_bitmap_t texture_ = {};
    dr_program_t program_{};
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
    Stage stage_;
};

TEST_F(StageMapImageGLTest, TheWholeGroundIsSeenFromAboveAndFogAndCameraComeBack) {
    StageFog fog;
    fog.enabled = true;
    fog.range_start = 100.0f;
    fog.range_end = 900.0f;
    stage_.SetFog(fog);
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(nullptr, camera);
    const vec3_t position = camera->GetPosition();
    float rotation[4], projection[16];
    memcpy(rotation, camera->rotation, sizeof rotation);
    memcpy(projection, camera->projection_matrix, sizeof projection);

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

    EXPECT_FALSE(stage_.rendering_map_image);
    EXPECT_TRUE(stage_.fog.enabled);
    EXPECT_FLOAT_EQ(100.0f, stage_.fog.range_start);
    EXPECT_FLOAT_EQ(900.0f, stage_.fog.range_end);
    EXPECT_EQ(camera, stage_.active_camera);
    EXPECT_EQ(CAMERA_PROJECTION_PERSPECTIVE, camera->projection_type);
    const vec3_t after = camera->GetPosition();
    EXPECT_FLOAT_EQ(position.x, after.x);
    EXPECT_FLOAT_EQ(position.y, after.y);
    EXPECT_FLOAT_EQ(position.z, after.z);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(rotation[i], camera->rotation[i]) << i;
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(projection[i], camera->projection_matrix[i]) << i;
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
    EXPECT_NEAR(200, Blue(loaded, 48, 30), 25) << "the ground, through the lossy file";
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
