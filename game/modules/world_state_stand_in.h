// The world state as world generation, quests, the level flow and the quest outcomes use it,
// until the saves subsystem builds the world state module: its saved values, its quests, the
// selected character, the bloodstones and the stored players' hit points.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/levelgen/quest.h"

class Biome;

// stand-in(saves): the world state's values live in this record and are not written to the
// profile; SaveWorldState only counts its calls.
class WorldStateStandIn {
public:
    static constexpr int kPlayerRecords = 4;
    // Reset modes: a new profile, a new game, the players' death.
    enum ResetMode : int32_t { kResetNewProfile = 0, kResetNewGame = 1, kResetAfterDeath = 2 };

    WorldStateStandIn() = default;
    WorldStateStandIn(const WorldStateStandIn&) = delete;
    WorldStateStandIn& operator=(const WorldStateStandIn&) = delete;

    // Mode 0 clears every value, the quests and the bloodstones. Mode 1 starts a new run: the
    // quests (fixed ones too), the world time, the seed, the iron-man flag and the completed quests (count and
    // text) are cleared; the new-game levels and the bloodstones stay. Mode 2 keeps the world
    // and its quests. Every mode clears the selected character and the stored hit points.
    void Reset(int32_t mode);
    // stand-in(saves): counts the calls until the world state is written to the profile (and
    // with it the item stash, "stash_items", which it loads back too).
    void SaveWorldState() { save_count++; }
    // One world step: the world time (WS_TIME) rises by one. The quest and the flags are not
    // read until the saves subsystem's bookkeeping exists.
    void AdvanceWorld(Quest* quest, bool count_completed, bool flag);

    // The quest at the world index; null when there is none.
    Quest* GetQuest(int32_t index) const { return current_quests.GetQuest(index); }
    // The current quests in collection order.
    Array<Quest*> GetQuests() const;
    // Takes the quest over; its world index becomes the count before the append. Null is
    // ignored.
    void AddQuest(Quest* quest);
    // A quest of the world's own (such as "TUTORIAL") in the biome of that id: length 4, the
    // world seed, created now. Added and returned; it outlives ClearQuests until completed.
    Quest* AddFixedQuest(const char* id, const char* biome_id, bool has_boss, int32_t required_xp);
    // Destroys every current quest but the fixed quests not yet completed, which keep their
    // order at the front; the world indices follow.
    void ClearQuests();
    bool IsFixedQuest(const Quest* quest) const;
    // The first current quest whose id is the text (exact compare); null for none or null.
    Quest* FindQuestById(const char* id) const;
    // Whether the id occurs anywhere inside the completed-quests text (WS_COMPLETED_QUESTS).
    bool HasCompletedQuest(const char* id) const;
    // The current quests neither completed nor failed, in the biome (any biome for null),
    // leaving out the given quest.
    int32_t CountOpenQuests(const Biome* biome, const Quest* excluded) const;
    int32_t GetQuestsCompleted() const { return quests_completed; }
    int32_t GetNewGameLevel() const { return new_game_level; }
    int32_t GetMaxNewGameLevel() const { return max_new_game_level; }

    // A quest's difficulty bounds in the biome at the new-game level, from the biome's integer
    // key values min_diff and max_diff (each default 1) and the quest's tier, raised by the
    // new-game scaling. The first quest of a new world in the dungeon at tier 1 is kept low.
    int32_t GetQuestMinDifficulty(const Biome* biome, const Quest* quest, int32_t level) const;
    int32_t GetQuestMaxDifficulty(const Biome* biome, const Quest* quest, int32_t level) const;

    // Spends up to the amount from the currency; answers what was spent.
    int32_t SpendBloodStones(int32_t amount);

    // ---- Saved values. ----
    int32_t seed = 0;                // WS_SEED
    int32_t ironman = 0;             // WS_IRONMAN
    int32_t time = 0;                // WS_TIME: how many times the world has advanced
    int32_t new_game_level = 0;      // WS_NEW_GAME_LEVEL
    int32_t max_new_game_level = 0;  // WS_MAX_NEW_GAME_LEVEL
    int32_t quests_completed = 0;    // WS_QUESTS_COMPLETED
    String completed_quests;         // WS_COMPLETED_QUESTS: the completed quests' ids
    QuestCollection current_quests;  // owned; a quest's world index is its place here
    Array<String> fixed_quest_ids;   // the ids AddFixedQuest gave since the last new game

    int32_t selected_character = -1;
    int32_t bloodstones = 0;
    float stored_hit_points[kPlayerRecords] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t save_count = 0;
};
