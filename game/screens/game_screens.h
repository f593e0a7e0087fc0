// The game's own screens: one instance of each, made once at start-up and registered under its
// fixed screen name before the UI files are read, destroyed at program exit.
#pragma once

// Makes every game screen (a second call makes nothing more). The program calls it before the
// screens are preloaded, so each screen loads its UI from "ui/<name>.xml" itself.
void CreateGameScreens();

class UICompTextbox;

// The issue reporter's tip of a menu: hidden without the product feature ISSUE_REPORTER, else the
// localised "ISSUE_TIP" with the picture of the report key for the control type of player 0.
void ShowIssueTip(UICompTextbox* tip, int control_type);
