// Damager things: damaging areas on the ground that are not actors (puddles, burning patches).
// Each has an owner, a centre, a size, a shape (box or circle), a lifetime and a damage rate; it
// deals its damage every quarter of a second to the actors standing in it, may give them a status
// effect, puffs its particle effect inside its visible extent and is drawn as a flat rotated
// sprite that swells at birth and shrinks before it ends. Their kinds come from
// "damager-thing-types.xml"; the live ones sit in one global list.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

struct Command;
struct DamageInfo;
struct ParticleEffect;
class SOActor;
class Stage;
struct dr_bitmap_t;
struct dr_sound_t;
struct StatusEffectType;

// Shapes of a damager thing.
enum : int32_t { DAMAGER_THING_BOX = 0, DAMAGER_THING_CIRCLE = 1 };

// One type of damager thing, a node of the types file found by its name. Find is also called
// GetDamagerThingType, LoadTypes LoadDamagerThingTypes.
class DamagerThingType {
public:
    static constexpr const char* kTypesFile = "damager-thing-types.xml";

    // Exact name; null for a null or unknown name.
    static DamagerThingType* Find(const char* name);
    // Adds a type of that name with the defaults (the types file's reading, and tests).
    static DamagerThingType* Register(const char* name);
    // Appends one type per node of the array "a" of the file; a node without an id, a second
    // node of a known name, an unknown damage type or status effect, a shape other than "BOX"
    // or "CIRCLE" and an effect interval that is not a positive number are each logged (the
    // node is skipped or the value falls back to its default). A missing file or array adds
    // nothing. Result: the number of types added.
    static int LoadTypes(const char* file_name = kTypesFile);
    static int GetCount();
    // In file order; null outside the list.
    static DamagerThingType* GetAt(int index);
    static void ClearAll();

    String name;
    dr_bitmap_t* bitmap = nullptr;     // "bm": the drawn sprite
    ParticleEffect* effect = nullptr;  // "fx": the puff
    dr_sound_t* birth_sound = nullptr;  // "birth_sound": played when a thing joins the list
    int32_t damage_type = 0;           // "damage_type": damage-type name
    int32_t shape = DAMAGER_THING_CIRCLE;
    float effect_interval = 0.15f;  // "fx_interval", seconds
    String status_effect;           // "status_effect": status-effect id, empty for none
    float float_value = 0.0f;       // "float_value": the status effect's value
    bool remove_on_owner_death = true;
};

// A live damaging area on the ground. Its lifetime is also called its duration, dead finished,
// and Make / MakeByTypeName MakeDamagerThing / MakeDamagerThingByTypeName.
struct DamagerThing {
    static constexpr float kTickInterval = 0.25f;

    const DamagerThingType* type = nullptr;
    int32_t shape = DAMAGER_THING_CIRCLE;
    float age = 0.0f;       // seconds
    float lifetime = 2.0f;  // seconds; 0 or less: the puffs use the 4 x age swell
    dr_bitmap_t* bitmap = nullptr;
    ParticleEffect* effect = nullptr;
    float x = 0.0f, y = 0.0f;
    float size = 20.0f;  // a circle's radius; a box's edge
    float tick_timer = 0.0f;
    float tick_interval = kTickInterval;
    float damage_per_tick = 10.0f;
    bool dead = false;
    StageObjectHandle owner;  // the creator's root owner, the dealer of the damage
    Array<int32_t> affected_kinds;
    int32_t damage_type = 3;
    float angle = 0.0f;  // radians, the sprite's rotation
    float effect_timer = 0.0f;
    float effect_interval = 0.15f;
    StatusEffectType* status_effect = nullptr;
    float status_value = 0.0f;
    bool remove_on_owner_death = true;
    dr_sound_t* birth_sound = nullptr;
    // The latest puff's point and the number of puffs so far.
    float last_puff[2] = {0.0f, 0.0f};
    int32_t puff_count = 0;

