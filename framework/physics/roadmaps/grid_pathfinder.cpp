#include "framework/physics/roadmaps/grid_pathfinder.h"

#include <cfloat>
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/data/tags.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/stage.h"

namespace {

const Pathfinding::Layer kLayers[7] = {
    {60.0f, -10.0f, false}, {45.0f, -10.0f, false}, {19.5f, -10.0f, false}, {60.0f, -60.0f, true},
    {45.0f, -60.0f, true},  {19.5f, -60.0f, true},  {19.5f, -10.0f, false},
};
const int32_t kSpecialLayer = 6;
// Offsets tried when a node's corner is not clear, in the order they are tried.
const int kNudges[11] = {0, -3, 3, -6, 6, -9, 9, -12, 12, -15, 15};
// Link pass neighbours ahead of a cell: right in its row, then left, below and right in the next.
const int kForward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A float to int for cell arithmetic: NaN as 0, far values held well inside the int range.
int32_t ToCell(double v) {
    if (!(v == v)) return 0;
    if (v > 1.0e8) return 100000000;
    if (v < -1.0e8) return -100000000;
    return static_cast<int32_t>(v);
}

vec3_t NodePoint(const PathfindingCell* cell) { return vec3_t{cell->position[0], cell->position[1], 0.0f}; }

float DistanceSq(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// The entry of a's links for b, made when missing; null when a has no room.
int FindOrAddLink(PathfindingCell* a, PathfindingCell* b) {
    for (int i = 0; i < a->link_count; i++) {
        if (a->neighbours[i] == b) return i;
    }
    if (a->link_count >= 8) return -1;
    const int i = a->link_count++;
    a->neighbours[i] = b;
    a->masks[i] = 0;
    a->costs[i] = 0;
    return i;
}

void Grant(PathfindingCell* a, PathfindingCell* b, uint32_t bits, int32_t cost) {
    const int i = FindOrAddLink(a, b);
    if (i < 0) return;
    a->masks[i] |= bits;
    a->costs[i] = cost;
    a->layer_union |= bits;
}

}  // namespace

// ---- The edge validator. ----

namespace Pathfinding {

EdgeValidator::EdgeValidator() : low_height_tag(TagRegistry::GetTagById("LOW_HEIGHT")) {}

EdgeValidator::~EdgeValidator() = default;

bool EdgeValidator::IsEdgeClear(const vec3_t& from, const vec3_t& to, int32_t layer, float radius_override) {
    if (!stage) return true;
    const Layer l = GetLayer(layer);
    const uint32_t crossing = layer == GetSpecialLayer() ? 1u : 0u;
    const int32_t excluded = l.low_height ? low_height_tag : 0;
    const float radius = radius_override > 0.0f ? radius_override : l.radius;
    return stage->IsPathClearOfActors(from, to, crossing, nullptr, excluded, 0, radius, l.height_offset);
}

float EdgeValidator::GetEdgeCost(const vec3_t& from, const vec3_t& to, int32_t layer) {
    if (!stage) return 1.0f;
    const Layer l = GetLayer(layer);
    const bool special = layer == GetSpecialLayer();
    bool crossed = false;
    if (!stage->IsPathClearOfActors(from, to, special ? 1u : 0u, &crossed, l.low_height ? low_height_tag : 0, 0,
                                    l.radius, l.height_offset)) {
        return FLT_MAX;
    }
    return special && crossed ? 5.0f : 1.0f;
}

bool EdgeValidator::IsPointClear(const vec3_t& point, float radius) {
    if (!stage) return true;
    return stage->IsPathClearOfActors(point, point, 0, nullptr, 0, 0, radius, -10.0f);
}

int32_t EdgeValidator::ChooseLayer(float radius, float height_offset) {
    int32_t chosen = -1;
    for (int32_t i = 0; i < 6; i++) {
        const Layer l = GetLayer(i);
        if (l.radius < radius) continue;
        if (chosen >= 0 && l.height_offset > height_offset) continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const Layer c = GetLayer(chosen);
        if (l.radius < c.radius || l.height_offset > c.height_offset) chosen = i;
    }
    return chosen < 0 ? 0 : chosen;
}

Layer EdgeValidator::GetLayer(int32_t index) {
    if (index < 0 || index >= 7) return Layer{0.0f, -10.0f, false};
    return kLayers[index];
}

int32_t EdgeValidator::GetLayerCount() { return 7; }

int32_t EdgeValidator::GetLayerGroupCount() { return 3; }

Array<int32_t> EdgeValidator::GetLayerGroup(int32_t group) {
    Array<int32_t> layers;
    if (group == 0) {
        layers.Add(0), layers.Add(1), layers.Add(2);
    } else if (group == 1) {
        layers.Add(3), layers.Add(4), layers.Add(5);
    } else if (group == 2) {
        layers.Add(kSpecialLayer);
    }
    return layers;
}

int32_t EdgeValidator::GetSpecialLayer() { return kSpecialLayer; }

Array<Layer>& GetLayerList() {
    static Array<Layer> layers;
    return layers;
}

}  // namespace Pathfinding

// ---- The grid. ----

PathfindingGrid::PathfindingGrid(Stage* stage, int32_t cells_x, int32_t cells_y, Pathfinding::EdgeValidator* validator)
    : stage(stage), cells_x(cells_x > 0 ? cells_x : 0), cells_y(cells_y > 0 ? cells_y : 0), validator(validator) {
    cells.resize(static_cast<size_t>(this->cells_x) * static_cast<size_t>(this->cells_y));
    for (int32_t y = 0; y < this->cells_y; y++) {
        for (int32_t x = 0; x < this->cells_x; x++) {
            PathfindingCell& cell = cells[static_cast<size_t>(x + this->cells_x * y)];
            cell.x = static_cast<int16_t>(x);
            cell.y = static_cast<int16_t>(y);
        }
    }
}

PathfindingCell* PathfindingGrid::GetCell(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= cells_x || y >= cells_y) return nullptr;
    return &cells[static_cast<size_t>(x + cells_x * y)];
}

