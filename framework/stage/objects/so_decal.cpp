// Decal geometry: ground and plane corners, the flat mesh and the terrain kept informed.
#include "framework/stage/objects/so_decal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/ground_quad_emitters.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/world_text_queue.h"
#include "framework/stage/stage.h"

namespace {

WorldTextQueue g_world_text_queue = nullptr;

uint32_t PackArgb(const float* rgba, const float* light) {
    // Not-a-number counts as 0.
    auto byte = [](float v) { return static_cast<uint32_t>((v >= 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f); };
    return (byte(rgba[3] * light[3]) << 24) | (byte(rgba[0] * light[0]) << 16) | (byte(rgba[1] * light[1]) << 8) |
           byte(rgba[2] * light[2]);
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length <= 0.0f) return;
    for (int i = 0; i < 3; i++) v[i] /= length;
}

// Rotates v about the unit axis by angle (right-handed).
void RotateAboutAxis(const float* axis, float angle, float* v) {
    const float c = std::cos(angle), s = std::sin(angle);
    float k_cross_v[3];
    Cross(axis, v, k_cross_v);
    const float k_dot_v = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    for (int i = 0; i < 3; i++) v[i] = v[i] * c + k_cross_v[i] * s + axis[i] * k_dot_v * (1.0f - c);
}

// Ray against a triangle (both sides); the distance along the ray or a negative value.
float RayTriangle(const float* o, const float* d, const float* a, const float* b, const float* c) {
    float e1[3], e2[3], p[3], t[3], q[3];
    for (int i = 0; i < 3; i++) {
        e1[i] = b[i] - a[i];
        e2[i] = c[i] - a[i];
        t[i] = o[i] - a[i];
    }
    Cross(d, e2, p);
    const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-9f) return -1.0f;
    const float u = (t[0] * p[0] + t[1] * p[1] + t[2] * p[2]) / det;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    Cross(t, e1, q);
    const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
}

void TransformPoint(const float* m, const float* p, float* out) {
    for (int row = 0; row < 3; row++) {
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
    }
}

const float kWhite[4] = {1, 1, 1, 1};
const float kCornerUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

}  // namespace

SODecal::SODecal() {
    type = SO_TYPE_DECAL;
    memset(corners, 0, sizeof corners);
    memset(corner_normals, 0, sizeof corner_normals);
    last_placement[0] = last_placement[1] = -10000.0f;
    last_placement[2] = last_placement[3] = std::numeric_limits<float>::infinity();
}

SODecal::~SODecal() { mesh.Clear(); }

String SODecal::GetDebugDescription() const {
    String text_out = StageObject::GetDebugDescription();
    text_out.AppendFormat(" type='%s'", decal_type ? decal_type->id.c_str() : "null");
    return text_out;
}

void SODecal::Reset() {
    StageObject::Reset();
    decal_type = nullptr;
    blend_mode = 1;
    color[0] = color[1] = color[2] = color[3] = 1.0f;
    half_size = 32.0f;
    lit = 0;
    persistent = 1;
    wrap_along_surface = 1;
    sort_layer = 1;
    ground_following = 0;
    normal[0] = 1.0f;
    normal[1] = normal[2] = 0.0f;
    right_vector[0] = right_vector[2] = 0.0f;
    right_vector[1] = 1.0f;
    // A decal carries the stage's light in its vertex colours (asked at placement); it keeps no
    // lighting record of its own.
    rebuild_pending = 0;
    last_placement[0] = last_placement[1] = -10000.0f;
    last_placement[2] = last_placement[3] = std::numeric_limits<float>::infinity();
}

void SODecal::Release() {
    StageObject::Release();
    text.Assign("");
    mesh.Clear();
}

bool SODecal::IsSaved() const { return HasFlag(SO_FLAG_SAVED) && persistent; }

