#include "framework/stage/objects/so_camera.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/key_value_path.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

namespace {

// The stage's object pools build their cameras as this kind, registered before any stage exists.
[[maybe_unused]] const bool kCameraKindRegistered =
    (RegisterStageObjectKind(SO_TYPE_CAMERA, StageObjectKindOf<SOCamera>()), true);

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

vec3_t Sub(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return vec3_t{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const vec3_t& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector stays as it is.
vec3_t Normalise(const vec3_t& v) {
    const float length = Length(v);
    if (length == 0.0f) return v;
    return vec3_t{v.x / length, v.y / length, v.z / length};
}

// The rotation (row-major 3x3 in a 4x4) of a unit quaternion.
void QuaternionToMatrix(const float* q, float* m) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    memcpy(m, kIdentity, sizeof kIdentity);
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - w * z);
    m[2] = 2 * (x * z + w * y);
    m[4] = 2 * (x * y + w * z);
    m[5] = 1 - 2 * (x * x + z * z);
    m[6] = 2 * (y * z - w * x);
    m[8] = 2 * (x * z - w * y);
    m[9] = 2 * (y * z + w * x);
    m[10] = 1 - 2 * (x * x + y * y);
}

float Row(const float* m, int row, const vec3_t& p) {
    return m[4 * row] * p.x + m[4 * row + 1] * p.y + m[4 * row + 2] * p.z + m[4 * row + 3];
}

}  // namespace

SOCamera* GetCamera(const StageObjectHandle& handle) { return GetStageObjectOfKind<SOCamera>(handle, SO_TYPE_CAMERA); }

void QuaternionFromAxes(float* q, const vec3_t& s, const vec3_t& d, const vec3_t& f) {
    const float trace = s.x + d.y + f.z;
    if (trace >= 0) {
        const float root = std::sqrt(trace + 1.0f);
        const float k = 0.5f / root;
        q[0] = root * 0.5f;
        q[1] = (d.z - f.y) * k;
        q[2] = (f.x - s.z) * k;
        q[3] = (s.y - d.x) * k;
    } else if (s.x > d.y && s.x > f.z) {
        const float root = std::sqrt(1.0f + s.x - d.y - f.z);
        const float k = 0.5f / root;
        q[1] = root * 0.5f;
        q[0] = (d.z - f.y) * k;
        q[2] = (s.y + d.x) * k;
        q[3] = (f.x + s.z) * k;
    } else if (d.y > f.z) {
        const float root = std::sqrt(1.0f + d.y - s.x - f.z);
        const float k = 0.5f / root;
        q[2] = root * 0.5f;
        q[0] = (f.x - s.z) * k;
        q[1] = (s.y + d.x) * k;
        q[3] = (f.y + d.z) * k;
    } else {
        const float root = std::sqrt(1.0f + f.z - s.x - d.y);
        const float k = 0.5f / root;
        q[3] = root * 0.5f;
        q[0] = (s.y - d.x) * k;
        q[1] = (f.x + s.z) * k;
        q[2] = (f.y + d.z) * k;
    }
}

void CameraLookAtRotation(float* q, const vec3_t& eye, const vec3_t& target, const vec3_t& up) {
    const vec3_t f = Normalise(Sub(target, eye));
    vec3_t u = Normalise(up);
    if (Length(Sub(u, f)) < 1e-4f) {
        u.y -= 0.5f;
        u = Normalise(u);
    }
    vec3_t s = Normalise(Cross(f, u));
    if (Length(s) == 0.0f) {
        // Up opposite to the view: any axis across the view will do.
        const vec3_t other = std::fabs(f.x) < 0.9f ? vec3_t{1, 0, 0} : vec3_t{0, 1, 0};
        s = Normalise(Cross(f, other));
    }
    const vec3_t d = Cross(f, s);
    QuaternionFromAxes(q, s, d, f);
}

float SOCamera::ScreenWidth() { return DRI_Program ? static_cast<float>(DRI_Program->parameters.width) : 0.0f; }
float SOCamera::ScreenHeight() { return DRI_Program ? static_cast<float>(DRI_Program->parameters.height) : 0.0f; }

SOCamera::SOCamera() {
    type = SO_TYPE_CAMERA;
    memcpy(view_matrix, kIdentity, sizeof kIdentity);
    memcpy(world_matrix, kIdentity, sizeof kIdentity);
    memcpy(projection_matrix, kIdentity, sizeof kIdentity);
    memcpy(view_projection_matrix, kIdentity, sizeof kIdentity);
    memcpy(inverse_view_projection_matrix, kIdentity, sizeof kIdentity);
}

