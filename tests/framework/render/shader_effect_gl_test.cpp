// The effects' shaders from res/shaders translated and run on a headless 64 x 64 context, their
// results read back: every shader loads, the blur spreads a white pixel evenly, the colour
// effect recolours, and model surfaces drawn through the material buckets are lit as expected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/stage/objects/material_bucket_set.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_surface.h"
#include "framework/render/shader_effect_image.h"
#include "framework/screens/screen_manager.h"
#include "platform/linux/linux_options.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/gl_read_back.h"

namespace {

const int kSize = 64;

class ShaderEffectGLTest : public test_support::RendererStartTest<kSize, kSize> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/shader-effect-gl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        user_root_ = pattern;
        saved_options_ = DRI_LinuxOptions;
        saved_program_ = DRI_ConfiguredProgram;
        res_ = std::string(GLOOMKIN_SOURCE_DIR) + "/res";
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = user_root_.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
        engine_.With(&dr_api_t::fs, DRI_FillFileSystemTable);
        ASSERT_TRUE(DRI_InitFileSystem());
        DRI_InitUserDirectories();
        DR_FileSystem_AddSearchPath("res://", false);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kSize, kSize);
        manager.offset_x = manager.offset_y = 0.0f;
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        test_support::ClearMessages();
    }
    void TearDown() override {
        for (dr_bitmap_t& bitmap : textures_) DeleteTexture(&bitmap);
        ShaderEffectRegistry::Instance().Shutdown();
        RendererStartTest::TearDown();
        DRI_ShutdownFileSystem();
        DR_FileSystem_RemoveSearchPath("res://");
        DRI_LinuxOptions = saved_options_;
        DRI_ConfiguredProgram = saved_program_;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        std::string command = "rm -rf '" + user_root_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }

    // A size x size texture of the given RGBA texels (row by row from the top), uploaded
    // straight to the renderer.
    dr_bitmap_t* Texture(int size, const std::vector<unsigned char>& rgba) {
        textures_.emplace_back();
        dr_bitmap_t* bitmap = &textures_.back();
        memset(bitmap, 0, sizeof *bitmap);
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        bitmap->width = bitmap->pixel_width = size;
        bitmap->height = bitmap->pixel_height = size;
        bitmap->format = 7;
        bitmap->type = 1;
        bitmap->depth = 1;
        bitmap->state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        bitmap->texture = gl->CreateTexture(1, 7, size, size, &levels, &extent);
        gl->UploadTexture(bitmap->texture, 7, extent.width, extent.height, 1, 1, rgba.data(), false);
        bitmap->has_texture = 1;
        bitmap->texture_width = extent.width;
        bitmap->texture_height = extent.height;
        const float source[4] = {0, 0, extent.u_max, static_cast<float>(size) / extent.height};
        for (int k = 0; k < 4; k++) bitmap->source[k] = source[k];
        return bitmap;
    }
    static void DeleteTexture(dr_bitmap_t* bitmap) {
        if (!bitmap->texture) return;
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        DRI_UnbindTexture(bitmap->texture);
        gl->DetachTexture(bitmap->texture);
        gl->DeleteTexture(bitmap->texture);
        bitmap->texture = nullptr;
    }

    std::vector<unsigned char> ReadFrame() {
        graphics_->DR_Graphics_SyncRenderState();
        return test_support::ReadPixelsTopDown(kSize, kSize);
    }
    static const unsigned char* Pixel(const std::vector<unsigned char>& frame, int x, int y) {
        return &frame[(y * kSize + x) * 4];
    }
    static std::vector<std::string> ErrorLines() {
        std::vector<std::string> lines;
        for (const auto& m : test_support::Messages())
            if (m.kind != test_support::MessageKind::kDebugPrint && m.level <= 1) lines.push_back(m.text);
        return lines;
    }

    std::string res_, user_root_;
    LinuxOptions saved_options_;
    dr_program_t saved_program_;
    std::deque<dr_bitmap_t> textures_;
};

