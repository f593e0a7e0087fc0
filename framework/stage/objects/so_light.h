// A light of the stage: point lights reach a radius around their position, directional lights
// light everything along their direction and may cast shadows through a shadow map, a square
// depth render target fitted around the part of the stage being drawn.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/stage/objects/frustum.h"
#include "framework/stage/objects/material_bucket_set.h"
#include "framework/stage/objects/stage_object.h"

struct dr_bitmap_t;
struct StageLightSet;
class SOActor;
class TerrainChunk;

enum LightType : int32_t {
    LIGHT_TYPE_UNKNOWN = 0,
    LIGHT_TYPE_POINT = 1,
    LIGHT_TYPE_DIRECTIONAL = 2,
    LIGHT_TYPE_SPOT = 3,
};

enum LightShadowMethod : int32_t {
    SHADOW_METHOD_NO_SHADOWS = 0,
    SHADOW_METHOD_VERTEX_BAKED = 1,
    SHADOW_METHOD_SHADOW_MAP = 2,
};

// A directional light's entry of a lighting record.
struct LightFullEntry {
    float direction[3];  // towards the light
    float color[3];      // colour x intensity
    float intensity;
    float shadow_intensity;
    float shadow_softness;
    float shadow_extent;
    dr_bitmap_t* shadow_map;
    float shadow_view_projection[16];

    // The renderer's form of this light: direction, opaque colour and the shadow map's
    // parameters, into the next free directional slot of the set; false when the set is full.
    bool AddToLightSet(StageLightSet* set) const;
};

// A point light's entry of a lighting record.
struct LightCompactEntry {
    float position[3];
    float radius;
    float color[3];
    float intensity;
};

// The part of the stage's lighting record (StageLightingRecord) that lights fill: at most two
// directional entries and eight point entries.
struct LightingRecord {
    static constexpr int kMaxFull = 2;
    static constexpr int kMaxCompact = 8;
    LightFullEntry full[kMaxFull];
    int full_count = 0;
    LightCompactEntry compact[kMaxCompact];
    int compact_count = 0;
};

// What a light reads of an actor: whether it is STATIC and its world box; the caller fills it
// from the actor's flags and collider bounds.
struct LightActorView {
    bool is_static = false;
    float box[6] = {0, 0, 0, 0, 0, 0};  // min x y z, max x y z
};

class SOLight : public StageObject {
public:
    static const int kMinShadowMapSize = 32;
    static const int kMaxShadowMapSize = 8192;
    // Texture format of the shadow maps.
    static const int kShadowMapFormat = 4;

    SOLight();
    ~SOLight() override;

    // "UNKNOWN", "POINT", "DIRECTIONAL", "SPOT"; "UNKNOWN" for other values.
    const char* GetTypeName() const;
    static const char* TypeNameOf(int32_t light_type);
    // 0 for null or an unlisted name.
    static int32_t TypeFromString(const char* text);
    void SetTypeFromString(const char* text) { light_type = TypeFromString(text); }
    static const char* ShadowMethodToString(int32_t method);
    static int32_t ShadowMethodFromString(const char* text);
    // Next power of two not below requested x multiplier (truncated), within 32..8192.
    static int ComputeShadowMapSize(int32_t requested, float multiplier);

    void SetIntensity(float value);
    void SetRadius(float new_radius);
    void SetColor(float r, float g, float b);
    bool AffectsActor(const LightActorView& actor) const;
    bool IntersectsBox(const float* box) const;
    float GetAttenuationAtPoint(const float* point) const;
    float GetAttenuationAtSurface(const float* point, const float* normal) const;
    void AddToLightingRecord(LightingRecord* record) const;
    // Once per renderer draw number: clears the shadow map to the far depth and draws the
    // cached static depth geometry and the shadow casters into it.
    void RenderShadowMap(StageRenderer* renderer);
    // Shadow fitting around a box to cover (min x y z, max x y z): the projection, the view,
    // the shadow frustum and the terrain chunks inside it.
    void FitShadowVolume(const float* box);

    // ---- Virtual operations. ----
    void Reset() override;
    void Release() override;
    void CopyFrom(const StageObject* other) override;
    void PrepareDraw() override;
    void UpdateVisuals(StageRenderer* renderer, float frame_time) override;
    void OnTransformChanged() override;
    void UpdateBounds() override;
    void ReleaseGraphics() override;
    void RetainGraphics() override;
    void OnFinalizeCreation() override;
    // The light type's name, lower-cased, contains the text.
    bool MatchesKindSearchText(const char* text) const override;

    // ---- Fields. ----
    int32_t light_type = LIGHT_TYPE_POINT;
    int32_t shadow_method = SHADOW_METHOD_NO_SHADOWS;
    uint32_t last_shadow_render = 0;
    float color[3] = {1, 1, 1};
    float intensity = 1.0f;
    uint8_t affects_static_actors = 1;
    uint8_t affects_dynamic_actors = 1;
    uint8_t affects_ground_grid = 1;
    dr_bitmap_t* shadow_map = nullptr;
    dr_bitmap_t* static_shadow_map = nullptr;
    uint8_t static_map_rendered = 1;
    int32_t shadow_map_size = 2048;
    // The shadow casters of this frame's shadow-map pass, by material and depth effect; filled
    // by the renderer, drawn and emptied by RenderShadowMap, freed with the shadow maps.
    DepthBucketList depth_buckets;
    float shadow_extent = 1000.0f;
    float shadow_extents[2] = {0, 0};
    float shadow_intensity = 1.0f;
    float shadow_softness = 1.0f;
    float shadow_view[16];
    float shadow_view_projection[16];
    float shadow_projection[16];
    float direction[3] = {0, 0, 1};
    uint8_t changed = 0;
    float radius = 200.0f;
    float radius_squared = 40000.0f;
    float cone_angle = 3.14159265f;  // a spot's spread, radians
    float stage_radius = 200.0f;
    float stage_radius_squared = 40000.0f;
    float shadow_box[6] = {0, 0, 0, 0, 0, 0};
    Frustum shadow_frustum;                    // from the shadow view-projection
    Array<TerrainChunk*> shadow_terrain_chunks;  // the loaded terrain chunks inside it
    // The picture the light projects, by bitmap name (empty: none); the bitmap is acquired
    // from the graphics service when one is running.
    String projection_bitmap_name;
    dr_bitmap_t* projection_bitmap = nullptr;
    void SetProjectionBitmap(const char* name);

private:
    // Creates the render target of that name or resizes it to size x size.
    dr_bitmap_t* EnsureShadowTarget(dr_bitmap_t* target, const char* name_format, int size, bool* made);
    void DropShadowMap(dr_bitmap_t** map);
    void ReleaseShadowMaps();
};
