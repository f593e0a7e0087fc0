// The animation controllers and their registry.
#include "framework/actors/animation_controllers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/physics_materials.h"
#include "framework/actors/actor_renderer.h"
#include "framework/services/factories.h"
#include "framework/services/framework_services.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/stage.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTiny = 0.000001f;

Array<ActorAnimationController*>& Registry() {
    static Array<ActorAnimationController*> registry;
    return registry;
}

float Random01() { return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX); }

SOActor* OwnerOf(const ActorAnimationTrack* track) { return track ? track->owner : nullptr; }

float TypeRenderScale(const SOActor* actor) { return actor->actor_type ? actor->actor_type->render_scale : 1.0f; }

// The render scale changed: the transform follows and, unless static, the actor is marked.
void RescaleActor(SOActor* actor, float scale) {
    actor->render_scale = scale;
    actor->UpdateTransform();
    if (!actor->HasActorFlag(ACTOR_FLAG_STATIC)) actor->animation_pending_update = true;
}

// A uniform scale in the model offset matrix, when the actor uses one.
void ScaleModelOffset(SOActor* actor, float s) {
    if (!actor->has_model_offset) return;
    float* m = actor->model_offset_matrix;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m[r * 4 + c] = r == c ? s : 0.0f;
    }
}

void MaskPose(SkeletonPose* pose, const ActorAnimationTrack* track) {
    pose->ResetBoneWeights();
    if (track->bone_group) pose->SetBoneWeights(track->bone_group);
}

bool HasCompatibleBoneTrack(const SkeletonAnimation* animation, const Skeleton* skeleton) {
    return animation->frames.Count() > 0 && animation->bone_names.Count() > 0 && animation->IsCompatibleWith(skeleton);
}

// Distance in x and y between the actor now and in the previous frame.
void MovementSinceLastFrame(const SOActor* actor, float* dx, float* dy) {
    *dx = actor->transform.stage_position[0] - actor->previous_transform.stage_position[0];
    *dy = actor->transform.stage_position[1] - actor->previous_transform.stage_position[1];
}

}  // namespace

float WrapAnimationAngle(float angle) {
    const int32_t turns = static_cast<int32_t>(angle * 10430.378350470453f);
    float wrapped = static_cast<float>(turns & 0xFFFF) * 0.00009587379924285257f;
    if (wrapped < -kPi) wrapped += 2.0f * kPi;
    if (wrapped > kPi) wrapped -= 2.0f * kPi;
    return wrapped;
}

// ---- Base and registry. ----

ActorAnimationController::ActorAnimationController(const char* controller_name) : name(controller_name ? controller_name : "") {}

ActorAnimationController::~ActorAnimationController() = default;

bool ActorAnimationController::ValidateAnimation(const ActorAnimation*) const { return true; }

bool ActorAnimationController::IsPlaying(const ActorAnimationTrack* track) const { return track->position >= 0.0f; }

float ActorAnimationController::GetLength(const ActorAnimation* animation) const {
    if (animation->skeleton_animation) return animation->skeleton_animation->length;
    const float bitmap_length = BitmapSequenceLength(animation);
    return bitmap_length >= 0.0f ? bitmap_length : 0.0f;
}

bool ActorAnimationController::CoversWholePose(const ActorAnimationTrack*) const { return false; }

bool ActorAnimationController::OverwritesWholePose(const ActorAnimationTrack*) const { return false; }

void ActorAnimationController::Update(ActorAnimationTrack* track, float) {
    track->blend_weight = track->GetFadeWeight(track->GetPlaybackPosition());
}

void ActorAnimationController::Apply(ActorAnimationTrack*) {}
void ActorAnimationController::OnStart(ActorAnimationTrack*) {}
void ActorAnimationController::OnEnd(ActorAnimationTrack*) {}

void ActorAnimationController::Register(ActorAnimationController* controller) {
    if (controller) Registry().Add(controller);
}

ActorAnimationController* ActorAnimationController::GetController(const char* controller_name) {
    if (controller_name) {
        for (ActorAnimationController* controller : Registry()) {
            if (std::strcmp(controller->name.c_str(), controller_name) == 0) return controller;
        }
    }
    dr->DR_Log(1, "Unknown SOActor Animation Controller '%s'.", controller_name ? controller_name : "(null)");
    return nullptr;
}

