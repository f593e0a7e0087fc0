// A quest: one expedition of the world map (a biome, a length in levels, the seed every level
// and the story come from, a difficulty tier, requirements, completion state and the screen
// shown on success), saved with the profile; and the collection the world state keeps them in.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "engine/data/saveable_data.h"
#include "game/levelgen/level_instructions.h"

class Biome;
class Screen;
class Story;

// The quest's difficulty tiers; 0 is unset and counts as MEDIUM.
enum QuestTier : int32_t {
    QUEST_TIER_UNSET = 0,
    QUEST_TIER_EASY = 1,
    QUEST_TIER_MEDIUM = 2,
    QUEST_TIER_HARD = 3,
    QUEST_TIER_INSANE = 4,
};

class Quest : public SaveableData {
public:
    Quest();
    ~Quest() override;
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // Clears the store and writes every saved field under its key.
    void SaveToKeyValues() override;
    // Resets the saved fields, then reads each key (missing keys take their load defaults).
    void LoadFromKeyValues() override;

    // A freshly generated quest: the quest's random generator reseeded, the saved fields reset,
    // length 4, a difficulty drawn between the bounds, the seed, and an unlocked biome.
    void InitRandom(int32_t new_seed, int32_t lowest_difficulty, int32_t highest_difficulty);
    // The static quest's complete screen, required experience and coins, and its new-game flag.
    void UpdateFromStaticQuest(const Quest& static_quest);

    // seed + retries: every generated thing of the quest comes from it.
    int32_t GetSeed() const { return seed + retries; }
    int32_t GetBaseDifficulty() const;
    int32_t GetLength();
    int32_t GetBloodstoneReward();
    int32_t GetMaxHealingPlaces();
    static int32_t GetDifficultyTier(const Quest* quest);
    static const char* GetDifficultyTierKey(const Quest* quest);
    // The localized text of the tier key; a tier above 4 gives "Medium" without lookup.
    static String GetDifficultyTierText(const Quest* quest);
    void GetDifficultyColor(float rgba[4]) const;

    // The quest's story, generated on the first call and kept.
    Story* GetStory();
    // Forgets the story (the next GetStory makes a new one); level records may still point at
    // it, so the quest keeps it until the quest is destroyed.
    void ResetStory();
    Array<int32_t> GetStoryFeatures();
    // The on-screen position of the screen's component named by the quest id; (0, 0) without.
    void GetWorldMapPosition(Screen* screen, float* x, float* y) const;

    // ---- Saved fields. ----
    int32_t current_level = 0;     // QCURRENT_LEVEL
    int32_t starting_level = 0;    // QSTARTING_LEVEL
    int32_t length = 0;            // QLENGTH
    int32_t difficulty = 0;        // QDIFF
    int32_t seed = 0;              // QSEED
    int32_t required_xp = 0;       // REQUIRED_XP
    int32_t required_coins = 0;    // REQUIRED_COIN
    int32_t creation_time = 0;     // CREATION_TIME: the world day the quest was accepted
    int32_t max_age = 0;           // MAX_AGE
    Biome* biome = nullptr;        // QBIOME, saved as the biome's id
    String id;                     // QUEST_ID
    String stories_source = "quest_stories.xml";  // STORIES_SOURCE
    String forced_level;           // FORCED_LEVEL: a stage played instead of generated levels
    bool seen = false;             // QSEEN
    bool started = false;          // QSTARTED
    bool completed = false;        // COMPLETED
    bool has_boss = false;         // HAS_BOSS
    bool failed = false;           // FAILED
    bool repeating = false;        // repeating
    bool increase_new_game = false;  // INCREASE_NG
    String complete_screen = "Success";  // COMPLETE_SCR
    String required_condition;     // required_condition
    String forced_feature;         // forced_feature: a place-type name
    int32_t world_index = -1;      // WORLD_INDEX
    int32_t tier = QUEST_TIER_UNSET;  // MACRO_DIFF
    int32_t retries = 0;           // retries

    // ---- Run-time fields. ----
    String layout_override;        // copied into every level's stage_path when not empty
    int32_t modifier_override = LEVEL_MODIFIER_NONE;  // any other value forces that modifier
    LevelInstructions* instructions_template;  // owned; used when fixed_for_all_levels is set
    int32_t max_healing_places = -1;  // cache, -1 until computed
    bool resumed = false;          // restored from the profile's saved quest
    String loading_background;     // a bitmap shown behind the stage loading; empty: none
    MersenneTwister random;        // the quest's own generator
    Story* story = nullptr;        // owned once generated
    Array<Story*> forgotten_stories;  // owned: stories ResetStory let go of

private:
    // Every saved field back to its construction value.
    void ResetSavedFields();
};

// What quests read from the world state and the quest structure above level generation; the
// game sets these at start-up. Unset: new-game levels 0, difficulty bounds from the biome alone
// (its min_diff and max_diff, each 1 when missing), and no network.
struct QuestWorldServices {
    int32_t (*new_game_level)() = nullptr;      // WS_NEW_GAME_LEVEL
    int32_t (*max_new_game_level)() = nullptr;  // WS_MAX_NEW_GAME_LEVEL
    // The difficulty bounds of a quest in its biome at a new-game level.
    int32_t (*quest_min_difficulty)(const Biome* biome, const Quest* quest, int32_t new_game_level) = nullptr;
    int32_t (*quest_max_difficulty)(const Biome* biome, const Quest* quest, int32_t new_game_level) = nullptr;
    // The healing counts of every path of the running quest's network; false without a network.
    bool (*count_healing_on_paths)(Array<int32_t>* counts) = nullptr;
};
QuestWorldServices& GetQuestWorldServices();

// The world state's quests, saved as the nodes of one profile array.
class QuestCollection : public SaveableDataCollection {
public:
    SaveableData* CreateItem() override { return new Quest(); }
    Quest* GetQuest(int index) const {
        return index >= 0 && index < items.Count() ? static_cast<Quest*>(items[index]) : nullptr;
    }
};
