// The world's day and the quest list's bookkeeping on a real world-state module over three
// biomes of the test's own: topping up by tiers, which quests grow stale, the level floor, the
// quest being played outliving its place in the list, completed ids, difficulty bounds and the
// quest rewards.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/data/data_manager.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/support/recorded_messages.h"

namespace {

class WorldAdvanceTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        // Every dungeon quest is of level 1; the palace's top and the dungeon's bottom give the
        // new-game span 10. The sewers open with "gate", the palace with "throne".
        OwnBiome("dungeon",
                 "key.INTEGER.min_diff=\"1\" key.INTEGER.max_diff=\"1\" key.INTEGER.num_quests=\"2\" "
                 "key.INTEGER.ordering_number=\"0\"");
        OwnBiome("sewers",
                 "key.INTEGER.min_diff=\"1\" key.INTEGER.max_diff=\"1\" key.INTEGER.num_quests=\"20\" "
                 "key.INTEGER.ordering_number=\"1\" key.STRING.unlock_with_static_quest=\"gate\"");
        OwnBiome("palace",
                 "key.INTEGER.min_diff=\"1\" key.INTEGER.max_diff=\"11\" key.INTEGER.num_quests=\"2\" "
                 "key.INTEGER.ordering_number=\"2\" key.STRING.unlock_with_static_quest=\"throne\"");
        BiomeDatabase::Load();
        world_.emplace();
    }
    void TearDown() override {
        GloomkinGame& game = GloomkinGame::Instance();
        game.level_flow.current_quest = nullptr;
        game.pending_quest = nullptr;
        world_.reset();
        DataManager::GetProgramInstance().UnloadDatabaseByName("quest_stories.xml");
        LevelGenTest::TearDown();
    }

    GloomkinModuleWorldState& World() { return **world_; }

    // A generated quest (no id) of the biome accepted on that day.
    static Quest* NewQuest(const char* biome, int32_t created, const char* id = "") {
        Quest* quest = new Quest();
        quest->biome = BiomeDatabase::GetBiome(biome);
        quest->creation_time = created;
        quest->id = id;
        quest->tier = QUEST_TIER_MEDIUM;
        quest->seed = 7;
        return quest;
    }

    bool InList(const Quest* quest) {
        for (Quest* listed : World().GetQuests()) {
            if (listed == quest) return true;
        }
        return false;
    }

    void ExpectIndexesArePositions() {
        for (int i = 0; i < World().GetQuestCount(); i++) EXPECT_EQ(i, World().GetQuestAt(i)->world_index) << i;
    }

    std::optional<ScopedWorldState> world_;
};

// A biome at the top ordering gets what it lacks of "num_quests" open quests: HARD, EASY, then
// MEDIUM; finished quests do not count as open, and a biome below the top ordering gets none.
TEST_F(WorldAdvanceTest, ABiomeIsToppedUpByTiers) {
    const struct {
        int open, finished, max_ordering;
        const char* tiers;
    } kCases[] = {
        {18, 2, 1, "3 1"}, {17, 0, 1, "3 1 2"}, {15, 0, 1, "3 1 2 2 2"}, {20, 0, 1, ""}, {23, 0, 1, ""},
        {17, 0, 2, ""},
    };
    Biome* sewers = BiomeDatabase::GetBiome("sewers");
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.open) + " open, ordering " + std::to_string(c.max_ordering));
        World().ClearQuests();
        for (int i = 0; i < c.open; i++) World().AddQuest(NewQuest("sewers", 0, "open"));
        for (int i = 0; i < c.finished; i++) {
            Quest* done = NewQuest("sewers", 0, "done");
            done->completed = true;
            World().AddQuest(done);
        }
        const int before = World().GetQuestCount();

        World().UpdateBiome(sewers, c.max_ordering);

        std::string tiers;
        for (int i = before; i < World().GetQuestCount(); i++) {
            EXPECT_EQ(sewers, World().GetQuestAt(i)->biome);
            tiers += (i > before ? " " : "") + std::to_string(World().GetQuestAt(i)->tier);
        }
        EXPECT_EQ(c.tiers, tiers);
        ExpectIndexesArePositions();
    }
    EXPECT_EQ(1, LogCount("Updating biome (time:0) sewers: 18/20 quests, Needs 2 more"));
    EXPECT_EQ(1, LogCount("Skipping old biome"));
}

