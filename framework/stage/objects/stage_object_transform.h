// The transform inside every stage object: local position, angles and scale, the link to the
// parent's transform, and the world matrix and its inverse derived from them.
#pragma once

#include "engine/core/geometry.h"

// Matrices are 16 floats, row-major; a point p maps to M x p (engine/core/geometry.h).
struct StageObjectTransform {
    StageObjectTransform* parent_transform;  // the parent object's transform, or null
    float position[3];                       // local
    float angles[3];                         // local rotation about x, y and z, radians
    float scale;                             // uniform local scale
    float stage_position[3];                 // translation of the world matrix
    float world_matrix[16];
    float inverse_world_matrix[16];

    // Zero position and angles, scale 1, identity matrices, no parent.
    StageObjectTransform();
    // The same values, leaving the parent link untouched.
    void ResetKeepingParent();

    // Local matrix L = T(position) x S(scale) x Rz(z) x Ry(-y) x Rx(-x); world matrix = the
    // parent's world matrix (computed up the chain) x L; then its inverse and the stage
    // position.
    void UpdateMatrices();
    // The local matrix alone.
    void GetLocalMatrix(float* out) const;
    // The world matrix computed up the parent chain (without storing it).
    void ComputeWorldMatrix(float* out) const;

    // The rotation of the local matrix as a quaternion (w, x, y, z).
    void GetRotationQuaternion(float* wxyz) const;
    void SetAngle(float angle) { angles[2] = angle; }
    float GetAngle() const { return angles[2]; }
    // The angle about z summed over this transform and all parent transforms.
    float GetStageAngle() const;
    // The scale multiplied over the chain.
    float GetStageScale() const;
    // The world matrix's first, second and negated third columns, normalised (zero stays zero).
    vec3_t GetXAxis() const;
    vec3_t GetYAxis() const;
    vec3_t GetNegZAxis() const;
    void GetPositionXY(float* xy) const;
    vec3_t GetPosition() const { return vec3_t{position[0], position[1], position[2]}; }
    void GetInverseWorldMatrix(float* out) const;
    // Position, angles and scale compared exactly.
    bool IsEqual(const StageObjectTransform& other) const;
};
