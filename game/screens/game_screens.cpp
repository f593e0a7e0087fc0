// The game's own screens: one instance of each, made once at start-up and registered under its
// fixed screen name before the UI files are read, destroyed at program exit.
#include "game/screens/game_screens.h"

#include "game/levelgen/stage_creator/stage_creator_screen.h"
#include "game/screens/screen_death.h"
#include "game/screens/screen_main_menu.h"
#include "game/screens/screen_multiplayer_mapping.h"
#include "game/screens/screen_purchase_prompt.h"
#include "game/screens/screen_quest_details.h"
#include "game/screens/screen_throne_room.h"

void CreateGameScreens() {
    // Each screen is made on the first call and lives until the program exits.
    static ScreenMainMenu main_menu;
    static ScreenDeath death;
    static ScreenThroneRoom throne_room;
    static ScreenPurchasePrompt purchase_prompt;
    static ScreenQuestDetails quest_details;
    static ScreenMultiplayerMapping multiplayer_mapping;
    // The developer screen; it disables itself outside the development environment.
    static ScreenStageCreator stage_creator;
}