// Once the sewers open, the dungeon's stale quest is kept and the dungeon gets nothing, while
// the sewers lose their stale quest and are filled; the locked palace only with all biomes.
TEST_F(WorldAdvanceTest, AnOlderBiomeNeitherGainsNorLosesQuests) {
    const struct {
        bool all_biomes;
        int palace_quests;
    } kCases[] = {{false, 0}, {true, 2}};
    levelgen_test::CompletedQuests() = "gate";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.all_biomes);
        World().ClearQuests();
        World().data.time = 10;
        World().data.quests_completed = 3;
        Quest* old_dungeon = NewQuest("dungeon", 0);
        Quest* old_sewers = NewQuest("sewers", 0);
        World().AddQuest(old_dungeon);
        World().AddQuest(old_sewers);

        World().AdvanceWorld(nullptr, true, c.all_biomes);

        EXPECT_EQ(11, World().data.time);
        EXPECT_EQ(4, World().data.quests_completed);
        EXPECT_EQ(old_dungeon, World().GetQuestAt(0));
        EXPECT_FALSE(InList(old_sewers));
        EXPECT_EQ(1, World().CountOpenQuests(BiomeDatabase::GetBiome("dungeon"), nullptr));
        EXPECT_EQ(20, World().CountOpenQuests(BiomeDatabase::GetBiome("sewers"), nullptr));
        EXPECT_EQ(c.palace_quests, World().CountOpenQuests(BiomeDatabase::GetBiome("palace"), nullptr));
        ExpectIndexesArePositions();
    }
}

// On the project's biomes a new world fills the dungeon to its "num_quests"; once the sewers
// open, they are filled and the dungeon is left as it is.
TEST_F(WorldAdvanceTest, TheProjectsBiomesAreFilledInUnlockOrder) {
    const char* const kIds[] = {"dungeon", "sewers", "palace"};
    BiomeDatabase::Clear();
    // The set-up's files of the same names are unloaded again at the end.
    for (const char* id : kIds) ProjectBiome(id);
    BiomeDatabase::Load();
    Biome* dungeon = BiomeDatabase::GetBiome("dungeon");
    Biome* sewers = BiomeDatabase::GetBiome("sewers");
    const int32_t dungeon_wanted = dungeon->key_values.GetKeyValueInteger("num_quests", 0);
    const int32_t sewers_wanted = sewers->key_values.GetKeyValueInteger("num_quests", 0);
    ASSERT_LT(0, dungeon_wanted);
    ASSERT_LT(0, sewers_wanted);

    World().AdvanceWorld(nullptr, false, false);
    EXPECT_EQ(dungeon_wanted, World().CountOpenQuests(dungeon, nullptr));
    const int32_t sewers_before = World().CountOpenQuests(sewers, nullptr);
    EXPECT_GT(sewers_wanted, sewers_before);

    levelgen_test::CompletedQuests() = "quest_dungeon_end";
    const int32_t dungeon_count = World().CountOpenQuests(dungeon, nullptr);
    World().AdvanceWorld(nullptr, false, false);
    EXPECT_EQ(dungeon_count, World().CountOpenQuests(dungeon, nullptr));
    EXPECT_EQ(sewers_wanted, World().CountOpenQuests(sewers, nullptr));
    ExpectIndexesArePositions();
}

