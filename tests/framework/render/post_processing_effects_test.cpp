// The post-processing effects and the standard effect set against a fake graphics table that
// records the calls, and the screen filters' own arithmetic: downsampling sizes, the pixel grid
// factor and the noise jitter.
#include "framework/render/shader_effect_post_processing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/data/tags.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/screen_filters_builtin.h"
#include "framework/render/shader_effect_projected_ground.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

struct Call {
    std::string name;
    std::vector<float> values;
    const void* pointer = nullptr;
};
std::vector<Call> g_calls;
std::map<std::string, dr_shader_t> g_shaders;
const char* const kConstants[] = {"screen_dimensions", "texel_size", "blur_origin_strength_brightness",
                                  "texel_offset", "lookup_table_interpolation_factor"};

dr_shader_t* GetShader(const char* name) { return &g_shaders[name]; }
int PixelIndex(dr_shader_t*, const char* name) {
    for (int i = 0; i < 5; i++) {
        if (strcmp(kConstants[i], name) == 0) return i;
    }
    return -1;
}
int NoIndex(dr_shader_t*, const char*) { return -1; }
void SetPixelConstant(dr_shader_t*, int index, int count, const float* value) {
    g_calls.push_back({std::string("constant:") + kConstants[index], std::vector<float>(value, value + 4 * count)});
}
void SetShader(dr_shader_t* shader) { g_calls.push_back({"SetShader", {}, shader}); }
void SetTexture(int unit, dr_bitmap_t* bitmap) { g_calls.push_back({"SetTexture", {float(unit)}, bitmap}); }
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    g_calls.push_back({"DrawBitmapRS", {*x, *y, *angle, *scale}, bitmap});
}
void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    std::vector<float> values;
    for (int i = 0; i < 4; i++) values.insert(values.end(), {quad[i].x, quad[i].y, quad[i].u, quad[i].v});
    g_calls.push_back({"DrawBitmapQuad", values, bitmap});
}
dr_color_t GetColor() { return dr_color_t{1, 1, 1, 1}; }
float GetDepthDefault() { return 0.0f; }

std::vector<Call> CallsNamed(const std::string& name) {
    std::vector<Call> found;
    for (const Call& call : g_calls)
        if (call.name == name) found.push_back(call);
    return found;
}

class PostProcessingEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages();
        test_support::UseMemoryFiles(engine_);
        dr_graphics_api_t* g = engine_.Fake(&dr_api_t::graphics);
        g->DR_Graphics_GetShader = GetShader;
        g->DR_Graphics_GetShaderPixelConstantIndex = PixelIndex;
        g->DR_Graphics_GetShaderVertexConstantIndex = NoIndex;
        g->DR_Graphics_GetShaderUserParameter = [](dr_shader_t*, const char*) -> const char* { return nullptr; };
        g->DR_Graphics_SetShaderPixelConstant = SetPixelConstant;
        g->DR_Graphics_SetShader = SetShader;
        g->DR_Graphics_SetTexture = SetTexture;
        g->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        g->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        g->DR_Graphics_GetColor = GetColor;
        g->DR_Graphics_GetDepthDefault = GetDepthDefault;
        for (const char* id : {"FXAA", "RadialBlur", "ChromaticAberration", "ColorGrading"}) {
            Files()[std::string("shaders/standard/post-processing-") + id + ".xml"] = "<root/>";
        }
        saved_program_ = DRI_Program;
        memset(&program_, 0, sizeof program_);
        program_.parameters.reference_width = 1280;
        program_.parameters.reference_height = 720;
        DRI_Program = &program_;
        g_calls.clear();
    }
    void TearDown() override {
        DRI_Program = saved_program_;
        ShaderEffectRegistry::Instance().Shutdown();
        g_shaders.clear();
    }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }
    static dr_bitmap_t Bitmap(int width, int height, int texture_width, int texture_height) {
        dr_bitmap_t bitmap;
        memset(&bitmap, 0, sizeof bitmap);
        bitmap.width = width, bitmap.height = height;
        bitmap.texture_width = texture_width, bitmap.texture_height = texture_height;
        return bitmap;
    }

    test_support::TestEngine engine_;
    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
};

