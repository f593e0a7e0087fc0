// Quests: the saved record and its defaults, the collection in a profile, and the values derived
// from a quest (seed, base difficulty, length, tiers, healing places, bloodstone reward).
#include "game/levelgen/quest.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/profile.h"
#include "framework/screens/screen.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/story.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

using levelgen_test::LevelGenTest;

// What the world-state hooks answer in a test, and what they were asked.
struct WorldAnswers {
    int32_t new_game_level = 0;
    int32_t max_new_game_level = 0;
    int32_t min_difficulty = 1;
    int32_t max_difficulty = 1;
    std::vector<int32_t> asked_levels;  // the new-game level of each bounds question
    bool has_network = false;
    std::vector<int32_t> healing_counts;
};

WorldAnswers& Answers() {
    static WorldAnswers answers;
    return answers;
}

void InstallWorldAnswers() {
    Answers() = WorldAnswers();
    QuestWorldServices& services = GetQuestWorldServices();
    services.new_game_level = [] { return Answers().new_game_level; };
    services.max_new_game_level = [] { return Answers().max_new_game_level; };
    services.quest_min_difficulty = [](const Biome*, const Quest*, int32_t level) {
        Answers().asked_levels.push_back(level);
        return Answers().min_difficulty;
    };
    services.quest_max_difficulty = [](const Biome*, const Quest*, int32_t level) {
        Answers().asked_levels.push_back(level);
        return Answers().max_difficulty;
    };
    services.count_healing_on_paths = [](Array<int32_t>* counts) {
        for (int32_t count : Answers().healing_counts) counts->Add(count);
        return Answers().has_network;
    };
}

// A story of one element carrying the length multiplier (null: none) and healing features.
Story* HandMadeStory(const char* length_multiplier, int healing_places) {
    auto* story = new Story();
    auto* element = new StoryElement("quest_stories.xml", "A walk");
    element->name = "title";
    if (length_multiplier) element->key_values.SetKeyValueString("length_multiplier", length_multiplier);
    element->additional_features.Add(TIP_TYPE_PERK);
    for (int i = 0; i < healing_places; i++) element->forced_features.Add(TIP_TYPE_HEALING);
    story->elements.Add(element);
    return story;
}

class QuestTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        GetQuestWorldServices() = QuestWorldServices();
    }
    void TearDown() override {
        GetQuestWorldServices() = QuestWorldServices();
        LevelGenTest::TearDown();
    }

    // Biomes of the test: the key values as node attributes; "locked" ones are disabled.
    void Biomes(const std::vector<std::pair<std::string, std::string>>& biomes) {
        for (const auto& biome : biomes) {
            const bool locked = biome.second == "locked";
            OwnBiome(biome.first, locked ? "" : biome.second, locked ? "DISABLED_IN_MAIN_GAME" : "");
        }
        BiomeDatabase::Load();
    }
};

// Every saved field set away from both its construction and its load default.
void FillEveryField(Quest* quest, Biome* biome) {
    quest->current_level = 3;
    quest->starting_level = 2;
    quest->length = 6;
    quest->difficulty = 9;
    quest->seed = -123456;
    quest->required_xp = 1500;
    quest->required_coins = 75;
    quest->creation_time = 11;
    quest->max_age = 4;
    quest->biome = biome;
    quest->id = "quest_dungeon_end";
    quest->stories_source = "boss_stories.xml";
    quest->forced_level = "stages/handmade/crypt.xml";
    quest->seen = true;
    quest->started = true;
    quest->completed = true;
    quest->has_boss = true;
    quest->failed = true;
    quest->repeating = true;
    quest->increase_new_game = true;
    quest->complete_screen = "BossDefeated";
    quest->required_condition = "has_key";
    quest->forced_feature = "HEALING";
    quest->world_index = 5;
    quest->tier = QUEST_TIER_INSANE;
    quest->retries = 2;
}

