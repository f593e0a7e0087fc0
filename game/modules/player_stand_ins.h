// What the player manager asks of the parts of the game that are not built yet.
#pragma once

#include <stdint.h>

class PlayerData;
class UIComp;

// stand-in(game_modules): a player's HUD record (bound player data, visibility, bar values);
// until the HUD exists it keeps what it is told and counts its draws.
class PlayerHud {
public:
    void Bind(PlayerData* data) { bound = data; }
    bool IsBound() const { return bound != nullptr; }
    void UpdateValues(float hit_points, float hit_points_max, float armor) {
        bar_hit_points = hit_points, bar_hit_points_max = hit_points_max, bar_armor = armor;
        updates++;
    }
    void Step(float) {}
    void Draw(UIComp*, float) { draws++; }

    PlayerData* bound = nullptr;
    bool visible = false;
    float bar_hit_points = 0.0f, bar_hit_points_max = 0.0f, bar_armor = 0.0f;
    int32_t updates = 0;
    int32_t draws = 0;
};
