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

private:
    // world_matrix changed since inverse_world_matrix was computed; beside the fields every
    // update writes.
    mutable bool inverse_pending;

public:
    float stage_position[3];  // translation of the world matrix
    // Written through UpdateMatrices, SetWorldMatrix or ResetKeepingParent only, so that its
    // inverse follows it.
    float world_matrix[16];

    // Zero position and angles, scale 1, identity matrices, no parent.
    StageObjectTransform();
    // The same values, leaving the parent link untouched.
    void ResetKeepingParent();

    // Local matrix L = T(position) x S(scale) x Rz(z) x Ry(-y) x Rx(-x); world matrix = the
    // parent's world matrix (computed up the chain) x L; then the stage position.
    void UpdateMatrices();
    // A world matrix given whole (its stage position taken from it by the caller).
    void SetWorldMatrix(const float* matrix);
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
    // The inverse of the world matrix (InvertMatrix4 of it). A transform is moved many times
    // for each time its inverse is read, so it is inverted when first read after a change; the
    // pointer is good until the matrices next change.
    const float* GetInverseWorldMatrix() const;
    void GetInverseWorldMatrix(float* out) const;
    // Position, angles and scale compared exactly.
    bool IsEqual(const StageObjectTransform& other) const;

private:
    mutable float inverse_world_matrix[16];
};
