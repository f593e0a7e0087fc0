// Key names: the engine key codes of keyboard, mouse, accelerometer, volume and gamepad
// inputs by their names, as settings and scripts write them, and the one name of each code.
#pragma once

// The names of the control types 0, 1 and 2 (keyboard and mouse, gamepad, touch), as the
// stored bindings and the options components spell them.
constexpr int kControlTypeNameCount = 3;
extern const char* const ControlTypeNames[kControlTypeNameCount];

// The code of any input name (keyboard, single digit or letter in either case, MENU and
// the left and right modifiers, mouse, accelerometer, volume, "GAMEPAD_<n>_<button>");
// 0 for a null name or one it does not know.
int GetKeyCodeByName(const char* name);

// The same for keyboard keys only (names, single digits and letters, the left and right
// modifiers); 0 for anything else.
int GetKeyboardKeyCode(const char* name);

// The one name of an input code, from the table of keyboard keys 8..300 (digits and letters
// as their upper-case character; also PAUSE, CAPITAL, PRINT and EXECUTE, which no name
// lookup accepts), mouse 504..517, gamepad n's inputs at 800 + 64 n + offset as
// "GAMEPAD_<n>_<input>" and the volume keys 1632 and 1633. Of two names for one code the
// code gives BACKSPACE (8), MOUSE_BUTTON_0 (510) and MOUSE_BUTTON_1 (511). "UNKNOWN" for
// every other code, function keys and the accelerometer among them.
const char* GetKeyNameByCode(int code);
