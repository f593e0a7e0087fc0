// Ground editing: ground tiles and cell heights, the radial height brushes (adjust, smoothen,
// set), vertex colour painting and welding, and the upkeep after every change: chunks and
// terrain marked for rebuilding, decals laid onto the changed ground again, normals recomputed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_query_candidates.h"

namespace {

const float kMissingGround = 10000.0f;
const float kCoincidentDistance = 10.0f;

float XYDistance(const StageCellVertex& v, const vec3_t& p) {
    const float dx = v.x - p.x, dy = v.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Brush weight: 1 at the centre falling to 0 at the radius.
float BrushWeight(const StageCellVertex& v, const vec3_t& p, float radius) {
    if (!(radius > 0.0f)) return 0.0f;
    const float w = 1.0f - XYDistance(v, p) / radius;
    return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}

// A coordinate in units to a cell index: truncated toward zero, clamped into 0..cells - 1.
// Clamping happens in floating point so no radius can overflow the conversion.
int32_t ClampedCell(float units, int32_t cells) {
    const float cell = std::trunc(units / kStageCellSize);
    if (!(cell > 0.0f)) return 0;
    if (cell >= static_cast<float>(cells - 1)) return cells - 1;
    return static_cast<int32_t>(cell);
}

bool CellsLoaded(const Stage* stage, int32_t x, int32_t y) {
    return !stage->IsCellOutsideStage(x, y) && stage->GetCell(x, y) != nullptr;
}

}  // namespace

void Stage::SetGroundTile(int32_t cell_x, int32_t cell_y, GroundTileType* type, float angle, float scale,
                          const float* colour) {
    if (!CellsLoaded(this, cell_x, cell_y)) return;
    StageCell* cell = GetCell(cell_x, cell_y);
    cell->tile_type = type;
    cell->tile_angle = angle;
    cell->tile_scale = scale;
    if (colour) std::copy(colour, colour + 4, cell->colour);
    MarkCellChanged(cell_x, cell_y);
}

void Stage::MarkCellChanged(int32_t cell_x, int32_t cell_y) {
    if (!CellsLoaded(this, cell_x, cell_y)) return;
    if (StageChunk* chunk = GetChunkAtPosition((cell_x + 0.5f) * kStageCellSize, (cell_y + 0.5f) * kStageCellSize)) {
        chunk->MarkDirty(CHUNK_DIRTY_DECALS);
    }
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            const vec3_t centre = {(cell_x + dx + 0.5f) * kStageCellSize, (cell_y + dy + 0.5f) * kStageCellSize, 0.0f};
            MarkTerrainDirtyAtPosition(centre, 0xD);
        }
    }
}

void Stage::MarkTerrainDirtyAtPosition(const vec3_t& position, uint32_t bits) {
    // The terrain chunks under the position take the bits.
    if (!chunks || bits == 0) return;
    if (StageChunk* chunk = GetChunkAtPosition(position.x, position.y)) {
        chunk->MarkTerrainDirtyAtPosition(position.x, position.y, bits);
    }
}

void Stage::SetGroundTileZ(int32_t cell_x, int32_t cell_y, float z) {
    if (!CellsLoaded(this, cell_x, cell_y)) return;
    StageCell* cell = GetCell(cell_x, cell_y);
    cell->SetHeight(z);
    const vec3_t centre = {(cell_x + 0.5f) * kStageCellSize, (cell_y + 0.5f) * kStageCellSize, z};
    RelayDecalsAround(centre, 60.0f);
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            const int32_t x = std::max(0, std::min(width - 1, cell_x + dx));
            const int32_t y = std::max(0, std::min(height - 1, cell_y + dy));
            if (StageCell* around = GetCell(x, y)) around->UpdateFlags();
            MarkCellChanged(cell_x + dx, cell_y + dy);
        }
    }
    RecomputeGroundNormalsAround(centre, 120.0f);
}