ActorAnimationController* ActorAnimationController::GetControllerByIndex(int index) {
    if (index < 0 || index >= Registry().Count()) return nullptr;
    return Registry()[index];
}

int ActorAnimationController::GetControllerCount() { return Registry().Count(); }

void ActorAnimationController::ClearRegistry() {
    for (ActorAnimationController* controller : Registry()) delete controller;
    Registry().Reset();
}

void ActorAnimationController::RegisterFrameworkControllers() {
    Register(new ActorAnimationControllerPlaybackSequence());
    Register(new ActorAnimationControllerPlaybackSequenceReversed());
    Register(new ActorAnimationControllerPlaybackSequenceRootTransform());
    Register(new ActorAnimationControllerSingleAnimationFrame());
    Register(new ActorAnimationControllerPhysicsMaterialBasedDeath());
    Register(new ActorAnimationControllerScaleUp());
    Register(new ActorAnimationControllerScaleDown());
    Register(new ActorAnimationControllerEnemyMove());
    Register(new ActorAnimationControllerEnemyMoveWithStrafe());
    Register(new ActorAnimationControllerHumanoidTwinStick());
    Register(new ActorAnimationControllerBoneScales());
    Register(new ActorAnimationControllerBitmapSequence());
}

void ActorAnimationController::RegisterGameControllers() {
    Register(new ActorAnimationControllerProp());
    Register(new ActorAnimationControllerPropReversed());
    Register(new ActorAnimationControllerEnemyMoveWithPause());
}

// ---- Playback family. ----

void ActorAnimationControllerPlaybackSequence::PlayAt(ActorAnimationTrack* track, float t) {
    SOActor* actor = OwnerOf(track);
    SkeletonPose* pose = actor ? actor->GetPose() : nullptr;
    const SkeletonAnimation* animation = track->animation ? track->animation->skeleton_animation : nullptr;
    if (!pose || !animation || !HasCompatibleBoneTrack(animation, pose->skeleton)) return;
    MaskPose(pose, track);
    if (animation->additive && track->IsBottomTrack()) pose->ApplyKeys(animation->reference_frame);
    pose->BlendAnimation(animation, track->wrap_mode, t, track->blend_weight);
    pose->changed = true;
}

bool ActorAnimationControllerPlaybackSequence::ValidateAnimation(const ActorAnimation* animation) const {
    if (animation->skeleton_animation) return true;
    FrameworkServices::Instance().PrintWarning("AnimationController '%s' requires skeleton animation for animation '%s'.",
                                                 name.c_str(), animation->id.c_str());
    return false;
}

bool ActorAnimationControllerPlaybackSequence::CoversWholePose(const ActorAnimationTrack* track) const {
    const SkeletonAnimation* animation = track->animation ? track->animation->skeleton_animation : nullptr;
    return !track->bone_group && animation && !animation->additive;
}

void ActorAnimationControllerPlaybackSequence::OnStart(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    if (!actor || !actor->actor_type) return;
    const ActorRenderer* renderer = actor->actor_type->renderer;
    if (!renderer || renderer->type != ACTOR_RENDERER_MODEL_SKINNED) {
        FrameworkServices::Instance().PrintWarning(
            "Actor '%s' renderer should be set to ModelSkinned to playback skeleton animations (anim id '%s').",
            actor->actor_type->GetFileName(), track->animation ? track->animation->id.c_str() : "");
    }
}

void ActorAnimationControllerPlaybackSequence::Apply(ActorAnimationTrack* track) {
    PlayAt(track, track->GetPlaybackPosition());
}

void ActorAnimationControllerPlaybackSequenceReversed::Apply(ActorAnimationTrack* track) {
    PlayAt(track, track->GetLength() - track->GetPlaybackPosition());
}

void ActorAnimationControllerPlaybackSequenceRootTransform::OnStart(ActorAnimationTrack* track) {
    const SkeletonAnimation* animation = track->animation ? track->animation->skeleton_animation : nullptr;
    if (!animation) return;
    const SkeletonAnimationKey key = animation->SampleRootKey(track->wrap_mode, track->GetPlaybackPosition());
    std::memcpy(track->root_position, key.position, sizeof(track->root_position));
}

