// What the AIs use of pathfinding: route caches on the stage's named roadmaps, and the roadmap
// and grid refresh around a point when a static object frees its space.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"

class RouteCache;
class Stage;

// A route cache on the stage's named roadmap ("walk16", "dash"), owned by the stage's roadmap
// manager; null for a null or empty name, a stage without roadmaps or an unknown roadmap.
RouteCache* CreateAIRouteCache(Stage* stage, const char* roadmap, const vec3_t& position, float reach);
// Gives the cache back to the active stage's roadmap manager, so the roadmaps stop advancing
// it; nothing for null or a cache the manager no longer holds.
void ReleaseAIRouteCache(RouteCache* cache);

// One refresh around a point: "roadmaps" or "grid", the point, the size (half side or radius)
// and the add-only flag.
struct PathfindingRefresh {
    String what;
    vec3_t point;
    float size;
    bool add_only;
};

// Whether the stage plans on roadmaps (its roadmap manager is enabled), else on its grid.
bool AreRoadmapsInUse(Stage* stage);
void UpdateRoadmapsAroundPoint(Stage* stage, const vec3_t& point, float half_side, bool add_only);
// The stage's grid around the point, deferred (the radius already holds the AI's margin); the
// refresh is recorded.
void UpdatePathfindingGridAroundPoint(Stage* stage, const vec3_t& point, bool add_only, float radius);
// The latest refreshes (at most 64), in order, for the developer views.
Array<PathfindingRefresh>& GetPathfindingRefreshes();
