#include "framework/actors/actor_prop.h"

#include <cstring>

#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_renderer.h"

namespace {

const SkeletonPose* PoseOf(const SOActor* actor) {
    return actor && actor->render_instance ? actor->render_instance->pose : nullptr;
}

const Model* ModelOf(const SOActor* actor) { return actor && actor->render_instance ? actor->render_instance->model : nullptr; }

}  // namespace

void ActorProp::SetBoneName(const char* name) {
    bone_name = name ? name : "";
    RefreshBoneIndex();
    mount_computed = false;
}

void ActorProp::RefreshBoneIndex() {
    const SkeletonPose* pose = PoseOf(owner);
    bone_index = !bone_name.IsEmpty() && pose && pose->skeleton ? pose->skeleton->FindBoneIndex(bone_name.c_str()) : -1;
}

void ActorProp::SetHandleBoneName(const char* name) {
    const SkeletonPose* pose = PoseOf(actor);
    if (name && *name && pose && pose->skeleton) {
        handle_bone_index = pose->skeleton->FindBoneIndex(name);
        mount_computed = false;
    } else {
        handle_bone_index = -1;
    }
}

void ActorProp::SetMountTransform(const float* matrix) {
    memcpy(base_mount, matrix, sizeof base_mount);
    memcpy(mount, matrix, sizeof mount);
    mount_computed = false;
}

void ActorProp::ComputeMount() {
    mount_computed = true;
    const Model* model = ModelOf(actor);
    const SkeletonPose* pose = PoseOf(actor);
    if (!model || !model->skeleton || !pose || handle_bone_index < 0 || handle_bone_index >= pose->bones.Count()) return;
    float inverse_root[16];
    memcpy(inverse_root, pose->bones[0]->bone_matrix, sizeof inverse_root);
    InvertMatrix4(inverse_root);
    float handle[16];
    MultiplyMatrices4x4(handle, inverse_root, pose->bones[handle_bone_index]->bone_matrix);
    InvertMatrix4(handle);
    MultiplyMatrices4x4(mount, base_mount, handle);
}

void ActorProp::UpdateTransform() {
    if (!actor) return;
    if (!mount_computed) ComputeMount();
    float w[16];
    const Model* owner_model = ModelOf(owner);
    const SkeletonPose* owner_pose = PoseOf(owner);
    if (bone_index >= 0 && owner_model) {
        const Skeleton* skeleton = owner_model->skeleton;
        if (skeleton && skeleton->bones.Count() > 0 && owner_pose && bone_index < owner_pose->bones.Count()) {
            float rest[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            const Model* prop_model = ModelOf(actor);
            if (prop_model && prop_model->skeleton && prop_model->skeleton->bones.Count() > 0) {
                memcpy(rest, prop_model->skeleton->bones[0]->rest, sizeof rest);
            }
            // The bone in the world, whichever root the owner's pose was computed with (the
            // drawing computes it in the model's frame).
            float bone[16], m[16];
            owner->GetBoneTransformByIndex(bone_index, bone);
            MultiplyMatrices4x4(m, bone, mount);
            MultiplyMatrices4x4(w, m, rest);
        } else {
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            memcpy(w, identity, sizeof w);
        }
    } else {
        MultiplyMatrices4x4(w, owner->transform.world_matrix, mount);
    }
    StageObjectTransform& t = actor->transform;
    t.parent_transform = nullptr;
    t.position[0] = t.stage_position[0] = w[3];
    t.position[1] = t.stage_position[1] = w[7];
    t.position[2] = t.stage_position[2] = w[11];
    t.SetWorldMatrix(w);
    actor->renderer_dirty = false;
    if (actor->actor_type && actor->actor_type->renderer) actor->actor_type->renderer->UpdateRenderBounds(actor);
    if (actor->model_renderable.pose) actor->model_renderable.pose->changed = true;
    actor->UpdatePose();
}
