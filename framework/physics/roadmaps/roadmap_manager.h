// The stage's roadmaps by name: the default roadmap of streamed stages, the per-update build
// step and route caches, chunk loads and unloads, area updates, hint nodes, removals at a safe
// moment and the "draw_roadmap_<name>" debug switches.
//
// Other names for these operations: AddRoadmap (RegisterRoadmap), AddHint (AddHintNode),
// PrepareForChunkedStage (CreateDefaultRoadmap), AddChunkObjects (OnChunkLoaded), RemoveChunk
// (OnChunkUnloaded).
//
// Locks: "PathPlanning" (the manager's) is taken before any "Roadmap_<name>", never after.
// Chunk events may come from a chunk loader thread; route caches are used on the main thread
// only, so a chunk event off the main thread leaves their reset to the next update.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/tags.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"

class Stage;
class PhysicsActor;
class SOActor;

// Name and radius of the roadmap made for streamed stages.
extern const char* const kDefaultRoadmapName;

// The drawing state of roadmap and grid debug drawing, set before and after it: text transform
// and alignment, white at full alpha, blending, the default depth.
void SetRoadmapDrawingState();

class RoadmapManager {
public:
    RoadmapManager();
    ~RoadmapManager();
    RoadmapManager(const RoadmapManager&) = delete;
    RoadmapManager& operator=(const RoadmapManager&) = delete;

    // Deletes every roadmap, route cache, debug switch and hint node; not enabled afterwards.
    void Clear();
    // Enables the manager with "CobaltfernDefault" (radius 16, height offset -10); nothing when
    // enabled already.
    void CreateDefaultRoadmap(Stage* stage);
    // Takes ownership when true. A refused roadmap (not enabled, or its name taken) stays the
    // caller's. Registering any roadmap queues "CobaltfernDefault" for removal.
    bool RegisterRoadmap(Roadmap* roadmap);
    // Registers, or deletes the refused roadmap: for set-ups that do not keep it.
    void RegisterOrDeleteRoadmap(Roadmap* roadmap);
    void RemoveRoadmap(const char* name);
    // Once per stage update, within the frame's heavy-work budget.
    void Update();
    // Any thread; off the main thread the actors must be given (null queries the stage).
    void OnChunkLoaded(int32_t column, int32_t row, const Array<SOActor*>* actors);
    void OnChunkUnloaded(int32_t column, int32_t row);
    // The square of half side radius around the point on every roadmap; add-only keeps edges.
    void UpdateRoadmapsAroundPoint(const vec3_t& point, float radius, bool add_only);
    void AddHintNode(const char* name, const vec3_t& position, const Tags& tags);
    void AddPendingHintNode(const char* name, const RoadmapNodeData& record);
    // A route cache owned by the manager; null when not enabled or no roadmap has the name.
    RouteCache* CreateRouteCache(const char* name, const vec3_t& source, float cost_bound);
    // Unregisters and deletes a cache this manager made; a cache it does not hold (already
    // deleted by Clear, or another stage's) is left alone. True when it was released.
    bool ReleaseRouteCache(RouteCache* cache);

    bool FindPath(const char* name, const vec3_t& start, const vec3_t& target, Array<vec3_t>* path, float radius,
                  float cost_bound);
    // From the actor's position with its collision radius (XY).
    bool FindPathForActor(const char* name, PhysicsActor* actor, const vec3_t& target, Array<vec3_t>* path,
                          float cost_bound);
    void PlanRoute(const char* name, const vec3_t& start, const vec3_t& target, float cost_bound,
                   Array<vec3_t>* path);
    void SmoothPath(const char* name, Array<vec3_t>* path, float radius);

    Roadmap* FindRoadmap(const char* name) const;
    // -1 when no roadmap has the name.
    float GetRoadmapRadius(const char* name) const;
    // The margin box hints keep around an obstacle: the roadmap's radius; -1 without it.
    float GetHintMargin(const char* name) const { return GetRoadmapRadius(name); }
    bool IsRoadmapConnected(const char* name) const;
    // The roadmap exists and its connectivity pass has completed.
    bool IsRoadmapReady(const char* name) const;
    const char* GetRoadmapName(int index) const;
    const char* GetDebugRoadmapName() const;
    int GetRoadmapCount() const { return roadmaps.Count(); }
    void DrawRoadmap(int index);
    void DrawDebugRoadmap();

    // Hint nodes whose section does not exist yet: by roadmap name, one list per chunk.
    std::unordered_map<std::string, std::vector<std::vector<RoadmapNodeData>>> pending_hint_nodes;
    // Every hint node each roadmap was given, by chunk: queued again when its chunk loads
    // again, so an unload does not lose them.
    std::unordered_map<std::string, std::vector<std::vector<RoadmapNodeData>>> hint_records;
    // Offered to each roadmap when it is registered.
    std::vector<RoadmapNodeData> waiting_hint_nodes;
    Array<Roadmap*> roadmaps;
    Array<RouteCache*> route_caches;
    Roadmap* debug_roadmap = nullptr;
    bool enabled = false;
    std::atomic<bool> hint_nodes_pending{false};
    Array<String> removal_queue;
    RoadmapMutex lock{"PathPlanning"};
    bool active = true;
    // Set by a chunk unload off the main thread: every route cache restarts at the next update.
    std::atomic<bool> route_caches_restart{false};

private:
    // The chunk list index of a position on the roadmap, or -1.
    static int32_t ChunkOfPosition(const Roadmap* roadmap, const float* position);
    void ProcessRemovals();
    void PlacePendingHints(Roadmap* roadmap, bool* all_placed);
    bool IsQueuedForRemoval(const char* name) const;
    void ClearCachesOf(Roadmap* roadmap);
    void RestartAllCaches();
    void DeleteDebugSwitch(const char* roadmap_name, bool delete_value);
};

// The names of the "draw_roadmap_<name>" switches in registration order, process-wide: the
// n-th belongs to the n-th roadmap of the manager that registered it.
Array<String>& GetRoadmapDrawSwitchNames();
