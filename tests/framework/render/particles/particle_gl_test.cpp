// Particles drawn for the UI on the real renderer of a headless context and read back: a
// bitmap particle shows its texture where its flat quad lies, a GPU-lit one draws nothing
// there, and a text particle writes its glyphs around its position.
#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>
#include <cstring>

#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "tests/engine/graphics/colour_program.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_system.h"
#include "framework/screens/screen_manager.h"
#include "tests/framework/ui/ui_gl_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"

namespace {

using ui_test::kHeight;
using ui_test::kWidth;

class ParticleGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        ui_test::UploadTestTexture(&bitmap_, "particle-test");
        system_.on_stage = 0;
        system_.gravity[2] = 0.0f;
    }
    void TearDown() override {
        ui_test::DeleteTestTexture(&bitmap_);
        UIGLTest::TearDown();
    }
    // A particle at full alpha and constant scale.
    Particle* Bitmap(float x, float y, float scale) {
        const float p[3] = {x, y, ScreenManager::Instance().GetDefaultDepth()};
        const float still[3] = {0, 0, 0};
        Particle* particle = system_.SpawnBitmapParticle(10.0f, 0, &bitmap_, p, still);
        particle->alpha_curve = particle->scale_curve = StandardCurves::CurveOne();
        particle->color[3] = 1.0f;
        particle->scale = scale;
        return particle;
    }
    bool AnyLit(const std::vector<unsigned char>& frame, int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                const unsigned char* p = Pixel(frame, x, y);
                if (p[0] || p[1] || p[2]) return true;
            }
        }
        return false;
    }

    dr_bitmap_t bitmap_{};
    ParticleSystem system_;
};

TEST_F(ParticleGLTest, DrawUIShowsBitmapAndTextParticlesButNotGpuLitOnes) {
    Bitmap(40, 40, 4.0f);  // a 16 x 16 quad from (32, 32)
    Bitmap(120, 40, 4.0f)->lighting_mode = Particle::GPU_LIT;
    const float at[3] = {80, 90, ScreenManager::Instance().GetDefaultDepth()};
    const float still[3] = {0, 0, 0};
    Particle* text = system_.SpawnTextParticle(10.0f, 0, &DRI_DefaultFont, "WW", at, still);
    ASSERT_NE(text, nullptr);
    text->alpha_curve = text->scale_curve = StandardCurves::CurveOne();
    text->color[3] = 1.0f;

    system_.DrawUI();
    const std::vector<unsigned char> frame = ReadFrame();
    // Each texel covers 4 x 4 pixels; pixel 2 of a texel samples 1/8 of a texel past its
    // centre, so the filtered value takes 1/8 of the next texel (clamped at the edge).
    for (int ty = 0; ty < 4; ty++) {
        for (int tx = 0; tx < 4; tx++) {
            const unsigned char* p = Pixel(frame, 32 + 4 * tx + 2, 32 + 4 * ty + 2);
            const ui_test::TestTexel t = ui_test::TestTextureTexel(tx, ty);
            const ui_test::TestTexel next = ui_test::TestTextureTexel(tx < 3 ? tx + 1 : 3, ty < 3 ? ty + 1 : 3);
            EXPECT_NEAR(p[0], t.r + (next.r - t.r) / 8.0, 1) << tx << "," << ty;
            EXPECT_NEAR(p[1], t.g + (next.g - t.g) / 8.0, 1) << tx << "," << ty;
            EXPECT_NEAR(p[2], t.b, 1) << tx << "," << ty;
        }
    }
    EXPECT_FALSE(AnyLit(frame, 28, 20, 31, 60));  // left of the quad
    EXPECT_FALSE(AnyLit(frame, 110, 30, 130, 50));  // the GPU-lit particle
    ASSERT_GT(DRI_DefaultFont.size, 0);
    EXPECT_TRUE(AnyLit(frame, 60, 75, 100, 105));
}

// Draws each surface record under its transform with the vertex colours.
struct PlainEffect : SurfaceShaderEffect {
    void DrawSurface(ModelInstanceRecord* record) override {
        if (!record->vertex_buffer) return;
        dr_matrix4_t world;
        memcpy(world.m, record->transform, sizeof(world.m));
        dr->graphics->DR_Graphics_PushWorldTransform(&world);
        dr->graphics->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
        dr->graphics->DR_Graphics_PopWorldTransform();
        draws++;
    }
    int draws = 0;
};

TEST_F(ParticleGLTest, DrawUIShowsAModelParticleScaledAtItsPosition) {
    DRI_FillBufferSlots(graphics_);
    dr_shader_t shader;
    ASSERT_TRUE(test_support::CreateColourProgram(DRI_GetRendererObjects().implementation, &shader));
    shader.vertex_format = 7;
    PlainEffect effect;
    effect.name = "plain";
    effect.shader = &shader;
    SurfaceEffectRegistry::SetSurfaceEffect(&effect);
    // A red square of side 8 around the model's origin.
    Model model("models/particle-square.model");
    ui_test::AddRedSquare(&model)->material->two_sided = true;
    model.CalculateBounds();
    model.UpdateMaterialShaderEffects();
    model.loaded = 1;
    model.references = 1;

    const float at[3] = {50, 60, ScreenManager::Instance().GetDefaultDepth()};
    const float still[3] = {0, 0, 0};
    Particle* particle = system_.SpawnModelParticle(10.0f, 0, &model, at, still);
    ASSERT_NE(particle, nullptr);
    particle->alpha_curve = particle->scale_curve = StandardCurves::CurveOne();
    particle->color[3] = 1.0f;
    particle->scale = 2.0f;  // 16 x 16 pixels from (42, 52)
    system_.DrawUI();
    const std::vector<unsigned char> frame = ReadFrame();
    EXPECT_EQ(effect.draws, 1);
    const unsigned char* inside = Pixel(frame, 50, 60);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(Pixel(frame, 43, 53)[0], 255);
    EXPECT_EQ(Pixel(frame, 40, 60)[0], 0);
    EXPECT_EQ(Pixel(frame, 50, 70)[0], 0);
    SurfaceEffectRegistry::SetSurfaceEffect(nullptr);
    system_.Clear();
    system_.ResizePools(0, 0, 0);
    model.Free();
}

}  // namespace
