// The camera stage object: a perspective or orthographic projection, an orientation kept
// as a quaternion (w, x, y, z), the view, projection and view-projection matrices derived
// from them and the frustum they span. A camera looks along its own +z axis with +x to the
// screen's right and +y towards the screen's bottom; its stage-object x axis is the viewing
// direction. Matrices are row-major with clip depth 0 at the near plane and w at the far one.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/render/cameras/frustum.h"
#include "framework/stage/objects/stage_object.h"

enum CameraProjectionType : int32_t {
    CAMERA_PROJECTION_PERSPECTIVE = 0,
    CAMERA_PROJECTION_ORTHOGRAPHIC = 1,
};

class SOCamera : public StageObject {
public:
    SOCamera();

    // ---- Stage object operations. ----
    // Base reset, then the camera defaults and a look along the object's x axis.
    void Reset() override;
    void Release() override;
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

    // ---- Copying. ----
    void CopyValuesFrom(const SOCamera* other);
    void CopyFrom(const SOCamera* other);

    // ---- Fields. ----
    Frustum frustum;
    int32_t projection_type = CAMERA_PROJECTION_PERSPECTIVE;
    float rotation[4] = {1, 0, 0, 0};
    // stand-in(cameras): path animation and its queue stay idle until path flights exist.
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
    void WriteStageAngles();
};
