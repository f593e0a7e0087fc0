// Measures one whole flow map over a 40 x 40 one-chunk stage (the field spread from a corner
// to every node over the grid's links) beside a plain Dijkstra over the same links held in
// arrays (the floor).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/stage/stage.h"

namespace {

Stage& FortyStage() {
    static Stage stage;
    stage.width = stage.height = 40;
    stage.width_units = stage.height_units = 2400;
    stage.chunks_x = stage.chunks_y = 1;
    return stage;
}

GridPathfinder& Grid() {
    static GridPathfinder grid;
    if (!grid.grid) grid.Build(&FortyStage());
    return grid;
}

const float kTarget[2] = {0, 0};  // cell 0, where the floor starts too

void BM_FlowMap(benchmark::State& state) {
    GridPathfinder& grid = Grid();
    FlowMap* map = grid.flow_maps[0][0];
    const float size[2] = {2400, 2400}, centre[2] = {1200, 1200};
    for (auto _ : state) {
        map->valid = false;
        map->target[0] = map->target[1] = -FLT_MAX;
        map->Compute(kTarget, centre, size);
        benchmark::DoNotOptimize(map->entries.back().cost);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(map->entries.size()));
}
BENCHMARK(BM_FlowMap)->Unit(benchmark::kMicrosecond);

// The same links as arrays: per cell a run of (neighbour, cost) for layer 0.
struct PlainLinks {
    std::vector<int> first, neighbour, cost;
    explicit PlainLinks(PathfindingGrid* grid) {
        for (const PathfindingCell& cell : grid->cells) {
            first.push_back(static_cast<int>(neighbour.size()));
            for (int i = 0; i < cell.link_count; i++) {
                if (!(cell.masks[i] & 1u)) continue;
                neighbour.push_back(static_cast<int>(cell.neighbours[i] - grid->cells.data()));
                cost.push_back(cell.costs[i]);
            }
        }
        first.push_back(static_cast<int>(neighbour.size()));
    }
};

void BM_PlainDijkstraFloor(benchmark::State& state) {
    GridPathfinder& grid = Grid();
    static PlainLinks links(grid.grid);
    const size_t n = grid.grid->cells.size();
    std::vector<int> distance(n);
    for (auto _ : state) {
        std::fill(distance.begin(), distance.end(), 0x7FFFFFFF);
        using Item = std::pair<int, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        distance[0] = 0;
        open.push({0, 0});
        while (!open.empty()) {
            const Item top = open.top();
            open.pop();
            if (top.first > distance[static_cast<size_t>(top.second)]) continue;
            for (int e = links.first[static_cast<size_t>(top.second)]; e < links.first[static_cast<size_t>(top.second) + 1]; e++) {
                const int next = links.neighbour[static_cast<size_t>(e)];
                const int cost = top.first + links.cost[static_cast<size_t>(e)];
                if (cost < distance[static_cast<size_t>(next)]) {
                    distance[static_cast<size_t>(next)] = cost;
                    open.push({cost, next});
                }
            }
        }
        benchmark::DoNotOptimize(distance.back());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_PlainDijkstraFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
