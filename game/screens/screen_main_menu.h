// The title menu "MainMenu": keeps the shared "Background" screen under the whole stack, fades
// its buttons in only while it is the top screen, starts the game on "play", opens the developer
// screens and, on entry, shows the crash report of an unclean exit, the version notes or the
// one-time change log.
#pragma once

#include "framework/screens/screen.h"

class ScreenMainMenu : public Screen {
public:
    static constexpr const char* kName = "MainMenu";

    // Named "MainMenu"; the UI is loaded from "ui/MainMenu.xml" when the screen is preloaded.
    ScreenMainMenu();

    // The UI, with "play" moved up by 0.015 of its parent's height.
    bool OnLoad() override;
    void OnDraw() override;
    // The button group and exit fade with being on top; the aligners, "exit" and the issue tip
    // follow the screen's transition value.
    void OnUpdate(float dt) override;
    // "Background" pushed at the bottom when missing, the buttons hidden, then the crash check,
    // the version notes and the one-time change log.
    void OnEnter() override;
    void OnLeave() override;
    // The issue-report hint with the key of "REPORT_ISSUE" (hidden without ISSUE_REPORTER).
    void OnEnterFinished() override;
    // "play", "Editor", "PerformanceTests", "EnemyInfo", "WeaponInfo", "credits" and
    // "count_treasures"; every click counts as handled.
    bool OnClick(UIComp* comp) override;
    // Every input event counts as handled, so no screen below the menu receives input.
    bool OnEvent(const dr_event_t* event) override;

    // Developer output: the "treasure" markers per layout, normal prefab and procedural prefab
    // of every biome's level-generation stages.
    static void PrintTreasureStatistics();

private:
    void RunEntryScreens();
    void RefreshIssueTip();
};
