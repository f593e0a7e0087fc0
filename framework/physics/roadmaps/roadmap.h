// The navigation graph of one kind of mover on a stage: nodes on the stage's 60-unit cells, one
// section per stage chunk, edges between nearby nodes whose straight connection is free, built a
// few nodes at a time, and a disjoint-set forest that tells which nodes are connected.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/tags.h"

class Stage;
class PhysicsActor;
class SOActor;
struct dr_mutex_t;

// Cell edge of the stage grid the nodes lie on.
const float kRoadmapCellSize = 60.0f;
// Reach of the default connection: the eight grid neighbours with a margin of one unit.
const float kRoadmapConnectRadius = 85.85281f;
// Capacity of the actor buffers of the connection and edge tests.
const int kRoadmapQueryCapacity = 16384;

// The record nodes are created from and queries are made with; hint 1 marks hint nodes.
struct RoadmapNodeData {
    float position[3] = {0, 0, 0};
    uint8_t hint = 0;
    Tags tags;
};

struct RoadmapNode {
    RoadmapNode* parent = nullptr;  // disjoint-set parent; itself when a root
    int32_t rank = 0;
    int32_t index = 0;              // position in its section's nodes
    int32_t section_slot = 0;
    bool crosses_sections = false;  // has an edge to a node of another section
    RoadmapNodeData data;
    bool queued = false;            // in its section's pending list
    std::unordered_map<RoadmapNode*, float> edges;  // neighbour -> cost
};

class Roadmap;

// The nodes of one stage chunk.
struct RoadmapSection {
    ~RoadmapSection();
    int32_t column = 0, row = 0;
    int32_t cells_x = 0, cells_y = 0;
    float origin[2] = {0, 0};
    Roadmap* roadmap = nullptr;
    std::vector<RoadmapNode*> nodes;               // owned, in creation order
    std::vector<std::vector<RoadmapNode*>> cells;  // ix + cells_x * iy
    std::vector<RoadmapNode*> pending;
    int32_t slot = 0;
    // False while the section is built or torn down; written under the roadmap's lock.
    std::atomic<bool> ready{false};
};

// A (node, distance) candidate of FindNodesNear.
struct RoadmapNodeDistance {
    RoadmapNode* node;
    float distance;
};

// A disjoint-set forest over roadmap nodes: the set count, root finding with path compression
// and union by rank.
class DisjointSets {
public:
    virtual ~DisjointSets() = default;
    RoadmapNode* Find(RoadmapNode* node);
    // Unites the sets of the two nodes; true when they were apart (the count drops by one).
    bool Unite(RoadmapNode* a, RoadmapNode* b);

    int32_t set_count = 0;
};

// The roadmap's lock: an engine mutex "Roadmap_<name>" (shared by name, never destroyed: a
// namesake on another stage may hold it), or a process-wide stand-in lock before the
// threading service exists.
class RoadmapMutex {
public:
    explicit RoadmapMutex(const char* name);
    void lock();
    void unlock();

private:
    dr_mutex_t* mutex_;
    std::recursive_mutex fallback_;
};

class Roadmap : public DisjointSets {
public:
    Roadmap(Stage* stage, const char* name, float radius, float height_offset);
    ~Roadmap() override;
    Roadmap(const Roadmap&) = delete;
    Roadmap& operator=(const Roadmap&) = delete;

