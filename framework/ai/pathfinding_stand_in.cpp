#include "framework/ai/pathfinding_stand_in.h"

#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/stage.h"

namespace {

void Record(const char* what, const vec3_t& point, float size, bool add_only) {
    Array<PathfindingRefresh>& refreshes = GetPathfindingRefreshes();
    if (refreshes.Count() >= 64) refreshes.RemoveAt(0);
    refreshes.Add(PathfindingRefresh{String(what), point, size, add_only});
}

}  // namespace

RouteCache* CreateAIRouteCache(Stage* stage, const char* roadmap, const vec3_t& position, float reach) {
    if (!stage || !stage->roadmaps || !roadmap || !roadmap[0]) return nullptr;
    return stage->roadmaps->CreateRouteCache(roadmap, position, reach);
}

void ReleaseAIRouteCache(RouteCache* cache) {
    Stage* stage = Stage::GetActive();
    if (cache && stage && stage->roadmaps) stage->roadmaps->ReleaseRouteCache(cache);
}

bool AreRoadmapsInUse(Stage* stage) { return stage && stage->roadmaps && stage->roadmaps->enabled; }

Array<PathfindingRefresh>& GetPathfindingRefreshes() {
    static Array<PathfindingRefresh> refreshes;
    return refreshes;
}

void UpdateRoadmapsAroundPoint(Stage* stage, const vec3_t& point, float half_side, bool add_only) {
    Record("roadmaps", point, half_side, add_only);
    if (stage && stage->roadmaps) stage->roadmaps->UpdateRoadmapsAroundPoint(point, half_side, add_only);
}

void UpdatePathfindingGridAroundPoint(Stage* stage, const vec3_t& point, bool add_only, float radius) {
    Record("grid", point, radius, add_only);
    if (stage && stage->grid_pathfinder) stage->grid_pathfinder->UpdateAroundPoint(point, radius, true);
}
