#include "framework/physics/roadmaps/route_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "framework/physics/roadmaps/roadmap.h"

namespace {

RoadmapNodeData DataAt(const vec3_t& p) {
    RoadmapNodeData data;
    data.position[0] = p.x;
    data.position[1] = p.y;
    data.position[2] = p.z;
    return data;
}

vec3_t PositionOf(const RoadmapNode* node) {
    return vec3_t{node->data.position[0], node->data.position[1], node->data.position[2]};
}

// Truncation of a coordinate difference for the estimate; NaN and far values held in range.
int64_t TruncDifference(float value) {
    if (!(value == value)) return 0;
    if (value > 1.0e15f) return static_cast<int64_t>(1.0e15);
    if (value < -1.0e15f) return -static_cast<int64_t>(1.0e15);
    return static_cast<int64_t>(value);
}

// Octile estimate between two nodes from truncated coordinate differences.
float OctileEstimate(const RoadmapNode* from, const RoadmapNode* to) {
    const int64_t dx = std::llabs(TruncDifference(from->data.position[0] - to->data.position[0]));
    const int64_t dy = std::llabs(TruncDifference(from->data.position[1] - to->data.position[1]));
    const int64_t low = dx < dy ? dx : dy;
    return static_cast<float>(dx + dy) + static_cast<float>(low) * -0.58579f;
}

using Edge = std::pair<RoadmapNode*, float>;

// The node's edges by their neighbours' section slot and index: the map's own order follows the
// nodes' addresses, which differ from run to run, and it decides which of two routes of equal cost
// a search keeps; this order is the same in every run.
const std::vector<Edge>& OrderedEdges(const RoadmapNode* node, std::vector<Edge>* edges) {
    edges->assign(node->edges.begin(), node->edges.end());
    std::sort(edges->begin(), edges->end(), [](const Edge& a, const Edge& b) {
        return a.first->section_slot != b.first->section_slot ? a.first->section_slot < b.first->section_slot
                                                              : a.first->index < b.first->index;
    });
    return *edges;
}

bool LineValid(Roadmap* roadmap, const vec3_t& a, const vec3_t& b, float radius) {
    return roadmap->IsEdgeValidAt(DataAt(a), DataAt(b), 0, 0, nullptr, radius, roadmap->height_offset);
}

// One record list per section slot, one record per node. A section still being built has no
// records yet; its nodes get them once it is ready.
void SizeRecords(const Roadmap* roadmap, RouteRecords* records) {
    records->resize(roadmap->section_list.size());
    for (size_t slot = 0; slot < records->size(); slot++) {
        const RoadmapSection* section = roadmap->section_list[slot];
        const size_t count = section && section->ready.load() ? section->nodes.size() : 0;
        (*records)[slot].resize(count);
    }
}

// The records of a planning search, kept from one search to the next on each thread: a search
// reaches a few nodes of the roadmap, and a fresh record for every node of it cost more than the
// search. Only the records a search writes are set back, so each search starts from fresh ones.
struct PlanRecords {
    RouteRecords records;
    std::vector<std::pair<int32_t, int32_t>> written;  // section slot, node index

    // Records to the roadmap's current sections and node counts (under the roadmap's lock).
    void Resize(const Roadmap* roadmap) { SizeRecords(roadmap, &records); }
    RouteRecord& Of(const RoadmapNode* node) {
        return records[static_cast<size_t>(node->section_slot)][static_cast<size_t>(node->index)];
    }
    // The node's record, noted to be set back after the search.
    RouteRecord& Written(const RoadmapNode* node) {
        written.emplace_back(node->section_slot, node->index);
        return Of(node);
    }
    void Reset() {
        for (const auto& at : written) {
            records[static_cast<size_t>(at.first)][static_cast<size_t>(at.second)] = RouteRecord();
        }
        written.clear();
    }
};

PlanRecords& ThreadPlanRecords() {
    static thread_local PlanRecords records;
    return records;
}

}  // namespace

