// The emitter's particles drawn by the real renderer on a headless context and read back: the
// screen draws them under the component's transform, around its position, at its final alpha.
#include <gtest/gtest.h>

#include <vector>

#include "framework/render/particles/particle_curves.h"
#include "framework/render/particles/particle_system.h"
#include "framework/ui/ui_comp_emitter.h"
#include "tests/framework/ui/ui_gl_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"

namespace ui_comp_emitter_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

class UICompEmitterGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        ui_test::UploadTestTexture(&bitmap_, "emitter-test");
    }
    void TearDown() override {
        ui_test::DeleteTestTexture(&bitmap_);
        UIGLTest::TearDown();
    }

    // A still particle of the test texture at a point of the emitter's own coordinates,
    // 4 x 4 texels drawn 4 times as large.
    void AddParticle(UICompEmitter* emitter, float x, float y) {
        const float at[3] = {x, y, 0.0f};
        const float still[3] = {0, 0, 0};
        Particle* particle = emitter->particles->SpawnBitmapParticle(10.0f, 0, &bitmap_, at, still);
        ASSERT_NE(particle, nullptr);
        particle->alpha_curve = particle->scale_curve = StandardCurves::CurveOne();
        particle->color[3] = 1.0f;
        particle->scale = 4.0f;
    }

    // The bounding box of the pixels that are not black; empty (x0 > x1) when all are.
    struct Box {
        int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    };
    static Box Lit(const std::vector<unsigned char>& frame) {
        Box box;
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) {
                const unsigned char* p = Pixel(frame, x, y);
                if (!p[0] && !p[1] && !p[2]) continue;
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
            }
        }
        return box;
    }

    dr_bitmap_t bitmap_{};
};

TEST_F(UICompEmitterGLTest, ParticlesDrawAroundTheComponentAtItsAlpha) {
    struct Case {
        const char* what;
        float position_x, position_y;  // fractions of the screen
        float alpha;
        int centre_x, centre_y;
    } cases[] = {
        {"centre, opaque", 0.5f, 0.5f, 1.0f, 80, 60},
        {"upper left, half alpha", 0.25f, 0.25f, 0.5f, 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        graphics_->DR_Graphics_ClearDepth(1.0f);
        UICompEmitter emitter;
        emitter.scale_type = UI_SCALE_ACTUAL_SIZE;
        emitter.position_x = c.position_x;
        emitter.position_y = c.position_y;
        emitter.alpha = c.alpha;
        emitter.Refresh();
        AddParticle(&emitter, 0.0f, 0.0f);
        DrawComp(&emitter);
        const std::vector<unsigned char> frame = ReadFrame();
        const Box box = Lit(frame);
        // The 16 x 16 quad centred on the component's position.
        EXPECT_EQ(c.centre_x - 8, box.x0);
        EXPECT_EQ(c.centre_y - 8, box.y0);
        EXPECT_EQ(c.centre_x + 7, box.x1);
        EXPECT_EQ(c.centre_y + 7, box.y1);
        // The blue channel of every texel is 200, blended over black at the alpha.
        EXPECT_NEAR(200.0 * c.alpha, Pixel(frame, c.centre_x, c.centre_y)[2], 1.5);
    }
}

TEST_F(UICompEmitterGLTest, NoParticlesDrawNothing) {
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    UICompEmitter emitter;
    emitter.scale_type = UI_SCALE_ACTUAL_SIZE;
    emitter.position_x = emitter.position_y = 0.5f;
    emitter.Refresh();
    DrawComp(&emitter);
    const Box box = Lit(ReadFrame());
    EXPECT_GT(box.x0, box.x1);
}

}  // namespace ui_comp_emitter_gl_test
