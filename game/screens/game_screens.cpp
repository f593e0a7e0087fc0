// The game's own screens: one instance of each, made once at start-up and registered under its
// fixed screen name before the UI files are read, destroyed at program exit; and the issue tip
// the menus share.
#include "game/screens/game_screens.h"

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/flow/program_info.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/stage_creator/stage_creator_screen.h"
#include "game/modules/localized_format.h"
#include "game/screens/item_info_panel.h"
#include "game/screens/screen_death.h"
#include "game/screens/screen_item_info_stand_in.h"
#include "game/screens/screen_main_menu.h"
#include "game/screens/screen_multiplayer_mapping.h"
#include "game/screens/screen_pause_menu.h"
#include "game/screens/screen_purchase_prompt.h"
#include "game/screens/screen_quest_details.h"
#include "game/screens/screen_success.h"
#include "game/screens/screen_throne_room.h"

void CreateGameScreens() {
    // Each screen is made on the first call and lives until the program exits.
    static ScreenMainMenu main_menu;
    static ScreenDeath death;
    static ScreenThroneRoom throne_room;
    static ScreenPurchasePrompt purchase_prompt;
    static ScreenQuestDetails quest_details;
    static ScreenMultiplayerMapping multiplayer_mapping;
    static ScreenPauseMenu pause_menu;
    static ScreenSuccess success;
    static ScreenItemInfo item_info;
    // The developer screen; it disables itself outside the development environment.
    static ScreenStageCreator stage_creator;
    // The HUD's perk row draws its icons with the item panel's framed perk icon.
    ItemInfoPanel::InstallGameDrawing();
}

void ShowIssueTip(UICompTextbox* tip, int control_type) {
    if (!tip) return;
    if (!ProgramInfo::ProductFeatureExists("ISSUE_REPORTER")) {
        tip->SetVisible(false);
        return;
    }
    tip->SetVisible(true);
    ControllerButtons& buttons = ControllerButtons::Global();
    const int key = buttons.GetButtonKey(0, control_type, buttons.GetButtonIndex("REPORT_ISSUE"));
    const String key_text = buttons.GetKeyMarkup(key, 0.6f);
    // The localised pattern takes exactly one text; a translation that asks for more is not used.
    const String text = FormatLocalized("ISSUE_TIP", "s", key_text.c_str());
    tip->SetText("%s", text.c_str());
}
