// The screen filters and the filter chain on a headless 64 x 64 context with the standard
// post-processing effects from res/shaders/standard: the images they make are read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/data/file_system.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/screen_filters_builtin.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_post_processing.h"
#include "framework/screens/screen_manager.h"
#include "platform/linux/linux_options.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

const int kSize = 64;
using Frame = std::vector<unsigned char>;

// Records what the chain hands it; reads its input (or not) as it is told.
class ProbeFilter : public CobaltfernFilter {
public:
    explicit ProbeFilter(bool reads_input) : CobaltfernFilter(true), reads_input_(reads_input) {}
    const char* GetName() const override { return "Probe"; }
    bool RequiresInputTexture() const override { return reads_input_; }
    bool CoversTarget() const override { return false; }
    bool IsActive() const override { return true; }
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t*) override {
        targets.push_back(target);
        inputs.push_back(input);
    }
    std::vector<dr_bitmap_t*> targets, inputs;

private:
    bool reads_input_;
};

class ScreenFiltersGLTest : public test_support::RendererStartTest<kSize, kSize> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/screen-filters-gl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        user_root_ = pattern;
        saved_options_ = DRI_LinuxOptions;
        saved_configured_ = DRI_ConfiguredProgram;
        saved_program_ = DRI_Program;
        res_ = std::string(GLOOMKIN_SOURCE_DIR) + "/res";
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = user_root_.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
        memset(&program_, 0, sizeof program_);
        program_.parameters.width = program_.parameters.height = kSize;
        program_.parameters.reference_width = program_.parameters.reference_height = kSize;
        DRI_Program = &program_;
        engine_.With(&dr_api_t::fs, DRI_FillFileSystemTable);
        ASSERT_TRUE(DRI_InitFileSystem());
        DRI_InitUserDirectories();
        DR_FileSystem_AddSearchPath("res://", false);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kSize, kSize);
        manager.reference_width = manager.reference_height = kSize;
        manager.offset_x = manager.offset_y = 0.0f;
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        source_ = screen_filter_drawing::NamedTarget("test_stage_image", kSize, kSize);
        ASSERT_NE(nullptr, source_);
        test_support::ClearMessages();
    }
    void TearDown() override {
        CobaltfernFramework::Instance().screen_filters.Clear();
        for (CobaltfernFilter* filter : filters_) delete filter;
        // The named targets outlive the renderer; released, they hibernate and the next test's
        // renderer gives them new textures.
        for (const char* name : {"test_stage_image", "COLOR_TEMP_0", "COLOR_TEMP_1", "GLOW_LEVEL_0", "GLOW_0_5",
                                 "GLOW_0_25", "GLOW_0_125"}) {
            dr_bitmap_t* target = graphics_->DR_Graphics_GetBitmapWithCacheMode(name, DR_CACHE_LOOKUP_ONLY);
            for (int i = 0; target && target->references > 0 && i < 100000; i++) {
                graphics_->DR_Graphics_ReleaseBitmap(target);
            }
        }
        for (dr_bitmap_t& bitmap : textures_) DeleteTexture(&bitmap);
        ShaderEffectRegistry::Instance().Shutdown();
        RendererStartTest::TearDown();
        DRI_ShutdownFileSystem();
        DR_FileSystem_RemoveSearchPath("res://");
        DRI_LinuxOptions = saved_options_;
        DRI_ConfiguredProgram = saved_configured_;
        DRI_Program = saved_program_;
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ScreenManager::Instance().reference_width = 800;
        ScreenManager::Instance().reference_height = 600;
        std::string command = "rm -rf '" + user_root_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }

    // A filter owned by the test, reset to its defaults, appended to the chain.
    template <typename Filter>
    Filter* Chain(Filter* filter) {
        filters_.push_back(filter);
        filter->Reset();
        filter->enabled = true;
        CobaltfernFramework::Instance().screen_filters.Add(filter);
        return filter;
    }
    dr_bitmap_t* RunChain() { return CobaltfernFramework::Instance().ApplyScreenFilters(source_); }
    // Only the shaders a test draws with are translated: the registry's image effects (blur and
    // high pass) and one post-processing effect, put in its slot of the standard set.
    static void UseImageEffects() { ShaderEffectRegistry::Instance().Init(); }
    template <typename Effect>
    static void UseEffect(Effect*& slot) {
        slot = new Effect;
        ShaderEffectRegistry::Instance().Add(slot);
    }

    // A size x size texture of RGBA texels (rows from the top) uploaded straight to the renderer.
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
    // The stage image: the picture of the function (x, y) -> RGB.
    template <typename Picture>
    void PaintSource(Picture picture) {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < kSize; y++) {
            for (int x = 0; x < kSize; x++) {
                const auto c = picture(x, y);
                rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
            }
        }
        screen_filter_drawing::CopyToTarget(Texture(kSize, rgba), source_);
    }
    // The bitmap drawn over the whole screen, then the screen read back (rows from the top).
    Frame Show(dr_bitmap_t* bitmap) {
        graphics_->DR_Graphics_SetShader(nullptr);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        if (bitmap) screen_filter_drawing::DrawCopy(bitmap, kSize, kSize);
        return ReadScreen();
    }
    Frame ReadScreen() {
        graphics_->DR_Graphics_SyncRenderState();
        Frame bottom_up(kSize * kSize * 4, 7);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        Frame top_down(bottom_up.size());
        for (int y = 0; y < kSize; y++)
            memcpy(&top_down[y * kSize * 4], &bottom_up[(kSize - 1 - y) * kSize * 4], kSize * 4);
        return top_down;
    }
    static const unsigned char* At(const Frame& frame, int x, int y) { return &frame[(y * kSize + x) * 4]; }

    std::string res_, user_root_;
    LinuxOptions saved_options_;
    dr_program_t saved_configured_;
    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
    std::deque<dr_bitmap_t> textures_;
    std::vector<CobaltfernFilter*> filters_;
    dr_bitmap_t* source_ = nullptr;
};

