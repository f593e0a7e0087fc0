// Skeletons as models use them: named bones with a parent by name, a rest matrix and its
// inverse, linked by ResolveParents.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMArray;

struct SkeletonBone {
    String name;
    String parent_name;  // empty for none
    int32_t parent_index = -1;
    float length = 0.0f;
    float rest[16] = {};          // row-major, translation in elements 3, 7, 11
    float inverse_rest[16] = {};
};

// stand-in(skeleton): bones, parents and the array reader only; bone groups, children lists,
// validation and cloning come with the skeleton and pose module.
class Skeleton {
public:
    explicit Skeleton(const char* skeleton_name) : name(skeleton_name) {}

    // Links every bone to the bone named as its parent; an unknown parent is reported.
    void ResolveParents();
    // Appends one bone per node (id, "parent", "m11" to "m44"), skipping repeated ids with a
    // message, then resolves parents.
    void LoadFromArray(const DMArray* array);
    // Bone groups are not kept yet; nothing is read.
    void LoadBoneGroups(const char* path);
    int FindBoneIndex(const char* bone_name) const;

    String name;
    Array<SkeletonBone*> bones;

    ~Skeleton();
};