void Stage::RelayDecalsAround(const vec3_t& point, float radius) {
    float box[6];
    SegmentBox(point, point, radius, box);
    for (StageObject* object : QueryStageObjectsInBox(this, 1u << SO_TYPE_DECAL, box)) {
        if (!object || object->type != SO_TYPE_DECAL) continue;
        const float dx = object->transform.stage_position[0] - point.x;
        const float dy = object->transform.stage_position[1] - point.y;
        const float dz = object->transform.stage_position[2] - point.z;
        if (dx * dx + dy * dy + dz * dz > (radius + object->bounds[3]) * (radius + object->bounds[3])) continue;
        SODecal* decal = static_cast<SODecal*>(object);
        // Only decals lying on the ground follow it.
        if (decal->GetParent() && !decal->ground_following) continue;
        const float* p = decal->transform.stage_position;
        const float position[3] = {p[0], p[1], GetGroundZAtPosition(vec3_t{p[0], p[1], p[2]}, p[2])};
        decal->PlaceOnGround(position, decal->color, decal->lit != 0, decal->transform.GetStageAngle(),
                             decal->transform.GetStageScale());
        MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], 0.0f}, 4);
    }
}

void Stage::RelayDecalsAroundGround(const vec3_t& position, float radius) {
    vec3_t point = position;
    point.z = GetGroundZAtPosition(position, kMissingGround);
    RelayDecalsAround(point, radius);
}

Array<StageCell*> Stage::CollectGroundCells(const vec3_t& position, float radius) const {
    Array<StageCell*> cells;
    if (width <= 0 || height <= 0 || !chunks) return cells;
    const int32_t x0 = ClampedCell(position.x - radius, width), x1 = ClampedCell(position.x + radius, width);
    const int32_t y0 = ClampedCell(position.y - radius, height), y1 = ClampedCell(position.y + radius, height);
    if (x1 < x0 || y1 < y0) return cells;
    // Room for the clamped range only, however large the radius.
    cells.SetCapacity((x1 - x0 + 1) * (y1 - y0 + 1));
    for (int32_t y = y0; y <= y1; y++) {
        for (int32_t x = x0; x <= x1; x++) {
            StageCell* cell = GetCell(x, y);
            if (cell && cell->present) cells.Add(cell);
        }
    }
    return cells;
}

Array<StageCellVertex*> Stage::FindCoincidentVertices(const vec3_t& point) const {
    Array<StageCellVertex*> vertices;
    for (StageCell* cell : CollectGroundCells(point, 60.0f)) {
        for (StageCellVertex& v : cell->vertices) {
            if (XYDistance(v, point) <= kCoincidentDistance) vertices.Add(&v);
        }
    }
    return vertices;
}

float Stage::GetAverageGroundHeight(const vec3_t& position, float radius) const {
    float total = 0.0f;
    int count = 0;
    for (StageCell* cell : CollectGroundCells(position, radius)) {
        for (const StageCellVertex& v : cell->vertices) {
            if (XYDistance(v, position) <= radius) total += v.z, count++;
        }
    }
    return count ? total / count : 0.0f;
}

namespace {

// The relaying, collecting and normals that follow a height brush.
void FinishHeightBrush(Stage* stage, const vec3_t& position, float radius) {
    stage->RelayDecalsAroundGround(position, radius);
    stage->RecomputeGroundNormals(stage->CollectGroundCells(position, radius));
}

}  // namespace

void Stage::AdjustGroundHeightAtPosition(const vec3_t& position, float radius, float adjustment) {
    for (StageCell* cell : CollectGroundCells(position, radius)) {
        bool changed = false;
        for (StageCellVertex& v : cell->vertices) {
            const float w = BrushWeight(v, position, radius);
            if (w <= 0.0f) continue;
            v.z += w * adjustment;
            changed = true;
        }
        if (!changed) continue;
        // The flat flag decides how heights are read: it must be current before the decals
        // are laid onto the new ground.
        cell->UpdateFlags();
        MarkCellChanged(cell);
    }
    FinishHeightBrush(this, position, radius);
}

