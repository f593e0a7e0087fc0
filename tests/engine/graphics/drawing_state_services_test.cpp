// The graphics slots of the drawing state, the clears, the state cache and the queries, called
// through a filled graphics table on the process's drawing state, with a real headless
// backend handed over as renderer start does, and without one.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/colour_program.h"
#include "tests/engine/graphics/gl_test_context.h"

namespace {

const int kSize = 32;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();


// A context that lists the modes it is given and counts what reaches it.
class FakeContext : public test_support::TestGLContext {
public:
    void GetSupportedResolutions(int display, Array<dr_resolution_t>* modes) override {
        displays_asked.push_back(display);
        for (const dr_resolution_t& mode : modes_to_list) modes->Add(mode);
    }
    void SetSwapInterval(int interval) override { intervals.push_back(interval); }
    int GetNumDisplays() override { return 3; }

    std::vector<dr_resolution_t> modes_to_list;
    std::vector<int> displays_asked;
    std::vector<int> intervals;
};

std::vector<GLbitfield> g_clears;
void GL_APIENTRY RecordClear(GLbitfield mask) {
    g_clears.push_back(mask);
    glClear(mask);
}

dr_graphics_api_t FilledTable() {
    dr_graphics_api_t table = {};
    DRI_FillDrawingStateSlots(&table);
    return table;
}

// The process's drawing state without a backend, back at its start values.
HighLevelRenderer* FreshState() {
    DRI_SetRendererImplementation(nullptr);
    DRI_ResetRendererObjects();
    HighLevelRenderer* state = DRI_GetRendererObjects().renderer;
    state->ResetRequestedState();
    return state;
}

// The four bytes of a packed colour as they lie in memory.
std::vector<int> Bytes(const void* at) {
    const uint8_t* bytes = (const uint8_t*)at;
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

class DrawingStateServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }
    void SetUp() override {
        ASSERT_TRUE(opened_) << SDL_GetError();
        DRI_Engine.autoscale = false;
        DRI_Engine.autoscale_scale_x = DRI_Engine.autoscale_scale_y = 1.0f;
        DRI_Engine.autoscale_offset_x = DRI_Engine.autoscale_offset_y = 0.0f;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.display_info.native_orientation = 0;
        Start(kSize, kSize);
        g_ = FilledTable();
    }
    void TearDown() override {
        for (dr_bitmap_t* bitmap : bitmaps_) {
            DRI_UnbindTexture(bitmap->texture);
            if (backend_) backend_->DeleteTexture(bitmap->texture);
            else delete bitmap->texture;  // its GL name goes with the context
            delete bitmap;
        }
        Stop();
        DRI_ResetRendererObjects();  // nothing left applied: the next test's shader is its own
    }

    // What renderer start does for these slots: a backend with its limits, handed to the
    // drawing state, the built-ins' defaults and the batch.
    void Start(int width, int height) {
        backend_ = std::make_unique<RendererImplementation>(&context_, width, height);
        ASSERT_TRUE(backend_->InitGL());
        DRI_SetRendererImplementation(backend_.get());
        renderer_ = DRI_GetRendererObjects().renderer;
        batch_ = DRI_GetRendererObjects().batch;
        renderer_->InitBuiltIns();
        renderer_->ApplyFrameDefaults();
        ASSERT_TRUE(batch_->Create());
    }
    void Stop() {
        if (!backend_) return;
        batch_->Destroy();
        if (shader_.program.program) backend_->DeleteProgram(&shader_.program);
        renderer_->white_texture = nullptr;
        renderer_->SetShader(nullptr);
        backend_->BindFramebuffer(0);
        DRI_SetRendererImplementation(nullptr);
        backend_.reset();
    }

    // A 2D bitmap of the format with its texture on the GPU.
    dr_bitmap_t* Bitmap(int width, int height, int format = 7) {
        dr_bitmap_t* bitmap = new dr_bitmap_t{};
        bitmaps_.push_back(bitmap);
        bitmap->width = bitmap->pixel_width = width;
        bitmap->height = bitmap->pixel_height = height;
        bitmap->format = format;
        bitmap->type = 1;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        bitmap->texture = backend_->CreateTexture(1, format, width, height, &levels, &extent);
        bitmap->texture_width = extent.width;
        bitmap->texture_height = extent.height;
        return bitmap;
    }

    // A program that draws the batch's vertices with their colours, made current.
    void UseColourShader() {
        ASSERT_TRUE(test_support::CreateColourProgram(backend_.get(), &shader_));
        renderer_->SetShader(&shader_);
    }

