// Geometric services of the stage: cells by position, screen points projected onto a plane or
// onto the ground model, picking the object under a screen point, the light colour at a point
// and the sound listener.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/core/root_services.h"
#include "engine/graphics/models/model.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_light_index.h"

namespace {

// The largest side of a model's box.
float ModelExtent(const Model* model) {
    float extent = 0.0f;
    for (int i = 0; i < 3; i++) extent = std::max(extent, model->bounds_max[i] - model->bounds_min[i]);
    return extent;
}

// The segment against the model's triangles, taken into the actor's frame; the hit comes back
// in stage space.
bool IntersectSegmentActorModel(const StageActor* actor, const Model* model, const vec3_t& from, const vec3_t& to,
                                vec3_t* hit) {
    std::vector<TriangleSurface> surfaces;
    for (const ModelSurface* surface : model->surfaces) {
        if (!surface || !surface->positions || !surface->indices) continue;
        surfaces.push_back({surface->positions, surface->vertex_count, surface->indices, surface->index_count});
    }
    if (surfaces.empty()) return false;
    const TriangleModel triangles = {surfaces.data(), static_cast<int>(surfaces.size())};
    const float* inverse = actor->transform.GetInverseWorldMatrix();
    vec3_t point, normal;
    const vec3_t local_from = TransformPoint(inverse, from), local_to = TransformPoint(inverse, to);
    if (!IntersectSegmentModel(&triangles, local_from, local_to, &point, &normal)) return false;
    *hit = TransformPoint(actor->transform.world_matrix, point);
    return true;
}

const uint32_t kIgnoreColliderWhenPicking = 0x8000000;
const int kWallCheckKey = 18;

vec3_t Sub(const vec3_t& a, const vec3_t& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const vec3_t& a) { return std::sqrt(Dot(a, a)); }
vec3_t Normalized(const vec3_t& a) {
    const float length = Length(a);
    return length > 0.0f ? vec3_t{a.x / length, a.y / length, a.z / length} : a;
}

// The parameter t along origin + t x dir where the ray meets the triangle (either side).
bool RayTriangle(const vec3_t& origin, const vec3_t& dir, const vec3_t& a, const vec3_t& b, const vec3_t& c,
                 float* t_out) {
    const vec3_t e1 = Sub(b, a), e2 = Sub(c, a);
    const vec3_t p = Cross(dir, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-9f) return false;
    const float inv = 1.0f / det;
    const vec3_t s = Sub(origin, a);
    const float u = Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const vec3_t q = Cross(s, e1);
    const float v = Dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = Dot(e2, q) * inv;
    if (t < 0.0f) return false;
    *t_out = t;
    return true;
}

vec3_t VertexPoint(const StageCellVertex& v) { return {v.x, v.y, v.z}; }

float ClampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

}  // namespace

bool Stage::IsPositionInsideStage(float x, float y) const {
    return x >= 0.0f && y >= 0.0f && x < static_cast<float>(width * kStageCellSize) &&
           y < static_cast<float>(height * kStageCellSize);
}

bool Stage::IsCellOutsideStage(int32_t cell_x, int32_t cell_y) const {
    return cell_x < 0 || cell_y < 0 || cell_x >= width || cell_y >= height;
}

bool Stage::AreCellsPresentAround(const vec3_t& position, float half_width, float half_height) const {
    if (width <= 0 || height <= 0) return false;
    auto clamp_cell = [](float units, int32_t cells) {
        const int32_t cell = static_cast<int32_t>(units / kStageCellSize);
        return std::max<int32_t>(0, std::min<int32_t>(cells - 1, cell));
    };
    const int32_t x0 = clamp_cell(position.x - half_width, width), x1 = clamp_cell(position.x + half_width, width);
    const int32_t y0 = clamp_cell(position.y - half_height, height),
                  y1 = clamp_cell(position.y + half_height, height);
    for (int32_t y = y0; y <= y1; y++) {
        for (int32_t x = x0; x <= x1; x++) {
            const StageCell* cell = GetCell(x, y);
            if (!cell || !cell->present) return false;
        }
    }
    return true;
}

void Stage::ResetAllCells() {
    if (GetChunkCount() != 1) return;
    StageChunk* chunk = GetChunk(0);
    if (!chunk || !chunk->cells) return;
    for (int32_t y = 0; y < chunk->height; y++) {
        for (int32_t x = 0; x < chunk->width; x++) {
            StageCell& cell = chunk->cells[y * chunk->width + x];
            cell.x = chunk->first_cell_x + x;
            cell.y = chunk->first_cell_y + y;
            cell.ResetToCoordinates();
        }
    }
}