void ActorAnimationControllerPlaybackSequenceRootTransform::Apply(ActorAnimationTrack* track) {
    const SkeletonAnimation* animation = track->animation ? track->animation->skeleton_animation : nullptr;
    SOActor* actor = OwnerOf(track);
    if (!animation || !actor) return;
    float old_root[3];
    std::memcpy(old_root, track->root_position, sizeof(old_root));
    const SkeletonAnimationKey key = animation->SampleRootKey(track->wrap_mode, track->GetPlaybackPosition());
    std::memcpy(track->root_position, key.position, sizeof(track->root_position));
    float delta[3] = {key.position[0] - old_root[0], key.position[1] - old_root[1], key.position[2] - old_root[2]};
    const Skeleton* skeleton = animation->bound_skeleton;
    if (skeleton && skeleton->bones.Count() > 0) {
        int bone = animation->frames.Count() > 0 && animation->frames[0]->keys.Count() > 0
                       ? animation->frames[0]->keys[0].bone_index
                       : 0;
        if (bone < 0 || bone >= skeleton->bones.Count()) bone = 0;
        const float* m = skeleton->bones[bone]->rest;
        const float turned[3] = {m[0] * delta[0] + m[1] * delta[1] + m[2] * delta[2],
                                 m[4] * delta[0] + m[5] * delta[1] + m[6] * delta[2],
                                 m[8] * delta[0] + m[9] * delta[1] + m[10] * delta[2]};
        std::memcpy(delta, turned, sizeof(delta));
    }
    PlayAt(track, track->GetPlaybackPosition());
    const float* w = actor->transform.world_matrix;
    const vec3_t moved = {w[0] * delta[0] + w[1] * delta[1] + w[2] * delta[2] + w[3],
                          w[4] * delta[0] + w[5] * delta[1] + w[6] * delta[2] + w[7],
                          w[8] * delta[0] + w[9] * delta[1] + w[10] * delta[2] + w[11]};
    if (actor->stage) actor->stage->SetStageObjectPosition(actor, moved);
}

float ActorAnimationControllerSingleAnimationFrame::GetLength(const ActorAnimation* animation) const {
    return animation->forced_length;
}

void ActorAnimationControllerSingleAnimationFrame::Apply(ActorAnimationTrack* track) {
    const SkeletonAnimation* animation = track->animation ? track->animation->skeleton_animation : nullptr;
    if (!animation) return;
    const float t = track->animation->key_values.GetKeyValueFloat("t", 0.0f);
    PlayAt(track, t * animation->length);
}

// ---- Debris. ----

void ActorAnimationControllerPhysicsMaterialBasedDeath::OnStart(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    if (!actor || actor->HasActorFlag(ACTOR_FLAG_SKIP_DEATH_EFFECTS)) return;
    PhysicsMaterial* material = actor->attributes.physics_material;
    if (!material) return;
    PhysicsMaterial::PlayDeathSound(material, actor);
    if (!material->effect_on_death) return;
    Stage* active = Stage::GetActive();
    ParticleSpawnParameters record;
    record.system = active ? active->particle_system : nullptr;
    if (!record.system) return;
    Model* model = actor->actor_type && actor->actor_type->model ? actor->actor_type->model : actor->GetCurrentModel();
    if (model) {
        const float scale = actor->transform.GetStageScale() * actor->render_scale;
        float extent[3], centre[3];
        for (int k = 0; k < 3; k++) {
            extent[k] = model->bounds_max[k] - model->bounds_min[k];
            centre[k] = 0.5f * (model->bounds_max[k] + model->bounds_min[k]);
        }
        const int count = static_cast<int>((extent[0] / 15.0f) * (extent[1] / 15.0f) * (extent[2] / 15.0f)) + 2;
        float velocity[3] = {0, 0, 0};
        if (StageObject* dealer = static_cast<StageObject*>(actor->last_damage.dealer.Get())) {
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = actor->transform.stage_position[k] - dealer->transform.stage_position[k];
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length > kTiny) {
                for (int k = 0; k < 3; k++) velocity[k] = d[k] / length * 80.0f;
            }
        }
        if (count < 1) return;
        const float* drawn = actor->render_instance ? actor->render_instance->transform : actor->transform.world_matrix;
        for (int i = 0; i < count; i++) {
            float point[3];
            const ModelSurface* surface = nullptr;
            if (model->surfaces.Count() > 0) {
                int pick = static_cast<int>(Random01() * static_cast<float>(model->surfaces.Count()));
                surface = model->surfaces[std::min(pick, model->surfaces.Count() - 1)];
            }
            if (surface && surface->positions && surface->vertex_count > 0) {
                int v = static_cast<int>(Random01() * static_cast<float>(surface->vertex_count));
                v = std::min(v, surface->vertex_count - 1);
                std::memcpy(point, surface->positions + v * 3, sizeof(point));
            } else {
                for (int k = 0; k < 3; k++) point[k] = centre[k] + (Random01() - 0.5f) * extent[k];
            }
            for (int r = 0; r < 3; r++) {
                record.position[r] = drawn[r * 4] * point[0] + drawn[r * 4 + 1] * point[1] + drawn[r * 4 + 2] * point[2] +
                                     drawn[r * 4 + 3];
            }
            std::memcpy(record.velocity, velocity, sizeof(velocity));
            record.scale = scale;
            ParticleEffects().SpawnEffect(material->effect_on_death, record);
        }
        return;
    }
    const ActorVisualBounds& bounds = actor->visual_bounds;
    for (int i = 0; i < 10; i++) {
        for (int k = 0; k < 3; k++) {
            const float extent = bounds.max[k] - bounds.min[k];
            record.position[k] = bounds.centre[k] + (Random01() - 0.5f) * extent;
        }
        record.scale = 1.0f;
        ParticleEffects().SpawnEffect(material->effect_on_death, record);
    }
}

