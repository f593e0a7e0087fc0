// The transform record of stage objects: matrices composed from position, angles and scale.
#include "framework/stage/objects/stage_object_transform.h"

#include <cmath>
#include <cstring>

namespace {

void SetIdentity(float* m) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

vec3_t Normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f) return vec3_t{0.0f, 0.0f, 0.0f};
    return vec3_t{x / length, y / length, z / length};
}

}  // namespace

StageObjectTransform::StageObjectTransform() : parent_transform(nullptr) { ResetKeepingParent(); }

void StageObjectTransform::ResetKeepingParent() {
    for (int i = 0; i < 3; i++) position[i] = angles[i] = stage_position[i] = 0.0f;
    scale = 1.0f;
    SetIdentity(world_matrix);
    SetIdentity(inverse_world_matrix);
    inverse_pending = false;
}

void StageObjectTransform::GetLocalMatrix(float* out) const {
    // Most objects only turn about z: a zero angle has a cosine of 1 and its (signed) zero as
    // its sine, without the calls.
    const float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    const float cy = angles[1] == 0.0f ? 1.0f : std::cos(-angles[1]);
    const float sy = angles[1] == 0.0f ? -angles[1] : std::sin(-angles[1]);
    const float cx = angles[0] == 0.0f ? 1.0f : std::cos(-angles[0]);
    const float sx = angles[0] == 0.0f ? -angles[0] : std::sin(-angles[0]);
    float rotation[16];
    if (angles[0] == 0.0f && angles[1] == 0.0f && std::isfinite(angles[2])) {
        // Turned about z alone, Ry and Rx have ones on the diagonal and zeros off it: each entry
        // of the product is Rz's, a zero of either sign coming out +0 as the products' sums
        // (started at +0) give it; hence the + 0.0f.
        const float c = cz + 0.0f, s = sz + 0.0f, minus_s = -sz + 0.0f;
        const float z_only[16] = {c, minus_s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(rotation, z_only, sizeof rotation);
    } else {
        const float rz[16] = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float ry[16] = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
        const float rx[16] = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
        MultiplyMatrices4x4(rotation, rz, ry);
        MultiplyMatrices4x4(rotation, rotation, rx);
    }
    // T x S x R: the rotation scaled, the translation in the last column.
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) out[row * 4 + column] = rotation[row * 4 + column] * scale;
        out[row * 4 + 3] = position[row];
    }
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
}

void StageObjectTransform::ComputeWorldMatrix(float* out) const {
    float local[16];
    GetLocalMatrix(local);
    if (!parent_transform) {
        memcpy(out, local, sizeof local);
        return;
    }
    float parent_world[16];
    parent_transform->ComputeWorldMatrix(parent_world);
    MultiplyMatrices4x4(out, parent_world, local);
}

void StageObjectTransform::UpdateMatrices() {
    ComputeWorldMatrix(world_matrix);
    inverse_pending = true;
    stage_position[0] = world_matrix[3];
    stage_position[1] = world_matrix[7];
    stage_position[2] = world_matrix[11];
}

void StageObjectTransform::GetRotationQuaternion(float* wxyz) const {
    const float hx = -angles[0] * 0.5f, hy = -angles[1] * 0.5f, hz = angles[2] * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // qz x qy, then x qx.
    const float w1 = cz * cy, x1 = -sz * sy, y1 = cz * sy, z1 = sz * cy;
    wxyz[0] = w1 * cx - x1 * sx;
    wxyz[1] = w1 * sx + x1 * cx;
    wxyz[2] = y1 * cx + z1 * sx;
    wxyz[3] = z1 * cx - y1 * sx;
}

float StageObjectTransform::GetStageAngle() const {
    float angle = 0.0f;
    for (const StageObjectTransform* t = this; t; t = t->parent_transform) angle += t->angles[2];
    return angle;
}

float StageObjectTransform::GetStageScale() const {
    float product = 1.0f;
    for (const StageObjectTransform* t = this; t; t = t->parent_transform) product *= t->scale;
    return product;
}

vec3_t StageObjectTransform::GetXAxis() const { return Normalised(world_matrix[0], world_matrix[4], world_matrix[8]); }

vec3_t StageObjectTransform::GetYAxis() const { return Normalised(world_matrix[1], world_matrix[5], world_matrix[9]); }

vec3_t StageObjectTransform::GetNegZAxis() const {
    return Normalised(-world_matrix[2], -world_matrix[6], -world_matrix[10]);
}

void StageObjectTransform::GetPositionXY(float* xy) const {
    xy[0] = stage_position[0];
    xy[1] = stage_position[1];
}

void StageObjectTransform::SetWorldMatrix(const float* matrix) {
    memcpy(world_matrix, matrix, sizeof world_matrix);
    inverse_pending = true;
}

const float* StageObjectTransform::GetInverseWorldMatrix() const {
    if (inverse_pending) {
        memcpy(inverse_world_matrix, world_matrix, sizeof world_matrix);
        InvertMatrix4(inverse_world_matrix);
        inverse_pending = false;
    }
    return inverse_world_matrix;
}

void StageObjectTransform::GetInverseWorldMatrix(float* out) const {
    memcpy(out, GetInverseWorldMatrix(), sizeof inverse_world_matrix);
}

bool StageObjectTransform::IsEqual(const StageObjectTransform& other) const {
    for (int i = 0; i < 3; i++) {
        if (position[i] != other.position[i] || angles[i] != other.angles[i]) return false;
    }
    return scale == other.scale;
}
