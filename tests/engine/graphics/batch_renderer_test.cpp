// The batch's streaming buffers on a real headless context: quads written in pixel
// coordinates draw where they were put, and flushes rotate through the 16 buffers.
#include "engine/graphics/renderer/batch_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/graphics/renderer/shader.h"
#include "tests/engine/graphics/colour_program.h"
#include "tests/engine/graphics/gl_test_context.h"

namespace {

const int kSize = 32;


std::vector<int> g_index_counts;
void GL_APIENTRY CountDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    g_index_counts.push_back(count);
    glDrawElements(mode, count, type, indices);
}

class BatchRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { opened_ = gl_.Open(kSize, kSize); }
    static void TearDownTestSuite() { gl_.Close(); }
    void SetUp() override {
        ASSERT_TRUE(opened_) << SDL_GetError();
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        backend_ = std::make_unique<RendererImplementation>(&context_, kSize, kSize);
        ASSERT_TRUE(backend_->InitGL());
        renderer_ = std::make_unique<HighLevelRenderer>(backend_.get());
        renderer_->InitBuiltIns();
        renderer_->ApplyFrameDefaults();
        ASSERT_TRUE(test_support::CreateColourProgram(backend_.get(), &shader_));
        renderer_->SetShader(&shader_);
        batch_ = std::make_unique<BatchRenderer>(backend_.get(), renderer_.get());
        ASSERT_TRUE(batch_->Create());
        // The batch draws under the state applied before its vertices were written.
        renderer_->Sync();
    }
    void TearDown() override {
        batch_->Destroy();
        backend_->DeleteProgram(&shader_.program);
    }

    // One quad in pixel coordinates, top-left origin, colour as 0xAARRGGBB.
    void WriteQuad(float left, float top, float right, float bottom, uint32_t color) {
        dr_batch_vertex_t* v = (dr_batch_vertex_t*)batch_->write + batch_->pending;
        const float xs[4] = {left, right, left, right};
        const float ys[4] = {top, top, bottom, bottom};
        for (int k = 0; k < 4; k++) v[k] = {xs[k], ys[k], renderer_->depth_default, color, 0, 0};
        batch_->pending += 4;
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestGLContext context_;
    std::unique_ptr<RendererImplementation> backend_;
    std::unique_ptr<HighLevelRenderer> renderer_;
    std::unique_ptr<BatchRenderer> batch_;
    dr_shader_t shader_;
};
test_support::OffscreenGL BatchRendererTest::gl_;
bool BatchRendererTest::opened_ = false;

TEST_F(BatchRendererTest, QuadsDrawWhereTheyWerePut) {
    renderer_->ClearRGB(0, 0, 0);
    batch_->Flush();  // maps the next streaming buffer
    ASSERT_NE(nullptr, batch_->write);
    WriteQuad(0, 0, 16, 8, 0xFFFF0000u);    // red, top-left band
    WriteQuad(16, 24, 32, 32, 0xFF00FF00u); // green, bottom-right corner
    batch_->Flush();
    ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int row = 0; row < kSize; row++) {
        for (int column = 0; column < kSize; column++) {
            const int from_top = kSize - 1 - row;
            const bool red = column < 16 && from_top < 8;
            const bool green = column >= 16 && from_top >= 24;
            const unsigned char* p = &pixels[(row * kSize + column) * 4];
            ASSERT_EQ(red ? 255 : 0, p[0]) << column << "," << from_top;
            ASSERT_EQ(green ? 255 : 0, p[1]) << column << "," << from_top;
            ASSERT_EQ(0, p[2]) << column << "," << from_top;
        }
    }
}

TEST_F(BatchRendererTest, FlushesDrawTwoTrianglesAQuadAndRotateTheBuffers) {
    backend_->gl.glDrawElements = CountDrawElements;
    batch_->Flush();
    struct Case {
        int quads;
        std::vector<int> index_counts;
    } cases[] = {{3, {18}}, {0, {}}, {1, {6}}, {96, {576}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quads) + " quads");
        g_index_counts.clear();
        const int before = batch_->current;
        for (int q = 0; q < c.quads; q++) WriteQuad(0, 0, 1, 1, 0xFFFFFFFFu);
        batch_->Flush();
        EXPECT_EQ(c.index_counts, g_index_counts);
        EXPECT_EQ((before + 1) % DRI_BATCH_STREAMING_BUFFERS, batch_->current);
        EXPECT_EQ(0, batch_->pending);
    }
    const int start = batch_->current;
    for (int i = 0; i < DRI_BATCH_STREAMING_BUFFERS; i++) batch_->Flush();
    EXPECT_EQ(start, batch_->current);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(BatchRendererTest, AnUnchangedTransformIsNotUploadedAgain) {
    batch_->Flush();
    WriteQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    batch_->Flush();
    EXPECT_EQ(0, shader_.vertex_constants.entries[0].dirty);
    EXPECT_NE(0u, shader_.flags & DRI_SHADER_CONSTANTS_CLEAN);
    WriteQuad(0, 0, 1, 1, 0xFFFFFFFFu);
    bool clean = true;
    renderer_->UpdateTransformConstants(&shader_.vertex_constants, &clean);
    EXPECT_TRUE(clean);
    batch_->Flush();
}

}  // namespace