int32_t PathfindingGrid::CellWidth() const {
    return stage && cells_x > 0 ? stage->width_units / cells_x : static_cast<int32_t>(kStageCellSize);
}

int32_t PathfindingGrid::CellHeight() const {
    return stage && cells_y > 0 ? stage->height_units / cells_y : static_cast<int32_t>(kStageCellSize);
}

void PathfindingGrid::LinkArea(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
    if (cells_x <= 0 || cells_y <= 0 || !validator) return;
    min_x = ClampInt(min_x, 0, cells_x - 1), max_x = ClampInt(max_x, 0, cells_x - 1);
    min_y = ClampInt(min_y, 0, cells_y - 1), max_y = ClampInt(max_y, 0, cells_y - 1);
    for (int32_t y = min_y; y <= max_y; y++) {
        for (int32_t x = min_x; x <= max_x; x++) {
            PathfindingCell* cell = GetCell(x, y);
            cell->link_count = 0;
            cell->layer_union = 0;
            for (int i = 0; i < 8; i++) {
                cell->masks[i] = 0;
                cell->costs[i] = 0;
                cell->neighbours[i] = nullptr;
            }
        }
    }
    const int32_t groups = validator->GetLayerGroupCount();
    Array<Array<int32_t>> group_layers;
    for (int32_t g = 0; g < groups; g++) group_layers.Add(validator->GetLayerGroup(g));
    const int32_t special = validator->GetSpecialLayer();
    for (int32_t y = min_y - 1; y <= max_y + 1; y++) {
        for (int32_t x = min_x - 1; x <= max_x + 1; x++) {
            PathfindingCell* a = GetCell(x, y);
            if (!a) continue;
            for (const auto& step : kForward) {
                PathfindingCell* b = GetCell(x + step[0], y + step[1]);
                if (!b) continue;
                const int32_t d = ToCell(std::sqrt(static_cast<double>(DistanceSq(a->position, b->position))));
                bool granted_before = false;
                for (int32_t g = 0; g < groups; g++) {
                    const Array<int32_t>& layers = group_layers[g];
                    for (int i = 0; i < layers.Count(); i++) {
                        const float k = validator->GetEdgeCost(NodePoint(a), NodePoint(b), layers[i]);
                        if (!(k < 100000.0f)) continue;
                        uint32_t bits = 0;
                        for (int j = i; j < layers.Count(); j++) bits |= 1u << layers[j];
                        bool special_group = false;
                        for (int j = 0; j < layers.Count(); j++) special_group |= layers[j] == special;
                        // The special layer pays for what it crosses when it alone links the pair.
                        const int32_t cost = special_group && !granted_before ? ToCell(static_cast<double>(k) * d) : d;
                        Grant(a, b, bits, cost);
                        Grant(b, a, bits, cost);
                        granted_before = true;
                        break;
                    }
                }
            }
        }
    }
}