TEST_F(ShaderEffectGLTest, EveryEffectShaderTranslatesAndLoads) {
    const char* const files[] = {"shaders/gaussian-blur.xml", "shaders/high-pass.xml",
                                 "shaders/hue-saturation-brightness.xml", "shaders/distance-field-Outline.xml",
                                 "shaders/distance-field-Shadow.xml", "shaders/material-Unlit.xml",
                                 "shaders/material-Lit.xml", "shaders/material-LitSkinned.xml",
                                 "shaders/material-LitShadows.xml", "shaders/material-Billboard.xml",
                                 "shaders/material-Particle.xml", "shaders/material-Decal.xml",
                                 "shaders/depth-material-Static.xml", "shaders/depth-material-Skinned.xml",
                                 "shaders/ui-CircleClip.xml"};
    test_support::LogCapture log;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        dr_shader_t* shader = graphics_->DR_Graphics_GetShader(file);
        ASSERT_NE(nullptr, shader);
        EXPECT_TRUE(graphics_->DR_Graphics_IsShaderLoaded(shader));
    }
    EXPECT_EQ(std::vector<std::string>(), log.Lines());
}

}  // namespace

namespace {

std::vector<unsigned char> Solid(int size, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < size * size; i++) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

TEST_F(ShaderEffectGLTest, HueSaturationBrightnessRecolours) {
    ShaderEffectRegistry::Instance().Init();
    ShaderEffectHueSaturationBrightness* effect = ShaderEffectRegistry::Instance().hue_saturation_brightness;
    ASSERT_NE(nullptr, effect);
    ASSERT_NE(nullptr, effect->shader);
    dr_bitmap_t* source = Texture(4, Solid(4, 200, 100, 50));
    const struct {
        float hue, saturation, brightness;
        int r, g, b;
    } cases[] = {{1, 1, 1, 200, 100, 50}, {1, 1, 0.5f, 100, 50, 25}, {1, 0, 1, 124, 124, 124}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saturation + c.brightness);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        effect->values[0] = c.hue, effect->values[1] = c.saturation, effect->values[2] = c.brightness;
        effect->DrawRectangle(source, 8, 8, 16, 16);
        graphics_->DR_Graphics_SetShader(nullptr);
        const std::vector<unsigned char> frame = ReadFrame();
        const unsigned char* inside = Pixel(frame, 16, 16);
        EXPECT_NEAR(c.r, inside[0], 1);
        EXPECT_NEAR(c.g, inside[1], 1);
        EXPECT_NEAR(c.b, inside[2], 1);
        EXPECT_EQ(0, Pixel(frame, 30, 30)[0]);
    }
}

TEST_F(ShaderEffectGLTest, BlurredWhitePixelStaysCentredAndSpreadsBothWays) {
    ShaderEffectRegistry::Instance().Init();
    ShaderEffectGaussianBlur* blur = ShaderEffectRegistry::Instance().gaussian_blur;
    ASSERT_NE(nullptr, blur);
    ASSERT_NE(nullptr, blur->shader);
    const int size = 17, centre = 8;
    std::vector<unsigned char> rgba = Solid(size, 0, 0, 0);
    for (int k = 0; k < 3; k++) rgba[(centre * size + centre) * 4 + k] = 255;
    blur->DrawBlurred(Texture(size, rgba), 20, 20, size, size, 1.0f, 0.0f);
    graphics_->DR_Graphics_SetShader(nullptr);
    const std::vector<unsigned char> frame = ReadFrame();
    const int cx = 20 + centre, cy = 20 + centre;
    // The centre keeps the centre tap's share on both axes: (0.18703534 + 0.1179519)^2.
    EXPECT_NEAR(24, Pixel(frame, cx, cy)[0], 1);
    for (int d = 1; d <= 3; d++) {
        SCOPED_TRACE(d);
        const int at[4][2] = {{cx - d, cy}, {cx + d, cy}, {cx, cy - d}, {cx, cy + d}};
        for (const auto& p : at) {
            EXPECT_GT(Pixel(frame, p[0], p[1])[0], 0);
            EXPECT_LT(Pixel(frame, p[0], p[1])[0], 24);
        }
    }
    EXPECT_EQ(0, Pixel(frame, cx - 12, cy)[0]);  // outside the drawn rectangle
}