vec3_t Stage::ProjectScreenPointToPlane(float screen_x, float screen_y, float plane_z) const {
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    if (!active_camera) return none;
    const vec3_t eye = active_camera->GetPosition();
    const vec3_t dir = Normalized(Sub(active_camera->UnprojectScreenPoint(screen_x, screen_y), eye));
    if (std::fabs(dir.z) < 1e-6f) return none;
    const float t = (plane_z - eye.z) / dir.z;
    if (!(t >= 0.0f)) return none;
    return {eye.x + dir.x * t, eye.y + dir.y * t, plane_z};
}

vec3_t Stage::ProjectScreenPointToGround(float screen_x, float screen_y, float fallback_z) const {
    if (!active_camera || !chunks) return ProjectScreenPointToPlane(screen_x, screen_y, fallback_z);
    const vec3_t eye = active_camera->GetPosition();
    const vec3_t far_point = ProjectScreenPointToPlane(screen_x, screen_y, 5000.0f);
    const vec3_t segment = Sub(far_point, eye);
    const float segment_length = Length(segment);
    if (segment_length <= 0.0f) return ProjectScreenPointToPlane(screen_x, screen_y, fallback_z);
    const vec3_t dir = {segment.x / segment_length, segment.y / segment_length, segment.z / segment_length};

    // The chunk range under the camera's ground footprint.
    vec3_t corners[4];
    active_camera->GetScreenCornersOnPlane(corners, 0.0f);
    float min_x = eye.x, max_x = eye.x, min_y = eye.y, max_y = eye.y;
    for (const vec3_t& corner : corners) {
        min_x = std::min(min_x, corner.x), max_x = std::max(max_x, corner.x);
        min_y = std::min(min_y, corner.y), max_y = std::max(max_y, corner.y);
    }
    const float chunk_units_x = static_cast<float>(chunk_width * kStageCellSize);
    const float chunk_units_y = static_cast<float>(chunk_height * kStageCellSize);
    if (chunk_units_x <= 0.0f || chunk_units_y <= 0.0f) return ProjectScreenPointToPlane(screen_x, screen_y, fallback_z);
    auto chunk_index = [](float units, float size, int32_t count) {
        const float index = std::floor(units / size);
        if (!(index >= 0.0f)) return 0;
        return index >= static_cast<float>(count) ? count - 1 : static_cast<int32_t>(index);
    };
    const int32_t cx0 = chunk_index(min_x, chunk_units_x, chunks_x), cx1 = chunk_index(max_x, chunk_units_x, chunks_x);
    const int32_t cy0 = chunk_index(min_y, chunk_units_y, chunks_y), cy1 = chunk_index(max_y, chunk_units_y, chunks_y);

    float best = FLT_MAX;
    for (int32_t cy = cy0; cy <= cy1; cy++) {
        for (int32_t cx = cx0; cx <= cx1; cx++) {
            const StageChunk* chunk = GetChunk(cy * chunks_x + cx);
            if (!chunk || !chunk->IsLoaded() || !chunk->cells) continue;
            // The segment against the chunk's extent in XY (any height).
            const float box[6] = {chunk->origin[0], chunk->origin[1], -1e9f,
                                  chunk->origin[0] + chunk->width * kStageCellSize,
                                  chunk->origin[1] + chunk->height * kStageCellSize, 1e9f};
            vec3_t entry;
            if (!IntersectSegmentBox(box, eye, far_point, &entry)) continue;
            for (int32_t i = 0; i < chunk->width * chunk->height; i++) {
                const StageCell& cell = chunk->cells[i];
                for (int r = 0; r < 2; r++) {
                    for (int c = 0; c < 2; c++) {
                        const vec3_t tl = VertexPoint(cell.GetVertex(c, r)), tr = VertexPoint(cell.GetVertex(c + 1, r));
                        const vec3_t bl = VertexPoint(cell.GetVertex(c, r + 1)),
                                     br = VertexPoint(cell.GetVertex(c + 1, r + 1));
                        float t;
                        if (RayTriangle(eye, dir, tl, tr, bl, &t) || RayTriangle(eye, dir, bl, tr, br, &t)) {
                            if (t <= segment_length && t < best) best = t;
                        }
                    }
                }
            }
        }
    }
    if (best < FLT_MAX) return {eye.x + dir.x * best, eye.y + dir.y * best, eye.z + dir.z * best};
    return ProjectScreenPointToPlane(screen_x, screen_y, fallback_z);
}

