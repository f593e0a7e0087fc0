// The AIs of static objects that are not creatures: obstacles that never think (or only
// animate) and give their space back to pathfinding when they die, and invisible walls that
// block walkers but let projectiles through. Shared by every actor of a type.
#pragma once

#include "framework/actors/actor_ai.h"

class ActorAIObstacle : public ActorAI {
public:
    ActorAIObstacle() : ActorAI("Obstacle") {}
    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAIObstacle(*this); }
    // The base handling, then, unless a prop or before the game started, the roadmaps (or the
    // pathfinding grid) around the actor add connections and the stage marks the space changed.
    void OnDeathAnimationDone(SOActor* actor) override;
    int32_t GetThinkInterval() override { return 0; }

protected:
    explicit ActorAIObstacle(const char* ai_name) : ActorAI(ai_name) {}
};

// Thinks every step so it stays updated and animating.
class ActorAIObstacleAnimated : public ActorAIObstacle {
public:
    ActorAIObstacleAnimated() : ActorAIObstacle("ObstacleAnimated") {}
    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAIObstacleAnimated(*this); }
    int32_t GetThinkInterval() override { return 1; }
};

class ActorAIObstacleInvisibleWall : public ActorAI {
public:
    ActorAIObstacleInvisibleWall() : ActorAI("ObstacleInvisibleWall") {}
    String GetDescription() const override;
    ActorAI* Clone() const override { return new ActorAIObstacleInvisibleWall(*this); }
    // Only actors with FRIEND_OR_FOE are blocked; projectiles pass.
    bool BlocksActor(SOActor* actor, SOActor* other) override;
    int32_t GetThinkInterval() override { return 0; }
};