    // Appends the quad template as the quad-drawing operations do: positions filled in, the
    // template's colour and depth kept.
    void AppendTemplateQuad(float left, float top, float right, float bottom) {
        if (!batch_->write) batch_->Flush();  // maps a streaming buffer
        ASSERT_NE(nullptr, batch_->write);
        dr_batch_vertex_t* v = (dr_batch_vertex_t*)batch_->write + batch_->pending;
        const float xs[4] = {left, right, left, right};
        const float ys[4] = {top, top, bottom, bottom};
        for (int k = 0; k < 4; k++) {
            v[k] = renderer_->quad[k];
            v[k].x = xs[k];
            v[k].y = ys[k];
        }
        batch_->pending += 4;
    }

    static std::vector<unsigned char> ReadPixels(int width, int height) {
        std::vector<unsigned char> pixels(width * height * 4, 7);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    FakeContext context_;
    std::unique_ptr<RendererImplementation> backend_;
    HighLevelRenderer* renderer_ = nullptr;
    BatchRenderer* batch_ = nullptr;
    dr_shader_t shader_;
    std::vector<dr_bitmap_t*> bitmaps_;
    dr_graphics_api_t g_;
};
test_support::OffscreenGL DrawingStateServicesTest::gl_;
bool DrawingStateServicesTest::opened_ = false;

// ---- Without a backend

TEST(DrawingStateSlots, AnswerTheirDefaultsAndKeepTheStateBeforeTheRendererStarts) {
    HighLevelRenderer* state = FreshState();
    DRI_Engine.current_parameters.width = 640;
    DRI_Engine.current_parameters.height = 360;
    DRI_Engine.vertical_sync = 1;
    dr_graphics_api_t g = FilledTable();

    // Clears and the state sync do nothing.
    g.DR_Graphics_Clear(1, 0, 0, 1, 1);
    g.DR_Graphics_ClearDepth(1);
    g.DR_Graphics_ClearRGB(1, 0, 0);
    g.DR_Graphics_ClearRGBA(1, 0, 0, 1);
    g.DR_Graphics_SyncRenderState();
    EXPECT_FALSE(state->in_sync);

    // Queries answer their defaults.
    EXPECT_EQ(2048, g.DR_Graphics_GetMaximumTextureSize());
    EXPECT_EQ(0, g.DR_Graphics_GetFeatures());
    dr_bitmap_params_t params = {7, 1, 1, 16, 16, 1, 0};
    EXPECT_FALSE(g.DR_Graphics_IsTextureFormatSupported(&params));
    EXPECT_EQ(1, g.DR_Graphics_GetNumDisplays());
    EXPECT_EQ(nullptr, g.DR_Graphics_GetSupportedResolutions(0));
    int width = 0, height = 0;
    g.DR_Graphics_GetRenderTargetSize(&width, &height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(360, height);
    const float* eye = g.DR_Graphics_GetViewPosition();
    EXPECT_EQ(0.0f, eye[0]);
    EXPECT_EQ(0.0f, eye[2]);

    // Setters store into the state that outlives the backend.
    const float red = 0.5f, green = 1.0f, blue = 0.0f, alpha = 0.25f, z = 0.75f;
    g.DR_Graphics_SetColor(&red, &green, &blue);
    g.DR_Graphics_SetAlpha(&alpha);
    g.DR_Graphics_SetDepthDefault(&z);
    g.DR_Graphics_SetBlend(DR_BLEND_ADDITIVE);
    g.DR_Graphics_SetRenderState(2, 1);
    g.DR_Graphics_SetTextureFilter(0, 2, 1, 3);
    EXPECT_TRUE(g.DR_Graphics_SetScissorRectangle(1, 2, 3, 4));
    g.DR_Graphics_SetTexture(1, nullptr);
    g.DR_Graphics_SetDepthRange(0.2f, 0.4f, 5.0f);
    g.DR_Graphics_SetVSyncInterval(0);
    const dr_color_t color = g.DR_Graphics_GetColor();
    EXPECT_EQ(0.5f, color.r);
    EXPECT_EQ(0.25f, g.DR_Graphics_GetAlpha());
    EXPECT_EQ(0.75f, g.DR_Graphics_GetDepthDefault());
    EXPECT_EQ(0.75f, state->quad[3].z);
    EXPECT_EQ(DR_BLEND_ADDITIVE, g.DR_Graphics_GetBlend());
    EXPECT_TRUE(g.DR_Graphics_IsRenderStateEnabled(2));
    EXPECT_EQ(1, g.DR_Graphics_GetFilterMode());
    EXPECT_EQ(4, state->scissor[2]);
    EXPECT_EQ(5.0f, state->depth_far);
    EXPECT_EQ(0, DRI_Engine.vertical_sync);  // renderer start hands it to the context
}

TEST(DrawingStateSlots, ColourBytesAreTheTruncatedComponentsInTheTablesOrder) {
    HighLevelRenderer* state = FreshState();
    struct Case {
        const char* name;
        bool rgba_variant;
        float red, green, blue;
        bool with_alpha;  // SetColorWithAlpha, else SetColor
        float alpha;
        std::vector<int> bytes;  // in memory
        float stored_alpha;
    } cases[] = {
        // Blue, green, red, alpha; the alpha byte is kept by SetColor.
        {"half red", false, 0.5f, 0, 0, false, 0, {0, 0, 127, 255}, 1},
        {"full components", false, 1, 0.25f, 0.75f, false, 0, {191, 63, 255, 255}, 1},
        {"outside 0..1 keep the low byte", false, -0.5f, 2, 1.5f, false, 0, {126, 254, 129, 255}, 1},
        {"NaN gives 0", false, kNaN, 1, 1, false, 0, {255, 255, 0, 255}, 1},
        {"with alpha", false, 0, 1, 0, true, 0.5f, {0, 255, 0, 127}, 0.5f},
        {"with alpha not clamped", false, 0, 0, 1, true, 2, {255, 0, 0, 254}, 2},
        // The variant for a build without a renderer: red, green, blue, alpha.
        {"red first", true, 0.5f, 0, 1, false, 0, {127, 0, 255, 255}, 1},
        {"red first with alpha", true, 1, 0.5f, 0, true, 0.25f, {255, 127, 0, 63}, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_graphics_api_t g = FilledTable();
        if (c.rgba_variant) DRI_FillRGBAColorSlots(&g);
        const float white = 1.0f;
        g.DR_Graphics_SetAlpha(&white);
        if (c.with_alpha) {
            const dr_color_t color = {c.red, c.green, c.blue, c.alpha};
            g.DR_Graphics_SetColorWithAlpha(&color);
        } else {
            g.DR_Graphics_SetColor(&c.red, &c.green, &c.blue);
        }
        EXPECT_EQ(c.bytes, Bytes(state->packed_color));
        for (int k = 0; k < 4; k++) EXPECT_EQ(c.bytes, Bytes(&state->quad[k].color)) << "corner " << k;
        const dr_color_t stored = g.DR_Graphics_GetColor();
        EXPECT_TRUE(isnan(c.red) ? stored.r == 0 || isnan(stored.r) : stored.r == c.red);
        EXPECT_EQ(c.green, stored.g);
        EXPECT_EQ(c.blue, stored.b);
        EXPECT_EQ(c.stored_alpha, stored.a);
    }
}

TEST(DrawingStateSlots, AlphaIsClampedAndFollowedByTheTemplate) {
    HighLevelRenderer* state = FreshState();
    dr_graphics_api_t g = FilledTable();
    const float red = 1, green = 0.5f, blue = 0;
    g.DR_Graphics_SetColor(&red, &green, &blue);
    struct Case {
        float alpha, stored;
        int byte;
    } cases[] = {{-0.5f, 0, 0}, {2, 1, 255}, {0.5f, 0.5f, 127}, {1, 1, 255}, {0, 0, 0}, {kNaN, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alpha));
        g.DR_Graphics_SetAlpha(&c.alpha);
        EXPECT_EQ(c.stored, g.DR_Graphics_GetAlpha());
        const std::vector<int> bytes = {0, 127, 255, c.byte};
        EXPECT_EQ(bytes, Bytes(state->packed_color));
        for (int k = 0; k < 4; k++) EXPECT_EQ(bytes, Bytes(&state->quad[k].color)) << "corner " << k;
    }
    const float z = -3.5f;
    g.DR_Graphics_SetDepthDefault(&z);
    EXPECT_EQ(-3.5f, g.DR_Graphics_GetDepthDefault());
    for (int k = 0; k < 4; k++) EXPECT_EQ(-3.5f, state->quad[k].z) << "corner " << k;
}

TEST(DrawingStateSlots, ScissorRectanglesAreClippedAtZero) {
    HighLevelRenderer* state = FreshState();
    dr_graphics_api_t g = FilledTable();
    struct Case {
        int x, y, width, height;
        int left, top, right, bottom;
    } cases[] = {
        {-10, 5, 30, 20, 0, 5, 20, 25},  // partly left of the target
        {-40, 0, 30, 10, 0, 0, 0, 10},   // wholly left: empty
        {5, -30, 10, 20, 5, 0, 15, 0},   // wholly above: empty
        {3, 4, 0, 0, 3, 4, 3, 4},
        {2, 3, 10, 20, 2, 3, 12, 23},
        {4, 4, -6, 2, 4, 4, 4, 6},       // negative width: empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        state->scissor_applied = state->in_sync = true;
        EXPECT_TRUE(g.DR_Graphics_SetScissorRectangle(c.x, c.y, c.width, c.height));
        const int expected[4] = {c.left, c.top, c.right, c.bottom};
        for (int k = 0; k < 4; k++) EXPECT_EQ(expected[k], state->scissor[k]) << k;
        EXPECT_FALSE(state->scissor_applied);
        EXPECT_FALSE(state->in_sync);
    }
    state->scissor_applied = state->in_sync = true;
    g.DR_Graphics_DiscardStateCache();
    const int none[4] = {-1, 0, 0, 0};
    for (int k = 0; k < 4; k++) EXPECT_EQ(none[k], state->scissor[k]) << k;
    EXPECT_FALSE(state->scissor_applied);
    EXPECT_FALSE(state->in_sync);
}

TEST(DrawingStateSlots, FiltersAddressModesAndRenderStates) {
    HighLevelRenderer* state = FreshState();
    dr_graphics_api_t g = FilledTable();
    struct Case {
        int unit, minification, magnification, mip;  // mode in minification when unit is -1
        int stored[3];                                 // magnification, minification, mip
        int filter_mode;
    } cases[] = {
        {0, 2, 1, 3, {1, 2, 2}, 1},
        {0, 1, 2, 1, {2, 1, 1}, 2},
        {3, 3, 3, 3, {3, 3, 2}, 2},  // another unit leaves the filter mode alone
        {-1, 3, 0, 0, {3, 3, 2}, 3},  // SetFilterMode
        {-1, 1, 0, 0, {1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.unit) + " filters " + std::to_string(c.minification) + "," +
                     std::to_string(c.magnification) + "," + std::to_string(c.mip));
        state->filters_applied = state->in_sync = true;
        if (c.unit < 0) g.DR_Graphics_SetFilterMode(c.minification);
        else g.DR_Graphics_SetTextureFilter(c.unit, c.minification, c.magnification, c.mip);
        const int unit = c.unit < 0 ? 0 : c.unit;
        for (int k = 0; k < 3; k++) EXPECT_EQ(c.stored[k], state->filters[unit][k]) << k;
        EXPECT_FALSE(state->filters_applied);
        EXPECT_EQ(c.filter_mode, g.DR_Graphics_GetFilterMode());
    }
    // The same triple again changes no flag.
    state->filters_applied = state->in_sync = true;
    g.DR_Graphics_SetTextureFilter(0, 1, 1, 1);
    EXPECT_TRUE(state->filters_applied && state->in_sync);

    g.DR_Graphics_SetTextureAddressMode(2, 2, 3, 1);
    EXPECT_EQ(2, state->address_modes[2][0]);
    EXPECT_EQ(3, state->address_modes[2][1]);
    EXPECT_EQ(1, state->address_modes[2][2]);

    // Both render-state slots store, and clear the flag even for an unchanged value.
    struct StateCase {
        bool value_slot;
        int state, value;
        bool enabled;
    } states[] = {{false, 2, 1, true}, {true, 2, 1, true}, {true, 2, 0, false}, {false, 31, 7, true}};
    for (const StateCase& c : states) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " = " + std::to_string(c.value));
        state->render_state_applied[c.state] = state->in_sync = true;
        (c.value_slot ? g.DR_Graphics_SetRenderStateValue : g.DR_Graphics_SetRenderState)(c.state, c.value);
        EXPECT_EQ(c.value, g.DR_Graphics_GetRenderState(c.state));
        EXPECT_EQ(c.enabled, g.DR_Graphics_IsRenderStateEnabled(c.state));
        EXPECT_FALSE(state->render_state_applied[c.state]);
        EXPECT_FALSE(state->in_sync);
    }
    // Indices outside the 32 states read as 0 and store nothing.
    g.DR_Graphics_SetRenderState(32, 5);
    EXPECT_EQ(0, g.DR_Graphics_GetRenderState(32));
    EXPECT_EQ(0, g.DR_Graphics_GetRenderState(-1));
    EXPECT_FALSE(g.DR_Graphics_IsRenderStateEnabled(-1));
}

