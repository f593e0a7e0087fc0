// The statistics screen "Stats": the totals of the game statistics the world gathers over all
// runs (the statistics its UI file names inside "stats") and four counters of the world and profile.
#pragma once

#include <stdint.h>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class GameStats;

class ScreenStats : public Screen {
public:
    static constexpr const char* kName = "Stats";
    // The component whose named children show statistics.
    static constexpr const char* kStatsParent = "stats";

    // Named "Stats"; its UI is "ui/Stats.xml".
    ScreenStats();

    // ---- Screen operations. ----
    bool OnLoad() override;
    void OnDraw() override;
    // Draws nothing of its own.
    void OnDrawComp(UIComp* comp) override;
    // The close sound, then the statistics and the four counters written.
    void OnEnter() override;
    // The close sound.
    void OnBeforeLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // The text a child of "stats" of that name shows for the statistics; empty for a name the
    // screen does not show (the child keeps its text). GS_COINS_LIFETIME shows the coin total.
    static String GetStatTextForName(const GameStats& stats, const char* name);
    // "<used perk types>/<perk types of slot GLOBAL for any difficulty>".
    static String BuildPerksTriedText();

private:
    void FillStats();
    void FillCounters();
};