void ActorAnimationControllerPhysicsMaterialBasedDeath::Apply(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    if (!actor || !actor->attributes.physics_material) return;
    const float length = track->GetLength();
    if (length <= 0.0f) return;
    float scale = 1.0f;
    if (!track->animation->switch_model_on_animation_start) {
        scale = TypeRenderScale(actor) * (1.0f - std::cos((1.0f - track->GetPlaybackPosition() / length) * kPi / 2.0f));
    }
    actor->render_scale = scale;
    actor->animation_pending_update = true;
}

// ---- Scaling. ----

void ActorAnimationControllerScaleUp::OnStart(ActorAnimationTrack* track) {
    if (SOActor* actor = OwnerOf(track)) RescaleActor(actor, TypeRenderScale(actor) * 0.001f);
}

void ActorAnimationControllerScaleUp::Apply(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    if (!actor) return;
    const float length = track->GetLength();
    const float f = length <= 0.0f ? kPi / 2.0f
                                   : std::min(std::max(track->GetPlaybackPosition() / length, 0.0f), 1.0f) * kPi / 2.0f;
    float s = std::sin(f) * TypeRenderScale(actor);
    if (std::fabs(s - actor->render_scale) < kTiny) return;
    if (actor->stage && actor->stage->stage_editor_open && !actor->stage->game_started) s = 1.0f;
    ScaleModelOffset(actor, s);
    RescaleActor(actor, s);
}

void ActorAnimationControllerScaleUp::OnEnd(ActorAnimationTrack* track) {
    if (SOActor* actor = OwnerOf(track)) RescaleActor(actor, TypeRenderScale(actor));
}

void ActorAnimationControllerScaleDown::OnStart(ActorAnimationTrack* track) {
    if (SOActor* actor = OwnerOf(track)) RescaleActor(actor, TypeRenderScale(actor));
}

void ActorAnimationControllerScaleDown::Apply(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    if (!actor) return;
    const float length = track->GetLength();
    const float f = length <= 0.0f
                        ? kPi / 2.0f
                        : std::min(std::max(1.0f - track->GetPlaybackPosition() / length, 0.0f), 1.0f) * kPi / 2.0f;
    const float s = (1.0f - std::cos(f)) * TypeRenderScale(actor);
    ScaleModelOffset(actor, s);
    RescaleActor(actor, s);
}

void ActorAnimationControllerScaleDown::OnEnd(ActorAnimationTrack* track) {
    if (SOActor* actor = OwnerOf(track)) RescaleActor(actor, TypeRenderScale(actor) * 0.001f);
}

// ---- Movement-driven kinds. ----

