// The main menu "MainMenu": the menu made from "res://ui/menus/MainMenu.xml", registered before
// the UI files are read so that entering it also runs the crash information's start-up check.
#pragma once

#include "framework/screens/screen_template.h"

class ScreenMainMenu : public ScreenTemplate {
public:
    static const char* const kUIFile;  // "res://ui/menus/MainMenu.xml"

    // Named "MainMenu" with the menu's UI file. Made with new: like every screen made from a
    // UI file, it is destroyed when all screens are unloaded.
    ScreenMainMenu();
    // Runs the crash information's start-up check on every entry.
    void OnEnter() override;
};
