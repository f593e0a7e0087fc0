// Lights: their lighting contributions, attenuation and shadow maps.
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/stage/objects/light_shadow_rendering.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_light_index.h"

namespace {

const char* const kTypeNames[] = {"UNKNOWN", "POINT", "DIRECTIONAL", "SPOT"};

const LightShadowRendering* g_shadow_rendering = nullptr;

bool SettingBoolean(const char* key, bool default_value) {
    return FrameworkServices::Instance().settings.GetKeyValueBoolean(key, default_value);
}

float SettingFloat(const char* key, float default_value) {
    return FrameworkServices::Instance().settings.GetKeyValueFloat(key, default_value);
}

bool IsZeroBox(const float* box) {
    for (int i = 0; i < 6; i++) {
        if (box[i] != 0.0f) return false;
    }
    return true;
}

// Grows box to take in other (both min x y z, max x y z).
void GrowBox(float* box, const float* other) {
    for (int i = 0; i < 3; i++) {
        box[i] = std::min(box[i], other[i]);
        box[3 + i] = std::max(box[3 + i], other[3 + i]);
    }
}

void Identity(float* m) {
    memset(m, 0, sizeof(float) * 16);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

float Dot(const vec3_t& a, const float* b) { return a.x * b[0] + a.y * b[1] + a.z * b[2]; }

bool SphereOverlapsBox(const float* centre, float radius, const float* box) {
    float squared = 0.0f;
    for (int i = 0; i < 3; i++) {
        float d = 0.0f;
        if (centre[i] < box[i]) d = box[i] - centre[i];
        if (centre[i] > box[3 + i]) d = centre[i] - box[3 + i];
        squared += d * d;
    }
    return squared <= radius * radius;
}

}  // namespace

void SetLightShadowRendering(const LightShadowRendering* rendering) { g_shadow_rendering = rendering; }

const LightShadowRendering* GetLightShadowRendering() { return g_shadow_rendering; }

SOLight::SOLight() {
    type = SO_TYPE_LIGHT;
    Identity(shadow_view);
    Identity(shadow_view_projection);
    Identity(shadow_projection);
}

SOLight::~SOLight() = default;

const char* SOLight::TypeNameOf(int32_t value) {
    return value >= 0 && value <= LIGHT_TYPE_SPOT ? kTypeNames[value] : kTypeNames[0];
}

const char* SOLight::GetTypeName() const { return TypeNameOf(light_type); }

int32_t SOLight::TypeFromString(const char* text) {
    if (!text) return LIGHT_TYPE_UNKNOWN;
    for (int32_t i = 1; i <= LIGHT_TYPE_SPOT; i++) {
        if (strcmp(text, kTypeNames[i]) == 0) return i;
    }
    return LIGHT_TYPE_UNKNOWN;
}

const char* SOLight::ShadowMethodToString(int32_t method) {
    if (method == SHADOW_METHOD_SHADOW_MAP) return "SHADOW_MAP";
    if (method == SHADOW_METHOD_VERTEX_BAKED) return "VERTEX_BAKED";
    return "NO_SHADOWS";
}

int32_t SOLight::ShadowMethodFromString(const char* text) {
    if (!text) return SHADOW_METHOD_NO_SHADOWS;
    if (strcmp(text, "SHADOW_MAP") == 0) return SHADOW_METHOD_SHADOW_MAP;
    if (strcmp(text, "VERTEX_BAKED") == 0) return SHADOW_METHOD_VERTEX_BAKED;
    return SHADOW_METHOD_NO_SHADOWS;
}

int SOLight::ComputeShadowMapSize(int32_t requested, float multiplier) {
    const double wanted = static_cast<double>(requested) * multiplier;
    const int64_t target = wanted > 0.0 ? static_cast<int64_t>(wanted) : 0;
    int64_t size = 1;
    while (size < target && size < kMaxShadowMapSize) size <<= 1;
    size = std::min<int64_t>(size, kMaxShadowMapSize);
    return static_cast<int>(std::max<int64_t>(size, kMinShadowMapSize));
}

void SOLight::SetIntensity(float value) {
    if (std::fabs(value - intensity) >= 1e-6f) changed = 1;
    intensity = value;
}

void SOLight::SetRadius(float new_radius) {
    radius = new_radius;
    radius_squared = radius * radius;
    UpdateBounds();
}

void SOLight::SetColor(float r, float g, float b) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

bool SOLight::AffectsActor(const LightActorView& actor) const {
    if (!HasFlag(SO_FLAG_ENABLED) || intensity <= 0.0f) return false;
    if (actor.is_static ? !affects_static_actors : !affects_dynamic_actors) return false;
    if (light_type != LIGHT_TYPE_POINT) return true;
    return SphereOverlapsBox(transform.stage_position, radius, actor.box);
}

bool SOLight::IntersectsBox(const float* box) const {
    if (light_type == LIGHT_TYPE_DIRECTIONAL) return true;
    return SphereOverlapsBox(transform.stage_position, stage_radius, box);
}

float SOLight::GetAttenuationAtPoint(const float* point) const {
    if (radius <= 0.0f) return 0.0f;
    float squared = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float d = transform.stage_position[i] - point[i];
        squared += d * d;
    }
    return std::clamp((radius - std::sqrt(squared)) / radius, 0.0f, 1.0f);
}

