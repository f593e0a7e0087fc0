// The attribute record of an actor and of an actor type: flags, physics numbers, hit points,
// friend group, behaviours, colour, speeds, damage and range; its ATTRIBUTES array form, its
// key-value form, the persistency-flag names and the text form of damage-type masks.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/stage/objects/friend_group.h"

class AIBehavior;
class DMArray;
class KeyValueStore;
class PhysicsMaterial;
struct dr_particle_effect_t;

// A table of named bits: bit i is named by entry i.
class FlagNames {
public:
    // Entry i is token i of the comma-separated list.
    explicit FlagNames(const char* comma_separated);
    // Null gives 0; a leading "*" gives every named bit; unknown tokens are ignored.
    uint32_t Parse(const char* text) const;
    // The names of the set bits in entry order, joined by commas; empty for no bit.
    String ToString(uint32_t bits) const;

    Array<String> names;
    uint32_t all_bits = 0;
};

// What the record asks of the areas above the stage objects: the behaviours it owns and the
// physics material it names. The behaviours' code and the physics materials' code fill their
// slots as they are loaded; an empty slot answers as if that code were absent (no behaviour or
// material can exist without it).
struct ActorAttributeServices {
    void (*delete_behavior)(AIBehavior* behavior) = nullptr;
    // A copy of the behaviour for another record; null when it gives none.
    AIBehavior* (*clone_behavior)(const AIBehavior* behavior) = nullptr;
    // The material of exactly that name; null for a null or unknown name.
    PhysicsMaterial* (*find_physics_material)(const char* material_name) = nullptr;
    const char* (*physics_material_name)(const PhysicsMaterial* material) = nullptr;
};
ActorAttributeServices& GetActorAttributeServices();

// PERMANENT_DEATH_STATE (bit 0) .. TEMPORARY_KEY_VALUES (bit 7).
const FlagNames& PersistencyFlagNames();

// Null or empty gives 0, a leading "*" -1; otherwise each comma-separated token naming damage
// type k sets bit k, and a token naming none (empty or over 511 characters included) bit 0.
int32_t ParseDamageTypeMask(const char* text);
// -1 and a mask of every damage type give "*"; otherwise the names of the set bits.
String DamageTypeMaskToString(int32_t mask);

// The instance-only object of an actor's record: an actor receives its own copy of its type's.
class ActorAttributesObject {
public:
    virtual ~ActorAttributesObject() = default;
    virtual ActorAttributesObject* Copy() const = 0;
};

// Handle of a stage object as the record keeps it (the actor class resolves it).
struct ActorAttributesHandle {
    void* object = nullptr;
    int32_t serial = 0;
};

class ActorAttributes {
public:
    ActorAttributes() = default;
    ~ActorAttributes();
    ActorAttributes(const ActorAttributes&) = delete;
    ActorAttributes& operator=(const ActorAttributes&) = delete;

    // Every field back to its reset value; the behaviours are deleted.
    void Reset();
    // Copies every field; the behaviours are cloned one by one (the own ones are not freed)
    // and the instance object is copied through its own copy operation. Without behaviours the
    // own list is left as it is (an actor fills its list itself).
    void CopyFrom(const ActorAttributes& other, bool with_behaviors = true);
    // The ATTRIBUTES array of an actor-type file; keys it lacks get the reader's defaults.
    void ReadFromArray(const DMArray* array, const char* file_name);
    void WriteToArray(DMArray* array) const;
    // "flags" and the physics, hit-point and damage numbers; the caller owns the store.
    KeyValueStore* ToKeyValueStore() const;
    // Reads the same keys back; a missing key, or one of another type, keeps the field.
    void FromKeyValueStore(const KeyValueStore* store);

    uint32_t actor_flags = 0;
    uint32_t persistency_flags = 0;
    // Found by name in the material registry, whose materials live until shutdown.
    PhysicsMaterial* physics_material = nullptr;
    float mass = 100.0f;
    float gravity_multiplier = 1.0f;
    float turn_speed = 1.0f;
    float move_acceleration = 200.0f;
    float dampening_on_ground = 0.0f;
    float dampening_in_air = 0.0f;
    float restitution_coefficient = 0.5f;
    float friction = 0.5f;
    float minimum_damage_threshold = 0.0f;
    float hit_points = 100.0f;
    float max_hit_points = 100.0f;
    ActorFriendGroup friend_group;
    Array<AIBehavior*> behaviors;  // owned
    float initial_scale = 1.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    dr_particle_effect_t* death_effect = nullptr;
    float max_move_speed = 200.0f;
    float aggro_radius = 500.0f;
    float friend_avoidance_radius = 30.0f;
    float damage = 0.0f;
    int32_t damage_type = 0;
    int32_t damage_type_accept_mask = -1;
    float range = 100.0f;
    // Used by actors only.
    int32_t instance_value = 0;
    uint8_t instance_flag = 0;
    uint64_t instance_value64 = 0;
    ActorAttributesHandle instance_handle;
    uint8_t instance_values[12] = {};
    float target_angle = 0.0f;
    ActorAttributesHandle target;
    uint16_t death_command = 0;
    int32_t death_command_value = 0;
    uint8_t death_flag = 0;
    int32_t time_awake_after_leaving_view_ms = 4000;
    ActorAttributesObject* instance_object = nullptr;  // not owned
};
