// Members of the game core whose own parts of the game are not built yet: each stands for its
// object in the game core's member list, so the list keeps its order and owners, and answers
// what the game core asks of it with what a game without that part would answer.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_combat.h"
#include "game/modules/actor_notifications.h"
#include "game/modules/announcements.h"
#include "game/modules/taunt_list.h"
#include "game/modules/attack_visualizer.h"

// stand-in(game_modules): the minimap's big map and overlay map; until the minimap exists both
// are closed and still, and toggling only flips the shown flags.
class MinimapViewStandIn {
public:
    bool IsBigMapShown() const { return big_map_shown; }
    bool IsBigMapAnimating() const { return false; }
    // The big map is fully open once shown: nothing animates it yet.
    bool IsBigMapFullyOpen() const { return big_map_shown; }
    bool IsOverlayMapShown() const { return overlay_map_shown; }
    bool IsOverlayMapAnimating() const { return false; }
    void ToggleBigMap() { big_map_shown = !big_map_shown; }
    void ToggleOverlayMap() { overlay_map_shown = !overlay_map_shown; }
    bool big_map_shown = false;
    bool overlay_map_shown = false;
};
// stand-in(game_modules): the tutorial manager's record of the last device used (0-3 gamepads,
// 4 keyboard and mouse); -1 until a device is reported.
class TutorialDeviceStandIn {
public:
    void SetLastUsedDevice(int32_t device) { last_device = device; }
    int32_t last_device = -1;
};

// ---- What the quest outcomes ask of parts not built yet. ----

// stand-in(game_modules): the hub manager's teleport actor, dialogue and teleport timer.
struct HubManagerStandIn {
    StageObjectHandle teleport_actor;
    bool dialogue_running = false;
    float teleport_timer = 0.0f;
};

// stand-in(game_modules): the minimap's markers; until the minimap exists they are only kept.
struct MinimapMarkersStandIn {
    struct Marker {
        StageObjectHandle object;
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    };
    void Add(dr_stage_object_t* object, const float colour[4]) {
        Marker marker;
        marker.object.Set(object);
        for (int i = 0; i < 4; i++) marker.colour[i] = colour[i];
        markers.Add(marker);
    }
    Array<Marker> markers;
};