vec3_t Stage::ProjectStagePointToScreen(const vec3_t& point) const {
    return active_camera ? active_camera->ProjectToScreen(point) : vec3_t{0.0f, 0.0f, 0.0f};
}

StageObject* Stage::PickStageObject(float screen_x, float screen_y, uint32_t type_mask, float pick_radius) {
    if (!active_camera) return nullptr;
    StageQueryHooks default_hooks;
    StageQueryHooks* hooks = query_hooks ? query_hooks : &default_hooks;
    const vec3_t ground = ProjectScreenPointToPlane(screen_x, screen_y, 0.0f);
    const vec3_t eye = active_camera->GetPosition();
    const vec3_t far_point = ProjectScreenPointToPlane(screen_x, screen_y, 5000.0f);
    const vec3_t dir = Normalized(Sub(far_point, eye));
    StageObject* best = nullptr;
    float best_distance = FLT_MAX;
    const bool actors_wanted = (type_mask & (1u << SO_TYPE_ACTOR)) != 0;

    // Actors with a collider: the nearest ray hit.
    if (actors_wanted) {
        StageActor* hit_actor = nullptr;
        vec3_t hit_point = {0, 0, 0};
        float nearest = FLT_MAX;
        for (int i = 0; i < GetNumActors(); i++) {
            StageActor* actor = static_cast<StageActor*>(GetStageObject(SO_TYPE_ACTOR, i));
            if (!actor || !hooks->HasCollider(actor)) continue;
            if (actor->attributes.actor_flags & kIgnoreColliderWhenPicking) continue;
            vec3_t point, normal;
            if (!hooks->RayTest(actor, eye, far_point, &point, &normal)) continue;
            const float distance = Length(Sub(point, eye));
            if (distance < nearest) nearest = distance, hit_actor = actor, hit_point = point;
        }
        if (hit_actor) {
            bool dropped = false;
            if (DR_GetKeyStatei(kWallCheckKey)) {
                // With the key held, an actor standing on a wall cell is seen through when
                // the ray would reach the ground below its hit point.
                const vec3_t ground_hit = ProjectScreenPointToGround(screen_x, screen_y, 0.0f);
                if (IsPositionInsideStage(ground_hit.x, ground_hit.y)) {
                    const StageCell* cell = GetCellAtPosition(ground_hit.x, ground_hit.y);
                    dropped = cell && hooks->CellHasWall(this, cell) && hit_point.z - ground_hit.z > 0.1f;
                }
            }
            if (!dropped) best = hit_actor, best_distance = nearest;
        }
    }

    // Every other selectable object of the mask along the ray.
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        if (!(type_mask & (1u << type))) continue;
        for (int i = 0; i < type_lists[type].Count(); i++) {
            StageObject* object = type_lists[type][i];
            if (!object || object->serial == 0 || !object->IsSelectable()) continue;
            const vec3_t position = {object->transform.stage_position[0], object->transform.stage_position[1],
                                     object->transform.stage_position[2]};
            float distance = 0.0f, margin = 4.0f;
            if (type == SO_TYPE_DECAL) {
                SODecal* decal = static_cast<SODecal*>(object);
                vec3_t hit = ground;
                if (std::fabs(dir.z) > 1e-6f) {
                    const float t = (position.z - eye.z) / dir.z;
                    hit = {eye.x + dir.x * t, eye.y + dir.y * t, position.z};
                }
                const float* m = decal->transform.GetInverseWorldMatrix();
                const float lx = m[0] * hit.x + m[1] * hit.y + m[2] * hit.z + m[3];
                const float ly = m[4] * hit.x + m[5] * hit.y + m[6] * hit.z + m[7];
                const float* box = decal->local_box;
                const float hx = (box[3] - box[0]) / 2, hy = (box[4] - box[1]) / 2;
                if (std::fabs(lx) > hx || std::fabs(ly) > hy) continue;
                const float gx = ground.x - position.x, gy = ground.y - position.y;
                distance = Length(Sub(eye, hit)) + 0.01f * (gx * gx + gy * gy);
                margin = 0.01f;
            } else if (type == SO_TYPE_ACTOR) {
                StageActor* actor = static_cast<StageActor*>(object);
                const bool picked_by_collider = !(actor->attributes.actor_flags & kIgnoreColliderWhenPicking);
                if (hooks->HasCollider(actor) && picked_by_collider) continue;
                // A model larger than 5 units is tested triangle by triangle in the actor's own
                // frame; anything else by its bounding box.
                vec3_t hit;
                const Model* model = actor->GetPickModel();
                if (model && ModelExtent(model) > 5.0f) {
                    if (!IntersectSegmentActorModel(actor, model, eye, far_point, &hit)) continue;
                } else if (!IntersectSegmentBox(object->bounds + 4, eye, far_point, &hit)) {
                    continue;
                }
                distance = Length(Sub(eye, hit));
            } else {
                const vec3_t screen = active_camera->ProjectToScreen(position);
                const float dx = screen.x - screen_x, dy = screen.y - screen_y;
                if (dx * dx + dy * dy > pick_radius * pick_radius) continue;
                distance = Length(Sub(eye, position));
            }
            if (best_distance > distance - margin) best = object, best_distance = distance;
        }
    }

    // Decals carried by the nearest living actor under the ray.
    if (type_mask & (1u << SO_TYPE_DECAL)) {
        StageActor* carrier = nullptr;
        float nearest = FLT_MAX;
        for (int i = 0; i < GetNumActors(); i++) {
            StageActor* actor = static_cast<StageActor*>(GetStageObject(SO_TYPE_ACTOR, i));
            if (!actor || !(actor->attributes.actor_flags & ACTOR_FLAG_ALIVE)) continue;
            vec3_t point, normal;
            if (!hooks->RayTest(actor, eye, far_point, &point, &normal)) continue;
            const float distance = Length(Sub(point, eye));
            if (distance < nearest) nearest = distance, carrier = actor;
        }
        if (carrier) {
            const float origin[3] = {eye.x, eye.y, eye.z};
            const float ray[3] = {dir.x, dir.y, dir.z};
            for (StageObject* child : carrier->children) {
                if (!child || child->type != SO_TYPE_DECAL || !child->IsSelectable()) continue;
                float point[3];
                if (!static_cast<SODecal*>(child)->IntersectRay(origin, ray, point)) continue;
                const float distance = Length(Sub(eye, vec3_t{point[0], point[1], point[2]}));
                if (best_distance > distance - 10.0f) best = child, best_distance = distance;
            }
        }
    }
    return best;
}

