#include "game/modules/multi_kill_announcer.h"

#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"

AchievementUnlocksStandIn& AchievementUnlocksStandIn::Get() {
    static AchievementUnlocksStandIn unlocks;
    return unlocks;
}

MultiKillAnnouncer& MultiKillAnnouncer::Get() {
    static MultiKillAnnouncer announcer;
    return announcer;
}

void MultiKillAnnouncer::Report(int32_t kind, int32_t kills, float now) {
    if (kind != kWeapon && kind != kSkull) return;
    reports.Add(Entry{kind, kills});
    if (kills < 6) return;
    // A clock that went back belongs to a new stage: the cool-down is over.
    const bool cooled = !shown[kind] || now < last_shown[kind] || now - last_shown[kind] > 2.0f;
    if (cooled) {
        const String title = FormatLocalized(kind == kWeapon ? "MULTIKILL2" : "MULTIKILL", "d", kills);
        GloomkinGame::Instance().Announce(0, title.c_str(), "", 0, -1, 0.8f);
        shown[kind] = true;
        last_shown[kind] = now;
    }
    if (kills >= 8) AchievementUnlocksStandIn::Get().Unlock(kind == kWeapon ? "DEATHBLOW" : "DOOMSKULL");
}

void MultiKillAnnouncer::Reset() {
    reports.Clear();
    shown[0] = shown[1] = false;
    last_shown[0] = last_shown[1] = 0.0f;
}
