// Targeting and spacing of enemy units: "TargetFinder" picks the nearest player in sight and in
// reach as the attack target, "TargetFriend" picks the nearest hurt friend (healers) and
// aggroes, and "AvoidFriends" pushes a unit away from friendly neighbours.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/ai/ai_behavior_base.h"

class AIBehaviorTargetFinder : public AIBehaviorBase {
public:
    AIBehaviorTargetFinder();
    bool IsStateless() const override { return true; }
    AIBehavior* Clone() const override { return new AIBehaviorTargetFinder(*this); }
    void Think(SOActor* actor, float frame_time) override;
};

class AIBehaviorTargetFriend : public AIBehaviorBase {
public:
    AIBehaviorTargetFriend();
    bool IsStateless() const override { return true; }
    AIBehavior* Clone() const override { return new AIBehaviorTargetFriend(*this); }
    void Think(SOActor* actor, float frame_time) override;
};

class AIBehaviorAvoidFriends : public AIBehaviorBase {
public:
    AIBehaviorAvoidFriends();
    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorAvoidFriends(*this); }
    // The avoidance range only (no state overrides).
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    vec3_t GetSteering(SOActor*) override { return steering; }

    // The push of one neighbour of radius r at offset (dx, dy) = actor - neighbour, for the
    // range; length 1 inside the neighbour (a random direction when the two coincide).
    static vec3_t Push(float dx, float dy, float r, float range);

    float refresh_timer = -1.0f;
    Array<StageObjectHandle> neighbours;
    vec3_t steering = {0, 0, 0};
    float avoidance_range = 0.0f;
};