namespace {

// ---- The light index (see stage_light_index.h). ----

std::atomic<uint64_t> g_light_revision{1};
thread_local Stage* g_indexed_stage = nullptr;

const float kLightCellSize = 256.0f;
const int kMostLightCellsPerSide = 256;
const int kMostCellsPerLight = 256;

// The stage's lights as indices into its light list, filed in every cell their reach (radius,
// in x and y, with a margin for rounding) covers; lights with no finite place or reach are
// filed everywhere. Built for one stage, light revision and light list.
struct LightIndex {
    const Stage* stage = nullptr;
    uint64_t revision = 0;
    const StageObject* const* items = nullptr;
    int count = -1;
    float cell = kLightCellSize;
    int columns = 1, rows = 1;
    std::vector<int> start;  // per cell, into filed
    std::vector<int> filed;
    std::vector<int> everywhere;
    std::vector<int> found;  // the answer of the latest look-up

    int Column(float x) const { return Clamped(std::floor(x / cell), columns); }
    int Row(float y) const { return Clamped(std::floor(y / cell), rows); }
    // The cell's index within 0..count-1, clamped while still a float: a place far outside the
    // stage (a stage file may hold any number) is outside what an int holds.
    static int Clamped(float index, int count) {
        if (!(index > 0.0f)) return 0;
        if (index >= static_cast<float>(count - 1)) return count - 1;
        return static_cast<int>(index);
    }
};
thread_local LightIndex g_light_index;

bool Finite(float v) { return std::isfinite(v); }

// The margin a range is widened by, past any rounding of its ends.
float Margin(float a, float b, float r) { return 1.0f + 1e-3f * (std::fabs(a) + std::fabs(b) + r); }

void BuildLightIndex(Stage* stage, LightIndex* index) {
    const Array<StageObject*>& lights = stage->type_lists[SO_TYPE_LIGHT];
    index->stage = stage;
    index->revision = g_light_revision.load(std::memory_order_acquire);
    index->items = lights.Items();
    index->count = lights.Count();
    const float width = std::max(1.0f, static_cast<float>(stage->width_units));
    const float height = std::max(1.0f, static_cast<float>(stage->height_units));
    index->cell = std::max(kLightCellSize, std::max(width, height) / static_cast<float>(kMostLightCellsPerSide));
    index->columns = std::max(1, std::min(kMostLightCellsPerSide, static_cast<int>(std::ceil(width / index->cell))));
    index->rows = std::max(1, std::min(kMostLightCellsPerSide, static_cast<int>(std::ceil(height / index->cell))));
    index->start.assign(static_cast<size_t>(index->columns * index->rows) + 1, 0);
    index->everywhere.clear();
    struct Span {
        int light, c0, c1, r0, r1;
    };
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(lights.Count()));
    for (int i = 0; i < lights.Count(); i++) {
        const SOLight* light = static_cast<const SOLight*>(lights[i]);
        if (!light) continue;  // never taken
        const float* p = light->transform.stage_position;
        const float r = light->radius;
        if (!Finite(p[0]) || !Finite(p[1]) || !Finite(r) || r < 0.0f) {
            index->everywhere.push_back(i);
            continue;
        }
        const float pad = Margin(p[0], p[1], r);
        const Span span = {i, index->Column(p[0] - r - pad), index->Column(p[0] + r + pad), index->Row(p[1] - r - pad),
                           index->Row(p[1] + r + pad)};
        if ((span.c1 - span.c0 + 1) * (span.r1 - span.r0 + 1) > kMostCellsPerLight) {
            index->everywhere.push_back(i);
            continue;
        }
        spans.push_back(span);
        for (int row = span.r0; row <= span.r1; row++) {
            for (int column = span.c0; column <= span.c1; column++) index->start[row * index->columns + column + 1]++;
        }
    }
    for (size_t c = 1; c < index->start.size(); c++) index->start[c] += index->start[c - 1];
    index->filed.resize(static_cast<size_t>(index->start.back()));
    std::vector<int> fill(index->start.begin(), index->start.end() - 1);
    for (const Span& span : spans) {
        for (int row = span.r0; row <= span.r1; row++) {
            for (int column = span.c0; column <= span.c1; column++) {
                index->filed[static_cast<size_t>(fill[row * index->columns + column]++)] = span.light;
            }
        }
    }
}

