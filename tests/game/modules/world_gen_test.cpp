// World generation over the project's biomes and their static quests, with the game core's real
// world state: the world's resets for a new profile, a new game and after a death, the static
// quests against the completed quests and the new-game level, the reading of one static quest,
// random quests, and the world state's difficulty bounds as the quests ask for them.
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/level_generation_startup.h"
#include "game/modules/quest_stand_ins.h"
#include "game/modules/world_gen_module.h"
#include "game/saves/world_state.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/support/profile_services.h"

namespace {

constexpr const char* kBiomeIds[] = {"dungeon", "sewers", "palace", "crypts"};

// The biomes unlock by the game core's world state's completed quests.
const char* WorldCompletedQuests() {
    const GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetCompletedQuestsText() : "";
}

class WorldGenTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        for (const char* id : kBiomeIds) ProjectBiome(id);
        BiomeDatabase::Load();
        BiomeDatabase::completed_quests = WorldCompletedQuests;
        Profile::SetCurrent(&profile_);
    }
    void TearDown() override {
        Profile::SetCurrent(nullptr);
        BiomeDatabase::completed_quests = nullptr;
        for (const char* id : kBiomeIds) {
            const std::string file = std::string(kFolder) + "/" + id + ".xml";
            DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
        }
        LevelGenTest::TearDown();
    }

    // The world's quests that have an id (the static ones; the world's day also tops the
    // current biomes up with random quests, which have none) as "id" words; a quest that is
    // completed and seen ends in '*'.
    std::string QuestIds() const {
        std::string ids;
        for (const Quest* quest : world_->GetQuests()) {
            if (quest->id.IsEmpty()) continue;
            ids += (ids.empty() ? "" : " ") + std::string(quest->id.c_str());
            if (quest->completed && quest->seen) ids += "*";
        }
        return ids;
    }
    // The world's day as the world state last wrote it into the profile; null before a save.
    const char* SavedWorldTime() const { return profile_.GetValue("world_state", "ws", "key.INTEGER.WS_TIME"); }

    DMDatabase database_;
    Profile profile_{&database_};
    ScopedWorldState world_;
    GloomkinModuleWorldGen& world_gen_ = *GloomkinGame::Instance().world_gen;
};