float SOLight::GetAttenuationAtSurface(const float* point, const float* normal) const {
    if (radius <= 0.0f) return 0.0f;
    float to_light[3];
    float squared = 0.0f;
    for (int i = 0; i < 3; i++) {
        to_light[i] = transform.stage_position[i] - point[i];
        squared += to_light[i] * to_light[i];
    }
    const float d = std::sqrt(squared);
    if (d <= 0.0f) return 1.0f;
    const float facing =
        std::max(0.0f, (normal[0] * to_light[0] + normal[1] * to_light[1] + normal[2] * to_light[2]) / d);
    return std::clamp((radius - d) * facing / radius, 0.0f, 1.0f);
}

void SOLight::AddToLightingRecord(LightingRecord* record) const {
    if (!record) return;
    if (light_type == LIGHT_TYPE_DIRECTIONAL) {
        LightFullEntry entry;
        memset(&entry, 0, sizeof entry);
        for (int i = 0; i < 3; i++) {
            entry.direction[i] = -direction[i];
            entry.color[i] = color[i] * intensity;
        }
        entry.intensity = intensity;
        if (shadow_map && SettingBoolean("draw_shadows_dynamic", true)) {
            entry.shadow_intensity = shadow_intensity;
            entry.shadow_softness = shadow_softness;
            entry.shadow_extent = shadow_extent;
            entry.shadow_map = shadow_map;
            memcpy(entry.shadow_view_projection, shadow_view_projection, sizeof entry.shadow_view_projection);
        }
        if (shadow_method == SHADOW_METHOD_SHADOW_MAP) {
            // The shadow-casting light always takes the first place.
            if (record->full_count > 0) record->full[1] = record->full[0];
            record->full[0] = entry;
            record->full_count = std::min(record->full_count + 1, LightingRecord::kMaxFull);
        } else if (record->full_count < LightingRecord::kMaxFull) {
            record->full[record->full_count++] = entry;
        }
    } else if (light_type == LIGHT_TYPE_POINT) {
        if (record->compact_count >= LightingRecord::kMaxCompact) return;
        LightCompactEntry& entry = record->compact[record->compact_count++];
        for (int i = 0; i < 3; i++) {
            entry.position[i] = transform.stage_position[i];
            entry.color[i] = color[i] * intensity;
        }
        entry.radius = stage_radius;
        entry.intensity = intensity;
    }
}

