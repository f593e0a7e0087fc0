#include "framework/physics/roadmaps/roadmap_kinds.h"

#include <cfloat>
#include <cmath>

#include "engine/core/geometry.h"
#include "engine/data/tags.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_actor.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

namespace {

// Reach of the long dash links, and the squared lengths their rules compare against.
const float kLongLinkReach = 211.0f;
const float kLongDiagonalLimitSq = 28900.0f;  // 170 units
const float kShortDiagonalSq = 8100.0f;       // 90 units
const float kMidpointRuleSq = 7744.0f;        // 88 units
const uint32_t kObstacleFlags = ActorFlags::STATIC | ActorFlags::SOLID;

RoadmapNodeData At(float x, float y, float z = 0.0f) {
    RoadmapNodeData data;
    data.position[0] = x;
    data.position[1] = y;
    data.position[2] = z;
    return data;
}

RoadmapNodeData Lerp(const RoadmapNodeData& a, const RoadmapNodeData& b, float t) {
    return At(a.position[0] + (b.position[0] - a.position[0]) * t, a.position[1] + (b.position[1] - a.position[1]) * t,
              a.position[2] + (b.position[2] - a.position[2]) * t);
}

// Ground at the start, the end and the midpoint (x and y averaged).
bool GroundAtEndsAndMiddle(Stage* stage, const RoadmapNodeData& from, const RoadmapNodeData& to) {
    if (!RoadmapHasGround(stage, from.position) || !RoadmapHasGround(stage, to.position)) return false;
    const float middle[3] = {(from.position[0] + to.position[0]) * 0.5f, (from.position[1] + to.position[1]) * 0.5f,
                             0.0f};
    return RoadmapHasGround(stage, middle);
}

// Ground at from + (to - from) x t for t = 1, 0.75, 0.5, 0.25, 0.
bool GroundAlongLongLink(Stage* stage, const RoadmapNodeData& from, const RoadmapNodeData& to) {
    static const float kSteps[5] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (float t : kSteps) {
        if (!RoadmapHasGround(stage, Lerp(from, to, t).position)) return false;
    }
    return true;
}

// The position test with the roadmap's own rules, the volatile actors left out and the stage
// queried for actors.
bool IsPositionValidOwn(RoadmapBase* roadmap, const RoadmapNodeData& position, float radius, float offset) {
    return roadmap->IsPositionValidAt(position, roadmap->volatile_tag, 0, nullptr, radius, offset);
}

// One of the four grid neighbours (60 units away) has ground and is a valid position.
bool HasValidNeighbour(RoadmapBase* roadmap, const RoadmapNodeData& position, float h) {
    static const float kSteps[4][2] = {{-60, 0}, {60, 0}, {0, -60}, {0, 60}};
    for (const auto& step : kSteps) {
        const RoadmapNodeData point = At(position.position[0] + step[0], position.position[1] + step[1], h);
        if (!RoadmapHasGround(roadmap->stage, point.position)) continue;
        if (roadmap->IsPositionValidAt(point, roadmap->volatile_tag, 0, nullptr, roadmap->radius, h)) return true;
    }
    return false;
}

// No solid, enabled obstacle other than a volatile one touches the sphere at (x, y, h).
bool IsSphereFree(RoadmapBase* roadmap, const RoadmapNodeData& position, float radius, float h) {
    Stage* stage = roadmap->stage;
    if (!stage || !stage->query_service) return true;
    const vec3_t centre = {position.position[0], position.position[1], h};
    ActorResultArray* found = stage->query_service->QueryActorsInRadius(centre, radius, true);
    bool free = true;
    for (int32_t i = 0; i < found->count && free; i++) {
        PhysicsActor* actor = AsPhysicsActor(found->items[i]);
        if (!actor || (GetActorFlags(actor) & kObstacleFlags) != kObstacleFlags) continue;
        if (roadmap->volatile_tag && actor->tags.HasTag(roadmap->volatile_tag)) continue;
        BulletCollisionDetection::CollisionResult result;
        if (stage->collision_detection && stage->collision_detection->SphereTestActor(centre, actor, &result, radius)) {
            free = false;
        }
    }
    stage->query_service->ReleaseActorResultArray(found);
    return free;
}

// The check flag of a ground tile type: the flag that also makes spawn points look for
// blocking actors.
bool HasCheckFlag(const GroundTileType* type) { return type && type->skip_rendering; }

void SectionCellPoints(const RoadmapSection* section, int32_t ix, int32_t iy, RoadmapNodeData* centre,
                       RoadmapNodeData* corner) {
    *centre = At(section->origin[0] + (static_cast<float>(ix) + 0.5f) * kRoadmapCellSize,
                 section->origin[1] + (static_cast<float>(iy) + 0.5f) * kRoadmapCellSize);
    *corner = At(section->origin[0] + static_cast<float>(ix) * kRoadmapCellSize,
                 section->origin[1] + static_cast<float>(iy) * kRoadmapCellSize);
}

int32_t CellIndex(float value) {
    if (!(value == value)) return 0;
    if (value > 1.0e8f) return 1 << 26;
    if (value < -1.0e8f) return -(1 << 26);
    return static_cast<int32_t>(std::floor(value / kRoadmapCellSize));
}

}  // namespace

