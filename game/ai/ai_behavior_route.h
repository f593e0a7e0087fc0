// Route behaviours: a route of points that a unit follows point by point, re-planned after a
// delay when it runs out, emptied by "reset_route", with a dash when the way ahead is blocked.
// "WanderAround" roams near the unit's home point; "SeekPlayer" chases the nearest player.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/ai/ai_behavior_base.h"

class AIBehaviorRouteBase : public AIBehaviorBase {
public:
    AIBehaviorRouteBase(const char* behavior_name, int32_t behavior_flags, float interval, int32_t required,
                        int32_t forbidden, std::initializer_list<int32_t> blocking, int32_t delay_ms);
    AIBehaviorRouteBase(const AIBehaviorRouteBase& other) = default;

    // The clock route delays are measured with (milliseconds): the game time of the actor's stage
    // (else of the active stage), so a fight replays alike at a fixed frame time however loaded the
    // machine is; a test may replace it.
    static uint32_t (*clock)();
    static uint32_t Now(const SOActor* actor);

    bool IsStateless() const override { return false; }
    // Follows the route; plans a new one after the delay when it is empty.
    void Think(SOActor* actor, float frame_time) override;
    vec3_t GetSteering(SOActor*) override { return steering; }
    // "reset_route" with an empty text or this behaviour's name empties the route.
    void OnCommand(SOActor* actor, Command* command) override;
    void OnDisabled(SOActor* actor) override;
    void DebugDraw(SOActor* actor) override;

    // Records the plan time; the subclasses plan.
    virtual void PlanRoute(SOActor* actor);
    // A DASHER sends itself "behavior_dash" when the way ahead is not open.
    void DashIfBlocked(SOActor* actor);

    Array<vec3_t> route;
    int32_t plan_delay_ms = 100;
    vec3_t steering = {0, 0, 0};
    int32_t last_plan_time = 0;

protected:
    // The route following alone (the subclasses add to it).
    void FollowRoute(SOActor* actor);
};

class AIBehaviorWanderAround : public AIBehaviorRouteBase {
public:
    AIBehaviorWanderAround();
    AIBehavior* Clone() const override { return new AIBehaviorWanderAround(*this); }
    // Follows the route; every 0.2 s re-plans when the route leads toward a player within 200.
    void Think(SOActor* actor, float frame_time) override;
    void OnGameStart(SOActor* actor) override;
    // A random point within 300 of the home point (or the actor), planned to.
    void PlanRoute(SOActor* actor) override;
    // Not while a unit that seeks players out has noticed one: its roaming would steer against
    // the seeking (and away from a player within 200), so it would never close in. Allowed again
    // while the unit has no route to the player.
    bool IsAllowed(SOActor* actor, int32_t state_bits) override;
    bool KeepsBaseAllowedRule() const override { return false; }

    uint8_t has_seek_behaviour = 0;  // the unit also has "SeekPlayer" or "LeapFollowPlayer"
};

class AIBehaviorSeekPlayer : public AIBehaviorRouteBase {
public:
    AIBehaviorSeekPlayer();
    AIBehavior* Clone() const override { return new AIBehaviorSeekPlayer(*this); }
    void OnGameStart(SOActor* actor) override;
    // Zero while a turning unit stands next to its target player.
    vec3_t GetSteering(SOActor* actor) override;
    // Re-plans when the player moved or died, then follows the route.
    void Think(SOActor* actor, float frame_time) override;
    // A path to the nearest living player.
    void PlanRoute(SOActor* actor) override;

    StageObjectHandle target_player;
    vec3_t target_position = {0, 0, 0};
    uint8_t has_turn_behaviour = 0;
};