PathfindingCell* PathfindingGrid::FindTargetCell(const float* point, int32_t layer, bool clear_test) {
    if (!stage || cells_x <= 0 || cells_y <= 0 || stage->width_units <= 0 || stage->height_units <= 0) return nullptr;
    const double w = CellWidth(), h = CellHeight();
    const int32_t cx = ToCell((point[0] + 0.51 * w) / stage->width_units * cells_x);
    const int32_t cy = ToCell((point[1] + 0.51 * h) / stage->height_units * cells_y);
    PathfindingCell* cell = GetCell(cx, cy);
    if (!cell) return nullptr;
    const uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    const float override_radius = validator && layer == validator->GetSpecialLayer() ? 1.0f : 10.0f;
    const vec3_t from = {point[0], point[1], 0.0f};
    auto reachable = [&](PathfindingCell* c) {
        return !clear_test || !validator || validator->IsEdgeClear(from, NodePoint(c), layer, override_radius);
    };
    if (cell->link_count > 0 && (cell->layer_union & bit) && reachable(cell)) return cell;
    PathfindingCell* best = nullptr;
    float best_d = FLT_MAX;
    for (int32_t y = cy - 1; y <= cy + 1; y++) {
        for (int32_t x = cx - 1; x <= cx + 1; x++) {
            PathfindingCell* c = GetCell(x, y);
            if (!c || c->link_count <= 0 || !(c->layer_union & bit)) continue;
            const float d = DistanceSq(c->position, point);
            if (d >= best_d || !reachable(c)) continue;
            best = c;
            best_d = d;
        }
    }
    return best;
}

// ---- Flow maps. ----

FlowMap::FlowMap(PathfindingGrid* grid, int32_t layer) : grid(grid), layer(layer) {
    entries.reserve(grid->cells.size());
    for (PathfindingCell& cell : grid->cells) entries.push_back(Entry{&cell, 0, 0});
    layer_mask = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    half_cell = 0.51f * static_cast<float>(grid->CellWidth());
    const Pathfinding::Layer l =
        grid->validator ? grid->validator->GetLayer(layer) : Pathfinding::Layer{0.0f, -10.0f, false};
    height_offset = l.height_offset;
    radius = l.radius;
}

FlowMap::Entry* FlowMap::EntryOf(const PathfindingCell* cell) {
    const size_t index = static_cast<size_t>(cell - grid->cells.data());
    return index < entries.size() ? &entries[index] : nullptr;
}

void FlowMap::Push(PathfindingCell* cell, int32_t cost) {
    open_list.Add(OpenEntry{cell, cost});
    int i = open_list.Count() - 1;
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (open_list[parent].cost <= open_list[i].cost) break;
        const OpenEntry kept = open_list[parent];
        open_list[parent] = open_list[i];
        open_list[i] = kept;
        i = parent;
    }
}

FlowMap::OpenEntry FlowMap::Pop() {
    const OpenEntry top = open_list[0];
    const int last = open_list.Count() - 1;
    open_list[0] = open_list[last];
    open_list.RemoveAt(last);
    const int n = open_list.Count();
    int i = 0;
    for (;;) {
        const int left = 2 * i + 1, right = left + 1;
        if (left >= n) break;
        const int child = right < n && open_list[right].cost < open_list[left].cost ? right : left;
        if (open_list[i].cost <= open_list[child].cost) break;
        const OpenEntry kept = open_list[child];
        open_list[child] = open_list[i];
        open_list[i] = kept;
        i = child;
    }
    return top;
}

