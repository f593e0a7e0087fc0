#include "engine/graphics/models/skeleton_pose.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/graphics/models/skeleton.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The bone block starts on a cache line, so the first bone's matrix, read on every move for
// the bounds, lies in one line.
const std::align_val_t kBoneBlockAlignment{64};
static_assert(std::is_trivially_destructible<SkeletonPoseBone>::value, "the bone block is freed without destructors");

// The affine product a o b: the upper three rows of a times b as an affine matrix; the bottom
// row is 0 0 0 1. out must not be a or b. Each element is summed in the same order either way,
// (((0 + a0 b0) + a1 b1) + a2 b2) + a3 for the last column, so both forms give the same bits:
// the sum starting from +0 is never -0, and adding +0 to the first three columns changes
// nothing.
void AffineMultiply(float* out, const float* a, const float* b) {
#if defined(__SSE__)
    const __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4), b2 = _mm_loadu_ps(b + 8);
    for (int row = 0; row < 3; row++) {
        const float* r = a + row * 4;
        __m128 sum = _mm_setzero_ps();
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[0]), b0));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[1]), b1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[2]), b2));
        sum = _mm_add_ps(sum, _mm_set_ps(r[3], 0.0f, 0.0f, 0.0f));
        _mm_storeu_ps(out + row * 4, sum);
    }
#else
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 3; k++) sum += a[row * 4 + k] * b[k * 4 + c];
            if (c == 3) sum += a[row * 4 + 3];
            out[row * 4 + c] = sum;
        }
    }
#endif
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
}

void LocalMatrix(float* m, const SkeletonPoseBone* bone) {
    const float w = bone->rotation[0], x = bone->rotation[1], y = bone->rotation[2], z = bone->rotation[3];
    const float s = bone->scale;
    m[0] = (1 - 2 * (y * y + z * z)) * s, m[1] = 2 * (x * y - z * w) * s, m[2] = 2 * (x * z + y * w) * s;
    m[4] = 2 * (x * y + z * w) * s, m[5] = (1 - 2 * (x * x + z * z)) * s, m[6] = 2 * (y * z - x * w) * s;
    m[8] = 2 * (x * z - y * w) * s, m[9] = 2 * (y * z + x * w) * s, m[10] = (1 - 2 * (x * x + y * y)) * s;
    m[3] = bone->position[0], m[7] = bone->position[1], m[11] = bone->position[2];
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

inline void PrefetchBone(const SkeletonPoseBone* bone, const SkeletonBone* rest) {
    const char* pose = reinterpret_cast<const char*>(bone);
    for (size_t at = 0; at < sizeof(SkeletonPoseBone); at += 64) __builtin_prefetch(pose + at);
    __builtin_prefetch(pose + sizeof(SkeletonPoseBone) - 1);
    __builtin_prefetch(rest->rest);
    __builtin_prefetch(rest->rest + 15);
    __builtin_prefetch(rest->inverse_rest + 15);
}

void CopyKey(SkeletonPoseBone* bone, const SkeletonAnimationKey& key) {
    memcpy(bone->position, key.position, sizeof(bone->position));
    memcpy(bone->rotation, key.rotation, sizeof(bone->rotation));
    bone->scale = key.scale;
}

void BlendToKey(SkeletonPoseBone* bone, const SkeletonAnimationKey& key, float f) {
    if (bone->weight <= 0.0f) return;
    for (int i = 0; i < 3; i++) bone->position[i] = bone->position[i] * (1.0f - f) + key.position[i] * f;
    bone->scale = bone->scale * (1.0f - f) + key.scale * f;
    QuaternionSlerp(bone->rotation, bone->rotation, key.rotation, f);
}

void SetFromKeys(SkeletonPoseBone* bone, const SkeletonAnimationKey& a, const SkeletonAnimationKey& b, float t,
                 const SkeletonKeyArc* arc) {
    if (bone->weight <= 0.0f) return;
    CopyKey(bone, SkeletonAnimationKey::Interpolate(a, b, t, arc));
}

void BlendToKeys(SkeletonPoseBone* bone, const SkeletonAnimationKey& a, const SkeletonAnimationKey& b, float t, float w,
                 const SkeletonKeyArc* arc) {
    if (bone->weight <= 0.0f) return;
    const SkeletonAnimationKey k = SkeletonAnimationKey::Interpolate(a, b, t, arc);
    for (int i = 0; i < 3; i++) bone->position[i] = k.position[i] * w + bone->position[i] * (1.0f - w);
    bone->scale = k.scale * w + bone->scale * (1.0f - w);
    QuaternionSlerp(bone->rotation, bone->rotation, k.rotation, w);
}

void AddKey(SkeletonPoseBone* bone, const SkeletonAnimationKey& key, float f) {
    if (bone->weight <= 0.0f) return;
    for (int i = 0; i < 3; i++) bone->position[i] += key.position[i] * f;
    bone->scale *= (1.0f - f) + f * key.scale;
    const float sign = key.rotation[0] < 0.0f ? -1.0f : 1.0f;
    float q[4];
    for (int i = 0; i < 4; i++) q[i] = f * key.rotation[i] * sign;
    q[0] += 1.0f - f;
    const float squared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (squared != 0.0f && squared != 1.0f) {
        const float length = std::sqrt(squared);
        for (float& value : q) value /= length;
    }
    QuaternionMultiply(bone->rotation, bone->rotation, q);
}

// The two frames a time of the animation falls between, the blend between them, and how many
// keys both hold.
struct FramesAt {
    int a, b;
    float u;
    const Array<SkeletonAnimationKey>* keys_a;
    const Array<SkeletonAnimationKey>* keys_b;
    int count;
    // The arcs kept from frame a to frame b for every key counted, else null.
    const SkeletonKeyArc* arcs;
};

// The kept arc of key j, or null.
const SkeletonKeyArc* ArcOf(const FramesAt& at, int j) { return at.arcs ? &at.arcs[j] : nullptr; }

FramesAt FramesAtTime(const SkeletonAnimation* animation, int wrap_mode, float time) {
    FramesAt at;
    animation->MapTime(wrap_mode, time, &at.a, &at.b, &at.u);
    at.keys_a = &animation->frames[at.a]->keys;
    at.keys_b = &animation->frames[at.b]->keys;
    at.count = at.keys_a->Count() < at.keys_b->Count() ? at.keys_a->Count() : at.keys_b->Count();
    const int n = animation->frames.Count();
    const Array<SkeletonKeyArc>& arcs = animation->frames[at.a]->arcs_to_next;
    at.arcs = at.b == (at.a + 1) % n && arcs.Count() >= at.count ? arcs.Items() : nullptr;
    return at;
}

}  // namespace

