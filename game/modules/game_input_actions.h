// The game's input actions: its controller buttons with their default keys and labels, button
// tags in texts replaced by key pictures, and the move, aim and dash directions of a player.
#pragma once

#include "engine/core/root_services.h"
#include "engine/core/string.h"

class SOActor;

// The indices RegisterGameControllerButtons got; -1 until then (REPORT_ISSUE stays -1
// without the product feature ISSUE_REPORTER).
struct GameControllerButtons {
    int move = -1, up = -1, down = -1, left = -1, right = -1, dash = -1;
    int attack_1 = -1, attack_2 = -1, attack_3 = -1, use = -1, pause = -1, map = -1;
    int overlay_map = -1, inventory = -1, complete = -1, report_issue = -1;
};
extern GameControllerButtons g_game_buttons;

void RegisterGameControllerButtons();
void LoadGameControllerBindings();

// Every button tag of the text ("{DASH}", "{MOVE}" ...) as the picture of the key that presses
// the button on the player's last device; tags of other buttons stay.
String ReplaceControllerButtonTags(const char* text, int player, float scale);
String GetPlayerButtonMarkup(int button, int player, float scale);
int GetPlayerButtonKey(int button, int player);

// Directions in the ground plane (unit vectors, or (0, 0) for none) for the player of an
// actor: the slot index of its player data. Aiming with the mouse points from the actor to the
// stage's ground point under the pointer; without an actor that direction is none.
dr_vector2_t GetPlayerMoveDirection(int player, const SOActor* actor = nullptr);
// The ground directions of the screen's right and down at the screen's centre, each of unit
// length, through the actor's stage's active camera: a stick pushed by (x, y) walks the player
// along x * right + y * down. False without a camera or when the centre's ray misses the ground.
bool ScreenAxesOnGround(const SOActor* actor, dr_vector2_t* right, dr_vector2_t* down);
dr_vector2_t GetPlayerAimDirection(int player, bool needs_movement, const SOActor* actor = nullptr);
dr_vector2_t GetPlayerDashDirection(int player, const SOActor* actor = nullptr);

// The automatic player's action of a button: MOVE 0, USE 1, DASH 2, ATTACK_1..3 3..5,
// COMPLETE 6, PAUSE 7, MAP 8, OVERLAY_MAP 9; -1 for any other.
int GetAIPlayerActionIndex(int button);
bool IsAutoAimEnabled(bool gamepad);
bool IsMouseAimEnabled();
// Touch play: while the virtual controls are shown (touch in use on a stage) a pointer is a
// finger on them, so it neither aims the skull throws nor steers the movement.
bool IsPointerAimingDisabled();

// Players 1 to 3 lose their devices; player 0 gets the devices of single-player play.
void ResetPlayerControlDevices();