RoadmapTrapServices& GetRoadmapTrapServices() {
    static RoadmapTrapServices services;
    return services;
}

// ---- Shared tests. ----

bool RoadmapHasGround(Stage* stage, const float* position) {
    if (!stage) return false;
    const StageCell* cell = stage->GetCellAtPosition(position[0], position[1]);
    return cell && cell->tile_type;
}

bool IsTrapAt(Stage* stage, const float* position, float radius) {
    const Array<StageObjectHandle>* traps =
        GetRoadmapTrapServices().get_trap_handles ? GetRoadmapTrapServices().get_trap_handles(stage) : nullptr;
    if (!traps) return false;
    for (const StageObjectHandle& handle : *traps) {
        PhysicsActor* trap = AsPhysicsActor(GetActor(handle));
        if (!trap) continue;
        const float reach = radius + trap->GetDamagerThingSize() * 0.5f;
        const float dx = position[0] - trap->transform.stage_position[0];
        const float dy = position[1] - trap->transform.stage_position[1];
        if (trap->HasCircleAreaShape()) {
            if (dx * dx + dy * dy <= reach * reach) return true;
        } else if (std::fabs(dx) <= reach && std::fabs(dy) <= reach) {
            return true;
        }
    }
    return false;
}

bool DoesSegmentCrossTrap(Stage* stage, const float* from, const float* to, float radius) {
    const Array<StageObjectHandle>* traps =
        GetRoadmapTrapServices().get_trap_handles ? GetRoadmapTrapServices().get_trap_handles(stage) : nullptr;
    if (!traps) return false;
    const vec3_t p = {from[0], from[1], 0.0f};
    const vec3_t q = {to[0], to[1], 0.0f};
    for (const StageObjectHandle& handle : *traps) {
        PhysicsActor* trap = AsPhysicsActor(GetActor(handle));
        if (!trap) continue;
        const float* at = trap->transform.stage_position;
        if (!trap->HasCircleAreaShape()) {
            const float half = (trap->GetDamagerThingSize() + radius) * 0.5f;
            const float box[6] = {at[0] - half, at[1] - half, at[2] - 25.0f, at[0] + half, at[1] + half, at[2] + 25.0f};
            vec3_t entry;
            if (IntersectSegmentBox(box, p, q, &entry)) return true;
        } else if (SegmentTouchesCircle(p, q, vec3_t{at[0], at[1], at[2]}, radius)) {
            return true;
        }
    }
    return false;
}

// ---- Walkers. ----

RoadmapWalk::RoadmapWalk(Stage* stage, const char* name, float radius, float height_offset)
    : RoadmapBase(stage, name, radius, height_offset) {
    volatile_tag = TagRegistry::GetTagById("ROADMAP_VOLATILE");
}

bool RoadmapWalk::IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                                    const Array<SOActor*>* actors, float r, float offset) {
    if (!RoadmapHasGround(stage, position.position)) return false;
    if (IsTrapAt(stage, position.position, r)) return false;
    return RoadmapBase::IsEdgeValidAt(position, position, exclude_tag, require_tag, actors, r, offset);
}

