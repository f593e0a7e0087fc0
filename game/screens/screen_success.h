// The end-of-run screen "Success" after a won quest: the quest-complete sound and the hub music
// on each entry, the run's summary (time, bloodstones and coins brought home), the quest's
// bloodstone reward and the per-player statistics table.
#pragma once

#include "engine/core/array.h"
#include "framework/screens/screen.h"

class GameStats;

class ScreenSuccess : public Screen {
public:
    static constexpr const char* kName = "Success";
    static constexpr const char* kHubMusic = "music/hub-theme";

    // Named "Success"; the UI is loaded from "ui/Success.xml" when the screen is preloaded.
    ScreenSuccess();

    bool OnLoad() override;
    void OnDraw() override;
    // Draws nothing itself: the alpha and line width are put back for the next component.
    void OnDrawComp(UIComp* comp) override;
    // The quest-complete sound, the hub music (restarted) and the run's summary.
    void OnEnter() override;
    // The UI file's own script and the game flow handle the buttons.
    bool OnClick(UIComp* comp) override;
    // Consumes no input.
    bool OnEvent(const dr_event_t* event) override;
    // "get_stats": the present players' statistics taken, the table rebuilt in "ending_stats"
    // and the quest's bloodstone reward shown.
    void OnScreenMessage(const char* key, const char* value) override;

    // The run's statistics per present player, owned elsewhere; replaced on every "get_stats".
    Array<GameStats*> player_stats;

private:
    void TakeStats();
};