void SODecal::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other == this || other->type != SO_TYPE_DECAL) return;
    const SODecal* decal = static_cast<const SODecal*>(other);
    decal_type = decal->decal_type;
    memcpy(color, decal->color, sizeof color);
    blend_mode = decal->blend_mode;
    text = decal->text;
    sort_layer = decal->sort_layer;
    wrap_along_surface = decal->wrap_along_surface;
    lit = decal->lit;
    memcpy(normal, decal->normal, sizeof normal);
    memcpy(right_vector, decal->right_vector, sizeof right_vector);
}

void SetWorldTextQueue(WorldTextQueue queue) { g_world_text_queue = queue; }

WorldTextQueue GetWorldTextQueue() { return g_world_text_queue; }

void SODecal::DrawRenderables(StageRenderer* renderer) {
    // A visible TEXT decal queues its text (its own, else its type's) with the type's font.
    if (!renderer || !g_world_text_queue) return;
    if (!decal_type || decal_type->kind != DECAL_KIND_TEXT || color[3] < 1.0f / 255.0f) return;
    const char* shown = !text.IsEmpty() ? text.c_str() : decal_type->text.c_str();
    g_world_text_queue(renderer, transform.stage_position, transform.GetStageAngle(), transform.GetStageScale(),
                       decal_type->font, shown, color, blend_mode);
}

void SODecal::DrawDebug(bool) {}

bool SODecal::IsSelectable() const { return !ground_following; }

void SODecal::OnChunkChanged(int32_t previous_chunk_index) {
    if (!stage || previous_chunk_index < 0) return;
    if (StageChunk* chunk = stage->GetChunk(previous_chunk_index)) chunk->MarkDirty(CHUNK_DIRTY_DECALS);
}

void SODecal::MarkTerrainDirtyAt(float x, float y) {
    // The terrain chunks under the position rebuild their decal models.
    if (!stage) return;
    if (StageChunk* chunk = stage->GetChunkAtPosition(x, y)) chunk->MarkTerrainDirtyAtPosition(x, y, CHUNK_DIRTY_DECALS);
}

void SODecal::SetText(const char* new_text) {
    if (!decal_type || decal_type->kind != DECAL_KIND_TEXT) return;
    text.Assign(new_text ? new_text : "");
    if (decal_type->font && dr && dr->graphics) {
        half_size = dr->graphics->DR_Graphics_GetTextWidth(decal_type->font, "%s", text.c_str()) * 0.5f;
    }
    UpdateBounds();
}

void SODecal::OnTransformChanged() {
    StageObject::OnTransformChanged();
    if (!decal_type) return;
    if (parent && !ground_following) {
        const bool facing_up = std::fabs(-normal[2] - 1.0f) <= 0.01f;
        const float axis[3] = {0.0f, facing_up ? -1.0f : 0.0f, facing_up ? 0.0f : -1.0f};
        float right[3];
        Cross(normal, axis, right);
        Normalise(right);
        float unit_normal[3] = {normal[0], normal[1], normal[2]};
        Normalise(unit_normal);
        RotateAboutAxis(unit_normal, -transform.GetAngle(), right);
        lit = 1;
        PlaceOnPlane(transform.position, normal, right, color, lit != 0, transform.scale);
        mesh.Clear();
        return;
    }
    lit = 1;
    const float* p = transform.stage_position;
    const float scale = transform.GetStageScale();
    const float angle = transform.GetStageAngle();
    if (std::fabs(scale - last_placement[2]) < 1e-6f && std::fabs(angle - last_placement[3]) < 1e-6f &&
        p[0] == last_placement[0] && p[1] == last_placement[1]) {
        return;
    }
    if (decal_type->kind == DECAL_KIND_BITMAP) {
        PlaceOnGround(p, color, lit != 0, angle, scale);
        if (GetChunk()) {
            if (last_placement[0] > -1000.0f) MarkTerrainDirtyAt(last_placement[0], last_placement[1]);
            MarkTerrainDirtyAt(p[0], p[1]);
        }
    }
    last_placement[0] = p[0];
    last_placement[1] = p[1];
    last_placement[2] = scale;
    last_placement[3] = angle;
}

