// Skeletons of skinned models: named bones with a parent, children, a rest matrix (row-major,
// column vectors, translation in the fourth column) and its inverse, plus bone groups that
// weight every bone for partial-body animation.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMArray;
class Skeleton;

struct SkeletonBone {
    String name;
    String parent_name;  // empty for none
    SkeletonBone* parent = nullptr;
    int32_t parent_index = -1;
    Array<int32_t> children;  // ascending bone order
    float length = 0.0f;      // distance of the rest translations to the parent's
    float rest[16] = {};      // row-major, translation in elements 3, 7, 11
    float inverse_rest[16] = {};
};

// h = h * 37 + byte over the text; 0 for null or "".
int32_t SkeletonNameHash(const char* text);

class BoneGroup {
public:
    enum { kInitialNone = 0, kLockAllBones = 1, kUnlockAllBones = 2 };

    // Sets the bone's weight and, when recursive, that of every descendant (depth first).
    void SetBoneWeight(const Skeleton* skeleton, int bone, bool recursive, float weight);

    String name;
    int32_t name_hash = 0;
    int32_t initial_state = kInitialNone;
    Array<float> bone_weights;  // one per skeleton bone
};

class Skeleton {
public:
    explicit Skeleton(const char* skeleton_name);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void SetName(const char* skeleton_name);
    // Deep copy whose parent links point into the copy.
    Skeleton* Clone() const;
    int FindBoneIndex(const char* bone_name) const;
    // The topmost ancestor of bone 0; needs at least one bone.
    SkeletonBone* GetRootBone() const;
    // Links every bone to the bone named as its parent and rebuilds children and lengths; an
    // unknown parent is reported and leaves the bone without parent.
    void ResolveParents();
    // Appends one bone per node (id, "parent", "m11" to "m44"), skipping repeated ids with a
    // message, then resolves parents and validates.
    void LoadFromArray(const DMArray* array);
    // Reports violations of the hierarchy rules under the label; changes nothing.
    void Validate(const char* label) const;
    // Replaces the bone groups by the "BoneGroup_" arrays of the file; a missing file leaves none.
    void LoadBoneGroups(const char* path);
    void DeleteBoneGroups();

    String name;
    int32_t name_hash = 0;
    Array<SkeletonBone*> bones;
    Array<BoneGroup*> bone_groups;
};