void FlowMap::Compute(const float* point, const float* box_centre, const float* box_size) {
    if (valid && DistanceSq(point, last_requested) < 60.0f * 60.0f && open_list.Count() == 0) return;
    int64_t budget = valid ? 100 : INT64_MAX;
    valid = true;
    last_requested[0] = point[0];
    last_requested[1] = point[1];
    const uint32_t started = Now();
    // The field restarts only when the node serving the point changes.
    if (PathfindingCell* target_cell = grid->FindTargetCell(point, layer, true)) {
        if (std::fabs(target_cell->position[0] - target[0]) >= 1e-6f ||
            std::fabs(target_cell->position[1] - target[1]) >= 1e-6f) {
            target[0] = target_cell->position[0];
            target[1] = target_cell->position[1];
            open_list.Clear();
            Push(target_cell, 0);
            stamp++;
            Entry* entry = EntryOf(target_cell);
            entry->stamp = stamp;
            entry->cost = 0;
        }
    }
    const float half_w = box_size[0] * 0.5f, half_h = box_size[1] * 0.5f;
    while (budget > 0 && open_list.Count() > 0) {
        const OpenEntry current = Pop();
        PathfindingCell* cell = current.cell;
        for (int i = 0; i < cell->link_count; i++) {
            if (!(cell->masks[i] & layer_mask)) continue;
            PathfindingCell* next = cell->neighbours[i];
            Entry* entry = next ? EntryOf(next) : nullptr;
            if (!entry) continue;
            const int32_t cost = cell->costs[i] + current.cost;
            if (entry->stamp == stamp && entry->cost <= cost) continue;
            if (std::fabs(next->position[0] - box_centre[0]) > half_w) continue;
            if (std::fabs(next->position[1] - box_centre[1]) > half_h) continue;
            entry->stamp = stamp;
            entry->cost = cost;
            Push(next, cost);
            budget--;
        }
    }
    const uint32_t elapsed = Now() - started;
    if (elapsed > 2 && dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Path finding to point took %d msecs.", static_cast<int>(elapsed));
}

// ---- The path finder. ----

GridPathfinder::GridPathfinder()
    : validator_in_use(&validator), flying_tag(TagRegistry::GetTagById("FLYING")) {}

GridPathfinder::~GridPathfinder() { Clear(); }

void GridPathfinder::Clear() {
    for (Array<FlowMap*>& set : flow_maps) {
        for (FlowMap* map : set) delete map;
        set.Clear();
    }
    delete grid;
    grid = nullptr;
    ready = false;
}

void GridPathfinder::Build(Stage* stage) {
    if (!stage || stage->chunks_x > 1 || stage->chunks_y > 1) return;
    ready = false;
    Clear();
    validator_in_use->stage = stage;
    grid = new PathfindingGrid(stage, stage->width, stage->height, validator_in_use);
    Array<Pathfinding::Layer>& layers = Pathfinding::GetLayerList();
    layers.Clear();
    for (int32_t i = 0; i < validator_in_use->GetLayerCount(); i++) layers.Add(validator_in_use->GetLayer(i));
    // Nodes on the cell corners, nudged up to 15 units off an obstacle.
    const float w = static_cast<float>(grid->CellWidth()), h = static_cast<float>(grid->CellHeight());
    for (int32_t y = 0; y < grid->cells_y; y++) {
        for (int32_t x = 0; x < grid->cells_x; x++) {
            PathfindingCell* cell = grid->GetCell(x, y);
            const float corner[2] = {static_cast<float>(x) * w, static_cast<float>(y) * h};
            cell->position[0] = corner[0];
            cell->position[1] = corner[1];
            if (validator_in_use->IsPointClear(vec3_t{corner[0], corner[1], 0.0f}, 15.0f)) {
                cell->wide_open = validator_in_use->IsPointClear(vec3_t{corner[0], corner[1], 0.0f}, 180.0f);
                continue;
            }
            cell->wide_open = false;
            bool moved = false;
            for (int dy : kNudges) {
                for (int dx : kNudges) {
                    if (dx == 0 && dy == 0) continue;
                    const vec3_t p = {corner[0] + static_cast<float>(dx), corner[1] + static_cast<float>(dy), 0.0f};
                    if (!validator_in_use->IsPointClear(p, 15.0f)) continue;
                    cell->position[0] = p.x;
                    cell->position[1] = p.y;
                    moved = true;
                    break;
                }
                if (moved) break;
            }
        }
    }
    const uint32_t started = Now();
    grid->LinkArea(0, 0, grid->cells_x - 1, grid->cells_y - 1);
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Node connectivity calculation took %d msecs.", static_cast<int>(Now() - started));
    }
    for (Array<FlowMap*>& set : flow_maps) {
        for (int32_t layer = 0; layer < validator_in_use->GetLayerCount(); layer++) set.Add(new FlowMap(grid, layer));
    }
}

