// Ground queries of the stage by position: the cell under a point, its heights, normals and
// the temperature its ground tiles give.
#include <cmath>

#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"

namespace {

const float kMissingGround = 10000.0f;

// Rounds half away from zero, divides by the cell size toward zero and clamps to the grid.
// Inside the grid the rounding and the division are done on integers: the coordinate rounds
// to an integer below the grid's end, whose quotient by the cell size a float division and
// truncation give exactly, so the index is theirs.
int32_t CellIndex(float coordinate, int32_t cells) {
    if (!(coordinate > -59.5f)) return 0;  // rounds below -59, and NaN
    // From here on it rounds to the grid's end or past it.
    if (coordinate >= static_cast<float>(cells) * kStageCellSize - 0.5f) return cells > 0 ? cells - 1 : 0;
    int32_t rounded = static_cast<int32_t>(coordinate);              // toward zero
    const float rest = coordinate - static_cast<float>(rounded);  // exact
    if (rest >= 0.5f) rounded++;
    if (rest <= -0.5f) rounded--;
    return rounded < 0 ? 0 : rounded / kStageCellSize;
}

}  // namespace

// Beside the position lookups, which end in it: they find the cell without a call.
StageCell* Stage::GetCell(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || chunk_width <= 0 || chunk_height <= 0) return nullptr;
    const int32_t index = x / chunk_width + (y / chunk_height) * chunks_x;
    if (!chunks || index < 0 || index >= chunks_x * chunks_y) return nullptr;  // as GetChunk finds none
    StageChunk* chunk = &chunks[index];
    // The chunk's own lookup, whose bounds test is done here first: only a cell outside the
    // chunk goes through it (and its warning).
    const int32_t cx = x % chunk_width, cy = y % chunk_height;
    if (cx < chunk->width && cy < chunk->height) return chunk->cells ? &chunk->cells[cy * chunk->width + cx] : nullptr;
    return chunk->GetCellWithRelativeCoordinates(cx, cy);
}

StageCell* Stage::GetCellByCoordinates(float x, float y) const {
    if (width <= 0 || height <= 0) return nullptr;
    return GetCell(CellIndex(x, width), CellIndex(y, height));
}

float Stage::GetGroundZInCell(const StageCell* cell, const vec3_t& position, float default_z) {
    return cell && cell->tile_type ? cell->GetHeightAt(position.x, position.y) : default_z;
}

float Stage::GetGroundZAtPosition(const vec3_t& position, float default_z) const {
    return GetGroundZInCell(GetCellByCoordinates(position.x, position.y), position, default_z);
}

float Stage::GetTerrainHeightAtPosition(const vec3_t& position, float default_z) const {
    const StageCell* cell = GetCellByCoordinates(position.x, position.y);
    return cell ? cell->GetHeightAt(position.x, position.y) : default_z;
}

vec3_t Stage::GetGroundNormalAtPosition(const vec3_t& position) const {
    return GetGroundNormalInCell(GetCellByCoordinates(position.x, position.y), position);
}

vec3_t Stage::GetGroundNormalInCell(const StageCell* cell, const vec3_t& position) {
    vec3_t normal = {0.0f, 0.0f, -1.0f};
    if (cell && cell->tile_type) {
        float n[3];
        cell->GetNormalAt(position.x, position.y, n);
        normal = {n[0], n[1], n[2]};
    }
    return normal;
}

vec3_t Stage::GetGroundPointUnderObject(StageObject* object) const {
    vec3_t point = {0.0f, 0.0f, kMissingGround};
    if (!object) return point;
    point.x = object->transform.stage_position[0];
    point.y = object->transform.stage_position[1];
    // An actor whose type chooses a bone for its shadow stands where that bone is.
    vec3_t bone;
    if (object->type == SO_TYPE_ACTOR && static_cast<StageActor*>(object)->GetShadowBonePosition(&bone)) {
        point.x = bone.x;
        point.y = bone.y;
    }
    const StageCell* cell = GetCellByCoordinates(point.x, point.y);
    point.z = cell ? cell->GetHeightAt(point.x, point.y) : kMissingGround;
    return point;
}

float Stage::GetCellHeight(int32_t cell_x, int32_t cell_y) const {
    if (width <= 0 || height <= 0) return 0.0f;
    cell_x = cell_x < 0 ? 0 : (cell_x >= width ? width - 1 : cell_x);
    cell_y = cell_y < 0 ? 0 : (cell_y >= height ? height - 1 : cell_y);
    const StageCell* cell = GetCell(cell_x, cell_y);
    return cell ? cell->vertices[0].z : 0.0f;
}

float Stage::GetTemperatureModifierAtPosition(const vec3_t& position, float radius) const {
    if (radius < 30.0f) {
        const StageCell* cell = GetCellByCoordinates(position.x, position.y);
        return cell && cell->tile_type ? cell->tile_type->temperature_modifier : 0.0f;
    }
    const float step = std::ceil(radius / kStageCellSize) * 27.0f;
    float total = 0.0f, weights = 0.0f;
    for (float y = position.y - radius + step; y < position.y + radius - step + 1.0f; y += step) {
        for (float x = position.x - radius + step; x < position.x + radius - step + 1.0f; x += step) {
            const float dx = x - position.x, dy = y - position.y;
            const float weight = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
            if (weight <= 0.0f) continue;
            const StageCell* cell = GetCellByCoordinates(x, y);
            total += weight * (cell && cell->tile_type ? cell->tile_type->temperature_modifier : 0.0f);
            weights += weight;
        }
    }
    return weights > 0.0f ? total / weights : 0.0f;
}
