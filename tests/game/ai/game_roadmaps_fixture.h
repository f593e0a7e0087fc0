// The game's roadmaps on a test stage, as the game gives every stage it plays: flat ground
// at height 0 under every cell, then "walk16", "fly" and "dash" built and connected, so units
// plan their routes and actors dash on the roadmaps the program uses.
#pragma once

#include <gtest/gtest.h>

#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

namespace actor_test {

inline GroundTileType& TestFloorTile() {
    static GroundTileType floor;
    return floor;
}

// Flat ground and the roadmaps; false when one did not connect.
inline bool GiveStageGameRoadmaps(Stage& stage) {
    for (int y = 0; y < stage.height; y++) {
        for (int x = 0; x < stage.width; x++) {
            StageCell* cell = stage.GetCell(x, y);
            if (!cell) continue;
            cell->tile_type = &TestFloorTile();
            cell->SetHeight(0.0f);
        }
    }
    RoadmapManager* manager = stage.roadmaps;
    if (!manager) return false;
    manager->CreateDefaultRoadmap(&stage);
    Roadmap* roadmaps[] = {new RoadmapWalk(&stage, "walk16", 16.0f, -1.0f), new RoadmapFly(&stage, "fly", 16.0f, -25.0f),
                           new RoadmapDash(&stage, "dash", 16.0f, -1.0f)};
    for (Roadmap* roadmap : roadmaps) {
        if (!manager->RegisterRoadmap(roadmap)) return false;
        for (int i = 0; i < 5000 && !manager->IsRoadmapConnected(roadmap->name.c_str()); i++) manager->Update();
        if (!manager->IsRoadmapConnected(roadmap->name.c_str())) return false;
    }
    return true;
}

// The roadmaps go and the cells lose their ground again.
inline void RemoveStageGameRoadmaps(Stage& stage) {
    if (stage.roadmaps) stage.roadmaps->Clear();
    for (int y = 0; y < stage.height; y++) {
        for (int x = 0; x < stage.width; x++) {
            StageCell* cell = stage.GetCell(x, y);
            if (cell && cell->tile_type == &TestFloorTile()) cell->tile_type = nullptr;
        }
    }
}

}  // namespace actor_test