void Stage::SmoothenGroundHeightAtPosition(const vec3_t& position, float radius, float factor) {
    const float target = GetAverageGroundHeight(position, radius);
    for (StageCell* cell : CollectGroundCells(position, radius)) {
        bool changed = false;
        for (StageCellVertex& v : cell->vertices) {
            const float w = BrushWeight(v, position, radius);
            if (w <= 0.0f) continue;
            const float e = std::max(0.0f, std::min(1.0f, w * factor));
            v.z = target * e + (1.0f - e) * v.z;
            changed = true;
        }
        if (!changed) continue;
        // The flat flag decides how heights are read: it must be current before the decals
        // are laid onto the new ground.
        cell->UpdateFlags();
        MarkCellChanged(cell);
    }
    FinishHeightBrush(this, position, radius);
}

void Stage::SetGroundHeightAtPosition(const vec3_t& position, float radius, float z) {
    for (StageCell* cell : CollectGroundCells(position, radius)) {
        for (StageCellVertex& v : cell->vertices) {
            if (XYDistance(v, position) <= radius) v.z = z;
        }
        cell->UpdateFlags();
        MarkCellChanged(cell);
    }
    FinishHeightBrush(this, position, radius);
}

void Stage::PaintGroundVertexColorAtPosition(const vec3_t& position, const float* colour, float radius) {
    if (!colour) return;
    const uint32_t packed = PackCellColour(colour[0], colour[1], colour[2], colour[3]);
    Array<StageCell*> cells = CollectGroundCells(position, radius);
    for (StageCell* cell : cells) {
        for (StageCellVertex& v : cell->vertices) {
            if (XYDistance(v, position) <= radius) v.colour = packed;
        }
        MarkCellChanged(cell);
    }
    RecomputeGroundNormals(cells);
}

void Stage::RecomputeGroundNormals(const Array<StageCell*>& cells) {
    for (StageCell* cell : cells) {
        for (int i = 0; i < 9; i++) {
            StageCellVertex& v = cell->vertices[i];
            const vec3_t at = {v.x, v.y, v.z};
            bool seam = false;
            for (StageCellVertex* other : FindCoincidentVertices(at)) {
                if (std::fabs(other->z - v.z) > 0.001f) seam = true;
            }
            float n[3];
            if (seam) {
                // A step between neighbouring cells: the cell's own shape decides.
                cell->ComputeVertexNormal(i % 3, i / 3, n);
            } else {
                auto sample = [&](float x, float y) {
                    const float z = GetGroundZAtPosition(vec3_t{x, y, 0.0f}, kMissingGround);
                    // A cliff sample would tilt the normal over the edge: keep it level.
                    return std::fabs(z - v.z) > 30.0f ? v.z : z;
                };
                n[0] = sample(v.x + 15, v.y) - sample(v.x - 15, v.y);
                n[1] = sample(v.x, v.y + 15) - sample(v.x, v.y - 15);
                n[2] = -30.0f;
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (float& c : n) c /= length;
            }
            v.normal_x = n[0], v.normal_y = n[1], v.normal_z = n[2];
        }
        cell->UpdateFlags();
        MarkCellChanged(cell);
    }
}

void Stage::RecomputeGroundNormalsAround(const vec3_t& point, float radius) {
    RecomputeGroundNormals(CollectGroundCells(point, radius));
}

void Stage::WeldGroundVerticesOfCell(int32_t cell_x, int32_t cell_y) {
    if (!CellsLoaded(this, cell_x, cell_y)) return;
    StageCell* cell = GetCell(cell_x, cell_y);
    for (const StageCellVertex& v : cell->vertices) {
        for (StageCellVertex* other : FindCoincidentVertices(vec3_t{v.x, v.y, v.z})) other->z = v.z;
    }
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            if (!CellsLoaded(this, cell_x + dx, cell_y + dy)) continue;
            GetCell(cell_x + dx, cell_y + dy)->UpdateFlags();
            MarkCellChanged(cell_x + dx, cell_y + dy);
        }
    }
}

StageCellVertex* Stage::FindGroundVertexNear(const vec3_t& position) {
    for (StageCell* cell : CollectGroundCells(position, 60.0f)) {
        for (StageCellVertex& v : cell->vertices) {
            if (XYDistance(v, position) <= 30.0f) return &v;
        }
    }
    return nullptr;
}
