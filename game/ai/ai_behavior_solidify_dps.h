// Two small behaviours. "SolidifyOnAttack": the actor is SOLID only while an animation tagged
// "SOLIDIFY_ANIM" plays (or PREVENT_ACTION holds it), and its model takes the attack colour
// meanwhile; one instance serves every actor of a type. "DPSAnnounce": the actor sums the damage
// it takes; five seconds after the first hit of a series it shows the damage per second as a
// floating text and heals to full. Each actor owns its copy of the latter.
#pragma once

#include "framework/ai/ai_behavior_base.h"

class AIBehaviorSolidifyOnAttack : public AIBehaviorBase {
public:
    AIBehaviorSolidifyOnAttack();

    bool IsStateless() const override { return true; }
    AIBehavior* Clone() const override { return new AIBehaviorSolidifyOnAttack(*this); }
    // The two colours (constants of the behaviour).
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;

    float attack_color[4] = {0, 0, 0, 1};
    float normal_color[4] = {1, 1, 1, 1};
};

class AIBehaviorDPSAnnounce : public AIBehaviorBase {
public:
    AIBehaviorDPSAnnounce();

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorDPSAnnounce(*this); }
    void OnTakeDamage(DamageInfo* damage) override;
    void Think(SOActor* actor, float frame_time) override;

    // The announcement of the sum over the window: the localised "DPS_ANNOUNCE" with every
    // "{value}" replaced by sum / window as "%.2f".
    static String FormatAnnouncement(float damage_sum, float window);

    float damage_sum = 0.0f;
    float window = 5.0f;   // seconds
    float elapsed = 0.0f;  // seconds since the series began
};