SOCamera::~SOCamera() { ClearQueue(); }

void SOCamera::ResetCameraValues() {
    projection_type = CAMERA_PROJECTION_PERSPECTIVE;
    rotation[0] = 1.0f;
    rotation[1] = rotation[2] = rotation[3] = 0.0f;
    memcpy(view_matrix, kIdentity, sizeof kIdentity);
    memcpy(world_matrix, kIdentity, sizeof kIdentity);
    memcpy(projection_matrix, kIdentity, sizeof kIdentity);
    memcpy(view_projection_matrix, kIdentity, sizeof kIdentity);
    memcpy(inverse_view_projection_matrix, kIdentity, sizeof kIdentity);
    ortho_width = 100.0f;
    ortho_height = 100.0f;
    near_z = 100.0f;
    far_z = 3000.0f;
    fov = 1.0471976f;
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    aspect = (width == 0.0f || height == 0.0f) ? 1.0f : width / height;
    view_valid = false;
}

void SOCamera::Reset() {
    StageObject::Reset();
    ResetCameraValues();
    animation.Reset();
    animation.camera.Set(this);
    ClearQueue();
    stage_camera_after_queue = StageObjectHandle{};
    queue_looping = false;
    queue_index = -1;
    starting_queue_entry = false;
    const vec3_t eye = GetPosition();
    const vec3_t x_axis = transform.GetXAxis();
    LookAt(eye, vec3_t{eye.x + 10 * x_axis.x, eye.y + 10 * x_axis.y, eye.z + 10 * x_axis.z}, transform.GetNegZAxis());
}

void SOCamera::Release() {
    StopAnimations();
    StageObject::Release();
}

void SOCamera::ClearQueue() {
    for (CameraAnimationQueueEntry& entry : animation_queue) {
        delete entry.path;
        entry.path = nullptr;
    }
    animation_queue.Clear();
}

void SOCamera::AddAnimationToQueue(const KeyValuePath* path, StageObject* relative) {
    if (!path) return;
    CameraAnimationQueueEntry entry;
    entry.path = static_cast<KeyValuePath*>(path->Clone());
    entry.relative_to.Set(relative);
    const int before = animation_queue.Count();
    animation_queue.Add(entry);
    if (animation_queue.Count() == before) {
        delete entry.path;
        return;
    }
    Update(0.0f);
}

void SOCamera::StopAnimations() {
    animation.Clear();
    ClearQueue();
    queue_index = -1;
    queue_looping = false;
}

bool SOCamera::IsAnimationQueueFinished() const {
    if (animation_queue.Count() == 0) return true;
    return animation.position >= 1.0 && animation.pause_time <= 0.0f && queue_index >= animation_queue.Count();
}

void SOCamera::SetStageCameraAfterQueue(SOCamera* camera) { stage_camera_after_queue.Set(camera); }

void SOCamera::Update(float frame_time) {
    if (!stage || stage->active_camera != this) return;
    if (stage->stage_editor_open && stage->game_mode && stage->game_started) return;
    // A node's script is running: what it queues starts on a later update.
    if (animation.in_callbacks) return;

    if (animation.running) {
        animation.Advance(frame_time);
        if (!animation.running) {
            // Ended from inside a node callback.
        } else if (animation.length < 1e-6f) {
            // Nothing to fly along: the state is shown once and the flight ends, so the queue
            // goes on.
            ApplyAnimationState();
            animation.position = 1.0;
            animation.pause_time = -1.0f;
            animation.Clear();
        } else if (animation.position >= 1.0 && animation.pause_time <= 0.0f) {
            animation.Clear();
        } else {
            ApplyAnimationState();
        }
    }

    if (queue_looping && (animation_queue.Count() == 0 || IsAnimationQueueFinished())) queue_index = 0;

    if (!animation.running && animation_queue.Count() > 0 && !starting_queue_entry) {
        if (queue_index < 0) queue_index = 0;
        while (queue_index < animation_queue.Count()) {
            const CameraAnimationQueueEntry& entry = animation_queue[queue_index];
            animation.camera.Set(this);
            const bool relative = entry.path && entry.path->path.relative_coordinates;
            animation.relative_to = relative ? entry.relative_to : StageObjectHandle{};
            animation.Clear();
            if (entry.path) animation.path = static_cast<KeyValuePath*>(entry.path->Clone());
            const bool built = animation.Build();
            animation.position = 0.0;
            queue_index++;
            if (!built) {
                // A path that cannot be flown is skipped: the camera stays where it is and the
                // entry counts as played.
                animation.Clear();
                animation.position = 1.0;
                animation.pause_time = -1.0f;
                continue;
            }
            if (animation.length > 0.0f && animation.samples.Count() > 0) {
                animation.current_node = animation.samples[animation.GetSampleIndex(0.0)].node - 1;
            }
            animation.running = true;
            starting_queue_entry = true;
            Update(0.0f);
            starting_queue_entry = false;
            break;
        }
    }

    SOCamera* next = GetCamera(stage_camera_after_queue);
    if (next && IsAnimationQueueFinished() && !queue_looping) {
        stage->SetActiveCamera(next);
        stage_camera_after_queue = StageObjectHandle{};
        StopAnimations();
    }
}