void SOLight::Reset() {
    StageObject::Reset();
    light_type = LIGHT_TYPE_POINT;
    shadow_method = SHADOW_METHOD_NO_SHADOWS;
    last_shadow_render = 0;
    SetColor(1.0f, 1.0f, 1.0f);
    intensity = 1.0f;
    radius = 200.0f;
    radius_squared = radius * radius;
    cone_angle = 3.14159265f;
    shadow_map_size = 2048;
    shadow_intensity = 1.0f;
    shadow_softness = 1.0f;
    affects_static_actors = affects_dynamic_actors = affects_ground_grid = 1;
    projection_bitmap_name.Assign("");
    projection_bitmap = nullptr;
    for (int i = 0; i < 3; i++) transform.angles[i] = 0.0f;
    transform.scale = 1.0f;
    shadow_map = nullptr;
    static_shadow_map = nullptr;
    static_map_rendered = 1;
    shadow_extent = 1000.0f;
    shadow_extents[0] = shadow_extents[1] = 0.0f;
    memset(shadow_box, 0, sizeof shadow_box);
    changed = 0;
    UpdateBounds();
}

void SOLight::DropShadowMap(dr_bitmap_t** map) {
    if (!*map) return;
    // The effects may still hold the map as their shadow texture.
    if (g_shadow_rendering && g_shadow_rendering->forget_shadow_map) g_shadow_rendering->forget_shadow_map(*map);
    if (dr && dr->graphics) {
        dr->graphics->DR_Graphics_ReleaseBitmap(*map);
        dr->graphics->DR_Graphics_RemoveBitmapHandle(*map);
    }
    *map = nullptr;
}

void SOLight::ReleaseShadowMaps() {
    depth_buckets.FreeBuckets();
    DropShadowMap(&shadow_map);
    DropShadowMap(&static_shadow_map);
}

void SOLight::Release() {
    StageObject::Release();
    ReleaseShadowMaps();
    SetProjectionBitmap(nullptr);
}

void SOLight::SetProjectionBitmap(const char* name) {
    if (projection_bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
        dr->graphics->DR_Graphics_ReleaseBitmap(projection_bitmap);
    }
    projection_bitmap = nullptr;
    projection_bitmap_name.Assign(name ? name : "");
    if (projection_bitmap_name.IsEmpty()) return;
    if (dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        projection_bitmap = dr->graphics->DR_Graphics_GetBitmap(projection_bitmap_name.c_str());
    }
}

void SOLight::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other == this || other->type != SO_TYPE_LIGHT) return;
    const SOLight* light = static_cast<const SOLight*>(other);
    light_type = light->light_type;
    shadow_method = light->shadow_method;
    memcpy(color, light->color, sizeof color);
    intensity = light->intensity;
    memcpy(direction, light->direction, sizeof direction);
    radius = light->radius;
    radius_squared = light->radius_squared;
    cone_angle = light->cone_angle;
    affects_static_actors = light->affects_static_actors;
    affects_dynamic_actors = light->affects_dynamic_actors;
    affects_ground_grid = light->affects_ground_grid;
    shadow_map_size = light->shadow_map_size;
    shadow_intensity = light->shadow_intensity;
    shadow_softness = light->shadow_softness;
}

dr_bitmap_t* SOLight::EnsureShadowTarget(dr_bitmap_t* target, const char* name_format, int size, bool* made) {
    *made = false;
    if (!dr || !dr->graphics) return target;
    if (!target) {
        const dr_bitmap_params_t params = RenderTargetParams(kShadowMapFormat, size, size);
        const String name = String::Format(name_format, reinterpret_cast<uintptr_t>(this));
        target = dr->graphics->DR_Graphics_CreateBitmap(name.c_str(), &params);
        *made = target != nullptr;
    } else if (target->width != size) {
        dr->graphics->DR_Graphics_ResizeBitmap(target, size, size);
        *made = true;
    }
    return target;
}

