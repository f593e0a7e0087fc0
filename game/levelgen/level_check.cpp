// The check of a generated level: its features, its start, its exits and a walk over its cells.
#include "game/levelgen/level_check.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/array.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/collider_model.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/prefab_placer.h"

namespace {

constexpr float kCell = 60.0f;

bool IsLiving(const StageObject* object) { return object && object->serial != 0; }

bool TypeNameContains(const SOActor* actor, const char* part) {
    const ActorType* type = actor->GetActorType();
    return type && strstr(type->GetFileName(), part) != nullptr;
}

bool IsExit(const SOActor* actor) { return actor->tags.ContainsTag("EXIT"); }

// The objects a player walks to for a feature: the exits, the healing statues, the chests,
// weapon racks, fallen heroes' perks and sacrifice altars.
bool IsFeatureObject(const SOActor* actor) {
    if (IsExit(actor) || actor->tags.ContainsTag("HEALING_STATUE")) return true;
    const ActorType* type = actor->GetActorType();
    if (type && type->tags.ContainsTag("HEALING_STATUE")) return true;
    for (const char* part : {"weapon-rack.xml", "chest-treasure.xml", "perk-skeleton.xml", "sacrifice-altar.xml"}) {
        if (TypeNameContains(actor, part)) return true;
    }
    return false;
}

// What stands in a player's way: walls, and solid objects that stay where they are (a door
// opens, and the feature objects are walked up to, not through).
bool IsObstacle(const SOActor* actor) {
    if (actor->HasActorFlag(ACTOR_FLAG_WALL)) return true;
    if (!actor->HasActorFlag(ACTOR_FLAG_SOLID) || !actor->HasActorFlag(ACTOR_FLAG_STATIC)) return false;
    if (actor->HasActorFlag(ACTOR_FLAG_DOOR) || actor->interactions.Count() > 0) return false;
    return !IsFeatureObject(actor);
}

// How far from its middle an object surely keeps a player out: a box's half width (not its
// corners' circle, which would close the cells beside a wall wider than its cell), else the
// collider's radius, else the object's bounds.
float InnerRadius(const SOActor* actor) {
    const ColliderModel* collider = actor->collider_bounds.collider;
    if (collider && collider->type == ColliderModel::TYPE_BOX) return 0.5f * std::fmin(collider->size[0], collider->size[1]);
    if (collider && actor->collider_bounds.radius_xy > 0.0f) return actor->collider_bounds.radius_xy;
    return actor->bounds[3];
}

// Not the features the enemy step places after the check (the boss, the revenge target and
// the bloodstones it carries): another seed does not change whether it finds their enemies.
bool IsCheckedFeature(int32_t feature) {
    return feature != TIP_TYPE_BOSS && feature != TIP_TYPE_REVENGE_TARGET && feature != TIP_TYPE_BLOOD_STONES;
}

// The walkable cells of the stage: ground under them and no obstacle over their middle.
class CellWalk {
public:
    explicit CellWalk(Stage* stage) : width_(stage->width), height_(stage->height) {
        open_.assign(static_cast<size_t>(width_ * height_), 0);
        reached_.assign(static_cast<size_t>(width_ * height_), 0);
        for (int32_t y = 0; y < height_; y++) {
            for (int32_t x = 0; x < width_; x++) {
                const StageCell* cell = stage->GetCell(x, y);
                open_[static_cast<size_t>(y * width_ + x)] = cell && cell->tile_type ? 1 : 0;
            }
        }
        for (int i = 0; i < stage->GetNumActors(); i++) {
            const SOActor* actor = stage->GetActorByIndex(i);
            if (IsLiving(actor) && IsObstacle(actor)) Close(actor);
        }
    }

    // Every open cell reached on foot from the cell of the position.
    void WalkFrom(float x, float y) {
        Array<int32_t> queue;
        const int32_t first = IndexAt(x, y);
        if (first < 0 || !open_[first]) return;
        reached_[first] = 1;
        queue.Add(first);
        for (int head = 0; head < queue.Count(); head++) {
            const int32_t cx = queue[head] % width_, cy = queue[head] / width_;
            const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : steps) {
                const int32_t nx = cx + step[0], ny = cy + step[1];
                if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                const int32_t at = ny * width_ + nx;
                if (!open_[at] || reached_[at]) continue;
                reached_[at] = 1;
                queue.Add(at);
            }
        }
    }

