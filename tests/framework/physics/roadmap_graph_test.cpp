// Roadmap search code on synthetic graphs: the open list, the planner against a plain search
// over the same edges, the cost bound, the disjoint sets, smoothing and the route cache's
// expansion budget. The graphs are grids of nodes with wall segments instead of actors.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <queue>
#include <vector>

#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"

namespace {

// The record of a point on the ground (z 0), for nearest-node queries.
RoadmapNodeData Node(float x, float y) {
    RoadmapNodeData data;
    data.position[0] = x;
    data.position[1] = y;
    return data;
}

struct Wall {
    float x0, y0, x1, y1;
};

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

bool SegmentsCross(float ax, float ay, float bx, float by, const Wall& w) {
    const float d1 = Cross(bx - ax, by - ay, w.x0 - ax, w.y0 - ay);
    const float d2 = Cross(bx - ax, by - ay, w.x1 - ax, w.y1 - ay);
    const float d3 = Cross(w.x1 - w.x0, w.y1 - w.y0, ax - w.x0, ay - w.y0);
    const float d4 = Cross(w.x1 - w.x0, w.y1 - w.y0, bx - w.x0, by - w.y0);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// A roadmap without a stage: sections of cells x cells, a node at every cell centre, and
// edges blocked only by wall segments.
class WallRoadmap : public Roadmap {
public:
    WallRoadmap(int columns, int rows, int cells) : Roadmap(nullptr, "walls", 16.0f, 0.0f) {
        sections_x = columns;
        sections_y = rows;
        cells_per_section_x = cells_per_section_y = cells;
        section_size_x = section_size_y = cells * 60;
        section_table.assign(static_cast<size_t>(columns * rows), nullptr);
        section_list.assign(static_cast<size_t>(columns * rows), nullptr);
    }
    void GenerateNodes(RoadmapSection* section, const Array<SOActor*>*) override {
        for (int iy = 0; iy < section->cells_y; iy++) {
            for (int ix = 0; ix < section->cells_x; ix++) {
                RoadmapNodeData data;
                data.position[0] = section->origin[0] + 60.0f * static_cast<float>(ix) + 30.0f;
                data.position[1] = section->origin[1] + 60.0f * static_cast<float>(iy) + 30.0f;
                if (!Blocked(data.position[0], data.position[1])) AddNode(section, data);
            }
        }
    }
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t, int32_t,
                       const Array<SOActor*>*, float, float) override {
        for (const Wall& w : walls) {
            if (SegmentsCross(from.position[0], from.position[1], to.position[0], to.position[1], w)) return false;
        }
        return !Blocked(to.position[0], to.position[1]) && !Blocked(from.position[0], from.position[1]);
    }
    bool Blocked(float x, float y) const {
        for (const Wall& w : blocks) {
            if (x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1) return true;
        }
        return false;
    }
    // Builds every section and runs updates until the connectivity pass is done.
    void Build() {
        for (int row = 0; row < sections_y; row++) {
            for (int column = 0; column < sections_x; column++) CreateSection(column, row, nullptr);
        }
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 100000 && !connected.load(); i++) Update();
        ASSERT_TRUE(connected.load());
    }
    std::vector<Wall> walls;
    std::vector<Wall> blocks;  // boxes where no node may be
};

vec3_t V(float x, float y) { return vec3_t{x, y, 0}; }

// Cheapest cost between two nodes by a plain search over the edges.
float PlainCheapest(RoadmapNode* from, RoadmapNode* to) {
    std::map<RoadmapNode*, float> best;
    using Item = std::pair<float, RoadmapNode*>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    best[from] = 0;
    open.push({0, from});
    while (!open.empty()) {
        const Item item = open.top();
        open.pop();
        if (item.second == to) return item.first;
        if (item.first > best[item.second]) continue;
        for (const auto& edge : item.second->edges) {
            const float g = item.first + edge.second;
            auto found = best.find(edge.first);
            if (found != best.end() && found->second <= g) continue;
            best[edge.first] = g;
            open.push({g, edge.first});
        }
    }
    return FLT_MAX;
}

float PathCost(const Array<vec3_t>& path) {
    float cost = 0;
    for (int i = 1; i < path.Count(); i++) {
        cost += std::sqrt((path[i].x - path[i - 1].x) * (path[i].x - path[i - 1].x) +
                          (path[i].y - path[i - 1].y) * (path[i].y - path[i - 1].y));
    }
    return cost;
}

