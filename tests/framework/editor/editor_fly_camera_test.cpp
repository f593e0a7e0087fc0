// The free-fly camera on a real stage, driven by SDL events through the Linux shell: the first
// frame after entering turns nothing, mouse look with its limits, flying with the keys, the
// smoothed turn, the view record under CONTROL, and taking the stage camera and handing it back.
#include "framework/editor/editor_fly_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "tests/framework/editor/editor_camera_fixture.h"

namespace editor_camera_test {
namespace {

const float kFrame = 1.0f / 60.0f;

class EditorFlyCameraTest : public EditorCameraTest {
protected:
    void TearDown() override {
        CobaltfernFramework::Instance().setting_handles[SETTING_smoothen_fly_mode_camera_movement] = nullptr;
        EditorCameraTest::TearDown();
    }
    void SetSmoothing(bool on) {
        CobaltfernFramework::Instance().setting_handles[SETTING_smoothen_fly_mode_camera_movement] =
            settings_.SetKeyValueBoolean("smoothen_fly_mode_camera_movement", on);
    }
    // Keys held for one frame of flying.
    void FlyFrame(std::vector<SDL_Scancode> keys, float dt = kFrame) {
        for (SDL_Scancode key : keys) Feed({Key(true, key)});
        fly_.Update(true, dt);
        for (SDL_Scancode key : keys) Feed({Key(false, key)});
    }
    // A camera path of two nodes.
    static KeyValuePath* NewPath(float x) {
        KeyValuePath* path = new KeyValuePath("path", nullptr);
        path->FromString(String::Format("%.0f,0,-100;%.0f,50,-100", x, x + 100).c_str());
        return path;
    }

    vec3_t Listener() const {
        const float* p = stage_.sound_listener.position;
        return vec3_t{p[0], p[1], p[2]};
    }

