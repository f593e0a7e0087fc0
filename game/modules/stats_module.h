// The statistics module: the profile's all-time records (money gained, the item types found, the
// perks seen and used, kills by traps and by deflected projectiles, levels completed) and each
// player's game statistics of a run (kills, deaths, damage, healing, revives, time).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/gloomkin_module.h"

class AffixType;
class GameStats;
class GloomkinGame;
class ItemType;
class PlayerDataBase;

// Item types and perks are reached through the game core's item services (their lookup by id
// and their ids); while those are empty nothing is looked up and nothing is written by name.
class GloomkinModuleStats : public GloomkinModule {
public:
    // The profile's records: the integer stat of the money, the array of the three lists and
    // their nodes, and the counters.
    static constexpr const char* kMoneyStat = "alltime_money_gained";
    static constexpr const char* kListArray = "stats";
    static constexpr const char* kFoundItemsNode = "found_items";
    static constexpr const char* kUsedPerksNode = "used_perks";
    static constexpr const char* kSeenPerksNode = "seen_perks";
    static constexpr const char* kTrapKillsStat = "enemies_killed_by_trap";
    static constexpr const char* kDeflectedKillsStat = "enemies_killed_by_deflected_projectiles";
    static constexpr const char* kLevelsCompletedStat = "num_levels_completed";

    // The game core that owns the module (its players and world state); null: the process's.
    explicit GloomkinModuleStats(GloomkinGame* owner = nullptr);

    // ---- Hooks. ----
    // The money and the three lists from the current profile.
    void OnProfileSelected(KeyValueStore* profile) override;
    // Time spent for every present player, except in the hub.
    void OnStageUpdate(Stage* stage, float dt) override;
    // Deaths of players; kills by players, traps and deflected projectiles.
    void OnActorKilled(SOActor* actor) override;
    // The money and the three lists into the current profile.
    void OnStageLeave(Screen* screen, Stage* stage) override;
    // A level completed (not a tutorial stage) and the chosen character's perk used.
    void OnLevelExit(Stage* stage, int32_t flag, int32_t exit_index) override;
    // Damage players deal to units and damage players take.
    void OnDamage(DamageInfo* damage) override;

    // ---- Found item types and perks, each kept once; null is ignored. ----
    void AddFoundItemType(const ItemType* type);
    // A copy of the found item types, in the order they were found.
    Array<const ItemType*> GetFoundItemTypes() const;
    void AddSeenPerk(const AffixType* perk);
    bool IsPerkSeen(const AffixType* perk) const;
    // The perk of that id joins the used perks; an id no perk has adds nothing.
    void AddUsedPerkByName(const char* name);
    bool IsPerkUsed(const AffixType* perk) const;
    const Array<const AffixType*>& GetUsedPerks() const { return used_perks; }
    const Array<const AffixType*>& GetSeenPerks() const { return seen_perks; }
    // The three lists emptied, for types that are gone (the item database freed them).
    void ForgetTypes();

    // ---- Money. ----
    // Adds an amount of at least 0 (fractions kept) and tells the achievement conditions; a
    // negative, non-finite or missing amount changes nothing and is not told.
    void AddMoneyGained(const float* amount);
    // The money gained, truncated to an integer.
    int32_t GetMoneyGained() const;

    // ---- The profile's kill counters (0 without a profile). ----
    int32_t GetEnemiesKilledByTrap() const;
    int32_t GetEnemiesKilledByDeflectedProjectiles() const;

    // ---- Per-player statistics. ----
    // A PLAYER actor's healing received grows by the amount.
    void AddHealing(SOActor* healer, SOActor* actor, float amount);
    // A PLAYER reviver's revives done grow by one.
    void AddReviveDone(SOActor* revived, SOActor* reviver);
    // The game statistics of every player slot of the running game that has a player.
    Array<GameStats*> GetPlayersGameStats() const;

    // Design-event texts ("item:picked:<type>:<count>" and the scripts' texts): not recorded;
    // each is written as a plain log line ("design event <text>") for the developer.
    void LogDesignEvent(const char* text);

private:
    GloomkinGame& Game() const;
    // The player data of each slot of the running game that has a player, by slot.
    Array<PlayerDataBase*> PresentPlayers() const;
    // Every key but "id" of the node of the profile's list array, in order.
    static void ReadListNode(const char* node_id, Array<String>* keys);
    // Each entry's id as a key "1" of the node.
    template <typename T>
    static void WriteListNode(const char* node_id, const Array<const T*>& entries, const char* (*get_id)(const T*));

    GloomkinGame* game;
    float money_gained = 0.0f;
    Array<const ItemType*> found_item_types;
    Array<const AffixType*> used_perks;
    Array<const AffixType*> seen_perks;
};
