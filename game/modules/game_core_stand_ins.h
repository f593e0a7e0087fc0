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


class VizInfo;

// stand-in(game_modules): the ground telegraphs of attack areas; until they exist the impacts
// and landing warnings the fights add are only kept (the latest kKept of each, emptied when a
// level is set up), and drawing them draws nothing.
class AttackVisualizer {
public:
    static constexpr int kKept = 64;
    // A lobbed projectile's landing: its point, radius and the seconds until it comes down.
    struct LandingWarning {
        StageObjectHandle projectile;
        String viz_name;
        const VizInfo* viz = nullptr;  // not owned
        vec3_t point = {0, 0, 0};
        float radius = 0.0f;
        float duration = 0.0f;
    };
    void AddImpact(const AttackDamageArea& area) { Keep(&impacts, area); }
    void AddLandingWarning(const LandingWarning& warning) { Keep(&landing_warnings, warning); }
    void Clear() {
        impacts.Clear();
        landing_warnings.Clear();
    }
    void Draw() {}
    void DrawDebug() {}
    Array<AttackDamageArea> impacts;
    Array<LandingWarning> landing_warnings;

private:
    template <typename T>
    static void Keep(Array<T>* kept, const T& added) {
        if (kept->Count() >= kKept) kept->RemoveAt(0);
        kept->Add(added);
    }
};
// stand-in(game_modules): the taunt texts of "taunts.xml". It keeps the level's target it is
// handed; nothing is drawn yet.
class TauntList {
public:
    void SetLevelTarget(void* actor) { level_target = actor; }
    void Draw() {}
    void* level_target = nullptr;
};
// The MT19937 the taunt lines are picked with; the perk upgrade draws its pick from it too.
// Nothing seeds it yet, so its first draw starts from the generator's default seed.
inline MersenneTwister& GetTauntRandomGenerator() {
    static MersenneTwister generator;
    return generator;
}
// stand-in(game_modules): the queued announcement banners. The queue keeps what it is given;
// nothing shows it yet.
class Announcements {
public:
    struct Banner {
        int32_t kind = 0;
        String title;
        String text;
        int32_t flags = 0;
        int32_t player = -1;
        float duration = 0.0f;
    };
    void Queue(int32_t kind, const char* title, const char* text, int32_t flags, int32_t player, float duration) {
        Banner banner;
        banner.kind = kind;
        banner.title = title ? title : "";
        banner.text = text ? text : "";
        banner.flags = flags;
        banner.player = player;
        banner.duration = duration;
        queued.Add(banner);
    }
    void Clear() { queued.Clear(); }
    // Draws the banner on show with the alpha; nothing is shown yet.
    void Draw(float) {}
    Array<Banner> queued;
};
// stand-in(game_modules): the floating texts at actors; none are drawn yet.
class ActorNotificationManager {
public:
    void Draw() {}
};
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

// stand-in(game_modules): the achievements module's run state; until it exists the calls are
// counted and the unlocked names kept.
struct AchievementsRunStandIn {
    int32_t run_state_reloads = 0;
    int32_t run_state_saves = 0;
    Array<String> unlocked;
};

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