// The level floor is WS_MAX_DIFF - 1, and at least 2 from day 3 on: a day-old level-1 quest is
// dropped on day 3 but kept on day 2.
TEST_F(WorldAdvanceTest, TheLevelFloorRisesFromTheThirdDay) {
    const struct {
        int32_t day_before, max_difficulty, floor;
        bool kept;
    } kCases[] = {{2, 1, 2, false}, {1, 1, 0, true}, {1, 2, 1, true}, {6, 5, 4, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("day " + std::to_string(c.day_before + 1));
        World().ClearQuests();
        World().data.time = c.day_before;
        World().data.max_difficulty = c.max_difficulty;
        Quest* young = NewQuest("dungeon", c.day_before);
        World().AddQuest(young);
        test_support::ClearMessages();

        World().AdvanceWorld(nullptr, false, false);

        EXPECT_EQ(1, LogCount("Removing quests with level below " + std::to_string(c.floor) + " and age limit 2..."));
        EXPECT_EQ(c.kept, InList(young));
    }
}

// A generated quest of a current biome stays only while young and not below the floor; a
// finished one, one with an id and one of an older biome always stay. The rest renumber.
TEST_F(WorldAdvanceTest, OnlyStaleOpenGeneratedQuestsAreRemoved) {
    const struct {
        const char* name;
        const char* biome;
        bool completed, failed;
        const char* id;
        int32_t age, min_level, max_ordering;
        bool kept;
    } kCases[] = {
        {"young at the floor", "dungeon", false, false, "", 2, 1, 0, true},
        {"too old", "dungeon", false, false, "", 3, 0, 0, false},
        {"below the floor", "dungeon", false, false, "", 0, 2, 0, false},
        {"completed", "dungeon", true, false, "", 9, 5, 0, true},
        {"failed", "dungeon", false, true, "", 9, 5, 0, true},
        {"with an id", "dungeon", false, false, "q", 9, 5, 0, true},
        {"older biome", "dungeon", false, false, "", 9, 5, 1, true},
        {"top biome", "sewers", false, false, "", 9, 5, 1, false},
        {"made in the far past", "dungeon", false, false, "", INT32_MAX, 0, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        World().ClearQuests();
        World().data.time = 10;
        Quest* quest = NewQuest(c.biome, 10 - c.age, c.id);
        quest->completed = c.completed;
        quest->failed = c.failed;
        World().AddQuest(NewQuest("dungeon", 0, "first"));
        World().AddQuest(quest);
        World().AddQuest(NewQuest("dungeon", 0, "last"));
        test_support::ClearMessages();

        World().RemoveOldQuests(c.min_level, 2, c.max_ordering);

        EXPECT_EQ(c.kept, InList(quest));
        EXPECT_EQ(c.kept ? 3 : 2, World().GetQuestCount());
        EXPECT_STREQ("last", World().GetQuestAt(World().GetQuestCount() - 1)->id.c_str());
        ExpectIndexesArePositions();
        EXPECT_EQ(1, LogCount(c.kept ? "Removed 0 quests" : "Removed 1 quests"));
    }
}

// The quest being played (or about to start) that leaves the list stays a whole quest until no
// run refers to it; a removed quest nobody plays goes at the next clean-up.
TEST_F(WorldAdvanceTest, ARemovedQuestInPlayLivesUntilItsRunEnds) {
    GloomkinGame& game = GloomkinGame::Instance();
    Quest** const kSlots[] = {&game.level_flow.current_quest, &game.pending_quest};
    for (Quest** slot : kSlots) {
        SCOPED_TRACE(slot == &game.pending_quest ? "pending" : "current");
        World().data.time = 10;
        Quest* played = NewQuest("dungeon", 0, "");
        World().AddQuest(played);
        World().AddQuest(NewQuest("dungeon", 0));
        *slot = played;

        World().RemoveOldQuests(0, 2, 0);
        World().DeleteRetiredQuests(false);

        EXPECT_EQ(0, World().GetQuestCount());
        ASSERT_EQ(1, World().retired_quests.Count());
        EXPECT_EQ(played, World().retired_quests[0]);
        EXPECT_EQ(0, played->creation_time);

        // Emptying the list spares it the same way.
        World().AddQuest(NewQuest("dungeon", 10, "kept"));
        World().ClearQuests();
        EXPECT_EQ(0, World().GetQuestCount());
        EXPECT_EQ(1, World().retired_quests.Count());

        *slot = nullptr;
        World().DeleteRetiredQuests(false);
        EXPECT_EQ(0, World().retired_quests.Count());
    }
}

// Completed ids are found anywhere inside the record (a shorter id inside a longer one too);
// an id is new unless unlocked in this world or for good.
TEST_F(WorldAdvanceTest, QuestIdsAreFoundBySubstring) {
    const struct {
        const char* id;
        bool completed, is_new;
    } kCases[] = {
        {"q1", true, true}, {"q10", true, true}, {"q2", false, true}, {"u1", false, false},
        {"p1", false, false}, {"", false, false},
    };
    World().data.completed_quests = ",q10,boss";
    World().data.unlocks = "u1,u2";
    World().data.perma_unlocks = "p1";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.completed, World().IsQuestIdCompleted(c.id));
        EXPECT_EQ(c.is_new, World().IsQuestIdNew(c.id));
    }
}