TEST(DrawingStateSlots, TextureSlotIndexMatchesNamesExactly) {
    dr_shader_t shader;
    shader.textures[0].name = "diffuse";
    shader.textures[1].name = "normal";
    shader.textures[2].name = "normal";
    shader.texture_count = 3;
    dr_shader_t without_inputs;
    without_inputs.textures[0].name = "diffuse";  // not declared
    dr_graphics_api_t g = FilledTable();
    struct Case {
        dr_shader_t* shader;
        const char* name;
        int index;
    } cases[] = {
        {&shader, "diffuse", 0}, {&shader, "normal", 1}, {&shader, "Normal", -1}, {&shader, "norm", -1},
        {&shader, nullptr, -1},  {&without_inputs, "diffuse", -1}, {nullptr, "diffuse", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.index, g.DR_Graphics_GetTextureSlotIndex(c.shader, c.name));
    }
}

TEST(DrawingStateSlots, ViewPositionIsTheEyeOfTheViewTransformUntilTheStackChanges) {
    HighLevelRenderer* state = FreshState();
    dr_graphics_api_t g = FilledTable();
    // A view that turns a quarter around y and moves the world by (1, 2, 3): the eye sits
    // where the view takes the origin from, R^T x -(1, 2, 3).
    dr_matrix4_t turned = {{0, 0, 1, 1, 0, 1, 0, 2, -1, 0, 0, 3, 0, 0, 0, 1}};
    dr_matrix4_t moved = {{1, 0, 0, -4, 0, 1, 0, 5, 0, 0, 1, -6, 0, 0, 0, 1}};
    struct Case {
        dr_matrix4_t view;
        float eye[3];
    } cases[] = {{moved, {4, -5, 6}}, {turned, {3, -2, -1}}};
    for (const Case& c : cases) {
        state->view_top = 0;
        state->view_stack[0] = c.view;
        state->view_position_valid = false;
        const float* eye = g.DR_Graphics_GetViewPosition();
        for (int k = 0; k < 3; k++) EXPECT_NEAR(c.eye[k], eye[k], 1e-5f) << k;
        // Cached: a changed top is not seen until a push or pop clears the flag.
        state->view_stack[0].m[3] = 100;
        EXPECT_NEAR(c.eye[0], g.DR_Graphics_GetViewPosition()[0], 1e-5f);
    }
    state->view_top = -1;
    state->view_position_valid = false;
}