namespace {

void BlendWithMask(ActorAnimationTrack* track, const SkeletonAnimation* animation, int wrap_mode, float t, float weight) {
    SOActor* actor = OwnerOf(track);
    SkeletonPose* pose = actor ? actor->GetPose() : nullptr;
    if (!pose || !animation) return;
    MaskPose(pose, track);
    pose->BlendAnimation(animation, wrap_mode, t, weight);
    pose->changed = true;
}

void UpdateEnemyMove(ActorAnimationTrack* track, float dt, bool count_turning) {
    SOActor* actor = OwnerOf(track);
    if (dt <= 0.0f || !actor) return;
    float dx, dy;
    MovementSinceLastFrame(actor, &dx, &dy);
    const float v = std::sqrt(dx * dx + dy * dy) / dt;
    bool moving = v > 10.0f;
    if (count_turning && !moving) {
        const float d = WrapAnimationAngle(WrapAnimationAngle(actor->transform.GetStageAngle()) -
                                           WrapAnimationAngle(actor->previous_transform.GetStageAngle()));
        moving = std::fabs(d) / dt > 0.31415927f;
    }
    if (moving) {
        track->blend_weight = std::min(track->blend_weight + 5.0f * dt, track->GetFadeWeight(track->GetPlaybackPosition()));
    } else {
        track->blend_weight = std::max(track->blend_weight - 10.0f * dt, 0.0f);
    }
}

}  // namespace

void ActorAnimationControllerEnemyMove::Update(ActorAnimationTrack* track, float dt) { UpdateEnemyMove(track, dt, false); }

void ActorAnimationControllerEnemyMove::Apply(ActorAnimationTrack* track) {
    if (!track->animation) return;
    BlendWithMask(track, track->animation->skeleton_animation, track->wrap_mode, track->GetPlaybackPosition(),
                  track->blend_weight);
}

// Apply at full weight without a bone group is ApplyAnimation with every bone weight at 1.
bool ActorAnimationControllerEnemyMove::OverwritesWholePose(const ActorAnimationTrack* track) const {
    const SkeletonAnimation* animation = track->animation ? track->animation->skeleton_animation : nullptr;
    const SOActor* actor = OwnerOf(track);
    const SkeletonPose* pose = actor ? actor->GetPose() : nullptr;
    return pose && animation && !track->bone_group && track->blend_weight >= 1.0f &&
           pose->SamplesEveryBone(animation, track->wrap_mode, track->GetPlaybackPosition());
}

void ActorAnimationControllerEnemyMoveWithPause::Update(ActorAnimationTrack* track, float dt) {
    UpdateEnemyMove(track, dt, true);
}

void ActorAnimationControllerEnemyMoveWithStrafe::Update(ActorAnimationTrack* track, float dt) {
    SOActor* actor = OwnerOf(track);
    if (dt <= 0.0f) {
        track->blend_weight = 0.0f;
        return;
    }
    if (!actor || !actor->actor_type) return;
    ActorAnimation* walk = actor->actor_type->FindAnimation("walk");
    ActorAnimation* left = actor->actor_type->FindAnimation("strafe_left");
    ActorAnimation* right = actor->actor_type->FindAnimation("strafe_right");
    ActorAnimation* previous = track->sub_animation;
    ActorAnimation* choice = previous;
    float dx, dy;
    MovementSinceLastFrame(actor, &dx, &dy);
    const float v = std::sqrt(dx * dx + dy * dy) / dt;
    if (v > 5.0f) {
        const float e = WrapAnimationAngle(actor->transform.GetStageAngle() - std::atan2(dy, dx));
        if (e > 0.9853981892254691f && e < 2.156194464364324f) {
            choice = left;
        } else if (e > -2.156194464364324f && e < -0.9853981892254691f) {
            choice = right;
        } else if (std::fabs(e) < 0.5853981f || std::fabs(e) > 2.5561945160203656f) {
            choice = walk;
        }
    } else {
        choice = walk;
    }
    track->sub_animation = choice;
    if (choice == previous) {
        track->blend_weight = std::min(track->blend_weight + dt, track->GetFadeWeight(track->GetPlaybackPosition()));
    } else {
        track->blend_weight = 0.0f;
    }
}

void ActorAnimationControllerEnemyMoveWithStrafe::Apply(ActorAnimationTrack* track) {
    if (!track->sub_animation || !track->sub_animation->skeleton_animation) return;
    BlendWithMask(track, track->sub_animation->skeleton_animation, track->wrap_mode, track->GetPlaybackPosition(),
                  track->blend_weight);
}