// Both sides of the spot, along both axes, get the same share at the same distance.
TEST_F(ShaderEffectGLTest, BlurredWhitePixelSpreadsEvenly) {
    ShaderEffectRegistry::Instance().Init();
    ShaderEffectGaussianBlur* blur = ShaderEffectRegistry::Instance().gaussian_blur;
    ASSERT_NE(nullptr, blur);
    ASSERT_NE(nullptr, blur->shader);
    const int size = 17, centre = 8;
    std::vector<unsigned char> rgba = Solid(size, 0, 0, 0);
    for (int k = 0; k < 3; k++) rgba[(centre * size + centre) * 4 + k] = 255;
    dr_bitmap_t* source = Texture(size, rgba);
    blur->DrawBlurred(source, 20, 20, size, size, 1.0f, 0.0f);
    graphics_->DR_Graphics_SetShader(nullptr);
    const std::vector<unsigned char> frame = ReadFrame();
    const int cx = 20 + centre, cy = 20 + centre;
    const int middle = Pixel(frame, cx, cy)[0];
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
    for (int d = 1; d <= 3; d++) {
        SCOPED_TRACE(d);
        const int left = Pixel(frame, cx - d, cy)[0], right = Pixel(frame, cx + d, cy)[0];
        const int up = Pixel(frame, cx, cy - d)[0], down = Pixel(frame, cx, cy + d)[0];
        EXPECT_GT(left, 0);
        EXPECT_NEAR(left, right, 1);
        EXPECT_NEAR(up, down, 1);
        EXPECT_NEAR(left, up, 1);
        EXPECT_LE(left, middle);
    }
}

}  // namespace

namespace {

// A cube of side 2 around the origin, drawn with an orthographic camera looking along +z over
// x and y in -2..2 (the front face, z = -1, faces the camera), through a MaterialBucketSet.
class CubeGLTest : public ShaderEffectGLTest {
protected:
    void SetUp() override {
        ShaderEffectGLTest::SetUp();
        if (HasFatalFailure()) return;
        ShaderEffectRegistry::Instance().Init();
        white_ = Texture(4, Solid(4, 255, 255, 255));
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        graphics_->DR_Graphics_Clear(0, 0, 0, 1, 1);
        const dr_matrix4_t projection = {{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0.05f, 0.5f, 0, 0, 0, 1}};
        const dr_matrix4_t identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        graphics_->DR_Graphics_PushProjectionTransform(&projection);
        graphics_->DR_Graphics_PushViewTransform(&identity);
        graphics_->DR_Graphics_SetRenderState(2, 1);  // depth test
        graphics_->DR_Graphics_SetRenderState(4, 1);  // depth writes
    }
    void TearDown() override {
        graphics_->DR_Graphics_SetShader(nullptr);
        graphics_->DR_Graphics_PopViewTransform();
        graphics_->DR_Graphics_PopProjectionTransform();
        instance_.reset();
        pose_.reset();
        model_.reset();
        ShaderEffectGLTest::TearDown();
    }