void SOLight::UpdateVisuals(StageRenderer*, float) {
    if (changed) OnTransformChanged();
    const bool wants_map = HasFlag(SO_FLAG_ENABLED) && light_type == LIGHT_TYPE_DIRECTIONAL &&
                           shadow_method == SHADOW_METHOD_SHADOW_MAP && SettingBoolean("draw_shadows_dynamic", true);
    if (!wants_map) {
        ReleaseShadowMaps();
        return;
    }
    const int size = ComputeShadowMapSize(shadow_map_size, SettingFloat("shadow_map_size_multiplier", 1.0f));
    bool made = false;
    shadow_map = EnsureShadowTarget(shadow_map, "light_shadow_map_%lx", size, &made);
    if (SettingBoolean("directional_shadows_cover_whole_stage", false)) {
        static_shadow_map = EnsureShadowTarget(static_shadow_map, "light_shadow_map_static_%lx", size, &made);
        if (made) static_map_rendered = 0;
    } else {
        DropShadowMap(&static_shadow_map);
    }
}

void SOLight::PrepareDraw() {
    if (!shadow_map || shadow_method != SHADOW_METHOD_SHADOW_MAP) return;
    const bool whole_stage = SettingBoolean("directional_shadows_cover_whole_stage", false);
    if (whole_stage && static_map_rendered) return;
    // The box the stage renderer draws this frame, grown by the whole stage when shadows cover
    // it and by the renderer's ground box when the ground casts shadows.
    float box[6] = {0, 0, 0, 0, 0, 0};
    float ground_box[6] = {0, 0, 0, 0, 0, 0};
    bool ground_valid = false;
    const StageRenderer* renderer = stage ? stage->renderer : nullptr;
    if (renderer && g_shadow_rendering && g_shadow_rendering->get_drawn_boxes) {
        g_shadow_rendering->get_drawn_boxes(renderer, box, ground_box, &ground_valid);
    }
    if (whole_stage && stage) GrowBox(box, stage->world_bounds);
    if (ground_valid && SettingBoolean("ground_casts_shadows", true)) {
        if (IsZeroBox(box)) {
            memcpy(box, ground_box, sizeof box);
        } else {
            GrowBox(box, ground_box);
        }
    }
    FitShadowVolume(box);
}

