#include "engine/graphics/models/skeleton.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"

namespace {

bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled() : DR_IsDeveloperModeEnabled();
}

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists ? dr->fs->DR_FileSystem_FileExists(path)
                                                             : DR_FileSystem_FileExists(path);
}

int TopmostAncestor(const Array<SkeletonBone*>& bones, int index) {
    // Bounded by the bone count so a parent cycle cannot loop forever.
    for (int steps = 0; steps <= bones.Count() && bones[index]->parent_index >= 0; steps++)
        index = bones[index]->parent_index;
    return index;
}

}  // namespace

int32_t SkeletonNameHash(const char* text) {
    uint32_t hash = 0;
    if (text) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) hash = hash * 37u + *p;
    }
    return (int32_t)hash;
}

void BoneGroup::SetBoneWeight(const Skeleton* skeleton, int bone, bool recursive, float weight) {
    if (!skeleton || bone < 0 || bone >= bone_weights.Count() || bone >= skeleton->bones.Count()) return;
    bone_weights[bone] = weight;
    if (!recursive) return;
    for (int32_t child : skeleton->bones[bone]->children) {
        // Children always come from ResolveParents, so a child never repeats its ancestor.
        if (child != bone) SetBoneWeight(skeleton, child, true, weight);
    }
}

Skeleton::Skeleton(const char* skeleton_name) { SetName(skeleton_name); }

Skeleton::~Skeleton() {
    for (SkeletonBone* bone : bones) delete bone;
    DeleteBoneGroups();
}

void Skeleton::SetName(const char* skeleton_name) {
    name = skeleton_name ? skeleton_name : "";
    name_hash = SkeletonNameHash(skeleton_name);
}

void Skeleton::DeleteBoneGroups() {
    for (BoneGroup* group : bone_groups) delete group;
    bone_groups.Reset();
}

Skeleton* Skeleton::Clone() const {
    Skeleton* copy = new Skeleton(name.c_str());
    copy->name_hash = name_hash;
    for (const SkeletonBone* bone : bones) {
        SkeletonBone* b = new SkeletonBone;
        b->name = bone->name;
        b->parent_name = bone->parent_name;
        b->parent_index = bone->parent_index;
        for (int32_t child : bone->children) b->children.Add(child);
        b->length = bone->length;
        memcpy(b->rest, bone->rest, sizeof(b->rest));
        memcpy(b->inverse_rest, bone->inverse_rest, sizeof(b->inverse_rest));
        copy->bones.Add(b);
    }
    for (SkeletonBone* b : copy->bones) {
        b->parent = b->parent_index >= 0 && b->parent_index < copy->bones.Count() ? copy->bones[b->parent_index] : nullptr;
    }
    for (const BoneGroup* group : bone_groups) {
        BoneGroup* g = new BoneGroup;
        g->name = group->name;
        g->name_hash = group->name_hash;
        g->initial_state = group->initial_state;
        for (float weight : group->bone_weights) g->bone_weights.Add(weight);
        copy->bone_groups.Add(g);
    }
    return copy;
}

int Skeleton::FindBoneIndex(const char* bone_name) const {
    if (!bone_name) return -1;
    for (int i = 0; i < bones.Count(); i++) {
        if (strcmp(bones[i]->name.c_str(), bone_name) == 0) return i;
    }
    return -1;
}

SkeletonBone* Skeleton::GetRootBone() const {
    if (bones.Count() == 0) return nullptr;
    return bones[TopmostAncestor(bones, 0)];
}

void Skeleton::ResolveParents() {
    for (SkeletonBone* bone : bones) bone->children.Reset();
    for (int i = 0; i < bones.Count(); i++) {
        SkeletonBone* bone = bones[i];
        bone->parent = nullptr;
        bone->parent_index = -1;
        bone->length = 0.0f;
        if (bone->parent_name.IsEmpty()) continue;
        int parent = FindBoneIndex(bone->parent_name.c_str());
        if (parent < 0) {
            SERVICE_POPUP(1, "Skeleton '%s' bone '%s' has unknown parent bone '%s'.", name.c_str(), bone->name.c_str(),
                          bone->parent_name.c_str());
            continue;
        }
        bone->parent_index = parent;
        bone->parent = bones[parent];
        const float* a = bone->rest;
        const float* b = bones[parent]->rest;
        float dx = a[3] - b[3], dy = a[7] - b[7], dz = a[11] - b[11];
        bone->length = std::sqrt(dx * dx + dy * dy + dz * dz);
        bones[parent]->children.Add(i);
    }
}