void ExpectSameSavedFields(const Quest& a, const Quest& b) {
    EXPECT_EQ(a.current_level, b.current_level);
    EXPECT_EQ(a.starting_level, b.starting_level);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.difficulty, b.difficulty);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.required_xp, b.required_xp);
    EXPECT_EQ(a.required_coins, b.required_coins);
    EXPECT_EQ(a.creation_time, b.creation_time);
    EXPECT_EQ(a.max_age, b.max_age);
    EXPECT_EQ(a.biome, b.biome);
    EXPECT_STREQ(a.id.c_str(), b.id.c_str());
    EXPECT_STREQ(a.stories_source.c_str(), b.stories_source.c_str());
    EXPECT_STREQ(a.forced_level.c_str(), b.forced_level.c_str());
    EXPECT_EQ(a.seen, b.seen);
    EXPECT_EQ(a.started, b.started);
    EXPECT_EQ(a.completed, b.completed);
    EXPECT_EQ(a.has_boss, b.has_boss);
    EXPECT_EQ(a.failed, b.failed);
    EXPECT_EQ(a.repeating, b.repeating);
    EXPECT_EQ(a.increase_new_game, b.increase_new_game);
    EXPECT_STREQ(a.complete_screen.c_str(), b.complete_screen.c_str());
    EXPECT_STREQ(a.required_condition.c_str(), b.required_condition.c_str());
    EXPECT_STREQ(a.forced_feature.c_str(), b.forced_feature.c_str());
    EXPECT_EQ(a.world_index, b.world_index);
    EXPECT_EQ(a.tier, b.tier);
    EXPECT_EQ(a.retries, b.retries);
}

TEST_F(QuestTest, ConstructionAndAnEmptyStoreGiveTheirDefaults) {
    Biomes({{"sewers", ""}});
    QuestCollection collection;
    SaveableData* made = collection.CreateItem();
    auto* fresh = static_cast<Quest*>(made);
    EXPECT_EQ(fresh->length, 0);
    EXPECT_EQ(fresh->world_index, -1);
    EXPECT_STREQ(fresh->stories_source.c_str(), "quest_stories.xml");
    EXPECT_STREQ(fresh->complete_screen.c_str(), "Success");
    EXPECT_EQ(fresh->modifier_override, LEVEL_MODIFIER_NONE);
    EXPECT_EQ(fresh->max_healing_places, -1);
    EXPECT_EQ(fresh->story, nullptr);
    delete made;

    // Loading resets what was there before it reads the (empty) store.
    Quest quest;
    FillEveryField(&quest, BiomeDatabase::GetBiome("sewers"));
    quest.key_values.Clear();
    quest.LoadFromKeyValues();
    for (int32_t value : {quest.length, quest.difficulty, quest.seed, quest.starting_level, quest.current_level}) {
        EXPECT_EQ(value, 1);
    }
    for (int32_t value : {quest.world_index, quest.required_xp, quest.required_coins, quest.creation_time,
                          quest.max_age, quest.tier, quest.retries}) {
        EXPECT_EQ(value, 0);
    }
    for (bool flag : {quest.seen, quest.started, quest.completed, quest.has_boss, quest.failed, quest.repeating,
                      quest.increase_new_game}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_EQ(quest.biome, nullptr);
    for (const String* text : {&quest.id, &quest.stories_source, &quest.forced_level, &quest.required_condition,
                               &quest.forced_feature}) {
        EXPECT_STREQ(text->c_str(), "");
    }
    EXPECT_STREQ(quest.complete_screen.c_str(), "Success");
}

TEST_F(QuestTest, TheSaveFormHoldsEveryFieldUnderItsKeyAndType) {
    Biomes({{"sewers", ""}});
    Quest quest;
    FillEveryField(&quest, BiomeDatabase::GetBiome("sewers"));
    quest.key_values.SetKeyValueString("left_over", "x");
    quest.SaveToKeyValues();
    const struct {
        const char* key;
        int32_t type;
        const char* text;
    } expected[] = {
        {"QLENGTH", KEY_VALUE_TYPE_INTEGER, "6"},
        {"QDIFF", KEY_VALUE_TYPE_INTEGER, "9"},
        {"QSEED", KEY_VALUE_TYPE_INTEGER, "-123456"},
        {"QBIOME", KEY_VALUE_TYPE_STRING, "sewers"},
        {"QUEST_ID", KEY_VALUE_TYPE_STRING, "quest_dungeon_end"},
        {"WORLD_INDEX", KEY_VALUE_TYPE_INTEGER, "5"},
        {"QSTARTING_LEVEL", KEY_VALUE_TYPE_INTEGER, "2"},
        {"QCURRENT_LEVEL", KEY_VALUE_TYPE_INTEGER, "3"},
        {"QSTARTED", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"QSEEN", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"HAS_BOSS", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"INCREASE_NG", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"COMPLETE_SCR", KEY_VALUE_TYPE_STRING, "BossDefeated"},
        {"REQUIRED_XP", KEY_VALUE_TYPE_INTEGER, "1500"},
        {"REQUIRED_COIN", KEY_VALUE_TYPE_INTEGER, "75"},
        {"COMPLETED", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"FAILED", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"CREATION_TIME", KEY_VALUE_TYPE_INTEGER, "11"},
        {"MAX_AGE", KEY_VALUE_TYPE_INTEGER, "4"},
        {"STORIES_SOURCE", KEY_VALUE_TYPE_STRING, "boss_stories.xml"},
        {"FORCED_LEVEL", KEY_VALUE_TYPE_STRING, "stages/handmade/crypt.xml"},
        {"MACRO_DIFF", KEY_VALUE_TYPE_INTEGER, "4"},
        {"required_condition", KEY_VALUE_TYPE_STRING, "has_key"},
        {"forced_feature", KEY_VALUE_TYPE_STRING, "HEALING"},
        {"repeating", KEY_VALUE_TYPE_BOOLEAN, nullptr},
        {"retries", KEY_VALUE_TYPE_INTEGER, "2"},
    };
    const int count = static_cast<int>(sizeof(expected) / sizeof(expected[0]));
    ASSERT_EQ(quest.key_values.GetCount(), count);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(expected[i].key);
        const KeyValue* value = quest.key_values.GetKeyValueAt(i);
        EXPECT_STREQ(value->name.c_str(), expected[i].key);
        EXPECT_EQ(value->type, expected[i].type);
        if (expected[i].text) {
            EXPECT_STREQ(value->ToString().c_str(), expected[i].text);
        }
        if (expected[i].type == KEY_VALUE_TYPE_BOOLEAN) {
            EXPECT_TRUE(quest.key_values.GetKeyValueBoolean(expected[i].key, false));
        }
    }
}

