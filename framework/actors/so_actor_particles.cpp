// The actor's local particle systems: pools taken from the particle effect service that follow
// one bone each (or the actor's origin), advance with the actor's visuals, draw with the actor
// and go back to the service when the actor is released.
#include <cstring>

#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/so_actor.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/stage.h"

namespace {

// The world matrix of the bone when the actor's pose has it, else the actor's; with
// ignore_orientation the rotation rows are the actor's and only the position is the bone's.
void PlaceOnBone(const SOActor* actor, const ActorParticleSystem& entry) {
    float matrix[16];
    const float* world = actor->transform.world_matrix;
    const SkeletonPose* pose = actor->render_instance ? actor->render_instance->pose : nullptr;
    if (entry.bone_index >= 0 && pose && entry.bone_index < pose->bones.Count()) {
        actor->GetBoneTransformByIndex(entry.bone_index, matrix);
    } else {
        std::memcpy(matrix, world, sizeof matrix);
    }
    if (entry.ignore_bone_orientation) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) matrix[4 * r + c] = world[4 * r + c];
        }
    }
    ParticleEffects().SetTransform(entry.system, matrix);
}

}  // namespace

ParticleSystem* SOActor::GetLocalParticleSystem(int32_t bone_index, bool ignore_bone_orientation) {
    for (const ActorParticleSystem& entry : local_particle_systems) {
        if (entry.bone_index == bone_index && entry.ignore_bone_orientation == ignore_bone_orientation) {
            return entry.system;
        }
    }
    ActorParticleSystem entry;
    entry.system = ParticleEffects().CreateLocalPool();
    entry.bone_index = bone_index;
    entry.ignore_bone_orientation = ignore_bone_orientation;
    PlaceOnBone(this, entry);
    local_particle_systems.Add(entry);
    return entry.system;
}

void SOActor::UpdateLocalParticleSystems(float dt) {
    for (const ActorParticleSystem& entry : local_particle_systems) {
        PlaceOnBone(this, entry);
        ParticleEffects().Update(entry.system, dt);
    }
}

void SOActor::DrawLocalParticleSystems(StageRenderer* renderer) {
    if (!renderer || local_particle_systems.Count() == 0) return;
    ParticleEffectService& effects = ParticleEffects();
    for (const ActorParticleSystem& entry : local_particle_systems) effects.Draw(entry.system, renderer);
}

void SOActor::ReleaseLocalParticleSystems() {
    for (const ActorParticleSystem& entry : local_particle_systems) {
        ParticleEffects().DestroyLocalPool(entry.system);
    }
    local_particle_systems.Clear();
}

void SOActor::SpawnEffectAtActor(ParticleEffect* effect) {
    if (!effect || !stage || !stage->particle_system) return;
    ParticleEffects().SpawnEffectAt(effect, stage->particle_system, transform.stage_position, 0.0f, 0.0f,
                                    transform.GetStageAngle(), 0.0f, this, true);
}