// A new profile's world holds every biome's static quests (locked biomes included) in database
// order, read from their nodes, under a fresh seed after one world step, and is saved; a new
// profile's clock starts again, a new game's runs on. Only a new game counts the tutorial quest
// as completed (the regeneration then empties the list, so it is not among the quests) and
// drops the hub dialogues. Both drop the stash and the saved quest.
TEST_F(WorldGenTest, ANewProfileAndANewGameGetTheStaticQuestsAndOnlyANewGameTheTutorial) {
    const char* const kStaticIds = "quest_dungeon_end quest_dungeon_cellar quest_sewers_end quest_palace_throne";
    const struct {
        int32_t mode;
        int32_t day;  // from day 7
        bool tutorial_completed;
        bool dialogues_kept;
    } kCases[] = {
        {0, 1, false, true},
        {1, 8, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        for (const char* array : {"saved_quest", "player_stash", "hub_dialogues"}) {
            profile_.SetValue(array, "node", "value", "1");
        }
        profile_.RemoveArray("world_state");
        Quest* old = new Quest();
        old->id = "OLD";
        world_->AddQuest(old);
        world_->data.time = 7;
        test_support::CountedProfileSaves profile_saves;
        const int32_t now = static_cast<int32_t>(::time(nullptr));

        world_gen_.Reset(c.mode);

        EXPECT_EQ(kStaticIds, QuestIds());
        for (int i = 0; i < world_->GetQuestCount(); i++) EXPECT_EQ(i, world_->GetQuestAt(i)->world_index);
        EXPECT_EQ(c.tutorial_completed, world_->IsQuestIdCompleted("TUTORIAL"));
        EXPECT_EQ(nullptr, world_->FindQuestById("TUTORIAL"));
        EXPECT_EQ(c.day, world_->GetWorldTime());
        EXPECT_EQ(1, world_->data.ironman);
        EXPECT_LE(now - 10000, world_->GetWorldSeed());
        EXPECT_GE(now + 10000 + 5, world_->GetWorldSeed());
        EXPECT_STREQ(std::to_string(c.day).c_str(), SavedWorldTime());
        EXPECT_LT(0, profile_saves.count());
        EXPECT_EQ(nullptr, profile_.GetValue("saved_quest", "node", "value"));
        EXPECT_EQ(nullptr, profile_.GetValue("player_stash", "node", "value"));
        EXPECT_EQ(c.dialogues_kept, profile_.GetValue("hub_dialogues", "node", "value") != nullptr);
    }
    // The world map's regeneration offers the same static quests again.
    world_gen_.RegenerateQuests();
    EXPECT_EQ(kStaticIds, QuestIds());

    // The nodes' values; what a node leaves out takes its default.
    const Quest* boss = world_->FindQuestById("quest_dungeon_end");
    ASSERT_NE(nullptr, boss);
    EXPECT_TRUE(boss->has_boss);
    EXPECT_EQ(3, boss->length);
    EXPECT_EQ(QUEST_TIER_MEDIUM, boss->tier);
    EXPECT_STREQ("boss_stories.xml", boss->stories_source.c_str());
    EXPECT_FALSE(boss->completed);
    const Quest* sewers = world_->FindQuestById("quest_sewers_end");
    ASSERT_NE(nullptr, sewers);
    EXPECT_STREQ("sewers", sewers->biome->id.c_str());
    EXPECT_EQ(99999, sewers->difficulty);
    EXPECT_EQ(100, sewers->required_xp);
    EXPECT_STREQ("Success", sewers->complete_screen.c_str());
    EXPECT_STREQ("", sewers->stories_source.c_str());
    EXPECT_FALSE(sewers->has_boss);
    // Its lengths are given the larger first: the draw is between them.
    EXPECT_LE(3, sewers->length);
    EXPECT_GE(5, sewers->length);
    const Quest* throne = world_->FindQuestById("quest_palace_throne");
    ASSERT_NE(nullptr, throne);
    EXPECT_TRUE(throne->has_boss);  // "TRUE"
    EXPECT_TRUE(throne->increase_new_game);
    EXPECT_EQ(50, throne->required_coins);
}

// After a death the world keeps its quests (the same records), its step and its static quests;
// it only gets a new seed, and the run's character is let go; the world is saved.
TEST_F(WorldGenTest, ADeathKeepsTheQuestsAndTheWorldStep) {
    world_gen_.Reset(WorldStateBase::kResetNewGame);
    world_->AdvanceWorld(nullptr, false, false);
    Array<Quest*> before = world_->GetQuests();
    world_->data.character_seed = 2;
    profile_.RemoveArray("world_state");

    world_gen_.Reset(WorldStateBase::kResetAfterDeath);

    Array<Quest*> after = world_->GetQuests();
    ASSERT_EQ(before.Count(), after.Count());
    for (int i = 0; i < before.Count(); i++) EXPECT_EQ(before[i], after[i]) << i;
    EXPECT_EQ(2, world_->GetWorldTime());
    EXPECT_EQ(-1, world_->GetCharacterSeed());
    EXPECT_EQ(1, world_->data.ironman);
    EXPECT_STREQ("2", SavedWorldTime());
}

// The completed quests' text decides, by substring, which static quests come back: a completed
// boss quest returns completed and seen, any other stays away. It also unlocks biomes, and an
// "EMPTY_BIOME" quest appears only in an unlocked biome without open quests, or from new-game
// level 1 on in an unlocked biome.
TEST_F(WorldGenTest, CompletedQuestsAndEmptyBiomesDecideWhichStaticQuestsAreOffered) {
    const struct {
        const char* completed;
        int32_t new_game_level;
        const char* ids;
    } kCases[] = {
        {"", 0, "quest_dungeon_end quest_dungeon_cellar quest_sewers_end quest_palace_throne"},
        // Inside a longer id counts too.
        {"old_quest_dungeon_cellar_2", 0, "quest_dungeon_end quest_sewers_end quest_palace_throne"},
        // The sewers open, but hold an open quest.
        {"quest_dungeon_end", 0, "quest_dungeon_end* quest_dungeon_cellar quest_sewers_end quest_palace_throne"},
        // The sewers open and empty.
        {"quest_dungeon_end,quest_sewers_end", 0,
         "quest_dungeon_end* quest_dungeon_cellar quest_sewers_wander quest_palace_throne"},
        // From new-game level 1 an unlocked biome's open quests no longer keep it out.
        {"", 1, "quest_dungeon_end quest_dungeon_cellar quest_dungeon_wander quest_sewers_end quest_palace_throne"},
        {"quest_dungeon_end", 2,
         "quest_dungeon_end* quest_dungeon_cellar quest_dungeon_wander quest_sewers_end quest_sewers_wander "
         "quest_palace_throne"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.completed + std::string(" at ") + std::to_string(c.new_game_level));
        world_->data.completed_quests = c.completed;
        world_->data.new_game_level = c.new_game_level;
        world_->data.max_new_game_level = c.new_game_level;
        world_gen_.RegenerateQuests();
        EXPECT_EQ(c.ids, QuestIds());
    }

    // Adding them again refreshes the quests the world holds instead of adding them twice.
    Array<Quest*> before = world_->GetQuests();
    world_gen_.AddStaticQuests();
    Array<Quest*> after = world_->GetQuests();
    ASSERT_EQ(before.Count(), after.Count());
    for (int i = 0; i < before.Count(); i++) EXPECT_EQ(before[i], after[i]) << i;
}

// One static quest from its node: a node with equal lengths draws only its seed, so the quests
// read after it get the seeds and lengths of a generator that made one draw instead.
TEST_F(WorldGenTest, EqualLengthsDoNotAdvanceTheGenerator) {
    DMArray nodes;
    DMNode* fixed = nodes.GetOrAddNode("fixed");
    fixed->SetValue("length_min", "6");
    fixed->SetValue("length_max", "6");
    DMNode* drawn = nodes.GetOrAddNode("drawn");
    drawn->SetValue("length_min", "2");
    drawn->SetValue("length_max", "9");
    DMNode* bare = nodes.GetOrAddNode("bare");

    GloomkinModuleWorldGen with_fixed(&GloomkinGame::Instance());
    GloomkinModuleWorldGen without(&GloomkinGame::Instance());
    with_fixed.random.Seed(1234);
    without.random.Seed(1234);
    Quest* fixed_quest = with_fixed.CreateStaticQuest(fixed);
    EXPECT_EQ(6, fixed_quest->length);
    EXPECT_EQ(static_cast<int32_t>(without.random.Next() % 20001u), fixed_quest->seed);
    for (DMNode* node : {drawn, bare}) {
        Quest* a = with_fixed.CreateStaticQuest(node);
        Quest* b = without.CreateStaticQuest(node);
        EXPECT_EQ(b->seed, a->seed) << node->GetId();
        EXPECT_EQ(b->length, a->length) << node->GetId();
        EXPECT_LE(0, a->seed);
        EXPECT_GT(20001, a->seed);
        delete a;
        delete b;
    }
    delete fixed_quest;

    // A node without values: the defaults.
    Quest* quest = without.CreateStaticQuest(bare);
    EXPECT_EQ(4, quest->length);
    EXPECT_EQ(0, quest->starting_level);
    EXPECT_EQ(nullptr, quest->biome);
    for (int32_t value : {quest->difficulty, quest->tier, quest->required_xp, quest->required_coins}) {
        EXPECT_EQ(99999, value);
    }
    EXPECT_FALSE(quest->has_boss || quest->repeating || quest->increase_new_game);
    EXPECT_STREQ("Success", quest->complete_screen.c_str());
    EXPECT_TRUE(quest->id.IsEmpty() && quest->forced_level.IsEmpty() && quest->stories_source.IsEmpty());
    delete quest;
}

// A random quest goes into the world with the tier, the world's day and its index; without a
// biome given it goes to an unlocked one, and when no biome is unlocked none is offered.
TEST_F(WorldGenTest, AcceptedQuestsGoToUnlockedBiomesAndNoneWithoutOne) {
    world_gen_.Reset(WorldStateBase::kResetFull);
    world_->data.time = 5;
    const int32_t count = world_->GetQuestCount();
    Biome* palace = BiomeDatabase::GetBiome("palace");
    Quest* given = world_gen_.AcceptNewQuest(0, QUEST_TIER_HARD, palace);
    ASSERT_NE(nullptr, given);
    EXPECT_EQ(palace, given->biome);
    EXPECT_EQ(QUEST_TIER_HARD, given->tier);
    EXPECT_EQ(5, given->creation_time);
    EXPECT_EQ(count, given->world_index);
    EXPECT_EQ(given, world_->GetQuestAt(count));
    EXPECT_LE(0, given->seed);

    // Only the dungeon is unlocked without completed quests.
    Quest* any = world_gen_.AcceptNewQuest(0, QUEST_TIER_MEDIUM, nullptr);
    ASSERT_NE(nullptr, any);
    EXPECT_EQ(BiomeDatabase::GetBiome("dungeon"), any->biome);
    EXPECT_EQ(count + 2, world_->GetQuestCount());

    world_->data.completed_quests = "";
    for (int i = 0; i < BiomeDatabase::GetBiomeCount(); i++) BiomeDatabase::GetBiomeAt(i)->disabled = true;
    EXPECT_EQ(0, BiomeDatabase::CountUnlockedBiomes());
    test_support::ClearMessages();
    EXPECT_EQ(nullptr, world_gen_.AcceptNewQuest(0, QUEST_TIER_MEDIUM, nullptr));
    EXPECT_EQ(count + 2, world_->GetQuestCount());
    EXPECT_EQ(1, LogCount("No unlocked biome for a new quest"));
}

// A quest's difficulty bounds in a biome: the biome's range split in thirds by the tier, the
// easier tiers' maximum lowered by the margin, the world's first dungeon quest kept low, and the
// new-game level raising both by half the game's span (palace's max 10 less dungeon's min 1).
TEST_F(WorldGenTest, TheDifficultyBoundsFollowTheBiomeTheTierAndTheNewGameLevel) {
    Biome steep;
    steep.id = "dungeon";
    steep.key_values.SetKeyValueInteger("min_diff", 2);
    steep.key_values.SetKeyValueInteger("max_diff", 11);
    Biome other;
    other.id = "sewers";
    other.key_values.SetKeyValueInteger("min_diff", 2);
    other.key_values.SetKeyValueInteger("max_diff", 11);
    Biome plain;  // no range: 1 to 1
    const struct {
        const Biome* biome;
        int32_t tier, world_time, new_game_level, min, max;
    } kCases[] = {
        {BiomeDatabase::GetBiome("dungeon"), QUEST_TIER_EASY, 5, 0, 1, 1},
        {BiomeDatabase::GetBiome("dungeon"), QUEST_TIER_MEDIUM, 5, 0, 2, 2},
        {BiomeDatabase::GetBiome("dungeon"), QUEST_TIER_UNSET, 5, 0, 2, 2},  // unset counts as medium
        {BiomeDatabase::GetBiome("dungeon"), QUEST_TIER_HARD, 5, 0, 3, 4},
        {BiomeDatabase::GetBiome("sewers"), QUEST_TIER_EASY, 5, 0, 3, 3},
        {BiomeDatabase::GetBiome("sewers"), QUEST_TIER_MEDIUM, 5, 0, 4, 4},
        {BiomeDatabase::GetBiome("sewers"), QUEST_TIER_INSANE, 5, 0, 7, 8},
        {&steep, QUEST_TIER_EASY, 5, 0, 2, 4},
        {&steep, QUEST_TIER_EASY, 1, 0, 1, 2},     // the first dungeon quest
        {&steep, QUEST_TIER_MEDIUM, 1, 0, 5, 7},   // not at tier 2
        {&other, QUEST_TIER_EASY, 1, 0, 2, 4},     // nor in another biome
        {&plain, QUEST_TIER_HARD, 5, 0, 1, 1},
        {BiomeDatabase::GetBiome("dungeon"), QUEST_TIER_MEDIUM, 5, 1, 6, 6},
        {BiomeDatabase::GetBiome("sewers"), QUEST_TIER_HARD, 5, 2, 14, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.biome->id.c_str()) + " tier " + std::to_string(c.tier) + " time " +
                     std::to_string(c.world_time) + " ng " + std::to_string(c.new_game_level));
        Quest quest;
        quest.tier = c.tier;
        world_->data.time = c.world_time;
        EXPECT_EQ(c.min, world_->GetQuestMinDifficulty(c.biome, &quest, c.new_game_level));
        EXPECT_EQ(c.max, world_->GetQuestMaxDifficulty(c.biome, &quest, c.new_game_level));
    }
}