bool RoadmapWalk::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                                int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    if (!GroundAtEndsAndMiddle(stage, from, to)) return false;
    if (DoesSegmentCrossTrap(stage, from.position, to.position, r)) return false;
    return RoadmapBase::IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, r, offset);
}

void RoadmapWalk::GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) {
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData points[2];
            SectionCellPoints(section, ix, iy, &points[0], &points[1]);
            for (const RoadmapNodeData& candidate : points) {
                if (!RoadmapHasGround(stage, candidate.position)) continue;
                if (IsTrapAt(stage, candidate.position, radius)) continue;
                if (IsPositionValidOwn(this, candidate, radius, height_offset)) AddNode(section, candidate);
            }
        }
    }
}

// ---- Flyers. ----

RoadmapFly::RoadmapFly(Stage* stage, const char* name, float radius, float height_offset)
    : RoadmapBase(stage, name, radius, height_offset) {
    volatile_tag = TagRegistry::GetTagById("ROADMAP_VOLATILE");
}

bool RoadmapFly::IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                                   const Array<SOActor*>* actors, float r, float offset) {
    if (IsTrapAt(stage, position.position, r)) return false;
    return RoadmapBase::IsEdgeValidAt(position, position, exclude_tag, require_tag, actors, r, offset);
}

bool RoadmapFly::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                               int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    if (DoesSegmentCrossTrap(stage, from.position, to.position, r)) return false;
    return RoadmapBase::IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, r, offset);
}

void RoadmapFly::GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) {
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData centre, corner;
            SectionCellPoints(section, ix, iy, &centre, &corner);
            if (IsTrapAt(stage, centre.position, radius)) continue;
            if (IsPositionValidOwn(this, centre, radius, height_offset)) AddNode(section, centre);
        }
    }
}

// ---- Dashers. ----

RoadmapDash::RoadmapDash(Stage* stage, const char* name, float radius, float height_offset)
    : RoadmapBase(stage, name, radius, height_offset) {
    volatile_tag = TagRegistry::GetTagById("ROADMAP_VOLATILE");
}

bool RoadmapDash::IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                                    const Array<SOActor*>* actors, float r, float offset) {
    if (!RoadmapHasGround(stage, position.position)) return false;
    return IsEdgeValidAt(position, position, exclude_tag, require_tag, actors, r, offset);
}

bool RoadmapDash::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                                int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    if (!GroundAtEndsAndMiddle(stage, from, to)) return false;
    return RoadmapBase::IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, r, offset);
}

void RoadmapDash::GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) {
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData centre, corner;
            SectionCellPoints(section, ix, iy, &centre, &corner);
            if (RoadmapHasGround(stage, centre.position) && IsPositionValidOwn(this, centre, radius, height_offset)) {
                AddNode(section, centre);
            }
            // A corner is a node only where the ground around it is whole and an obstacle
            // lies within four radii: the narrow turns a dash must round.
            bool ground_around = true;
            for (int32_t k = 0; k < dash_offset_count && k < 4 && ground_around; k++) {
                const float point[3] = {corner.position[0] + dash_offsets[k][0], corner.position[1] + dash_offsets[k][1],
                                        0.0f};
                ground_around = RoadmapHasGround(stage, point);
            }
            if (!ground_around) continue;
            if (!IsPositionValidOwn(this, corner, radius, height_offset)) continue;
            if (IsPositionValidOwn(this, corner, radius * 4.0f, height_offset)) continue;
            AddNode(section, corner);
        }
    }
}

// ---- Long dash links. ----

RoadmapDashReachability::RoadmapDashReachability(Stage* stage, const char* name, float radius, float height_offset)
    : RoadmapBase(stage, name, radius, height_offset) {
    volatile_tag = TagRegistry::GetTagById("ROADMAP_VOLATILE");
}

