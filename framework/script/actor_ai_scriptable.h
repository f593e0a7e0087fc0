// AIs written as scripts: the actor type's embedded AI script is compiled into a machine of its
// own when the type loads, and the AI calls its OnAllocateActor, OnDeallocateActor, OnGameStart
// and OnThink when the script defines them. The behavioural one also runs the type's
// behaviours in a slot table that belongs to the type's shared instance, so every actor of the
// type uses the same slots and the same cached steering.
#pragma once

#include <cstdint>
#include <memory>

#include <squirrel.h>

#include "engine/core/geometry.h"
#include "framework/actors/actor_ai.h"

// A script machine destroyed by the last AI copy that holds it.
struct ScriptableAIMachine {
    explicit ScriptableAIMachine(HSQUIRRELVM machine) : vm(machine) {}
    ~ScriptableAIMachine();
    ScriptableAIMachine(const ScriptableAIMachine&) = delete;
    ScriptableAIMachine& operator=(const ScriptableAIMachine&) = delete;
    HSQUIRRELVM vm;
};

class ActorAIScriptable : public ActorAI {
public:
    ActorAIScriptable() : ActorAIScriptable("Scriptable") {}
    explicit ActorAIScriptable(const char* ai_name) : ActorAI(ai_name) {}
    // Copies name, parameters, the machine (shared) and the four flags.
    ActorAIScriptable(const ActorAIScriptable& other) = default;

    // The machine's name for a type file name: "ActorAIScriptable." and the file name.
    static String GetMachineName(const char* type_file_name);
    HSQUIRRELVM GetVM() const { return machine ? machine->vm : nullptr; }

    String GetDescription() const override;
    bool IsShared() const override { return true; }
    bool SupportsBehaviors() const override { return false; }
    bool SupportsEmbeddedScript() const override { return true; }
    ActorAI* Clone() const override { return new ActorAIScriptable(*this); }
    void ReleaseResources() override;
    // Replaces the machine with one running the type's embedded AI script (none for an empty
    // script) and looks up the four functions.
    void OnTypeLoaded(ActorType* type) override;
    // The script hears of an actor only once the stage has registered it, so the handle it is
    // given can be used: for an actor still being created the call waits for OnActorRegistered.
    void OnAllocateActor(SOActor* actor) override;
    // Not called for an actor whose allocation the script never heard of.
    void OnDeallocateActor(SOActor* actor) override;
    void OnGameStart(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    void OnActorRegistered(SOActor* actor) override;

    std::shared_ptr<ScriptableAIMachine> machine;
    bool has_on_allocate_actor = false;
    bool has_on_deallocate_actor = false;
    bool has_on_game_start = false;
    bool has_on_think = false;

protected:
    // The script function with the actor's handle, when the machine has it.
    void CallWithHandle(SOActor* actor, const char* function, bool defined);
};

// One behaviour's slot of the scriptable behavioural AI (24 bytes).
struct ScriptableBehaviorSlot {
    uint8_t enabled = 1;
    uint8_t unused[3] = {0, 0, 0};
    float weight = 1.0f;
    float interval = 0.0f;  // seconds; 0 thinks on every think
    float cached_steering[3] = {0, 0, 0};
};

class ActorAIScriptableBehavioral : public ActorAIScriptable {
public:
    static constexpr int kMaxSlots = 16;

    ActorAIScriptableBehavioral() : ActorAIScriptable("ScriptableBehavioral") {}
    // The machine and flags as the base copies them; fresh slots, then the used ones and the
    // count.
    ActorAIScriptableBehavioral(const ActorAIScriptableBehavioral& other);

    String GetDescription() const override;
    bool SupportsBehaviors() const override { return true; }
    ActorAI* Clone() const override { return new ActorAIScriptableBehavioral(*this); }
    // The script's OnGameStart, then a slot per behaviour (16 at most, a warning for more)
    // and each behaviour's game start.
    void OnGameStart(SOActor* actor) override;
    // The intent zeroed, the script's OnThink, the enabled behaviours think and steer, and the
    // intent kept within length 1.
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    void OnStageStartGame(SOActor* actor) override;
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;
    // "adjust_ai_behavior" sets the named behaviour's slot and reaches no behaviour; other
    // words reach the enabled behaviours that take commands.
    void OnCommand(SOActor* actor, Command* command) override;
    // The base filter only; behaviours are not told.
    void OnTakeDamage(DamageInfo* damage) override;

    ScriptableBehaviorSlot slots[kMaxSlots];
    int32_t slot_count = 0;
};

// Keeps its actor awake and walking in a direction that turns at a rate of its own (from the
// actor's PUID), for performance measurements.
class ActorAIPerformanceTestRunner : public ActorAI {
public:
    ActorAIPerformanceTestRunner() : ActorAI("PerformanceTestRunner") {}
    String GetDescription() const override;
    bool IsShared() const override { return false; }
    ActorAI* Clone() const override { return new ActorAIPerformanceTestRunner(*this); }
    void OnGameStart(SOActor* actor) override;
    // Walks along the facing, then turns by dt x (2 r - 1), r the actor's PUID value.
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;
    bool MayIdle() override { return false; }
};
