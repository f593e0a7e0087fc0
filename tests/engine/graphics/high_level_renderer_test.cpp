// The renderer core on a real headless context: clears, render targets, the scissor's flip,
// the blend table and the render states read back through GL, the default projection and the
// transform constants.
#include "engine/graphics/renderer/high_level_renderer.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/shader_compiler/shader_description.h"
#include "tests/engine/graphics/gl_test_context.h"

namespace {

const int kSize = 32;

class HighLevelRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }
    void SetUp() override {
        ASSERT_TRUE(opened_) << SDL_GetError();
        DRI_Engine.autoscale = false;
        DRI_Engine.autoscale_scale_x = DRI_Engine.autoscale_scale_y = 1.0f;
        DRI_Engine.autoscale_offset_x = DRI_Engine.autoscale_offset_y = 0.0f;
        DRI_Engine.overlay_zoom = 1.0f;
        backend_ = std::make_unique<RendererImplementation>(&context_, kSize, kSize);
        ASSERT_TRUE(backend_->InitGL());
        renderer_ = std::make_unique<HighLevelRenderer>(backend_.get());
        renderer_->InitBuiltIns();
        renderer_->ApplyFrameDefaults();
    }
    void TearDown() override {
        backend_->BindFramebuffer(0);
        for (dr_bitmap_t& bitmap : bitmaps_) backend_->DeleteTexture(bitmap.texture);
        DRI_Engine.autoscale = false;
        DRI_Engine.autoscale_scale_x = DRI_Engine.autoscale_scale_y = 1.0f;
        DRI_Engine.autoscale_offset_x = DRI_Engine.autoscale_offset_y = 0.0f;
    }

    // A 2D RGBA bitmap with its texture on the GPU; the record lives until the test ends.
    dr_bitmap_t* Target(int width, int height) {
        bitmaps_.push_back(dr_bitmap_t{});
        dr_bitmap_t* bitmap = &bitmaps_.back();
        bitmap->width = width;
        bitmap->height = height;
        bitmap->format = 7;
        bitmap->type = 1;
        bitmap->pixel_width = width;
        bitmap->pixel_height = height;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        bitmap->texture = backend_->CreateTexture(1, 7, width, height, &levels, &extent);
        bitmap->levels = (int16_t)levels;
        bitmap->texture_width = extent.width;
        bitmap->texture_height = extent.height;
        return bitmap;
    }

    static dr_render_target_set_t Set(dr_bitmap_t* color0) {
        dr_render_target_set_t set = {};
        set.color[0] = color0;
        return set;
    }

    // The pixels of the bound framebuffer, rows bottom to top.
    static std::vector<unsigned char> ReadPixels(int width, int height) {
        std::vector<unsigned char> pixels(width * height * 4, 7);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestGLContext context_;
    std::unique_ptr<RendererImplementation> backend_;
    std::unique_ptr<HighLevelRenderer> renderer_;
    std::vector<dr_bitmap_t> bitmaps_ = std::vector<dr_bitmap_t>();
};
test_support::OffscreenGL HighLevelRendererTest::gl_;
bool HighLevelRendererTest::opened_ = false;

TEST_F(HighLevelRendererTest, ClearRGBReadsBack) {
    bitmaps_.reserve(4);
    struct Case {
        float red, green, blue;
        bool in_target;
    } cases[] = {
        {1, 0, 0, false}, {0, 1, 0, false}, {0.25f, 0.5f, 0.75f, false}, {0, 0, 0, false},
        {0, 0, 1, true},  {0.5f, 0.25f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) +
                     (c.in_target ? " in a target" : " on the screen"));
        int size = kSize;
        if (c.in_target) {
            size = 8;
            ASSERT_TRUE(renderer_->PushRenderTargets(Set(Target(size, size))));
        }
        renderer_->ClearRGB(c.red, c.green, c.blue);
        std::vector<unsigned char> pixels = ReadPixels(size, size);
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
        const float expected[4] = {c.red * 255, c.green * 255, c.blue * 255, 255};
        for (int i = 0; i < size * size; i++)
            for (int k = 0; k < 4; k++) ASSERT_NEAR(expected[k], pixels[i * 4 + k], 1.0f) << "pixel " << i;
        if (c.in_target) {
            ASSERT_TRUE(renderer_->PopRenderTargets());
        }
    }
}