// ---- Twin-stick humanoid. ----

namespace {

float SpeedXY(const SOActor* actor) {
    return std::sqrt(actor->linear_velocity[0] * actor->linear_velocity[0] +
                     actor->linear_velocity[1] * actor->linear_velocity[1]);
}

}  // namespace

void ActorAnimationControllerHumanoidTwinStick::Update(ActorAnimationTrack* track, float dt) {
    SOActor* actor = OwnerOf(track);
    if (!actor || !actor->actor_type) return;
    const float old_leg_offset = track->leg_offset;
    const float old_body_yaw = track->last_body_yaw;
    const float aim = WrapAnimationAngle(actor->attributes.target_angle);
    const float yaw = WrapAnimationAngle(actor->transform.GetStageAngle());
    track->last_body_yaw = yaw;
    const ActorType* type = actor->actor_type;
    const float d = WrapAnimationAngle(yaw - aim);
    const float quarter = kPi / 4.0f;
    if (std::fabs(d) <= quarter) {
        track->leg_offset = 0.0f;
        track->sub_animation = type->FindAnimation("walk_forward");
    } else if (std::fabs(d) >= 3.0f * quarter) {
        track->leg_offset = kPi;
        track->sub_animation = type->FindAnimation("walk_backward");
    } else if (d > quarter) {
        track->leg_offset = -kPi / 2.0f;
        track->sub_animation = type->FindAnimation("strafe_right");
    } else {
        track->leg_offset = kPi / 2.0f;
        track->sub_animation = type->FindAnimation("strafe_left");
    }
    if (!track->sub_animation) return;
    float bias = 0.0f;
    if (std::fabs(track->leg_offset - old_leg_offset) >= kTiny) {
        track->blend_weight = 0.0f;
        bias = std::sin(aim - yaw) >= 0.0f ? 0.01f : -0.01f;
        if (track->leg_offset < old_leg_offset) bias = -bias;
    }
    track->leg_angle = bias + WrapAnimationAngle(track->leg_angle + old_body_yaw - yaw);
    const float r = WrapAnimationAngle(track->leg_angle - track->leg_offset);
    if (std::fabs(r) < 0.001f) {
        track->leg_angle = track->leg_offset;
    } else {
        float rate = actor->attributes.turn_speed;
        if (std::fabs(r) < quarter) rate *= std::min(std::max(std::fabs(r) / quarter, 0.05f), 0.3f);
        const float towards = WrapAnimationAngle(WrapAnimationAngle(track->leg_offset) - WrapAnimationAngle(track->leg_angle));
        const float step = rate * dt;
        if (std::fabs(towards) <= step) {
            track->leg_angle = track->leg_offset;
        } else {
            track->leg_angle += towards > 0.0f ? step : -step;
        }
    }
    const float speed = SpeedXY(actor);
    if (speed * speed > 0.001f) {
        track->walk_phase += speed * 0.005f * dt * track->sub_animation->playback_speed;
        const SkeletonAnimation* walk = track->sub_animation->skeleton_animation;
        if (walk && track->walk_phase > walk->length) track->walk_phase -= walk->length;
    }
    track->blend_weight = std::min(std::max(track->blend_weight + 10.0f * dt, 0.0f), 1.0f);
}