void SOLight::FitShadowVolume(const float* box) {
    const StageObjectTransform kept = transform;
    memcpy(shadow_box, box, sizeof shadow_box);
    if (light_type == LIGHT_TYPE_SPOT) {
        const float r = stage_radius;
        memset(shadow_projection, 0, sizeof shadow_projection);
        shadow_projection[0] = 0.41421354f;
        shadow_projection[5] = -0.41421354f;
        shadow_projection[10] = r / (r - 5.0f);
        shadow_projection[11] = -5.0f * r / (r - 5.0f);
        shadow_projection[14] = 1.0f;
    } else if (light_type == LIGHT_TYPE_DIRECTIONAL) {
        if (parent) {
            FrameworkServices::Instance().PrintWarning(
                "%s", "Directional lights with shadow maps can't be parented to objects.");
            return;
        }
        // Clipped to what the active camera can see, then grown by 10.
        float clipped[6];
        memcpy(clipped, shadow_box, sizeof clipped);
        float view[6];
        if (stage && g_shadow_rendering && g_shadow_rendering->get_active_camera_box &&
            g_shadow_rendering->get_active_camera_box(stage, view)) {
            for (int i = 0; i < 3; i++) {
                clipped[i] = std::max(clipped[i], view[i]);
                clipped[3 + i] = std::min(clipped[3 + i], view[3 + i]);
                if (clipped[i] > clipped[3 + i]) clipped[i] = clipped[3 + i] = (clipped[i] + clipped[3 + i]) * 0.5f;
            }
        }
        float grown[6];
        for (int i = 0; i < 3; i++) {
            grown[i] = clipped[i] - 10.0f;
            grown[3 + i] = clipped[3 + i] + 10.0f;
        }
        float m[3], diagonal = 0.0f;
        for (int i = 0; i < 3; i++) {
            m[i] = (grown[i] + grown[3 + i]) * 0.5f;
            const float e = grown[3 + i] - grown[i];
            diagonal += e * e;
        }
        const float r = std::sqrt(diagonal) * 0.5f + 10.0f;
        const vec3_t x_axis = transform.GetXAxis();
        const vec3_t y_axis = transform.GetYAxis();
        const vec3_t z_axis = transform.GetNegZAxis();
        float eye[3];
        for (int i = 0; i < 3; i++) eye[i] = m[i] - direction[i] * r;
        float half_width = 0.0f, half_height = 0.0f, near_value = 1e30f, far_value = -1e30f;
        for (int corner = 0; corner < 8; corner++) {
            float c[3], from_centre[3], from_eye[3];
            for (int i = 0; i < 3; i++) {
                c[i] = (corner >> i) & 1 ? grown[3 + i] : grown[i];
                from_centre[i] = c[i] - m[i];
                from_eye[i] = c[i] - eye[i];
            }
            half_width = std::max(half_width, std::fabs(Dot(x_axis, from_centre)));
            half_height = std::max(half_height, std::fabs(Dot(y_axis, from_centre)));
            const float depth = std::fabs(Dot(z_axis, from_eye));
            near_value = std::min(near_value, depth);
            far_value = std::max(far_value, depth);
        }
        half_width = std::max(half_width, 30.0f);
        half_height = std::max(half_height, 30.0f);
        near_value = std::min(near_value, r);
        if (near_value > far_value) far_value = near_value + 100.0f;
        shadow_extents[0] = 2.0f * half_width;
        shadow_extents[1] = 2.0f * half_height;
        shadow_extent = 2.0f * std::max(half_width, half_height);
        const float depth_range = far_value + 1000.0f - near_value;
        memset(shadow_projection, 0, sizeof shadow_projection);
        shadow_projection[0] = 2.0f / shadow_extent;
        shadow_projection[5] = -2.0f / shadow_extent;
        shadow_projection[10] = 1.0f / depth_range;
        shadow_projection[11] = -near_value / depth_range;
        shadow_projection[15] = 1.0f;
        for (int i = 0; i < 3; i++) transform.position[i] = m[i] - direction[i] * (r + 800.0f);
        OnTransformChanged();
        for (int i = 0; i < 3; i++) {
            shadow_box[i] = std::min(shadow_box[i], transform.stage_position[i]);
            shadow_box[3 + i] = std::max(shadow_box[3 + i], transform.stage_position[i]);
        }
    }
    memcpy(shadow_view, transform.GetInverseWorldMatrix(), sizeof shadow_view);
    MultiplyMatrices4x4(shadow_view_projection, shadow_projection, shadow_view);
    // The shadow frustum and the loaded terrain chunks inside it.
    shadow_frustum.SetFromMatrix(shadow_view_projection);
    shadow_terrain_chunks.Clear();
    for (int32_t c = 0; stage && c < stage->GetChunkCount(); c++) {
        StageChunk* chunk = stage->GetChunk(c);
        if (!chunk || !chunk->IsLoaded()) continue;
        for (int t = 0; t < chunk->terrain_chunk_count; t++) {
            TerrainChunk* terrain = &chunk->terrain_chunks[t];
            const float terrain_box[6] = {terrain->bounds_min[0], terrain->bounds_min[1], terrain->bounds_min[2],
                                          terrain->bounds_max[0], terrain->bounds_max[1], terrain->bounds_max[2]};
            if (shadow_frustum.IntersectsBox(terrain_box)) shadow_terrain_chunks.Add(terrain);
        }
    }
    transform = kept;
    OnTransformChanged();
}