void SODecal::FootprintHalfExtents(float angle, float scale, float pad, float* hx, float* hy) const {
    const dr_bitmap_t* diffuse = decal_type ? decal_type->GetDiffuseBitmap() : nullptr;
    const float w = diffuse ? diffuse->width * scale : 0.0f;
    const float h = diffuse ? diffuse->height * scale : 0.0f;
    const float co = std::fabs(std::cos(angle)), sn = std::fabs(std::sin(angle));
    *hx = co * w / 2 + sn * h / 2 + pad;
    *hy = sn * w / 2 + co * h / 2 + pad;
}

bool SODecal::FootprintInsideChunk(float pad) const {
    const StageChunk* chunk = GetChunk();
    if (!chunk) return false;
    float hx, hy;
    FootprintHalfExtents(transform.GetStageAngle(), transform.GetStageScale(), pad, &hx, &hy);
    const float* p = transform.stage_position;
    return p[0] - hx >= chunk->bounds_min[0] && p[0] + hx <= chunk->bounds_max[0] &&
           p[1] - hy >= chunk->bounds_min[1] && p[1] + hy <= chunk->bounds_max[1];
}

bool SODecal::CellsPresentUnderFootprint() const {
    if (!stage) return false;
    float hx, hy;
    FootprintHalfExtents(transform.GetStageAngle(), transform.GetStageScale(), 0.0f, &hx, &hy);
    const float* p = transform.stage_position;
    const int cell = Stage::GetCellSize();
    // A footprint that is not finite has no cells; one beyond the int range is held at its
    // ends, where no cell exists, before the conversion.
    if (!std::isfinite(p[0] - hx) || !std::isfinite(p[0] + hx) || !std::isfinite(p[1] - hy) ||
        !std::isfinite(p[1] + hy)) {
        return false;
    }
    const int x0 = ClampToInt(std::floor((p[0] - hx) / cell)), x1 = ClampToInt(std::floor((p[0] + hx) / cell));
    const int y0 = ClampToInt(std::floor((p[1] - hy) / cell)), y1 = ClampToInt(std::floor((p[1] + hy) / cell));
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            if (!stage->GetCell(x, y)) return false;
        }
    }
    return true;
}

