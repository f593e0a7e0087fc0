#include "engine/graphics/models/skeleton.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"

Skeleton::~Skeleton() {
    for (SkeletonBone* bone : bones) delete bone;
}

int Skeleton::FindBoneIndex(const char* bone_name) const {
    if (!bone_name) return -1;
    for (int i = 0; i < bones.Count(); i++) {
        if (strcmp(bones[i]->name.c_str(), bone_name) == 0) return i;
    }
    return -1;
}

void Skeleton::ResolveParents() {
    for (SkeletonBone* bone : bones) {
        bone->parent_index = -1;
        bone->length = 0.0f;
        if (bone->parent_name.IsEmpty()) continue;
        int parent = FindBoneIndex(bone->parent_name.c_str());
        if (parent < 0) {
            SERVICE_LOG(1, "Skeleton '%s' bone '%s' has unknown parent bone '%s'.", name.c_str(), bone->name.c_str(),
                        bone->parent_name.c_str());
            continue;
        }
        bone->parent_index = parent;
        const float* a = bone->rest;
        const float* b = bones[parent]->rest;
        float dx = a[3] - b[3], dy = a[7] - b[7], dz = a[11] - b[11];
        bone->length = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
}

void Skeleton::LoadFromArray(const DMArray* array) {
    if (!array) return;
    for (int n = 0; n < array->GetNodeCount(); n++) {
        const DMNode* node = array->GetNodeAt(n);
        const char* id = node->GetId() ? node->GetId() : "";
        if (FindBoneIndex(id) >= 0) {
            SERVICE_LOG(1, "Skeleton has multiple bones with same id '%s'.", id);
            continue;
        }
        SkeletonBone* bone = new SkeletonBone;
        bone->name = id;
        const char* parent = node->GetValue("parent");
        bone->parent_name = parent ? parent : "";
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                char key[8];
                snprintf(key, sizeof(key), "m%d%d", r + 1, c + 1);
                const char* value = node->GetValue(key);
                bone->rest[r * 4 + c] = value ? (float)atof(value) : 0.0f;
            }
        }
        memcpy(bone->inverse_rest, bone->rest, sizeof(bone->rest));
        InvertMatrix4(bone->inverse_rest);
        bones.Add(bone);
    }
    ResolveParents();
}

void Skeleton::LoadBoneGroups(const char*) {}