    KeyValueStore settings_;
    EditorFlyCamera fly_;
};

TEST_F(EditorFlyCameraTest, TheFirstFrameAfterEnteringTurnsNothing) {
    const vec3_t eye = {600.0f, -400.0f, -1000.0f};
    PlaceCamera(eye, vec3_t{700.0f, 300.0f, 0.0f});
    const vec3_t forward = camera_->GetForwardAxis();
    // The mouse moved before the flight.
    Feed({Motion(450, 320, 50, 20)});
    fly_.Enter();
    ASSERT_TRUE(fly_.active);
    fly_.Update(true, kFrame);
    ExpectNear(camera_->GetForwardAxis(), forward, 1e-3f, "forward");
    ExpectNear(CameraAt(), eye, 0.01f, "eye");
    // Motion after entering turns the next frame: 50 pixels right is a tenth of a radian.
    const float yaw = fly_.yaw;
    Feed({Motion(500, 320, 50, 0)});
    fly_.Update(true, kFrame);
    EXPECT_NEAR(fly_.yaw, yaw + 0.1f, 1e-6f);
}

TEST_F(EditorFlyCameraTest, MouseLookSkipsJumpsAndStopsShortOfStraightDown) {
    const struct {
        int dx, dy, frames;
        float yaw, pitch;
    } rows[] = {
        {100, 0, 1, 0.2f, 0.0f},
        {600, 100, 1, 0.0f, 0.2f},
        {0, 400, 6, 0.0f, 1.5697963f},
        {0, -400, 6, 0.0f, -1.5697963f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.dx << "," << row.dy << " x" << row.frames);
        PlaceCamera(kStart, vec3_t{kStart.x + 1000.0f, kStart.y, kStart.z});
        fly_.Enter();
        const float yaw = fly_.yaw, pitch = fly_.pitch;
        for (int i = 0; i < row.frames; i++) {
            Feed({Motion(400, 300, row.dx, row.dy)});
            fly_.Update(true, kFrame);
        }
        EXPECT_NEAR(fly_.yaw - yaw, row.yaw, 1e-5f);
        EXPECT_NEAR(row.frames > 1 ? fly_.pitch : fly_.pitch - pitch, row.pitch, 1e-5f);
        // Not the top screen: no mouse look.
        const float before = fly_.yaw;
        Feed({Motion(400, 300, 100, 0)});
        fly_.Update(false, kFrame);
        EXPECT_EQ(fly_.yaw, before);
        fly_.active = false;
    }
}

TEST_F(EditorFlyCameraTest, KeysFlyAlongTheViewAt200UnitsPerSecond) {
    const struct {
        std::vector<SDL_Scancode> keys;
        float forward, right, up;
    } rows[] = {
        {{SDL_SCANCODE_W}, 20, 0, 0},
        {{SDL_SCANCODE_S}, -20, 0, 0},
        {{SDL_SCANCODE_D}, 0, 20, 0},
        {{SDL_SCANCODE_A}, 0, -20, 0},
        {{SDL_SCANCODE_PAGEUP}, 0, 0, 20},
        {{SDL_SCANCODE_PAGEDOWN}, 0, 0, -20},
        {{SDL_SCANCODE_W, SDL_SCANCODE_LSHIFT}, 100, 0, 0},
        {{SDL_SCANCODE_W, SDL_SCANCODE_D}, 20, 20, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.forward << " " << row.right << " " << row.up);
        PlaceCamera(kStart, vec3_t{kStart.x + 1000.0f, kStart.y + 500.0f, 0.0f});
        fly_.Enter();
        fly_.Update(true, 0.0f);
        const vec3_t at = CameraAt();
        const vec3_t forward = camera_->GetForwardAxis();
        const vec3_t up = camera_->GetUpAxis();
        const vec3_t right = {forward.y * up.z - forward.z * up.y, forward.z * up.x - forward.x * up.z,
                              forward.x * up.y - forward.y * up.x};
        FlyFrame(row.keys, 0.1f);
        const vec3_t moved = Minus(CameraAt(), at);
        EXPECT_NEAR(Dot(moved, forward), row.forward, 0.01f);
        EXPECT_NEAR(Dot(moved, right), row.right, 0.01f);
        EXPECT_NEAR(Dot(moved, up), row.up, 0.01f);
        ExpectNear(camera_->GetForwardAxis(), forward, 1e-4f, "the keys do not turn");
        fly_.active = false;
    }
}

TEST_F(EditorFlyCameraTest, SmoothingClosesAboutFivePercentOfTheTurnPerFrame) {
    SetSmoothing(true);
    PlaceCamera(kStart, vec3_t{kStart.x + 1000.0f, kStart.y, kStart.z});
    fly_.Enter();
    const float start = fly_.smoothed_yaw;
    Feed({Motion(400, 300, 250, 0)});
    fly_.Update(true, kFrame);
    EXPECT_NEAR(fly_.yaw - start, 0.5f, 1e-5f);
    EXPECT_NEAR((fly_.smoothed_yaw - start) / 0.5f, 1.0f - std::pow(0.05f, kFrame), 1e-4f);
    SetSmoothing(false);
    fly_.Update(true, kFrame);
    EXPECT_EQ(fly_.smoothed_yaw, fly_.yaw);
}

TEST_F(EditorFlyCameraTest, ControlLeavesTheViewRecordWhereItWas) {
    PlaceCamera(kStart, vec3_t{kStart.x + 1000.0f, kStart.y, kStart.z});
    fly_.Enter();
    fly_.Update(true, 0.0f);
    const vec3_t listener = Listener();
    FlyFrame({SDL_SCANCODE_LCTRL, SDL_SCANCODE_W}, 0.5f);
    ExpectNear(Listener(), listener, 0.0f, "held CONTROL");
    FlyFrame({SDL_SCANCODE_W}, 0.5f);
    // 100 units ahead of the camera, which flew on.
    const vec3_t f = camera_->GetForwardAxis();
    const vec3_t eye = CameraAt();
    ExpectNear(Listener(), vec3_t{eye.x + f.x * 100.0f, eye.y + f.y * 100.0f, eye.z + f.z * 100.0f}, 0.01f,
               "without CONTROL");
}

TEST_F(EditorFlyCameraTest, TakesTheStageCameraAndHandsItBackWhole) {
    const vec3_t eye = {500.0f, 200.0f, -900.0f};
    PlaceCamera(eye, vec3_t{800.0f, 400.0f, 0.0f});
    camera_->fov = 0.8f;
    camera_->key_values.SetKeyValueInteger("shots", 3);
    // Two queued paths the camera owns (not started: the camera is not flying them).
    for (float x : {100.0f, 300.0f}) {
        CameraAnimationQueueEntry entry;
        entry.path = NewPath(x);
        camera_->animation_queue.Add(entry);
    }
    camera_->queue_looping = true;
    float rotation[4];
    memcpy(rotation, camera_->rotation, sizeof rotation);

    fly_.Enter();
    ASSERT_EQ(fly_.saved_camera.animation_queue.Count(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_NE(fly_.saved_camera.animation_queue[i].path, camera_->animation_queue[i].path) << "own copies";
        EXPECT_STREQ(fly_.saved_camera.animation_queue[i].path->ToString().c_str(),
                     camera_->animation_queue[i].path->ToString().c_str());
    }
    for (int i = 0; i < 20; i++) {
        Feed({Motion(400, 300, 30, 10)});
        FlyFrame({SDL_SCANCODE_W, SDL_SCANCODE_D});
    }
    ASSERT_GT(Distance(CameraAt(), eye), 50.0f) << "flown away";
    // The stage camera's own queue changes meanwhile; the kept copy is unaffected.
    delete camera_->animation_queue[0].path;
    camera_->animation_queue[0].path = nullptr;
    camera_->animation_queue.RemoveAt(0);

    fly_.RestoreStageCamera();
    EXPECT_FALSE(fly_.active);
    ExpectNear(CameraAt(), eye, 0.001f, "position");
    for (int i = 0; i < 4; i++) EXPECT_NEAR(camera_->rotation[i], rotation[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(camera_->fov, 0.8f);
    EXPECT_EQ(camera_->key_values.GetKeyValueInteger("shots", 0), 3);
    EXPECT_TRUE(camera_->queue_looping);
    ASSERT_EQ(camera_->animation_queue.Count(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_NE(camera_->animation_queue[i].path, fly_.saved_camera.animation_queue[i].path) << "own copies";
    }
    KeyValuePath* second = NewPath(300.0f);
    EXPECT_STREQ(camera_->animation_queue[1].path->ToString().c_str(), second->ToString().c_str());
    delete second;
}

}  // namespace
}  // namespace editor_camera_test
