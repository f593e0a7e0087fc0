#include "framework/render/actors/actor_shadows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/models/mesh_buffer.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/stage_renderer.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_quad_emitters.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/stage.h"

namespace {

const float kNoGround = 10000.0f;
const float kMaxShadowHeight = 55.0f;
const int kStaticShadowFormat = 7;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float TerrainAt(const SOActor* actor, float x, float y) {
    return actor->stage ? actor->stage->GetTerrainHeightAtPosition(vec3_t{x, y, 0.0f}, kNoGround) : kNoGround;
}

// The rotated shadow offset added to the anchor and the quad's angle.
void ShadowPlacement(const SOActor* actor, float* x, float* y, float* ground, float* angle) {
    const ActorType* t = actor->actor_type;
    GetActorShadowAnchor(actor, x, y, ground);
    const float a = actor->transform.GetStageAngle();
    const float c = std::cos(a), s = std::sin(a);
    *x += t->shadow_offset_x * c - t->shadow_offset_y * s;
    *y += t->shadow_offset_x * s + t->shadow_offset_y * c;
    *angle = a + t->shadow_angle;
}

void DrawBoneShadows(SOActor* actor, StageRenderer* renderer) {
    const ActorType* t = actor->actor_type;
    SkeletonPose* pose = actor->GetPose();
    if (!pose) return;
    const float s = actor->transform.GetStageScale() * 0.9f;
    const float* p = actor->transform.stage_position;
    const float g = TerrainAt(actor, p[0], p[1]);
    for (int i = 0; i < pose->bones.Count(); i++) {
        const vec3_t bone = actor->GetBoneWorldPositionByIndex(i);
        const float v = bone.z - g;
        const float strength = ComputeBoneShadowStrength(v);
        const float size = s * t->shadow_scale * (strength * strength + 0.8f);
        float a = t->shadow_alpha * std::fmin(strength * strength * 0.25f, 1.0f);
        if (v > 0.0f) a *= Clamp01(1.0f - v / 10.0f);
        if (a < 0.01f) continue;
        const float colour[4] = {1, 1, 1, Clamp01(size) * a};
        QuadVertex quad[4];
        BuildRotatedQuad(quad, t->shadow_bitmap, bone.x, bone.y, g - 0.1f, t->shadow_angle + actor->transform.GetStageAngle(),
                         size, colour);
        for (QuadVertex& corner : quad) corner.z = TerrainAt(actor, corner.x, corner.y);
        renderer->quad_batchers[0].AddQuad(t->shadow_bitmap, quad, BLEND_NORMAL);
    }
}

}  // namespace

void GetActorShadowAnchor(const SOActor* actor, float* x, float* y, float* ground) {
    const float* p = actor->transform.stage_position;
    float ax = p[0], ay = p[1];
    if (actor->shadow_bone >= 0 && actor->GetPose()) {
        const vec3_t bone = actor->GetBoneWorldPositionByIndex(actor->shadow_bone);
        ax = bone.x, ay = bone.y;
    }
    *x = ax, *y = ay;
    *ground = TerrainAt(actor, ax, ay);
}

CookieShadowShape ComputeCookieShadowShape(float d, float e, float h, float shadow_scale, float shadow_alpha) {
    if (!(d <= kMaxShadowHeight)) return {0.0f, 0.0f};
    const float f = Clamp01(1.0f - d / kMaxShadowHeight);
    return {((1.0f - f) * 0.25f + e) * shadow_scale, f * h * shadow_alpha};
}

float ComputeBoneShadowStrength(float v) {
    const float a = v < -1000.0f ? -19.0f : 1.0f + 0.02f * std::fmin(v, -5.0f);
    return Clamp01(a);
}

