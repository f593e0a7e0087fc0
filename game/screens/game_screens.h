// The game's own screens: one instance of each, made once at start-up and registered under its
// fixed screen name before the UI files are read, destroyed at program exit.
#pragma once

// Makes every game screen (a second call makes nothing more). The program calls it before the
// screens are preloaded, so each screen loads its UI from "ui/<name>.xml" itself.
void CreateGameScreens();

#include <stdint.h>

#include "engine/core/string.h"

class Screen;
class UIComp;
class UICompTextbox;

// The issue reporter's tip of a menu: hidden without the product feature ISSUE_REPORTER, else the
// localised "ISSUE_TIP" with the picture of the report key for the control type of player 0.
void ShowIssueTip(UICompTextbox* tip, int control_type);
// A text written ready for formatting (a perk's "Move 10%% faster.") as a player reads it: each
// "%%" one "%".
String FormattedTextAsShown(const char* text);

// A temporary slot button of the screen from the template "InvisibleButton": named "item_%d"
// with user string "%d" (both the index), under the parent when one is given, not saved,
// centred, 64 x 64, interactive, custom drawn, active and visible. Null when it cannot be made.
UIComp* CreateItemSlotButton(Screen* screen, int32_t index, UIComp* parent);

// The part of a component name between its first '_' and the next one (or the end), as the
// screens number their components ("select_%d", "item_%d", "details_WEAPON"); false, with an
// empty part, when the name has no '_'.
bool GetComponentNamePart(const char* name, String* part);