using RGB = std::array<unsigned char, 3>;

TEST_F(ScreenFiltersGLTest, StandardShadersTranslateAndLoad) {
    StandardShaderEffects::Load();
    for (int i = 0; i < StandardShaderEffects::kCount; i++) {
        ShaderEffect* effect = StandardShaderEffects::Get().At(i);
        ASSERT_NE(nullptr, effect);
        SCOPED_TRACE(effect->name.c_str());
        ASSERT_NE(nullptr, effect->shader);
        EXPECT_TRUE(graphics_->DR_Graphics_IsShaderLoaded(effect->shader));
    }
    for (const auto& m : test_support::Messages())
        if (m.kind != test_support::MessageKind::kDebugPrint) ADD_FAILURE() << m.text;
}

TEST_F(ScreenFiltersGLTest, ReadingFiltersAlternateTemporariesAndOverlaysShareTheLastOne) {
    // An overlay first draws into a copy of the source; the next reader reads that copy.
    ProbeFilter* overlay = Chain(new ProbeFilter(false));
    ProbeFilter* first = Chain(new ProbeFilter(true));
    ProbeFilter* second = Chain(new ProbeFilter(true));
    ProbeFilter* last_overlay = Chain(new ProbeFilter(false));
    dr_bitmap_t* result = RunChain();
    dr_bitmap_t* temp0 = graphics_->DR_Graphics_GetBitmap("COLOR_TEMP_0");
    dr_bitmap_t* temp1 = graphics_->DR_Graphics_GetBitmap("COLOR_TEMP_1");
    ASSERT_NE(temp0, temp1);
    EXPECT_EQ(temp0, overlay->targets[0]);
    EXPECT_EQ(source_, overlay->inputs[0]);
    EXPECT_EQ(temp1, first->targets[0]);
    EXPECT_EQ(temp0, first->inputs[0]);
    EXPECT_EQ(temp0, second->targets[0]);
    EXPECT_EQ(temp1, second->inputs[0]);
    EXPECT_EQ(temp0, last_overlay->targets[0]);
    EXPECT_EQ(temp0, result);
    // A disabled filter is passed over; with nothing running the image stays the source.
    for (CobaltfernFilter* filter : filters_) filter->enabled = false;
    EXPECT_EQ(source_, RunChain());
}

