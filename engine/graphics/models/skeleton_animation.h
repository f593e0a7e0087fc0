// Sampled bone animations: bone names, frames of keys (position, rotation, scale) at a fixed
// rate, an optional reference frame for additive animations, the mapping of time to frames,
// and the two file forms (an XML database and the binary ".anim" container).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMDatabase;
class Skeleton;

struct SkeletonAnimationKey {
    int32_t bone_index = -1;
    float position[3] = {0, 0, 0};
    float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    float scale = 1.0f;

    static SkeletonAnimationKey Identity(int32_t bone_index);
    // Positions and scales linear, rotations by Slerp; the bone index is not set.
    static SkeletonAnimationKey Interpolate(const SkeletonAnimationKey& a, const SkeletonAnimationKey& b, float t);
};

// p * weight + q * weight with the shortest arc; not normalised.
void QuaternionSlerp(float* out, const float* p, const float* q, float t);
// Hamilton product a * b, quaternions stored w, x, y, z.
void QuaternionMultiply(float* out, const float* a, const float* b);

struct SkeletonAnimationFrame {
    Array<SkeletonAnimationKey> keys;  // key j belongs to bone name j
};

class SkeletonAnimation {
public:
    enum WrapMode { kLoop = 0, kPlayOnce = 1 };

    SkeletonAnimation() = default;
    ~SkeletonAnimation();
    SkeletonAnimation(const SkeletonAnimation&) = delete;
    SkeletonAnimation& operator=(const SkeletonAnimation&) = delete;

    // Never null: a missing or broken file gives an animation without frames.
    static SkeletonAnimation* LoadFromFile(const char* file_name);
    static SkeletonAnimation* CreatePlaceholder(const char* file_name);
    // Destroys the animation; returns null.
    static SkeletonAnimation* Free(SkeletonAnimation* animation);

    void LoadFromDatabase(const DMDatabase* database);
    bool LoadFromContainer(const char* file_name);
    // By extension ("xml" or "anim", the latter "COMPRESSED_DELTA"); the writer's result.
    bool SaveToFile(const char* file_name);
    bool SaveToFileAsXml(const char* file_name);
    bool SaveToFileAsContainer(const char* file_name, const char* compression_method);

    bool IsValid() const;
    void MakeAdditive();
    void BindToSkeleton(const Skeleton* skeleton);
    bool IsCompatibleWith(const Skeleton* skeleton) const;
    SkeletonAnimationKey SampleRootKey(int wrap_mode, float time) const;
    // Frames a and b around the time and the fraction between them; needs at least one frame.
    void MapTime(int wrap_mode, float time, int* a, int* b, float* fraction) const;

    static const char* GetWrapModeName(int wrap_mode);
    static int ParseWrapMode(const char* text);

    String file_name;
    String animation_name;
    float length = 1.0f;
    float frames_per_second = 30.0f;
    String skeleton;
    Skeleton* bound_skeleton = nullptr;
    bool additive = false;
    Array<String> bone_names;
    Array<SkeletonAnimationFrame*> frames;
    Array<SkeletonAnimationKey> reference_frame;

private:
    void ClearFrames();
};
