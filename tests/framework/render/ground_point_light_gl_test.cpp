// The ground of a stage drawn through its renderer on a headless GL context takes the point
// lights above it: with no ambient, the ground under a lamp shows and the ground beyond the
// lamp's reach stays black.
#include <gtest/gtest.h>

#include <vector>

#include "framework/render/stage_renderer.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"
#include "tests/framework/stage/painted_stage_gl_fixture.h"

namespace {

class NoDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

class GroundPointLightGLTest : public stage_gl_test::PaintedStageGLTest<NoDelegate> {
protected:
    GroundPointLightGLTest() : PaintedStageGLTest("ground-point-light-gl", 8, 8) {}

    int Blue(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixel(4, 7);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel[2];
    }
    // Looks straight down on the stage's centre from above (up is negative z).
    SOCamera* TopCamera() {
        SOCamera* camera = stage_.base_camera;
        camera->LookAt(vec3_t{240, 240, -700}, vec3_t{240, 240, 0}, vec3_t{0, -1, 0});
        camera->SetPerspective(10.0f, 5000.0f, 0.8f, static_cast<float>(kWidth) / kHeight);
        return camera;
    }
    SOLight* AddPointLight(float x, float y, float z, float radius) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        info.position[0] = x;
        info.position[1] = y;
        info.position[2] = z;
        SOLight* light = static_cast<SOLight*>(stage_.CreateStageObject(info));
        if (!light) return nullptr;
        light->light_type = LIGHT_TYPE_POINT;
        light->SetColor(1.0f, 1.0f, 1.0f);
        light->SetRadius(radius);
        light->SetIntensity(1.0f);
        stage_.FinishStageObjectCreation(light, true);
        return light;
    }
};

TEST_F(GroundPointLightGLTest, TheGroundUnderALampIsLitAndTheGroundBeyondItsReachIsNot) {
    stage_.SetAmbientLight(0.0f, 0.0f, 0.0f);
    ASSERT_NE(nullptr, AddPointLight(240, 240, -60, 200));
    for (int frame = 0; frame < 2; frame++) {
        graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        graphics_->DR_Graphics_ClearDepth(1.0f);
        stage_.Draw(TopCamera());
    }
    // Right under the lamp the ground's blue 200 is lit by most of the lamp's reach.
    EXPECT_GT(Blue(kWidth / 2, kHeight / 2), 80);
    // A corner of the view lies far outside the lamp's 200 units.
    EXPECT_EQ(Blue(1, 1), 0);
}

}  // namespace
