// The world map "WorldMap": a button per current quest of the world state, placed on the quest's
// own map component or on a seeded spot inside its biome's regions, decorated while drawn; a click
// opens the quest in "QuestDetails". While a run is saved every other quest is locked.
#pragma once

#include <stdint.h>

#include <memory>

#include "engine/core/array.h"
#include "engine/core/random_generator.h"
#include "framework/screens/screen.h"

class Biome;
class Quest;
class UIComp;
struct dr_bitmap_t;

// One candidate spot for a quest button, in virtual-screen units (origin top left, y down).
struct QuestLocation {
    const Biome* biome = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    bool used = false;
};

// One corner of a region polygon on screen.
struct MapPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Even-odd test of the point against the polygon through the points in order, closed from the
// last point back to the first; fewer than three points enclose nothing.
bool IsInsideMapPolygon(const Array<MapPoint>& polygon, float x, float y);
// The candidates of one region: a grid of (width / 11) x (height / 8) steps over the virtual
// screen, each sample moved by up to height / 60 in each axis with two fractions of the
// generator (drawn for every sample, whatever the polygon); the samples inside are appended.
void AddGridLocations(const Array<MapPoint>& polygon, int32_t width, int32_t height, const Biome* biome,
                      RandomGenerator* random, Array<QuestLocation>* locations);
// One free candidate of the biome, chosen with a generator seeded with the seed, marked used;
// null when the biome has none left.
QuestLocation* PickLocation(Array<QuestLocation>* locations, const Biome* biome, int32_t seed);

class ScreenWorldmap : public Screen {
public:
    static constexpr const char* kScreenName = "WorldMap";

    ScreenWorldmap();
    ~ScreenWorldmap() override;

    // ---- Screen operations. ----
    bool OnLoad() override;
    // The rings, badges, name plates and labels of the quest buttons and the marker
    // (screen_worldmap_draw.cpp).
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompFocused(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) override;
    void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    // "quests_updated": refresh at once; "reset_on_map_becoming_top": a new world when the map
    // is the top screen again.
    void OnScreenPointer(const char* key, void* value) override;

    // ---- The map's own operations. ----
    // Tops the biomes up with quests when fewer biomes have a boss-less quest than are unlocked.
    void EnsureBiomeQuests();
    // New candidates from the world seed, the quests' stories, the saved run, the texts and
    // the buttons.
    void RefreshQuests();
    // Bloodstones and ascension level; the other currencies are hidden.
    void UpdateCurrencyTexts();
    // One button per shown quest under "panel" (finished quests without a boss get none),
    // then a new marker.
    void RebuildQuestButtons();
    // Templates, state and locks of the quest's button.
    void SetupQuestButton(UIComp* button, Quest* quest);
    // The marker goes to a "quest_" component that carries a quest index.
    void SelectQuestButton(UIComp* comp);
    void DropSelection();
    // A new game's world, then a refresh.
    void ResetWorld();
    // Developer aid: every biome enabled, its static quests added, one world day.
    void UnlockAll();

    // ---- Placement (screen_worldmap_placement.cpp). ----
    void BuildQuestLocations();
    void AddLocationsFromPath(const char* path_name, const Biome* biome);
    // One free candidate of the quest's biome, marked used; null when none is left.
    QuestLocation* PickQuestLocation(const Quest* quest);
    // Where the button of the index-th quest stands: on the component named by the quest's id,
    // else on a free candidate, else at (0, 0) with a popup.
    void GetQuestSpot(const Quest* quest, int32_t index, float* x, float* y);

    // ---- State (read by the drawing). ----
    int32_t selected_quest_index = -1;
    UIComp* selected_button = nullptr;
    Array<UIComp*> quest_buttons;
    // The run in progress as the profile stores it; a default quest (WORLD_INDEX -1) otherwise.
    std::unique_ptr<Quest> saved_quest;
    bool reset_pending = false;
    UIComp* marker = nullptr;
    dr_bitmap_t* selector_bitmap = nullptr;
    UIComp* last_switch_sound_button = nullptr;
    Array<QuestLocation> locations;
    RandomGenerator location_random;
    // The last keyboard or gamepad navigation step (DR_GetTime, ms): steps come at least
    // 101 ms apart. The map is the program's one instance, so this is the program's one time.
    uint32_t last_navigation_time = 0;
    bool navigated = false;

    // The quest is the run in progress (same WORLD_INDEX); false while no run is saved.
    bool IsSavedQuest(const Quest* quest) const;

private:
    // The lock of a run in progress and of a bloodstone price, over the state's activity.
    void ApplyRunLock(UIComp* button, const Quest* quest) const;
    // The button of the index-th quest under the panel, at the quest's spot.
    void AddQuestButton(Quest* quest, int32_t index, UIComp* panel);
    // The selection marker "draw_marker": drawn with the selected button, saved nowhere.
    void CreateMarker();
    Quest* WorldQuestAt(int32_t index) const;
    void PreselectForGamepad();
    UIComp* FirstInteractiveButton() const;
    // A key-down event: developer keys, the click on the selection and the navigation step.
    bool OnKeyDown(int32_t key);
    bool NavigationStep(int32_t key);
    void OpenQuest(UIComp* comp);
    void ShowDeveloperText();
    void PrintPathTest(float x, float y);
};