void ActorAnimationControllerHumanoidTwinStick::Apply(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    SkeletonPose* pose = actor ? actor->GetPose() : nullptr;
    if (!track->sub_animation || !pose) return;
    if (track->sub_animation->skeleton_animation) {
        pose->BlendAnimation(track->sub_animation->skeleton_animation, ACTOR_ANIMATION_LOOP, track->walk_phase,
                             track->blend_weight * std::min(SpeedXY(actor) * 0.005f, 1.0f));
    }
    const float yaw = WrapAnimationAngle(actor->transform.GetStageAngle());
    const float twist = WrapAnimationAngle(actor->attributes.target_angle) - track->leg_angle - yaw;
    const ActorAnimation* twist_animation =
        actor->actor_type ? actor->actor_type->FindAnimation(actor->tags.ContainsTag("ONE_HANDED") ? "twist_1handed"
                                                                                                    : "twist_2handed")
                          : nullptr;
    const BoneGroup* torso = nullptr;
    if (pose->skeleton) {
        for (const BoneGroup* group : pose->skeleton->bone_groups) {
            if (std::strcmp(group->name.c_str(), "TorsoOnly") == 0) torso = group;
        }
    }
    if (torso && twist_animation && twist_animation->skeleton_animation) {
        const SkeletonAnimation* animation = twist_animation->skeleton_animation;
        pose->ResetBoneWeights();
        pose->SetBoneWeights(torso);
        const float at = std::min(std::max(WrapAnimationAngle(twist + kPi / 2.0f) / kPi, 0.0f), 1.0f) * animation->length;
        pose->BlendAnimation(animation, ACTOR_ANIMATION_PLAY_ONCE, at, 1.0f);
        pose->ResetBoneWeights();
    } else {
        const int hip = pose->FindBoneIndex("hip-root");
        if (hip >= 0) {
            SkeletonPoseBone* bone = pose->bones[hip];
            bone->rotation[0] = std::cos(-twist / 2.0f);
            bone->rotation[1] = 0.0f;
            bone->rotation[2] = std::sin(-twist / 2.0f);
            bone->rotation[3] = 0.0f;
        }
    }
    const int root = pose->FindBoneIndex("root");
    if (root >= 0) {
        SkeletonPoseBone* bone = pose->bones[root];
        bone->rotation[0] = std::cos(-track->leg_angle / 2.0f);
        bone->rotation[1] = 0.0f;
        bone->rotation[2] = std::sin(-track->leg_angle / 2.0f);
        bone->rotation[3] = 0.0f;
    }
    pose->changed = true;
}

// ---- Bone scales and bitmaps. ----

void ActorAnimationControllerBoneScales::Apply(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    SkeletonPose* pose = actor ? actor->GetPose() : nullptr;
    if (!pose || !pose->skeleton || !track->animation) return;
    const bool bottom = track->IsBottomTrack();
    for (int i = 0; i < pose->skeleton->bones.Count() && i < pose->bones.Count(); i++) {
        const float value = track->animation->key_values.GetKeyValueFloat(pose->skeleton->bones[i]->name.c_str(), 1.0f);
        if (bottom) {
            pose->bones[i]->scale = value;
        } else {
            pose->bones[i]->scale *= value;
        }
    }
    pose->changed = true;
}

bool ActorAnimationControllerBitmapSequence::ValidateAnimation(const ActorAnimation* animation) const {
    if (animation->bitmap_sequence_a || animation->bitmap_sequence_b) return true;
    FrameworkServices::Instance().PrintWarning("AnimationController '%s' requires bitmap sequences for animation '%s'.",
                                                 name.c_str(), animation->id.c_str());
    return false;
}

void ActorAnimationControllerBitmapSequence::OnEnd(ActorAnimationTrack* track) {
    SOActor* actor = OwnerOf(track);
    if (!actor) return;
    for (int i = actor->animation_tracks.Count() - 1; i >= 0; i--) {
        const ActorAnimationTrack& other = actor->animation_tracks[i];
        if (&other == track || (track->serial != 0 && other.serial == track->serial)) continue;
        const ActorAnimation* animation = other.animation;
        if (animation && (animation->bitmap_sequence_a || animation->bitmap_sequence_b)) {
            actor->bitmap_sequence_a = animation->bitmap_sequence_a;
            actor->bitmap_sequence_b = animation->bitmap_sequence_b;
            return;
        }
    }
}

// ---- The game's kinds. ----

void ActorAnimationControllerProp::Update(ActorAnimationTrack* track, float) {
    SOActor* actor = OwnerOf(track);
    if (!actor || !track->animation) return;
    StageObject* owner = static_cast<StageObject*>(actor->owner.Get());
    if (!owner || owner->type != SO_TYPE_ACTOR) return;
    const ActorAnimationTrack* mirrored = static_cast<SOActor*>(owner)->FindPlayingAnimation(track->animation->id.c_str());
    if (!mirrored) return;
    track->position = mirrored->position;
    track->blend_weight = mirrored->blend_weight;
    track->playback_speed = mirrored->playback_speed;
    track->fade_in_duration = mirrored->fade_in_duration;
    track->fade_out_duration = mirrored->fade_out_duration;
}

void ActorAnimationControllerPropReversed::Apply(ActorAnimationTrack* track) {
    PlayAt(track, track->GetLength() - track->GetPlaybackPosition());
}
