// The Bullet debug visualizer: packed line colours, each shape kind drawn as Bullet draws it
// (capsules always along z), the default depth reset even when nothing is drawn, and a box
// collider's lines read back from a headless 64 x 64 frame.
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/physics/bullet_visualizer.h"
#include "framework/physics/collider_model.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/test_engine.h"

namespace {

struct Call {
    std::string name;
    std::vector<float> values;
};
std::vector<Call> g_calls;
std::vector<dr_batch_vertex_t> g_lines;  // two vertices a line

void RecordLine(const dr_batch_vertex_t* line) {
    g_calls.push_back({"DrawLine3D", {}});
    g_lines.push_back(line[0]);
    g_lines.push_back(line[1]);
}
void RecordDepth(const float* z) { g_calls.push_back({"SetDepthDefault", {*z}}); }
void RecordColor(const float* r, const float* g, const float* b) { g_calls.push_back({"SetColor", {*r, *g, *b}}); }
void RecordAlpha(const float* a) { g_calls.push_back({"SetAlpha", {*a}}); }

class BulletVisualizerTest : public testing::Test {
protected:
    void SetUp() override {
        dr_graphics_api_t* g = engine_.Fake(&dr_api_t::graphics);
        g->DR_Graphics_DrawLine3D = RecordLine;
        g->DR_Graphics_SetDepthDefault = RecordDepth;
        g->DR_Graphics_SetColor = RecordColor;
        g->DR_Graphics_SetAlpha = RecordAlpha;
        g_calls.clear();
        g_lines.clear();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& c : g_calls) names.push_back(c.name);
        return names;
    }
    // Smallest and largest coordinate of every line end on one axis.
    static void Extent(int axis, float* low, float* high) {
        *low = 1e30f, *high = -1e30f;
        for (const dr_batch_vertex_t& v : g_lines) {
            const float c = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
            *low = std::fmin(*low, c);
            *high = std::fmax(*high, c);
        }
    }

    test_support::TestEngine engine_;
};

TEST_F(BulletVisualizerTest, LineColourPacksAlphaRedGreenBlue) {
    struct Case {
        float r, g, b, alpha;
        uint32_t packed;
    } cases[] = {
        {1, 0, 0, 0.5f, 0x7FFF0000u},
        {0, 1, 0.5f, 1, 0xFF00FF7Fu},
        {0.2f, 0.4f, 0.6f, 0, 0x00336699u},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        BulletVisualizer visualizer(c.alpha);
        visualizer.drawLine(btVector3(1, 2, 3), btVector3(4, 5, 6), btVector3(c.r, c.g, c.b));
        ASSERT_EQ(2u, g_lines.size());
        for (const dr_batch_vertex_t& v : g_lines) {
            EXPECT_EQ(c.packed, v.color) << std::hex << c.packed;
            EXPECT_EQ(0.5f, v.u);
            EXPECT_EQ(0.5f, v.v);
        }
        EXPECT_EQ(1.0f, g_lines[0].x);
        EXPECT_EQ(6.0f, g_lines[1].z);
    }
}

TEST_F(BulletVisualizerTest, DebugModeReadsZero) {
    BulletVisualizer visualizer;
    visualizer.setDebugMode(btIDebugDraw::DBG_DrawWireframe);
    EXPECT_EQ(0, visualizer.getDebugMode());
}

TEST_F(BulletVisualizerTest, CapsulesAreDrawnAlongZ) {
    btCapsuleShapeX along_x(10, 40);  // radius 10, half height 20 along x
    BulletVisualizer::Visualize(&along_x, vec3_t{100, 0, 0}, color_t{0, 1, 0, 1});
    ASSERT_FALSE(g_lines.empty());
    float low, high;
    Extent(0, &low, &high);
    EXPECT_NEAR(90.0f, low, 0.01f);
    EXPECT_NEAR(110.0f, high, 0.01f);
    Extent(2, &low, &high);
    EXPECT_NEAR(-30.0f, low, 0.01f);
    EXPECT_NEAR(30.0f, high, 0.01f);
}

