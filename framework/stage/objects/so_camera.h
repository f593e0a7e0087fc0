// The camera stage object: a perspective or orthographic projection, an orientation kept
// as a quaternion (w, x, y, z), the view, projection and view-projection matrices derived
// from them and the frustum they span. A camera looks along its own +z axis with +x to the
// screen's right and +y towards the screen's bottom; its stage-object x axis is the viewing
// direction. Matrices are row-major with clip depth 0 at the near plane and w at the far one.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/stage/objects/camera_animation.h"
#include "framework/stage/objects/frustum.h"
#include "framework/stage/objects/stage_object.h"

class KeyValuePath;

// The quaternion (w, x, y, z) of the rotation whose columns are s, d and f.
void QuaternionFromAxes(float* q, const vec3_t& s, const vec3_t& d, const vec3_t& f);
// The orientation LookAt gives a camera at eye looking at target with the given up.
void CameraLookAtRotation(float* q, const vec3_t& eye, const vec3_t& target, const vec3_t& up);

enum CameraProjectionType : int32_t {
    CAMERA_PROJECTION_PERSPECTIVE = 0,
    CAMERA_PROJECTION_ORTHOGRAPHIC = 1,
};

// A path waiting in a camera's queue: its own copy and the object its coordinates may be
// relative to.
struct CameraAnimationQueueEntry {
    KeyValuePath* path = nullptr;  // owned
    StageObjectHandle relative_to{};
};

class SOCamera : public StageObject {
public:
    SOCamera();
    ~SOCamera() override;

    // ---- Stage object operations. ----
    // Base reset, then the camera defaults, the animation cleared and pointed at this camera,
    // and a look along the object's x axis. The queue stays.
    void Reset() override;
    // Ends the flights and empties the queue.
    void Release() override;
    // Plays the path queue while this is its stage's active camera.
    void Update(float frame_time) override;
    // The stage's active camera is never written to stage files.
    bool IsSaved() const override;
    // A camera copies the camera values of another camera (CopyValuesFrom).
    void CopyFrom(const StageObject* other) override;
    void OnTransformChanged() override;
    // The bounding box becomes the frustum's.
    void UpdateBounds() override;
    void DrawDebug(bool highlighted) override;

    // ---- Projection. ----
    void SetPerspective(float near_value, float far_value, float field_of_view, float aspect_ratio);
    void SetOrthographic(float near_value, float far_value, float height, float aspect_ratio);
    // A projection pushed by offset units; the next UpdateProjection(0) removes it.
    void SetDepthOffset(float offset) { UpdateProjection(offset); }
    void UpdateProjection(float offset);
    const float* GetProjectionMatrix() const { return projection_matrix; }

    // ---- Orientation and position. ----
    void LookAt(const vec3_t& eye, const vec3_t& target, const vec3_t& up);
    // Moves the camera only when it is registered with its stage's spatial database.
    void SetRotation(const vec3_t& position, const float* quaternion);
    void SetRotationEuler(float alpha, float beta, float gamma);
    void SetRotationEuler(const vec3_t& angles) { SetRotationEuler(angles.x, angles.y, angles.z); }
    vec3_t GetRotationEuler() const;
    void SetAngles(float x, float y, float z);
    vec3_t GetStageAngles() const;
    // Yaw, pitch and roll of the orientation (the stage angles), as an orbiting camera keeps them.
    vec3_t GetOrbitAngles() const { return GetStageAngles(); }
    vec3_t GetRightAxis() const { return vec3_t{world_matrix[0], world_matrix[4], world_matrix[8]}; }
    vec3_t GetUpAxis() const { return vec3_t{-world_matrix[1], -world_matrix[5], -world_matrix[9]}; }
    vec3_t GetForwardAxis() const { return vec3_t{world_matrix[2], world_matrix[6], world_matrix[10]}; }
    vec3_t GetPosition() const {
        return vec3_t{transform.stage_position[0], transform.stage_position[1], transform.stage_position[2]};
    }
    // (forward axis, -(position . forward axis)).
    void GetViewPlane(float* plane) const;
    void GetFrustumBounds(float* box) const;

