// The death screen "Fail", shown when every player has died: the run's results (time, currency
// gained or the endless-challenge score, each player's statistics) and the way out: back to the
// hub after a quest, or in the tutorial a retry of the tutorial quest or the main menu.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "framework/screens/screen.h"

class GameStats;
class Quest;

class ScreenDeath : public Screen {
public:
    static constexpr const char* kName = "Fail";

    // Named "Fail"; the UI is loaded from "ui/Fail.xml" when the screen is preloaded.
    ScreenDeath();

    bool OnLoad() override;
    void OnDraw() override;
    // The buttons of the tutorial or of a quest, the music stopped, the run's summary shown (the
    // endless score with a skull while one is set, else the bloodstones gained); the endless
    // score is used up.
    void OnEnter() override;
    // A later death outside the tutorial shows "menu" again.
    void OnLeave() override;
    // "main_menu", "menu", "reset" and "retry"; every click counts as not handled.
    bool OnClick(UIComp* comp) override;
    // Consumes no input.
    bool OnEvent(const dr_event_t* event) override;
    // "get_stats": the present players' statistics taken and their table rebuilt in "aligner";
    // "endless": the endless-challenge count (a value that is no decimal number counts as none).
    void OnScreenMessage(const char* key, const char* value) override;
    // "failed_quest": the failed quest (not owned); its id "TUTORIAL" marks the tutorial.
    void OnScreenPointer(const char* key, void* value) override;

    // The run's statistics per present player, owned elsewhere; the list is the screen's.
    Array<GameStats*> player_stats;
    bool tutorial = false;
    Quest* failed_quest = nullptr;
    // -1: no endless challenge; otherwise the count to show.
    int32_t endless_score = -1;

private:
    void RebuildPlayerStats();
    void LeaveToMainMenu();
    void LeaveToHub();
    void RetryQuest();
};
