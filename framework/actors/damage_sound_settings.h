// The damage sounds: per impact size (how big or wet a hit is) and impact type (what the
// victim is made of, or that a shield or immunity took it) a list of sounds, read from
// "damagesounds-settings.xml"; a hit picks one of the list at random.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class ActorType;
class SOActor;
struct DamageInfo;
struct dr_sound_t;

enum : int32_t {
    IMPACT_SIZE_DEFAULT = 0,
    IMPACT_SIZE_LARGE = 1,
    IMPACT_SIZE_SMALL = 2,
    IMPACT_SIZE_SMASH = 3,
    IMPACT_SIZE_LIQUID = 4,
    IMPACT_SIZE_COUNT = 5,
};

enum : int32_t {
    IMPACT_TYPE_HP = 0,
    IMPACT_TYPE_HP_HARD = 1,
    IMPACT_TYPE_SHIELD = 2,
    IMPACT_TYPE_IMMUNE = 3,
    IMPACT_TYPE_COUNT = 4,
};

// Also named DamageSounds; its operations take the size first, then the type.
class DamageSoundSettings {
public:
    // Reads the arrays DEFAULT, LARGE, SMALL, SMASH and LIQUID; each found array replaces the
    // four lists of its size. Names that load no sound are skipped.
    static void Load();
    // Empties every list.
    static void Clear();
    // The size index of an exact size name; 0 for any other name or none.
    static int32_t GetImpactSize(const char* name);
    // The impact type named by the type's "actor_hit_sounds"; 0 when absent or unknown.
    static int32_t GetActorHitSoundType(const ActorType* type);
    // The size's list when it holds two or more sounds, else DEFAULT's; a random entry, or null.
    // Sizes and types outside their ranges give null.
    static dr_sound_t* PickSound(int32_t size, int32_t type);
    // Picks a sound and plays it at the point with the victim as its actor.
    static void PlayDamageSound(SOActor* victim, int32_t size, int32_t type, float x, float y, float z);
    static const Array<dr_sound_t*>& GetSounds(int32_t size, int32_t type);
};

// The cell of a hit on the victim: IMPACT_TYPE_SHIELD for no damage, else the victim type's
// hit sounds; LIQUID for POISON, ACID and NECROTIC, else the record's impact size.
void GetHitSoundCell(const SOActor* victim, const DamageInfo& damage, int32_t* size, int32_t* type);
// The damage sound of a hit on the victim; the hit effects play it after the hit's spray.
void PlayHitDamageSound(SOActor* victim, const DamageInfo& damage);
