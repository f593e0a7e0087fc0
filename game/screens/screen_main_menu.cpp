#include "game/screens/screen_main_menu.h"

#include "tools/debug/crash_info.h"

const char* const ScreenMainMenu::kUIFile = "res://ui/menus/MainMenu.xml";

ScreenMainMenu::ScreenMainMenu() {
    SetName("MainMenu");
    SetUIFile(kUIFile);
}

void ScreenMainMenu::OnEnter() {
    ScreenTemplate::OnEnter();
    // stand-in(version_notes): when the check shows the crash popup the version-notes screen
    // is skipped, once that screen exists.
    CrashInfo::Instance().CheckPreviousSession();
}
