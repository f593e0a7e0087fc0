// The quest details screen "QuestDetails": one quest picked on the world map with its story,
// records, level network and the joined players' preview; from here the players buy access to a
// locked quest, start a new one or continue the saved one. The start itself waits for the
// screen's departure: "play" only records it, and OnLeave carries it out.
#pragma once

#include <stdint.h>

#include <memory>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"
#include "game/screens/player_preview_stage.h"

class Quest;
class UIComp;

class ScreenQuestDetails : public Screen {
public:
    static constexpr const char* kScreenName = "QuestDetails";
    // What OnLeave does.
    enum Departure : int32_t { kDepartureNone = 0, kDepartureContinue = 1, kDepartureNew = 2 };
    static constexpr int32_t kMaxPlayers = 4;

    // Named "QuestDetails"; its UI is "ui/QuestDetails.xml".
    ScreenQuestDetails();
    ~ScreenQuestDetails() override;

    // ---- Screen operations. ----
    bool OnLoad() override;
    // The preview, the level network and the seed, each in its custom-drawn component.
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    // Loads the preview, asks the mapping screen for the player count and refreshes.
    void OnEnter() override;
    // The preview dresses its players again (equipment may have changed on screens above).
    void OnBecameTop() override;
    // Carries out the departure: after "assign" to the mapping screen the quest starts (or the
    // saved one continues); leaving any other way restores the default control devices.
    void OnLeave() override;
    // Closes the item info overlay when it is shown, otherwise leaves.
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t*) override { return false; }
    // "set_num_players" (decimal; missing counts as 1).
    void OnScreenMessage(const char* key, const char* value) override;
    // "quest_ptr": the quest to show (owned by the world state's quest list).
    void OnScreenPointer(const char* key, void* value) override;

    // ---- What the screen shows and decides. ----
    // Reloads the saved quest and fills every component from the shown quest.
    void Refresh();
    // The preview players follow the wanted count, held to 1..4; then a refresh.
    void SetPlayerCount(int32_t wanted);
    // The shown quest is the saved quest: the same WORLD_INDEX.
    bool IsSavedQuest(const Quest* quest) const;
    // A quest with an id that neither unlock list of the world state holds as an entry.
    static bool IsQuestLocked(const Quest* quest);
    // Whether the id occurs anywhere in a comma-separated list (false for an empty id).
    static bool HasListEntry(const char* list, const char* id);
    static bool IsEndlessChallenge(const Quest* quest);
    // The unlock price in bloodstones (REQUIRED_XP); a negative value counts as 0.
    static int32_t GetUnlockPrice(const Quest* quest);

    // The joined players in the quest biome's preview stage.
    PlayerPreviewStage preview;
    Quest* shown_quest = nullptr;
    // The quest in progress as the profile stores it; a new default quest when it holds none.
    std::unique_ptr<Quest> saved_quest;
    int32_t player_count = 1;
    int32_t departure = kDepartureNone;
    // Shown beside the exit icon of the place row; nothing changes it.
    int32_t exit_count = 0;

private:
    void LoadSavedQuest();
    void ShowEndlessRecords(const Quest* quest);
    void ShowTexts(Quest* quest);
    void ShowPlaceRow(Quest* quest);
    void AddPlaceEntry(UIComp* row, int32_t count, const char* icon_name);
    void ShowPlayButton(const Quest* quest);
    void OpenLoadout(const char* component_name);
    void CompleteQuest(bool completed);
    // Buys a locked quest; false when the bloodstones do not reach its price.
    bool BuyQuest(Quest* quest);
    void Play();
};
