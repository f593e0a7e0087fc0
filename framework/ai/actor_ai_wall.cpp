#include "framework/ai/actor_ai_wall.h"

#include <cmath>

#include "engine/core/dr_api.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

namespace {

const float kPi = 3.14159265358979f;

// The four neighbours, in retiling order.
const int32_t kDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

int32_t Nearest(float value) { return static_cast<int32_t>(std::lround(value)); }

// The angle through the 16-bit circle, wrapped into (-pi, pi].
float Quantized(float angle) {
    const int32_t units = static_cast<int32_t>(angle * 65536.0f / (2.0f * kPi)) & 0xFFFF;
    float result = static_cast<float>(units) * 2.0f * kPi / 65536.0f;
    while (result > kPi) result -= 2.0f * kPi;
    while (result <= -kPi) result += 2.0f * kPi;
    return result;
}

bool AtSameHeight(const SOActor* actor, float z) { return std::fabs(actor->transform.stage_position[2] - z) < 1.0f; }

// The cell the actor's back points into: its cell plus the rounded direction of angle + pi/2.
void CellBehind(const SOActor* actor, int32_t cell_size, int32_t* x, int32_t* y) {
    const float theta = actor->transform.angles[2] + kPi * 0.5f;
    *x = ActorAIWall::CellOf(actor->transform.stage_position[0], cell_size) + Nearest(std::cos(theta));
    *y = ActorAIWall::CellOf(actor->transform.stage_position[1], cell_size) + Nearest(std::sin(theta));
}

// Deletes the lifeless caps centred on the cell at the height whose angle matches.
void DeleteCaps(Stage* stage, StageWallTileRegistry* tilesets, int32_t cell_size, int32_t x, int32_t y, float z,
                float angle) {
    for (SOActor* other : stage->QueryDeadWallTileActors(static_cast<float>(cell_size), x, y)) {
        if (!other || other->serial == 0 || !AtSameHeight(other, z)) continue;
        if (!tilesets->IsDestroyedCapType(other->actor_type)) continue;
        if (!ActorAIWall::AnglesMatch(other->transform.angles[2], angle)) continue;
        stage->DeleteStageObject(other);
    }
}

}  // namespace

String ActorAIWall::GetDescription() const {
    return String("Wall AI that retiles walls around it when it dies. Never thinks nor animates.");
}

int32_t ActorAIWall::CellOf(float position, int32_t cell_size) {
    return cell_size > 0 ? Nearest(position) / cell_size : 0;
}

bool ActorAIWall::AnglesMatch(float a, float b) {
    float difference = Quantized(a) - Quantized(b);
    while (difference > kPi) difference -= 2.0f * kPi;
    while (difference <= -kPi) difference += 2.0f * kPi;
    return std::fabs(difference) < 0.01f;
}

void ActorAIWall::OnAllocateActor(SOActor* actor) {
    ActorAIObstacle::OnAllocateActor(actor);
    actor->wall_link.Set(nullptr);
    actor->SetActorFlag(ACTOR_FLAG_WALL, true);
    actor->SetActorFlag(ACTOR_FLAG_STAYS_ON_GROUND, true);
}

void ActorAIWall::OnGameStart(SOActor* actor) {
    ActorAIObstacle::OnGameStart(actor);
    StageWallTileRegistry* tilesets = g_stage_wall_tile_registry;
    if (!tilesets || !tilesets->IsDestroyedCapType(actor->actor_type)) return;
    actor->attributes.hit_points = 0.0f;
    int32_t size = 0;
    String category;
    if (!tilesets->FindActorTypeTileset(actor->actor_type, &size, &category) || !actor->stage) return;
    int32_t x = 0, y = 0;
    CellBehind(actor, size, &x, &y);
    SOActor* wall = FindWallTileActorAtCell(actor->stage, static_cast<float>(size), x, y,
                                            actor->transform.stage_position[2], category.c_str());
    if (wall) actor->wall_link.Set(wall);
}

void ActorAIWall::OnDeathStart(SOActor* actor) {
    ActorAIObstacle::OnDeathStart(actor);
    actor->KeepAwake(1.0f);
    actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
    StageWallTileRegistry* tilesets = g_stage_wall_tile_registry;
    int32_t size = 0;
    String category;
    if (!tilesets || !tilesets->FindActorTypeTileset(actor->actor_type, &size, &category)) {
        if (dr && dr->DR_Log) {
            dr->DR_Log(2, "Actor type '%s' is not associated with any wall tile assembler.",
                       actor->actor_type ? actor->actor_type->display_name.c_str() : "");
        }
        return;
    }
    Stage* stage = actor->stage;
    if (!stage || tilesets->IsDestroyedCapType(actor->actor_type)) return;
    const float* position = actor->transform.stage_position;
    const int32_t cx = CellOf(position[0], size), cy = CellOf(position[1], size);
    const float z = position[2];
    const float theta = actor->transform.angles[2];
    for (const auto& direction : kDirections) {
        const int32_t nx = cx + direction[0], ny = cy + direction[1];
        const float phi = kPi - std::atan2(static_cast<float>(direction[0]), static_cast<float>(direction[1]));
        // The caps that faced the dying tile go.
        if (actor->HasActorFlag(ACTOR_FLAG_WALL_CAP)) {
            int32_t bx = 0, by = 0;
            CellBehind(actor, size, &bx, &by);
            DeleteCaps(stage, tilesets, size, bx, by, z, theta + kPi);
        } else {
            DeleteCaps(stage, tilesets, size, nx, ny, z, phi);
        }
        // The last qualifying living wall of the tileset next to the tile gets a cap.
        SOActor* neighbour = nullptr;
        for (SOActor* other : stage->QueryWallTileActors(static_cast<float>(size), nx, ny)) {
            if (!other || !AtSameHeight(other, z) || !other->HasActorFlag(ACTOR_FLAG_WALL)) continue;
            if (!tilesets->ActorTypeBelongsToCategory(other->actor_type, category.c_str())) continue;
            if (other->HasActorFlag(ACTOR_FLAG_WALL_CAP) && !AnglesMatch(other->transform.angles[2], phi)) continue;
            neighbour = other;
        }
        ActorType* cap_type = neighbour ? tilesets->PickDestroyedCap(actor->actor_type) : nullptr;
        if (!cap_type) continue;
        const float angle = -std::atan2(static_cast<float>(direction[0]), static_cast<float>(direction[1]));
        SOActor* cap = stage->CreateWallTileActor(static_cast<float>(size), cx, cy, z, cap_type, 1.0f, angle);
        if (!cap) continue;
        cap->SetActorFlag(ACTOR_FLAG_INDESTRUCTIBLE, true);
        cap->attributes.hit_points = 0.0f;
        cap->wall_link.Set(neighbour);
        // The stage's new-wall-tile notification has nothing to do in this program.
    }
}
