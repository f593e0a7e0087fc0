// The seams particles reach outside through: nested effects, stage decals and stage lights.
#include "framework/render/particles/particle_links.h"

#include "engine/graphics/models/model_material.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"

ParticleEffectSpawnFunction g_particle_effect_spawn = nullptr;
int64_t g_particles_updated = 0;

void SpawnParticleEffect(const ParticleEffect* effect, ParticleSystem* system, const float* position,
                         const float* angles) {
    if (effect && g_particle_effect_spawn) g_particle_effect_spawn(effect, system, position, angles);
}

bool GetParticleCameraAxes(const SOCamera* camera, float* right, float* up, float* view, float* position) {
    if (!camera) return false;
    const vec3_t axes[3] = {camera->GetRightAxis(), camera->GetUpAxis(), camera->GetForwardAxis()};
    float* out[3] = {right, up, view};
    for (int a = 0; a < 3; a++) {
        out[a][0] = axes[a].x;
        out[a][1] = axes[a].y;
        out[a][2] = axes[a].z;
    }
    const float* p = camera->transform.stage_position;
    for (int i = 0; i < 3; i++) position[i] = p[i];
    return true;
}

namespace {

// A decal of the type taken from the stage's pools; it is not finished yet.
SODecal* NewDecal(Stage* stage, DecalType* decal_type, const float* position, float angle, float scale,
                  StageObject* parent, const float* rgba, int32_t blend_mode) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_DECAL;
    for (int i = 0; i < 3; i++) info.position[i] = position[i];
    info.angles[2] = angle;
    info.scale = scale;
    info.puid_range = PUID_RANGE_TEMPORARY;
    info.parent = parent;
    SODecal* decal = static_cast<SODecal*>(stage->CreateStageObject(info));
    if (!decal) return nullptr;
    decal->decal_type = decal_type;
    for (int i = 0; i < 4; i++) decal->color[i] = rgba[i];
    decal->sort_layer = 0;
    decal->blend_mode = blend_mode;
    return decal;
}

// Run-time decals are not saved with the stage; the next decal sweep sees them.
void FinishRunTimeDecal(Stage* stage, SODecal* decal) {
    decal->SetSaved(false);
    stage->decal_sweep_done = false;
}

}  // namespace

SODecal* CreateParticleGroundDecal(Stage* stage, DecalType* decal_type, const float* position, const float* rgba,
                                   float angle, float scale, int32_t blend_mode) {
    if (!stage || !decal_type) return nullptr;
    SODecal* decal = NewDecal(stage, decal_type, position, angle, scale, nullptr, rgba, blend_mode);
    if (!decal) return nullptr;
    stage->FinishStageObjectCreation(decal, true);
    decal->SetGlobal(!stage->IsMultichunk(), true);
    FinishRunTimeDecal(stage, decal);
    return decal;
}

SODecal* CreateParticleActorDecal(Stage* stage, DecalType* decal_type, const float* position, const float* normal,
                                  const float* tangent, const float* rgba, bool lit, SOActor* actor, float size,
                                  int32_t blend_mode) {
    if (!stage || !decal_type || !actor) return nullptr;
    SODecal* decal = NewDecal(stage, decal_type, position, 0.0f, size, actor, rgba, blend_mode);
    if (!decal) return nullptr;
    for (int i = 0; i < 3; i++) {
        decal->normal[i] = normal[i];
        decal->right_vector[i] = tangent[i];
    }
    stage->FinishStageObjectCreation(decal, true);
    decal->PlaceOnPlane(position, normal, tangent, rgba, lit, size);
    decal->lit = lit ? 1 : 0;
    FinishRunTimeDecal(stage, decal);
    return decal;
}

void CollectParticleLightsForBounds(Stage* stage, StageLightSet* lights, const float* box) {
    if (!lights) return;
    if (!stage) {
        *lights = StageLightSet();
        return;
    }
    stage->CollectLightsForBounds(lights, box, true, true, true);
}
