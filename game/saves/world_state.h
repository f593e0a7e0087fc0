// The world-state module: the one owner of what survives between runs of a profile (world
// values, world statistics, the quest list, the upgrade table, the currencies, the generated
// character and the four players' records between levels) and the one place that loads it
// from and saves it into the current profile. It folds every won or failed run into the world
// and keeps the quest list (world advance and quest bookkeeping: world_advance.cpp).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/items/upgrades.h"
#include "game/levelgen/quest.h"
#include "game/modules/world_state_base.h"
#include "game/saves/character_generator.h"
#include "game/saves/currencies.h"
#include "game/saves/game_stats.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state_data.h"

class AffixType;
class GXItem;
class UICompTextbox;

class GloomkinModuleWorldState : public WorldStateBase {
public:
    // Profile names of the saved parts.
    static constexpr const char* kQuestsArray = "current_quests";
    static constexpr const char* kWorldArray = "world_state";
    static constexpr const char* kWorldNode = "ws";
    static constexpr const char* kStatsArray = "world_stats";
    static constexpr const char* kStatsNode = "world_stats";
    static constexpr const char* kLoadoutArrayFormat = "player_saved_loadout_%d";

    // Registers its upgrade table as the game's and answers the table's character skills.
    GloomkinModuleWorldState();
    ~GloomkinModuleWorldState() override;
    GloomkinModuleWorldState(const GloomkinModuleWorldState&) = delete;
    GloomkinModuleWorldState& operator=(const GloomkinModuleWorldState&) = delete;

    // ---- Module hooks. ----
    // Profile log-in: LoadWorldState.
    void OnProfileSelected(KeyValueStore* profile) override;
    // The upgrades' display names and help texts to the localisation.
    void OnGatherLocalizationStrings() override;
    // End of start-up: the upgrade table ("upgrades.xml"), the currency definitions
    // ("currencies.xml") into both currency records, then RefreshCharacterName.
    void OnInit() override;
    // Every player is dead: OnRunFailed.
    void OnQuestFailed() override;
    // CollectPlayersRunResults, then SaveWorldState.
    void OnQuestStarted(Quest* quest) override;
    // The quest is won: OnRunWon, with the reward paid for a completion value other than 0
    // (a level completed by the developer key, whose dropped reward nobody picked up).
    void OnQuestCompleted(Quest* quest, int32_t value) override;

    // ---- Loading, saving, resetting. ----
    void LoadWorldState();
    void SaveWorldState() override;
    void ResetWorldState(int32_t mode) override;
    void CollectPlayersRunResults();
    void OnRunFailed();
    void OnRunWon(Quest* quest, bool give_reward);

    // ---- World values. ----
    int32_t GetWorldTime() const override { return data.time; }
    int32_t GetWorldSeed() const override { return data.seed; }
    void SetWorldSeed(int32_t seed) override { data.seed = seed; }
    void SetIronman(int32_t value) override { data.ironman = value; }
    int32_t GetQuestsCompleted() const override { return data.quests_completed; }
    int32_t GetNewGameLevel() const override { return data.new_game_level; }
    int32_t GetMaxNewGameLevel() const override { return data.max_new_game_level; }
    void SetNewGameLevel(int32_t level) { data.new_game_level = level; }
    void IncreaseNewGameLevel() { data.new_game_level++; }
    // The throne room's ascension: the level flow reset, the new-game level set, the world
    // generation's new-game reset, then back to the hub with the players' teleport.
    void Ascend(int32_t level);
    const char* GetCompletedQuestsText() const override { return data.completed_quests.c_str(); }
    int32_t NextItemUid() override { return ++data.running_item_uid; }
    void AddEncounter(const ActorType* type) override;
    bool HasEncounter(const ActorType* type) const override { return type && data.encounters.Contains(type); }
    int32_t GetMaxDifficultyCareer() const override { return data.max_difficulty_career; }
    // A TRINKET-slot type joins the unlocked list once; the achievements hear of it.
    void UnlockTrinket(const AffixType* type) override;
    bool IsTrinketUnlocked(const AffixType* type) const override;
    String GetUnlocksText() const override { return data.unlocks; }
    String GetPermaUnlocksText() const override { return data.perma_unlocks; }
    void SetPermaUnlocksText(const char* text) override { data.perma_unlocks = text ? text : ""; }
    int32_t CountTrinkets() const override { return data.trinkets.Count(); }
    int32_t CountEncounters() const override { return data.encounters.Count(); }
    bool IsFirstUpgradeAffordable() override {
        return !upgrades.HasAnyBought() && upgrades.IsAnyAffordable(currencies.GetCurrencyValue("COIN"));
    }

