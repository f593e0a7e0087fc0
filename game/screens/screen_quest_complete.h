// The quest's victory screen "QuestComplete": the quest's name and what the run brought home
// (coins, bloodstones, enemies slain, loot found and the time it took), and a way back to the
// hub: its button, or any key, click or controller button once the screen is shown.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class GameStats;
class Quest;

// What a won quest brought home, gathered before the run's figures are reset.
struct QuestGains {
    String quest_name;
    int32_t coins = 0;
    int32_t bloodstones = 0;
    int32_t kills = 0;
    int32_t loot = 0;
    int32_t reward = 0;  // the quest's own bloodstone reward
    double seconds = 0.0;

    // The players' figures summed (null entries skipped); the time is the longest.
    void AddPlayers(const Array<GameStats*>& players);
};

class ScreenQuestComplete : public Screen {
public:
    static constexpr const char* kName = "QuestComplete";

    // Named "QuestComplete"; the UI is loaded from "ui/QuestComplete.xml" when preloaded.
    ScreenQuestComplete();

    bool OnLoad() override;
    // Opaque (the stage below is not drawn) once fully shown.
    void OnDraw() override;
    // The quest-complete sound, the hub music and the gains shown.
    void OnEnter() override;
    // A key or controller button that goes down, or a click released, once the screen is
    // fully shown: back to the hub.
    bool OnEvent(const dr_event_t* event) override;
    void OnBackAction() override;
    // "continue": back to the hub.
    bool OnClick(UIComp* comp) override;
    // "get_stats": the quest being played and the present players' figures are taken, as the
    // game flow sends it before the run's figures are reset.
    void OnScreenMessage(const char* key, const char* value) override;

    // The name shown for the quest: its story's title, else its id.
    static String QuestName(Quest* quest);

    QuestGains gains;

private:
    void ShowGains();
    void Continue();

    bool pointer_down = false;
    bool continued = false;
};