void ActorRenderer::DrawShadow(SOActor* actor, StageRenderer* renderer) {
    if (!actor || !renderer || !actor->actor_type) return;
    const ActorType* t = actor->actor_type;
    if (!t->shadow_bitmap || actor->terrain_shadow) return;
    if (actor->static_shadow_mesh.index_count > 0) {
        renderer->static_shadow_meshes.Add(&actor->static_shadow_mesh);
        return;
    }
    if (t->shadow_method != ACTOR_SHADOW_COOKIE) return;
    if (t->shadow_drawn_for_each_bone) {
        DrawBoneShadows(actor, renderer);
        return;
    }
    if (actor->HasActorFlag(ACTOR_FLAG_PROP)) return;
    const bool changing = actor->state == ACTOR_STATE_BIRTH || actor->state == ACTOR_STATE_DYING;
    if (changing && actor->state_key < 1.0f) actor->shadow_bake_pending = true;
    if (actor->shadow_bake_pending) {
        if (actor->state != ACTOR_STATE_BIRTH) actor->shadow_bake_pending = false;
        float x, y, ground, angle;
        ShadowPlacement(actor, &x, &y, &ground, &angle);
        const float d = std::fabs(actor->transform.stage_position[2] - ground);
        float e = actor->transform.GetStageScale(), h = 1.0f;
        if (actor->state == ACTOR_STATE_DYING && actor->HasActorFlag(ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH)) {
            h = 1.0f - Clamp01((actor->state_key - 0.5f) * 2.0f);
        } else if (actor->state == ACTOR_STATE_BIRTH) {
            e *= Clamp01(actor->state_key * 2.0f);
        }
        const CookieShadowShape shape = ComputeCookieShadowShape(d, e, h, t->shadow_scale, t->shadow_alpha);
        actor->shadow_visible = shape.alpha > 0.001f;
        if (actor->shadow_visible) {
            const float colour[4] = {1, 1, 1, shape.alpha};
            BuildRotatedQuad(actor->shadow_quad, t->shadow_bitmap, x, y, ground, angle, shape.size, colour);
            if (actor->HasActorFlag(ACTOR_FLAG_STATIC)) {
                for (QuadVertex& corner : actor->shadow_quad) corner.z = TerrainAt(actor, corner.x, corner.y) - 0.1f;
            }
        }
    }
    if (actor->shadow_visible) renderer->quad_batchers[0].AddQuad(t->shadow_bitmap, actor->shadow_quad, BLEND_NORMAL);
}

void ActorRenderer::BakeStaticShadow(SOActor* actor) {
    if (!actor || !actor->actor_type || !actor->stage) return;
    const ActorType* t = actor->actor_type;
    if (t->shadow_method != ACTOR_SHADOW_COOKIE && t->shadow_method != ACTOR_SHADOW_WRAP_ON_SURFACE) return;
    if (!actor->HasActorFlag(ACTOR_FLAG_STATIC)) return;
    float x, y, ground, angle;
    ShadowPlacement(actor, &x, &y, &ground, &angle);
    Stage* stage = actor->stage;
    const float* p = actor->transform.stage_position;
    StageChunk* chunk = stage->GetChunkAtPosition(p[0], p[1]);
    if (!chunk || !chunk->terrain_chunks) return;
    MeshBuffer& mesh = actor->static_shadow_mesh;
    const int indices_before = mesh.index_count;
    dr_bitmap_t* bitmap = t->shadow_bitmap;
    if (bitmap && bitmap->width >= 1) {
        actor->static_shadow_material = stage->renderer ? stage->renderer->GetShadowMaterial(bitmap) : nullptr;
        GroundQuadParams params;
        params.stage = stage;
        params.bitmap = CurrentFrameOf(bitmap);
        params.centre[0] = x, params.centre[1] = y, params.centre[2] = ground;
        params.colour[3] = t->shadow_alpha;
        params.vertex_format = kStaticShadowFormat;
        params.width = static_cast<float>(bitmap->width);
        params.height = static_cast<float>(bitmap->height);
        params.angle = angle;
        params.scale = actor->transform.GetStageScale() * t->shadow_scale;
        if (t->shadow_method == ACTOR_SHADOW_COOKIE) {
            EmitFlatGroundQuad(params, &mesh, &actor->static_shadow_retry);
        } else {
            EmitWrappedGroundQuad(params, &mesh, &actor->static_shadow_retry);
        }
        if (actor->static_shadow_retry) {
            actor->shadow_bake_pending = true;
        } else {
            FadeMeshByHeight(&mesh, p[2] + 15.0f, 90.0f, t->shadow_alpha);
        }
    } else {
        mesh.Clear();
    }
    if (indices_before > 0 || mesh.index_count > 0) stage->MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], p[2]}, 8);
}