// The lights of the stage that may reach the point within radius, in the light list's order:
// every light the full walk would take in is among them. Null where the index cannot answer
// (a point or radius that is not finite).
const std::vector<int>* IndexedLightsNear(Stage* stage, const vec3_t& point, float radius) {
    if (!Finite(point.x) || !Finite(point.y) || !Finite(radius) || radius < 0.0f) return nullptr;
    LightIndex& index = g_light_index;
    const Array<StageObject*>& lights = stage->type_lists[SO_TYPE_LIGHT];
    if (index.stage != stage || index.revision != g_light_revision.load(std::memory_order_acquire) ||
        index.items != lights.Items() || index.count != lights.Count()) {
        BuildLightIndex(stage, &index);
    }
    const float pad = Margin(point.x, point.y, radius);
    const int c0 = index.Column(point.x - radius - pad), c1 = index.Column(point.x + radius + pad);
    const int r0 = index.Row(point.y - radius - pad), r1 = index.Row(point.y + radius + pad);
    index.found = index.everywhere;
    for (int row = r0; row <= r1; row++) {
        for (int column = c0; column <= c1; column++) {
            const int cell = row * index.columns + column;
            index.found.insert(index.found.end(), index.filed.begin() + index.start[cell],
                               index.filed.begin() + index.start[cell + 1]);
        }
    }
    std::sort(index.found.begin(), index.found.end());
    index.found.erase(std::unique(index.found.begin(), index.found.end()), index.found.end());
    return &index.found;
}