void GridPathfinder::UpdateAroundPoint(const vec3_t& point, float radius, bool deferred) {
    if (!grid) return;
    for (Array<FlowMap*>& set : flow_maps) {
        for (FlowMap* map : set) {
            map->valid = false;
            map->target[0] = map->target[1] = -FLT_MAX;
        }
    }
    // x runs over the cell width, y over the cell height.
    const double w = grid->CellWidth() > 0 ? grid->CellWidth() : 60, h = grid->CellHeight() > 0 ? grid->CellHeight() : 60;
    const int32_t min_x = ToCell(std::floor((point.x - radius) / w));
    const int32_t min_y = ToCell(std::floor((point.y - radius) / h));
    const int32_t max_x = ToCell(std::ceil((point.x + radius) / w));
    const int32_t max_y = ToCell(std::ceil((point.y + radius) / h));
    if (deferred) {
        grid->deferred_areas.Add(PathfindingArea{static_cast<float>(min_x), static_cast<float>(min_y),
                                                 static_cast<float>(max_x), static_cast<float>(max_y)});
    } else {
        grid->LinkArea(min_x, min_y, max_x, max_y);
        Refresh();
    }
    last_update_time = grid->stage ? static_cast<int32_t>(grid->stage->GetTimeMilliseconds()) : 0;
}

void GridPathfinder::Refresh() {
    if (!ready || !grid || !grid->stage) return;
    if (static_cast<int64_t>(grid->stage->GetTimeMilliseconds()) - last_update_time < 500) return;
    const int32_t special = validator_in_use->GetSpecialLayer();
    for (int32_t set = 0; set < kFlowMapSets; set++) {
        if (special < 0 || special >= flow_maps[set].Count()) continue;
        FlowMap* map = flow_maps[set][special];
        map->valid = false;
        const float requested[2] = {map->last_requested[0], map->last_requested[1]};
        GetFlowMap(requested, special, true, set);
        // Nodes the special layer cannot reach are cut off.
        for (size_t i = 0; i < map->entries.size(); i++) {
            if (map->entries[i].stamp > 0) continue;
            PathfindingCell& cell = grid->cells[i];
            cell.link_count = 0;
            cell.layer_union = 0;
        }
    }
}

FlowMap* GridPathfinder::GetFlowMap(const float* position, int32_t layer, bool compute_now, int32_t set) {
    if (!grid || set < 0 || set >= kFlowMapSets || layer < 0 || layer >= flow_maps[set].Count()) return nullptr;
    FlowMap* map = flow_maps[set][layer];
    const bool near = map->valid && DistanceSq(position, map->last_requested) < 60.0f * 60.0f;
    FlowMap::Entry* entry = nullptr;
    if (DistanceSq(position, map->last_queried) < 10.0f * 10.0f) {
        entry = map->last_entry;
    } else {
        const bool special = layer == validator_in_use->GetSpecialLayer();
        if (PathfindingCell* cell = grid->FindTargetCell(position, layer, true)) {
            FlowMap::Entry* candidate = map->EntryOf(cell);
            if (candidate && (candidate->stamp == map->stamp || (special && candidate->stamp > 0) ||
                              (!special && candidate->stamp == 0))) {
                entry = candidate;
            }
        }
        map->last_queried[0] = position[0];
        map->last_queried[1] = position[1];
        map->last_entry = entry;
    }
    if (!entry) return nullptr;
    if (compute_now && !near && grid->stage) {
        const float size[2] = {static_cast<float>(grid->stage->width_units), static_cast<float>(grid->stage->height_units)};
        const float centre[2] = {size[0] * 0.5f, size[1] * 0.5f};
        map->Compute(position, centre, size);
    }
    return map;
}

void GridPathfinder::DebugDraw() {
    if (!grid || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    SetRoadmapDrawingState();
    float alpha = 0.5f;
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    for (const PathfindingCell& cell : grid->cells) {
        for (int i = 0; i < cell.link_count; i++) {
            const uint32_t low = cell.masks[i] & 7u;
            uint32_t colour;
            if (low == 7u) {
                colour = 0xFF00FF00u;
            } else if (low == 6u) {
                colour = 0xFF00BFBFu;
            } else if (low == 4u) {
                colour = 0xFFBFBFBFu;
            } else {
                continue;
            }
            const PathfindingCell* other = cell.neighbours[i];
            if (!other || !g->DR_Graphics_DrawLine3D) continue;
            const dr_batch_vertex_t line[2] = {{cell.position[0], cell.position[1], 0.0f, colour, 0.5f, 0.5f},
                                               {other->position[0], other->position[1], 0.0f, colour, 0.5f, 0.5f}};
            g->DR_Graphics_DrawLine3D(line);
        }
    }
    for (const PathfindingCell& cell : grid->cells) {
        const float px = cell.position[0] - 2.0f, py = cell.position[1] - 2.0f, side = 5.0f;
        if (g->DR_Graphics_DrawRect) g->DR_Graphics_DrawRect(&px, &py, &side, &side);
    }
}