TEST_F(QuestTest, AQuestCollectionKeepsEveryFieldThroughTheProfile) {
    Biomes({{"sewers", ""}, {"palace", ""}});
    DMDatabase database;
    Profile profile(&database);
    Profile* previous = Profile::GetCurrent();
    Profile::SetCurrent(&profile);
    QuestCollection saved;
    auto* full = new Quest();
    FillEveryField(full, BiomeDatabase::GetBiome("palace"));
    saved.Add(full);
    saved.Add(new Quest());  // construction defaults, no biome
    saved.SaveToProfile("current_quests");

    QuestCollection loaded;
    loaded.LoadFromProfile("current_quests");
    ASSERT_EQ(loaded.Count(), 2);
    ExpectSameSavedFields(*loaded.GetQuest(0), *full);
    // Saved values win over the load defaults, empty texts included.
    ExpectSameSavedFields(*loaded.GetQuest(1), *saved.GetQuest(1));
    EXPECT_EQ(loaded.GetQuest(2), nullptr);

    // A saved biome the database no longer holds leaves the quest without one.
    database.SetNodeValue("current_quests", "item_0", "key.STRING.QBIOME", "swamp");
    test_support::ClearMessages();
    loaded.LoadFromProfile("current_quests");
    EXPECT_EQ(loaded.GetQuest(0)->biome, nullptr);
    // (The second quest saved no biome: its empty id is looked up too.)
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
              (std::vector<std::string>{"Invalid biome id swamp", "Invalid biome id "}));
    Profile::SetCurrent(previous);
}

TEST_F(QuestTest, AValueOfAnotherTypeCountsAsMissing) {
    Quest quest;
    quest.key_values.SetKeyValueString("QLENGTH", "5");
    quest.key_values.SetKeyValueInteger("QSEEN", 1);
    quest.key_values.SetKeyValueInteger("COMPLETE_SCR", 3);
    quest.LoadFromKeyValues();
    EXPECT_EQ(quest.length, 1);
    EXPECT_FALSE(quest.seen);
    EXPECT_STREQ(quest.complete_screen.c_str(), "Success");
}

