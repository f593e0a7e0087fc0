// Measures FindPath across a 3 x 3-chunk stage (3600 units a side) whose walls make the route
// wind, beside an A* over the same nodes and edges held in a plain adjacency array (the floor),
// and one RoadmapManager::Update while a roadmap is being built, beside its 0.5 ms budget.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <vector>

#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/stage.h"

namespace {

struct Wall {
    float x, y0, y1;  // a wall along y at x
};

// Vertical walls every 600 units, open alternately at the top and at the bottom.
const Wall kWalls[] = {{600, 0, 3000}, {1200, 600, 3600}, {1800, 0, 3000}, {2400, 600, 3600}, {3000, 0, 3000}};

bool Crosses(const float* a, const float* b) {
    for (const Wall& w : kWalls) {
        if ((a[0] < w.x) == (b[0] < w.x)) continue;
        const float t = (w.x - a[0]) / (b[0] - a[0]);
        const float y = a[1] + (b[1] - a[1]) * t;
        if (y >= w.y0 && y <= w.y1) return true;
    }
    return false;
}

// A roadmap whose obstacles are the walls, on a stage that has only its grid.
class WallRoadmap : public RoadmapBase {
public:
    WallRoadmap(Stage* stage, const char* name) : RoadmapBase(stage, name, 16.0f, 0.0f) {}
    bool IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t, int32_t,
                       const Array<SOActor*>*, float, float) override {
        return !Crosses(from.position, to.position);
    }
};

Stage& GridStage() {
    static Stage stage;
    stage.width = stage.height = 60;
    stage.width_units = stage.height_units = 3600;
    stage.chunks_x = stage.chunks_y = 3;
    return stage;
}

void Build(Roadmap* roadmap) {
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) roadmap->CreateSection(column, row, nullptr);
    }
    roadmap->sections_missing = false;
    for (int i = 0; i < 100000 && !roadmap->connected.load(); i++) roadmap->Update();
}

// The same graph as plain arrays: positions and, per node, a run of (neighbour, cost).
struct PlainGraph {
    std::vector<float> x, y;
    std::vector<int> first;  // node i's edges are [first[i], first[i + 1])
    std::vector<int> neighbour;
    std::vector<float> cost;
    std::unordered_map<RoadmapNode*, int> index;

    explicit PlainGraph(Roadmap* roadmap) {
        for (RoadmapSection* section : roadmap->section_list) {
            if (!section) continue;
            for (RoadmapNode* node : section->nodes) {
                index[node] = static_cast<int>(x.size());
                x.push_back(node->data.position[0]);
                y.push_back(node->data.position[1]);
            }
        }
        std::vector<RoadmapNode*> nodes(x.size());
        for (const auto& entry : index) nodes[static_cast<size_t>(entry.second)] = entry.first;
        for (RoadmapNode* node : nodes) {
            first.push_back(static_cast<int>(neighbour.size()));
            for (const auto& edge : node->edges) {
                neighbour.push_back(index[edge.first]);
                cost.push_back(edge.second);
            }
        }
        first.push_back(static_cast<int>(neighbour.size()));
    }

    // A* with the octile estimate; the cost of the route, or FLT_MAX.
    float Search(int start, int goal, std::vector<float>* g) const {
        g->assign(x.size(), FLT_MAX);
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        (*g)[static_cast<size_t>(start)] = 0;
        open.push({0, start});
        while (!open.empty()) {
            const int node = open.top().second;
            open.pop();
            if (node == goal) return (*g)[static_cast<size_t>(goal)];
            for (int e = first[static_cast<size_t>(node)]; e < first[static_cast<size_t>(node) + 1]; e++) {
                const int next = neighbour[static_cast<size_t>(e)];
                const float candidate = (*g)[static_cast<size_t>(node)] + cost[static_cast<size_t>(e)];
                if (candidate >= (*g)[static_cast<size_t>(next)]) continue;
                (*g)[static_cast<size_t>(next)] = candidate;
                const float dx = std::fabs(x[static_cast<size_t>(next)] - x[static_cast<size_t>(goal)]);
                const float dy = std::fabs(y[static_cast<size_t>(next)] - y[static_cast<size_t>(goal)]);
                open.push({candidate + dx + dy - 0.58579f * std::min(dx, dy), next});
            }
        }
        return FLT_MAX;
    }
};

WallRoadmap& BuiltRoadmap() {
    static WallRoadmap* roadmap = [] {
        WallRoadmap* made = new WallRoadmap(&GridStage(), "bench");
        Build(made);
        return made;
    }();
    return *roadmap;
}

const vec3_t kStart = {300, 300, 0};
const vec3_t kTarget = {3300, 300, 0};

void BM_FindPathAcrossTheStage(benchmark::State& state) {
    WallRoadmap& roadmap = BuiltRoadmap();
    Array<vec3_t> path;
    for (auto _ : state) {
        const bool found = FindPath(&roadmap, kStart, kTarget, &path, 16.0f, FLT_MAX);
        benchmark::DoNotOptimize(found);
    }
    state.counters["points"] = static_cast<double>(path.Count());
}
BENCHMARK(BM_FindPathAcrossTheStage)->Unit(benchmark::kMicrosecond);

RoadmapNodeData NodeAt(const vec3_t& point) {
    RoadmapNodeData data;
    data.position[0] = point.x;
    data.position[1] = point.y;
    data.position[2] = 0.0f;
    return data;
}

void BM_PlainAStarSameNodes(benchmark::State& state) {
    WallRoadmap& roadmap = BuiltRoadmap();
    static PlainGraph graph(&roadmap);
    RoadmapNode* start = roadmap.FindNearestNode(NodeAt(kStart), nullptr, true);
    RoadmapNode* goal = roadmap.FindNearestNode(NodeAt(kTarget), nullptr, true);
    const int s = graph.index[start], t = graph.index[goal];
    std::vector<float> g;
    float cost = 0;
    for (auto _ : state) {
        cost = graph.Search(s, t, &g);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["cost"] = cost;
}
BENCHMARK(BM_PlainAStarSameNodes)->Unit(benchmark::kMicrosecond);

// One manager update of a roadmap under construction (every section with nodes pending).
void BM_ManagerUpdateWhileBuilding(benchmark::State& state) {
    RoadmapManager manager;
    manager.enabled = true;
    auto fresh = [&]() {
        manager.Clear();
        manager.enabled = true;
        WallRoadmap* roadmap = new WallRoadmap(&GridStage(), "building");
        manager.RegisterRoadmap(roadmap);
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) roadmap->CreateSection(column, row, nullptr);
        }
        roadmap->sections_missing = false;
        return roadmap;
    };
    WallRoadmap* roadmap = fresh();
    for (auto _ : state) {
        if (!roadmap->updating && roadmap->connected.load()) {
            state.PauseTiming();
            roadmap = fresh();
            state.ResumeTiming();
        }
        manager.Update();
    }
    state.counters["budget_us"] = 500;
    manager.Clear();
}
BENCHMARK(BM_ManagerUpdateWhileBuilding)->Unit(benchmark::kMicrosecond);

}  // namespace
