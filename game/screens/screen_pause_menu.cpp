// The pause menu "PauseMenu" the game core pushes over a running level or the hub: the players
// dressed in a preview stage, a loadout button per player, the quest's level network, the
// program version, the issue-report tip, and the way out to the main menu (saving in the hub,
// or ending the level as completed once the quest's target is dead).
#include "game/screens/screen_pause_menu.h"

#include <stdio.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/biome_database.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "game/saves/world_state.h"
#include "game/screens/game_screens.h"

namespace {

const char kLoadoutScreen[] = "Loadout";
const char kLoadoutPrefix[] = "loadout_";

void SetGraphicsAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

void SetVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

// The program's version text (major.minor.patch); the descriptor's field need not end in a 0.
String ProgramVersion() {
    if (!DRI_Program) return String();
    char version[sizeof(DRI_Program->version) + 1];
    memcpy(version, DRI_Program->version, sizeof(DRI_Program->version));
    version[sizeof(DRI_Program->version)] = '\0';
    return String(version);
}

// The number in a component name: the text between the first underscore and the next one (or
// the end), at most 1022 characters.
String NameNumber(const char* name) {
    String part;
    GetComponentNamePart(name, &part);
    return part.Length() > 1022 ? part.Substring(0, 1022) : part;
}

}  // namespace

ScreenPauseMenu::ScreenPauseMenu() {
    SetName(kName);
    // The previews' owner list is made here, before this menu is complete, so that it outlives
    // the menu at program exit, when the menu's preview still looks at it while releasing.
    PlayerPreviewStage::ForgetOwnerScreen(this);
}

bool ScreenPauseMenu::OnLoad() {
    if (UIDeveloperMode()) {
        // Registers both texts as translatable.
        LocalizationManager::Localize(exit_text.c_str());
        LocalizationManager::Localize(save_and_exit_text.c_str());
    }
    LoadUI("ui");
    // The exit button's text is chosen and localised here on every entry ("Exit" or
    // "Save & Exit"), so the UI file's text is not localised again as a fixed one.
    if (UIComp* exit = GetComp("exit")) exit->SetLocalize(false);
    // Keys and controllers start on "Resume": the way back to play is one press away.
    if (UIComp* resume = GetComp("resume")) resume->selection_priority += 10;
    if (UICompTextbox* version = GetComp<UICompTextbox>("version")) {
        const String label = LocalizationManager::GetTextById("VERSION");
        const String number = ProgramVersion();
        version->SetText("%s %s", label.c_str(), number.c_str());
    }
    PlayerPreviewStage::RegisterOwnerScreen(this);
    return true;
}

void ScreenPauseMenu::OnDraw() { DrawComponents(); }

void ScreenPauseMenu::OnDrawComp(UIComp* comp) {
    if (!comp) return;
    SetGraphicsAlpha(transition_phase);
    const char* comp_name = comp->name.c_str();
    if (strcmp(comp_name, "Preview") == 0) preview.DrawToComp(comp, true, 2.0f);
    ScreenManager::Instance().ResetLineWidth();
    GloomkinGame& game = GloomkinGame::Instance();
    if (strcmp(comp_name, "quest_vis") == 0 && game.quest_structure) {
        game.quest_structure->DrawQuestMap(comp, 0, game.level_flow.GetQuestCurrentLevel(), nullptr, 1.0f);
    }
    SetGraphicsAlpha(1.0f);
}

void ScreenPauseMenu::OnUpdate(float dt) { preview.Update(dt); }

