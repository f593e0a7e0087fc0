#include "game/modules/wall_culler_module.h"

#include <cfloat>
#include <cmath>

#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"

namespace {

const char* const kReachRoadmap = "fly";
// Actors larger than this also clear the walls toward two points on their rim.
const float kLargeRadius = 20.0f;
// Look-ahead points are this many radii apart.
const float kLookAheadStepRadii = 3.0f;
// The look-ahead stops this far short of the first contact.
const float kContactMargin = 1.0f;
// A wall at fade f shows (1 - f) x 1.1, so it is gone a little before the fade ends.
const float kVisibilityScale = 1.1f;

vec3_t Sub(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Add(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Scale(const vec3_t& a, float s) { return vec3_t{a.x * s, a.y * s, a.z * s}; }
float LengthSquared(const vec3_t& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
float Length(const vec3_t& a) { return std::sqrt(LengthSquared(a)); }
// Unit length in three dimensions; a zero vector stays as it is.
vec3_t Normalized(const vec3_t& a) {
    const float length = Length(a);
    return length > 0.0f ? Scale(a, 1.0f / length) : a;
}
float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

float PathLength(const Array<vec3_t>& path) {
    float length = 0.0f;
    for (int i = 1; i < path.Count(); i++) length += Length(Sub(path[i], path[i - 1]));
    return length;
}

vec3_t PositionOf(const SOActor* actor) { return GetStagePosition(actor); }

// The tag's registered id, or 0 when no actor can carry it yet.
int32_t TagIdOrZero(const char* name) {
    const int id = TagRegistry::FindTagId(name);
    return id > 0 ? id : 0;
}

bool IsWall(const SOActor* actor) { return actor && actor->HasActorFlag(ACTOR_FLAG_WALL); }

// Alive in play and not an editor-only helper.
bool IsShown(const SOActor* actor) {
    return actor->HasActorFlag(ACTOR_FLAG_ALIVE) && !actor->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR);
}

SOCamera* CameraOf(Stage* stage) { return stage->active_camera ? stage->active_camera : stage->base_camera; }

// Whether the player's way to the point on the reach roadmap is surely longer than the reach
// bound, without a search: the point lies further than the bound (with room for the rounding of
// the lengths' sums) and a mover of the player's size may stand there. A path then ends at the
// point itself, whether straight or around, so it is no shorter than the distance.
bool IsBeyondReach(SOActor* player, const vec3_t& point) {
    if (!(Length(Sub(point, PositionOf(player))) * 0.999f > GloomkinModuleWallCuller::kReachableDistance)) return false;
    Roadmap* roadmap = player->stage && player->stage->roadmaps ? player->stage->roadmaps->FindRoadmap(kReachRoadmap)
                                                                : nullptr;
    if (!roadmap) return false;
    RoadmapNodeData data;
    data.position[0] = point.x;
    data.position[1] = point.y;
    data.position[2] = point.z;
    return roadmap->IsPositionValidAt(data, 0, 0, nullptr, player->collider_bounds.radius_xy, roadmap->height_offset);
}

}  // namespace

GloomkinModuleWallCuller::GloomkinModuleWallCuller(GloomkinGame* owner) : game(owner) {
    faded_walls.shrink = true;
}

GloomkinGame& GloomkinModuleWallCuller::Game() const { return game ? *game : GloomkinGame::Instance(); }

void GloomkinModuleWallCuller::OnStageLoaded(Stage* stage) {
    walls.Clear();
    for (int i = 0; stage && i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!IsWall(actor)) continue;
        StageObjectHandle handle;
        handle.Set(actor);
        walls.Add(handle);
    }
    interval = kInterval;
}

void GloomkinModuleWallCuller::OnActorPlaced(SOActor* actor) {
    if (IsWall(actor)) actor->wall_cull_alpha = 1.0f;
}

void GloomkinModuleWallCuller::SetEnabled(bool on) {
    enabled = on;
    if (on) return;
    for (const StageObjectHandle& handle : walls) {
        if (SOActor* wall = GetActor(handle)) wall->wall_cull_alpha = 1.0f;
    }
}

void GloomkinModuleWallCuller::OnStageUpdated(Stage* stage, float dt) {
    timer += dt;
    if (timer < interval) return;
    for (FadedWall& entry : faded_walls) entry.hit = false;
    if (enabled && stage) FindBlockingWalls(stage);
    StepFades();
    WriteVisibility();
    timer = 0.0f;
}

void GloomkinModuleWallCuller::StepFades() {
    const float step = kFadeSpeed * timer;
    for (int i = faded_walls.Count() - 1; i >= 0; i--) {
        FadedWall& entry = faded_walls[i];
        entry.fade = Clamp01(entry.hit ? entry.fade + step : entry.fade - step);
        if (entry.fade <= 0.0f) faded_walls.RemoveAt(i);
    }
}

void GloomkinModuleWallCuller::WriteVisibility() {
    for (const StageObjectHandle& handle : walls) {
        if (SOActor* wall = GetActor(handle)) wall->wall_cull_alpha = 1.0f;
    }
    if (!enabled) return;
    for (const FadedWall& entry : faded_walls) {
        if (SOActor* wall = GetActor(entry.wall)) {
            wall->wall_cull_alpha = Clamp01((1.0f - entry.fade) * kVisibilityScale);
        }
    }
}

void GloomkinModuleWallCuller::MarkWall(SOActor* wall) {
    for (FadedWall& entry : faded_walls) {
        if (RefersTo(entry.wall, wall)) {
            entry.hit = true;
            return;
        }
    }
    FadedWall entry;
    entry.wall.Set(wall);
    entry.hit = true;
    faded_walls.Add(entry);
}

void GloomkinModuleWallCuller::FadeWallsToward(Stage* stage, const vec3_t& point) {
    SOCamera* camera = stage ? CameraOf(stage) : nullptr;
    if (!camera || !stage->query_service) return;
    const vec3_t eye = camera->GetPosition();
    const vec3_t u = Normalized(Sub(eye, point));
    const float point_distance = LengthSquared(Sub(point, eye));
    const float radius = kWallSearchRadius;
    const uint32_t flags = ACTOR_FLAG_WALL;
    ActorResultArray* found = stage->query_service->QueryActorsWithFlagsInRadius(point, radius, flags, false);
    for (int32_t i = 0; found && i < found->count; i++) {
        SOActor* wall = found->items[i];
        if (!wall) continue;
        const vec3_t at = PositionOf(wall);
        const vec3_t v = Normalized(Sub(at, point));
        if (u.x * v.x + u.y * v.y >= kMinCosine && LengthSquared(Sub(at, eye)) < point_distance) MarkWall(wall);
    }
    if (found) stage->query_service->ReleaseActorResultArray(found);
}

void GloomkinModuleWallCuller::FindBlockingWalls(Stage* stage) {
    CollectWatchedActors(stage);
    Array<SOActor*> players;
    ClearPlayersPaths(stage, &players);
    for (int i = watched_actors.Count() - 1; i >= 0; i--) {
        SOActor* actor = GetActor(watched_actors[i]);
        if (!actor) continue;
        if (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT && IsWatchedUnitSkipped(actor, players)) continue;
        ClearAroundActor(stage, actor);
        ClearAheadOfActor(stage, actor);
    }
}

void GloomkinModuleWallCuller::CollectWatchedActors(Stage* stage) {
    watched_actors.Clear();
    Array<SOActor*> listed;
    for (const int32_t kind : {ACTOR_KIND_UNIT, ACTOR_KIND_PROJECTILE}) {
        GloomkinGame::GetActorsOfKind(stage, kind, &listed);
        for (SOActor* actor : listed) {
            if (!IsShown(actor)) continue;
            StageObjectHandle handle;
            handle.Set(actor);
            watched_actors.Add(handle);
        }
    }
    // Actors of the other kinds join when their type is tagged; with the tag unknown none is.
    const int32_t important = TagIdOrZero("WALLCULLER_IMPORTANT");
    for (int i = 0; important && i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!actor || !actor->GetActorType() || !IsShown(actor)) continue;
        const int32_t kind = SOActor::GetActorKind(actor);
        if (kind == ACTOR_KIND_UNIT || kind == ACTOR_KIND_PROJECTILE) continue;
        if (!actor->GetActorType()->tags.HasTag(important)) continue;
        StageObjectHandle handle;
        handle.Set(actor);
        watched_actors.Add(handle);
    }
}

