// The game's kinds of roadmap: each mover kind (walkers, flyers, dashers, the long dash links,
// the level check and the wall-cull roadmap) places its nodes and judges positions and edges
// by its own rules of ground, traps and obstacles.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"
#include "framework/physics/roadmaps/roadmap.h"

// Where the kinds find the level's traps. The game fills the slot at start-up (its actor
// cache's trap list); an empty slot means a level without traps.
struct RoadmapTrapServices {
    // The handles of the stage's traps in the cache's order, or null for none.
    const Array<StageObjectHandle>* (*get_trap_handles)(Stage* stage) = nullptr;
};
RoadmapTrapServices& GetRoadmapTrapServices();

// ---- The tests the kinds share. ----
// The stage cell under the position exists and has a ground tile type.
bool RoadmapHasGround(Stage* stage, const float* position);
// A trap overlaps the point with the radius: round traps by distance, others by square
// extent, the trap's size counted half.
bool IsTrapAt(Stage* stage, const float* position, float radius);
// The segment (taken at z 0) crosses a trap: box traps as a box of half width (size + radius)
// x 0.5 and 25 units above and below the trap, circle traps as a circle of the radius alone.
bool DoesSegmentCrossTrap(Stage* stage, const float* from, const float* to, float radius);

// Walkers: ground and traps; nodes on cell centres and corners.
class RoadmapWalk : public RoadmapBase {
public:
    RoadmapWalk(Stage* stage, const char* name, float radius, float height_offset);
    bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                           const Array<SOActor*>* actors, float radius, float offset) override;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) override;
};

// Flyers: traps only, no ground needed; nodes on cell centres.
class RoadmapFly : public RoadmapBase {
public:
    RoadmapFly(Stage* stage, const char* name, float radius, float height_offset);
    bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                           const Array<SOActor*>* actors, float radius, float offset) override;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) override;
};

// Dashers: ground, no traps; cell centres, and corners only where an obstacle is near.
class RoadmapDash : public RoadmapBase {
public:
    RoadmapDash(Stage* stage, const char* name, float radius, float height_offset);
    bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                           const Array<SOActor*>* actors, float radius, float offset) override;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) override;

    float dash_offsets[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    int32_t dash_offset_count = 4;
};

// Long dash links (up to 211 units) between cell centres with ground under the whole link.
class RoadmapDashReachability : public RoadmapBase {
public:
    RoadmapDashReachability(Stage* stage, const char* name, float radius, float height_offset);
    bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                           const Array<SOActor*>* actors, float radius, float offset) override;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) override;
    void ConnectNode(RoadmapSection* section, RoadmapNode* node) override;

protected:
    // The long-link connection shared with the level check: at most candidate_count
    // candidates; the midpoint rule skips links over walkable ground when set.
    void ConnectLongLinks(RoadmapNode* node, int candidate_count, bool midpoint_rule, int32_t exclude_tag);
};

// The level check over the same long links, refusing links of over 88 units across ground
// that is plainly walkable. Every test ignores what carries the ignore tag.
class RoadmapLevelValidity : public RoadmapDashReachability {
public:
    RoadmapLevelValidity(Stage* stage, const char* name, float radius, float height_offset);
    bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                           const Array<SOActor*>* actors, float radius, float offset) override;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) override;
    void ConnectNode(RoadmapSection* section, RoadmapNode* node) override;

    int32_t ignore_tag = 0;  // "ROADMAP_VOLATILE"
};

// The roadmap that sees through what the wall-cull tag marks: volatile actors are given the
// tag while a section's nodes are placed, and every test ignores it.
class RoadmapWallCull : public RoadmapBase {
public:
    RoadmapWallCull(Stage* stage, const char* name, float radius, float height_offset);
    bool IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                           const Array<SOActor*>* actors, float radius, float offset) override;
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                       int32_t require_tag, const Array<SOActor*>* actors, float radius, float offset) override;
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) override;

    int32_t ignore_tag = 0;  // "ROADMAP_WALLCULL_IGNORE"
};
