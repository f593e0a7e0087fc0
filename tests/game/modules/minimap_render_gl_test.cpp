// The minimap's picture rendered on a headless GL context and read back: a 16 x 12 cell stage
// gives 240 x 180 targets showing its ground from above the right way round, the map render's
// hooks run, and the lights' shadows, the fog and the camera are as before afterwards; and the
// circle clip the minimap is drawn through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_image.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "tests/framework/stage/painted_stage_gl_fixture.h"
#include "tests/framework/ui/ui_gl_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"
#include "tests/support/project_files.h"

namespace minimap_render_gl_test {

const int kCellsX = 16, kCellsY = 12;
// The top-left block of cells painted red; the rest of the ground is blue.
const int kRedCellsX = 4, kRedCellsY = 3;

// Records the map render's hooks and whether the stage was marked for it.
class MapDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Map"; }
    void OnStageMapImageBegin(StageChunk* chunk) override {
        begun = chunk;
        flag_at_begin = chunk && chunk->stage->rendering_map_image;
        fog_at_begin = chunk && chunk->stage->fog.enabled;
    }
    void OnStageMapImageRendered(StageChunk* chunk, dr_bitmap_t* target) override {
        rendered = chunk;
        rendered_target = target;
    }
    StageChunk* begun = nullptr;
    StageChunk* rendered = nullptr;
    dr_bitmap_t* rendered_target = nullptr;
    bool flag_at_begin = false;
    bool fog_at_begin = true;
};

// The effect registry without its fallback pictures (nothing draws with them): loading them
// would hand the registry's asset list the engine's "AssetManager" mutex, which a later test's
// teardown of the engine's mutexes frees while the registry still holds it.
dr_bitmap_t* (*g_load_bitmap)(const char*, int) = nullptr;
dr_bitmap_t* LoadAllButFallbacks(const char* name, int cache_mode) {
    if (name && strncmp(name, "models/textures/", 16) == 0) return nullptr;
    return g_load_bitmap(name, cache_mode);
}
void InitEffectRegistry(dr_graphics_api_t* graphics) {
    g_load_bitmap = graphics->DR_Graphics_LoadBitmap;
    graphics->DR_Graphics_LoadBitmap = LoadAllButFallbacks;
    ShaderEffectRegistry::Instance().Init();
    graphics->DR_Graphics_LoadBitmap = g_load_bitmap;
}

class MinimapRenderGLTest : public stage_gl_test::PaintedStageGLTest<MapDelegate> {
protected:
    MinimapRenderGLTest() : PaintedStageGLTest("minimap-render-gl", kCellsX, kCellsY) {}

    void TearDown() override {
        ReleaseTarget(&minimap_.colour_target);
        ReleaseTarget(&minimap_.processing_target);
        PaintedStageGLTest::TearDown();
    }
    void InitEffectRegistry() override { minimap_render_gl_test::InitEffectRegistry(graphics_); }
    void DeleteTextures() override {
        ui_test::DeleteTestTexture(&red_);
        ui_test::DeleteTestTexture(&blue_);
    }
    void ReleaseTarget(dr_bitmap_t** target) {
        if (!*target) return;
        graphics_->DR_Graphics_ReleaseBitmap(*target);
        graphics_->DR_Graphics_RemoveBitmapHandle(*target);
        *target = nullptr;
    }
    void PaintGround() override {
        ui_test::UploadSolidTexture(&red_, "test-red", 220, 0, 0);
        ui_test::UploadSolidTexture(&blue_, "test-blue", 0, 0, 220);
        GroundTileType* red = GroundTileType::Create("test-red");
        GroundTileType* blue = GroundTileType::Create("test-blue");
        red->diffuse = &red_;
        blue->diffuse = &blue_;
        red->span_x = red->span_y = blue->span_x = blue->span_y = 1;
        const float white[4] = {1, 1, 1, 1};
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                stage_.SetGroundTile(x, y, x < kRedCellsX && y < kRedCellsY ? red : blue, 0.0f, 1.0f, white);
            }
        }
        stage_.chunks[0].RebuildTerrain();
    }
    SOLight* DirectionalLight(float shadow_intensity) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        SOLight* light = static_cast<SOLight*>(stage_.CreateStageObject(info));
        light->light_type = LIGHT_TYPE_DIRECTIONAL;
        light->shadow_intensity = shadow_intensity;
        stage_.FinishStageObjectCreation(light, false);
        return light;
    }

    dr_bitmap_t red_ = {}, blue_ = {};
    GloomkinGame game_;
    GloomkinModuleMinimap minimap_{&game_};
};

