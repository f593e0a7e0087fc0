// The test screen "BiomeTester": one level set-up of the tester's choosing (a biome, one of its
// layouts, a level number, a seed, a level modifier, the places the level must hold, procedural,
// layout or challenge generation, and one to four players with their devices) filled into a quest
// the game core starts as a real run. It is open in every environment, not only in development.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/screens/screen.h"
#include "game/levelgen/quest.h"

struct dr_event_t;

// UI file "ui/BiomeTester.xml": the text "level" with the buttons "level_plus" and
// "level_minus", the editbox "seed", the drop-downs "dropdown_biomes", "dropdown_layouts" and
// "level_mods", the editboxes "req_hp", "req_perks", "req_items", "req_sacrifice" and
// "req_chest", the check boxes "cb_procedural" and "cb_challenge", the slider "slider" with the
// text "num_players", and a button whose name begins with "StartGame".
class ScreenBiomeTester : public Screen {
public:
    static constexpr const char* kName = "BiomeTester";
    static constexpr int32_t kMinLevel = 1;
    static constexpr int32_t kMaxLevel = 200;
    // The biome taken when the screen has no biome list.
    static constexpr const char* kFallbackBiome = "sewers";
    static constexpr int32_t kQuestLength = 7;

    ScreenBiomeTester();
    ~ScreenBiomeTester() override = default;

    // Loads the UI from "ui"; always succeeds.
    bool OnLoad() override;
    // The layout cache read again, both flags from their check boxes, the level modifiers
    // listed with "NONE" chosen, then the panel.
    void OnEnter() override;
    void OnLeave() override {}
    void OnUpdate(float dt) override { (void)dt; }
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnBackAction() override;
    // Every click refreshes the panel and counts as handled.
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override {
        (void)event;
        return false;
    }
    void OnScreenMessage(const char* key, const char* value) override { (void)key, (void)value; }

    // "level", the biome list (every biome, locked ones too, the chosen line kept) and the
    // chosen biome's layouts.
    void RefreshPanel();
    // The layouts of the biome in "dropdown_layouts": the path as the line id, its file name as
    // the text.
    void FillLayouts(const char* biome_id);
    // "DOORS_TO_SPIKES", "GOLD_RUSH" and "NONE", which is chosen.
    void FillLevelModifiers();
    // The seed from "seed": its number, or the clock's seconds when it is empty.
    void ReadSeed();
    // The player count the slider's value stands for (1 .. 4).
    static int32_t PlayersForStart(float value);
    // A slider click: the player count for the value and the value it snaps to.
    static int32_t PlayersForClick(float value, float* snapped);
    // The file name of a layout path: the part after its last '/', the whole path without one.
    static String LayoutFileName(const char* path);
    // Fills the quest from the panel, sets the players' devices and the player count and hands
    // the quest to the game. Without a biome nothing is started: the refusal is logged.
    void StartRun();

    int32_t level = kMinLevel;
    int32_t seed = 1234;
    // Handed to the game on every start and kept: fields not set here keep their last values.
    Quest quest;
    bool procedural = false;
    bool challenge = false;
    int32_t player_count = 1;  // of the last start
    // How the run starts: the game core's quest start. Tests put a recorder here.
    void (*start_quest)(Quest* quest) = nullptr;
};