TEST_F(BulletVisualizerTest, UndrawableShapeStillResetsTheDefaultDepth) {
    btConeShapeZ cone(10, 20);
    BulletVisualizer::Visualize(&cone, vec3_t{0, 0, 0}, color_t{1, 0.5f, 0.25f, 0.75f});
    EXPECT_EQ((std::vector<std::string>{"SetDepthDefault", "SetColor", "SetAlpha", "SetDepthDefault"}), Names());
    EXPECT_EQ(0.0f, g_calls[0].values[0]);
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.25f}), g_calls[1].values);
    EXPECT_EQ(0.75f, g_calls[2].values[0]);
    EXPECT_EQ(0.0f, g_calls[3].values[0]);
    EXPECT_EQ(0.75f, BulletVisualizer::Global().alpha);

    g_calls.clear();
    BulletVisualizer::Visualize(nullptr, vec3_t{0, 0, 0}, color_t{1, 1, 1, 1});
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(BulletVisualizerTest, ShapeKindsLandAtThePosition) {
    btBoxShape box(btVector3(10, 20, 30));
    btSphereShape sphere(15);
    btCylinderShapeZ cylinder(btVector3(5, 5, 25));
    btConvexHullShape hull;
    for (const btVector3& p : {btVector3(-8, -8, -8), btVector3(8, -8, -8), btVector3(0, 8, -8), btVector3(0, 0, 8)}) {
        hull.addPoint(p, false);
    }
    hull.recalcLocalAabb();
    struct Case {
        const char* what;
        btCollisionShape* shape;
        float x_low, x_high, z_low, z_high;
    } cases[] = {
        {"box", &box, 40, 60, -30, 30},
        {"sphere", &sphere, 35, 65, -15, 15},
        {"cylinder", &cylinder, 45, 55, -25, 25},
        {"hull", &hull, 42, 58, -8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_lines.clear();
        BulletVisualizer::Visualize(c.shape, vec3_t{50, 0, 0}, color_t{1, 1, 1, 0.5f});
        ASSERT_FALSE(g_lines.empty());
        float low, high;
        Extent(0, &low, &high);
        EXPECT_NEAR(c.x_low, low, 0.1f);
        EXPECT_NEAR(c.x_high, high, 0.1f);
        Extent(2, &low, &high);
        EXPECT_NEAR(c.z_low, low, 0.1f);
        EXPECT_NEAR(c.z_high, high, 0.1f);
        EXPECT_EQ(0x7FFFFFFFu, g_lines[0].color);
    }
}

TEST_F(BulletVisualizerTest, TriangleMeshIsDrawnAtItsOwnCoordinates) {
    const float positions[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    const uint16_t indices[3] = {0, 1, 2};
    btIndexedMesh mesh;
    mesh.m_numTriangles = 1;
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices);
    mesh.m_triangleIndexStride = 6;
    mesh.m_numVertices = 3;
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(positions);
    mesh.m_vertexStride = 12;
    btTriangleIndexVertexArray array;
    array.addIndexedMesh(mesh, PHY_SHORT);
    btBvhTriangleMeshShape shape(&array, true, true);
    BulletVisualizer::Visualize(&shape, vec3_t{500, 500, 500}, color_t{1, 0, 0, 1});
    ASSERT_EQ(6u, g_lines.size());
    float low, high;
    Extent(0, &low, &high);
    EXPECT_NEAR(0.0f, low, 1e-4f);
    EXPECT_NEAR(10.0f, high, 1e-4f);
}

// ---- On a headless renderer

const int kSize = 64;

class BulletVisualizerGLTest : public test_support::RendererStartTest<kSize, kSize> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        DRI_RendererOperations->BeginFrame();
        graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
        // x and y in pixels from the top left; every z at the middle depth.
        const dr_matrix4_t flat = {{2.0f / kSize, 0, 0, -1, 0, -2.0f / kSize, 0, 1, 0, 0, 0, 0.5f, 0, 0, 0, 1}};
        graphics_->DR_Graphics_PushProjectionTransform(&flat);
    }
    void TearDown() override {
        graphics_->DR_Graphics_PopProjectionTransform();
        RendererStartTest::TearDown();
    }
    // Red of the pixel at column x, row y from the top, after drawing what is pending.
    int Red(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char p[4] = {};
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0];
    }
};

TEST_F(BulletVisualizerGLTest, BoxColliderLinesReadBack) {
    ColliderModel box;
    const float centre[3] = {32.5f, 32.5f, 0}, size[3] = {40, 40, 40};
    box.SetBox(centre, size);
    box.DebugDraw(0xFFFF0000u, nullptr);
    // The box's sides run along columns and rows 12 and 52.
    EXPECT_EQ(255, Red(12, 32));
    EXPECT_EQ(255, Red(52, 32));
    EXPECT_EQ(255, Red(32, 12));
    EXPECT_EQ(255, Red(32, 52));
    EXPECT_EQ(0, Red(32, 32));
    EXPECT_EQ(0, Red(5, 32));
    EXPECT_EQ(0, Red(58, 58));
}

}  // namespace