bool TakeActorShadowIntoTerrain(SOActor* actor, MeshBuffer* into, ModelSurfaceMaterial** material) {
    if (!actor || !into || !actor->actor_type) return false;
    const MeshBuffer& mesh = actor->static_shadow_mesh;
    if (mesh.index_count <= 0 || mesh.vertex_format != kStaticShadowFormat || !mesh.vertex_data) return false;
    if (into->vertex_count > 0 && into->vertex_format != kStaticShadowFormat) return false;
    const unsigned int base = into->vertex_count;
    if (base + mesh.vertex_count > 65535u) return false;
    const int stride = VertexFormatStride(kStaticShadowFormat);
    uint8_t* vertices = static_cast<uint8_t*>(realloc(into->vertex_data, static_cast<size_t>(base + mesh.vertex_count) * stride));
    if (!vertices) return false;
    into->vertex_data = vertices;
    memcpy(vertices + static_cast<size_t>(base) * stride, mesh.vertex_data, static_cast<size_t>(mesh.vertex_count) * stride);
    uint16_t* indices = static_cast<uint16_t*>(realloc(into->index_data, static_cast<size_t>(into->index_count + mesh.index_count) * 2));
    if (!indices) return false;
    into->index_data = indices;
    for (int i = 0; i < mesh.index_count; i++) indices[into->index_count + i] = static_cast<uint16_t>(mesh.index_data[i] + base);
    into->index_count += mesh.index_count;
    into->vertex_count = base + mesh.vertex_count;
    into->vertex_format = kStaticShadowFormat;
    if (material) *material = actor->static_shadow_material;
    actor->terrain_shadow = true;
    if (actor->actor_type->shadow_method == ACTOR_SHADOW_WRAP_ON_SURFACE) actor->shadow_bake_pending = true;
    return true;
}

namespace {

// Whether the stage position lies in the light's shadow volume (row-major view-projection).
bool InShadowVolume(const SOLight* light, const float* p) {
    const float* m = light->shadow_view_projection;
    float clip[4];
    for (int row = 0; row < 4; row++) {
        clip[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
    }
    if (!(std::fabs(clip[3]) > 1e-12f)) return false;
    const float x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
    return x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f && z >= 0.0f && z <= 1.0f;
}

bool CastsShadow(const SOActor* actor, bool dynamic_casters) {
    if (!actor || actor->serial == 0 || !actor->actor_type || !actor->actor_type->renderer) return false;
    if (!actor->model_renderable.model || !actor->model_renderable.enabled) return false;
    if (!actor->HasFlag(SO_FLAG_ENABLED) || !actor->HasFlag(SO_FLAG_VISIBLE)) return false;
    if (actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) return false;
    return actor->HasActorFlag(ACTOR_FLAG_STATIC) || dynamic_casters;
}

int QueueCaster(SOLight* light, SOActor* actor, bool dynamic_casters, bool skip_baked, int depth) {
    if (depth > 8 || !CastsShadow(actor, dynamic_casters) || !InShadowVolume(light, actor->transform.stage_position)) {
        return 0;
    }
    int queued = 0;
    if (!skip_baked || actor->depth_terrain_chunk < 0) {
        light->depth_buckets.AddModelInstance(&actor->model_renderable.instance, false);
        queued++;
    }
    for (ActorProp* prop : actor->props) {
        if (prop && prop->actor) queued += QueueCaster(light, prop->actor, dynamic_casters, skip_baked, depth + 1);
    }
    return queued;
}

}  // namespace

int QueueActorShadowCasters(SOLight* light, bool skip_baked) {
    if (!light || !light->stage || !light->stage->query_service) return 0;
    const float* box = light->shadow_box;
    bool empty = true;
    for (int i = 0; i < 6 && empty; i++) empty = box[i] == 0.0f;
    if (empty) return 0;
    const vec3_t centre = {(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
    const vec3_t size = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    FrameworkServices& framework = FrameworkServices::Instance();
    const bool dynamic_casters = !framework.GetSettingHandle(SETTING_dynamic_actors_cast_shadows) ||
                                 framework.GetSettingBoolean(SETTING_dynamic_actors_cast_shadows);
    StageQueryService* queries = light->stage->query_service;
    ActorResultArray* found = queries->QueryActorsInBox(centre, size, 0);
    int queued = 0;
    for (int32_t i = 0; found && i < found->count; i++) {
        SOActor* actor = found->items[i];
        if (actor && !actor->HasActorFlag(ACTOR_FLAG_PROP)) queued += QueueCaster(light, actor, dynamic_casters, skip_baked, 0);
    }
    if (found) queries->ReleaseActorResultArray(found);
    return queued;
}
