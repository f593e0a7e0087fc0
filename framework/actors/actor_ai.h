// The AI classes that drive actors: the root class with its virtual hooks and their harmless
// defaults, and the global registry of named prototypes that actor types copy by name.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class ActorType;
class SOActor;
struct ActorIntent;
struct ActorAnimationTrack;
struct Command;
struct DamageInfo;
struct PhysicsContact;

// An angle reduced on the 16-bit circle: the integer part of a x 65536 / (2 pi), low 16 bits
// kept, back to radians, then brought into (-pi, pi].
float WrapAngle16(float angle);

class ActorAI {
public:
    explicit ActorAI(const char* ai_name);
    ActorAI(const ActorAI& other);
    ActorAI& operator=(const ActorAI&) = delete;

    // ---- Registry (filled at start-up, read-only while stages run). ----
    // The first prototype of that name; null and the popup when none; null silently for null.
    static ActorAI* GetActorAI(const char* ai_name);
    // Appends; a name registered twice is found at its first registration.
    static void RegisterActorAI(ActorAI* prototype);
    // ReleaseResources on every prototype, then deletes them all.
    static void ClearActorAIs();
    static int GetActorAICount();
    static ActorAI* GetActorAIAt(int index);

    const char* GetName() const { return name.c_str(); }

    // ---- Virtual operations, in slot order. ----
    virtual ~ActorAI();
    virtual String GetDescription() const;
    virtual bool IsShared() const;
    virtual bool SupportsBehaviors() const;
    virtual bool SupportsEmbeddedScript() const;
    virtual ActorAI* Clone() const = 0;
    virtual void OnCloned();
    virtual void ReleaseResources();
    virtual void OnTypeLoaded(ActorType* type);
    virtual void OnAllocateActor(SOActor* actor);
    virtual void OnDeallocateActor(SOActor* actor);
    // Attaches the type's enabled props.
    virtual void AddTypeProps(SOActor* actor);
    virtual void OnStageLoaded(SOActor* actor);
    virtual void OnGameStart(SOActor* actor);
    virtual void OnGameEnd(SOActor* actor);
    virtual void OnStageStartGame(SOActor* actor);
    virtual void OnFirstThink(SOActor* actor);
    virtual void OnThink(SOActor* actor, ActorIntent* intent, float frame_time);
    // Turns the actor towards the intent's horizontal direction by at most its turn step.
    virtual void TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float frame_time);
    // Intent x move acceleration, plus gravity when affected, minus the dampened velocity.
    virtual vec3_t ComputeAcceleration(SOActor* actor, ActorIntent* intent, float frame_time);
    virtual bool OnActorContact(SOActor* actor, SOActor* other);
    virtual void OnGroundContact(SOActor* actor, const vec3_t& ground_normal);
    virtual void OnCollision(SOActor* actor, PhysicsContact* contact);
    virtual bool BlocksActor(SOActor* actor, SOActor* other);
    virtual void OnDeathStart(SOActor* actor);
    // Clears SOLID when SET_NONSOLID_ON_DEATH_END is set.
    virtual void OnDeathAnimationDone(SOActor* actor);
    virtual void OnRemoveDeadActor(SOActor* actor);
    // "self_destruct" kills the actor; "death_slide_body_underground" starts the sinking death.
    virtual void OnCommand(SOActor* actor, Command* command);
    virtual void OnDealDamage(DamageInfo* damage);
    // Zeroes damage outside the target's accept mask or below its threshold.
    virtual void OnTakeDamage(DamageInfo* damage);
    virtual void OnAnimationEnded(ActorAnimationTrack* track);
    // Line of sight and within pi / 4 of the actor's target angle.
    virtual bool CanSee(SOActor* actor, SOActor* target, int32_t pass_through);
    virtual bool KeepsActive(SOActor* actor);
    virtual bool MayIdle();
    // Steps between thinks; 0 never thinks.
    virtual int32_t GetThinkInterval();
    virtual void ForwardStageObjectCall(void* a, void* b);
    // Loads what the class draws or plays with; the framework asks every registered class once,
    // after the shader effects exist. Nothing by default.
    virtual void LoadAssets();
    // The stage has registered the actor, whose handle is usable from now on: called once as
    // the stage finishes creating the actor, after OnAllocateActor. Nothing by default.
    virtual void OnActorRegistered(SOActor* actor);
    // The actor's own key values were edited in the editor; called on the prototype of the
    // actor's type. Nothing by default.
    virtual void OnActorKeyValuesEdited(SOActor* actor);

    String name;
    KeyValueStore parameters;
};