SkeletonPose::~SkeletonPose() {
    if (bone_block) ::operator delete(bone_block, kBoneBlockAlignment);
}

SkeletonPose* SkeletonPose::Create(const Skeleton* skeleton) {
    SkeletonPose* pose = new SkeletonPose;
    pose->skeleton = skeleton;
    memcpy(pose->root_transform, kIdentity, sizeof(kIdentity));
    const int count = skeleton ? skeleton->bones.Count() : 0;
    // Every pass over the pose walks all its bones: their records side by side in one block
    // take fewer cache lines than one heap block each.
    if (count > 0) {
        pose->bone_block =
            static_cast<SkeletonPoseBone*>(::operator new(sizeof(SkeletonPoseBone) * count, kBoneBlockAlignment));
    }
    for (int i = 0; i < count; i++) {
        SkeletonPoseBone* bone = new (pose->bone_block + i) SkeletonPoseBone;
        memcpy(bone->skinning_matrix, kIdentity, sizeof(kIdentity));
        memcpy(bone->bone_matrix, kIdentity, sizeof(kIdentity));
        pose->bones.Add(bone);
    }
    for (int i = 0; i < count; i++) {
        const int parent = skeleton->bones[i]->parent_index;
        if (parent >= 0 && parent < count) pose->bones[i]->parent = pose->bones[parent];
    }
    pose->CalculateMatrices(kIdentity);
    pose->changed = true;
    return pose;
}

void SkeletonPose::CalculateMatrices(const float* root) {
    memcpy(root_transform, root ? root : kIdentity, sizeof(root_transform));
    const int count = skeleton ? skeleton->bones.Count() : 0;
    const int last = bones.Count() < count ? bones.Count() : count;
    for (int i = 0; i < last; i++) {
        SkeletonPoseBone* bone = bones[i];
        const SkeletonBone* rest = skeleton->bones[i];
        // The next bone's records (its pose and its rest matrices, each in a block of its own)
        // are asked for while this one is computed; only a hint, it changes nothing.
        if (i + 1 < last) PrefetchBone(bones[i + 1], skeleton->bones[i + 1]);
        const float* parent = bone->parent ? bone->parent->skinning_matrix : root_transform;
        float world[16], local[16];
        AffineMultiply(world, parent, rest->rest);
        LocalMatrix(local, bone);
        AffineMultiply(bone->bone_matrix, world, local);
        AffineMultiply(bone->skinning_matrix, bone->bone_matrix, rest->inverse_rest);
    }
}

int SkeletonPose::FindBoneIndex(const char* bone_name) const {
    return skeleton ? skeleton->FindBoneIndex(bone_name) : -1;
}

void SkeletonPose::ResetBoneWeights() {
    // Clips are sampled into the pose next and its matrices computed after: the whole of each
    // bone's record is asked for while its weight is set, not only the line the weight is in.
    for (SkeletonPoseBone* bone : bones) {
        const char* record = reinterpret_cast<const char*>(bone);
        __builtin_prefetch(record, 1);
        __builtin_prefetch(record + 64, 1);
        __builtin_prefetch(record + sizeof(SkeletonPoseBone) - 1, 1);
        bone->weight = 1.0f;
    }
}