    // A skinned cube has `bones` bones, every one at rest at the origin, and its vertices on the
    // last.
    void BuildCube(bool skinned, int bones = 1) {
        model_.reset(new Model("cube"));
        material_ = new ModelSurfaceMaterial;
        material_->Init();
        material_->name = "cube";
        material_->pass = 1;
        material_->blend_mode = 3;
        material_->textures[1].bitmap = white_;
        material_->two_sided = true;  // the depth test keeps the nearest faces
        model_->AddMaterial(material_);
        ModelSurface* surface = new ModelSurface;
        surface->material = material_;
        model_->AddSurface(surface);
        surface->Allocate(24, 36);
        const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
        for (int f = 0; f < 6; f++) {
            const float* n = normals[f];
            // Two axes across the face.
            const float a[3] = {n[0] != 0 ? 0.0f : 1.0f, n[0] != 0 ? 1.0f : 0.0f, 0.0f};
            const float b[3] = {0.0f, n[2] != 0 ? 1.0f : 0.0f, n[2] != 0 ? 0.0f : 1.0f};
            for (int c = 0; c < 4; c++) {
                const float sa = (c & 1) ? 1.0f : -1.0f, sb = (c & 2) ? 1.0f : -1.0f;
                const int v = f * 4 + c;
                for (int k = 0; k < 3; k++) {
                    surface->positions[3 * v + k] = n[k] + sa * a[k] + sb * b[k];
                    surface->normals[3 * v + k] = n[k];
                }
                surface->texture_coordinates[2 * v] = (c & 1) ? 1.0f : 0.0f;
                surface->texture_coordinates[2 * v + 1] = (c & 2) ? 1.0f : 0.0f;
                surface->colors[v] = 0xFFFFFFFFu;
            }
            const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
            for (int k = 0; k < 6; k++) surface->indices[f * 6 + k] = (uint16_t)(f * 4 + order[k]);
        }
        if (skinned) {
            model_->skeleton = new Skeleton("cube");
            SkeletonBone* root = new SkeletonBone;
            root->name = "root";
            for (int k = 0; k < 4; k++) root->rest[5 * k] = root->inverse_rest[5 * k] = 1.0f;
            model_->skeleton->bones.Add(root);
            for (int b = 1; b < bones; b++) {
                SkeletonBone* bone = new SkeletonBone;
                bone->name = String::Format("bone%d", b);
                bone->parent_name = "root";
                for (int k = 0; k < 4; k++) bone->rest[5 * k] = bone->inverse_rest[5 * k] = 1.0f;
                model_->skeleton->bones.Add(bone);
            }
            model_->skeleton->ResolveParents();
            surface->vertex_weights = static_cast<VertexWeight*>(malloc(24 * sizeof(VertexWeight)));
            for (int v = 0; v < 24; v++)
                surface->vertex_weights[v] = VertexWeight{(uint16_t)(bones - 1), (uint16_t)v, 1.0f};
            surface->vertex_weight_count = 24;
            surface->unskinned = 0;
            pose_.reset(SkeletonPose::Create(model_->skeleton));
        }
        model_->UpdateMaterialShaderEffects();
        model_->loaded = 1;
        model_->references = 1;
        instance_.reset(new ModelInstance);
        instance_->Init(model_.get(), pose_.get());
    }
    // Every record drawn with the named effect, through pass 1 of a bucket set.
    void DrawWith(const char* effect_name) {
        // The bare "res://" search path lists no folder, so the effects are made here rather
        // than found by the registry's scan.
        const std::string file = std::string("shaders/material-") + effect_name + ".xml";
        ShaderEffect* effect = new ShaderEffectModelSurfaceMaterial(effect_name, file.c_str());
        ShaderEffectRegistry::Instance().Add(effect);
        ASSERT_NE(nullptr, effect->shader);
        for (int i = 0; i < instance_->record_count; i++) {
            ModelInstanceRecord& record = instance_->records[i];
            record.effect = effect;
            record.vertex_buffer =
                model_->GetVertexBufferForVertexFormat(record.surface, effect->shader->vertex_format);
            ASSERT_NE(nullptr, record.vertex_buffer);
        }
        MaterialBucketSet buckets;
        buckets.AddModelInstance(instance_.get());
        buckets.Draw(1);
        graphics_->DR_Graphics_SetShader(nullptr);
    }
    const unsigned char* Centre() {
        frame_ = ReadFrame();
        return Pixel(frame_, kSize / 2, kSize / 2);
    }