TEST_F(QuestTest, TiersKeysAndColours) {
    const struct {
        bool has_quest;
        int32_t tier;
        bool has_boss;
        int32_t expected_tier;
        const char* key;
        float colour[4];
    } cases[] = {
        {false, 0, false, 2, "MEDIUM", {1, 1, 0.5f, 1}},
        {true, -3, false, 2, "MEDIUM", {1, 1, 0.5f, 1}},
        {true, 0, false, 2, "MEDIUM", {1, 1, 0.5f, 1}},
        {true, 1, false, 1, "EASY", {0.5f, 1, 0.5f, 1}},
        {true, 2, false, 2, "MEDIUM", {1, 1, 0.5f, 1}},
        {true, 3, false, 3, "HARD", {1, 0.5f, 0.5f, 1}},
        {true, 4, false, 4, "INSANE", {0.5f, 1, 1, 1}},
        {true, 5, false, 5, "MEDIUM", {1, 1, 1, 1}},
        {true, 3, true, 3, "HARD", {1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tier " << c.tier << (c.has_boss ? " boss" : "")
                                        << (c.has_quest ? "" : " no quest"));
        Quest quest;
        quest.tier = c.tier;
        quest.has_boss = c.has_boss;
        const Quest* asked = c.has_quest ? &quest : nullptr;
        EXPECT_EQ(Quest::GetDifficultyTier(asked), c.expected_tier);
        EXPECT_STREQ(Quest::GetDifficultyTierKey(asked), c.key);
        if (!c.has_quest) continue;
        float rgba[4] = {-1, -1, -1, -1};
        quest.GetDifficultyColor(rgba);
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(rgba[i], c.colour[i]) << i;
        }
    }
    // A tier above the table is named without a lookup.
    Quest beyond;
    beyond.tier = 5;
    EXPECT_STREQ(Quest::GetDifficultyTierText(&beyond).c_str(), "Medium");
}

TEST_F(QuestTest, BaseDifficultyRepeatsForAQuestAndFollowsItsSeed) {
    Biomes({{"sewers", "key.INTEGER.min_diff=\"3\""}, {"palace", "key.INTEGER.min_diff=\"40\""}});
    InstallWorldAnswers();
    Answers().new_game_level = 2;
    Answers().min_difficulty = 50;
    Answers().max_difficulty = 1;  // bounds in either order
    Quest quest;
    quest.biome = BiomeDatabase::GetBiome("sewers");
    quest.seed = 777;
    // One draw of a generator seeded with seed + retries over [1, 50].
    auto expected = [](uint32_t seed) { return static_cast<int32_t>(1 + std::mt19937(seed)() % 50u); };

    const int32_t first = quest.GetBaseDifficulty();
    EXPECT_EQ(first, std::max(expected(777), 3));
    EXPECT_EQ(quest.GetBaseDifficulty(), first);
    EXPECT_EQ(Answers().asked_levels, (std::vector<int32_t>{2, 2, 2, 2}));

    // A retry plays the quest with another seed.
    bool changed = false;
    for (quest.retries = 1; quest.retries <= 8 && !changed; quest.retries++) {
        const int32_t retried = quest.GetBaseDifficulty();
        EXPECT_EQ(retried, std::max(expected(777u + quest.retries), 3));
        changed = retried != first;
    }
    EXPECT_TRUE(changed);

    // The biome's min_diff is the floor; the endless challenge takes the top bound of new-game 0.
    quest.retries = 0;
    quest.biome = BiomeDatabase::GetBiome("palace");
    EXPECT_EQ(quest.GetBaseDifficulty(), 40);
    quest.biome = BiomeDatabase::GetBiome("sewers");
    quest.forced_feature = "ENDLESS_CHALLENGE";
    Answers().asked_levels.clear();
    Answers().max_difficulty = 17;
    EXPECT_EQ(quest.GetBaseDifficulty(), 17);
    EXPECT_EQ(Answers().asked_levels, std::vector<int32_t>{0});
}