void SODecal::PlaceOnGround(const float* position, const float* rgba, bool lit_value, float angle, float scale) {
    if (!decal_type || decal_type->kind != DECAL_KIND_BITMAP) return;
    const float hw = scale / 2 * decal_type->width;
    const float hh = scale / 2 * decal_type->height;
    half_size = std::max(hw, hh);
    transform.angles[0] = transform.angles[1] = 0.0f;
    // A lit decal takes the light of the ground it lies on.
    float light[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (lit_value && stage) {
        stage->GetLightColorAtPoint(vec3_t{position[0], position[1], position[2]}, false, true, 0.0f, light);
    }
    const uint32_t vertex_color = PackArgb(rgba, light);
    const uint32_t plain_color = PackArgb(rgba, kWhite);
    const float co = std::cos(angle), sn = std::sin(angle);
    const float xy[4][2] = {{position[0] - co * hw + sn * hh, position[1] - sn * hw - co * hh},
                            {position[0] + co * hw + sn * hh, position[1] + sn * hw - co * hh},
                            {position[0] - co * hw - sn * hh, position[1] - sn * hw + co * hh},
                            {position[0] + co * hw - sn * hh, position[1] + sn * hw + co * hh}};
    for (int i = 0; i < 4; i++) {
        DecalCorner& c = corners[i];
        c.position[0] = xy[i][0];
        c.position[1] = xy[i][1];
        c.position[2] = position[2];
        c.color = vertex_color;
        c.uv[0] = kCornerUv[i][0];
        c.uv[1] = kCornerUv[i][1];
        DecalCornerWithNormal& n = corner_normals[i];
        memcpy(n.position, c.position, sizeof n.position);
        n.color = plain_color;
        memcpy(n.uv, c.uv, sizeof n.uv);
        n.normal[0] = n.normal[1] = 0.0f;
        n.normal[2] = -1.0f;
    }
    if (wrap_along_surface && !FootprintInsideChunk(1.0f)) {
        rebuild_pending = 1;
        if (!CellsPresentUnderFootprint()) return;
    }
    BuildMesh();
}

void SODecal::PlaceOnPlane(const float* position, const float* normal_value, const float* right, const float* rgba,
                           bool lit_value, float scale) {
    if (!decal_type || decal_type->kind != DECAL_KIND_BITMAP) return;
    memcpy(color, rgba, sizeof color);
    lit = lit_value ? 1 : 0;
    memcpy(transform.position, position, sizeof transform.position);
    transform.scale = scale;
    memcpy(normal, normal_value, sizeof normal);
    memcpy(right_vector, right, sizeof right_vector);
    const float hw = scale / 2 * decal_type->width;
    const float hh = scale / 2 * decal_type->height;
    half_size = std::max(hw, hh);
    // A lit decal on an object takes the light of the surface, in stage space.
    float light[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (lit && parent && stage) {
        const float* m = parent->transform.world_matrix;
        const float scale = m[0] != 0.0f ? m[0] : 1.0f;
        vec3_t point, surface_normal;
        float* p = &point.x;
        float* n = &surface_normal.x;
        for (int row = 0; row < 3; row++) {
            const float* r = m + row * 4;
            p[row] = r[0] * position[0] + r[1] * position[1] + r[2] * position[2] + r[3];
            n[row] = (r[0] * normal[0] + r[1] * normal[1] + r[2] * normal[2]) / scale;
        }
        stage->GetLightColorAtSurface(point, surface_normal, true, false, 0.0f, light);
    }
    const uint32_t vertex_color = PackArgb(color, light);
    float up[3];
    Cross(normal, right_vector, up);
    for (int i = 0; i < 3; i++) up[i] *= hh;
    const float sx[4] = {-1, 1, -1, 1}, sy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; i++) {
        DecalCorner& c = corners[i];
        for (int k = 0; k < 3; k++) c.position[k] = position[k] + sx[i] * hw * right_vector[k] + sy[i] * up[k];
        c.color = vertex_color;
        c.uv[0] = kCornerUv[i][0];
        c.uv[1] = kCornerUv[i][1];
        DecalCornerWithNormal& n = corner_normals[i];
        memcpy(n.position, c.position, sizeof n.position);
        n.color = vertex_color;
        memcpy(n.uv, c.uv, sizeof n.uv);
        memcpy(n.normal, normal, sizeof n.normal);
    }
}

void SODecal::BuildMesh() {
    if (!decal_type || decal_type->kind != DECAL_KIND_BITMAP) return;
    if (!IsGroundDecal()) {
        mesh.Clear();
        return;
    }
    if (wrap_along_surface && stage) {
        // Draped over the terrain: the rectangle spanned by the placed corners, wrapped.
        GroundQuadParams params;
        params.stage = stage;
        const float e1[2] = {corners[1].position[0] - corners[0].position[0], corners[1].position[1] - corners[0].position[1]};
        const float e2[2] = {corners[2].position[0] - corners[0].position[0], corners[2].position[1] - corners[0].position[1]};
        params.centre[0] = 0.5f * (corners[0].position[0] + corners[3].position[0]);
        params.centre[1] = 0.5f * (corners[0].position[1] + corners[3].position[1]);
        params.centre[2] = corners[0].position[2];
        const uint32_t packed = corners[0].color;
        const int shifts[4] = {16, 8, 0, 24};
        for (int i = 0; i < 4; i++) params.colour[i] = (static_cast<float>((packed >> shifts[i]) & 0xFF) + 0.5f) / 255.0f;
        params.vertex_format = kMeshVertexFormat;
        params.width = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1]);
        params.height = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1]);
        params.angle = std::atan2(e1[1], e1[0]);
        bool retry = false;
        EmitWrappedGroundQuad(params, &mesh, &retry);
        rebuild_pending = retry ? 1 : 0;
        return;
    }
    mesh.SetVertexCount(4, kMeshVertexFormat);
    mesh.SetQuadIndices(1);
    const VertexLayout layout = GetVertexLayout(kMeshVertexFormat);
    for (int i = 0; i < 4; i++) {
        uint8_t* vertex = mesh.vertex_data + i * layout.stride;
        memcpy(vertex + layout.position, corners[i].position, sizeof corners[i].position);
        if (layout.color >= 0) memcpy(vertex + layout.color, &corners[i].color, sizeof corners[i].color);
        if (layout.uv >= 0) memcpy(vertex + layout.uv, corners[i].uv, sizeof corners[i].uv);
        if (layout.normal >= 0)
            memcpy(vertex + layout.normal, corner_normals[i].normal, sizeof corner_normals[i].normal);
    }
    mesh.CalculateTangents();
    rebuild_pending = 0;
}