void ScreenPauseMenu::OnEnter() {
    leave_speed = 3.0f;
    GloomkinGame& game = GloomkinGame::Instance();
    if (UICompButton* exit = GetComp<UICompButton>("exit")) {
        exit->SetVisible(true);
        const bool first_level = game.level_flow.GetQuestCurrentLevel() == 1 && !in_hub;
        const String text = LocalizationManager::Localize((first_level ? exit_text : save_and_exit_text).c_str());
        exit->SetText("%s", text.c_str());
    }
    SetVisible(GetComp("menu"), false);
    // In the hub a loadout button per present player, without the preview.
    if (in_hub) {
        SetVisible(GetComp("Preview"), false);
        char name[32];
        for (int slot = 0; slot <= 3; slot++) {
            snprintf(name, sizeof(name), "loadout_%d", slot);
            SetVisible(GetComp(name), slot < game.players.count && game.players.GetPlayer(slot) != nullptr);
        }
        return;
    }
    SetVisible(GetComp("Preview"), true);
    const char* biome_id = BiomeDatabase::GetCurrentBiomeId();
    biome = biome_id ? biome_id : "dungeon";
    ShowPlayers();
}

// The first present player loads the preview, every later one joins it; a loadout button per
// slot with a player.
void ScreenPauseMenu::ShowPlayers() {
    PlayerManager& players = GloomkinGame::Instance().players;
    const int slot_count = players.count;
    bool loaded = false;
    char name[32];
    for (int slot = 0; slot < slot_count; slot++) {
        const bool present = players.GetPlayer(slot) != nullptr;
        if (present && !loaded) {
            preview.Load(slot, this, biome.c_str());
            loaded = true;
        } else if (present) {
            preview.AddPlayer(slot);
        }
        snprintf(name, sizeof(name), "loadout_%d", slot);
        SetVisible(GetComp(name), present);
    }
    for (int slot = slot_count < 0 ? 0 : slot_count; slot <= 3; slot++) {
        snprintf(name, sizeof(name), "loadout_%d", slot);
        SetVisible(GetComp(name), false);
    }
}

void ScreenPauseMenu::OnLeave() { preview.Release(); }

// Escape, the mouse's back button or a controller's B: back to play, as "Resume" does.
void ScreenPauseMenu::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

void ScreenPauseMenu::OnBecameTop() {
    RefreshIssueTip();
    preview.Activate();
}

bool ScreenPauseMenu::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* comp_name = comp->name.c_str();
    if (TextStartsWith(comp_name, "exit") || TextStartsWith(comp_name, "menu")) {
        Leave();
        return true;
    }
    if (TextStartsWith(comp_name, kLoadoutPrefix)) {
        OpenLoadout(comp_name);
        return true;
    }
    return false;
}

void ScreenPauseMenu::Leave() {
    GloomkinGame& game = GloomkinGame::Instance();
    ScreenManager& screens = ScreenManager::Instance();
    // The quest's target is dead and the level waits to be completed: it ends as completed.
    if (game.victory_armed) {
        game.FinishVictory();
        screens.PopScreen(this, true);
        return;
    }
    leave_speed = 5.0f;
    screens.PopScreen(this, true);
    if (in_hub) {
        if (GloomkinModuleWorldState* world = GetWorldState()) world->SaveWorldState();
        game.players.SavePlayerData();
    }
    game.SaveRunAchievementState();
    // "Save & Exit" means it: the profiles are on disk before the menu comes back.
    ProfileServicesSaveProfilesNow();
    screens.TransitionToScreen("MainMenu");
}

void ScreenPauseMenu::OpenLoadout(const char* name) {
    ScreenManager& screens = ScreenManager::Instance();
    Screen* loadout = Screen::GetScreen(kLoadoutScreen);
    if (!loadout) return;
    const String index = NameNumber(name);
    screens.SendScreenMessage(loadout, "biome", biome.c_str());
    screens.SendScreenMessage(loadout, "modify", "false");
    screens.SendScreenMessage(loadout, "in_game", "true");
    screens.SendScreenMessage(loadout, "set_player_index", index.c_str());
    screens.PushScreen(loadout, 0);
}

void ScreenPauseMenu::RefreshIssueTip() {
    ShowIssueTip(GetComp<UICompTextbox>("issue_tip"), ControllerButtons::Global().GetLastControlType(0));
}

void ScreenPauseMenu::OnScreenMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "in_hub") != 0) return;
    in_hub = value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}
