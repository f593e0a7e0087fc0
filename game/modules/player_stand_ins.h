// What the player manager asks of the parts of the game that are not built yet: the minimap
// markers.
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/player_data_base.h"

class SOActor;
class StageObject;
class UIComp;
struct dr_bitmap_t;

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