// ---- With a backend

TEST_F(DrawingStateServicesTest, ColourSetThroughTheSlotsReachesThePixelsInItsOwnOrder) {
    UseColourShader();
    struct Case {
        float red, green, blue, alpha;
        int pixel[4];
    } cases[] = {
        {1, 0, 0, 1, {255, 0, 0, 255}},
        {0, 0, 1, 1, {0, 0, 255, 255}},
        {0.25f, 0.5f, 1, 1, {63, 127, 255, 255}},
    };
    g_.DR_Graphics_SetBlend(DR_BLEND_REPLACE);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue));
        g_.DR_Graphics_ClearRGB(0, 0, 0);
        const dr_color_t color = {c.red, c.green, c.blue, c.alpha};
        g_.DR_Graphics_SetColorWithAlpha(&color);
        AppendTemplateQuad(0, 0, kSize, kSize);
        g_.DR_Graphics_SyncRenderState();  // flushes the batch
        EXPECT_EQ(0, batch_->pending);
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
        std::vector<unsigned char> pixels = ReadPixels(kSize, kSize);
        for (int k = 0; k < 4; k++) EXPECT_NEAR(c.pixel[k], pixels[(5 * kSize + 7) * 4 + k], 1) << "byte " << k;
    }
}

TEST_F(DrawingStateServicesTest, ClearsDrawThePendingBatchFirstAndReadBack) {
    UseColourShader();
    const float red = 1, zero = 0;
    g_.DR_Graphics_SetBlend(DR_BLEND_REPLACE);
    g_.DR_Graphics_SetColor(&red, &zero, &zero);
    struct Case {
        const char* name;
        float red, green, blue;
        bool with_alpha;
    } cases[] = {{"rgb", 0, 1, 0, false}, {"rgba", 0, 0, 1, true}, {"rgb again", 0.5f, 0.25f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A red quad waits in the batch; the clear draws it first, so the clear colour wins.
        AppendTemplateQuad(0, 0, kSize, kSize);
        if (c.with_alpha) g_.DR_Graphics_ClearRGBA(c.red, c.green, c.blue, 1);
        else g_.DR_Graphics_ClearRGB(c.red, c.green, c.blue);
        EXPECT_EQ(0, batch_->pending);
        DRI_FlushPendingBatch();
        std::vector<unsigned char> pixels = ReadPixels(kSize, kSize);
        const float expected[4] = {c.red * 255, c.green * 255, c.blue * 255, 255};
        for (int i = 0; i < kSize * kSize; i++)
            for (int k = 0; k < 4; k++) ASSERT_NEAR(expected[k], pixels[i * 4 + k], 1.0f) << "pixel " << i;
    }
}

TEST_F(DrawingStateServicesTest, ClearDepthSkipsATargetWithoutDepth) {
    dr_bitmap_t* color = Bitmap(8, 8);
    dr_bitmap_t* depth = Bitmap(8, 8, 2);
    backend_->gl.glClear = RecordClear;
    struct Case {
        const char* name;
        dr_bitmap_t* color;
        dr_bitmap_t* depth;
        std::vector<GLbitfield> clears;
    } cases[] = {
        {"the screen", nullptr, nullptr, {GL_DEPTH_BUFFER_BIT}},
        {"colour only", color, nullptr, {}},
        {"colour and depth", color, depth, {GL_DEPTH_BUFFER_BIT}},
    };
    float value = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr_render_target_set_t set = {};
        set.color[0] = c.color;
        set.depth = c.depth;
        if (c.color) {
            ASSERT_TRUE(renderer_->PushRenderTargets(set));
        }
        g_clears.clear();
        value += 0.125f;
        g_.DR_Graphics_ClearDepth(value);
        EXPECT_EQ(c.clears, g_clears);
        GLfloat cleared = -1;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &cleared);
        EXPECT_EQ(!c.clears.empty(), value == cleared);
        if (c.color) {
            ASSERT_TRUE(renderer_->PopRenderTargets());
        }
    }
}

