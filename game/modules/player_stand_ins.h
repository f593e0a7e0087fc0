// What the player manager asks of the parts of the game that are not built yet: the HUD record,
// the minimap markers and the statistics module's revive notice.
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/indicator.h"
#include "game/modules/player_data_base.h"

class SOActor;
class StageObject;
class UIComp;
struct dr_bitmap_t;

// stand-in(game_modules): a player's HUD record (bound player data, visibility, bar values);
// until the HUD exists it keeps what it is told, steps its two bars and counts its draws.
class PlayerHud {
public:
    void Bind(PlayerDataBase* data) { bound = data; }
    bool IsBound() const { return bound != nullptr; }
    void UpdateValues(float hit_points, float hit_points_max, float armor) {
        bar_hit_points = hit_points, bar_hit_points_max = hit_points_max, bar_armor = armor;
        health_bar.target = hit_points, health_bar.maximum = hit_points_max;
        armor_bar.target = armor;
        updates++;
    }
    void Step(float dt) {
        health_bar.Update(dt);
        armor_bar.Update(dt);
        steps++;
    }
    void Draw(UIComp*, float) { draws++; }

    PlayerDataBase* bound = nullptr;
    BarSolid health_bar;
    BarSolid armor_bar;
    bool visible = false;
    float bar_hit_points = 0.0f, bar_hit_points_max = 0.0f, bar_armor = 0.0f;
    int32_t updates = 0;
    int32_t draws = 0;
    int32_t steps = 0;
};

// stand-in(game_modules): the minimap's markers; until the minimap exists it keeps each one
// it is asked to add.
class PlayerMinimapMarkersStandIn {
public:
    struct Marker {
        StageObject* object = nullptr;
        dr_bitmap_t* bitmap = nullptr;
        float color[4] = {0, 0, 0, 0};
    };
    void Add(StageObject* object, dr_bitmap_t* bitmap, const float* color) {
        Marker marker;
        marker.object = object;
        marker.bitmap = bitmap;
        for (int i = 0; i < 4; i++) marker.color[i] = color[i];
        markers.Add(marker);
    }
    Array<Marker> markers;
};

// stand-in(game_modules): the statistics module's revive notice; counts the revives it is told
// of.
class PlayerReviveStatsStandIn {
public:
    void OnPlayerRevived(SOActor*, SOActor*) { revives++; }
    int32_t revives = 0;
};

