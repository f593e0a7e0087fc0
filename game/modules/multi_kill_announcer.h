// Many enemies killed by one weapon swing or one skull throw: a banner for six or more (at most
// one every two seconds per kind) and an achievement for eight or more.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

// stand-in(saves): the achievement manager's unlock; until it exists the ids asked for are kept
// in order.
struct AchievementUnlocksStandIn {
    static AchievementUnlocksStandIn& Get();
    void Unlock(const char* id) { unlocked.Add(String(id ? id : "")); }
    Array<String> unlocked;
};

// stand-in(game_modules): the achievements module's multi-kill announcer. Until that module
// exists this keeps its rule and records every report; the two-second cool-down is measured on
// the clock the caller gives (the stage's, in seconds) instead of the module's frame timers.
class MultiKillAnnouncer {
public:
    enum Kind : int32_t { kWeapon = 0, kSkull = 1 };
    static MultiKillAnnouncer& Get();

    // kills enemies killed at once by the kind at the time. From 6: the announcement of
    // "MULTIKILL2" (weapon) or "MULTIKILL" (skull) formatted with the count, unless the kind
    // showed one less than 2 seconds ago; from 8 also "DEATHBLOW" or "DOOMSKULL" unlocked.
    void Report(int32_t kind, int32_t kills, float now);
    // Forgets the reports and the cool-downs.
    void Reset();

    struct Entry {
        int32_t kind;
        int32_t kills;
    };
    Array<Entry> reports;

private:
    bool shown[2] = {false, false};
    float last_shown[2] = {0.0f, 0.0f};
};
