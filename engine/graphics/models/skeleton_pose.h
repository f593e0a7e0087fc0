// The animated state of one skeleton for one drawn object: position, rotation, scale and a
// bone-group weight per bone, and the bone and skinning matrices drawing needs.
#pragma once

#include "engine/core/array.h"
#include "engine/graphics/models/skeleton_animation.h"

class BoneGroup;
class Skeleton;

struct SkeletonPoseBone {
    SkeletonPoseBone* parent = nullptr;
    float skinning_matrix[16];  // bone matrix x inverse rest matrix
    float bone_matrix[16];      // the animated frame, root transform included
    float weight = 1.0f;
    float position[3] = {0, 0, 0};
    float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    float scale = 1.0f;
};

// Starts on a cache line, so that the bones, the root transform and the changed flag, read on
// every pass over the actor, take two lines.
class alignas(64) SkeletonPose {
public:
    ~SkeletonPose();
    SkeletonPose(const SkeletonPose&) = delete;
    SkeletonPose& operator=(const SkeletonPose&) = delete;

    // A pose at the rest values with identity matrices computed; the changed flag is set.
    static SkeletonPose* Create(const Skeleton* skeleton);

    void CalculateMatrices(const float* root_transform);
    int FindBoneIndex(const char* bone_name) const;
    void ResetBoneWeights();
    void SetBoneWeights(const BoneGroup* group);
    void ApplyKeys(const Array<SkeletonAnimationKey>& keys);
    void ApplyAnimation(const SkeletonAnimation* animation, int wrap_mode, float time);
    void BlendAnimation(const SkeletonAnimation* animation, int wrap_mode, float time, float blend_weight);
    // Whether ApplyAnimation of this non-additive animation at this time, with every bone weight
    // at 1, sets each bone of the pose anew: the two frames it reads key every bone. What the
    // pose held before then does not reach the result.
    bool SamplesEveryBone(const SkeletonAnimation* animation, int wrap_mode, float time) const;

    const Skeleton* skeleton = nullptr;
    Array<SkeletonPoseBone*> bones;
    float root_transform[16];
    bool changed = true;

private:
    SkeletonPose() = default;
    SkeletonPoseBone* BoneOf(const SkeletonAnimationKey& key) const;

    // The records bones points to, one after the other in one block.
    SkeletonPoseBone* bone_block = nullptr;
};
