// The actor's props: other actors from the pool carried on its bones, driven by their owner.
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The prop actor, its own props first and then its children, back to the pool.
void FreePropActor(SOActor* actor) {
    if (!actor) return;
    actor->RemoveAllProps();
    for (int i = actor->children.Count() - 1; i >= 0; i--) StageObjectAllocator::Instance()->Free(actor->children[i]);
    actor->children.Clear();
    StageObjectAllocator::Instance()->Free(actor);
}

}  // namespace

ActorProp* SOActor::AddPropWithId(const char* id, const char* bone_name, ActorType* prop_type, const char* handle_bone_name) {
    FrameworkServices& framework = FrameworkServices::Instance();
    if (id && GetPropWithId(id)) {
        framework.PrintWarning("AddPropWithId('%s', ...): prop with id already found - remove it first.", id);
        return nullptr;
    }
    int32_t bone_index = -1;
    const SkeletonPose* pose = render_instance ? render_instance->pose : nullptr;
    if (pose && pose->skeleton) {
        bone_index = pose->skeleton->FindBoneIndex(bone_name ? bone_name : "");
        if (bone_index == -1) {
            framework.PrintWarning("AddPropWithId('%s', '%s', '%s'): bone index not found.", id ? id : "",
                           bone_name ? bone_name : "", prop_type ? prop_type->GetFileName() : "<null>");
            return nullptr;
        }
    }
    if (!prop_type && !ScreenManager::Instance().IsNamedScreenInStack("ActorTypePropsEditor")) {
        framework.PrintWarning("AddPropWithId('%s', '%s', ...): prop actor type is null.", id ? id : "", bone_name ? bone_name : "");
    }
    if (!prop_type || !prop_type->ai || !prop_type->renderer || !id || !*id) return nullptr;

    ActorProp* prop = new ActorProp;
    prop->owner = this;
    prop->actor = static_cast<SOActor*>(StageObjectAllocator::Instance()->Allocate(SO_TYPE_ACTOR));
    if (SOActor* actor = prop->actor) {
        // A prop of a moving owner moves: the type's STATIC is set aside while it is applied.
        const uint32_t type_flags = prop_type->attributes.actor_flags;
        if (!HasActorFlag(ACTOR_FLAG_STATIC)) prop_type->attributes.actor_flags &= ~ACTOR_FLAG_STATIC;
        actor->stage = stage;
        actor->transform.ResetKeepingParent();
        actor->transform.parent_transform = nullptr;
        actor->SetActorType(prop_type, ACTOR_FLAG_PROP | ACTOR_FLAG_PERMANENT);
        actor->owner.Set(this);
        actor->SetFlag(SO_FLAG_SAVED, false);
        prop_type->attributes.actor_flags = type_flags;
        prop->SetHandleBoneName(handle_bone_name);
        prop->SetMountTransform(kIdentity);
        prop->ComputeMount();
        if (!actor->HasFlag(SO_FLAG_FINALIZED)) {
            actor->OnFinalizeCreation();
            actor->SetFlag(SO_FLAG_FINALIZED, true);
        }
        if (stage && stage->game_started) {
            actor->OnGameStart();
            actor->SetFlag(SO_FLAG_GAME_STARTED, true);
        }
        if (ActorRenderer* drawer = actor->actor_type ? actor->actor_type->renderer : nullptr) {
            drawer->OnGameStart(actor);
            drawer->UpdateRenderable(actor);
        }
        prop->id = id;
        prop->bone_name = bone_name ? bone_name : "";
        prop->bone_index = bone_index;
        prop->UpdateTransform();
    }
    prop->id = id;
    prop->bone_name = bone_name ? bone_name : "";
    prop->bone_index = bone_index;
    props.Add(prop);
    return prop;
}

ActorProp* SOActor::GetProp(int index) const { return index >= 0 && index < props.Count() ? props[index] : nullptr; }

ActorProp* SOActor::GetPropWithId(const char* id) const {
    if (!id) return nullptr;
    for (int i = 0; i < props.Count(); i++) {
        if (strcmp(props[i]->id.c_str(), id) == 0) return props[i];
    }
    return nullptr;
}

void SOActor::RemovePropWithId(const char* id) {
    ActorProp* prop = GetPropWithId(id);
    if (!prop) return;
    FreePropActor(prop->actor);
    prop->actor = nullptr;
    RemoveProp(prop);
}

void SOActor::RemoveAllProps() {
    for (int i = props.Count() - 1; i >= 0 && i < props.Count(); i--) {
        ActorProp* prop = props[i];
        SOActor* actor = prop->actor;
        prop->actor = nullptr;
        FreePropActor(actor);
        RemoveProp(prop);
    }
}

bool SOActor::RemoveProp(ActorProp* prop) {
    for (int i = 0; i < props.Count(); i++) {
        if (props[i] != prop) continue;
        props.RemoveAt(i);
        delete prop;
        return true;
    }
    return false;
}

void SOActor::AddTypeProps() {
    if (ai) ai->AddTypeProps(this);
}

