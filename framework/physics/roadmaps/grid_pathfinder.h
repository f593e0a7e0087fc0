// The navigation grid of one-chunk stages: a node per cell linked to its eight neighbours, each
// link recording which of seven movement layers (three mover sizes on the ground, the same
// sizes over low obstacles, and a special layer that crosses some actors at a price) may take
// it, and per layer flow maps: distance fields over the grid towards a target point.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class Stage;

namespace Pathfinding {

// A movement layer: the mover's radius, the height its tests run at and whether actors tagged
// "LOW_HEIGHT" are left out of them.
struct Layer {
    float radius;
    float height_offset;
    bool low_height;
};

// The layers and the edge tests of the grid.
class EdgeValidator {
public:
    EdgeValidator();
    virtual ~EdgeValidator();
    // The layer's walk along the segment (the special layer crossing what it may); a radius
    // override above 0 replaces the layer's radius.
    virtual bool IsEdgeClear(const vec3_t& from, const vec3_t& to, int32_t layer, float radius_override);
    // FLT_MAX when blocked; 5 for the special layer when it crossed an actor; else 1.
    virtual float GetEdgeCost(const vec3_t& from, const vec3_t& to, int32_t layer);
    virtual bool IsPointClear(const vec3_t& point, float radius);
    // The smallest ground or low-obstacle layer that fits the mover; 0 when none does.
    virtual int32_t ChooseLayer(float radius, float height_offset);
    // (0, -10, no) past the last layer.
    virtual Layer GetLayer(int32_t index);
    virtual int32_t GetLayerCount();
    virtual int32_t GetLayerGroupCount();
    // The group's layers from the largest radius down; empty for another number.
    virtual Array<int32_t> GetLayerGroup(int32_t group);
    virtual int32_t GetSpecialLayer();

    Stage* stage = nullptr;
    int32_t low_height_tag = 0;  // "LOW_HEIGHT"
};

// The layers of the validator of the grid built last, process-wide.
Array<Layer>& GetLayerList();

}  // namespace Pathfinding

struct PathfindingCell {
    int16_t x = 0, y = 0;
    float position[2] = {0, 0};
    PathfindingCell* neighbours[8] = {};
    int32_t costs[8] = {};
    uint32_t masks[8] = {};  // bit n: layer n may take the link
    int32_t link_count = 0;
    uint32_t layer_union = 0;
    bool wide_open = false;  // clear for a radius of 180
};

// A rectangle of cells queued by a deferred update: minimum and maximum cell x and y.
struct PathfindingArea {
    float min_x, min_y, max_x, max_y;
};

class PathfindingGrid {
public:
    PathfindingGrid(Stage* stage, int32_t cells_x, int32_t cells_y, Pathfinding::EdgeValidator* validator);

    PathfindingCell* GetCell(int32_t x, int32_t y);
    // Relinks the cells of the rectangle (clamped) against their neighbours.
    void LinkArea(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y);
    // The node that serves a point on a layer: the nearest node corner when it is linked for
    // the layer (and reachable with the clear test), else the nearest such node around it.
    PathfindingCell* FindTargetCell(const float* point, int32_t layer, bool clear_test);
    int32_t CellWidth() const;
    int32_t CellHeight() const;

    Stage* stage = nullptr;
    std::vector<PathfindingCell> cells;  // x + cells_x * y
    int32_t cells_x = 0, cells_y = 0;
    Pathfinding::EdgeValidator* validator = nullptr;
    Array<PathfindingArea> deferred_areas;
};

// A distance field over the grid towards a target point for one layer.
class FlowMap {
public:
    struct Entry {
        PathfindingCell* cell;
        int32_t stamp;
        int32_t cost;
    };
    struct OpenEntry {
        PathfindingCell* cell;
        int32_t cost;
    };

    FlowMap(PathfindingGrid* grid, int32_t layer);
    // Spreads the field towards the point over the nodes inside the box (centre and size);
    // once valid, at most 100 expansions a call.
    void Compute(const float* point, const float* box_centre, const float* box_size);
    Entry* EntryOf(const PathfindingCell* cell);
    void Push(PathfindingCell* cell, int32_t cost);
    OpenEntry Pop();

    PathfindingGrid* grid = nullptr;
    int32_t layer = 0;
    std::vector<Entry> entries;  // one per cell, in cell order
    int32_t stamp = 0;
    float target[2] = {0, 0};
    float last_requested[2] = {0, 0};
    bool valid = false;
    uint32_t layer_mask = 0;
    float half_cell = 0.0f;  // 0.51 x the cell width
    float height_offset = 0.0f;
    float radius = 0.0f;
    float last_queried[2] = {1.0e30f, 1.0e30f};
    Entry* last_entry = nullptr;
    Array<OpenEntry> open_list;  // a binary min-heap by cost
};

class GridPathfinder {
public:
    static const int kFlowMapSets = 4;

    GridPathfinder();
    ~GridPathfinder();
    GridPathfinder(const GridPathfinder&) = delete;
    GridPathfinder& operator=(const GridPathfinder&) = delete;

    // Builds the grid, its links and the flow maps for a stage of one chunk; a stage of
    // several chunks leaves everything as it was.
    void Build(Stage* stage);
    // Every flow map becomes invalid; the cells within the radius are relinked now, or only
    // queued when deferred.
    void UpdateAroundPoint(const vec3_t& point, float radius, bool deferred);
    void Clear();
    void DebugDraw();
    // The set's flow map of the layer when a linked node serves the position (computed
    // towards it when asked and not computed near it already); null otherwise.
    FlowMap* GetFlowMap(const float* position, int32_t layer, bool compute_now, int32_t set);

    PathfindingGrid* grid = nullptr;
    Array<FlowMap*> flow_maps[kFlowMapSets];
    Pathfinding::EdgeValidator* validator_in_use = nullptr;
    Pathfinding::EdgeValidator validator;
    bool ready = false;
    int32_t last_update_time = 0;
    int32_t flying_tag = 0;  // "FLYING"

private:
    // After an area update: the special layer's maps are recomputed and every node they do
    // not reach loses its links.
    void Refresh();
};
