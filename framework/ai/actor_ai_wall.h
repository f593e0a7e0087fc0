// The AI of wall tiles and of the destroyed-wall caps: when a wall tile starts dying it removes
// the caps that faced it and caps the open ends of its neighbours of the same tileset; a cap
// links back to its wall at game start. Shared by every actor of a type; never thinks.
#pragma once

#include <cstdint>

#include "framework/ai/actor_ai_obstacle.h"

class ActorAIWall : public ActorAIObstacle {
public:
    ActorAIWall() : ActorAIObstacle("Wall") {}
    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAIWall(*this); }
    // Sets WALL and STAYS_ON_GROUND.
    void OnAllocateActor(SOActor* actor) override;
    // A cap takes 0 hit points and links to the wall in the cell it backs onto.
    void OnGameStart(SOActor* actor) override;
    // Retiles the cells around the dying tile.
    void OnDeathStart(SOActor* actor) override;

    // The cell of a position on a grid of the size: the nearest integer (halves away from
    // zero) divided by the size with integer division.
    static int32_t CellOf(float position, int32_t cell_size);
    // Whether two angles (radians) match on the 16-bit circle: wrapped difference below 0.01.
    static bool AnglesMatch(float a, float b);
};
