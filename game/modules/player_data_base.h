// A player's data as the game core and the items see it. The game core (its player manager,
// quest flow and HUD) and the items sit below the saves, which hold the player's data
// (PlayerData, game/saves/player_data.h): they reach it through this base, which only
// PlayerData implements. A player actor's AI registers its data here, so every layer finds the
// data of an actor.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "engine/data/saveable_data.h"

class AffixType;
class BarSolid;
class GameStats;
class GXItem;
class GXItemAffix;
class Screen;
class SOActor;
struct AffixTriggerEvent;

class PlayerDataBase : public SaveableData {
public:
    PlayerDataBase() = default;
    ~PlayerDataBase() override = default;

    // ---- Binding and persistence. ----
    // The slot (0-3) alone; the player's bar takes its pictures.
    virtual void SetSlot(int32_t slot) = 0;
    // The slot, and the actor the data belongs to from now on.
    virtual void SetPlayer(SOActor* actor, int32_t slot) = 0;
    virtual int32_t GetSlot() const = 0;
    // The actor while it exists, else null.
    virtual SOActor* GetActor() const = 0;
    // "playerdata_<slot>", the equipped items and "playerstats_<slot>" of the current profile.
    virtual void SaveToProfile(int32_t slot) = 0;
    virtual void LoadFromProfile(int32_t slot) = 0;
    using SaveableData::LoadFromProfile;
    using SaveableData::SaveToProfile;

    // ---- Stats. ----
    virtual void RebuildStatModifiers() = 0;
    // Shield points and hit points of the actor from the equipment; nothing without an actor.
    virtual void ApplyStatsToActor() = 0;
    virtual float GetMaxHitPoints() const = 0;
    virtual float GetHitPoints() const = 0;
    virtual float GetArmor() const = 0;
    virtual float GetMaxArmor() const = 0;
    // The equipped items' and perks' luck alone (without the upgrade's).
    virtual float GetInventoryLuck() const = 0;
    // The player's luck: the LUCK upgrade's skill value - 1 plus the inventory's luck.
    virtual float GetLuck() const = 0;
    virtual bool HasCapability(int32_t capability) const = 0;
    virtual bool HasMasterKey() const = 0;
    // The player has thrown its skull and not caught it yet.
    virtual bool IsHeadless() const = 0;
    virtual void GetColor(float rgba[4]) const = 0;
    virtual void TriggerAffixes(const AffixTriggerEvent& event) = 0;

    // ---- The run's counters. ----
    virtual void AddCoins(int32_t amount) = 0;
    virtual void AddBloodStones(int32_t amount) = 0;
    virtual void SpendBloodStones(int32_t amount) = 0;
    virtual int32_t GetBloodStones() const = 0;
    // Every run counter back to 0, and the counters into "playerstats_<slot>".
    virtual void ResetStats() = 0;
    virtual void SaveStats(int32_t slot) = 0;
    // The game statistics the statistics module counts (GS_ENEMIES_KILLED .. GS_TIME_SPENT).
    enum GameStat : int32_t {
        kStatEnemiesKilled, kStatDeaths, kStatRevivesDone, kStatDamageDealt, kStatHitPointsLost,
        kStatHitPointsGained, kStatTimeSpent
    };
    // Adds the amount to the counter (the whole part to an integer counter); nothing for data
    // that keeps no statistics.
    virtual void AddToGameStat(GameStat stat, double amount) { (void)stat, (void)amount; }
    // The player's game statistics; null for data that keeps none.
    virtual GameStats* GetGameStats() { return nullptr; }

    // ---- Equipment. ----
    // A new item of the type (a new uid) equipped on the actor, keeping the old one; false
    // when no item type has the id.
    virtual bool GiveItem(const char* type_id, int32_t level) = 0;
    virtual bool HasItemInSlot(int32_t slot) const = 0;
    // The item equipped in the slot (0-4), or null.
    virtual const GXItem* GetItemInSlot(int32_t slot) const = 0;
    // Every item is handed to the actor, with the weapon's animations.
    virtual void AttachInventoryToActor() = 0;
    // Armour back into the items, each up to its maximum.
    virtual void RestoreArmor(float amount) = 0;
    // Every item's armour full and its affixes' run state reset.
    virtual void RestoreFullArmor() = 0;
    virtual void ResetAffixRunState() = 0;
    // A copy of the source's trinket replaces this player's, handed to the actor, the stats
    // rebuilt and applied; false when the source holds no trinket.
    virtual bool CopyTrinketFrom(const PlayerDataBase& source) = 0;
    // This player's equipment becomes copies of the source's items with full armour.
    virtual void CopyEquipmentFrom(const PlayerDataBase& source) = 0;
    // Deletes the items of the five slots.
    virtual void ClearInventory() = 0;
    // The player's perks (the character perk included), in inventory order.
    virtual void CollectPerks(Array<GXItemAffix*>* out) const = 0;
    // Perks of the type picked in this run, and perks of the type held now.
    virtual int32_t CountRunPicks(const AffixType* type) const = 0;
    virtual int32_t CountPerks(const AffixType* type) const = 0;
    // Whether one of the held perks is the character perk.
    virtual bool HasCharacterPerk() const = 0;
    // True for a null type; else whether an equipped item or a perk has an affix of the type.
    virtual bool HasAffixType(const AffixType* type) const = 0;
    // Deletes every perk and forgets the run's perk picks.
    virtual void ClearPerks() = 0;
    // The item functions end what they were doing.
    virtual void ResetItems() = 0;
    // Every perk but the character perk, as the pointer message "perk".
    virtual void SendPerksToScreen(Screen* screen) = 0;
    virtual String GetReviveAnimation() const = 0;
    // The weapon type's "animation_rebirth", or "phoenix_1h_weapon" without one.
    virtual String GetRebirthAnimation() const = 0;
    virtual void DrawWorld() = 0;
    virtual void DrawOverlay() = 0;
    // The small bar the HUD draws over the player's head; null when the data keeps none.
    virtual BarSolid* GetHeadBar() { return nullptr; }

    // The player's modifier values, rebuilt from the defaults, the items and the perks.
    KeyValueStore stat_modifiers;
};

// The data registered for the actor, else null (also for null).
PlayerDataBase* FindActorPlayerData(const SOActor* actor);
// Registers the actor's data (null takes it away); the player AI does this for its actor.
void AttachActorPlayerData(const SOActor* actor, PlayerDataBase* data);
// A trigger event of the kind about the target (none for null) at the position, sent to the
// player's affixes and perks; false when the actor has no player data.
bool SendPlayerTriggerEvent(SOActor* player, int32_t kind, SOActor* target, const vec3_t& position);
// The player's FLOAT stat modifier of the key; the default when the actor has no player data.
float GetPlayerStatFloat(const SOActor* player, const char* key, float default_value);