TEST_F(ScreenFiltersGLTest, VignetteOnTheScreenCoversTheScreenAtItsOffset) {
    CobaltfernFilterVignette vignette;
    vignette.Reset();
    vignette.blend_mode = 1;
    static_cast<KeyValueBitmap*>(vignette.parameters.FindKeyValue("bm"))
        ->SetBitmap(Texture(4, std::vector<unsigned char>(64, 255)), "white");
    vignette.parameters.SetKeyValueColor("color", 1, 1, 1, 1);
    program_.parameters.width = program_.parameters.height = 48;
    ScreenManager::Instance().offset_x = ScreenManager::Instance().offset_y = 8;
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    vignette.Apply(nullptr, nullptr, nullptr);
    const Frame frame = ReadScreen();
    const struct {
        int x, y, value;
    } probes[] = {{8, 8, 255}, {55, 55, 255}, {32, 32, 255}, {7, 32, 0}, {32, 7, 0}, {56, 32, 0}, {32, 56, 0}};
    for (const auto& p : probes) EXPECT_EQ(p.value, At(frame, p.x, p.y)[0]) << p.x << "," << p.y;
    ScreenManager::Instance().offset_x = ScreenManager::Instance().offset_y = 0;
}

TEST_F(ScreenFiltersGLTest, BloomLightsTheSurroundingsOfAWhiteSquare) {
    UseImageEffects();
    PaintSource([](int x, int y) {
        const unsigned char v = x >= 28 && x < 36 && y >= 28 && y < 36 ? 255 : 0;
        return RGB{v, v, v};
    });
    Chain(new CobaltfernFilterBloom)->parameters.SetKeyValueFloat("alpha", 0.8f);
    const Frame frame = Show(RunChain());
    EXPECT_EQ(255, At(frame, 32, 32)[0]);
    EXPECT_GT(At(frame, 25, 32)[0], 8);  // three pixels out
    EXPECT_GT(At(frame, 32, 39)[1], 8);
    EXPECT_LT(At(frame, 2, 2)[0], 4);  // far away it stays dark
}

TEST_F(ScreenFiltersGLTest, EdgeBlurLeavesTheMiddleSharp) {
    UseImageEffects();
    PaintSource([](int x, int) {
        const unsigned char v = x % 2 ? 255 : 0;
        return RGB{v, v, v};
    });
    CobaltfernFilterBlur* blur = Chain(new CobaltfernFilterBlur);
    blur->parameters.SetKeyValueBoolean("edge_blur", true);
    // Both ranges 0: nothing is drawn over the copied input.
    blur->parameters.SetKeyValueFloat("edge_blur_range_top", 0.0f);
    blur->parameters.SetKeyValueFloat("edge_blur_range_bottom", 0.0f);
    Frame frame = Show(RunChain());
    for (int x = 20; x < 24; x++) EXPECT_EQ(x % 2 ? 255 : 0, At(frame, x, 0)[0]) << x;
    blur->parameters.SetKeyValueFloat("edge_blur_range_top", 0.25f);
    blur->parameters.SetKeyValueFloat("edge_blur_range_bottom", 0.25f);
    frame = Show(RunChain());
    for (int x = 20; x < 24; x++) {
        const int sharp = x % 2 ? 255 : 0;
        EXPECT_EQ(sharp, At(frame, x, 32)[0]) << x;  // the middle
        EXPECT_GT(std::abs(sharp - At(frame, x, 0)[0]), 30) << x;  // the blurred upper edge
        EXPECT_GT(std::abs(sharp - At(frame, x, kSize - 1)[0]), 30) << x;  // and the lower one
    }
}

TEST_F(ScreenFiltersGLTest, PixelatedMakesBlocksOfTheGridFactor) {
    PaintSource([](int x, int y) { return RGB{static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 4), 0}; });
    // "pixel_size" 2 on a 64-line reference: k = 0.5, the quarter target 8 x 8, blocks of 8.
    CobaltfernFilterPixelated* pixelated = Chain(new CobaltfernFilterPixelated);
    pixelated->parameters.SetKeyValueFloat("pixel_size", 2.0f);
    pixelated->Acquire();
    const Frame frame = Show(RunChain());
    for (int block = 0; block < 8; block++) {
        const unsigned char* corner = At(frame, block * 8, block * 8);
        const unsigned char* far_corner = At(frame, block * 8 + 7, block * 8 + 7);
        EXPECT_EQ(corner[0], far_corner[0]) << block;
        EXPECT_EQ(corner[1], far_corner[1]) << block;
    }
    EXPECT_NE(At(frame, 0, 0)[0], At(frame, 8, 0)[0]);
}

TEST_F(ScreenFiltersGLTest, FXAASoftensADiagonalEdgeOnly) {
    UseEffect(StandardShaderEffects::Get().fxaa);
    PaintSource([](int x, int y) {
        const unsigned char v = x > y ? 255 : 0;
        return RGB{v, v, v};
    });
    Chain(new CobaltfernFilterFXAA);
    const Frame frame = Show(RunChain());
    int softened = 0;
    for (int i = 8; i < 56; i++) {
        for (int d = -1; d <= 1; d++) {
            const int v = At(frame, i + d, i)[0];
            if (v > 16 && v < 240) softened++;
        }
    }
    EXPECT_GT(softened, 20);
    EXPECT_EQ(255, At(frame, 50, 10)[0]);
    EXPECT_EQ(0, At(frame, 10, 50)[0]);
}