    dr_bitmap_t* white_ = nullptr;
    ModelSurfaceMaterial* material_ = nullptr;
    std::unique_ptr<Model> model_;
    std::unique_ptr<SkeletonPose> pose_;
    std::unique_ptr<ModelInstance> instance_;
    std::vector<unsigned char> frame_;
};

TEST_F(CubeGLTest, UnlitCubeShowsItsMaterialColour) {
    BuildCube(false);
    instance_->records[0].color[0] = 1.0f, instance_->records[0].color[1] = 0.5f, instance_->records[0].color[2] = 0.0f;
    DrawWith("Unlit");
    const unsigned char* centre = Centre();
    EXPECT_NEAR(255, centre[0], 1);
    EXPECT_NEAR(127, centre[1], 1);
    EXPECT_NEAR(0, centre[2], 1);
    EXPECT_EQ(0, Pixel(frame_, 2, 2)[0]);  // outside the cube
}

TEST_F(CubeGLTest, PointLightLightsTheFrontFaceByDistance) {
    BuildCube(false);
    StageLightSet& lights = instance_->lighting;
    lights.point_count = 1;
    const float position_radius[4] = {0, 0, -5, 100}, color[4] = {1, 1, 1, 1};
    memcpy(lights.point[0].position_radius, position_radius, sizeof position_radius);
    memcpy(lights.point[0].color, color, sizeof color);
    DrawWith("Lit");
    // Four units from the light at the face's centre: 1 - 4 / 100 of full light.
    const unsigned char* centre = Centre();
    EXPECT_NEAR(245, centre[0], 1);
    EXPECT_NEAR(245, centre[2], 1);
}

TEST_F(CubeGLTest, EachPointLightUpToEightAddsItsShare) {
    // Dim lights four units from the face's centre, each a tenth of full light there less
    // 4 / 100 for the distance, so that the sum stays below white: every light counts, the
    // last slot too, and none more.
    const struct {
        int count;
        float expected;
    } cases[] = {{0, 0.0f}, {1, 24.5f}, {3, 73.4f}, {8, 195.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        BuildCube(false);
        graphics_->DR_Graphics_Clear(0, 0, 0, 1, 1);
        StageLightSet& lights = instance_->lighting;
        lights.point_count = c.count;
        for (int i = 0; i < c.count; i++) {
            const float position_radius[4] = {0, 0, -5, 100}, color[4] = {0.1f, 0.1f, 0.1f, 1};
            memcpy(lights.point[i].position_radius, position_radius, sizeof position_radius);
            memcpy(lights.point[i].color, color, sizeof color);
        }
        DrawWith("Lit");
        EXPECT_NEAR(c.expected, Centre()[0], 1.5f);
    }
}

TEST_F(CubeGLTest, ShadowMappedDirectionalLightIsBlockedWhereTheMapIsNearer) {
    BuildCube(false);
    // The shadow matrix maps the cube's x, y in -2..2 over the map; depth z * 0.05 + 0.5.
    const float shadow_matrix[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.05f, 0.5f, 0, 0, 0, 1};
    const struct {
        unsigned char stored;
        int expected;
    } cases[] = {{255, 255}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        graphics_->DR_Graphics_Clear(0, 0, 0, 1, 1);
        dr_bitmap_t* map = Texture(4, Solid(4, c.stored, c.stored, c.stored));
        StageLightSet& lights = instance_->lighting;
        lights.directional_count = 1;
        const float direction[3] = {0, 0, -1}, color[4] = {1, 1, 1, 1};
        memcpy(lights.directional[0].direction, direction, sizeof direction);
        memcpy(lights.directional[0].color, color, sizeof color);
        memcpy(lights.directional[0].shadow_view_projection, shadow_matrix, sizeof shadow_matrix);
        lights.directional[0].shadow_map = map;
        DrawWith("LitShadows");
        EXPECT_NEAR(c.expected, Centre()[0], 1);
        ShaderEffectRegistry::Instance().ForgetGlobalTexture(map);
    }
}

TEST_F(CubeGLTest, SkinnedCubeFollowsItsBone) {
    // The cube's vertices on the only bone, and on the last of three (an index other than 0
    // reaches the shader's bone array through the vertex's bone indices).
    for (int bones : {1, 3}) {
        SCOPED_TRACE(bones);
        graphics_->DR_Graphics_Clear(0, 0, 0, 1, 1);
        BuildCube(true, bones);
        // The bone moves the cube one unit right: the centre column is now its left edge region.
        float moved[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(pose_->bones[bones - 1]->skinning_matrix, moved, sizeof moved);
        StageLightSet& lights = instance_->lighting;
        const float ambient[4] = {1, 1, 1, 1};
        memcpy(lights.ambient, ambient, sizeof ambient);
        DrawWith("LitSkinned");
        frame_ = ReadFrame();
        // x in -2..2 over 64 pixels: the cube now covers x 0..2, pixels 32..63.
        EXPECT_NEAR(255, Pixel(frame_, 48, 32)[0], 1);
        EXPECT_EQ(0, Pixel(frame_, 12, 32)[0]);
    }
}

}  // namespace