void SOActor::SwitchModel(Model* model) {
    Model* current = render_instance ? render_instance->model : nullptr;
    if (model == current) return;
    Model* own = actor_type ? actor_type->model : nullptr;
    if (model && model != own) ModelManager::AddModelReference(model);
    if (current) {
        const Skeleton* old_skeleton = current->skeleton;
        const Skeleton* new_skeleton = model ? model->skeleton : nullptr;
        const char* message = nullptr;
        if (model && (old_skeleton != nullptr) != (new_skeleton != nullptr)) {
            message = "Actor Model you switch to needs to have skeleton if the old model had a skeleton ('%s' vs '%s')";
        } else if (old_skeleton && new_skeleton && old_skeleton->bones.Count() != new_skeleton->bones.Count()) {
            message = "Actor Model skeletons need to have matching number of bones. ('%s' vs '%s')";
        }
        if (message) {
            FrameworkServices::Instance().PrintWarning(message, current->name.c_str(), model->name.c_str());
            if (model != own) ModelManager::ReleaseModel(model);
            return;
        }
        if (current != own) ModelManager::ReleaseModel(current);
    }
    // The renderable binds the new model; the renderer's overrides and bounds follow.
    if (render_instance && render_instance != &model_renderable.instance) {
        delete render_instance;
        render_instance = nullptr;
    }
    if (animation_pose == model_renderable.pose) animation_pose = nullptr;
    model_renderable.SetModel(model, actor_type ? actor_type->receive_shadows : true);
    render_instance = model_renderable.model ? &model_renderable.instance : nullptr;
    if (!animation_pose) animation_pose = model_renderable.pose;
    if (animation_pose) animation_pose->CalculateMatrices(transform.world_matrix);
    if (actor_type && actor_type->renderer) actor_type->renderer->ApplyMaterialOverrides(this);
    OnTransformChanged();
    // The playing tracks follow the new skeleton: clips bound to it, bone groups looked up again.
    Skeleton* skeleton = model ? model->skeleton : nullptr;
    for (ActorAnimationTrack& track : animation_tracks) {
        const ActorAnimation* definition = track.animation;
        if (!model || !definition) continue;
        if (definition->skeleton_animation) definition->skeleton_animation->BindToSkeleton(skeleton);
        if (!track.bone_group) continue;
        track.bone_group = nullptr;
        for (int k = 0; skeleton && !track.bone_group && k < skeleton->bone_groups.Count(); k++) {
            if (strcmp(skeleton->bone_groups[k]->name.c_str(), definition->bone_group_id.c_str()) == 0) {
                track.bone_group = skeleton->bone_groups[k];
            }
        }
    }
    shadow_bone = model && model->skeleton && actor_type ? model->skeleton->FindBoneIndex(actor_type->shadow_bone_id.c_str()) : -1;
    for (ActorProp* prop : props) prop->RefreshBoneIndex();
    RefreshRenderer();
}

void SOActor::SwitchColliderModel(const char* model_name) {
    Model* model = model_name ? ModelManager::FindOrAddModel(model_name) : nullptr;
    if (!model || !model->Validate()) return;
    Model* own = actor_type ? actor_type->collider.model : nullptr;
    if (model != own) ModelManager::AddModelReference(model);
    collider.SetMeshModel(model);
    UpdateColliderBounds();
    ReleaseSwitchedColliderModel();
    switched_collider_model = model != own ? model : nullptr;
}

void SOActor::ReleaseSwitchedColliderModel() {
    ModelManager::ReleaseModel(switched_collider_model);
    switched_collider_model = nullptr;
}

void SOActor::DeleteAllDecals() {
    if (!stage) return;
    for (int i = children.Count() - 1; i >= 0; i--) {
        if (children[i] && children[i]->type == SO_TYPE_DECAL) stage->QueueStageObjectDelete(children[i]);
    }
}

void SOActor::EnsureGroundDecal(bool finalise_existing_only) {
    if (!stage || !actor_type || actor_type->ground_decal_type_name.IsEmpty()) return;
    // The first use resolves the name (an unknown one is reported and gets a placeholder).
    if (!actor_type->ground_decal_type) {
        actor_type->ground_decal_type = DecalType::GetTypeById(actor_type->ground_decal_type_name.c_str());
    }
    DecalType* decal_type = actor_type->ground_decal_type;
    if (!decal_type) return;
    bool found = false;
    for (int i = 0; i < children.Count(); i++) {
        StageObject* child = children[i];
        if (!child || child->type != SO_TYPE_DECAL) continue;
        SODecal* decal = static_cast<SODecal*>(child);
        if (decal->decal_type != decal_type || !decal->ground_following) continue;
        found = true;
        if (!finalise_existing_only && !decal->HasFlag(SO_FLAG_FINALIZED)) stage->FinishStageObjectCreation(decal, true);
    }
    if (found) return;
    StageObjectCreateInfo info;
    info.type = SO_TYPE_DECAL;
    info.position[0] = actor_type->ground_decal_offset_x;
    info.position[1] = actor_type->ground_decal_offset_y;
    info.angles[2] = actor_type->ground_decal_angle;
    info.scale = actor_type->ground_decal_scale;
    info.parent = this;
    SODecal* decal = static_cast<SODecal*>(stage->CreateStageObject(info));
    if (!decal) return;
    decal->decal_type = decal_type;
    decal->color[0] = decal->color[1] = decal->color[2] = 1.0f;
    decal->color[3] = actor_type->ground_decal_alpha;
    decal->SetGlobal(IsGlobal(), true);
    decal->sort_layer = 2;
    decal->ground_following = 1;
    decal->SetSaved(false);
    decal->rebuild_pending = 1;
    stage->FinishStageObjectCreation(decal, true);
}
