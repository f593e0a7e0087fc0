// A prop: another actor carried on a bone of its owner (a weapon in a hand, a lantern on a
// strap), with the mount transform that places its handle bone on the mount point.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class SOActor;

class ActorProp {
public:
    // Stores the bone name and looks its index up in the owner's pose (-1 without one or for
    // an empty name: the owner's origin); the mount is computed again.
    void SetBoneName(const char* name);
    // The same lookup after the owner's model changed.
    void RefreshBoneIndex();
    // The prop's own handle bone in its pose; -1 without.
    void SetHandleBoneName(const char* name);
    void SetMountTransform(const float* matrix);
    // mount = base_mount x inverse(inverse(B0) x Bh): the handle bone, relative to the prop's
    // root bone, lands on the mount point. Without a handle bone the mount stays.
    void ComputeMount();
    // Places the prop actor on the owner's bone (or origin) and poses it.
    void UpdateTransform();

    String id;
    SOActor* actor = nullptr;  // from the pool; null when the pool was exhausted
    SOActor* owner = nullptr;
    String bone_name;
    int32_t bone_index = -1;
    int32_t handle_bone_index = -1;
    float mount[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float base_mount[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool mount_computed = false;
};
