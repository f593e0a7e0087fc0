// Path finding on a roadmap: the open list, the route cache (a Dijkstra search from one source
// spread over frames, keeping the cheapest way back to the source for every node within a cost
// bound), and the planner with its straight-line shortcut, end adjustment and smoothing.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class Roadmap;
struct RoadmapNode;

// A reached (x, y).
struct RoutePoint2 {
    float x, y;
};

// One roadmap node's entry of a search.
struct RouteRecord {
    float cost = FLT_MAX;
    float position[3] = {0, 0, 0};
    bool reached = false;
    int32_t parent_slot = -1;
    int32_t parent_index = -1;
    int32_t open_position = -1;  // the node's entry in the open list, -1 when not in it
};

// The records of a search: by section slot, then node index.
using RouteRecords = std::vector<std::vector<RouteRecord>>;

// A binary min-heap of (key, node). With records (those of the search the nodes belong to),
// each node's record holds the position of its entry, so a node's entry is found at once;
// without, it is looked for along the list.
class RouteOpenList {
public:
    struct Entry {
        float key;
        RoadmapNode* node;
    };

    RouteOpenList() { entries.shrink = true; }
    // possibly_present: the node may be in the list; it is looked for and its key replaced.
    void PushOrUpdate(RoadmapNode* node, float key, bool possibly_present);
    // The node of the smallest key; the list must not be empty.
    RoadmapNode* PopMin();
    bool IsEmpty() const { return entries.Count() == 0; }
    // Empties the list without touching the records (their nodes may be gone): the owner
    // resets their open positions.
    void Clear() { entries.Clear(); }

    Array<Entry> entries;
    RouteRecords* records = nullptr;

private:
    void SiftDown(int index, int count);
    void SiftUp(int index);
    // The entry's position in the node's record; null without records.
    int32_t* PositionOf(const RoadmapNode* node) const;
    void Place(int index, const Entry& entry) {
        entries[index] = entry;
        if (int32_t* position = PositionOf(entry.node)) *position = index;
    }
};

class RouteCache {
public:
    RouteCache(Roadmap* roadmap, const vec3_t& source, float cost_bound);
    // The open list points at the records.
    RouteCache(const RouteCache&) = delete;
    RouteCache& operator=(const RouteCache&) = delete;

    // Up to 100 expansions of the search; completes when the open list runs empty.
    void Advance();
    // Forgets what was reached (costs stay until touched) and searches again.
    void Restart();
    // Resets every record and searches again (after the section slots changed).
    void Clear();
    void SetSourcePosition(const vec3_t& position) { source = position; }
    // (x, y) of every reached record, in slot and node order.
    void GetReachedPositions(Array<RoutePoint2>* out) const;
    void DebugDraw();

    // The record of a node; the records must be sized.
    RouteRecord& RecordOf(const RoadmapNode* node);
    // Records to the roadmap's current sections and node counts (under the roadmap's lock).
    void ResizeRecords();

    RouteRecords records;
    RouteOpenList open_list;
    Roadmap* roadmap = nullptr;
    bool roadmap_was_updating = true;
    float cost_bound = FLT_MAX;
    vec3_t source = {0, 0, 0};
    vec3_t last_source = {FLT_MAX, FLT_MAX, FLT_MAX};
    bool complete = false;
    float replan_distance = 60.0f;
    // The roadmap's removal generation the open list was filled under.
    uint32_t seen_generation = 0;

private:
    // Empties the open list and clears every reached flag (under the roadmap's lock).
    void ForgetSearch();
};

// Node positions from the node nearest the start to the one nearest the target; empty when
// either is missing, they lie apart, or no route fits under the cost bound.
void PlanRoute(Roadmap* roadmap, const vec3_t& start, const vec3_t& target, float cost_bound, Array<vec3_t>* path);
// start, the way points, and the target (or the nearest valid point before it); false with an
// empty path when there is no way.
bool FindPath(Roadmap* roadmap, const vec3_t& start, const vec3_t& target, Array<vec3_t>* path, float radius,
              float cost_bound);
// Removes way points that straight lines make unneeded.
void SmoothPath(Roadmap* roadmap, Array<vec3_t>* path, float radius);