void LightColor(Stage* stage, const vec3_t& point, const vec3_t* normal, bool for_actors, bool for_ground,
                float radius, float* rgba) {
    for (int i = 0; i < 4; i++) rgba[i] = stage->ambient_light[i];
    int counted = 0;
    const Array<StageObject*>& lights = stage->type_lists[SO_TYPE_LIGHT];
    auto take = [&](int i) {
        SOLight* light = static_cast<SOLight*>(lights[i]);
        if (!light) return;
        const vec3_t centre = {light->transform.stage_position[0], light->transform.stage_position[1],
                               light->transform.stage_position[2]};
        const vec3_t to_light = Sub(centre, point);
        const float reach = light->radius + radius;
        // Most lights are far off along some axis: those are left out before the distance (and
        // before the rest of the light is read). The margin keeps every light the rounded
        // distance below would keep; the floor on the axis distance keeps its square clear of
        // underflow, and a non-finite offset is left to the distance.
        const float axis = std::max(std::fabs(to_light.x), std::max(std::fabs(to_light.y), std::fabs(to_light.z)));
        if (reach >= 0.0f && axis > reach * 1.0001f && axis > 1e-18f &&
            std::isfinite(to_light.x + to_light.y + to_light.z)) {
            return;
        }
        if (light->serial == 0) return;
        const float distance = Length(to_light);
        if (reach < distance) return;
        counted++;
        const bool actor_lit = (light->affects_static_actors || light->affects_dynamic_actors) && for_actors;
        const bool ground_lit = light->affects_ground_grid && for_ground;
        if (!actor_lit && !ground_lit) return;
        if (light->radius <= 0.0f) return;
        float weight = light->radius - distance;
        if (normal) weight *= std::max(0.0f, Dot(*normal, Normalized(to_light)));
        weight = ClampUnit(weight / light->radius);
        for (int c = 0; c < 3; c++) rgba[c] += weight * light->color[c];
    };
    // The index leaves out only lights the walk would pass over, so both count and add the
    // same lights in the same order.
    const std::vector<int>* near = g_indexed_stage == stage ? IndexedLightsNear(stage, point, radius) : nullptr;
    if (near) {
        for (int i : *near) {
            if (counted >= 512) break;
            take(i);
        }
    } else {
        for (int i = 0; i < lights.Count() && counted < 512; i++) take(i);
    }
    for (int i = 0; i < 4; i++) rgba[i] = ClampUnit(rgba[i]);
}

}  // namespace

void NoteStageLightsChanged() { g_light_revision.fetch_add(1, std::memory_order_acq_rel); }

StageLightIndexScope::StageLightIndexScope(Stage* stage) : previous_(g_indexed_stage) {
    g_indexed_stage = stage;
    // Built afresh for the scope: nothing outside it is known to have kept the lights as they were.
    g_light_index.stage = nullptr;
}

StageLightIndexScope::~StageLightIndexScope() {
    g_indexed_stage = previous_;
    g_light_index.stage = nullptr;
}

void Stage::GetLightColorAtPoint(const vec3_t& point, bool for_actors, bool for_ground, float radius, float* rgba) {
    LightColor(this, point, nullptr, for_actors, for_ground, radius, rgba);
}

void Stage::GetLightColorAtSurface(const vec3_t& point, const vec3_t& normal, bool for_actors, bool for_ground,
                                   float radius, float* rgba) {
    LightColor(this, point, &normal, for_actors, for_ground, radius, rgba);
}

void Stage::SetListener(const vec3_t& eye, const vec3_t& forward, const vec3_t& up, float distance_offset) {
    const vec3_t f = Normalized(forward), u = Normalized(up);
    const vec3_t s = Cross(f, u);
    sound_listener.position[0] = eye.x, sound_listener.position[1] = eye.y, sound_listener.position[2] = eye.z;
    sound_listener.forward[0] = f.x, sound_listener.forward[1] = f.y, sound_listener.forward[2] = f.z;
    sound_listener.up[0] = u.x, sound_listener.up[1] = u.y, sound_listener.up[2] = u.z;
    sound_listener.distance_offset = distance_offset;
    float* m = sound_listener.inverted_matrix;
    const float rows[16] = {s.x, u.x, f.x, eye.x, s.y, u.y, f.y, eye.y, s.z, u.z, f.z, eye.z, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) m[i] = rows[i];
    InvertMatrix4(m);
    // The positional sounds hear from here.
    SetSoundListener(eye, forward, up, distance_offset);
}

void SetCameraViewFromStageObject(Stage* stage, StageObject* object, float distance, float offset) {
    if (!stage || !object) return;
    const vec3_t x_axis = object->transform.GetXAxis();
    const float* p = object->transform.stage_position;
    const vec3_t eye = {p[0] + x_axis.x * distance, p[1] + x_axis.y * distance, p[2] + x_axis.z * distance};
    stage->SetListener(eye, x_axis, object->transform.GetNegZAxis(), offset);
}
