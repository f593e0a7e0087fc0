// The editor's camera controller on a real stage, driven by SDL events through the Linux shell:
// eased travel at any frame rate, broken targets, the arrow keys, the wheel, the middle-button
// drag on and off the ground plane, the SHIFT + middle-button orbit with its mouse deltas and
// the SPACE reset.
#include "framework/editor/editor_camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/framework/editor/editor_camera_fixture.h"

namespace editor_camera_test {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

using EditorCameraControllerTest = EditorCameraTest;

TEST_F(EditorCameraControllerTest, TravelLeavesTheSameShareWhateverTheFrameRate) {
    const vec3_t goal = {900.0f, 100.0f, -800.0f};
    const struct {
        float seconds;
        int steps;
    } rows[] = {{1.0f, 60}, {0.25f, 15}, {0.5f, 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        PlaceCamera(kStart, vec3_t{kStart.x, kStart.y + 1.6f, 0.0f});
        controller_.target = goal;
        controller_.Update(false, row.seconds);
        const vec3_t one_step = CameraAt();
        PlaceCamera(kStart, vec3_t{kStart.x, kStart.y + 1.6f, 0.0f});
        controller_.target = goal;
        for (int i = 0; i < row.steps; i++) controller_.Update(false, row.seconds / row.steps);
        ExpectNear(CameraAt(), one_step, 0.05f, "steps against one step");
        // After t seconds 0.0000001^t of the way is left.
        const float left = Distance(one_step, goal) / Distance(kStart, goal);
        EXPECT_NEAR(left, std::pow(0.0000001f, row.seconds), 0.0005f);
    }
}

TEST_F(EditorCameraControllerTest, ANonFiniteTargetNeverMovesTheCamera) {
    const vec3_t targets[] = {{kNaN, 0, 0}, {0, kNaN, -100}, {kInfinity, 0, 0}, {0, 0, -kInfinity}};
    for (const vec3_t& target : targets) {
        SCOPED_TRACE(::testing::Message() << target.x << " " << target.y << " " << target.z);
        controller_.target = target;
        for (float dt : {0.0f, 0.016f, 1.0f}) controller_.Update(true, dt);
        ExpectNear(CameraAt(), kStart, 0.0f, "camera");
    }
}

TEST_F(EditorCameraControllerTest, ArrowKeysPanHalfTheHeightPerSecond) {
    const struct {
        SDL_Scancode key;
        float dx, dy;
    } rows[] = {
        {SDL_SCANCODE_RIGHT, 400, 0},
        {SDL_SCANCODE_LEFT, -400, 0},
        {SDL_SCANCODE_UP, 0, -400},
        {SDL_SCANCODE_DOWN, 0, 400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        controller_.TargetStageCamera();
        Feed({Key(true, row.key)});
        controller_.Update(true, 0.5f);
        Feed({Key(false, row.key)});
        ExpectNear(controller_.target, vec3_t{kStart.x + row.dx, kStart.y + row.dy, kStart.z}, 0.01f, "target");
    }
    // Opposite keys held together cancel out.
    controller_.TargetStageCamera();
    Feed({Key(true, SDL_SCANCODE_LEFT), Key(true, SDL_SCANCODE_RIGHT)});
    controller_.Update(true, 0.5f);
    ExpectNear(controller_.target, kStart, 0.01f, "both held");
}

TEST_F(EditorCameraControllerTest, WheelZoomsATenthOfTheHeightAlongTheView) {
    const struct {
        float height;
        int notches;
        bool shift;
        bool ignore_wheel;
        float step;
    } rows[] = {
        {-1600, 1, false, false, 160},
        {-1600, -2, false, false, -320},
        {-50, 1, false, false, 10},
        {-1600, 1, true, false, 0},
        {-1600, 1, false, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.height << " " << row.notches << " " << row.shift << row.ignore_wheel);
        const vec3_t eye = {kStart.x, kStart.y, row.height};
        PlaceCamera(eye, vec3_t{eye.x + 300.0f, eye.y, 0.0f});
        if (row.shift) Feed({Key(true, SDL_SCANCODE_LSHIFT)});
        EXPECT_EQ(Feed({Wheel(row.notches)}, row.ignore_wheel), 0) << "the wheel is never consumed";
        if (row.shift) Feed({Key(false, SDL_SCANCODE_LSHIFT)});
        const vec3_t f = camera_->GetForwardAxis();
        ExpectNear(controller_.target, vec3_t{eye.x + f.x * row.step, eye.y + f.y * row.step, eye.z + f.z * row.step},
                   0.01f, "target");
    }
}

TEST_F(EditorCameraControllerTest, MiddleDragKeepsTheGrabbedGroundUnderThePointer) {
    const int press_x = 400, press_y = 300;
    const vec3_t grabbed = stage_.ProjectScreenPointToPlane(press_x, press_y, 0.0f);
    EXPECT_EQ(Feed({Middle(true, press_x, press_y)}), 1) << "the press is consumed";
    EXPECT_TRUE(controller_.dragging);
    const int path[][2] = {{450, 300}, {520, 380}, {300, 200}};
    for (const auto& at : path) {
        SCOPED_TRACE(::testing::Message() << at[0] << "," << at[1]);
        EXPECT_EQ(Feed({Motion(at[0], at[1], 0, 0)}), 1) << "moves while dragging are consumed";
        ExpectNear(stage_.ProjectScreenPointToPlane(at[0], at[1], 0.0f), grabbed, 0.5f, "ground under the pointer");
        ExpectNear(controller_.target, CameraAt(), 0.001f, "the target follows at once");
    }
    EXPECT_EQ(CameraAt().z, kStart.z) << "a ground drag keeps the height";
    EXPECT_EQ(Feed({Middle(false, 300, 200)}), 0) << "the release is not consumed";
    EXPECT_FALSE(controller_.dragging);
    // Afterwards moves pass by and the camera stays.
    const vec3_t after = CameraAt();
    EXPECT_EQ(Feed({Motion(100, 100, 0, 0)}), 0);
    controller_.Update(true, 0.5f);
    ExpectNear(CameraAt(), after, 0.01f, "after the release");
}

TEST_F(EditorCameraControllerTest, MiddleDragOffThePlaneMovesOnlyTheTarget) {
    // Looking at the horizon from high up: the top of the screen sees the sky.
    PlaceCamera(kStart, vec3_t{kStart.x + 1000.0f, kStart.y, kStart.z});
    ASSERT_TRUE(IsZeroPoint(stage_.ProjectScreenPointToPlane(400, 10, 0.0f)));
    Feed({Middle(true, 400, 10)});
    ASSERT_TRUE(controller_.dragging);
    EXPECT_TRUE(IsZeroPoint(controller_.ground_at_press));
    Feed({Motion(600, 10, 0, 0)});
    ExpectNear(CameraAt(), kStart, 0.0f, "the event's zero step keeps the camera");
    // Dragging right pulls the view the other way.
    EXPECT_LT(Dot(Minus(controller_.target, kStart), camera_->GetRightAxis()), -1.0f);
    // The frames carry the camera to the target.
    const vec3_t target = controller_.target;
    Feed({Middle(false, 600, 10)});
    for (int i = 0; i < 60; i++) controller_.Update(true, 1.0f / 60.0f);
    ExpectNear(CameraAt(), target, 0.01f, "travelled");
}

TEST_F(EditorCameraControllerTest, ShiftMiddleOrbitsAroundThePointAheadAndStaysWhenReleased) {
    const vec3_t eye = {600.0f, -400.0f, -1000.0f};
    PlaceCamera(eye, vec3_t{600.0f, 300.0f, 0.0f});
    const vec3_t f = camera_->GetForwardAxis();
    const vec3_t pivot = {eye.x + f.x * 1000.0f, eye.y + f.y * 1000.0f, eye.z + f.z * 1000.0f};
    // Motion before the orbit starts does not turn it.
    Feed({Middle(true, 400, 300), Key(true, SDL_SCANCODE_LSHIFT), Motion(420, 300, 20, 0)});
    EXPECT_FALSE(controller_.dragging) << "SHIFT ends the pan";
    controller_.Update(true, 1.0f / 60.0f);
    ASSERT_TRUE(controller_.orbiting);
    ExpectNear(controller_.orbit_pivot, pivot, 0.01f, "pivot");
    ExpectNear(CameraAt(), eye, 0.01f, "the first frame turns nothing");
    // 100 pixels right and 50 down: a fifth of a radian about the pivot and 100 units lower.
    Feed({Motion(520, 350, 100, 50)});
    controller_.Update(true, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(controller_.yaw, 0.2f);
    EXPECT_FLOAT_EQ(controller_.pitch, 0.1f);
    const vec3_t d = Minus(eye, pivot);
    const vec3_t orbited = {pivot.x + std::cos(0.2f) * d.x - std::sin(0.2f) * d.y,
                            pivot.y + std::sin(0.2f) * d.x + std::cos(0.2f) * d.y, pivot.z + d.z - 100.0f};
    ExpectNear(CameraAt(), orbited, 0.05f, "orbited eye");
    const vec3_t to_pivot = Minus(pivot, CameraAt());
    EXPECT_NEAR(Dot(camera_->GetForwardAxis(), to_pivot) / Distance(pivot, CameraAt()), 1.0f, 1e-4f)
        << "faces the pivot";
    // Releasing SHIFT ends the orbit where it is.
    Feed({Key(false, SDL_SCANCODE_LSHIFT)});
    for (int i = 0; i < 30; i++) controller_.Update(true, 1.0f / 60.0f);
    EXPECT_FALSE(controller_.orbiting);
    ExpectNear(CameraAt(), orbited, 0.05f, "kept");
    Feed({Middle(false, 400, 300)});
}

TEST_F(EditorCameraControllerTest, MouseDeltasAbove500PixelsAreIgnored) {
    const struct {
        int dx, dy;
        float yaw, pitch;
    } rows[] = {
        {600, 100, 0.0f, 0.2f},
        {-100, -700, -0.2f, 0.0f},
        {-501, 501, 0.0f, 0.0f},
        {500, -500, 1.0f, -1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.dx << "," << row.dy);
        Feed({Middle(true, 400, 300), Key(true, SDL_SCANCODE_LSHIFT)});
        controller_.Update(true, 1.0f / 60.0f);
        Feed({Motion(400, 300, row.dx, row.dy)});
        controller_.Update(true, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(controller_.yaw, row.yaw);
        EXPECT_FLOAT_EQ(controller_.pitch, row.pitch);
        Feed({Key(false, SDL_SCANCODE_LSHIFT), Middle(false, 400, 300)});
        controller_.Update(true, 0.0f);
        EXPECT_FALSE(controller_.orbiting);
    }
}

TEST_F(EditorCameraControllerTest, OrbitPitchStopsJustShortOfAQuarterTurn) {
    Feed({Middle(true, 400, 300), Key(true, SDL_SCANCODE_LSHIFT)});
    controller_.Update(true, 1.0f / 60.0f);
    for (int i = 0; i < 5; i++) {
        Feed({Motion(400, 300, 0, 400)});
        controller_.Update(true, 1.0f / 60.0f);
    }
    EXPECT_FLOAT_EQ(controller_.pitch, 1.5697963f);
    Feed({Key(false, SDL_SCANCODE_LSHIFT), Middle(false, 400, 300)});
}

TEST_F(EditorCameraControllerTest, SpaceResetsToATopDownViewOverTheStage) {
    PlaceCamera(vec3_t{100.0f, 900.0f, -300.0f}, vec3_t{500.0f, 900.0f, 0.0f});
    Feed({Key(true, SDL_SCANCODE_SPACE)});
    controller_.Update(true, 1.0f / 60.0f);
    Feed({Key(false, SDL_SCANCODE_SPACE)});
    // Half the stage's 1200 x 600 units, 1600 up.
    ExpectNear(controller_.target, vec3_t{600.0f, 300.0f, -1600.0f}, 0.0f, "target");
    EXPECT_FLOAT_EQ(camera_->fov, 0.5235988f);
    EXPECT_GT(camera_->GetForwardAxis().z, 0.999f) << "looks down";
    for (int i = 0; i < 60; i++) controller_.Update(true, 1.0f / 60.0f);
    ExpectNear(CameraAt(), vec3_t{600.0f, 300.0f, -1600.0f}, 0.01f, "travelled");
}

TEST_F(EditorCameraControllerTest, ResetOverAStageOfSeveralChunksKeepsTheCameraOverWhereItIs) {
    if (camera_->spatial_link) stage_.spatial_database->Remove(camera_);
    stage_.Initialize(40, 20, true, 2);
    camera_ = stage_.active_camera;
    ASSERT_NE(camera_, nullptr);
    ASSERT_GT(stage_.chunks_x, 1);
    if (!camera_->spatial_link) stage_.spatial_database->Add(camera_);
    PlaceCamera(vec3_t{1700.0f, 250.0f, -500.0f}, vec3_t{1900.0f, 250.0f, 0.0f});
    Feed({Key(true, SDL_SCANCODE_SPACE)});
    controller_.Update(true, 1.0f / 60.0f);
    Feed({Key(false, SDL_SCANCODE_SPACE)});
    ExpectNear(controller_.target, vec3_t{1700.0f, 250.0f, -1600.0f}, 0.0f, "target");
}

}  // namespace
}  // namespace editor_camera_test
