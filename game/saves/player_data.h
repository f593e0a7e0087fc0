// One player's game data: equipment and perks (its inventory), the run's statistics, the stat
// modifiers equipment and perks produce, the saved hit points, the small bar over the player
// and the player's actor. Each player actor's AI holds one for the level; the world state holds
// four that carry the equipment between levels and serve the menus. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/indicator.h"
#include "game/modules/player_data_base.h"
#include "game/saves/game_stats.h"
#include "game/saves/inventory.h"

class GXItem;
class GXItemAffix;
struct ActorIntent;
struct Command;

class PlayerData : public PlayerDataBase {
public:
    static constexpr const char* kBarBackground = "ui/gfx/bar-small-blue-bg.png";
    static constexpr const char* kBarForeground = "ui/gfx/bar-small-blue-fg.png";

    PlayerData();
    // Shares nothing with the source: the inventory takes copies of its items and perks.
    PlayerData(const PlayerData& other);
    PlayerData& operator=(const PlayerData&) = delete;
    ~PlayerData() override;

    // ---- Binding and persistence. ----
    void SetSlot(int32_t slot) override;
    void SetPlayer(SOActor* actor, int32_t slot) override;
    int32_t GetSlot() const override { return slot; }
    SOActor* GetActor() const override;
    void ClearInventory() override;
    void SaveToProfile(int32_t slot) override;
    void LoadFromProfile(int32_t slot) override;
    // "hit_points" (the actor's, or the saved one kept during an endless challenge) and the
    // inventory's perk keys.
    void SaveToKeyValues() override;
    void LoadFromKeyValues() override;

    // ---- Stats and queries. ----
    // The defaults of DEFAULT_PLAYER_MODIFIERS "mods", then every item and perk, then the
    // "caps_min" floors.
    void RebuildStatModifiers() override;
    void ApplyStatsToActor() override;
    float GetMaxHitPoints() const override;
    // The base maximum rounded half away from zero, and unrounded.
    void GetBaseMaxHitPoints(int32_t* rounded, float* raw) const;
    float GetHitPoints() const override;
    float GetArmor() const override;
    float GetMaxArmor() const override;
    // The upgrades' LUCK skill value - 1 plus the inventory's luck.
    float GetLuck() const override;
    float GetInventoryLuck() const override;
    bool HasCapability(int32_t capability) const override;
    // With an actor: whether its thrown skull exists with an age not below 0.
    bool IsHeadless() const override;
    void CollectPerks(Array<GXItemAffix*>* out) const override { inventory.CollectPerks(out); }
    int32_t CountRunPicks(const AffixType* type) const override { return inventory.CountRunPicks(type); }
    int32_t CountPerks(const AffixType* type) const override { return inventory.CountPerks(type); }
    bool HasCharacterPerk() const override { return inventory.HasCharacterPerk(); }
    bool HasAffixType(const AffixType* type) const override { return inventory.HasAffixType(type); }
    // 0 without an actor, -1 while the player holds its skull, else the skull's age.
    float GetThrownSkullAge() const;
    bool HasMasterKey() const override;
    // SKULL_RETURN_HOLD_TIME with the modifier added, never above the setting; a sum below 0.1
    // gives 0.1.
    float GetSkullReturnHoldTime() const;
    void GetColor(float rgba[4]) const override;

    // ---- Changes. ----
    // Inventory::EquipItem: false when the item could not be equipped (it is deleted then).
    bool EquipItem(GXItem* item, bool delete_old);
    void TriggerAffixes(const AffixTriggerEvent& event) override;
    void Update(SOActor* actor, ActorIntent* intent, float time_step);
    // "repair_armor" here; every other command goes to the inventory.
    void HandleCommand(SOActor* actor, Command* command);
    void AddCoins(int32_t amount) override;
    void AddBloodStones(int32_t amount) override;
    void SpendBloodStones(int32_t amount) override;
    int32_t GetBloodStones() const override { return stats.bloodstones; }
    void AdvanceMenuClock(float seconds) { menu_clock += seconds; }
    void ResetStats() override;
    void SaveStats(int32_t slot) override;
    void AddToGameStat(GameStat stat, double amount) override;
    GameStats* GetGameStats() override { return &stats; }

    // ---- What the game core asks of the equipment (PlayerDataBase). ----
    bool GiveItem(const char* type_id, int32_t level) override;
    bool HasItemInSlot(int32_t item_slot) const override;
    const GXItem* GetItemInSlot(int32_t item_slot) const override { return inventory.GetItemInSlot(item_slot); }
    void AttachInventoryToActor() override;
    void RestoreArmor(float amount) override;
    void RestoreFullArmor() override;
    void ResetAffixRunState() override;
    bool CopyTrinketFrom(const PlayerDataBase& source) override;
    void CopyEquipmentFrom(const PlayerDataBase& source) override;
    void ClearPerks() override;
    void ResetItems() override;
    void SendPerksToScreen(Screen* screen) override;
    String GetReviveAnimation() const override;
    String GetRebirthAnimation() const override { return inventory.GetRebirthAnimation(); }
    void DrawWorld() override;
    void DrawOverlay() override;
    BarSolid* GetHeadBar() override { return &bar; }

    GameStats stats;
    BarSolid bar;
    int32_t slot = 0;
    float menu_clock = 0.0f;
    StageObjectHandle actor;
    Inventory inventory;

private:
    void GetArmorPair(float* current, float* maximum) const;
};

// The player data of a PLAYER actor, else null (also for null).
PlayerData* GetActorPlayerData(const SOActor* actor);
