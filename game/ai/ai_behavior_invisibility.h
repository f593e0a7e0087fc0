// Invisible units ("Invisibility"): the unit is hidden from the players (the actor flag
// ONLY_VISIBLE_IN_EDITOR) while it is not attacking and shown while it attacks or moves under an
// override animation; damage other than acid and necrotic reveals it. The animations
// "go_visible" and "go_invisible" carry the change: their "behavior_invisible_trigger" command
// sets the flag, unless a living player sees invisible units ("see_invisible"). Bosses and
// revenge targets start shown. Each actor owns its copy.
#pragma once

#include "framework/ai/ai_behavior_base.h"

class Stage;

// The battle capability of invisible units.
const int32_t kBattleCapabilityInvisibility = 27;

class AIBehaviorInvisibility : public AIBehaviorBase {
public:
    AIBehaviorInvisibility();

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorInvisibility(*this); }
    // The unit's battle capabilities gain INVISIBILITY.
    void OnAllocateActor(SOActor* actor) override;
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "behavior_invisible_trigger" with its BOOLEAN "visible" (default true).
    void OnCommand(SOActor* actor, Command* command) override;
    void OnTakeDamage(DamageInfo* damage) override;
    // The dying actor is shown.
    void OnDeathStart(SOActor* actor) override;

    bool visible = false;
    float visibility_timer = 0.0f;  // seconds since the last change of visibility

    // Whether a living player's stat modifiers hold "see_invisible".
    static bool AnyPlayerSeesInvisible();
};