void SOCamera::ApplyAnimationState() {
    const CameraAnimationState state = animation.Evaluate();
    animation.speed = state.speed;
    fov = std::fmin(std::fmax(state.fov, 0.08726646f), 2.9670596f);
    SetRotation(state.position, state.rotation);
    near_z = std::fmax(state.near_z, 0.1f);
    far_z = std::fmin(std::fmax(state.far_z, 1.0f), 1000000.0f);
}

bool SOCamera::IsSaved() const {
    if (stage && stage->active_camera == this) return false;
    return StageObject::IsSaved();
}

void SOCamera::CopyFrom(const StageObject* other) {
    if (!other || other == this || other->type != SO_TYPE_CAMERA) {
        StageObject::CopyFrom(other);
        return;
    }
    CopyValuesFrom(static_cast<const SOCamera*>(other));
}

void SOCamera::CopyValuesFrom(const SOCamera* other) {
    if (!other || other == this) return;
    const String own_id = id;
    StageObject::CopyFrom(other);
    id = own_id;
    projection_type = other->projection_type;
    memcpy(rotation, other->rotation, sizeof rotation);
    near_z = other->near_z;
    far_z = other->far_z;
    fov = other->fov;
    aspect = other->aspect;
    ortho_width = other->ortho_width;
    ortho_height = other->ortho_height;
    memcpy(projection_matrix, other->projection_matrix, sizeof projection_matrix);
    view_valid = false;
    UpdateProjection(0.0f);
    StageObject::OnTransformChanged();
}

void SOCamera::CopyFrom(const SOCamera* other) {
    if (!other || other == this) return;
    const_cast<SOCamera*>(other)->UpdateView();
    const String own_id = id;
    CopyValuesFrom(other);
    id = own_id;
    memcpy(rotation, other->rotation, sizeof rotation);
    memcpy(transform.position, other->transform.position, sizeof transform.position);
    view_valid = false;
    UpdateView();
}

void SOCamera::OnTransformChanged() {
    StageObject::OnTransformChanged();
    view_valid = false;
    UpdateView();
    UpdateBounds();
}

void SOCamera::UpdateBounds() {
    float box[6];
    GetFrustumBounds(box);
    float largest = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        bounds[axis] = (box[axis] + box[axis + 3]) * 0.5f;
        bounds[4 + axis] = box[axis];
        bounds[7 + axis] = box[axis + 3];
        largest = std::fmax(largest, box[axis + 3] - box[axis]);
    }
    bounds[3] = largest;
    NoteSpatialFieldsChanged();
}

void SOCamera::DrawDebug(bool) { frustum.DebugDraw(); }

void SOCamera::SetPerspective(float near_value, float far_value, float field_of_view, float aspect_ratio) {
    projection_type = CAMERA_PROJECTION_PERSPECTIVE;
    near_z = near_value;
    far_z = far_value < near_value ? near_value + 100.0f : far_value;
    aspect = aspect_ratio;
    fov = field_of_view;
    UpdateProjection(0.0f);
}

void SOCamera::SetOrthographic(float near_value, float far_value, float height, float aspect_ratio) {
    projection_type = CAMERA_PROJECTION_ORTHOGRAPHIC;
    near_z = near_value;
    far_z = far_value < near_value ? near_value + 100.0f : far_value;
    aspect = aspect_ratio;
    ortho_width = height * aspect_ratio;
    ortho_height = height;
    UpdateProjection(0.0f);
}

