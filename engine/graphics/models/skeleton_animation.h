// Sampled bone animations: bone names, frames of keys (position, rotation, scale) at a fixed
// rate, an optional reference frame for additive animations, the mapping of time to frames,
// and the two file forms (an XML database and the binary ".anim" container).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMDatabase;
class Skeleton;

// The arc of a slerp between two rotations, a function of their dot product alone: the dot
// product, the angle of the arc and its sine (both 0 at a dot product of 1 or more).
struct SkeletonKeyArc {
    float dot = 1.0f;
    float angle = 0.0f;
    float sine = 0.0f;
};

struct SkeletonAnimationKey {
    int32_t bone_index = -1;
    float position[3] = {0, 0, 0};
    float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    float scale = 1.0f;

    static SkeletonAnimationKey Identity(int32_t bone_index);
    // Positions and scales linear, rotations by Slerp; the bone index is not set.
    static SkeletonAnimationKey Interpolate(const SkeletonAnimationKey& a, const SkeletonAnimationKey& b, float t);
    // The same, with the arc kept for the two rotations (null, or of another dot product: the
    // arc is worked out).
    static SkeletonAnimationKey Interpolate(const SkeletonAnimationKey& a, const SkeletonAnimationKey& b, float t,
                                            const SkeletonKeyArc* arc);
};

// p * weight + q * weight with the shortest arc; not normalised.
void QuaternionSlerp(float* out, const float* p, const float* q, float t);
// The same, taking the arc's angle and sine from arc when its dot product is the one of p and
// q (bit for bit); the result is the same either way.
void QuaternionSlerp(float* out, const float* p, const float* q, float t, const SkeletonKeyArc* arc);
// The arc between two rotations, as a slerp between them works it out.
SkeletonKeyArc QuaternionArc(const float* p, const float* q);
// Hamilton product a * b, quaternions stored w, x, y, z.
void QuaternionMultiply(float* out, const float* a, const float* b);

struct SkeletonAnimationFrame {
    Array<SkeletonAnimationKey> keys;  // key j belongs to bone name j
    // Arc j is the one from key j's rotation to key j's of the next frame (the first frame
    // after the last), kept when the animation is loaded so that sampling between the two
    // frames need not work it out again. Only a shortcut: a slerp checks the dot product.
    Array<SkeletonKeyArc> arcs_to_next;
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
    // Keeps each frame's arcs to the next frame (see SkeletonAnimationFrame).
    void KeepArcs();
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
