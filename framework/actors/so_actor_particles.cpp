// The actor's local particle systems: pools taken from the particle effect manager that follow
// one bone each (or the actor's origin), advance with the actor's visuals, draw with the actor
// and go back to the manager when the actor is released.
#include <cstring>

#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/so_actor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/particles/stage_particle_queue.h"
#include "framework/stage/stage.h"

namespace {

// The world matrix of the bone when the actor's pose has it, else the actor's; with
// ignore_orientation the rotation rows are the actor's and only the position is the bone's.
void PlaceOnBone(const SOActor* actor, const ActorParticleSystem& entry) {
    ParticleSystem* system = entry.system;
    const float* world = actor->transform.world_matrix;
    const SkeletonPose* pose = actor->render_instance ? actor->render_instance->pose : nullptr;
    if (entry.bone_index >= 0 && pose && entry.bone_index < pose->bones.Count()) {
        actor->GetBoneTransformByIndex(entry.bone_index, system->transform);
    } else {
        std::memcpy(system->transform, world, sizeof system->transform);
    }
    if (entry.ignore_bone_orientation) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) system->transform[4 * r + c] = world[4 * r + c];
        }
    }
    system->has_transform = 1;
}

}  // namespace

ParticleSystem* SOActor::GetLocalParticleSystem(int32_t bone_index, bool ignore_bone_orientation) {
    for (const ActorParticleSystem& entry : local_particle_systems) {
        if (entry.bone_index == bone_index && entry.ignore_bone_orientation == ignore_bone_orientation) {
            return entry.system;
        }
    }
    ActorParticleSystem entry;
    entry.system = ParticleEffectManager::CreateParticleSystem(nullptr, 0.0f);
    entry.bone_index = bone_index;
    entry.ignore_bone_orientation = ignore_bone_orientation;
    PlaceOnBone(this, entry);
    local_particle_systems.Add(entry);
    return entry.system;
}

void SOActor::UpdateLocalParticleSystems(float dt) {
    for (const ActorParticleSystem& entry : local_particle_systems) {
        PlaceOnBone(this, entry);
        entry.system->Update(dt);
    }
}

void SOActor::DrawLocalParticleSystems(StageRenderer* renderer) {
    if (!renderer || local_particle_systems.Count() == 0) return;
    StageParticleQueue queue(renderer);
    for (const ActorParticleSystem& entry : local_particle_systems) entry.system->Draw(&queue);
}

void SOActor::ReleaseLocalParticleSystems() {
    for (const ActorParticleSystem& entry : local_particle_systems) {
        ParticleEffectManager::DestroyParticleSystem(entry.system);
    }
    local_particle_systems.Clear();
}

void SOActor::SpawnEffectAtActor(ParticleEffect* effect) {
    if (!effect || !stage || !stage->particle_system) return;
    ParticleEffectManager::SpawnEffect(effect, stage->particle_system, transform.stage_position, 0.0f, 0.0f,
                                       transform.GetStageAngle(), 0.0f, this, true);
}
