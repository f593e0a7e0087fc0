// Movements: named speed curves from "movements.xml" that push an actor along a direction
// while one of its animations plays. The track's relative position picks the curve's value;
// the movement writes the actor's move intent as direction x value.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class SOActor;
class DMNode;
struct ActorIntent;
struct ActorAnimationTrack;

enum MovementFunction : int32_t {
    MOVEMENT_FUNCTION_NONE = 0,
    MOVEMENT_FUNCTION_CURVE = 1,          // direction x value
    MOVEMENT_FUNCTION_SQUARED_CURVE = 2,  // direction x value x value
};

enum MovementDirectionType : int32_t {
    MOVE_DIR_FORWARD = 0,
    MOVE_DIR_CONTROL_DIR = 1,
    MOVE_DIR_PRIORITY_FORWARD = 2,
    MOVE_DIR_PRIORITY_CONTROL_DIR = 3,
};

struct MovementPoint {
    float x = 0.0f;  // relative animation position, 0..1
    float y = 0.0f;
};

// Also named MovementDefinition.
struct Movement {
    String name;
    int32_t function = MOVEMENT_FUNCTION_NONE;
    float speed_multiplier = 1.0f;
    Array<MovementPoint> points;
    int32_t move_dir_type = MOVE_DIR_FORWARD;
    bool require_initial_movement = false;

    // Appends a record per node of "movements.xml" (duplicates are not checked).
    static void LoadMovements();
    // Reloads the file; a known name is read again in place, a new one appended.
    static void ReloadMovements();
    static void ClearMovements();
    // The first record of that name, or null.
    static Movement* GetMovement(const char* name);
    static int GetMovementCount();

    // Reads a node into the record; attributes it lacks take their defaults.
    void ReadFromNode(const DMNode* node);
    // The curve's value at a relative position.
    float GetValue(float t) const;
    // Sets the actor's move acceleration and writes the intent's move vector for the track's
    // position.
    void Apply(SOActor* actor, ActorIntent* intent, const ActorAnimationTrack* track) const;
    // How far the movement carries the actor by the relative position t.
    float GetDistance(const SOActor* actor, float t) const;
};