void SOCamera::UpdateProjection(float offset) {
    near_z = std::fmax(near_z, 1.0f);
    far_z = std::fmax(far_z, near_z + 10.0f);
    const float n = near_z + offset;
    const float f = far_z + offset;
    float* m = projection_matrix;
    if (projection_type == CAMERA_PROJECTION_PERSPECTIVE) {
        const float t = std::tan(fov * 0.5f);
        memset(m, 0, sizeof projection_matrix);
        m[0] = 1.0f / t / aspect;
        m[5] = -1.0f / t;
        m[10] = f / (f - n);
        m[11] = -n * f / (f - n);
        m[14] = 1.0f;
    } else if (projection_type == CAMERA_PROJECTION_ORTHOGRAPHIC) {
        ortho_width = aspect * ortho_height;
        memset(m, 0, sizeof projection_matrix);
        m[0] = 2.0f / ortho_width;
        m[5] = -2.0f / ortho_height;
        m[10] = 1.0f / (f - n);
        m[11] = -n / (f - n);
        m[15] = 1.0f;
    }
    view_valid = false;
    UpdateView();
}

vec3_t SOCamera::GetStageAngles() const {
    static const float kCameraToObject[4] = {0.5f, -0.5f, -0.5f, -0.5f};
    float q[4];
    QuaternionMultiply(q, rotation, kCameraToObject);
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float big_x = 2 * (w * x + y * z);
    const float big_y = 1 - 2 * (x * x + y * y);
    return vec3_t{-std::atan2(big_x, big_y), -std::atan2(2 * (w * y - x * z), std::sqrt(big_x * big_x + big_y * big_y)),
                  std::atan2(2 * (x * y + w * z), 1 - 2 * (y * y + z * z))};
}

void SOCamera::WriteStageAngles() {
    const vec3_t angles = GetStageAngles();
    transform.angles[0] = angles.x;
    transform.angles[1] = angles.y;
    transform.angles[2] = angles.z;
}

const float* SOCamera::UpdateView() {
    if (view_valid) return view_matrix;
    WriteStageAngles();
    view_valid = true;
    float r[16];
    QuaternionToMatrix(rotation, r);
    const vec3_t p = GetPosition();
    // R^T x T(-p).
    memcpy(view_matrix, kIdentity, sizeof kIdentity);
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) view_matrix[4 * row + col] = r[4 * col + row];
        view_matrix[4 * row + 3] =
            -(view_matrix[4 * row] * p.x + view_matrix[4 * row + 1] * p.y + view_matrix[4 * row + 2] * p.z);
    }
    memcpy(world_matrix, view_matrix, sizeof world_matrix);
    InvertMatrix4(world_matrix);
    MultiplyMatrices4x4(view_projection_matrix, projection_matrix, view_matrix);
    memcpy(inverse_view_projection_matrix, view_projection_matrix, sizeof inverse_view_projection_matrix);
    InvertMatrix4(inverse_view_projection_matrix);
    frustum.SetFromMatrix(view_projection_matrix);
    UpdateBounds();
    return view_matrix;
}

void SOCamera::PushTransforms() {
    if (!dr || !dr->graphics) return;
    if (dr->graphics->DR_Graphics_PushProjectionTransform) dr->graphics->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(projection_matrix));
    UpdateView();
    if (dr->graphics->DR_Graphics_PushViewTransform) dr->graphics->DR_Graphics_PushViewTransform(reinterpret_cast<const dr_matrix4_t*>(view_matrix));
}

void SOCamera::PopTransforms() {
    if (!dr || !dr->graphics) return;
    if (dr->graphics->DR_Graphics_PopViewTransform) dr->graphics->DR_Graphics_PopViewTransform();
    if (dr->graphics->DR_Graphics_PopProjectionTransform) dr->graphics->DR_Graphics_PopProjectionTransform();
}

void SOCamera::LookAt(const vec3_t& eye, const vec3_t& target, const vec3_t& up) {
    float q[4];
    CameraLookAtRotation(q, eye, target, up);
    SetRotation(eye, q);
}

void SOCamera::SetRotation(const vec3_t& position, const float* quaternion) {
    memcpy(rotation, quaternion, sizeof rotation);
    WriteStageAngles();
    if (spatial_link && stage) stage->SetStageObjectPosition(this, position);
    view_valid = false;
    UpdateView();
}

void SOCamera::SetRotationEuler(float alpha, float beta, float gamma) {
    const float qy[4] = {std::cos(-alpha * 0.5f), 0, std::sin(-alpha * 0.5f), 0};
    const float qz[4] = {std::cos(-gamma * 0.5f), 0, 0, std::sin(-gamma * 0.5f)};
    const float qx[4] = {std::cos(-beta * 0.5f), std::sin(-beta * 0.5f), 0, 0};
    float yz[4];
    QuaternionMultiply(yz, qy, qz);
    QuaternionMultiply(rotation, yz, qx);
    view_valid = false;
    UpdateView();
}