// The game's hooks let quests and biomes ask the game's world state, until they are removed.
TEST_F(WorldGenTest, TheGamesHooksAnswerFromItsWorldState) {
    ASSERT_EQ(world_.module, GloomkinGame::Instance().world_gen->WorldState());
    WorldStateData& world = world_->data;
    world.new_game_level = 2;
    world.max_new_game_level = 3;
    world.time = 5;
    world.completed_quests = "quest_dungeon_end";
    InstallLevelGenerationHooks();
    QuestWorldServices& services = GetQuestWorldServices();
    ASSERT_NE(nullptr, services.new_game_level);
    EXPECT_EQ(2, services.new_game_level());
    EXPECT_EQ(3, services.max_new_game_level());
    Quest quest;
    quest.tier = QUEST_TIER_HARD;
    const Biome* sewers = BiomeDatabase::GetBiome("sewers");
    EXPECT_EQ(14, services.quest_min_difficulty(sewers, &quest, 2));
    EXPECT_EQ(16, services.quest_max_difficulty(sewers, &quest, 2));
    EXPECT_TRUE(BiomeDatabase::IsBiomeUnlocked(sewers));

    RemoveLevelGenerationHooks();
    EXPECT_EQ(nullptr, services.new_game_level);
    EXPECT_EQ(nullptr, services.quest_max_difficulty);
    EXPECT_EQ(nullptr, BiomeDatabase::completed_quests);
}

}  // namespace