    // The cell of the position or one beside it was reached: an object is walked up to.
    bool IsReachedNear(float x, float y) const {
        const int32_t at = IndexAt(x, y);
        if (at < 0) return false;
        const int32_t cx = at % width_, cy = at / width_;
        const int32_t around[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : around) {
            const int32_t nx = cx + step[0], ny = cy + step[1];
            if (nx >= 0 && ny >= 0 && nx < width_ && ny < height_ && reached_[ny * width_ + nx]) return true;
        }
        return false;
    }

private:
    int32_t IndexAt(float x, float y) const {
        const int32_t cx = static_cast<int32_t>(std::floor(x / kCell));
        const int32_t cy = static_cast<int32_t>(std::floor(y / kCell));
        if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) return -1;
        return cy * width_ + cx;
    }

    // The cells whose middle the obstacle covers, and always its own.
    void Close(const SOActor* actor) {
        const float* p = actor->transform.stage_position;
        if (p[2] < -30.0f || p[2] > 30.0f) return;
        const int32_t own = IndexAt(p[0], p[1]);
        const float radius = InnerRadius(actor);
        if (own < 0) return;
        const int32_t cx = own % width_, cy = own / width_;
        const float cx_mid = (static_cast<float>(cx) + 0.5f) * kCell, cy_mid = (static_cast<float>(cy) + 0.5f) * kCell;
        // A small object off the middle of its cell leaves room to pass.
        if (std::hypot(p[0] - cx_mid, p[1] - cy_mid) < radius || actor->HasActorFlag(ACTOR_FLAG_WALL)) open_[own] = 0;
        const int32_t reach = static_cast<int32_t>(std::ceil(radius / kCell));
        for (int32_t dy = -reach; dy <= reach; dy++) {
            for (int32_t dx = -reach; dx <= reach; dx++) {
                const int32_t nx = cx + dx, ny = cy + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                const float mx = (static_cast<float>(nx) + 0.5f) * kCell, my = (static_cast<float>(ny) + 0.5f) * kCell;
                if (std::hypot(p[0] - mx, p[1] - my) < radius) open_[ny * width_ + nx] = 0;
            }
        }
    }

    int32_t width_, height_;
    std::vector<uint8_t> open_;
    std::vector<uint8_t> reached_;
};

}  // namespace

String CheckGeneratedLevel(Stage* stage, const LevelInstructions& level) {
    String problems;
    if (!stage) return String("no stage");
    for (int32_t feature : level.required_features) {
        if (IsCheckedFeature(feature)) problems.AppendFormat("missing %s; ", GetPrefabTypeName(feature));
    }

    const StageObject* start = nullptr;
    Array<const StageObject*> other_starts;
    for (int i = 0; i < stage->GetStageObjectCount(SO_TYPE_MARKER); i++) {
        const StageObject* marker = stage->GetStageObject(SO_TYPE_MARKER, i);
        if (!IsLiving(marker) || strncmp(marker->GetId(), "player_marker", 13) != 0) continue;
        if (!start) start = marker;
        else other_starts.Add(marker);
    }
    if (!start) problems.AppendFormat("no player start; ");

    Array<const SOActor*> targets;
    int32_t exits = 0;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        const SOActor* actor = stage->GetActorByIndex(i);
        if (!IsLiving(actor) || !IsFeatureObject(actor)) continue;
        targets.Add(actor);
        exits += IsExit(actor) ? 1 : 0;
    }
    if (exits == 0) problems.AppendFormat("no exit; ");
    if (!start) return problems;

    CellWalk walk(stage);
    walk.WalkFrom(start->transform.stage_position[0], start->transform.stage_position[1]);
    for (const StageObject* other : other_starts) {
        const float* p = other->transform.stage_position;
        if (!walk.IsReachedNear(p[0], p[1])) {
            problems.AppendFormat("start %s at %.0f,%.0f apart; ", other->GetId(), static_cast<double>(p[0]),
                                  static_cast<double>(p[1]));
            break;
        }
    }
    for (const SOActor* target : targets) {
        const float* p = target->transform.stage_position;
        if (walk.IsReachedNear(p[0], p[1])) continue;
        const ActorType* type = target->GetActorType();
        problems.AppendFormat("unreached %s at %.0f,%.0f; ", type ? type->GetFileName() : "actor",
                              static_cast<double>(p[0]), static_cast<double>(p[1]));
    }
    return problems;
}