vec3_t SOCamera::GetRotationEuler() const {
    const double w = rotation[0], x = rotation[1], y = rotation[2], z = rotation[3];
    const double test = x * y + z * w;
    const double pi = 3.14159265358979323846;
    if (test > 0.499999999999) {
        return vec3_t{static_cast<float>(-2 * std::atan2(x, w)), -0.0f, static_cast<float>(-pi / 2)};
    }
    if (test < -0.500000000001) {
        return vec3_t{static_cast<float>(2 * std::atan2(x, w)), -0.0f, static_cast<float>(pi / 2)};
    }
    return vec3_t{static_cast<float>(-std::atan2(2 * y * w - 2 * x * z, 1 - 2 * y * y - 2 * z * z)),
                  static_cast<float>(-std::atan2(2 * x * w - 2 * y * z, 1 - 2 * x * x - 2 * z * z)),
                  static_cast<float>(-std::asin(2 * x * y + 2 * z * w))};
}

void SOCamera::SetAngles(float x, float y, float z) {
    transform.angles[0] = x;
    transform.angles[1] = y;
    transform.angles[2] = z;
    transform.UpdateMatrices();
    StageObject::OnTransformChanged();
    const vec3_t eye = GetPosition();
    const vec3_t x_axis = transform.GetXAxis();
    LookAt(eye, vec3_t{eye.x + 10 * x_axis.x, eye.y + 10 * x_axis.y, eye.z + 10 * x_axis.z}, transform.GetNegZAxis());
}

void SOCamera::GetViewPlane(float* plane) const {
    const vec3_t f = GetForwardAxis();
    const vec3_t p = GetPosition();
    plane[0] = f.x;
    plane[1] = f.y;
    plane[2] = f.z;
    plane[3] = -(p.x * f.x + p.y * f.y + p.z * f.z);
}

void SOCamera::GetFrustumBounds(float* box) const {
    for (int axis = 0; axis < 3; axis++) {
        box[axis] = frustum.bounds_min[axis];
        box[axis + 3] = frustum.bounds_max[axis];
    }
}

vec3_t SOCamera::ProjectToScreen(const vec3_t& p) const {
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    const float w = Row(view_projection_matrix, 3, p);
    if (w < 1e-6f) return vec3_t{width + 10000.0f, 0.0f, 0.0f};
    return vec3_t{(Row(view_projection_matrix, 0, p) / w + 1.0f) * 0.5f * width,
                  (1.0f - Row(view_projection_matrix, 1, p) / w) * 0.5f * height, Row(view_projection_matrix, 2, p)};
}

vec3_t SOCamera::UnprojectScreenPoint(float x, float y) const {
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    const float u = width > 0 ? 2.0f * x / width - 1.0f : -1.0f;
    const float v = height > 0 ? 2.0f * y / height - 1.0f : -1.0f;
    const float in[4] = {u, -v, -1.0f, 1.0f};
    const float* m = inverse_view_projection_matrix;
    float h[4];
    for (int row = 0; row < 4; row++) {
        h[row] = m[4 * row] * in[0] + m[4 * row + 1] * in[1] + m[4 * row + 2] * in[2] + m[4 * row + 3] * in[3];
    }
    if (std::fabs(h[3]) <= 1e-6f) return vec3_t{h[0], h[1], h[2]};
    return vec3_t{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

vec3_t SOCamera::GetPointOnScreenRay(float x, float y, float distance) const {
    const vec3_t eye = GetPosition();
    const vec3_t direction = Normalise(Sub(UnprojectScreenPoint(x, y), eye));
    return vec3_t{eye.x + distance * direction.x, eye.y + distance * direction.y, eye.z + distance * direction.z};
}

void SOCamera::GetScreenCornersOnPlane(vec3_t* out, float height) const {
    const float width = ScreenWidth();
    const float screen_height = ScreenHeight();
    const float xs[4] = {0.0f, width, 0.0f, width};
    const float ys[4] = {0.0f, 0.0f, screen_height, screen_height};
    const vec3_t eye = GetPosition();
    for (int i = 0; i < 4; i++) {
        const vec3_t direction = Normalise(Sub(UnprojectScreenPoint(xs[i], ys[i]), eye));
        if (!IntersectRayPlane(eye, direction, vec3_t{0, 0, height}, vec3_t{0, 0, 1}, &out[i])) {
            out[i] = vec3_t{eye.x + 1000 * direction.x, eye.y + 1000 * direction.y, eye.z + 1000 * direction.z};
        }
    }
}