void GloomkinModuleWallCuller::ClearPlayersPaths(Stage* stage, Array<SOActor*>* players) {
    GloomkinGame& owner = Game();
    Array<vec3_t> points;
    for (int slot = 0; slot < owner.players.count; slot++) {
        SOActor* player = owner.players.GetLivingPlayer(slot);
        if (!player) continue;
        players->Add(player);
        if (!owner.services.get_player_path_points) continue;
        owner.services.get_player_path_points(player, &points);
        for (const vec3_t& point : points) FadeWallsToward(stage, vec3_t{point.x, point.y, 0.0f});
    }
}

bool GloomkinModuleWallCuller::IsWatchedUnitSkipped(SOActor* unit, const Array<SOActor*>& players) const {
    if (unit->tags.ContainsTag("REVENGE_TARGET")) return false;
    const UnitAIState* state = SOActor::GetUnitAIState(unit);
    if (state && (state->flags & UNIT_STATE_AGGRO)) return false;
    const vec3_t target = PositionOf(unit);
    Array<vec3_t> path;
    for (SOActor* player : players) {
        if (IsBeyondReach(player, target)) return true;
        if (!FindPathOnRoadmap(kReachRoadmap, player, target, &path, kReachableDistance)) return true;
        // A straight way is found whatever its length: the bound is kept here too.
        if (PathLength(path) > kReachableDistance) return true;
    }
    return false;
}