TEST_F(PostProcessingEffectTest, DrawBitmapCentresWithHalfAPixelForOddSizes) {
    ShaderEffectPostProcessingFXAA effect;
    const struct {
        int width, height;
        float x, y, scale, centre_x, centre_y;
    } cases[] = {{101, 50, 0, 0, 1, 51.0f, 25.0f}, {100, 51, 10, 20, 2, 110.0f, 71.5f}};
    for (const auto& c : cases) {
        g_calls.clear();
        dr_bitmap_t bitmap = Bitmap(c.width, c.height, 128, 64);
        effect.DrawBitmap(&bitmap, c.x, c.y, c.scale);
        const std::vector<Call> draws = CallsNamed("DrawBitmapRS");
        ASSERT_EQ(1u, draws.size());
        EXPECT_EQ(std::vector<float>({c.centre_x, c.centre_y, 0.0f, c.scale}), draws[0].values);
        // The texture's size, not the drawn one.
        EXPECT_EQ(std::vector<float>({128, 64, 0, 0}), CallsNamed("constant:screen_dimensions")[0].values);
    }
}

TEST_F(PostProcessingEffectTest, NullBitmapStillSetsTheConstantsAndBinds) {
    ShaderEffectPostProcessingRadialBlur effect;
    effect.origin_x = 0.25f, effect.strength = 0.5f;
    effect.DrawBitmap(nullptr, 0, 0, 1);
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.5f, 1.0f}),
              CallsNamed("constant:blur_origin_strength_brightness")[0].values);
    ASSERT_EQ(1u, CallsNamed("SetShader").size());
    EXPECT_EQ(effect.shader, CallsNamed("SetShader")[0].pointer);
    EXPECT_TRUE(CallsNamed("DrawBitmapRS").empty());
}

TEST_F(PostProcessingEffectTest, ChromaticOffsetIsMeasuredInReferencePixels) {
    ShaderEffectPostProcessingChromaticAberration effect;
    effect.offset_x = 2.0f, effect.offset_y = -7.2f;
    dr_bitmap_t bitmap = Bitmap(1280, 720, 2048, 1024);
    effect.DrawRectangle(&bitmap, 0, 0, 1280, 720);
    const std::vector<float> offset = CallsNamed("constant:texel_offset")[0].values;
    EXPECT_FLOAT_EQ(2.0f / 1280.0f, offset[0]);
    EXPECT_FLOAT_EQ(-0.01f, offset[1]);
    EXPECT_EQ(2048.0f, offset[2]);
    const std::vector<Call> quads = CallsNamed("DrawBitmapQuad");
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(std::vector<float>({0, 0, 0, 0, 1280, 0, 1, 0, 0, 720, 0, 1, 1280, 720, 1, 1}), quads[0].values);
}

TEST_F(PostProcessingEffectTest, ColorGradingBindsBothTablesBeforeTheShader) {
    ShaderEffectPostProcessingColorGrading effect;
    dr_bitmap_t a = Bitmap(256, 16, 256, 16), b = a, image = Bitmap(8, 8, 8, 8);
    effect.lookup_table_a = &a, effect.lookup_table_b = &b;
    effect.interpolation[1] = 0.75f;
    effect.DrawRectangle(&image, 0, 0, 8, 8);
    std::vector<std::string> order;
    for (const Call& call : g_calls) order.push_back(call.name + (call.name == "SetTexture" ? std::to_string(int(call.values[0])) : ""));
    EXPECT_EQ(std::vector<std::string>({"constant:lookup_table_interpolation_factor", "SetTexture1", "SetTexture2",
                                        "SetShader", "DrawBitmapQuad"}),
              order);
    EXPECT_EQ(&a, g_calls[1].pointer);
    EXPECT_EQ(&b, g_calls[2].pointer);
}

TEST_F(PostProcessingEffectTest, MissingShaderFileBindsTheDefaultShaderAndSetsNothing) {
    Files().erase("shaders/standard/post-processing-FXAA.xml");
    ShaderEffectPostProcessingFXAA effect;
    dr_bitmap_t bitmap = Bitmap(4, 4, 4, 4);
    effect.DrawRectangle(&bitmap, 0, 0, 4, 4);
    EXPECT_TRUE(CallsNamed("constant:screen_dimensions").empty());
    ASSERT_EQ(1u, CallsNamed("SetShader").size());
    EXPECT_EQ(nullptr, CallsNamed("SetShader")[0].pointer);
    EXPECT_EQ(1u, CallsNamed("DrawBitmapQuad").size());
}

