// The per-actor state that draws an actor type's model: the bound model, its skeleton pose, an
// embedded ModelInstance whose per-surface records carry the colours, glow, shader effect,
// material in use and buffers, the override materials, the lights that reach the actor and
// the light set the surface effects read, and the actor's world matrix. Preparation is lazy:
// matrix changes within 0.001 are ignored, lighting is rebuilt only when invalid, effects are
// picked again only when the shadow state changes.
#pragma once

#include "engine/core/array.h"
#include "engine/graphics/models/model_instance.h"

class Model;
class ModelSurfaceMaterial;
class SkeletonPose;
class SOLight;
struct dr_bitmap_t;

// What a surface adds to its instance record: the override material (null, an owned copy or a
// borrowed material).
struct SurfaceOverride {
    ModelSurfaceMaterial* override_material = nullptr;
    bool borrowed = false;
};

class ActorModelRenderable {
public:
    static const int kMaxPointLights = 8;

    ActorModelRenderable();
    ~ActorModelRenderable();
    ActorModelRenderable(const ActorModelRenderable&) = delete;
    ActorModelRenderable& operator=(const ActorModelRenderable&) = delete;

    void Reset();
    void SetModel(Model* new_model, bool receive);
    void Clear();
    void SetTransform(const float* matrix);
    void UpdateForDraw();
    void UpdatePoseMatrices();
    void EnsurePrepared();
    void RefreshShaderEffects();
    void SetAmbientColor(const float* colour);
    void SetAdditiveAmbientColor(const float* colour);
    void ClearLights() { point_lights.Clear(); }
    void AddLight(SOLight* light) {
        if (light) point_lights.Add(light);
    }
    void CopyLightSetupFrom(const ActorModelRenderable& other);
    void SetGlowColor(const float* colour);
    void SetMaterialColor(const char* material_id, const float* colour);
    void SetMaterialGlowColor(const char* material_id, const float* colour);
    void SetColorForTaggedMaterials(int tag, const float* colour);
    bool HasMaterialWithTag(int tag) const;
    void BorrowMaterialForTaggedSurfaces(int tag, ModelSurfaceMaterial* material);
    bool OverrideMaterialTexture(const char* material_id, int slot, dr_bitmap_t* bitmap);
    // The model's box under the transform: min x, y, z, max x, y, z; zeros without surfaces.
    void GetWorldBox(float* out) const;
    void DrawWireframe(const float* matrix);
    int SurfaceCount() const { return surfaces.Count(); }
    ModelInstanceRecord* GetRecord(int index) { return index >= 0 && index < instance.record_count ? &instance.records[index] : nullptr; }
    // Whether the shader effect of a surface draws skinned.
    bool IsSurfaceSkinned(int index) const;

    // What every move and every frame read (the bounds, the transform, the pose, the light set
    // rebuild) comes first, together.
    Model* model = nullptr;
    SkeletonPose* pose = nullptr;  // owned
    bool enabled = true;
    bool receive_shadows = true;
    bool light_parameters_valid = false;
    bool instance_prepared = false;
    bool effects_picked = false;
    bool effects_shadow_state = false;
    // Whether a surface's material in use carries that tag, found again whenever the renderable
    // binds a model or changes a surface's material, so that the bounds on every move do not
    // walk the materials.
    bool ground_tile_surfaces = false;
    // The id of the "GROUND_TILE" tag (surfaces drawn in the material of the ground tile under
    // the actor), looked up each time a model is bound rather than on every move.
    int ground_tile_tag = 0;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Light sources: ambient, additive ambient (fourth component kept 0), the point lights that
    // reach the actor and, below, the default glow.
    float ambient[4] = {0, 0, 0, 1};
    float additive_ambient[4] = {0, 0, 0, 0};
    Array<SOLight*> point_lights;
    ModelInstance instance;
    StageLightSet& light_parameters;  // the instance's light set
    float default_glow[4] = {1, 1, 1, 1};
    Array<SurfaceOverride> surfaces;

    // Surfaces whose depth shader takes a vertex format the depth pass handles slowly were
    // reported this many times (a statistic for the warning).
    static int unoptimal_depth_warnings;

private:
    void PickEffects();
    void PrepareBuffers();
    void FindGroundTileSurfaces();
    void BuildLightParameters();
};

// Adds the main stage's directional lights with their shadow maps to a light set; null adds
// none. The program's answer is AddMainStageDirectionalLights; a test may put its own here and
// put the default back afterwards.
extern void (*g_actor_light_set_directionals)(StageLightSet* set);
// Whether the main stage has a shadow-mapped global light and shadow maps are switched on;
// the program's answer is MainStageWantsShadowMaps.
extern bool (*g_actor_shadow_maps_wanted)();

// The main stage (the active one): its enabled shadow-list lights (the directional lights)
// fill the set's free directional places, the shadow-casting light first, each with its shadow
// map while dynamic shadows are drawn. Nothing without a main stage.
void AddMainStageDirectionalLights(StageLightSet* set);
// Stage::HasShadowMapLight of the main stage; false without one.
bool MainStageWantsShadowMaps();