bool RoadmapDashReachability::IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag,
                                                int32_t require_tag, const Array<SOActor*>* actors, float r,
                                                float offset) {
    if (!RoadmapHasGround(stage, position.position)) return false;
    return IsEdgeValidAt(position, position, exclude_tag, require_tag, actors, r, offset);
}

bool RoadmapDashReachability::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to,
                                            int32_t exclude_tag, int32_t require_tag, const Array<SOActor*>* actors,
                                            float r, float offset) {
    if (!GroundAlongLongLink(stage, from, to)) return false;
    return RoadmapBase::IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, r, offset);
}

void RoadmapDashReachability::GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) {
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData centre, corner;
            SectionCellPoints(section, ix, iy, &centre, &corner);
            if (!IsPositionValidOwn(this, centre, radius, -1.0f)) continue;
            if ((ix & 1) || (iy & 1)) {
                // Odd cells only where something makes the ground uneven for a dasher.
                const StageCell* cell = stage ? stage->GetCellAtPosition(centre.position[0], centre.position[1]) : nullptr;
                const bool reason = !cell || !cell->tile_type || HasCheckFlag(cell->tile_type) ||
                                    !IsSphereFree(this, centre, 88.0f, -1.0f);
                if (!reason) continue;
            }
            if (!HasValidNeighbour(this, centre, height_offset)) continue;
            AddNode(section, centre);
        }
    }
}

void RoadmapDashReachability::ConnectNode(RoadmapSection*, RoadmapNode* node) {
    ConnectLongLinks(node, 12, false, 0);
}

void RoadmapDashReachability::ConnectLongLinks(RoadmapNode* node, int candidate_count, bool midpoint_rule,
                                               int32_t exclude_tag) {
    if (!stage || !stage->GetCellAtPosition(node->data.position[0], node->data.position[1])) return;
    query_actors.Clear();
    if (stage->spatial_database) {
        if (query_buffer.empty()) query_buffer.resize(kRoadmapQueryCapacity);
        SpatialQuery query;
        query.layers = kSpatialLayerActor;
        query.items = query_buffer.data();
        query.capacity = kRoadmapQueryCapacity;
        query.any_order = true;  // only whether one of them blocks counts
        const vec3_t centre = {node->data.position[0], node->data.position[1], height_offset};
        stage->spatial_database->QuerySphere(&query, centre, radius + kLongLinkReach);
        for (int32_t i = 0; i < query.count; i++) {
            StageObject* object = query_buffer[static_cast<size_t>(i)];
            if (object && object->IsType(SO_TYPE_ACTOR)) {
                query_actors.Add(AsSOActor(static_cast<PhysicsActor*>(object)));
            }
        }
    }
    std::vector<RoadmapNodeDistance> candidates;
    FindNodesNear(node->data.position, candidate_count, kLongLinkReach, &candidates);
    const int32_t node_x = CellIndex(node->data.position[0]), node_y = CellIndex(node->data.position[1]);
    for (const RoadmapNodeDistance& candidate : candidates) {
        RoadmapNode* other = candidate.node;
        if (other == node || node->edges.count(other)) continue;
        const float dx = other->data.position[0] - node->data.position[0];
        const float dy = other->data.position[1] - node->data.position[1];
        const float dz = other->data.position[2] - node->data.position[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        const int32_t other_x = CellIndex(other->data.position[0]), other_y = CellIndex(other->data.position[1]);
        const bool diagonal = other_x != node_x && other_y != node_y;
        if (diagonal && d2 > kLongDiagonalLimitSq) continue;
        if (midpoint_rule && d2 > kMidpointRuleSq) {
            // The cell between the two nodes' cells: plain walkable ground there means the
            // link jumps over what a walker would cross anyway.
            const float mx = (static_cast<float>(node_x + other_x) + 1.0f) * 0.5f * kRoadmapCellSize;
            const float my = (static_cast<float>(node_y + other_y) + 1.0f) * 0.5f * kRoadmapCellSize;
            const StageCell* middle = stage->GetCellAtPosition(mx, my);
            if (middle && middle->tile_type && !HasCheckFlag(middle->tile_type)) continue;
        }
        if (!RoadmapBase::IsEdgeValidAt(node->data, other->data, exclude_tag, 0, &query_actors, radius, height_offset)) {
            continue;
        }
        if (diagonal && d2 > kShortDiagonalSq) {
            if (!IsPositionValidAt(node->data, 0, 0, nullptr, 8.0f, -1.0f)) continue;
            if (!IsPositionValidAt(other->data, 0, 0, nullptr, 8.0f, -1.0f)) continue;
        }
        const float cost = std::sqrt(d2);
        AddEdge(node, other, cost);
        AddEdge(other, node, cost);
    }
}

// ---- The level check. ----

RoadmapLevelValidity::RoadmapLevelValidity(Stage* stage, const char* name, float radius, float height_offset)
    : RoadmapDashReachability(stage, name, radius, height_offset) {
    ignore_tag = TagRegistry::GetTagById("ROADMAP_VOLATILE");
}

bool RoadmapLevelValidity::IsPositionValidAt(const RoadmapNodeData& position, int32_t, int32_t require_tag,
                                             const Array<SOActor*>* actors, float r, float offset) {
    if (!RoadmapHasGround(stage, position.position)) return false;
    return IsEdgeValidAt(position, position, ignore_tag, require_tag, actors, r, offset);
}

bool RoadmapLevelValidity::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t,
                                         int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    if (!GroundAlongLongLink(stage, from, to)) return false;
    return RoadmapBase::IsEdgeValidAt(from, to, ignore_tag, require_tag, actors, r, offset);
}

