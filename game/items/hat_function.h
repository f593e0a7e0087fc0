// What a thrown skull does: how it starts moving, what it does each frame, what it may touch and
// what its contacts with actors and the ground do. The base flies straight, rebounds off what it
// hits, bounces up to three times and then rests as a beacon; the manager makes them by id.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"

class GXItemFunction;
class KeyValueStore;
class SOActor;
struct ActorIntent;

// The part of a thrown skull's AI state the hat functions read and write. The thrown-skull AI's
// state derives from it, so the items reach it without knowing the AI.
struct SkullHatState {
    int32_t enemy_hits = 0;  // counted contacts with UNIT actors
    int32_t other_hits = 0;  // counted contacts with anything else
    int32_t bounces = 0;     // ground contacts
    bool beacon = false;     // resting; set by SetSkullBeacon
    // The throw's values ("set_skull_projectile_values").
    int32_t item_level = 1;
    float damage = 0.0f;
    float knockback = 0.0f;
    float stagger = 0.0f;
};

// The hat state of a thrown skull (an actor of kind THROWN_SKULL whose AI state carries one),
// else null.
SkullHatState* GetSkullHatState(const SOActor* skull);

// Beacon flag set and "beacon" played on the skull: it rests.
void SetSkullBeacon(SkullHatState* state, SOActor* skull);

// A contact of the skull with an actor, made by the thrown-skull AI (or by the throw when it
// starts inside an actor). A hat function may clear counts_as_hit.
struct HatContact {
    SOActor* other = nullptr;
    vec3_t velocity = {0, 0, 0};  // the skull's velocity carried with the contact
    bool counts_as_hit = true;
    float normal[2] = {0, 0};     // the contact normal in the ground plane
};

class HatFunction {
public:
    HatFunction();
    virtual ~HatFunction();
    HatFunction& operator=(const HatFunction&) = delete;

    // ---- Handles. Every live hat function has one; the "set_skull_projectile_values" command
    // carries GetHandle() in its native handle field (Command::reserved), never a pointer. ----
    // The live hat function of the handle, or null (0, handles of deleted ones, forgotten ones).
    static HatFunction* FromHandle(uint64_t handle);
    uint64_t GetHandle() const { return handle; }
    // Takes a new handle: every skull handed the old one no longer reaches this hat function
    // (the head item function's unequip).
    void ForgetSkulls();

    // ---- The virtual operations. ----
    // A new object of the same kind with the same owner, target point, recalled flag, maximum
    // hits, id and parameters; the caller owns it. Kinds: `return new Kind(*this);`.
    virtual HatFunction* Clone() const = 0;
    virtual void ReadParameters(const KeyValueStore&) {}
    // GiveInitialSpin, then recalled = false.
    virtual void OnThrown(SOActor* thrower, SOActor* skull);
    virtual void Update(SOActor*, float) {}
    virtual void UpdateFacing(SOActor*, ActorIntent*) {}
    // False for a PLAYER or PROJECTILE; a UNIT once the skull has a hit only when not STATIC;
    // otherwise true.
    virtual bool CanHit(SOActor* skull, SOActor* other);
    // Nothing at the maximum hits; the owner's SKULL_HIT_ENEMY affixes for a UNIT when the skull
    // has a root owner; then Rebound with the skull's velocity.
    virtual void OnHit(SOActor* skull, HatContact* contact);
    // After more than 3 bounces the skull stops and rests as a beacon; otherwise spins and
    // horizontal velocity halve and it is sent up with (bounces x 150 - 450) x 0.5.
    virtual void OnGroundHit(SOActor* skull);
    virtual bool HasSkullDamage() const { return false; }
    virtual float GetSkullDamage(int32_t) const { return 0.0f; }

    // ---- Operations the kinds use. ----
    // Enemy hits + other hits >= maximum hits (true for a skull without hat state).
    bool HasReachedMaxHits(const SOActor* skull) const;
    // Velocity = the skull's forward axis x its movement speed; tilt spins 20 + 10u each and
    // turn spin 2 + 8u (three draws of the combat generator, in that order).
    void GiveInitialSpin(SOActor* thrower, SOActor* skull);
    // Gravity on; horizontal velocity -180 x velocity (x, y) / |velocity|, vertical -162;
    // friction 0.25; without spin a fresh one is drawn; then the spins x -0.5.
    void Rebound(SOActor* skull, const vec3_t& velocity);
    // SKULL_HIT_ANYTHING for the skull's root owner, the skull as alternative dealer, the other
    // actor (if any) as target, at the skull's position.
    void TriggerSkullHitAnything(SOActor* skull, SOActor* other);
    // Lobs the skull onto the target point (200 ahead of the thrower when none) on the high arc
    // at 600 (+ the ground distance beyond 200); the target point is cleared; spins -(2 + 8u).
    void LobToTarget(SOActor* thrower, SOActor* skull);

    GXItemFunction* owner = nullptr;  // the skull throw that holds it, not owned
    vec3_t target_point = {0, 0, 0};   // the aimed ground point; all zero: none
    bool recalled = false;
    int32_t max_hits = 1;
    String id;

protected:
    // Copies the fields with a handle of its own (for Clone).
    HatFunction(const HatFunction& other);

private:
    uint64_t handle = 0;
};

// The prototypes of the hat-function kinds, one per id in registration order.
class HatFunctionManager {
public:
    // Makes a new hat function of a kind with its initial values (the manager sets the id).
    using Factory = HatFunction* (*)();

    // Called once at start-up after the item database: empties the list, then
    // RegisterHatFunctionKinds.
    static void Init();
    // Adds the factory's object as the prototype of the id. False (nothing added) for an empty
    // id, a null factory or object, or an id already registered.
    static bool Register(const char* id, Factory factory);
    // A clone of the first prototype whose id equals the text (case-sensitive); none matching
    // (or no id): the popup "No hat function found with id %s. Add to HatFunctionManager::Init()"
    // and a clone of the first prototype (DEFAULT). Null only while nothing is registered. The
    // caller owns the result.
    static HatFunction* Get(const char* id);
    static int32_t Count();
    static const HatFunction* GetPrototype(int32_t index);
    // Deletes the prototypes (shutdown, tests).
    static void Clear();
};

// Registers the kinds in the manager's order: DEFAULT, BLADES, MORTAR, VOMIT, DIRECT_AOE,
// SEEKING, PINBALL, ProximityMine. Defined with the kinds (hat_function_kinds.cpp).
void RegisterHatFunctionKinds();
