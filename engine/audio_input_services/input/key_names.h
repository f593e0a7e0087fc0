// Key names: the engine key codes of keyboard, mouse, accelerometer, volume and gamepad
// inputs by their names, as settings and scripts write them.
#pragma once

// The code of any input name (keyboard, single digit or letter in either case, MENU and
// the left and right modifiers, mouse, accelerometer, volume, "GAMEPAD_<n>_<button>");
// 0 for a null name or one it does not know.
int GetKeyCodeByName(const char* name);

// The same for keyboard keys only (names, single digits and letters, the left and right
// modifiers); 0 for anything else.
int GetKeyboardKeyCode(const char* name);

// The name of a key code: the first of its names above (a letter or digit as its upper-case
// character, gamepad codes as "GAMEPAD_<pad>_<button>"), or a display name of a few more
// keyboard keys (PAUSE, CAPITAL, PRINT, EXECUTE, SNAPSHOT); "UNKNOWN" for any other code.
const char* GetKeyNameByCode(int code);