TEST_F(HighLevelRendererTest, BlendTableEntriesReadBackThroughGL) {
    struct Case {
        int mode;
        bool blending;
        GLint color_source, color_destination, alpha_source, alpha_destination, color_equation, alpha_equation;
    } cases[] = {
        {DR_BLEND_NORMAL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {DR_BLEND_ADDITIVE, true, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {DR_BLEND_SUBTRACTIVE, true, GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD},
        {DR_BLEND_MULTIPLY, true, GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {DR_BLEND_MULTIPLY_2X, true, GL_DST_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {DR_BLEND_MULTIPLY_ADD, true, GL_DST_COLOR, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {DR_BLEND_MIX_ADD, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        // REPLACE after blending only switches blending off; the factors stay.
        {DR_BLEND_REPLACE, false, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
        {DR_BLEND_NORMAL, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        renderer_->SetBlend(c.mode);
        renderer_->Sync();
        GLint values[6] = {};
        glGetIntegerv(GL_BLEND_SRC_RGB, &values[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &values[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &values[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &values[3]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &values[4]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &values[5]);
        EXPECT_EQ(c.blending, glIsEnabled(GL_BLEND) == GL_TRUE);
        const GLint expected[6] = {c.color_source, c.color_destination, c.alpha_source,
                                   c.alpha_destination, c.color_equation, c.alpha_equation};
        for (int k = 0; k < 6; k++) EXPECT_EQ(expected[k], values[k]) << "value " << k;
    }
    // REPLACE applied again while blending is off sets its own factors.
    renderer_->SetBlend(DR_BLEND_REPLACE);
    renderer_->Sync();
    renderer_->blend_applied = false;
    renderer_->in_sync = false;
    renderer_->Sync();
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(GL_ONE, source);
    EXPECT_EQ(GL_ZERO, destination);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(HighLevelRendererTest, RenderStatesReadBackThroughGL) {
    struct Case {
        int state, value;
        GLenum query;
        GLint expected;
    } cases[] = {
        {2, 1, GL_DEPTH_TEST, GL_TRUE},     {2, 0, GL_DEPTH_TEST, GL_FALSE},
        {3, 3, GL_DEPTH_FUNC, GL_LEQUAL},   {3, 7, GL_DEPTH_FUNC, GL_ALWAYS},
        {3, 0, GL_DEPTH_FUNC, GL_NEVER},    {4, 0, GL_DEPTH_WRITEMASK, GL_FALSE},
        {4, 1, GL_DEPTH_WRITEMASK, GL_TRUE}, {1, 1, GL_CULL_FACE_MODE, GL_FRONT},
        {1, 1, GL_CULL_FACE, GL_TRUE},      {1, 2, GL_CULL_FACE_MODE, GL_BACK},
        {1, 0, GL_CULL_FACE, GL_FALSE},     {0, 0, GL_COLOR_WRITEMASK, GL_FALSE},
        {0, 1, GL_COLOR_WRITEMASK, GL_TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " value " + std::to_string(c.value));
        renderer_->SetRenderState(c.state, c.value);
        EXPECT_FALSE(renderer_->in_sync);
        renderer_->Sync();
        GLint value = -1;
        if (c.query == GL_DEPTH_TEST || c.query == GL_CULL_FACE) {
            value = glIsEnabled(c.query);
        } else if (c.query == GL_DEPTH_WRITEMASK) {
            GLboolean mask = 2;
            glGetBooleanv(c.query, &mask);
            value = mask;
        } else if (c.query == GL_COLOR_WRITEMASK) {
            GLboolean mask[4] = {2, 2, 2, 2};
            glGetBooleanv(c.query, mask);
            value = mask[0];
            EXPECT_TRUE(mask[0] == mask[1] && mask[1] == mask[2] && mask[2] == mask[3]);
        } else {
            glGetIntegerv(c.query, &value);
        }
        EXPECT_EQ(c.expected, value);
    }
}

TEST_F(HighLevelRendererTest, ScissorFlipsWithTheHeightOfTheFramebufferDrawnInto) {
    bitmaps_.reserve(2);
    struct Case {
        int target_size;  // 0: the screen
        int x, y, width, height;
        GLint box[4];
    } cases[] = {
        {0, 2, 3, 4, 5, {2, kSize - 3 - 5, 4, 5}},
        {16, 2, 3, 4, 5, {2, 16 - 3 - 5, 4, 5}},
        {16, -2, 3, 30, 40, {0, 16 - 3 - 16, 16, 16}},  // capped at the target, not at its rest
        {0, 5, 6, 0, 4, {0, kSize, 0, 0}},
        {16, 5, 6, 3, 0, {0, 16, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target_size) + ": " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        const int size = c.target_size ? c.target_size : kSize;
        if (c.target_size) {
            ASSERT_TRUE(renderer_->PushRenderTargets(Set(Target(size, size))));
        }
        renderer_->ClearScissor();
        renderer_->ClearRGB(0, 0, 0);
        renderer_->SetScissorRectangle(c.x, c.y, c.width, c.height);
        renderer_->ClearRGB(1, 0, 0);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (int k = 0; k < 4; k++) EXPECT_EQ(c.box[k], box[k]) << "box " << k;
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        // Red exactly inside the rectangle, counted from the top-left corner.
        std::vector<unsigned char> pixels = ReadPixels(size, size);
        const int left = c.x > 0 ? c.x : 0, top = c.y > 0 ? c.y : 0;
        const int right = std::min(c.x + c.width, size), bottom = std::min(c.y + c.height, size);
        for (int row = 0; row < size; row++) {
            for (int column = 0; column < size; column++) {
                const int from_top = size - 1 - row;
                const bool inside = column >= left && column < right && from_top >= top && from_top < bottom &&
                                    c.width > 0 && c.height > 0;
                ASSERT_EQ(inside ? 255 : 0, pixels[(row * size + column) * 4]) << column << "," << from_top;
            }
        }
        renderer_->ClearScissor();
        if (c.target_size) {
            ASSERT_TRUE(renderer_->PopRenderTargets());
        }
    }
}

TEST_F(HighLevelRendererTest, TheSameTargetSetTwiceReportsNoChange) {
    dr_bitmap_t* target = Target(8, 8);
    const dr_render_target_set_t screen = {};
    EXPECT_TRUE(renderer_->SetRenderTargets(Set(target), screen));
    EXPECT_FALSE(renderer_->SetRenderTargets(Set(target), Set(target)));
    renderer_->Sync();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLint)backend_->cache.render_target_framebuffer, bound);
    // Back to the screen and to the target before anything was applied: the target still
    // bound counts as applied.
    EXPECT_TRUE(renderer_->SetRenderTargets(screen, Set(target)));
    EXPECT_TRUE(renderer_->SetRenderTargets(Set(target), screen));
    EXPECT_TRUE(renderer_->targets_applied);
    EXPECT_TRUE(renderer_->SetRenderTargets(screen, Set(target)));
    renderer_->Sync();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
}

TEST_F(HighLevelRendererTest, ABitmapDrawnIntoIsTakenOffItsTextureUnit) {
    bitmaps_.reserve(2);
    dr_bitmap_t* target = Target(8, 8);
    renderer_->SetTexture(3, target);
    renderer_->Sync();
    EXPECT_EQ(target->texture, backend_->cache.textures[3]);
    EXPECT_TRUE(renderer_->PushRenderTargets(Set(target)));
    EXPECT_EQ(nullptr, renderer_->unit_textures[3]);
    EXPECT_FALSE(renderer_->in_sync);
    // A target whose bitmap is not on the GPU draws to the screen.
    dr_bitmap_t unloaded = {};
    EXPECT_TRUE(renderer_->PushRenderTargets(Set(&unloaded)));
    EXPECT_EQ(nullptr, renderer_->requested_targets.color[0]);
}

TEST_F(HighLevelRendererTest, EnteringATargetSuspendsTheAutoscale) {
    DRI_Engine.autoscale = true;
    DRI_Engine.autoscale_scale_x = 1.5f;
    DRI_Engine.autoscale_scale_y = 1.25f;
    DRI_Engine.autoscale_offset_x = 10.0f;
    DRI_Engine.autoscale_offset_y = 4.0f;
    ASSERT_TRUE(renderer_->PushRenderTargets(Set(Target(8, 8))));
    EXPECT_EQ(1.0f, DRI_Engine.autoscale_scale_x);
    EXPECT_EQ(1.0f, DRI_Engine.autoscale_scale_y);
    EXPECT_EQ(0.0f, DRI_Engine.autoscale_offset_x);
    ASSERT_TRUE(renderer_->PopRenderTargets());
    EXPECT_EQ(1.5f, DRI_Engine.autoscale_scale_x);
    EXPECT_EQ(1.25f, DRI_Engine.autoscale_scale_y);
    EXPECT_EQ(10.0f, DRI_Engine.autoscale_offset_x);
    EXPECT_EQ(4.0f, DRI_Engine.autoscale_offset_y);
    DRI_Engine.autoscale = false;
}

TEST(DefaultProjection, RowsOnAn800x600Screen) {
    RendererImplementation backend(nullptr, 800, 600);
    HighLevelRenderer renderer(&backend);
    renderer.ResetRequestedState();
    const dr_matrix4_t projection = renderer.GetDefaultProjection();
    // near 0.1, d 0.5, far 1: 9d = 4.5, 8d = 4, far / (far - near) = 1 / 0.9.
    const float rows[4][4] = {
        {4.5f * 2 / 800, 0, 0, -4.5f},
        {0, -4.5f * 2 / 600, 0, 4.5f},
        {0, 0, 1 / 0.9f, 0.99f * 4 - 0.1f / 0.9f},
        {0, 0, 1, 4},
    };
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(rows[r][c], projection.m[r * 4 + c], 1e-5f) << r << "," << c;
    // Pixels at z = d land on the clip-space corners.
    struct Case {
        float x, y, ndc_x, ndc_y;
    } cases[] = {{0, 0, -1, 1}, {800, 600, 1, -1}, {400, 300, 0, 0}, {200, 450, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        const float* m = projection.m;
        const float p[4] = {c.x, c.y, 0.5f, 1};
        float clip[4];
        for (int r = 0; r < 4; r++) clip[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3] * p[3];
        EXPECT_NEAR(c.ndc_x, clip[0] / clip[3], 1e-5f);
        EXPECT_NEAR(c.ndc_y, clip[1] / clip[3], 1e-5f);
    }
    // A new depth range invalidates the cached projection.
    renderer.SetDepthRange(0.2f, 1.0f, 2.0f);
    EXPECT_NEAR(9.0f * 2 / 800, renderer.GetDefaultProjection().m[0], 1e-6f);
    renderer.SetDepthRange(1.0f, 1.0f, 1.0f);  // not ascending: ignored
    EXPECT_EQ(1.0f, renderer.depth_d);
}

TEST(TransformConstants, AnUnchangedMatrixIsNotMarkedAgain) {
    RendererImplementation backend(nullptr, 800, 600);
    HighLevelRenderer renderer(&backend);
    renderer.ResetRequestedState();
    Array<ShaderTool::ConstantVariable> variables;
    const int semantics[] = {ShaderTool::kConstantSemanticWorldViewProjectionTransform,
                             ShaderTool::kConstantSemanticWorldTransform, ShaderTool::kConstantSemanticNone};
    for (int semantic : semantics) {
        ShaderTool::ConstantVariable variable;
        variable.name = "m";
        variable.semantic = semantic;
        variable.type.baseType = ShaderTool::Float;
        variable.type.matrixSize = 4;
        variable.size = 64;
        variables.Add(variable);
    }
    ShaderTool::ShaderConstantTable table;
    ASSERT_TRUE(table.Build(variables));
    for (int i = 0; i < table.count; i++) table.entries[i].dirty = 0;
    bool clean = true;
    renderer.UpdateTransformConstants(&table, &clean);
    EXPECT_FALSE(clean);
    EXPECT_EQ(1, table.entries[0].dirty);  // projection x identity differs from zeros
    EXPECT_EQ(1, table.entries[1].dirty);  // the identity world
    EXPECT_EQ(0, table.entries[2].dirty);
    const dr_matrix4_t projection = renderer.GetDefaultProjection();
    EXPECT_EQ(0, memcmp(projection.m, table.entries[0].data, 64));
    for (int i = 0; i < table.count; i++) table.entries[i].dirty = 0;
    clean = true;
    renderer.UpdateTransformConstants(&table, &clean);
    EXPECT_TRUE(clean);
    for (int i = 0; i < table.count; i++) EXPECT_EQ(0, table.entries[i].dirty) << i;
}

}  // namespace