// ---- Open list. ----

int32_t* RouteOpenList::PositionOf(const RoadmapNode* node) const {
    if (!records) return nullptr;
    return &(*records)[static_cast<size_t>(node->section_slot)][static_cast<size_t>(node->index)].open_position;
}

void RouteOpenList::SiftUp(int index) {
    const Entry moving = entries[index];
    while (index > 0) {
        const int parent = (index - 1) / 2;
        if (!(entries[parent].key > moving.key)) break;
        Place(index, entries[parent]);
        index = parent;
    }
    Place(index, moving);
}

void RouteOpenList::SiftDown(int index, int n) {
    const Entry moving = entries[index];
    for (;;) {
        const int left = 2 * index + 1;
        if (left >= n) break;
        int child = left;
        if (left + 1 < n && entries[left + 1].key < entries[left].key) child = left + 1;
        if (!(entries[child].key <= moving.key)) break;
        Place(index, entries[child]);
        index = child;
    }
    Place(index, moving);
}

void RouteOpenList::PushOrUpdate(RoadmapNode* node, float key, bool possibly_present) {
    if (possibly_present) {
        int found = -1;
        if (const int32_t* position = PositionOf(node)) {
            if (*position >= 0 && *position < entries.Count() && entries[*position].node == node) found = *position;
        } else {
            for (int i = 0; i < entries.Count() && found < 0; i++) {
                if (entries[i].node == node) found = i;
            }
        }
        if (found >= 0) {
            const float previous = entries[found].key;
            entries[found].key = key;
            if (key < previous) {
                SiftUp(found);
            } else {
                SiftDown(found, entries.Count());
            }
            return;
        }
    }
    entries.Add(Entry{key, node});
    SiftUp(entries.Count() - 1);
}

RoadmapNode* RouteOpenList::PopMin() {
    const int last = entries.Count() - 1;
    const Entry root = entries[0];
    if (last > 0) {
        // The last entry takes the root's place and sinks among the entries before it.
        entries[0] = entries[last];
        SiftDown(0, last);
    }
    entries.RemoveAt(last);
    if (int32_t* position = PositionOf(root.node)) *position = -1;
    return root.node;
}

// ---- Route cache. ----

RouteCache::RouteCache(Roadmap* map, const vec3_t& from, float bound) : roadmap(map), cost_bound(bound), source(from) {
    open_list.records = &records;
    if (!roadmap) return;
    RoadmapHold hold(roadmap);
    ResizeRecords();
    seen_generation = roadmap->removal_generation;
}

void RouteCache::ForgetSearch() {
    for (std::vector<RouteRecord>& slot : records) {
        for (RouteRecord& record : slot) {
            record.reached = false;
            record.open_position = -1;
        }
    }
    open_list.Clear();
    seen_generation = roadmap->removal_generation;
}

void RouteCache::ResizeRecords() { SizeRecords(roadmap, &records); }

RouteRecord& RouteCache::RecordOf(const RoadmapNode* node) {
    return records[static_cast<size_t>(node->section_slot)][static_cast<size_t>(node->index)];
}