TEST_F(DrawingStateServicesTest, DepthRangeFlushesAndTakesOnlyFiniteAscendingRanges) {
    struct Case {
        float near_value, d, far_value;
        bool accepted;
    } cases[] = {
        {0.2f, 0.6f, 2.0f, true},  {1, 0.5f, 1, false},         {kNaN, 0.5f, 10, false},
        {0, 0.5f, kInfinity, false}, {2, 0.5f, 1, false},       {-kInfinity, 0.5f, 1, false},
        {0.5f, 1.0f, 4.0f, true},
    };
    // A projection on the stack is replaced by the new default projection.
    ASSERT_TRUE(renderer_->PushProjection(dr_matrix4_t{}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.near_value) + " " + std::to_string(c.d) + " " + std::to_string(c.far_value));
        const float before[3] = {renderer_->depth_near, renderer_->depth_d, renderer_->depth_far};
        AppendTemplateQuad(0, 0, 4, 4);
        const int buffer = batch_->current;
        g_.DR_Graphics_SetDepthRange(c.near_value, c.d, c.far_value);
        EXPECT_EQ(0, batch_->pending);
        EXPECT_EQ((buffer + 1) % DRI_BATCH_STREAMING_BUFFERS, batch_->current);
        const float after[3] = {renderer_->depth_near, renderer_->depth_d, renderer_->depth_far};
        const float expected[3] = {c.accepted ? c.near_value : before[0], c.accepted ? c.d : before[1],
                                   c.accepted ? c.far_value : before[2]};
        for (int k = 0; k < 3; k++) EXPECT_EQ(expected[k], after[k]) << k;
        const dr_matrix4_t projection =
            DRI_DefaultProjection(kSize, kSize, renderer_->depth_near, renderer_->depth_d, renderer_->depth_far);
        EXPECT_EQ(0, memcmp(projection.m, renderer_->projection_stack[renderer_->projection_top].m, 64));
    }
    ASSERT_TRUE(renderer_->PopProjection());
}