TEST_F(PostProcessingEffectTest, StandardSetHoldsFourteenEffectsInOrderAndTagsTheTiles) {
    StandardShaderEffects::Load();
    const StandardShaderEffects& set = StandardShaderEffects::Get();
    const char* const names[StandardShaderEffects::kCount] = {
        "FXAA", "RadialBlur", "ChromaticAberration", "ColorGrading", "ClearDiffuseNormalsSpecular",
        "WriteDiffuseNormalsSpecular", "ProjectedGroundTextureLitDiffuse", "ProjectedGroundTextureLitDiffuseShadows",
        "ProjectedGroundTextureLitDiffuseNormalsSpecular", "ProjectedGroundTextureLitDiffuseNormalsSpecularShadows",
        "ProjectedGroundTileLitDiffuse", "ProjectedGroundTileLitDiffuseShadows",
        "ProjectedGroundTileLitDiffuseNormalsSpecular", "ProjectedGroundTileLitDiffuseNormalsSpecularShadows"};
    const int ground_tile = TagRegistry::GetTagById("GROUND_TILE");
    for (int i = 0; i < StandardShaderEffects::kCount; i++) {
        SCOPED_TRACE(names[i]);
        ShaderEffect* effect = set.At(i);
        ASSERT_NE(nullptr, effect);
        EXPECT_STREQ(names[i], effect->name.c_str());
        EXPECT_EQ(effect, ShaderEffectRegistry::Instance().FindEffect(names[i]));
        if (i >= 6) {
            auto* ground = static_cast<ShaderEffectModelSurfaceMaterial*>(effect);
            EXPECT_EQ(SHADER_EFFECT_SURFACE_MATERIAL, ground->kind);
            EXPECT_EQ(i >= 10 ? ground_tile : 0, ground->material_tag);
        }
    }
    // A tile effect shares its shader file with the texture effect of the same lighting.
    EXPECT_STREQ(set.ground_texture[3]->shader_file.c_str(), set.ground_tile[3]->shader_file.c_str());
    ShaderEffectRegistry::Instance().Shutdown();
    EXPECT_EQ(nullptr, set.At(0));
    EXPECT_EQ(nullptr, set.At(13));
}

TEST(ScreenFilterArithmeticTest, DownsamplingLevelSizes) {
    const struct {
        int width, height, next_width, next_height;
    } cases[] = {
        {1920, 1080, 1280, 720},  // one level at 720, the width scaled by 720 / 1080
        {3840, 2160, 1920, 1080},  // halved first above 1442 lines
        {1280, 1441, 639, 720},
        {100, 40000, 50, 8192},    // clamped
        {20000, 600, 8192, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        int w = 0, h = 0;
        screen_filter_drawing::NextLevelSize(c.width, c.height, &w, &h);
        EXPECT_EQ(c.next_width, w);
        EXPECT_EQ(c.next_height, h);
    }
}

TEST(ScreenFilterArithmeticTest, PixelGridFactorAndNoiseJitter) {
    const float sizes[][2] = {{1.0f, 1.0f}, {2.0f, 0.5f}, {0.25f, 4.0f}, {0.1f, 4.0f}, {-3.0f, 4.0f}, {NAN, 4.0f}};
    for (const auto& s : sizes) EXPECT_FLOAT_EQ(s[1], CobaltfernFilterPixelated::GridFactor(s[0])) << s[0];
    const struct {
        int32_t seed;
        float x, y, angle;
    } jitter[] = {{0, -0.5f, -0.055f, 0.0f}, {1, 0.035f, 0.48f, 0.0f}, {2, -0.43f, 0.015f, -1.5707964f},
                  {9999, -0.035f, 0.41f, -1.5707964f}};
    for (const auto& j : jitter) {
        SCOPED_TRACE(j.seed);
        float x = 0, y = 0, angle = 0;
        CobaltfernFilterNoise::Jitter(j.seed, &x, &y, &angle);
        EXPECT_NEAR(j.x, x, 1e-6f);
        EXPECT_NEAR(j.y, y, 1e-6f);
        EXPECT_FLOAT_EQ(j.angle, angle);
    }
}

}  // namespace