void RouteCache::Advance() {
    if (complete || !roadmap) return;
    RoadmapHold hold(roadmap);
    ResizeRecords();
    // Nodes were deleted since the list was filled (a chunk unloaded on the loader thread
    // before the manager's restart): the search starts over without touching them.
    if (seen_generation != roadmap->removal_generation) ForgetSearch();
    if (open_list.IsEmpty()) {
        RoadmapNode* nearest = roadmap->FindNearestNode(DataAt(source), nullptr, true);
        if (nearest) {
            RouteRecord& record = RecordOf(nearest);
            record.cost = 0.0f;
            for (int k = 0; k < 3; k++) record.position[k] = nearest->data.position[k];
            record.reached = true;
            record.parent_slot = record.parent_index = -1;
            open_list.PushOrUpdate(nearest, 0.0f, false);
        }
    }
    int popped = 0;
    std::vector<Edge> edges;
    while (!open_list.IsEmpty()) {
        if (popped == 100) return;
        RoadmapNode* node = open_list.PopMin();
        popped++;
        const float base = RecordOf(node).cost;
        for (const Edge& edge : OrderedEdges(node, &edges)) {
            RoadmapNode* neighbour = edge.first;
            RouteRecord& record = RecordOf(neighbour);
            if (!record.reached) {
                record.cost = FLT_MAX;
                record.parent_slot = record.parent_index = -1;
            }
            const float g = base + edge.second;
            if (!(g < record.cost) || !(g < cost_bound)) continue;
            const bool possibly_present = record.reached && record.parent_slot >= 0;
            record.parent_slot = node->section_slot;
            record.parent_index = node->index;
            record.cost = g;
            for (int k = 0; k < 3; k++) record.position[k] = neighbour->data.position[k];
            record.reached = true;
            open_list.PushOrUpdate(neighbour, g, possibly_present);
        }
    }
    for (std::vector<RouteRecord>& slot : records) {
        for (RouteRecord& record : slot) {
            if (!record.reached) record.parent_slot = record.parent_index = -1;
        }
    }
    complete = true;
}

void RouteCache::Restart() {
    if (roadmap) {
        RoadmapHold hold(roadmap);
        ResizeRecords();
        ForgetSearch();
    }
    open_list.Clear();
    complete = false;
}

void RouteCache::Clear() {
    if (roadmap) {
        RoadmapHold hold(roadmap);
        ResizeRecords();
        for (std::vector<RouteRecord>& slot : records) {
            for (RouteRecord& record : slot) record = RouteRecord();
        }
        seen_generation = roadmap->removal_generation;
    }
    open_list.Clear();
    complete = false;
}

void RouteCache::GetReachedPositions(Array<RoutePoint2>* out) const {
    if (!roadmap) return;
    RoadmapHold hold(roadmap);
    for (size_t slot = 0; slot < records.size() && slot < roadmap->section_list.size(); slot++) {
        if (!roadmap->section_list[slot]) continue;
        for (const RouteRecord& record : records[slot]) {
            if (record.reached) out->Add(RoutePoint2{record.position[0], record.position[1]});
        }
    }
}

// ---- Planning. ----

void PlanRoute(Roadmap* roadmap, const vec3_t& start, const vec3_t& target, float cost_bound, Array<vec3_t>* path) {
    path->Clear();
    if (!roadmap) return;
    // The whole search holds the roadmap: a chunk event on the loader thread may otherwise
    // delete a section whose nodes the search walks.
    RoadmapHold hold(roadmap);
    RoadmapNode* start_node = roadmap->FindNearestNode(DataAt(start), nullptr, true);
    if (!start_node) return;
    RoadmapNode* goal_node = roadmap->FindNearestNode(DataAt(target), start_node, true);
    if (!goal_node) return;
    if (start_node == goal_node) {
        path->Add(PositionOf(start_node));
        return;
    }
    if (roadmap->connected.load() && roadmap->Find(start_node) != roadmap->Find(goal_node)) return;
    // An edge costs the distance between its nodes, so a route costs at least the straight
    // distance from its start to its goal: nodes further apart than the bound (with room for the
    // rounding of the costs' sums) have no route under it, and the search would only walk every
    // node within the bound of the goal to find that.
    const float dx = start_node->data.position[0] - goal_node->data.position[0];
    const float dy = start_node->data.position[1] - goal_node->data.position[1];
    const float dz = start_node->data.position[2] - goal_node->data.position[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) * 0.999f > cost_bound) return;
    PlanRecords& search = ThreadPlanRecords();
    search.Resize(roadmap);
    RouteOpenList open_list;
    open_list.records = &search.records;
    RouteRecord& goal = search.Written(goal_node);
    goal.cost = 0.0f;
    for (int k = 0; k < 3; k++) goal.position[k] = goal_node->data.position[k];
    goal.reached = true;
    open_list.PushOrUpdate(goal_node, 0.0f, false);
    std::vector<Edge> edges;
    while (!open_list.IsEmpty()) {
        RoadmapNode* node = open_list.PopMin();
        if (node == start_node) break;
        const float base = search.Of(node).cost;
        for (const Edge& edge : OrderedEdges(node, &edges)) {
            RoadmapNode* neighbour = edge.first;
            RouteRecord& record = search.Of(neighbour);
            const float g = base + edge.second;
            if (!(g < record.cost) || !(g < cost_bound)) continue;
            const bool had_parent = record.parent_slot >= 0;
            search.Written(neighbour);
            record.parent_slot = node->section_slot;
            record.parent_index = node->index;
            record.cost = g;
            for (int k = 0; k < 3; k++) record.position[k] = neighbour->data.position[k];
            record.reached = true;
            open_list.PushOrUpdate(neighbour, g + OctileEstimate(neighbour, start_node), had_parent);
        }
    }
    const RouteRecord* record = &search.Of(start_node);
    if (record->reached) {
        // Each step follows a parent; the chain ends at the goal, and a node count bounds it.
        size_t guard = 0;
        for (const std::vector<RouteRecord>& slot : search.records) guard += slot.size();
        while (record && guard-- > 0) {
            path->Add(vec3_t{record->position[0], record->position[1], record->position[2]});
            if (record->parent_slot < 0) break;
            const size_t slot = static_cast<size_t>(record->parent_slot);
            record = &search.records[slot][static_cast<size_t>(record->parent_index)];
        }
    }
    search.Reset();
}