    // ---- Matrices and drawing. ----
    const float* UpdateView();
    void PushTransforms();
    void PopTransforms();

    // ---- Visibility. ----
    bool IsPointVisible(const vec3_t& point) const { return frustum.IsPointInside(point); }
    bool IsSphereVisible(const vec3_t& centre, float radius) const { return frustum.IntersectsSphere(centre, radius); }
    bool IsBoxVisible(const float* box) const { return frustum.IntersectsBox(box); }
    int ClassifyBox(const float* box) const { return frustum.ClassifyBox(box); }

    // ---- Screen mapping (pixels, y down). ----
    // (x, y, depth); a point on or behind the eye plane gives (W + 10000, 0, 0).
    vec3_t ProjectToScreen(const vec3_t& point) const;
    vec3_t UnprojectScreenPoint(float x, float y) const;
    vec3_t GetPointOnScreenRay(float x, float y, float distance) const;
    // Where the rays through the corners (0, 0), (W, 0), (0, H), (W, H) meet z = height;
    // a ray that misses gives the point 1000 units along it.
    void GetScreenCornersOnPlane(vec3_t* out, float height) const;

    // ---- Path flights. ----
    // Queues a copy of the path (relative: the object its coordinates may be relative to) and
    // lets an idle camera start it at once.
    void AddAnimationToQueue(const KeyValuePath* path, StageObject* relative);
    // Ends the flight and empties the queue.
    void StopAnimations();
    // The queue is empty, or its last flight has played to its end with no pause left.
    bool IsAnimationQueueFinished() const;
    // The camera that becomes the stage's active one when the queue has finished. Scripts
    // know it as Camera_SetStageCameraAfterAnimationQueueIsFinished (also named
    // SetCameraAfterAnimationQueue).
    void SetStageCameraAfterQueue(SOCamera* camera);

    // ---- Copying. ----
    void CopyValuesFrom(const SOCamera* other);
    void CopyFrom(const SOCamera* other);
    // (so_camera_copy.cpp) The other camera's path queue, entry by entry, each path through its
    // own copy so no two cameras share (or free) one, and the queue state after it: the camera
    // after the queue, looping and the index. The storage grows when needed, never shrinks.
    void CopyAnimationQueueFrom(const SOCamera* other);
    // A complete copy kept aside (the free-fly camera's saved camera): CopyFrom, the flight
    // with its own path copy, the queue; the copy keeps its own id and joins no parent.
    void CopyCompleteFrom(const SOCamera* other);

    // ---- Fields. ----
    Frustum frustum;
    int32_t projection_type = CAMERA_PROJECTION_PERSPECTIVE;
    float rotation[4] = {1, 0, 0, 0};
    CameraAnimation animation;
    Array<CameraAnimationQueueEntry> animation_queue;
    StageObjectHandle stage_camera_after_queue{};
    bool queue_looping = false;
    int32_t queue_index = -1;
    float near_z = 100.0f;
    float far_z = 3000.0f;
    float fov = 1.0471976f;
    float aspect = 1.0f;
    float ortho_width = 100.0f;
    float ortho_height = 100.0f;
    bool view_valid = false;
    float view_matrix[16];
    float world_matrix[16];
    float projection_matrix[16];
    float view_projection_matrix[16];
    float inverse_view_projection_matrix[16];

    // The engine's screen size in pixels (0 without a program).
    static float ScreenWidth();
    static float ScreenHeight();

private:
    void ResetCameraValues();
    // Destroys every queue entry and empties the queue.
    void ClearQueue();
    // Moves the camera to the flight's current state, clamping field of view and planes.
    void ApplyAnimationState();
    // Set while Update starts a queued flight, so the nested update does not start another.
    bool starting_queue_entry = false;
    void WriteStageAngles();
};