TEST_F(QuestTest, WithoutTheWorldStateTheBaseDifficultyIsInTheBiomeRange) {
    Biomes({{"sewers", "key.INTEGER.min_diff=\"3\" key.INTEGER.max_diff=\"7\""}, {"flat", ""}});
    Quest quest;
    quest.biome = BiomeDatabase::GetBiome("sewers");
    quest.seed = 31;
    EXPECT_EQ(quest.GetBaseDifficulty(), static_cast<int32_t>(3 + std::mt19937(31)() % 5u));
    quest.biome = BiomeDatabase::GetBiome("flat");
    EXPECT_EQ(quest.GetBaseDifficulty(), 1);
}

TEST_F(QuestTest, EarlyEasyDungeonQuestsAreShort) {
    Biomes({{"dungeon", ""}, {"sewers", ""}});
    InstallWorldAnswers();
    const struct {
        const char* biome;
        int32_t tier;
        int32_t creation_time;
        int32_t length;
        int32_t new_game_level;
        int32_t expected;
    } cases[] = {
        {"dungeon", 1, 1, 7, 0, 4}, {"dungeon", 1, 2, 7, 0, 5}, {"dungeon", 1, 3, 7, 0, 7},
        {"dungeon", 1, 0, 3, 0, 3}, {"dungeon", 0, 1, 7, 0, 7}, {"dungeon", 2, 1, 7, 0, 7},
        {"sewers", 1, 1, 7, 0, 7},  {"dungeon", 1, 1, 7, 1, 4}, {"sewers", 3, 5, 6, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.biome << " tier " << c.tier << " time " << c.creation_time << " length "
                                        << c.length << " new game " << c.new_game_level);
        Answers().new_game_level = c.new_game_level;
        Quest quest;
        quest.story = new Story();
        quest.biome = BiomeDatabase::GetBiome(c.biome);
        quest.tier = c.tier;
        quest.creation_time = c.creation_time;
        quest.length = c.length;
        EXPECT_EQ(quest.GetLength(), c.expected);
    }
}

TEST_F(QuestTest, TheStoryStretchesTheLengthButAQuestKeepsOneLevel) {
    Biomes({{"sewers", ""}});
    const struct {
        const char* multiplier;
        int32_t length;
        bool repeating;
        const char* forced_level;
        int32_t expected;
    } cases[] = {
        {nullptr, 4, false, "", 4},
        {"1.5", 4, false, "", 6},
        {"0.5", 3, false, "", 2},
        {"2", 3, false, "", 6},
        {"2.0", 3, true, "", 3},
        {"2.0", 3, false, "stages/handmade/crypt.xml", 3},
        // A multiplier that is no number, or 0, would leave a quest without levels.
        {"long", 4, false, "", 1},
        {"0", 4, false, "", 1},
        {nullptr, 0, false, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.multiplier ? c.multiplier : "(none)") << " x " << c.length
                                        << (c.repeating ? " repeating " : " ") << c.forced_level);
        Quest quest;
        quest.biome = BiomeDatabase::GetBiome("sewers");
        quest.story = HandMadeStory(c.multiplier, 0);
        quest.length = c.length;
        quest.repeating = c.repeating;
        quest.forced_level = c.forced_level;
        EXPECT_EQ(quest.GetLength(), c.expected);
    }
}

TEST_F(QuestTest, HealingPlacesAreTheStorysUpToTheBestPathAndComputedOnce) {
    InstallWorldAnswers();
    const struct {
        int story_healing;
        bool has_network;
        std::vector<int32_t> path_counts;
        int32_t expected;
    } cases[] = {
        {2, false, {}, 2},
        {0, false, {}, 0},
        {3, true, {1, 2, 0}, 2},
        {1, true, {4}, 1},
        {2, true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.story_healing << " in the story, " << c.path_counts.size() << " paths");
        Answers().has_network = c.has_network;
        Answers().healing_counts = c.path_counts;
        Quest quest;
        quest.story = HandMadeStory(nullptr, c.story_healing);
        EXPECT_EQ(quest.GetMaxHealingPlaces(), c.expected);
        // Computed once per quest object.
        quest.story->elements[0]->forced_features.Add(TIP_TYPE_HEALING);
        Answers().has_network = false;
        EXPECT_EQ(quest.GetMaxHealingPlaces(), c.expected);
    }
}