void Skeleton::LoadFromArray(const DMArray* array) {
    if (!array) return;
    if (bones.Capacity() < bones.Count() + array->GetNodeCount()) bones.SetCapacity(bones.Count() + array->GetNodeCount());
    for (int n = 0; n < array->GetNodeCount(); n++) {
        const DMNode* node = array->GetNodeAt(n);
        const char* id = node->GetId() ? node->GetId() : "";
        if (FindBoneIndex(id) >= 0) {
            SERVICE_POPUP(1, "Skeleton has multiple bones with same id '%s'.", id);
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
    Validate("Skeleton::LoadFromArray");
}

void Skeleton::Validate(const char* label) const {
    if (!label) label = "";
    if (bones.Count() == 0) {
        SERVICE_POPUP(1, "Skeleton '%s' is missing root bone.", label);
        return;
    }
    const int root = TopmostAncestor(bones, 0);
    for (int i = 0; i < bones.Count(); i++) {
        const SkeletonBone* bone = bones[i];
        const char* bone_name = bone->name.c_str();
        if (bone->name.IsEmpty()) SERVICE_POPUP(1, "Skeleton '%s' bone #%d needs to have a name.", label, i);
        if (bone_name[0] >= '0' && bone_name[0] <= '9') {
            SERVICE_POPUP(1,
                          "Skeleton '%s' bone #%d id can't start with a number. Start with A..Z or a..z instead. "
                          "Allowed characters are a..z A..Z 0..9 and _.",
                          label, i);
        }
        if (i != root && TopmostAncestor(bones, i) != root) {
            SERVICE_POPUP(1,
                          "Skeleton '%s' bone '%s' doesn't have 'root' bone as its topmost parent. Hierarchy needs "
                          "to start with 'root' bone.",
                          label, bone_name);
            return;
        }
    }
}

void Skeleton::LoadBoneGroups(const char* path) {
    DeleteBoneGroups();
    if (!path || !FileExists(path)) return;
    DataManager& manager = DataManager::GetEngineInstance();
    DMDatabase* database = manager.GetDatabase(path);
    if (!database) return;
    for (int a = 0; a < database->GetArrayCount(); a++) {
        const DMArray* array = database->GetArrayAt(a);
        const char* id = array ? array->GetId() : nullptr;
        if (!id || strncmp(id, "BoneGroup_", 10) != 0) continue;
        BoneGroup* group = new BoneGroup;
        group->name = id + 10;
        group->name_hash = SkeletonNameHash(id + 10);
        bone_groups.Add(group);
        if (const char* state = array->GetAttribute("initial_state")) {
            if (strcmp(state, "UNLOCK_ALL_BONES") == 0) group->initial_state = BoneGroup::kUnlockAllBones;
            else if (strcmp(state, "LOCK_ALL_BONES") == 0) group->initial_state = BoneGroup::kLockAllBones;
            else SERVICE_POPUP(1, "Unknown bone initial state '%s' in '%s'.", state, database->GetFileName());
        }
        const float initial = group->initial_state == BoneGroup::kLockAllBones ? 0.0f : 1.0f;
        for (int b = 0; b < bones.Count(); b++) group->bone_weights.Add(initial);
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const DMNode* node = array->GetNodeAt(n);
            const char* bone_name = node->GetId();
            int bone = FindBoneIndex(bone_name);
            if (bone < 0) {
                SERVICE_POPUP(1, "Bone group '%s' bone '%s' not found in skeleton '%s'.", group->name.c_str(),
                              bone_name ? bone_name : "", name.c_str());
                continue;
            }
            const char* factor = node->GetValue("blend_factor");
            const char* recursive = node->GetValue("recursive");
            const bool is_recursive = recursive && (strcmp(recursive, "1") == 0 || strcmp(recursive, "true") == 0 ||
                                                    strcmp(recursive, "TRUE") == 0);
            group->SetBoneWeight(this, bone, is_recursive, factor ? (float)atof(factor) : 1.0f);
        }
    }
    if (DeveloperMode()) manager.UnloadDatabase(database);
}