    // ---- The generated character. ----
    int32_t GetCharacterSeed() const override { return data.character_seed; }
    String GetCharacterPerkName() const override;
    void SetCharacterSeed(int32_t seed) override;
    // WS_CHAR_SEED = seed; the record regenerated (with the perk when given); the perk seen,
    // given to every live player, and the players' data saved.
    void SetCharacter(int32_t seed, const AffixType* perk);
    // The character perk replaced on the record and on every live player.
    void SetCharacterPerk(const AffixType* perk);
    void RefreshCharacterName();
    // The character's skill bonus of the upgrade while a character exists, else 0.
    int32_t GetCharacterSkillLevel(const char* name) const;

    // ---- Players between levels. ----
    PlayerDataBase* GetPlayerData(int32_t slot) override;
    PlayerData* GetWorldPlayerData(int32_t slot);
    void InitPlayerSlots();
    // A level-1 TRINKET item with one affix of the type, a copy equipped in each record.
    void EquipTrinket(const AffixType* type);
    void RemoveItemFromPlayers(GXItem* item);
    void HealSavedHitPoints(float amount) override;
    void SavePlayerLoadouts();
    void LoadPlayerLoadouts();
    // The ceiling of the mean gear level over the slots whose level is above 0; 0 without.
    int32_t GetAverageGearLevel() const;

    // ---- Currencies. ----
    void AddCoins(int32_t amount) override;
    void AddBloodStones(int32_t amount) override;
    void SpendBloodStones(int32_t amount) override;
    int32_t GetBloodStones() override { return currencies.GetCurrencyValue("BLOODSTONE"); }
    void ShowCoins(UICompTextbox* textbox, bool with_icon);
    void ShowBloodStones(UICompTextbox* textbox, bool with_icon);
    String GetBloodStonesText(bool with_icon, int32_t extra_amount);

    // ---- World advance and quest bookkeeping (world_advance.cpp). ----
    void AdvanceWorld(Quest* quest, bool count_completion, bool all_biomes) override;
    void RenewAllBiomes();
    void RemoveOldQuests(int32_t min_level, int32_t age_limit, int32_t max_ordering);
    void UpdateBiome(Biome* biome, int32_t max_ordering);
    int32_t GetQuestMinDifficulty(const Biome* biome, const Quest* quest, int32_t new_game_level) const override;
    int32_t GetQuestMaxDifficulty(const Biome* biome, const Quest* quest, int32_t new_game_level) const override;
    void AwardQuest(Quest* quest, bool update_records, bool run, bool reward);
    void CompleteStaticQuests(Biome* biome);
    void AddQuest(Quest* quest) override;
    Quest* AddCompletedQuest(const char* id, const char* biome_id, bool has_boss, int32_t required_xp) override;
    void ClearQuests() override;
    int32_t CountOpenQuests(const Biome* biome, const Quest* excluded) const override;
    Array<Quest*> GetQuests() const override;
    int32_t GetQuestCount() const override { return quests.items.Count(); }
    Quest* GetQuestAt(int32_t index) const override { return quests.GetQuest(index); }
    Quest* GetQuestByWorldIndex(const Quest& record) const override;
    Quest* FindQuestById(const char* id) const override;
    Quest* FindCompletedQuestById(const char* id) const override;
    bool IsQuestIdCompleted(const char* id) const override;
    bool IsQuestIdNew(const char* id) const override;
    void SetQuestStarted(Quest* quest) override;
    void SetQuestSeen(Quest* quest) override;
    void MarkQuestCompleted(Quest* quest) override;
    void MarkQuestFailed(Quest* quest) override;
    void GenerateQuestStories();
    // Deletes the quests taken out of the list that no run refers to any more.
    void DeleteRetiredQuests(bool all);

    // ---- Owned parts, in declaration order. ----
    Upgrades upgrades;
    Currencies currencies;
    Currencies run_end_currencies;  // the current amounts when the last run ended
    GameStats last_run_stats;       // only the time spent
    int32_t last_quest_reward = 0;
    GeneratedCharacter character;
    WorldStateData data;
    GameStats world_stats;
    QuestCollection quests;
    PlayerData players[kPlayerSlots];
    // Quests taken out of the list while a run may still refer to them; deleted once it ends.
    Array<Quest*> retired_quests;

private:
    // SetCharacter's work; with refill the players' hit points are filled before the save.
    void ApplyCharacter(int32_t seed, const AffixType* perk, bool refill);
};

// The game core's world state as the module; null before the program installs it.
GloomkinModuleWorldState* GetWorldState();
