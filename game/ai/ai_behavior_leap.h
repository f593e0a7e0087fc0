// Leap attacks. "AttackLeapCharge" picks a landing point, plays "attack_leap_charge", turns
// towards the point during the wind-up and then carries the actor in a straight line from its
// start to the point between the animation's events "damage" and "land", hitting every player
// it passes over once; on landing it can leave an acid puddle and start its own explosion.
// Leaps repeat after an interval with some randomness. "LeapFollowPlayer" leaps along the path
// to the nearest player, 1.4 times faster. Each actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/ai/ai_behavior_base.h"

class AIBehaviorAttackLeapCharge : public AIBehaviorBase {
public:
    AIBehaviorAttackLeapCharge();
    AIBehaviorAttackLeapCharge(const AIBehaviorAttackLeapCharge& other) = default;

    AIBehavior* Clone() const override { return new AIBehaviorAttackLeapCharge(*this); }
    // Reads the type's leap keys and the leap animation's event times; a missing animation or
    // missing "damage"/"land" events are reported by popup and leave the actor without leaps.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "reset_leap_charge_timer" leaps on the next think; "follow_path" (true) waits the actor's
    // "leap_delay" first.
    void OnCommand(SOActor* actor, Command* command) override;
    // Chooses a landing point and starts the leap there.
    virtual void StartLeap(SOActor* actor);

    // The time to the next leap after one ended.
    void ResetTimer(SOActor* actor);
    // Starts a leap in the direction at a distance between min and max when the actor can land
    // there; else counts the refusal and tries again shortly.
    void TryLeap(SOActor* actor, float min, float max, float dx, float dy);
    bool CanLandAt(SOActor* actor, const vec3_t& point);
    // The puddle and the explosion.
    void OnLanded(SOActor* actor);
    // Whether the leap animation's events give a flight: "land" after "damage".
    bool HasFlightEvents() const { return land_event_time > damage_event_time; }

    float leap_timer = -1.0f;
    float leap_progress = -1.0f;
    vec3_t leap_start = {0, 0, 0};
    vec3_t leap_target = {0, 0, 0};
    float start_angle = 0.0f;
    float leap_angle = 0.0f;
    float damage_event_time = 0.0f;
    float land_event_time = 0.0f;
    float rot_stop_event_time = 0.0f;
    float turn_countdown = 0.0f;
    float turn_time = -1.0f;
    float windup_length = 0.0f;
    float progress_rate = 1.0f;
    float leap_charge_range = 0.0f;
    float leap_interval = 0.0f;
    float leap_interval_rand = 0.0f;
    Array<StageObjectHandle> hit_players;
    bool puddle_on_leap = false;
    float puddle_damage = 0.0f;
    float puddle_size = 0.0f;
    float puddle_age = 0.0f;
    bool explode_on_leap = false;
    bool exploded = false;
    int32_t path_index = 0;
    int32_t failed_tries = 0;

protected:
    AIBehaviorAttackLeapCharge(const char* behavior_name, int32_t required, int32_t forbidden,
                               std::initializer_list<int32_t> blocking);
    // The wind-up and flight rates from the events and the playback speed.
    void SetRates(float speed);
};

class AIBehaviorLeapFollowPlayer : public AIBehaviorAttackLeapCharge {
public:
    AIBehaviorLeapFollowPlayer();
    AIBehaviorLeapFollowPlayer(const AIBehaviorLeapFollowPlayer& other) = default;

    AIBehavior* Clone() const override { return new AIBehaviorLeapFollowPlayer(*this); }
    // Waits at most 0.6 s and runs everything 1.4 times faster.
    void Think(SOActor* actor, float frame_time) override;
    // The path to follow, as lines.
    void DebugDraw(SOActor* actor) override;
    // Leaps 150 to 250 units along the path to the nearest player, sometimes bent aside.
    void StartLeap(SOActor* actor) override;

    Array<vec3_t> follow_path;
};
