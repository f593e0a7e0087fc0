// The pause menu "PauseMenu" the game core pushes over a running level or the hub: the players
// dressed in a preview stage, a loadout button per player, the quest's level network, the
// program version, the issue-report tip, and the way out to the main menu (saving in the hub,
// or ending the level as completed once the quest's target is dead).
#pragma once

#include "engine/core/string.h"
#include "framework/screens/screen.h"
#include "game/screens/player_preview_stage.h"

class ScreenPauseMenu : public Screen {
public:
    static constexpr const char* kName = "PauseMenu";
    static constexpr const char* kPreviewStage = "stages/default-player-preview.xml";

    // Named "PauseMenu"; the UI is loaded from "ui/PauseMenu.xml" when the screen is preloaded.
    ScreenPauseMenu();

    // The UI, the version line and the preview's owner registration; in developer mode both
    // exit texts are registered as translatable first.
    bool OnLoad() override;
    void OnDraw() override;
    // "Preview" gets the preview stage, "quest_vis" the quest's level network, at the fade.
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    // The exit text, the preview loaded with the present players and their loadout buttons.
    void OnEnter() override;
    void OnLeave() override;
    // Back to play (Escape, a controller's B), as the "resume" button does.
    void OnBackAction() override;
    // Each time the menu is the top screen again: the issue tip, and the players dressed anew
    // (their equipment may have changed on the loadout screen above).
    void OnBecameTop() override;
    // "exit..." / "menu...": leave (or complete the level); "loadout_<n>": that player's loadout.
    bool OnClick(UIComp* comp) override;
    // "in_hub": "1", "true" or "TRUE" mean the hub, anything else (or none) a level.
    void OnScreenMessage(const char* key, const char* value) override;

    PlayerPreviewStage preview;
    String biome;
    bool in_hub = false;
    String exit_text = "Exit";
    String save_and_exit_text = "Save & Exit";

private:
    void ShowPlayers();
    void Leave();
    void OpenLoadout(const char* name);
    void RefreshIssueTip();
};