TEST_F(ScreenFiltersGLTest, ColorGradingWithTheIdentityTableKeepsColoursAndWithoutATableDrawsNothing) {
    UseEffect(StandardShaderEffects::Get().color_grading);
    PaintSource([](int x, int y) {
        return RGB{static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 4),
                   static_cast<unsigned char>((x * 7 + y * 3) % 256)};
    });
    CobaltfernFilterColorGrading* grading = Chain(new CobaltfernFilterColorGrading);
    ASSERT_NE(nullptr, grading->parameters.GetKeyValueBitmap("lut_1", nullptr));
    Frame frame = Show(RunChain());
    int worst = 0;
    for (int y = 0; y < kSize; y += 3) {
        for (int x = 0; x < kSize; x += 3) {
            const int expected[3] = {x * 4, y * 4, (x * 7 + y * 3) % 256};
            for (int k = 0; k < 3; k++) {
                worst = std::max(worst, std::abs(expected[k] - At(frame, x, y)[k]));
            }
        }
    }
    EXPECT_LE(worst, 1);
    // Table B missing: the target keeps what it held.
    grading->parameters.SetKeyValueBitmap("lut_2", nullptr);
    std::vector<unsigned char> red;
    for (int i = 0; i < 16; i++) red.insert(red.end(), {255, 0, 0, 255});
    screen_filter_drawing::CopyToTarget(Texture(4, red),
                                        screen_filter_drawing::NamedTarget("COLOR_TEMP_1", kSize, kSize));
    frame = Show(RunChain());
    EXPECT_EQ(255, At(frame, 5, 5)[0]);
    EXPECT_EQ(0, At(frame, 5, 5)[1]);
}

TEST_F(ScreenFiltersGLTest, ChromaticAberrationAtHalfAlphaBlendsOverTheCopiedInput) {
    UseEffect(StandardShaderEffects::Get().chromatic_aberration);
    PaintSource([](int x, int) { return RGB{static_cast<unsigned char>(x < 32 ? 255 : 0), 0, 0}; });
    CobaltfernFilterChromaticAberration* aberration = Chain(new CobaltfernFilterChromaticAberration);
    aberration->parameters.SetKeyValueFloat2("pixel_offset", 8.0f, 0.0f);
    aberration->parameters.SetKeyValueString("blend_mode", "NORMAL");
    aberration->parameters.SetKeyValueFloat("alpha", 0.5f);
    EXPECT_FALSE(aberration->CoversTarget());
    Frame frame = Show(RunChain());
    // At x = 28 the red is read 8 pixels ahead, where there is none: half of the red remains.
    EXPECT_NEAR(128, At(frame, 28, 10)[0], 2);
    EXPECT_EQ(255, At(frame, 10, 10)[0]);
    aberration->parameters.SetKeyValueString("blend_mode", "REPLACE");
    aberration->parameters.SetKeyValueFloat("alpha", 1.0f);
    EXPECT_TRUE(aberration->CoversTarget());
    frame = Show(RunChain());
    EXPECT_EQ(0, At(frame, 28, 10)[0]);
}

TEST_F(ScreenFiltersGLTest, VignetteBitmapTakenBeforeTheFilterIsReported) {
    dr_bitmap_t* early = graphics_->DR_Graphics_LoadBitmap("post-processing/vignette.png", 4);
    ASSERT_NE(nullptr, early);
    graphics_->DR_Graphics_LoadBitmap("post-processing/vignette.png", 4);
    CobaltfernFilterVignette vignette;
    vignette.Reset();
    bool reported = false;
    for (const auto& m : test_support::Messages()) {
        reported |= m.text == "Vignette filter bitmap (post-processing/vignette.png) has been accessed before "
                              "registering filter. Don't do that.";
    }
    EXPECT_TRUE(reported);
    EXPECT_NE(nullptr, vignette.parameters.GetKeyValueBitmap("bm", nullptr));
    graphics_->DR_Graphics_ReleaseBitmap(early);
    graphics_->DR_Graphics_ReleaseBitmap(early);
}

}  // namespace