// The biome's range split in thirds by tier, the easier tiers' top lowered by the margin, the
// first day's easy dungeon quest held to 1..2, the new-game level adding half the span.
TEST_F(WorldAdvanceTest, TheDifficultyBoundsFollowTheTierTheDayAndTheNewGameLevel) {
    Biome dungeon;
    dungeon.id = "dungeon";
    Biome sewers;
    sewers.id = "sewers";
    for (Biome* biome : {&dungeon, &sewers}) {
        biome->key_values.SetKeyValueInteger("min_diff", 1);
        biome->key_values.SetKeyValueInteger("max_diff", 10);
    }
    const struct {
        const Biome* biome;
        int32_t tier, day, new_game_level, min, max;
    } kCases[] = {
        {&sewers, QUEST_TIER_EASY, 5, 0, 1, 3},   {&sewers, QUEST_TIER_MEDIUM, 5, 0, 4, 6},
        {&sewers, QUEST_TIER_HARD, 5, 0, 7, 10},  {&sewers, QUEST_TIER_INSANE, 5, 0, 10, 13},
        {&sewers, QUEST_TIER_UNSET, 5, 0, 4, 6},  {&dungeon, QUEST_TIER_EASY, 1, 0, 1, 2},
        {&dungeon, QUEST_TIER_EASY, 2, 0, 1, 3},  {&dungeon, QUEST_TIER_MEDIUM, 1, 0, 4, 6},
        {&sewers, QUEST_TIER_EASY, 1, 0, 1, 3},   {&sewers, QUEST_TIER_MEDIUM, 5, 1, 9, 11},
        {&sewers, QUEST_TIER_HARD, 5, 2, 17, 20},   {&sewers, INT32_MAX, 5, 0, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.biome->id.c_str()) + " tier " + std::to_string(c.tier) + " day " +
                     std::to_string(c.day) + " ng " + std::to_string(c.new_game_level));
        Quest quest;
        quest.tier = c.tier;
        World().data.time = c.day;
        EXPECT_EQ(c.min, World().GetQuestMinDifficulty(c.biome, &quest, c.new_game_level));
        EXPECT_EQ(c.max, World().GetQuestMaxDifficulty(c.biome, &quest, c.new_game_level));
    }
    // A wider margin from the settings lowers an easy quest's top: 4 - 0.5 x 3.
    Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>"
             "<node id=\"DIFF_LEVEL_MARGIN\" value=\"0.5\"/>");
    Quest easy;
    easy.tier = QUEST_TIER_EASY;
    EXPECT_EQ(2, World().GetQuestMaxDifficulty(&sewers, &easy, 0));
}