TEST_F(QuestTest, BloodstoneReward) {
    Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>"
             "<node id=\"GLOBAL_REWARD_MULTI_HARD\" value=\"1.5\"/>");
    Biomes({{"sewers", ""},
            {"rich", "key.FLOAT.reward_multi=\"30\""},
            {"stingy", "key.INTEGER.min_stones=\"100\""}});
    const struct {
        const char* biome;
        int32_t tier;
        bool has_boss;
        const char* id;
        int healing;
        int32_t expected;
    } cases[] = {
        // floor(0.85 x 20 x 4) - 20 x 1 x 0.5
        {"sewers", 0, false, "", 1, 58},
        {"sewers", 1, false, "", 0, 68},
        {"sewers", 3, false, "", 0, 120},
        {"rich", 2, false, "", 2, 72},
        {"sewers", 2, false, "", 8, 1},
        {"stingy", 2, false, "", 0, 100},
        {"stingy", 2, true, "", 0, 0},
        {"stingy", 2, false, "TUTORIAL", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.biome << " tier " << c.tier << (c.has_boss ? " boss " : " ") << c.id
                                        << " healing " << c.healing);
        Quest quest;
        quest.biome = BiomeDatabase::GetBiome(c.biome);
        quest.story = HandMadeStory(nullptr, c.healing);
        quest.length = 4;
        quest.tier = c.tier;
        quest.has_boss = c.has_boss;
        quest.id = c.id;
        EXPECT_EQ(quest.GetBloodstoneReward(), c.expected);
    }
}

TEST_F(QuestTest, InitRandomDrawsTheDifficultyThenTheBiome) {
    Biomes({{"dungeon", ""}, {"sewers", ""}, {"palace", ""}, {"crypts", "locked"}});
    Array<Biome*> unlocked;
    BiomeDatabase::GetBiomes(&unlocked, false);
    ASSERT_EQ(unlocked.Count(), 3);
    const struct {
        int32_t seed;
        int32_t lowest;
        int32_t highest;
    } cases[] = {{5, 2, 2}, {5, 1, 6}, {-40, 9, 3}, {123456, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " bounds " << c.lowest << " " << c.highest);
        std::mt19937 reference(static_cast<uint32_t>(c.seed));
        int32_t difficulty = c.lowest;
        if (c.lowest != c.highest) {
            const int32_t lo = std::min(c.lowest, c.highest);
            const uint32_t span = static_cast<uint32_t>(std::abs(c.highest - c.lowest) + 1);
            difficulty = lo + static_cast<int32_t>(reference() % span);
        }
        Biome* biome = unlocked[static_cast<int>(reference() % 3u)];

        Quest quest;
        FillEveryField(&quest, nullptr);
        quest.InitRandom(c.seed, c.lowest, c.highest);
        EXPECT_EQ(quest.difficulty, difficulty);
        EXPECT_EQ(quest.biome, biome);
        EXPECT_EQ(quest.seed, c.seed);
        EXPECT_EQ(quest.length, 4);
        EXPECT_EQ(quest.max_age, 3);
        EXPECT_EQ(quest.random.Next(), reference());
        // The rest of the record starts over.
        EXPECT_EQ(quest.current_level, 0);
        EXPECT_FALSE(quest.completed);
        EXPECT_FALSE(quest.has_boss);
        EXPECT_STREQ(quest.id.c_str(), "");
        EXPECT_EQ(quest.tier, QUEST_TIER_UNSET);
        EXPECT_EQ(quest.world_index, -1);
        EXPECT_STREQ(quest.stories_source.c_str(), "quest_stories.xml");
    }
}

TEST_F(QuestTest, InitRandomTakesASingleBiomeWithoutADraw) {
    Biomes({{"dungeon", "locked"}, {"sewers", ""}});
    Quest quest;
    quest.InitRandom(99, 4, 4);
    EXPECT_EQ(quest.biome, BiomeDatabase::GetBiome("sewers"));
    EXPECT_EQ(quest.random.Next(), std::mt19937(99)());
}

