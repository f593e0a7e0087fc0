// The fog of war: one fog value per stage cell, fully fogged when a stage loads and cleared
// around every living player as they move. The minimap reads it through GetFog.
#pragma once

#include <stdint.h>

#include <memory>

#include "game/modules/gloomkin_module.h"

class GloomkinGame;

// The grid is sized from each loaded stage (width x height cells, row after row), so a stage of
// any size is covered. Fog only ever decreases until the next stage load. OnStageLoaded runs in
// the stage-loading task, everything else on the main thread.
class GloomkinModuleFogOfWar : public GloomkinModule {
public:
    static constexpr float kFogged = 1.0f;
    static constexpr float kClear = 0.0f;
    // A stage cell's edge in units.
    static constexpr float kCellUnits = 60.0f;

    // The game core whose players clear the fog; the process's game core when null.
    explicit GloomkinModuleFogOfWar(GloomkinGame* owner = nullptr);

    // The grid takes the stage's size in cells, every cell fogged.
    void OnStageLoaded(Stage* stage) override;
    // Clears the fog around each living player.
    void OnStageUpdate(Stage* stage, float dt) override;

    // The cell's fog from kClear to kFogged; cells outside the grid read kFogged.
    float GetFog(int32_t column, int32_t row) const;
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

    // Clears the fog around a point of the stage (units): cells within radius cells become
    // clear, a thin ring just outside partly clear.
    void ClearAround(float x, float y, int32_t radius);

    // The base radius, in cells, cleared around a player; the player's stat modifier
    // "extra_map_unfog_distance" adds to it.
    int32_t reveal_radius = 8;

private:
    GloomkinGame& Game() const;

    // The point and radius each player slot last cleared since the grid was made: clearing
    // the same again changes no cell (fog only decreases), so a player standing still costs
    // nothing.
    struct ClearedPoint {
        float x = 0.0f;
        float y = 0.0f;
        int32_t radius = 0;
        bool valid = false;
    };
    static const int kRememberedPlayers = 4;

    GloomkinGame* game;
    std::unique_ptr<float[]> fog;
    ClearedPoint last_cleared[kRememberedPlayers];
    int32_t width = 0;
    int32_t height = 0;
};
