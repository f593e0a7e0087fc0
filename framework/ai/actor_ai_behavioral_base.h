// The behavioural AI: the actor's behaviours run in up to 16 slots, each with an enabled flag,
// a steering weight and a think interval; the steering of the steering behaviours is summed
// into the actor's intent, and the actor's hooks are passed on to the enabled behaviours.
#pragma once

#include <cstdint>

#include "framework/ai/actor_ai_base.h"

class AIBehavior;
class AIBehaviorBase;

// One behaviour's slot (12 bytes).
struct AIBehaviorSlot {
    uint8_t enabled = 1;
    uint8_t unused[3] = {0, 0, 0};
    float weight = 1.0f;
    float interval = 0.0f;  // seconds; 0 thinks every think
};

class ActorAIBehavioralBase : public ActorAIBase {
public:
    static constexpr int kMaxBehaviorSlots = 16;

    explicit ActorAIBehavioralBase(const char* ai_name);
    // Fresh slots, then the source's used slots, count and steering switch.
    ActorAIBehavioralBase(const ActorAIBehavioralBase& other);

    // The index of the actor's first behaviour of exactly that name, or -1.
    static int FindBehaviorIndex(const SOActor* actor, const char* behavior_name);
    static AIBehavior* FindBehaviorByName(const SOActor* actor, const char* behavior_name);

    // Enabling or disabling a slot; a slot that goes from enabled to disabled tells its
    // behaviour (OnDisabled).
    void SetBehaviorEnabledByName(SOActor* actor, const char* behavior_name, bool enabled);
    void SetBehaviorEnabled(SOActor* actor, int index, bool enabled);
    void SetAllBehaviorsEnabled(SOActor* actor, bool enabled);
    // The actor's behaviour at a slot as a game behaviour, null when it is none (or the index
    // has no slot or behaviour). The answer is kept per slot while the slot holds the same
    // behaviour, so the hooks asked on every think cast nothing.
    AIBehaviorBase* GameBehaviorAt(const SOActor* actor, int index);
    // Thinks the due behaviours and adds the weighted steering of the steering ones.
    void RunBehaviors(SOActor* actor, ActorIntent* intent, float frame_time);

    bool SupportsBehaviors() const override { return true; }
    ActorAI* Clone() const override { return new ActorAIBehavioralBase(*this); }
    void OnAllocateActor(SOActor* actor) override;
    // The base game start, the aggro radius and range, then one slot per behaviour (16 at most,
    // with one warning for more) and each behaviour's game start.
    void OnGameStart(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    // "adjust_ai_behavior" naming a behaviour sets its slot; other words reach the enabled
    // behaviours that take commands.
    void OnCommand(SOActor* actor, Command* command) override;
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;
    void OnTakeDamage(DamageInfo* damage) override;
    void OnDeathStart(SOActor* actor) override;
    void DrawEffects(SOActor* actor) override;
    void DrawLayer(SOActor* actor, int32_t pass, int32_t argument) override;

    // The count and the switch before the slots, beside the base's fields: every think reads
    // them with the first slots.
    int32_t slot_count = 0;
    uint8_t steering_off = 0;
    AIBehaviorSlot slots[kMaxBehaviorSlots];

protected:
    // The behaviours that have a slot and whose slot is enabled, in order.
    int SlottedCount(const SOActor* actor) const;
    // Each slotted behaviour enabled as its IsAllowed answers for the unit state bits (one that
    // is no game behaviour enabled), as SetBehaviorEnabled would set them one by one.
    void EnableAllowedBehaviors(SOActor* actor, int32_t state_bits);

private:
    // What a slot knows of the behaviour it holds, kept while the slot holds it: its cast to a
    // game behaviour, its flags (fixed when it is made) and its state masks (set when it is
    // made and at a game start that changes them, after which every AI's slots learn them
    // again). The command, steering and permission checks then read the slots instead of
    // every behaviour.
    struct ResolvedBehavior {
        const AIBehavior* behavior = nullptr;
        AIBehaviorBase* game = nullptr;  // the behaviour as a game behaviour; null when none
        int32_t flags = 0;
        int32_t required_states = 0;
        int32_t forbidden_states = 0;
        // A game behaviour whose IsAllowed is the base rule and that needs no status effect:
        // for an actor without status effects the masks alone give its answer.
        uint8_t masks_decide = 0;
    };

    int32_t BehaviorFlagsAt(int index, AIBehavior* behavior) {
        if (resolved[index].behavior != behavior) ResolveBehavior(index, behavior);
        return resolved[index].flags;
    }
    // The behaviour at the slot (index below kMaxBehaviorSlots) learnt anew.
    void ResolveBehavior(int index, AIBehavior* behavior);
    // Every slot learns its behaviour again when next asked.
    void ForgetResolvedBehaviors();

    // The behaviours' state-mask generation the slots' masks were learnt in; just ahead of
    // them, on the first one's line, as every think reads the two together.
    uint32_t resolved_masks_generation = 0;
    ResolvedBehavior resolved[kMaxBehaviorSlots];
};