void SkeletonPose::SetBoneWeights(const BoneGroup* group) {
    if (!group) return;
    for (int i = 0; i < group->bone_weights.Count() && i < bones.Count(); i++) bones[i]->weight = group->bone_weights[i];
}

SkeletonPoseBone* SkeletonPose::BoneOf(const SkeletonAnimationKey& key) const {
    return key.bone_index >= 0 && key.bone_index < bones.Count() ? bones[key.bone_index] : nullptr;
}

void SkeletonPose::ApplyKeys(const Array<SkeletonAnimationKey>& keys) {
    changed = true;
    for (const SkeletonAnimationKey& key : keys) {
        SkeletonPoseBone* bone = BoneOf(key);
        if (!bone || bone->weight <= 0.0f) continue;
        if (bone->weight < 1.0f) BlendToKey(bone, key, bone->weight);
        else CopyKey(bone, key);
    }
}

void SkeletonPose::ApplyAnimation(const SkeletonAnimation* animation, int wrap_mode, float time) {
    changed = true;
    if (!animation || animation->frames.Count() == 0) return;
    const FramesAt at = FramesAtTime(animation, wrap_mode, time);
    const int a = at.a, b = at.b, count = at.count;
    const float u = at.u;
    const Array<SkeletonAnimationKey>& keys_a = *at.keys_a;
    const Array<SkeletonAnimationKey>& keys_b = *at.keys_b;
    if (!animation->additive) {
        for (int j = 0; j < count; j++) {
            SkeletonPoseBone* bone = BoneOf(keys_a[j]);
            if (!bone || bone->weight <= 0.0f) continue;
            if (a == b) {
                if (bone->weight < 1.0f) BlendToKey(bone, keys_a[j], bone->weight);
                else CopyKey(bone, keys_a[j]);
            } else if (bone->weight < 1.0f) {
                BlendToKeys(bone, keys_a[j], keys_b[j], u, bone->weight, ArcOf(at, j));
            } else {
                SetFromKeys(bone, keys_a[j], keys_b[j], u, ArcOf(at, j));
            }
        }
        return;
    }
    ApplyKeys(animation->reference_frame);
    for (int j = 0; j < count; j++) {
        SkeletonPoseBone* bone = BoneOf(keys_a[j]);
        if (bone) AddKey(bone, SkeletonAnimationKey::Interpolate(keys_a[j], keys_b[j], u, ArcOf(at, j)), 1.0f);
    }
}

namespace {

// Whether the first count keys name each index below bone_count; at most 256 bones are checked.
bool KeysEveryBone(const Array<SkeletonAnimationKey>& keys, int count, int bone_count) {
    if (count < bone_count) return false;
    // Mostly the keys are in the skeleton's order.
    int in_order = 0;
    while (in_order < bone_count && keys[in_order].bone_index == in_order) in_order++;
    if (in_order == bone_count) return true;
    uint64_t seen[4] = {0, 0, 0, 0};
    if (bone_count > 256) return false;
    int found = 0;
    for (int j = 0; j < count; j++) {
        const int index = keys[j].bone_index;
        if (index < 0 || index >= bone_count) continue;
        const uint64_t bit = uint64_t(1) << (index % 64);
        if (seen[index / 64] & bit) continue;
        seen[index / 64] |= bit;
        found++;
    }
    return found == bone_count;
}

}  // namespace

bool SkeletonPose::SamplesEveryBone(const SkeletonAnimation* animation, int wrap_mode, float time) const {
    if (!animation || animation->additive || animation->frames.Count() == 0) return false;
    const FramesAt at = FramesAtTime(animation, wrap_mode, time);
    return KeysEveryBone(*at.keys_a, at.count, bones.Count());
}

void SkeletonPose::BlendAnimation(const SkeletonAnimation* animation, int wrap_mode, float time, float v) {
    if (v <= 0.0f || !animation || animation->frames.Count() == 0) return;
    if (!animation->additive && v >= 1.0f) {
        ApplyAnimation(animation, wrap_mode, time);
        return;
    }
    changed = true;
    const FramesAt at = FramesAtTime(animation, wrap_mode, time);
    const int a = at.a, b = at.b, count = at.count;
    const float u = at.u;
    const Array<SkeletonAnimationKey>& keys_a = *at.keys_a;
    const Array<SkeletonAnimationKey>& keys_b = *at.keys_b;
    for (int j = 0; j < count; j++) {
        SkeletonPoseBone* bone = BoneOf(keys_a[j]);
        if (!bone) continue;
        const SkeletonAnimationKey key =
            a == b ? keys_a[j] : SkeletonAnimationKey::Interpolate(keys_a[j], keys_b[j], u, ArcOf(at, j));
        if (animation->additive) AddKey(bone, key, v);
        else BlendToKey(bone, key, v);
    }
}