// Records first (highest level, the id unless repeating), then the reward into the bloodstones,
// the career points and the world's statistics; a run without its reward stops after the records.
TEST_F(WorldAdvanceTest, AwardingAQuestRecordsItThenPaysItsReward) {
    const struct {
        bool update, run, reward, repeating;
        bool recorded, id_recorded, paid;
    } kCases[] = {
        {true, true, false, false, true, true, false},  {true, true, true, false, true, true, true},
        {false, false, false, false, false, false, true}, {true, false, true, true, true, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.update) + std::to_string(c.run) + std::to_string(c.reward) +
                     std::to_string(c.repeating));
        world_.reset();
        world_.emplace();
        Quest* quest = NewQuest("dungeon", 0, "q7");
        quest->repeating = c.repeating;
        quest->length = 3;
        World().AddQuest(quest);
        const int32_t reward = quest->GetBloodstoneReward();
        ASSERT_LT(0, reward);
        World().last_quest_reward = 99;

        World().AwardQuest(quest, c.update, c.run, c.reward);

        const int32_t paid = c.paid ? reward : 0;
        EXPECT_EQ(c.recorded ? 1 : 0, World().data.max_difficulty);
        EXPECT_EQ(c.recorded ? 1 : 0, World().data.max_difficulty_career);
        EXPECT_STREQ(c.id_recorded ? ",q7" : "", World().data.completed_quests.c_str());
        EXPECT_EQ(paid, World().last_quest_reward);
        EXPECT_EQ(paid, World().currencies.GetCurrencyValue("BLOODSTONE"));
        EXPECT_EQ(paid, World().data.career_points);
        EXPECT_EQ(paid, World().world_stats.bloodstones);
    }
}

// A completed quest joins the list seen, started and completed, its id recorded and its reward
// paid (none for the tutorial).
TEST_F(WorldAdvanceTest, ACompletedQuestIsRecordedAndPaid) {
    const struct {
        const char* id;
        bool has_boss, paid;
    } kCases[] = {{"TOWER", false, true}, {"TUTORIAL", false, false}, {"KEEP", true, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        world_.reset();
        world_.emplace();
        World().AddQuest(NewQuest("dungeon", 0, "other"));

        Quest* quest = World().AddCompletedQuest(c.id, "dungeon", c.has_boss, 30);

        ASSERT_NE(nullptr, quest);
        EXPECT_EQ(quest, World().GetQuestAt(1));
        EXPECT_EQ(1, quest->world_index);
        EXPECT_EQ(BiomeDatabase::GetBiome("dungeon"), quest->biome);
        EXPECT_TRUE(quest->seen && quest->started && quest->completed);
        EXPECT_EQ(c.has_boss, quest->has_boss);
        EXPECT_EQ(30, quest->required_xp);
        EXPECT_TRUE(World().IsQuestIdCompleted(c.id));
        EXPECT_EQ(quest, World().FindCompletedQuestById(c.id));
        const int32_t stones = World().currencies.GetCurrencyValue("BLOODSTONE");
        EXPECT_EQ(c.paid, stones > 0);
        EXPECT_EQ(quest->GetBloodstoneReward(), stones);
        EXPECT_EQ(stones, World().data.career_points);
    }
}

// Marks land only on the list's own entry, and a repeating quest is never completed or failed.
TEST_F(WorldAdvanceTest, MarksLandOnlyOnTheListsOwnNonRepeatingEntry) {
    Quest* listed = NewQuest("dungeon", 0, "a");
    Quest* repeating = NewQuest("dungeon", 0, "b");
    repeating->repeating = true;
    World().AddQuest(listed);
    World().AddQuest(repeating);
    Quest outside;
    outside.world_index = 0;  // the same index does not make it the list's entry
    const struct {
        Quest* quest;
        bool marked, seen;
    } kCases[] = {{listed, true, true}, {repeating, false, true}, {&outside, false, false}};
    for (const auto& c : kCases) {
        World().SetQuestSeen(c.quest);
        World().SetQuestStarted(c.quest);
        World().MarkQuestCompleted(c.quest);
        World().MarkQuestFailed(c.quest);
        EXPECT_EQ(c.seen, c.quest->seen && c.quest->started);
        EXPECT_EQ(c.marked, c.quest->completed);
        EXPECT_EQ(c.marked, c.quest->failed);
    }
    EXPECT_EQ(listed, World().GetQuestByWorldIndex(outside));
    EXPECT_EQ(1, World().CountOpenQuests(nullptr, nullptr));  // only the repeating one is open
    EXPECT_EQ(0, World().CountOpenQuests(nullptr, repeating));
}

}  // namespace