void GloomkinModuleWallCuller::ClearAroundActor(Stage* stage, SOActor* actor) {
    const vec3_t at = PositionOf(actor);
    FadeWallsToward(stage, at);
    const float radius = actor->collider_bounds.radius_xy;
    if (radius <= kLargeRadius) return;
    FadeWallsToward(stage, vec3_t{at.x + radius, at.y, at.z});
    FadeWallsToward(stage, vec3_t{at.x, at.y + radius, at.z});
}

void GloomkinModuleWallCuller::ClearAheadOfActor(Stage* stage, SOActor* actor) {
    if (actor->HasActorFlag(ACTOR_FLAG_STATIC) || !stage->query_service) return;
    const vec3_t velocity = {actor->linear_velocity[0], actor->linear_velocity[1], actor->linear_velocity[2]};
    const float speed = Length(velocity);
    // A non-finite speed would never end the walk below.
    if (!(speed >= 1.0f) || !std::isfinite(speed)) return;
    const vec3_t from = PositionOf(actor);
    const float contact = NearestContactDistance(stage, actor, from, Add(from, Scale(velocity, kLookAheadSeconds)));
    const float reach = contact < FLT_MAX ? contact - kContactMargin : kLookAheadSeconds * speed;
    // An actor without a radius would step nowhere and never reach the end.
    const float step = kLookAheadStepRadii * actor->collider_bounds.radius_xy;
    if (!(step > 0.0f)) return;
    const vec3_t direction = Scale(velocity, 1.0f / speed);
    for (float travelled = step; travelled < reach; travelled += step) {
        FadeWallsToward(stage, Add(from, Scale(direction, travelled)));
    }
}

float GloomkinModuleWallCuller::NearestContactDistance(Stage* stage, SOActor* actor, const vec3_t& from,
                                                       const vec3_t& to) const {
    const float radius = actor->collider_bounds.radius_xy;
    const uint32_t flags = ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID;
    float nearest = FLT_MAX;
    ActorResultArray* found = stage->query_service->QueryActorsAlongSegment(from, to, radius, flags);
    for (int32_t i = 0; found && stage->collision_detection && i < found->count; i++) {
        SOActor* other = found->items[i];
        BulletCollisionDetection::SweepResult sweep;
        if (!other || other == actor) continue;
        if (!stage->collision_detection->SweepActorAgainstActor(actor, from, to, other, &sweep, 0.0f)) continue;
        const vec3_t contact = {sweep.point[0], sweep.point[1], sweep.point[2]};
        const float distance = Length(Sub(contact, from));
        if (distance < nearest) nearest = distance;
    }
    if (found) stage->query_service->ReleaseActorResultArray(found);
    return nearest;
}
