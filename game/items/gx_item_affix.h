// An affix: an instance of an affix type at a level and rarity. It adds stat modifiers to its
// owner, fires its trigger function on its trigger event, and is saved as a key-value record.
// Perks are affixes held in a player's perk list instead of on an item.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/saveable_data.h"

class AffixType;
class KeyValueStore;
class SOActor;
class Stage;
struct AffixTriggerEvent;

class GXItemAffix : public SaveableData {
public:
    GXItemAffix() = default;
    ~GXItemAffix() override = default;

    // Clears the store, then "type", "level", "rarity", "used_this_run", "character_perk".
    void SaveToKeyValues() override;
    // Reads the five keys with their defaults and sets the affix up by type id.
    void LoadFromKeyValues() override;

    // The type's id, or the id text it was made with when no affix type has it.
    const char* GetTypeId() const;
    // 1 for a no_leveling type, else the level.
    int32_t GetEffectiveLevel() const;
    int32_t GetRarity() const { return rarity; }
    // Fires on an event of the type's trigger kind when the cooldown is over and a single-use
    // type has not fired this run: the trigger function, then the type's attack visual at the
    // event; then used_this_run is set and the cooldown starts. Without a type it never fires,
    // nor while its own function is running (events that function sends pass it by).
    bool Trigger(const AffixTriggerEvent& event);
    // Counts the cooldown down while it is 0 or more.
    void UpdateCooldown(float time_step);
    void RaiseRarity();
    // False for a character perk, a no_leveling or forced-rarity type, a missing type and
    // rarity 4.
    bool CanRaiseRarity() const;
    // Adds the type's levelled stat modifiers to the store; nothing without a type.
    void AddStatModifiers(KeyValueStore* store) const;
    // A new affix with the same fields and a copy of the store.
    GXItemAffix* Clone() const;
    // Lays the affix in the world: an actor of the game's affix collectible type at the point,
    // turned at random, with the perk or item-affix collectible model, carrying the affix (which
    // then belongs to it) and offering its pick-up under the type's localised name. Null when
    // no actor could be made (the affix stays the caller's).
    SOActor* SpawnCollectible(Stage* stage, float x, float y, float z);

    bool character_perk = false;
    int32_t level = 1;
    AffixType* affix_type = nullptr;
    int32_t rarity = 1;
    float cooldown = 0.0f;
    bool used_this_run = false;
    // Its trigger function is running.
    bool firing = false;
    // The saved type id when no affix type has it, so the affix saves unchanged.
    String unknown_type_id;
};

// The "affix_%d" form: STRING "type,level,rarity,used_this_run,character_perk" per affix from 0.
void SaveAffixList(KeyValueStore* store, const Array<GXItemAffix*>& affixes);
// Appends one affix per "affix_%d" from 0 up to the first missing number.
void LoadAffixList(const KeyValueStore& store, Array<GXItemAffix*>* affixes);
// One affix from its "affix_%d" text; null for a text without a usable type id field.
GXItemAffix* ParseAffixText(const char* text);
// The "affix_type_%d" form: the type ids alone.
void SaveAffixTypeIds(KeyValueStore* store, const Array<AffixType*>& types);
// Appends the affix type of each "affix_type_%d" from 0 (null for an unknown id) up to the
// first missing number.
void LoadAffixTypeIds(const KeyValueStore& store, Array<AffixType*>* types);
