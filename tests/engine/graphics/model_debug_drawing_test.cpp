// Model drawing against fake graphics services: the state a record sets (and a hidden record
// does not), and the lines of the debug drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"
#include "tools/modelgen/model_fixtures.h"

namespace {

std::vector<std::string> g_calls;
std::vector<dr_batch_vertex_t> g_lines;  // two vertices per line

void FakeLine(const dr_batch_vertex_t* line) { g_lines.push_back(line[0]), g_lines.push_back(line[1]); }
void FakeSetShader(dr_shader_t* shader) { g_calls.push_back(shader ? "SetShader" : "SetShader null"); }
void FakeStateValue(int state, int value) { g_calls.push_back("StateValue " + std::to_string(state) + " " + std::to_string(value)); }
void FakeState(int state, int value) { g_calls.push_back("State " + std::to_string(state) + " " + std::to_string(value)); }
int FakeGetState(int) { return 2; }

class ModelDebugDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_DrawLine3D = FakeLine;
        graphics->DR_Graphics_SetShader = FakeSetShader;
        graphics->DR_Graphics_SetRenderStateValue = FakeStateValue;
        graphics->DR_Graphics_SetRenderState = FakeState;
        graphics->DR_Graphics_GetRenderState = FakeGetState;
        g_calls.clear();
        g_lines.clear();
    }
    test_support::TestEngine engine_;
};

// An effect without shader and without drawing, so no GPU buffers are needed.
struct CountingEffect : SurfaceShaderEffect {
    void DrawSurface(ModelInstanceRecord*) override { g_calls.push_back("Draw"); }
};

TEST_F(ModelDebugDrawingTest, RecordStateAndHiddenRecords) {
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);  // transparent, two-sided
    CountingEffect effect;
    effect.name = "missing";
    ModelInstanceRecord record;
    record.effect = &effect;
    record.material = model.materials[0];
    record.color[3] = 0.0f;
    model.surfaces[0]->index_buffer = reinterpret_cast<dr_index_buffer_t*>(&record);  // no buffers built
    model.DrawRecord(model.surfaces[0], &record);
    EXPECT_TRUE(g_calls.empty());
    record.color[3] = 1.0f;
    model.DrawRecord(model.surfaces[0], &record);
    EXPECT_EQ((std::vector<std::string>{"SetShader null", "StateValue 1 0", "State 4 0", "Draw", "SetShader null"}), g_calls);
    EXPECT_EQ((std::vector<std::string>{"Shader 'missing' not found."}), test_support::Texts(test_support::MessageKind::kPopup));
    model.surfaces[0]->index_buffer = nullptr;
}

TEST_F(ModelDebugDrawingTest, BoundsWireframeAndSkeletonLines) {
    Model cube("cube");
    model_fixtures::BuildCube(&cube);
    cube.DrawBounds();
    EXPECT_EQ(48u, g_lines.size());  // twelve edges, each drawn twice
    EXPECT_EQ(0xFFFFFFFFu, g_lines[0].color);
    g_lines.clear();
    Model model("strip");
    model_fixtures::BuildSkinnedStrip(&model);
    const float green[4] = {0, 1, 0, 1};
    model.DrawWireframe(green);
    EXPECT_EQ(6u * 3u * 2u, g_lines.size());  // three edges of each of six triangles
    EXPECT_EQ(0xFF00FF00u, g_lines[0].color);
    g_lines.clear();
    model.DrawRestSkeleton();
    EXPECT_EQ(2u * (2 * 3 + 1), g_lines.size());  // three axes a bone, one line to the parent
    g_lines.clear();
    SkeletonPose* pose = SkeletonPose::Create(model.skeleton);
    pose->bones[0]->position[0] = 1.0f;
    model.DrawPoseSkeleton(pose, nullptr, false, false);
    ASSERT_EQ(2u, g_lines.size());  // the tip to the root, both at their posed places
    EXPECT_FLOAT_EQ(1.0f, g_lines[0].x);
    EXPECT_FLOAT_EQ(1.5f, g_lines[0].z);
    EXPECT_FLOAT_EQ(1.0f, g_lines[1].x);
    EXPECT_FLOAT_EQ(0.0f, g_lines[1].z);
    model.DrawPoseSkeleton(nullptr, nullptr, true, false);
    EXPECT_EQ(2u, g_lines.size());
    delete pose;
}

}  // namespace