TEST_F(DrawingStateServicesTest, SetTextureBindsTheWhiteTextureOrNothingForABitmapOffTheGPU) {
    dr_bitmap_t* loaded = Bitmap(4, 4);
    dr_bitmap_t* white = Bitmap(16, 16);
    dr_bitmap_t unloaded = {};
    struct Case {
        const char* name;
        dr_bitmap_t* white;
        dr_bitmap_t* bitmap;
        dr_bitmap_t* bound;
    } cases[] = {
        {"loaded", white, loaded, loaded},
        {"not on the GPU", white, &unloaded, white},
        {"null", white, nullptr, white},
        {"loaded again", nullptr, loaded, loaded},
        {"not on the GPU without white", nullptr, &unloaded, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer_->white_texture = c.white;
        g_.DR_Graphics_SetTexture(2, c.bitmap);
        EXPECT_EQ(c.bound, renderer_->unit_bitmaps[2]);
        EXPECT_EQ(c.bound ? c.bound->texture : nullptr, renderer_->unit_textures[2]);
        g_.DR_Graphics_SyncRenderState();
        EXPECT_TRUE(renderer_->in_sync);
        if (c.bound) {
            GLint name = 0;
            glActiveTexture(GL_TEXTURE2);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
            glActiveTexture(GL_TEXTURE0 + backend_->cache.active_texture_unit);
            EXPECT_EQ((GLint)c.bound->texture->name, name);
        }
    }
    // The same texture again changes nothing.
    g_.DR_Graphics_SetTexture(2, loaded);
    g_.DR_Graphics_SyncRenderState();
    g_.DR_Graphics_SetTexture(2, loaded);
    EXPECT_TRUE(renderer_->textures_applied && renderer_->in_sync);
}

TEST_F(DrawingStateServicesTest, UnbindingATextureFlushesAndEmptiesEveryUnitThatHasIt) {
    dr_bitmap_t* doomed = Bitmap(4, 4);
    dr_bitmap_t* kept = Bitmap(4, 4);
    g_.DR_Graphics_SetTexture(1, doomed);
    g_.DR_Graphics_SetTexture(2, kept);
    g_.DR_Graphics_SetTexture(5, doomed);
    g_.DR_Graphics_SyncRenderState();
    AppendTemplateQuad(0, 0, 4, 4);
    DRI_UnbindTexture(doomed->texture);
    EXPECT_EQ(0, batch_->pending);
    for (int unit : {1, 5}) {
        EXPECT_EQ(nullptr, renderer_->unit_textures[unit]) << unit;
        EXPECT_EQ(nullptr, renderer_->unit_bitmaps[unit]) << unit;
    }
    EXPECT_EQ(kept, renderer_->unit_bitmaps[2]);
    EXPECT_FALSE(renderer_->textures_applied);
    EXPECT_FALSE(renderer_->in_sync);
    // A texture on no unit leaves the state in sync.
    g_.DR_Graphics_SyncRenderState();
    DRI_UnbindTexture(doomed->texture);
    EXPECT_TRUE(renderer_->in_sync);
}

TEST_F(DrawingStateServicesTest, SupportedResolutionsAreSortedByWidthThenHeight) {
    context_.lists_resolutions = true;
    struct Case {
        std::vector<dr_resolution_t> modes;
        const char* text;  // null: no modes
    } cases[] = {
        {{{1024, 768}, {640, 480}, {1024, 600}}, "640x480,1024x600,1024x768"},
        {{{800, 600}}, "800x600"},
        {{}, nullptr},
        {{{1920, 1080}, {1920, 1080}, {320, 1200}}, "320x1200,1920x1080,1920x1080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        context_.modes_to_list = c.modes;
        context_.displays_asked.clear();
        const char* text = g_.DR_Graphics_GetSupportedResolutions(2);
        EXPECT_STREQ(c.text, text);  // both null when there are no modes
        EXPECT_EQ(std::vector<int>{2}, context_.displays_asked);
    }
    // A context that keeps no mode list is not asked.
    context_.lists_resolutions = false;
    context_.displays_asked.clear();
    EXPECT_EQ(nullptr, g_.DR_Graphics_GetSupportedResolutions(0));
    EXPECT_TRUE(context_.displays_asked.empty());
    EXPECT_EQ(3, g_.DR_Graphics_GetNumDisplays());
}

TEST_F(DrawingStateServicesTest, SwapIntervalReachesTheContextOnlyWhenItChanges) {
    struct Case {
        const char* features;
        std::vector<int> calls;
        std::vector<int> reached;
    } cases[] = {
        {nullptr, {1, 0, 0, 2, 2, 1}, {0, 2, 1}},
        {"DISABLE_VSYNC", {1, 0, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features ? c.features : "no features");
        DRI_ProductFeatures.program = c.features ? strdup(c.features) : nullptr;
        DRI_Engine.vertical_sync = c.features ? 0 : 1;
        context_.intervals.clear();
        for (int interval : c.calls) g_.DR_Graphics_SetVSyncInterval(interval);
        EXPECT_EQ(c.reached, context_.intervals);
        free(DRI_ProductFeatures.program);
        DRI_ProductFeatures.program = nullptr;
    }
}

TEST_F(DrawingStateServicesTest, LimitsFeaturesAndFormatsComeFromTheBackend) {
    GLint gl_maximum = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_maximum);
    const int maximum = gl_maximum > 16384 ? 16384 : gl_maximum;
    EXPECT_EQ(maximum, g_.DR_Graphics_GetMaximumTextureSize());
    EXPECT_GE(backend_->GetTextureUnitCount(), 8);
    EXPECT_EQ(3, g_.DR_Graphics_GetFeatures());  // instancing and render-target outputs on OpenGL ES 3

    struct Case {
        int format;
        uint8_t render_target;
        bool supported;
    } cases[] = {{7, 1, true}, {8, 0, true}, {2, 1, true}, {5, 0, true}, {6, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + (c.render_target ? " target" : ""));
        const dr_bitmap_params_t params = {c.format, 1, 1, 16, 16, 1, c.render_target};
        EXPECT_EQ(c.supported, g_.DR_Graphics_IsTextureFormatSupported(&params));
    }
    EXPECT_FALSE(g_.DR_Graphics_IsTextureFormatSupported(nullptr));

    // The size stays when the backend goes at renderer shutdown.
    Stop();
    EXPECT_EQ(maximum, g_.DR_Graphics_GetMaximumTextureSize());
}

TEST_F(DrawingStateServicesTest, FormatsOnlyOpenGLES3SamplesAreRefusedOnOpenGLES2) {
    Stop();
    backend_ = std::make_unique<RendererImplementation>(&context_, kSize, kSize);
    backend_->ParseVersionOverride("2.0");
    ASSERT_TRUE(backend_->InitGL());
    DRI_SetRendererImplementation(backend_.get());
    renderer_->InitBuiltIns();
    ASSERT_TRUE(batch_->Create());
    struct Case {
        int format;
        uint8_t render_target;
        bool supported;
    } cases[] = {{4, 0, false}, {5, 1, false}, {7, 1, true}, {8, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + (c.render_target ? " target" : ""));
        const dr_bitmap_params_t params = {c.format, 1, 1, 16, 16, 1, c.render_target};
        EXPECT_EQ(c.supported, g_.DR_Graphics_IsTextureFormatSupported(&params));
    }
    EXPECT_EQ(0, g_.DR_Graphics_GetFeatures());
}

TEST_F(DrawingStateServicesTest, RenderTargetSizeIsTheTopTargetsTextureOrTheScreen) {
    dr_bitmap_t* target = Bitmap(8, 16);
    int width = 0, height = 0;
    g_.DR_Graphics_GetRenderTargetSize(&width, &height);
    EXPECT_EQ(kSize, width);
    EXPECT_EQ(kSize, height);
    ASSERT_TRUE(renderer_->PushRenderTargets(renderer_->target_stack[0]));  // the screen again
    g_.DR_Graphics_GetRenderTargetSize(&width, &height);
    EXPECT_EQ(kSize, width);
    dr_render_target_set_t set = {};
    set.color[0] = target;
    ASSERT_TRUE(renderer_->PushRenderTargets(set));
    g_.DR_Graphics_GetRenderTargetSize(&width, &height);
    EXPECT_EQ(8, width);
    EXPECT_EQ(16, height);
    g_.DR_Graphics_GetRenderTargetSize(nullptr, &height);
    EXPECT_EQ(16, height);
    ASSERT_TRUE(renderer_->PopRenderTargets());
    ASSERT_TRUE(renderer_->PopRenderTargets());
}

TEST_F(DrawingStateServicesTest, ScreenScissorLimitsSwapWithTheOrientation) {
    // A 40 x 20 screen: a landscape program on a display that is upright swaps the limits.
    Stop();
    Start(40, 20);
    DRI_Engine.current_parameters.reference_width = 800;
    DRI_Engine.current_parameters.reference_height = 600;
    struct Case {
        int native_orientation;
        GLint box[4];
    } cases[] = {
        {0, {0, 0, 40, 20}},        // unknown: as they are
        {4, {0, 0, 40, 20}},        // landscape on landscape
        {1, {0, 20 - 40, 20, 40}},  // landscape on portrait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("native orientation " + std::to_string(c.native_orientation));
        DRI_Engine.display_info.native_orientation = c.native_orientation;
        g_.DR_Graphics_SetScissorRectangle(0, 0, 100, 100);
        g_.DR_Graphics_SyncRenderState();
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (int k = 0; k < 4; k++) EXPECT_EQ(c.box[k], box[k]) << "box " << k;
        g_.DR_Graphics_DiscardStateCache();
    }
    DRI_Engine.display_info.native_orientation = 0;
}

}  // namespace