TEST_F(QuestTest, InitRandomWithoutAnUnlockedBiomeLeavesTheBiomeEmpty) {
    Biomes({{"dungeon", "locked"}});
    test_support::ClearMessages();
    Quest quest;
    quest.biome = BiomeDatabase::GetBiome("dungeon");
    quest.InitRandom(12, 1, 3);
    EXPECT_EQ(quest.biome, nullptr);
    EXPECT_EQ(quest.seed, 12);
    EXPECT_EQ(quest.length, 4);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
              std::vector<std::string>{"Quest::InitRandom: no unlocked biome for quest with seed 12"});
}

TEST_F(QuestTest, UpdateFromStaticQuestRaisesTheNewGameOnlyAtTheTop) {
    InstallWorldAnswers();
    const struct {
        int32_t new_game_level;
        int32_t max_new_game_level;
        bool static_flag;
        bool expected;
    } cases[] = {{0, 0, true, true}, {2, 2, true, true}, {1, 2, true, false}, {2, 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.new_game_level << " of " << c.max_new_game_level);
        Answers().new_game_level = c.new_game_level;
        Answers().max_new_game_level = c.max_new_game_level;
        Quest definition;
        definition.complete_screen = "Ending";
        definition.required_xp = 300;
        definition.required_coins = 12;
        definition.increase_new_game = c.static_flag;
        definition.seed = 5;
        Quest quest;
        quest.increase_new_game = true;
        quest.seed = 8;
        quest.UpdateFromStaticQuest(definition);
        EXPECT_STREQ(quest.complete_screen.c_str(), "Ending");
        EXPECT_EQ(quest.required_xp, 300);
        EXPECT_EQ(quest.required_coins, 12);
        EXPECT_EQ(quest.increase_new_game, c.expected);
        EXPECT_EQ(quest.seed, 8);
    }
}

TEST_F(QuestTest, AForgottenStoryLivesAsLongAsTheQuest) {
    auto quest = std::make_unique<Quest>();
    Story* first = HandMadeStory("1.0", 1);
    quest->story = first;
    EXPECT_EQ(quest->GetStory(), first);
    quest->ResetStory();
    EXPECT_EQ(quest->story, nullptr);
    Story* second = quest->GetStory();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // A level record built from the first story can still read it.
    EXPECT_STREQ(first->elements[0]->text.c_str(), "A walk");
    quest->ResetStory();
    quest->ResetStory();
    // Destroying the quest destroys both (the leak checker of the sanitizer build watches).
    quest.reset();
}

TEST_F(QuestTest, TheWorldMapPositionIsThatOfTheComponentNamedByTheQuestId) {
    Screen screen;
    screen.ui_set = new UISet("ui/worldmap.xml");
    auto* marker = new UIComp();
    marker->name = "quest_dungeon_end";
    marker->UpdateNameHash();
    marker->position_x = 0.25f;
    marker->position_y = 0.5f;
    screen.ui_set->AddComponent(marker);
    float marker_x = 0.0f;
    float marker_y = 0.0f;
    marker->GetScreenPosition(&marker_x, &marker_y);
    ASSERT_NE(marker_x, 0.0f);

    const struct {
        const char* id;
        bool with_screen;
        float x;
        float y;
    } cases[] = {
        {"quest_dungeon_end", true, marker_x, marker_y},
        {"quest_elsewhere", true, 0.0f, 0.0f},
        {"quest_dungeon_end", false, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.with_screen ? "" : " without screen"));
        Quest quest;
        quest.id = c.id;
        float x = -1.0f;
        float y = -1.0f;
        quest.GetWorldMapPosition(c.with_screen ? &screen : nullptr, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }

    // Developers see the position of each quest asked for.
    actor_test::DeveloperMode() = true;
    test_support::ClearMessages();
    Quest quest;
    quest.id = "quest_dungeon_end";
    quest.GetWorldMapPosition(&screen, nullptr, nullptr);
    const std::string line = "static loc " + std::to_string(static_cast<int>(marker_x)) + " - " +
                             std::to_string(static_cast<int>(marker_y));
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kDebugPrint, 0), std::vector<std::string>{line});
}

}  // namespace