bool FindPath(Roadmap* roadmap, const vec3_t& start, const vec3_t& target, Array<vec3_t>* path, float radius,
              float cost_bound) {
    path->Clear();
    if (!roadmap) return false;
    if (LineValid(roadmap, start, target, radius)) {
        path->Add(start);
        path->Add(target);
        return true;
    }
    PlanRoute(roadmap, start, target, cost_bound, path);
    if (path->Count() == 0) return false;
    vec3_t end = target;
    if (!roadmap->IsPositionValidAt(DataAt(target), 0, 0, nullptr, radius, roadmap->height_offset)) {
        const vec3_t last = (*path)[path->Count() - 1];
        end = last;
        for (int tenth = 1; tenth <= 9; tenth++) {
            const float f = static_cast<float>(tenth) / 10.0f;
            const vec3_t p = {target.x + (last.x - target.x) * f, target.y + (last.y - target.y) * f,
                              target.z + (last.z - target.z) * f};
            if (roadmap->IsPositionValidAt(DataAt(p), 0, 0, nullptr, radius, roadmap->height_offset)) {
                end = p;
                break;
            }
        }
    }
    path->Add(end);
    Array<vec3_t> full;
    full.Add(start);
    for (const vec3_t& p : *path) full.Add(p);
    path->Swap(full);
    SmoothPath(roadmap, path, radius);
    return true;
}

void SmoothPath(Roadmap* roadmap, Array<vec3_t>* path, float radius) {
    if (!roadmap) return;
    const int n = path->Count();
    for (int k = n - 1; k >= 2; k--) {
        if (!LineValid(roadmap, (*path)[0], (*path)[k], radius)) continue;
        for (int r = k - 1; r >= 1; r--) path->RemoveAt(r);
        break;
    }
    int i = 0;
    while (i < path->Count() - 2) {
        if (LineValid(roadmap, (*path)[i], (*path)[i + 2], radius)) {
            path->RemoveAt(i + 1);
            continue;
        }
        int found = -1;
        for (int j = i + 1; j <= path->Count() - 3; j++) {
            if (LineValid(roadmap, (*path)[j], (*path)[j + 2], radius)) {
                found = j;
                break;
            }
        }
        if (found < 0) break;
        path->RemoveAt(found + 1);
        i = found;
    }
}