    // Validity tests with the roadmap's own height offset. Tags are tag ids (0: none); actors is
    // an optional candidate list (null: the stage is queried).
    virtual bool IsPositionValid(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                                 const Array<SOActor*>* actors, float radius);
    virtual bool IsEdgeValid(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                             int32_t require_tag, const Array<SOActor*>* actors, float radius);
    virtual bool IsMoveValid(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                             int32_t require_tag, const Array<SOActor*>* actors, float radius, float end_radius);
    virtual bool IsLineValid(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                             int32_t require_tag, const Array<SOActor*>* actors);
    virtual bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                                   const Array<SOActor*>* actors, float radius, float offset);
    // Both ends raised by the offset, then the stage's sphere sweep against actors.
    virtual bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                               int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset);
    virtual bool IsMoveValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                               int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset,
                               float end_radius);
    virtual bool IsLineValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                               int32_t require_tag, const Array<SOActor*>* actors, float offset);
    // Places the section's nodes: every valid cell centre, except cells with both indices odd
    // on open ground (where three times the radius fits).
    virtual void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors);
    // Joins one node to the valid ones among its eight nearest within the connection radius.
    virtual void ConnectNode(RoadmapSection* section, RoadmapNode* node);
    virtual void OnAreaUpdated(RoadmapSection* section, const vec3_t& minimum, const vec3_t& maximum, bool add_only);

    // A new node in the cell of its position, queued; null outside the section's cells.
    RoadmapNode* AddNode(RoadmapSection* section, const RoadmapNodeData& data);
    void QueueNode(RoadmapSection* section, RoadmapNode* node);
    // cost: the distance between the two nodes (route planning leaves out goals further than
    // its bound on that ground).
    void AddEdge(RoadmapNode* node, RoadmapNode* neighbour, float cost);
    // Nodes of ready sections within the radius, nearest first, at most count of them.
    void FindNodesNear(const float* position, int count, float radius, std::vector<RoadmapNodeDistance>* out);
    RoadmapNode* FindNearestNode(const RoadmapNodeData& query, RoadmapNode* reference, bool require_valid);
    void CreateSection(int32_t column, int32_t row, const Array<SOActor*>* actors);
    void RemoveSection(int32_t column, int32_t row);
    // One incremental step: a missing section, a few connections per section, or one step of
    // the connectivity pass.
    void Update();
    void UpdateArea(const vec3_t& minimum, const vec3_t& maximum, bool add_only);
    void DebugDraw();

    // The section holding the stage cell of a position (clamped to the grid), or null.
    RoadmapSection* GetSectionAtPosition(const float* position) const;
    RoadmapSection* GetSection(int32_t column, int32_t row) const;
    int32_t GetSectionCount() const { return static_cast<int32_t>(section_list.size()); }
    bool AllSectionsReady();
    RoadmapNode* GetNode(int32_t slot, int32_t index) const;

    void Lock() { lock.lock(); }
    void Unlock() { lock.unlock(); }

    String name;
    int32_t sections_x = 0, sections_y = 0;
    int32_t cells_per_section_x = 0, cells_per_section_y = 0;
    int32_t section_size_x = 0, section_size_y = 0;
    float radius = 0.0f;
    float height_offset = 0.0f;
    float nearest_radius = 120.0f;
    int32_t nearest_count = 12;
    Stage* stage = nullptr;
    RoadmapMutex lock;
    std::vector<RoadmapSection*> section_table;  // column + sections_x * row
    std::vector<RoadmapSection*> section_list;   // by slot; null: free
    bool updating = false;
    std::atomic<bool> connected{false};
    bool connectivity_started = false;
    int32_t connectivity_next = 0;
    bool sections_missing = true;
    // Grows (under the lock) whenever nodes are deleted, so that a search holding node
    // pointers in its open list starts over before it touches them.
    uint32_t removal_generation = 0;
    // Set when a chunk load grew the section list off the main thread: the manager clears the
    // roadmap's route caches at its next update.
    std::atomic<bool> route_caches_stale{false};

protected:
    // The stage cell column and row of a position, clamped to the stage's cell grid.
    void CellOfPosition(const float* position, int32_t* column, int32_t* row) const;
    // The actors in and around a chunk's area (main thread), or null without a spatial index.
    const Array<SOActor*>* GatherSectionActors(int32_t column, int32_t row, Array<SOActor*>* out);
    // Raised copies of the two ends.
    static vec3_t Raised(const RoadmapNodeData& data, float offset);
    // Actors of the connection's sphere query (main thread only).
    std::vector<class StageObject*> query_buffer;
    Array<SOActor*> query_actors;
};

class RoadmapEdgeList : public Roadmap {
public:
    using Roadmap::Roadmap;
};

// A scoped hold of a roadmap's lock.
class RoadmapHold {
public:
    explicit RoadmapHold(Roadmap* roadmap) : roadmap_(roadmap) { roadmap_->Lock(); }
    ~RoadmapHold() { roadmap_->Unlock(); }
    RoadmapHold(const RoadmapHold&) = delete;
    RoadmapHold& operator=(const RoadmapHold&) = delete;

private:
    Roadmap* roadmap_;
};

// The base of the roadmap kinds: obstacles are static, solid actors tested against their
// collider outline (or their Bullet shape when tilted or a convex hull).
class RoadmapBase : public RoadmapEdgeList {
public:
    using RoadmapEdgeList::RoadmapEdgeList;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;

    int32_t volatile_tag = 0;  // "ROADMAP_VOLATILE"; set by the creator

private:
    bool ActorBlocks(PhysicsActor* actor, const vec3_t& from, const vec3_t& to, float radius);
    std::vector<class StageObject*> sweep_buffer;
};
