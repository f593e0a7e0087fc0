// Physics materials: the surface character of actors and ground tiles (friction, restitution,
// density, damping), the sounds and particle effect of a material's death, and its reactions:
// the sounds, hit effect and decals that play when something of another material hits it fast
// enough, and the footsteps of walking on it. One process-wide registry, read from
// "physics-materials.xml" at start-up and refreshed in place, so pointers stay valid.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/core/geometry.h"
#include "engine/data/tags.h"

class DMArray;
class DMDatabase;
class DecalType;
struct ParticleEffect;
class PhysicsMaterial;
class PhysicsActor;
class Stage;
struct dr_sound_t;

// One node of a material's array: what plays when the other material hits at the threshold
// speed or faster. Owns its sound references.
class PhysicsMaterialReaction {
public:
    static const int kMaxEntries = 8;  // "decal_%d" and "sound_%d" run from 0 to 7

    PhysicsMaterialReaction() = default;
    ~PhysicsMaterialReaction();
    PhysicsMaterialReaction(const PhysicsMaterialReaction&) = delete;
    PhysicsMaterialReaction& operator=(const PhysicsMaterialReaction&) = delete;

    float velocity_threshold = 50.0f;
    PhysicsMaterial* other_material = nullptr;  // null: any material, and actors without one
    ParticleEffect* hit_effect = nullptr;
    Array<DecalType*> decals;
    Array<dr_sound_t*> sounds;
};

class PhysicsMaterial {
public:
    static constexpr const char* kDatabaseName = "physics-materials.xml";
    static constexpr const char* kFootDefaultName = "FOOT_DEFAULT";
    static const int kMaxDeathSounds = 8;  // "sound_on_death_%d" from 0 to 7

    explicit PhysicsMaterial(const char* material_name);
    ~PhysicsMaterial();
    PhysicsMaterial(const PhysicsMaterial&) = delete;
    PhysicsMaterial& operator=(const PhysicsMaterial&) = delete;

    // Loads or refreshes every material from "physics-materials.xml".
    static void LoadAll();
    // The same from a database already read (LoadAll's body; the fuzz target reads from memory).
    static void LoadFromDatabase(const DMDatabase* database);
    // When the database file changed: reads it again and refreshes the materials.
    static void ReloadIfModified();
    // Deletes every material, releasing its sounds, and empties the registry.
    static void FreeAll();
    // Exact name; null for a null name or an unknown one.
    static PhysicsMaterial* GetPhysicsMaterial(const char* material_name);
    static int GetCount();
    static PhysicsMaterial* GetAt(int index);
    // The first material named "FOOT_DEFAULT" of the last load, or null.
    static PhysicsMaterial* GetDefaultFootMaterial();

    // The first reaction, in file order, to the other material (null: without a material)
    // whose threshold the speed reaches; null when none does.
    const PhysicsMaterialReaction* FindReaction(const PhysicsMaterial* other, float speed) const;

    // The moving actor hit an actor of material M: a decal on the hit actor when it is STATIC,
    // then the reaction's sounds and hit effect.
    static void OnActorContact(PhysicsMaterial* material, PhysicsActor* hit, PhysicsActor* mover,
                               const vec3_t& velocity, const vec3_t& point, const vec3_t& normal);
    // The sounds and hit effect of M's reaction to the other material at the velocity.
    static void PlayReaction(PhysicsMaterial* material, const PhysicsMaterial* other, const vec3_t& velocity,
                             const vec3_t& point, const vec3_t& normal, PhysicsActor* actor);
    // M's reaction to "FOOT_DEFAULT" at speed factor × 100; nothing without that material.
    static void PlayFootstep(PhysicsMaterial* material, PhysicsActor* actor, const vec3_t& position, float angle,
                             float speed_factor);
    // A random death sound at the centre of the actor's collider bounds.
    static void PlayDeathSound(PhysicsMaterial* material, PhysicsActor* actor);

    String name;
    Tags tags;
    float friction = 0.5f;
    float restitution_coefficient = 0.5f;
    float density = 0.5f;
    float dampening_factor = 0.0f;
    Array<PhysicsMaterialReaction*> reactions;  // owned, file order
    ParticleEffect* effect_on_death = nullptr;
    Array<dr_sound_t*> sounds_on_death;

private:
    // Reads the material's values, death sounds and reactions from its array.
    void ParseFrom(const DMArray* array);
    void ReleaseDeathSounds();
    void DeleteReactions();
};
