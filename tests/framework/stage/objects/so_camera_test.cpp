// The camera stage object: defaults and near/far rules, depth offsets, look-at orientation
// with the screen mapping that follows from it, Euler angles, stage angles and the points
// behind the eye.
#include "framework/stage/objects/so_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/program.h"
#include "tests/support/test_engine.h"

namespace {

const float kWidth = 800.0f;
const float kHeight = 600.0f;

float Distance(const vec3_t& a, const vec3_t& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
vec3_t Direction(const vec3_t& from, const vec3_t& to) {
    const float d = Distance(from, to);
    return vec3_t{(to.x - from.x) / d, (to.y - from.y) / d, (to.z - from.z) / d};
}
void ExpectNear(const vec3_t& a, const vec3_t& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class SOCameraTest : public testing::Test {
protected:
    void SetUp() override {
        program_ = dr_program_t{};
        program_.parameters.width = static_cast<int>(kWidth);
        program_.parameters.height = static_cast<int>(kHeight);
        previous_ = DRI_Program;
        DRI_Program = &program_;
        camera_.Reset();
        camera_.SetPerspective(10, 5000, 1.0f, kWidth / kHeight);
    }
    void TearDown() override { DRI_Program = previous_; }
    // Puts the unlinked camera's eye somewhere: only the transform moves it.
    void PlaceAt(const vec3_t& eye) {
        camera_.transform.position[0] = eye.x;
        camera_.transform.position[1] = eye.y;
        camera_.transform.position[2] = eye.z;
        camera_.transform.UpdateMatrices();
    }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    SOCamera camera_;
};

TEST_F(SOCameraTest, DefaultsAndNearFarRules) {
    camera_.Reset();
    EXPECT_EQ(camera_.projection_type, CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_EQ(camera_.near_z, 100.0f);
    EXPECT_EQ(camera_.far_z, 3000.0f);
    EXPECT_FLOAT_EQ(camera_.fov, 1.0471976f);
    EXPECT_FLOAT_EQ(camera_.aspect, kWidth / kHeight);
    EXPECT_EQ(camera_.ortho_width, 100.0f);
    EXPECT_EQ(camera_.queue_index, -1);
    // A fresh camera looks along its object's x axis with the object's -z as up.
    ExpectNear(camera_.GetForwardAxis(), vec3_t{1, 0, 0}, 1e-5f, "forward");
    ExpectNear(camera_.GetUpAxis(), vec3_t{0, 0, -1}, 1e-5f, "up");

    struct Case {
        float near_in, far_in, near_out, far_out;
    } cases[] = {{100, 50, 100, 200}, {100, 105, 100, 110}, {0.5f, 1000, 1, 1000}, {50, 500, 50, 500}};
    for (const Case& c : cases) {
        camera_.SetPerspective(c.near_in, c.far_in, 1.0f, 1.5f);
        EXPECT_EQ(camera_.near_z, c.near_out) << c.near_in << " " << c.far_in;
        EXPECT_EQ(camera_.far_z, c.far_out) << c.near_in << " " << c.far_in;
    }
    camera_.SetOrthographic(10, 5, 200, 2.0f);
    EXPECT_EQ(camera_.projection_type, CAMERA_PROJECTION_ORTHOGRAPHIC);
    EXPECT_EQ(camera_.far_z, 110.0f);
    EXPECT_EQ(camera_.ortho_width, 400.0f);
    EXPECT_FLOAT_EQ(camera_.projection_matrix[5], -2.0f / 200.0f);
}

TEST_F(SOCameraTest, DepthOffsetIsUndoneByTheNextUpdate) {
    camera_.SetPerspective(100, 3000, 1.0f, 1.5f);
    float before[16];
    for (int i = 0; i < 16; i++) before[i] = camera_.projection_matrix[i];
    camera_.SetDepthOffset(0.1f);
    EXPECT_NE(camera_.projection_matrix[11], before[11]);
    camera_.UpdateProjection(0.0f);
    for (int i = 0; i < 16; i++) EXPECT_EQ(camera_.projection_matrix[i], before[i]) << i;
    // Clip depth 0 at the near plane, w at the far one; screen y grows downwards.
    EXPECT_LT(camera_.projection_matrix[5], 0.0f);
    EXPECT_NEAR(camera_.projection_matrix[10] * 100 + camera_.projection_matrix[11], 0.0f, 1e-3f);
    EXPECT_NEAR(camera_.projection_matrix[10] * 3000 + camera_.projection_matrix[11], 3000.0f, 1e-2f);
}

TEST_F(SOCameraTest, LookAtAndScreenMappingAgree) {
    const vec3_t eye{100, 200, -500};
    const vec3_t target{300, 400, 0};
    PlaceAt(eye);
    camera_.SetPerspective(10, 5000, 1.0f, kWidth / kHeight);
    camera_.LookAt(eye, target, vec3_t{0, 0, -1});
    ExpectNear(camera_.GetPosition(), eye, 1e-4f, "eye");
    ExpectNear(camera_.GetForwardAxis(), Direction(eye, target), 1e-5f, "forward");

    const vec3_t centre = camera_.ProjectToScreen(target);
    EXPECT_NEAR(centre.x, kWidth / 2, 1e-2f);
    EXPECT_NEAR(centre.y, kHeight / 2, 1e-2f);

    // A point up on the screen is a point against the up axis... and back again.
    const vec3_t points[] = {{350, 380, -100}, {250, 450, 50}, {320, 390, -300}};
    for (const vec3_t& p : points) {
        const vec3_t screen = camera_.ProjectToScreen(p);
        const vec3_t back = camera_.UnprojectScreenPoint(screen.x, screen.y);
        ExpectNear(Direction(eye, back), Direction(eye, p), 1e-3f, "unproject");
        ExpectNear(camera_.GetPointOnScreenRay(screen.x, screen.y, Distance(eye, p)), p, 0.5f, "ray");
    }
    // Above the ground (up is -z), the top of the screen is further up.
    const vec3_t above = camera_.ProjectToScreen(vec3_t{target.x, target.y, target.z - 50});
    EXPECT_LT(above.y, kHeight / 2);

    vec3_t corners[4];
    camera_.GetScreenCornersOnPlane(corners, 0.0f);
    const float expected[4][2] = {{0, 0}, {kWidth, 0}, {0, kHeight}, {kWidth, kHeight}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(corners[i].z, 0.0f, 1e-2f) << i;
        const vec3_t screen = camera_.ProjectToScreen(corners[i]);
        EXPECT_NEAR(screen.x, expected[i][0], 0.05f) << i;
        EXPECT_NEAR(screen.y, expected[i][1], 0.05f) << i;
    }
}

TEST_F(SOCameraTest, CornersOfACameraLookingUpLieAThousandUnitsAway) {
    const vec3_t eye{0, 0, 0};
    camera_.LookAt(eye, vec3_t{0, 10, -100}, vec3_t{0, 0, -1});
    vec3_t corners[4];
    camera_.GetScreenCornersOnPlane(corners, 100.0f);
    for (const vec3_t& c : corners) EXPECT_NEAR(Distance(c, eye), 1000.0f, 0.1f);
}

TEST_F(SOCameraTest, UpAlongTheViewStillGivesAnOrientation) {
    const vec3_t eye{0, 0, 0};
    for (const vec3_t up : {vec3_t{1, 0, 0}, vec3_t{-1, 0, 0}}) {
        camera_.LookAt(eye, vec3_t{10, 0, 0}, up);
        const float* q = camera_.rotation;
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f);
        ExpectNear(camera_.GetForwardAxis(), vec3_t{1, 0, 0}, 1e-4f, "forward");
    }
}

TEST_F(SOCameraTest, UnlinkedCameraKeepsItsPosition) {
    PlaceAt(vec3_t{5, 6, 7});
    camera_.LookAt(vec3_t{500, 600, 700}, vec3_t{0, 0, 0}, vec3_t{0, 0, -1});
    ExpectNear(camera_.GetPosition(), vec3_t{5, 6, 7}, 0.0f, "position");
}

TEST_F(SOCameraTest, EulerAnglesRoundTrip) {
    const vec3_t cases[] = {{0, 0, 0}, {0.3f, 0.2f, 0.1f}, {-1.2f, 0.7f, -0.4f}, {2.5f, -1.0f, 1.2f}};
    for (const vec3_t& angles : cases) {
        camera_.SetRotationEuler(angles);
        const vec3_t back = camera_.GetRotationEuler();
        ExpectNear(back, angles, 1e-4f, "euler");
    }
}

TEST_F(SOCameraTest, StageAnglesFollowTheQuaternion) {
    const vec3_t eye{0, 0, 0};
    const vec3_t targets[] = {{10, 0, 0}, {3, 4, 2}, {-5, 2, -3}, {0, -7, 1}};
    for (const vec3_t& target : targets) {
        camera_.LookAt(eye, target, vec3_t{0, 0, -1});
        camera_.transform.UpdateMatrices();
        // The object's x axis is the view, its y axis the screen's right, -z the screen's up.
        ExpectNear(camera_.transform.GetXAxis(), camera_.GetForwardAxis(), 1e-4f, "x");
        ExpectNear(camera_.transform.GetYAxis(), camera_.GetRightAxis(), 1e-4f, "y");
        ExpectNear(camera_.transform.GetNegZAxis(), camera_.GetUpAxis(), 1e-4f, "-z");
        const vec3_t stage = camera_.GetStageAngles();
        EXPECT_EQ(stage.z, camera_.transform.angles[2]);
    }
}

TEST_F(SOCameraTest, PointsBehindTheEyeGoFarRight) {
    camera_.LookAt(vec3_t{0, 0, 0}, vec3_t{10, 0, 0}, vec3_t{0, 0, -1});
    for (const vec3_t& p : {vec3_t{-10, 0, 0}, vec3_t{0, 5, 5}}) {
        const vec3_t screen = camera_.ProjectToScreen(p);
        EXPECT_EQ(screen.x, kWidth + 10000.0f);
        EXPECT_EQ(screen.y, 0.0f);
        EXPECT_EQ(screen.z, 0.0f);
    }
}

TEST_F(SOCameraTest, BoundsAreTheFrustumBox) {
    camera_.LookAt(vec3_t{0, 0, 0}, vec3_t{10, 0, 0}, vec3_t{0, 0, -1});
    EXPECT_FLOAT_EQ(camera_.bounds[4], camera_.frustum.bounds_min[0]);
    EXPECT_FLOAT_EQ(camera_.bounds[9], camera_.frustum.bounds_max[2]);
    EXPECT_TRUE(camera_.IsPointVisible(vec3_t{1000, 0, 0}));
    EXPECT_FALSE(camera_.IsPointVisible(vec3_t{-1000, 0, 0}));
}

}  // namespace