    // Fills this thing from the type for the creator with the size as given: its root owner owns
    // it, the affected kinds are UNIT, PLAYER, BREAKABLE and EXPLOSIVE without the owner's own
    // kind, damage per tick is dps x the tick interval and the angle is random in [0, pi).
    void Start(SOActor* creator, const DamagerThingType* thing_type, float at_x, float at_y, float thing_size,
               float dps, float thing_lifetime);
    // A new thing of the type (null without a type); the caller owns it. A NECROTIC thing of a
    // player (the creator's root owner) grows by the player's stat modifier
    // "necrotic_puddles_size_increase"; then the size is fitted to the free ground around the
    // centre (FitDamagerThingSize on the creator's stage, else the active one) and the thing
    // started with it.
    static DamagerThing* Make(SOActor* creator, const DamagerThingType* thing_type, float x, float y, float size,
                              float dps, float lifetime);
    // Looks the type up first: an empty or unknown name logs "Unknown damager thing type
    // '%s'." and makes nothing (null).
    static DamagerThing* MakeByTypeName(SOActor* creator, const char* type_name, float x, float y, float size,
                                        float dps, float lifetime);

    // The owner while it still exists, else null.
    SOActor* GetOwner() const;
    // The swell of the sprite, 5 sin(pi age / lifetime) clamped to [0, 1] (0 for a lifetime of 0).
    float GetDrawSwell() const;
    // The swell of the puffs: the draw swell, or 4 x age clamped to [0, 1] without a lifetime.
    float GetPuffSwell() const;

    // One frame: dead at once (and harmless) when the owner is gone; damage every tick
    // interval (records of hit reaction 0 and area marker 1 through the damage rules) and the
    // status effect for 1.1 tick intervals to the affected kinds inside, puffs every effect
    // interval; dead when the age passes the lifetime.
    void Update(float dt);
    // The sprite is drawn by the renderer (framework/render/damager_thing_drawing.h).
};

// Shrinks a size above 30 until the ground around the centre is free: passes of eight probes
// (east, north-east, north, north-west, west, south-west, south, south-east, the diagonals at
// 1.1412135 x size along each axis) with Stage::IsSpawnPointFree (x, y, 0); each probe that is
// not free lowers the size by 30 for the probes after it, and a size below 30 becomes 30 and
// ends the fitting, as does a pass without a failed probe. Sizes of 30 or less, sizes that are
// not finite and a null stage leave the size as it is.
float FitDamagerThingSize(Stage* stage, float x, float y, float size);

// The global list of live damager things and the area damage they deal.
class DamagerThingManager {
public:
    // Takes ownership and appends it to the live list, then plays its birth sound (volume 1, pan
    // 0, frequency 0.9 + 0.2 x rand() / 2147483647); a null thing is ignored.
    static void Add(DamagerThing* thing);
    static int GetCount();
    static DamagerThing* GetAt(int index);
    // Once per game step: from the last to the first, each thing's Update, then the dead ones
    // are removed. Things added meanwhile wait for the next step; things removed meanwhile (a
    // death the damage caused) are only marked dead, skipped by the walk and taken out before
    // it returns. A call from inside the walk does nothing.
    static void Update(float dt);
    // From the last to the first, removes the things the actor owns that go with their owner.
    static void RemoveOwnedBy(SOActor* owner);
    // Removes one thing keeping the order of the others; the list's storage halves when it is
    // four times the count. An index outside the list removes nothing.
    static void RemoveAt(int index);
    static void Clear();

    // A damage record from the owner (ApplyCombatDamage, so through the game's damage rules)
    // to every living SOLID actor of the kinds whose shape touches the circle of the radius
    // around the centre, except the owner, the owner's root owner and also_spared when given.
    // Each record has impact sound 0, hit kind 1 and hit reaction 1, then the template's hit
    // reaction and area marker when one is given. Result: the number of actors hit.
    static int DamageActorsInCircle(SOActor* owner, const vec3_t& centre, const Array<int32_t>& kinds,
                                    int32_t damage_type, float radius, float damage,
                                    SOActor* also_spared = nullptr, const DamageInfo* template_record = nullptr);
    // The same in the box of edge size around the centre; only the owner is skipped.
    static int DamageActorsInBox(SOActor* owner, const vec3_t& centre, const Array<int32_t>& kinds,
                                 int32_t damage_type, float size, float damage,
                                 const DamageInfo* template_record = nullptr);
};

// The status-effect command ("reset_or_add_status_effect") from the sender with the effect id,
// duration (seconds) and value; its floats go through their "%g" text.
void MakeStatusEffectCommand(Command* command, SOActor* sender, const char* effect_type, float duration, float value);
// Queues a copy of the command to each actor of the list but the skipped one.
void SendStatusEffectCommandToActors(const Command& command, SOActor* const* actors, int count, SOActor* skip);
