// Desktop input of the Linux shell: SDL's keyboard, text, mouse, finger and game-controller
// events become the engine's key, character and pointer events and its key states.
#pragma once

#include <SDL.h>

enum {
    DRI_LINUX_TOUCH_SLOTS = 16,        // fingers tracked at once; slots 10 to 15 never reach the program
    DRI_LINUX_POINTER_KEY_SLOTS = 10,  // slots that write their pointer-button key (530 + 20 slot)
    DRI_LINUX_MAX_CONTROLLERS = 4,
    DRI_LINUX_CONTROLLER_KEY_BASE = 800,  // controller n's keys are 800 + 64 n + element
    DRI_LINUX_CONTROLLER_KEY_STRIDE = 64,
    // The elements whose key values the game sets to drive a controller's motors (0 stops,
    // 1 runs at full strength): the weak (high-frequency) and the strong (low-frequency) one.
    DRI_LINUX_WEAK_MOTOR_ELEMENT = 40,
    DRI_LINUX_STRONG_MOTOR_ELEMENT = 41,
    // The keys "ReadMouseDelta" writes the mouse motion into.
    DRI_LINUX_MOUSE_DELTA_X_KEY = 508,
    DRI_LINUX_MOUSE_DELTA_Y_KEY = 509,
};

// There are no motion sensors here: the accelerometer and attitude keys (1610-1612,
// 1640-1642) are never written and read 0.

// Starts the input: the game-controller subsystem (controllers already plugged in arrive as
// added events) and a clean state. In touch mode the left mouse button acts as a finger and
// the other buttons, the wheel and hovering are not reported; otherwise the mouse is pointer
// 0 with its own button codes. Real fingers use the touch slots in either mode.
void DRI_StartLinuxInput(bool touch_mode);
// Closes the controllers and stops the game-controller subsystem.
void DRI_StopLinuxInput();

// Takes one SDL event: keyboard, text, mouse, finger, controller events and the window's
// focus loss. Returns false for events that are not input (the shell handles those).
// Events reach the engine through its queue once the engine queues input, at once before.
bool DRI_HandleLinuxInputEvent(const SDL_Event& event);

// Once per frame: writes every controller slot's connected key (1 or 0), the analogue values
// of all its elements and the pressed edges of its triggers and sticks (above 0.5), then
// drives the motors (DRI_DriveLinuxControllerMotors). Button edges are posted when their
// events arrive, so a press and release between two frames both reach the program.
void DRI_PollLinuxGameControllers();

// Once per frame (the poll calls it): each opened controller's rumble follows its two motor
// keys (800 + 64 n + DRI_LINUX_WEAK_MOTOR_ELEMENT or DRI_LINUX_STRONG_MOTOR_ELEMENT for
// controller n), the strong motor on SDL's low-frequency rumble and the weak one on its
// high-frequency rumble. Without the focus the motors stop. A rumble lasts a short while
// unless renewed, so no motor keeps running once the frames stop.
void DRI_DriveLinuxControllerMotors();

// Whether the frame polls the controllers: the program configuration's control interfaces
// name "GAMEPAD", or one of the features GAMEPAD_INTERFACE, GAMEPAD_INTERFACE_TOUCH_UI or
// GAMEPADS is present.
bool DRI_LinuxGameControllerPollingEnabled();

// Releases everything the shell reported as held: key-ups for held keys and controller
// buttons, pointer-ups for held mouse buttons and touches (their slots are freed), and the
// controllers' analogue values back to 0. Called when the window loses the focus.
void DRI_ReleaseLinuxInput();

// Gives a controller (its joystick instance id, and its SDL handle or null) the first free
// slot 0..3. Returns the slot, its old slot when the id is already known, or -1 when all four
// are taken. The handle, when given, is closed when the controller goes.
int DRI_AttachLinuxGameController(SDL_JoystickID id, SDL_GameController* controller);

// The engine command "ReadMouseDelta": SDL's relative mouse motion (pixels, y down) since the
// last read goes into keys 508 (x) and 509 (y), saturated to the key range, and the sums start
// again from 0. Motion SDL makes up from touches is left out, as for the pointer.
void DRI_ReadLinuxMouseDelta();

// The engine key code of a physical key position; 0 for keys without one.
int DRI_LinuxScancodeKey(SDL_Scancode scancode);