void SOLight::RenderShadowMap(StageRenderer*) {
    if (light_type != LIGHT_TYPE_DIRECTIONAL || shadow_method != SHADOW_METHOD_SHADOW_MAP || !shadow_map) return;
    if (last_shadow_render == g_renderer_frame_number && last_shadow_render != 0) return;
    last_shadow_render = g_renderer_frame_number;
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    g->DR_Graphics_PushRenderTarget(shadow_map);
    g->DR_Graphics_PushProjectionTransform(reinterpret_cast<const dr_matrix4_t*>(shadow_projection));
    g->DR_Graphics_PushViewTransform(reinterpret_cast<const dr_matrix4_t*>(shadow_view));
    dr_matrix4_t identity;
    Identity(identity.m);
    g->DR_Graphics_PushWorldTransform(&identity);
    g->DR_Graphics_Clear(1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    if (!IsZeroBox(shadow_box)) {
        // The cached static depth geometry of the terrain chunks in view of the light, then the
        // casters standing in the shadow box.
        const bool cached =
            stage && FrameworkServices::Instance().GetSettingBoolean(SETTING_cache_static_depth_geometry);
        if (cached) {
            for (TerrainChunk* terrain : shadow_terrain_chunks) {
                if (terrain->depth_dirty) terrain->GenerateDepthModel();
                terrain->depth_dirty = false;
                if (terrain->depth_model) depth_buckets.AddModelInstance(&terrain->depth_instance, true);
            }
        }
        if (g_shadow_rendering && g_shadow_rendering->queue_shadow_casters) {
            g_shadow_rendering->queue_shadow_casters(this, cached);
        }
    }
    depth_buckets.Draw();
    depth_buckets.Reset();
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_PopViewTransform();
    g->DR_Graphics_PopProjectionTransform();
    g->DR_Graphics_PopRenderTargets();
}

bool LightFullEntry::AddToLightSet(StageLightSet* set) const {
    if (!set || set->directional_count >= StageLightSet::kMaxDirectional) return false;
    StageLightSet::Directional& out = set->directional[set->directional_count++];
    out = StageLightSet::Directional();
    for (int c = 0; c < 3; c++) {
        out.direction[c] = direction[c];
        out.color[c] = color[c];
    }
    out.color[3] = 1.0f;
    if (shadow_map) {
        out.shadow_map = shadow_map;
        out.shadow_parms[0] = shadow_intensity;
        out.shadow_parms[1] = shadow_softness;
        out.shadow_parms[2] = shadow_extent;
        memcpy(out.shadow_view_projection, shadow_view_projection, sizeof out.shadow_view_projection);
    }
    return true;
}

void SOLight::OnTransformChanged() {
    StageObject::OnTransformChanged();
    direction[0] = transform.world_matrix[2];
    direction[1] = transform.world_matrix[6];
    direction[2] = transform.world_matrix[10];
    UpdateBounds();
    if (stage && ((stage->initialised && stage->game_started) || stage->stage_editor_open)) {
        stage->RelightAroundLight(this);
    }
    changed = 0;
}

void SOLight::UpdateBounds() {
    // Its place or its reach may have changed: the light index is built again.
    NoteStageLightsChanged();
    stage_radius = radius * transform.GetStageScale();
    stage_radius_squared = stage_radius * stage_radius;
    const float* p = transform.stage_position;
    for (int i = 0; i < 3; i++) {
        bounds[i] = p[i];
        bounds[4 + i] = p[i] - stage_radius;
        bounds[7 + i] = p[i] + stage_radius;
    }
    bounds[3] = stage_radius;
    NoteSpatialFieldsChanged();
}

void SOLight::ReleaseGraphics() {
    if (!dr || !dr->graphics) return;
    if (shadow_map) dr->graphics->DR_Graphics_ReleaseBitmap(shadow_map);
    if (static_shadow_map) dr->graphics->DR_Graphics_ReleaseBitmap(static_shadow_map);
}

void SOLight::RetainGraphics() {
    if (!dr || !dr->graphics) return;
    const int one = 1;
    if (shadow_map) dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(shadow_map, &one);
    if (static_shadow_map) dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount(static_shadow_map, &one);
}

bool SOLight::MatchesKindSearchText(const char* text) const {
    // Only A-Z are lowered.
    std::string lowered(GetTypeName());
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return strstr(lowered.c_str(), text) != nullptr;
}

void SOLight::OnFinalizeCreation() {
    if (light_type != LIGHT_TYPE_DIRECTIONAL || !stage) return;
    StageObjectHandle handle;
    handle.object = this;
    handle.serial = static_cast<int32_t>(serial);
    handle.puid = puid;
    stage->shadow_lights.Add(handle);
}