void SODecal::RebuildMeshIfPending() {
    if (!rebuild_pending) return;
    if (!FootprintInsideChunk(1.0f) && !CellsPresentUnderFootprint()) return;
    BuildMesh();
    MarkTerrainDirtyAt(transform.stage_position[0], transform.stage_position[1]);
}

bool SODecal::IntersectRay(const float* origin, const float* ray_direction, float* point) const {
    float a[4][3];
    for (int i = 0; i < 4; i++) {
        if (parent && !ground_following) {
            TransformPoint(parent->transform.world_matrix, corners[i].position, a[i]);
        } else {
            memcpy(a[i], corners[i].position, sizeof a[i]);
        }
    }
    float t = RayTriangle(origin, ray_direction, a[2], a[1], a[0]);
    if (t < 0.0f) t = RayTriangle(origin, ray_direction, a[1], a[2], a[3]);
    if (t < 0.0f) return false;
    for (int i = 0; i < 3; i++) point[i] = origin[i] + ray_direction[i] * t;
    return true;
}

void SODecal::UpdateBounds() {
    float w = 0.0f, h = 0.0f;
    bool sized = false;
    if (decal_type && decal_type->kind == DECAL_KIND_TEXT) {
        if (decal_type->font && dr && dr->graphics) {
            dr->graphics->DR_Graphics_GetTextSize(decal_type->font, &w, &h, "%s",
                                                  text.IsEmpty() ? "TEXT" : text.c_str());
            sized = true;
        }
    } else if (const dr_bitmap_t* diffuse = decal_type ? decal_type->GetDiffuseBitmap() : nullptr) {
        w = static_cast<float>(diffuse->width);
        h = static_cast<float>(diffuse->height);
        sized = true;
    }
    if (sized) {
        local_box[0] = -w / 2;
        local_box[1] = -h / 2;
        local_box[2] = -0.5f;
        local_box[3] = w / 2;
        local_box[4] = h / 2;
        local_box[5] = 0.5f;
        local_radius = std::sqrt(w * w + h * h + 1.0f) / 2;
    } else {
        local_radius = 1.0f;
    }
    const float* p = transform.stage_position;
    for (int i = 0; i < 3; i++) bounds[i] = p[i];
    bounds[3] = local_radius * transform.GetStageScale();
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 8; corner++) {
        const float local[3] = {local_box[(corner & 1) ? 3 : 0], local_box[(corner & 2) ? 4 : 1],
                                local_box[(corner & 4) ? 5 : 2]};
        float world[3];
        TransformPoint(transform.world_matrix, local, world);
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], world[i]);
            hi[i] = std::max(hi[i], world[i]);
        }
    }
    for (int i = 0; i < 3; i++) {
        bounds[4 + i] = lo[i];
        bounds[7 + i] = hi[i];
    }
    NoteSpatialFieldsChanged();
}

bool SODecal::MatchesKindSearchText(const char* text) const { return decal_type && strstr(decal_type->id.c_str(), text); }
