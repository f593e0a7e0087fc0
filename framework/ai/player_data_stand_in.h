// The seam between the AIs and a player's data: the affix triggers and the statistics the AIs
// feed, the player's items and inventory, and what the game core reads and writes of it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class Profile;
class SOActor;

// Trigger kinds the AIs raise.
const int32_t kAffixTriggerBreakableBroken = 13;

// One trigger event handed to the affixes of a player's items and perks.
struct AffixTriggerEvent {
    int32_t kind = 0;
    SOActor* source = nullptr;
    Array<SOActor*> actors;  // at most 32
    vec3_t position = {0, 0, 0};
    float radius = 0.0f;  // the reach of the event around its position
    float amount = 0.0f;  // the amount it carries (damage taken, shield lost)
};

// Equipment slots of an inventory.
enum InventorySlot : int32_t {
    INVENTORY_SLOT_WEAPON = 0,
    INVENTORY_SLOT_TORSO = 1,
    INVENTORY_SLOT_HEAD = 2,
    INVENTORY_SLOT_BOOTS = 3,
    INVENTORY_SLOT_TRINKET = 4,
    INVENTORY_SLOT_COUNT = 5,
};

// stand-in(items): one item: its type, level, equipment slot, armour and the per-run flags of
// its affixes; until the items exist it keeps what it is given.
class PlayerItemStandIn {
public:
    // A new item with the same values; the owner is not copied.
    PlayerItemStandIn* Clone() const;
    void SetOwner(SOActor* actor) { owner = actor; }

    String type;
    int32_t level = 1;
    int32_t uid = -1;
    int32_t slot = INVENTORY_SLOT_WEAPON;
    float armor = 0.0f;
    float armor_max = 0.0f;
    Array<uint8_t> affix_run_flags;  // one per affix
    SOActor* owner = nullptr;
    int32_t effects_ended = 0;  // EndItemEffects calls that reached the item
};

// stand-in(items): a player's inventory: five equipped items, the list of carried items and
// the perks; owns every item it holds. Until the items exist it counts what it is asked.
class Inventory {
public:
    struct Perk {
        String type;
        bool hidden = false;
    };

    Inventory() = default;
    ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    PlayerItemStandIn* GetEquipped(int32_t slot) const;
    // Equips the item in its slot, deleting the item it replaces.
    void EquipItem(PlayerItemStandIn* item);
    // Deletes every equipped item.
    void ClearEquipment();
    // Every equipped item's armour rises by the amount, up to its maximum.
    void RestoreEquippedArmor(float amount);
    // The equipped items' functions end their effects.
    void EndItemEffects();
    // Every equipped item is handed to the actor (owner) and the actor's animations refreshed.
    void HandItemsToActor(SOActor* actor);
    // Deletes every item of the carried list.
    void DestroyItems();
    // The armour of the equipped items together.
    float GetEquippedArmor() const;
    // The revive animation the equipped items choose; empty: none.
    const char* GetReviveAnimation() const { return revive_animation.c_str(); }

    PlayerItemStandIn* equipped[INVENTORY_SLOT_COUNT] = {};
    Array<PlayerItemStandIn*> items;  // carried, not equipped
    Array<Perk> perks;
    String revive_animation;
    int32_t handed_to_actor = 0;
    int32_t effects_ended = 0;
};

// stand-in(saves): the player's data replaces this record; until then it keeps the events it
// was handed, the shield-absorbed total, its inventory and the values it saves, and counts what
// it is asked. An actor has player data only when attached.
class PlayerData {
public:
    void TriggerAffixes(const AffixTriggerEvent& event) { triggered.Add(event); }
    void RecordShieldAbsorbed(float amount) { shield_absorbed += amount; }

    // The actor and player slot the data belongs to.
    void AttachToSlot(SOActor* actor, int32_t player_slot) { attached_actor = actor, slot = player_slot; }
    bool HasCapability(int32_t kind) const;
    bool HoldsMasterKey() const { return master_key; }
    // Equips the item (owned from now on); apply: the stats are applied again.
    void EquipItem(PlayerItemStandIn* item, bool apply);
    // The stats of the items and perks on the actor (null: on the record alone).
    void ApplyStatsToActor(SOActor* actor);
    // The colour of the player's slot.
    void GetColor(float* rgba) const;
    // The maximum hit points the stats give.
    float GetMaxHitPoints() const { return max_hit_points; }
    // The record in array "playerdata_<slot>" node "player_data" and the run statistics in
    // array "playerstats_<slot>" node "game_stats" of the profile (nothing without one).
    void LoadFromProfile(Profile* profile, int32_t player_slot);
    void SaveToProfile(Profile* profile, int32_t player_slot) const;
    void SaveRunStats(Profile* profile, int32_t player_slot) const;
    void ResetRunStats() { run_stats.Clear(); }
    float GetFloatStat(const char* key, float default_value) const {
        return stat_modifiers.GetKeyValueFloat(key, default_value);
    }

    Array<AffixTriggerEvent> triggered;
    float shield_absorbed = 0.0f;
    // The stat modifiers of the player's items and perks ("see_invisible", ...).
    KeyValueStore stat_modifiers;
    Inventory inventory;
    SOActor* attached_actor = nullptr;
    int32_t slot = -1;
    Array<int32_t> capabilities;
    bool master_key = false;
    float max_hit_points = 1.0f;
    KeyValueStore saved_values;  // what "player_data" holds
    KeyValueStore run_stats;     // what "game_stats" holds
    int32_t equips = 0;
    int32_t stats_applied = 0;
    int32_t loads = 0;
};

// The player's data of a PLAYER actor, else null.
PlayerData* GetActorPlayerData(SOActor* actor);
// Gives the actor player data (null takes it away).
void AttachActorPlayerData(SOActor* actor, PlayerData* data);
