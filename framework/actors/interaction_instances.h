// Interaction instances: one running pairing of an interaction, its owner and one activator
// (prompt position, fade, distance, hold timer, progress), and the stage's manager that scans
// around the players, selects the nearest prompt per player and button, reacts to the
// controller buttons, completes holds and removes what is no longer seen.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class ActorInteraction;
class SOActor;
class Stage;

// The controller button modes the base delegate passes on.
enum { INTERACTION_BUTTON_RELEASED = 0, INTERACTION_BUTTON_PRESSED = 1, INTERACTION_BUTTON_CANCELLED = 2 };

class ActorInteractionInstance {
public:
    ActorInteractionInstance(ActorInteraction* interaction, SOActor* activator, SOActor* owner);

    // Starting a press or hold: the started hook, then the delegate (which may change the hold).
    void Start();
    // The interaction's effect, then the delegate; always ends the instance's activity.
    void Perform();
    // Ends an active instance with the cancelled hook.
    void Cancel();
    // Seconds since the hold started (0 while inactive unless asked for).
    float GetElapsedSeconds(bool even_when_inactive) const;
    // 1 down to 0 over a third of a second after a completed hold.
    float GetCompletionFade() const;
    bool IsReady() const;
    float GetDistance(SOActor* actor);
    void UpdatePosition();
    SOActor* GetOwner() const;
    SOActor* GetActivator() const;

    // Stage milliseconds of the last scan that offered the interaction; signed and wide so
    // that "now minus the grace time" early in a stage compares soundly.
    int64_t last_seen_time = 0;
    float fade = 0.0f;
    float stack_smoothed = 0.0f;
    int32_t stack_index = -1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    StageObjectHandle owner;
    StageObjectHandle activator;
    ActorInteraction* interaction = nullptr;  // not owned; null once forgotten
    bool active = false;
    bool visible = false;
    int32_t start_time = 0;
    int32_t last_interaction_time = 0;
    float hold_duration = 1.0f;
    String button_text;
    String text;
    float distance = 3.4028235e38f;
    bool selected = false;
    float highlight = 0.0f;
};

class ActorInteractionInstanceManager {
public:
    ActorInteractionInstanceManager() = default;
    ~ActorInteractionInstanceManager();
    ActorInteractionInstanceManager(const ActorInteractionInstanceManager&) = delete;
    ActorInteractionInstanceManager& operator=(const ActorInteractionInstanceManager&) = delete;

    void SetStage(Stage* owner_stage) { stage = owner_stage; }
    Stage* GetStage() const { return stage; }
    // Frees every instance.
    void Clear();
    // The instance of that triple, or a new one appended (its position computed at once).
    ActorInteractionInstance* FindOrCreate(ActorInteraction* interaction, SOActor* activator, SOActor* owner);
    // New arrays the caller frees: the active instances of an activator; all of an owner.
    Array<ActorInteractionInstance*>* GetInstancesOfActivator(SOActor* actor) const;
    Array<ActorInteractionInstance*>* GetInstancesOfOwner(SOActor* actor) const;
    ActorInteractionInstance* GetActiveInstanceOfActivator(SOActor* actor) const;
    // Cancels the interaction's instances and drops the definition from them; called before
    // a definition is freed.
    void ForgetInteraction(ActorInteraction* interaction);
    // Scans around every controller player's actor.
    void UpdatePlayers();
    void UpdateActivator(SOActor* activator);
    // Once per simulation step: visibility, selection, radius, holds, fading and removal.
    void Update(float dt);
    void Draw(float* draw_factor);
    void OnControllerButton(SOActor* actor, int button, int mode);

    int Count() const { return instances.Count(); }
    ActorInteractionInstance* Get(int index) const { return index >= 0 && index < instances.Count() ? instances[index] : nullptr; }

    Stage* stage = nullptr;
    Array<ActorInteractionInstance*> instances;  // owned
};

// The framework's distance measure: from the prompt position to the actor's position in 3D,
// less the actor's radius.
float GetDefaultInteractionDistance(ActorInteractionInstance* instance, SOActor* actor);
