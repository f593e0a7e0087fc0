// The game's own screens: one instance of each, made once at start-up and registered under its
// fixed screen name before the UI files are read, destroyed at program exit.
#pragma once

// Makes every game screen (a second call makes nothing more). The program calls it before the
// screens are preloaded, so each screen loads its UI from "ui/<name>.xml" itself.
void CreateGameScreens();