TEST_F(MinimapRenderGLTest, TheGroundIsSeenFromAboveAndTheStageIsPutBack) {
    SOLight* first = DirectionalLight(0.7f);
    SOLight* second = DirectionalLight(0.4f);
    SOLight* third = DirectionalLight(0.9f);
    SavedView view;
    ASSERT_NO_FATAL_FAILURE(FogStageAndSaveView(&view));

    minimap_.RenderStageMap(&stage_);

    dr_bitmap_t* colour = minimap_.colour_target;
    ASSERT_NE(nullptr, colour);
    ASSERT_NE(nullptr, minimap_.processing_target);
    EXPECT_STREQ("RT_CHUNK_MAP_COLORS", colour->name);
    EXPECT_STREQ("RT_FOR_PROCESSING", minimap_.processing_target->name);
    for (const dr_bitmap_t* target : {colour, minimap_.processing_target}) {
        EXPECT_EQ(240, target->width);
        EXPECT_EQ(180, target->height);
    }
    StageChunk* chunk = stage_.GetChunk(0);
    EXPECT_EQ(chunk, delegate_->begun);
    EXPECT_TRUE(delegate_->flag_at_begin);
    EXPECT_FALSE(delegate_->fog_at_begin);
    EXPECT_EQ(chunk, delegate_->rendered);
    EXPECT_EQ(colour, delegate_->rendered_target);

    // Red in the top-left 4 x 3 cells (60 x 45 pixels), blue everywhere else: the stage's x
    // runs across and its y down the picture.
    graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(colour);
    ASSERT_NE(nullptr, colour->pixels);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(colour->pixels);
    auto pixel = [&](int x, int y) { return bytes + (static_cast<size_t>(y) * colour->pixel_width + x) * 4; };
    const struct {
        int x, y;
        bool red;
    } kSamples[] = {{2, 2, true}, {57, 42, true}, {64, 2, false}, {2, 49, false},
                    {237, 2, false}, {2, 177, false}, {237, 177, false}, {120, 90, false}};
    for (const auto& s : kSamples) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        // The lit ground is brighter than its texture; which channel leads is what counts.
        const unsigned char* p = pixel(s.x, s.y);
        EXPECT_EQ(s.red, p[0] > 150 && p[2] < 60) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        EXPECT_EQ(!s.red, p[2] > 150 && p[0] < 60) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }

    ExpectFogAndViewBack(view);
    EXPECT_FLOAT_EQ(0.7f, first->shadow_intensity);
    EXPECT_FLOAT_EQ(0.4f, second->shadow_intensity);
    EXPECT_FLOAT_EQ(0.9f, third->shadow_intensity);
}

TEST_F(MinimapRenderGLTest, TheTargetsAreKeptForTheSameSizeAndMadeAgainForAnother) {
    minimap_.RenderStageMap(&stage_);
    dr_bitmap_t* colour = minimap_.colour_target;
    ASSERT_NE(nullptr, colour);
    minimap_.RenderStageMap(&stage_);
    EXPECT_EQ(colour, minimap_.colour_target) << "the same chunk size keeps the target";

    stage_.Initialize(20, 8, false, 2);
    minimap_.RenderStageMap(&stage_);
    ASSERT_NE(nullptr, minimap_.colour_target);
    EXPECT_EQ(300, minimap_.colour_target->width);
    EXPECT_EQ(120, minimap_.colour_target->height);
    EXPECT_EQ(300, minimap_.processing_target->width);
}

}  // namespace minimap_render_gl_test

namespace minimap_render_gl_test {

// The minimap's circle clip: what is drawn through "CircleClip" shows only inside the circle its
// "clip_circle" gives, in the coordinates of the drawing (before the world transform).
class CircleClipGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        files_.Open(engine_, "circle-clip-gl");
        if (HasFatalFailure()) return;
        InitEffectRegistry(graphics_);
        ui_test::UploadSolidTexture(&white_, "test-white", 255, 255, 255);
    }
    void TearDown() override {
        ui_test::DeleteTestTexture(&white_);
        ShaderEffectRegistry::Instance().Shutdown();
        UIGLTest::TearDown();
        files_.Close();
    }

    dr_bitmap_t white_ = {};
    test_support::ProjectFiles files_;
};

TEST_F(CircleClipGLTest, OnlyTheCircleAroundTheGivenCentreIsDrawn) {
    ShaderEffectUI* clip = ShaderEffectUI::FromEffect(ShaderEffectRegistry::Instance().GetUIShaderEffect("CircleClip"));
    ASSERT_NE(nullptr, clip);
    ASSERT_NE(nullptr, clip->shader);
    // An 80-pixel white square centred on the screen point (80, 60), drawn under a translation
    // of (50, 40); the circle of radius 30 is given from the translation too.
    const dr_matrix4_t moved = {{1, 0, 0, 50, 0, 1, 0, 40, 0, 0, 1, 0, 0, 0, 0, 1}};
    const float circle[4] = {30.0f, 20.0f, 30.0f, 0.0f};
    clip->SetUserConstant("clip_circle", circle);
    clip->SetFrameConstants();
    graphics_->DR_Graphics_PushWorldTransform(&moved);
    clip->Bind();
    const float x = 30.0f, y = 20.0f, angle = 0.0f, scale = 20.0f;
    graphics_->DR_Graphics_DrawBitmapRS(&white_, &x, &y, &angle, &scale);
    graphics_->DR_Graphics_SetShader(nullptr);
    graphics_->DR_Graphics_PopWorldTransform();
    const std::vector<unsigned char> frame = ReadFrame();
    const struct {
        int x, y;
        bool lit;
    } kSamples[] = {{80, 60, true}, {105, 60, true}, {80, 35, true}, {58, 78, true},
                    {115, 60, false}, {80, 92, false}, {45, 25, false}, {115, 95, false}};
    for (const auto& s : kSamples) {
        const unsigned char* p = Pixel(frame, s.x, s.y);
        EXPECT_EQ(s.lit, p[0] > 200 && p[1] > 200 && p[2] > 200)
            << s.x << "," << s.y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

}  // namespace minimap_render_gl_test
