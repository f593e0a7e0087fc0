#include "game/screens/screen_main_menu.h"

#include "tools/debug/crash_info.h"

const char* const ScreenMainMenu::kUIFile = "res://ui/menus/MainMenu.xml";

ScreenMainMenu::ScreenMainMenu() {
    SetName("MainMenu");
    SetUIFile(kUIFile);
}

void ScreenMainMenu::OnEnter() {
    ScreenTemplate::OnEnter();
    // stand-in(game_screens): the version-notes screen does not exist yet; once it does, it is
    // skipped when this check shows the crash popup.
    CrashInfo::Instance().CheckPreviousSession();
}