TEST(RoadmapOpenList, PopsInKeyOrderAndTakesLoweredKeys) {
    std::vector<RoadmapNode> nodes(7);
    const float keys[7] = {5, 3, 8, 1, 9, 2, 7};
    RouteOpenList list;
    for (int i = 0; i < 7; i++) list.PushOrUpdate(&nodes[static_cast<size_t>(i)], keys[i], false);
    // Node 4 (key 9) improves to the smallest key; node 2 (key 8) is pushed again lower.
    list.PushOrUpdate(&nodes[4], 0.5f, true);
    list.PushOrUpdate(&nodes[2], 4, false);
    std::vector<RoadmapNode*> order;
    while (!list.IsEmpty()) order.push_back(list.PopMin());
    const std::vector<RoadmapNode*> expected = {&nodes[4], &nodes[3], &nodes[5], &nodes[1], &nodes[2],
                                                &nodes[0], &nodes[6], &nodes[2]};
    EXPECT_EQ(order, expected);
}

TEST(RoadmapSearch, PlannedRouteIsCheapestOverTheEdgesAndRespectsTheCostBound) {
    WallRoadmap roadmap(2, 1, 10);
    // A wall down the middle of the first section with a gap in its top two rows.
    roadmap.walls.push_back(Wall{300, 0, 300, 480});
    roadmap.Build();
    RoadmapNode* start = roadmap.FindNearestNode(Node(30, 30), nullptr, true);
    RoadmapNode* goal = roadmap.FindNearestNode(Node(570, 30), nullptr, true);
    ASSERT_TRUE(start && goal);
    const float cheapest = PlainCheapest(start, goal);
    ASSERT_LT(cheapest, FLT_MAX);
    Array<vec3_t> path;
    PlanRoute(&roadmap, V(30, 30), V(570, 30), 100000.0f, &path);
    ASSERT_GE(path.Count(), 3);
    EXPECT_FLOAT_EQ(path[0].x, 30);
    EXPECT_FLOAT_EQ(path[path.Count() - 1].x, 570);
    EXPECT_NEAR(PathCost(path), cheapest, 0.01f);
    // Every step is an edge of the graph.
    for (int i = 1; i < path.Count(); i++) {
        RoadmapNode* a = roadmap.FindNearestNode(Node(path[i - 1].x, path[i - 1].y), nullptr, false);
        RoadmapNode* b = roadmap.FindNearestNode(Node(path[i].x, path[i].y), nullptr, false);
        EXPECT_TRUE(a->edges.count(b)) << i;
    }
    const struct {
        float bound;
        bool found;
    } cases[] = {{cheapest - 1.0f, false}, {cheapest + 1.0f, true}};
    for (const auto& c : cases) {
        PlanRoute(&roadmap, V(30, 30), V(570, 30), c.bound, &path);
        EXPECT_EQ(path.Count() > 0, c.found) << c.bound;
    }
}

TEST(RoadmapSearch, DefaultConnectionNeverReachesPastTheEightNeighbours) {
    WallRoadmap roadmap(2, 2, 6);
    roadmap.Build();
    int edges = 0;
    for (RoadmapSection* section : roadmap.section_list) {
        if (!section) continue;
        for (RoadmapNode* node : section->nodes) {
            for (const auto& edge : node->edges) {
                EXPECT_LE(edge.second, kRoadmapConnectRadius);
                // Symmetric, with the same cost both ways.
                ASSERT_TRUE(edge.first->edges.count(node));
                EXPECT_FLOAT_EQ(edge.first->edges[node], edge.second);
                edges++;
            }
            EXPECT_LE(node->edges.size(), 8u);
        }
    }
    EXPECT_GT(edges, 0);
    EXPECT_EQ(roadmap.set_count, 1);
}

TEST(RoadmapSearch, DisjointSetsSeparateWalledOffPartsAndJoinWhenEdgesAppear) {
    WallRoadmap roadmap(1, 1, 10);
    roadmap.walls.push_back(Wall{300, -10, 300, 700});
    roadmap.Build();
    EXPECT_EQ(roadmap.set_count, 2);
    Array<vec3_t> path;
    PlanRoute(&roadmap, V(30, 30), V(570, 30), FLT_MAX, &path);
    EXPECT_EQ(path.Count(), 0);
    // A query right of the wall: alone it finds its right-hand node; tied to a left-hand
    // node it ignores the other set and finds nothing valid.
    RoadmapNode* left = roadmap.FindNearestNode(Node(30, 30), nullptr, true);
    const RoadmapNodeData query = Node(310, 30);
    RoadmapNode* alone = roadmap.FindNearestNode(query, nullptr, true);
    ASSERT_NE(alone, nullptr);
    EXPECT_GT(alone->data.position[0], 300);
    EXPECT_EQ(roadmap.FindNearestNode(query, left, true), nullptr);
    // The wall goes; an add-only update keeps the forest current while edges join the parts.
    roadmap.walls.clear();
    roadmap.UpdateArea(V(240, 0), V(360, 600), true);
    EXPECT_TRUE(roadmap.connected.load());
    for (int i = 0; i < 1000; i++) roadmap.Update();
    EXPECT_TRUE(roadmap.connected.load());
    EXPECT_EQ(roadmap.set_count, 1);
    PlanRoute(&roadmap, V(30, 30), V(570, 30), FLT_MAX, &path);
    EXPECT_GT(path.Count(), 0);
}

