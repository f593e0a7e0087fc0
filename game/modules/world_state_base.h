// The world state as the game core, the level flow, world generation, the challenge and the
// items see it. The world state itself (GloomkinModuleWorldState, game/saves/world_state.h)
// sits above them, with the profile, the currencies and the players' records: they reach it
// through this base, which only that module implements. The game core holds the one instance
// in its module list (GloomkinGame::SetWorldState); it is null until the program installs it.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/gloomkin_module.h"

class ActorType;
class AffixType;
class Biome;
class PlayerDataBase;
class Quest;

class WorldStateBase : public GloomkinModule {
public:
    // The reset modes: a new world or a changed profile, a new game, the players' death.
    enum ResetMode : int32_t { kResetFull = 0, kResetNewGame = 1, kResetAfterDeath = 2 };
    static constexpr int kPlayerSlots = 4;

    ~WorldStateBase() override = default;

    // ---- Loading, saving, resetting. ----
    virtual void SaveWorldState() = 0;
    virtual void ResetWorldState(int32_t mode) = 0;

    // ---- World values. ----
    virtual int32_t GetWorldTime() const = 0;              // WS_TIME
    virtual int32_t GetWorldSeed() const = 0;              // WS_SEED
    virtual void SetWorldSeed(int32_t seed) = 0;
    virtual void SetIronman(int32_t value) = 0;            // WS_IRONMAN
    virtual int32_t GetQuestsCompleted() const = 0;        // WS_QUESTS_COMPLETED
    virtual int32_t GetNewGameLevel() const = 0;           // WS_NEW_GAME_LEVEL
    virtual int32_t GetMaxNewGameLevel() const = 0;        // WS_MAX_NEW_GAME_LEVEL
    // WS_COMPLETED_QUESTS: "," and the id of every completed non-repeating quest.
    virtual const char* GetCompletedQuestsText() const = 0;
    // One more than the last item uid handed out (WS_RUNNING_ITEM_UID), kept.
    virtual int32_t NextItemUid() = 0;
    // The monster kind as met: kept once, announced the first time.
    virtual void AddEncounter(const ActorType* type) = 0;
    // Whether the monster kind is among those met; false where the world keeps none.
    virtual bool HasEncounter(const ActorType* type) const { (void)type; return false; }
    // A TRINKET-slot type joins the found trinkets once; whether it is among them.
    virtual void UnlockTrinket(const AffixType* type) = 0;
    virtual bool IsTrinketUnlocked(const AffixType* type) const = 0;
    // WS_MAX_DIFF-CAREER: the highest difficulty played in this world.
    virtual int32_t GetMaxDifficultyCareer() const = 0;
    // WS_UNLOCKS and WS_PERMA_UNLOCKS: the comma-separated ids unlocked for the run and for good.
    virtual String GetUnlocksText() const { return String(); }
    virtual String GetPermaUnlocksText() const { return String(); }
    virtual void SetPermaUnlocksText(const char* text) { (void)text; }
    // The numbers of found trinkets (WS_TRINKETS) and of monster kinds met (WS_ENCOUNTERS).
    virtual int32_t CountTrinkets() const { return 0; }
    virtual int32_t CountEncounters() const { return 0; }
    // Some upgrade costs less than the coins held while none has been bought yet.
    virtual bool IsFirstUpgradeAffordable() { return false; }

    // ---- The generated character. ----
    // -1 while there is no character.
    virtual int32_t GetCharacterSeed() const = 0;
    // The character perk's type name; empty without a perk.
    virtual String GetCharacterPerkName() const = 0;
    // A character of the seed with a perk the generator picks; every player gets that perk and
    // full hit points.
    virtual void SetCharacterSeed(int32_t seed) = 0;

    // ---- Players between levels. ----
    // The record of the slot (0-3), which outlives the player actors; null outside 0-3.
    virtual PlayerDataBase* GetPlayerData(int32_t slot) = 0;
    // Each slot's saved hit points (WS_HEALTH_%d) raised by the amount.
    virtual void HealSavedHitPoints(float amount) = 0;

    // ---- Currencies. ----
    virtual void AddCoins(int32_t amount) = 0;
    virtual void AddBloodStones(int32_t amount) = 0;
    virtual void SpendBloodStones(int32_t amount) = 0;
    virtual int32_t GetBloodStones() = 0;

    // ---- Quest bookkeeping. ----
    // One world day: the clock advances, stale quests go, every biome's list is topped up.
    virtual void AdvanceWorld(Quest* quest, bool count_completion, bool all_biomes) = 0;
    // Takes the quest over as the last of the list; its world index becomes its position.
    virtual void AddQuest(Quest* quest) = 0;
    // A new quest of the id, already seen, started, completed and awarded.
    virtual Quest* AddCompletedQuest(const char* id, const char* biome_id, bool has_boss, int32_t required_xp) = 0;
    // Every quest out of the list (the one being played lives on until its run ends).
    virtual void ClearQuests() = 0;
    // The list in order; the quests stay the world state's.
    virtual Array<Quest*> GetQuests() const = 0;
    virtual int32_t GetQuestCount() const = 0;
    virtual Quest* GetQuestAt(int32_t index) const = 0;
    // The list's quest at the record's world index; null when no position matches.
    virtual Quest* GetQuestByWorldIndex(const Quest& record) const = 0;
    virtual Quest* FindQuestById(const char* id) const = 0;
    virtual Quest* FindCompletedQuestById(const char* id) const = 0;
    // The id occurs anywhere inside WS_COMPLETED_QUESTS (false for an empty id).
    virtual bool IsQuestIdCompleted(const char* id) const = 0;
    virtual bool IsQuestIdNew(const char* id) const = 0;
    // Quests neither completed nor failed, of the biome (any for null), leaving one out.
    virtual int32_t CountOpenQuests(const Biome* biome, const Quest* excluded) const = 0;
    virtual int32_t GetQuestMinDifficulty(const Biome* biome, const Quest* quest, int32_t new_game_level) const = 0;
    virtual int32_t GetQuestMaxDifficulty(const Biome* biome, const Quest* quest, int32_t new_game_level) const = 0;
    virtual void SetQuestStarted(Quest* quest) = 0;
    virtual void SetQuestSeen(Quest* quest) = 0;
    virtual void MarkQuestCompleted(Quest* quest) = 0;
    virtual void MarkQuestFailed(Quest* quest) = 0;
};