void RoadmapLevelValidity::GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) {
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData points[2];
            SectionCellPoints(section, ix, iy, &points[0], &points[1]);
            for (const RoadmapNodeData& point : points) {
                if (IsPositionValidOwn(this, point, radius, -1.0f) && HasValidNeighbour(this, point, -1.0f)) {
                    AddNode(section, point);
                }
            }
        }
    }
}

void RoadmapLevelValidity::ConnectNode(RoadmapSection*, RoadmapNode* node) { ConnectLongLinks(node, 24, true, ignore_tag); }

// ---- Wall culling. ----

RoadmapWallCull::RoadmapWallCull(Stage* stage, const char* name, float radius, float height_offset)
    : RoadmapBase(stage, name, radius, height_offset) {
    volatile_tag = TagRegistry::GetTagById("ROADMAP_VOLATILE");
    ignore_tag = TagRegistry::GetTagById("ROADMAP_WALLCULL_IGNORE");
}

bool RoadmapWallCull::IsPositionValidAt(const RoadmapNodeData& position, int32_t, int32_t require_tag,
                                        const Array<SOActor*>* actors, float r, float offset) {
    return RoadmapBase::IsEdgeValidAt(position, position, ignore_tag, require_tag, actors, r, offset);
}

bool RoadmapWallCull::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t,
                                    int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    return RoadmapBase::IsEdgeValidAt(from, to, ignore_tag, require_tag, actors, r, offset);
}

void RoadmapWallCull::GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) {
    // The volatile actors take the ignore tag for this call only; those that had it keep it.
    Array<PhysicsActor*> tagged;
    ActorResultArray* actors = nullptr;
    if (stage && stage->query_service && volatile_tag) {
        Tags wanted;
        wanted.SetTag(volatile_tag);
        actors = stage->query_service->QueryActorsWithFlagsAndTags(0, wanted);
        for (int32_t i = 0; i < actors->count; i++) {
            PhysicsActor* actor = AsPhysicsActor(actors->items[i]);
            if (!actor || actor->tags.HasTag(ignore_tag)) continue;
            actor->tags.SetTag(ignore_tag);
            tagged.Add(actor);
        }
    }
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData points[2];
            SectionCellPoints(section, ix, iy, &points[0], &points[1]);
            for (const RoadmapNodeData& point : points) {
                if (IsPositionValidOwn(this, point, radius, height_offset) && HasValidNeighbour(this, point, 0.0f)) {
                    AddNode(section, point);
                }
            }
        }
    }
    for (PhysicsActor* actor : tagged) actor->tags.ClearTag(ignore_tag);
    if (actors) stage->query_service->ReleaseActorResultArray(actors);
}