TEST(RoadmapSearch, AreaUpdateCutsEdgesUntilReconnected) {
    WallRoadmap roadmap(1, 1, 8);
    roadmap.Build();
    roadmap.UpdateArea(V(200, 200), V(260, 260), false);
    EXPECT_FALSE(roadmap.connected.load());
    RoadmapNode* inside = roadmap.FindNearestNode(Node(210, 210), nullptr, false);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->edges.empty());
    EXPECT_TRUE(inside->queued);
    roadmap.Settle();
    EXPECT_FALSE(inside->edges.empty());
    EXPECT_EQ(roadmap.set_count, 1);
}

TEST(RoadmapSearch, SmoothingDropsPointsStraightLinesMakeUnneeded) {
    WallRoadmap roadmap(1, 1, 10);
    roadmap.walls.push_back(Wall{100, 50, 100, 150});
    const struct {
        std::vector<vec3_t> in;
        size_t out;
    } cases[] = {
        {{V(0, 0), V(50, 10), V(200, 0)}, 2},                // the ends see each other
        {{V(0, 100), V(200, 100)}, 2},                       // two points stay, blocked or not
        {{V(0, 100), V(100, 200), V(200, 100)}, 3},          // the corner is needed
        {{V(0, 100), V(50, 200), V(100, 210), V(150, 200), V(200, 100)}, 3},
    };
    for (const auto& c : cases) {
        Array<vec3_t> path;
        for (const vec3_t& p : c.in) path.Add(p);
        SmoothPath(&roadmap, &path, 16);
        EXPECT_EQ(static_cast<size_t>(path.Count()), c.out) << c.in.size();
        EXPECT_FLOAT_EQ(path[0].x, c.in.front().x);
        EXPECT_FLOAT_EQ(path[path.Count() - 1].x, c.in.back().x);
    }
}

TEST(RouteCacheSearch, ExpandsAHundredNodesPerAdvanceUntilComplete) {
    WallRoadmap roadmap(2, 2, 10);  // 400 nodes
    roadmap.Build();
    RouteCache cache(&roadmap, V(30, 30), FLT_MAX);
    Array<RoutePoint2> reached;
    cache.GetReachedPositions(&reached);
    EXPECT_EQ(reached.Count(), 0);
    int calls = 0;
    while (!cache.complete && calls < 100) {
        cache.Advance();
        calls++;
    }
    reached.Clear();
    cache.GetReachedPositions(&reached);
    EXPECT_EQ(reached.Count(), 400);
    // 400 pops take four calls; the fourth empties the list and completes.
    EXPECT_EQ(calls, 4);
    // A restart forgets what was reached and searches again.
    cache.Restart();
    reached.Clear();
    cache.GetReachedPositions(&reached);
    EXPECT_EQ(reached.Count(), 0);
    cache.Advance();
    reached.Clear();
    cache.GetReachedPositions(&reached);
    EXPECT_GT(reached.Count(), 100);
    EXPECT_FALSE(cache.complete);
}

TEST(RouteCacheSearch, ASectionRemovedMidSearchIsNeverTouched) {
    // The removal reaches the cache only through the roadmap, as when a chunk unloads on the
    // loader thread before the manager restarts the caches.
    WallRoadmap roadmap(2, 2, 10);
    roadmap.Build();
    RouteCache cache(&roadmap, V(30, 30), FLT_MAX);
    cache.Advance();
    ASSERT_FALSE(cache.open_list.IsEmpty());
    roadmap.RemoveSection(0, 0);  // the source's section: the open list holds its nodes
    cache.SetSourcePosition(V(630, 630));
    for (int i = 0; i < 10 && !cache.complete; i++) cache.Advance();
    ASSERT_TRUE(cache.complete);
    Array<RoutePoint2> reached;
    cache.GetReachedPositions(&reached);
    EXPECT_EQ(reached.Count(), 300);
    for (const RoutePoint2& p : reached) EXPECT_FALSE(p.x < 600 && p.y < 600) << p.x << ", " << p.y;
}

TEST(RouteCacheSearch, CostBoundLimitsWhatIsReached) {
    WallRoadmap roadmap(1, 1, 10);
    roadmap.Build();
    RouteCache cache(&roadmap, V(30, 30), 130.0f);
    for (int i = 0; i < 10 && !cache.complete; i++) cache.Advance();
    Array<RoutePoint2> reached;
    cache.GetReachedPositions(&reached);
    // Cost below 130 from (30, 30): the nodes within two straight steps or one diagonal and
    // one straight step.
    for (const RoutePoint2& p : reached) EXPECT_LT(std::hypot(p.x - 30, p.y - 30), 130.0f);
    EXPECT_EQ(reached.Count(), 6);
}

}  // namespace
