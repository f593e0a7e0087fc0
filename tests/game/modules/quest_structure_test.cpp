// The quest structure's network on the project's biomes and layouts: its shape for a quest's
// length, the same network for the same quest, the boss level, the hard level, the features every
// level gets, the bonus perks and the first level's extras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/levelgen/layout_info.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/modules/saved_players_fixture.h"

namespace quest_structure_test {

int Count(const Array<int32_t>& features, int32_t type) {
    int count = 0;
    for (int32_t feature : features) count += feature == type ? 1 : 0;
    return count;
}

bool IsRoomFeature(int32_t type) {
    for (int32_t room : {1, 2, 3, 4, 6, 7, 9, 10}) {
        if (type == room) return true;
    }
    return false;
}

class QuestStructureTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        ProjectContent(true);
        LevelGenerator::Get().layout_cache.Load();
        saves_.Begin(services_.graphics);
    }
    void TearDown() override {
        module_.GenerateNetwork(nullptr);
        saves_.End();
        LevelGenerator::Get().ResetLayoutBag();
        // Without its file and without biomes the layout cache loads empty again.
        ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
        BiomeDatabase::Clear();
        LevelGenerator::Get().layout_cache.Load();
        LevelGenTest::TearDown();
    }

    // A quest of the project's dungeon.
    void MakeQuest(Quest* quest, int32_t length, int32_t seed, bool boss = false) {
        quest->length = length;
        quest->seed = seed;
        quest->difficulty = 1;
        quest->has_boss = boss;
        quest->biome = BiomeDatabase::GetBiome("dungeon");
        ASSERT_NE(nullptr, quest->biome);
    }
    // The network from a known state of the level generator's generator.
    void Generate(Quest* quest) {
        LevelGenerator::Get().random.Seed(99);
        module_.GenerateNetwork(quest);
    }
    // Everything the network decided, node by node.
    std::string Describe() const {
        std::string text;
        for (const LevelInstructions* node : module_.nodes) {
            text += std::to_string(node->node_index) + " " + std::to_string(node->depth) + "." +
                    std::to_string(node->index_in_depth) + " ->";
            for (const LevelInstructions* next : node->next_levels) text += " " + std::to_string(next->node_index);
            text += " [";
            for (int32_t feature : node->required_features) text += " " + std::to_string(feature);
            text += " ] modifier " + std::to_string(node->modifier) + " mode " + std::to_string(node->mode) + " type " +
                    std::to_string(node->required_type) + " seed " + std::to_string(node->seed) + " layout " +
                    (node->layout ? node->layout->path.c_str() : "none") + "\n";
        }
        return text;
    }
    Array<LevelInstructions*> Step(int32_t depth) const {
        Array<LevelInstructions*> step;
        for (LevelInstructions* node : module_.nodes) {
            if (node->depth == depth) step.Add(node);
        }
        return step;
    }

    GloomkinModuleQuestStructure module_{&GloomkinGame::Instance()};
    player_data_test::SavedPlayers saves_;
};

TEST_F(QuestStructureTest, AQuestsLengthGivesItsStepsAndTheirLinks) {
    for (int32_t length : {1, 2, 3, 6}) {
        for (int32_t seed : {1, 2, 3, 40, 41}) {
            SCOPED_TRACE(std::to_string(length) + " seed " + std::to_string(seed));
            Quest quest;
            MakeQuest(&quest, length, seed);
            Generate(&quest);
            ASSERT_GE(module_.nodes.Count(), length);
            EXPECT_EQ(length - 1, module_.GetMaxDepth());
            EXPECT_EQ(module_.nodes[0], module_.GetFirstLevel());
            const LevelInstructions* last = module_.GetLastLevel();
            for (int32_t depth = 0; depth < length; depth++) {
                const Array<LevelInstructions*> step = Step(depth);
                if (depth == 0 || depth == length - 1) {
                    EXPECT_EQ(1, step.Count()) << Describe();
                } else {
                    EXPECT_TRUE(step.Count() == 2 || step.Count() == 3) << Describe();
                }
            }
            for (int i = 0; i < module_.nodes.Count(); i++) {
                const LevelInstructions* node = module_.nodes[i];
                EXPECT_EQ(i, node->node_index);
                EXPECT_EQ(i, node->level_number);
                EXPECT_EQ(i + seed, node->seed);
                // Every level but the final one leads on, every level but the start is led to,
                // always from one step to the next.
                EXPECT_EQ(node == last, node->next_levels.Count() == 0) << Describe();
                EXPECT_EQ(node->depth == 0, node->previous_levels.Count() == 0) << Describe();
                for (const LevelInstructions* next : node->next_levels) EXPECT_EQ(node->depth + 1, next->depth);
            }
            // The start level leads to every level of the first step, every level of the last
            // but one step to the final level.
            if (length >= 2) {
                EXPECT_EQ(Step(1).Count(), module_.nodes[0]->next_levels.Count()) << Describe();
                for (const LevelInstructions* node : Step(length - 2)) {
                    EXPECT_EQ(last, node->next_levels[node->next_levels.Count() - 1]) << Describe();
                }
            }
        }
    }
    // Two levels: the start leads to the final one.
    Quest two;
    MakeQuest(&two, 2, 8);
    Generate(&two);
    ASSERT_EQ(2, module_.nodes.Count());
    ASSERT_EQ(1, module_.nodes[0]->next_levels.Count());
    EXPECT_EQ(module_.nodes[1], module_.nodes[0]->next_levels[0]);
    EXPECT_EQ(module_.nodes[0], module_.nodes[1]->previous_levels[0]);
}

// Without a quest there is no network to ask.
TEST_F(QuestStructureTest, WithoutNodesTheQuestionsAnswerNothing) {
    Quest quest;
    MakeQuest(&quest, 3, 3);
    Generate(&quest);
    ASSERT_GT(module_.nodes.Count(), 0);
    module_.GenerateNetwork(nullptr);
    EXPECT_EQ(0, module_.nodes.Count());
    EXPECT_EQ(nullptr, module_.GetFirstLevel());
    EXPECT_EQ(nullptr, module_.GetLastLevel());
    EXPECT_EQ(-1, module_.GetMaxDepth());
    test_support::ClearMessages();
    EXPECT_EQ(nullptr, module_.GetLevel(4));
    const std::vector<std::string> logged = test_support::Texts(test_support::MessageKind::kLog);
    EXPECT_NE(logged.end(), std::find(logged.begin(), logged.end(), "Did not find level from network at 4 (nodes 0)"));
}

TEST_F(QuestStructureTest, TheSameQuestGivesTheSameNetwork) {
    for (const bool boss : {false, true}) {
        for (int32_t seed : {5, 6, 7, 1234}) {
            SCOPED_TRACE(std::to_string(seed) + (boss ? " boss" : ""));
            Quest first, second;
            MakeQuest(&first, 7, seed, boss);
            MakeQuest(&second, 7, seed, boss);
            Generate(&first);
            const std::string network = Describe();
            Generate(&second);
            EXPECT_EQ(network, Describe());
            // Levels are chosen on the biome's layouts.
            for (const LevelInstructions* node : module_.nodes) {
                ASSERT_NE(nullptr, node->layout) << Describe();
                EXPECT_EQ(0, strncmp(node->layout->path.c_str(), "stages/biomes/dungeon/layouts/", 30));
            }
        }
    }
    // Another seed gives another network.
    Quest other;
    MakeQuest(&other, 7, 5);
    Generate(&other);
    const std::string five = Describe();
    other.seed = 6;
    Generate(&other);
    EXPECT_NE(five, Describe());
}

TEST_F(QuestStructureTest, ABossQuestEndsInTheBossLevelWithoutRandomModifiers) {
    for (int32_t seed = 0; seed < 40; seed++) {
        SCOPED_TRACE(seed);
        Quest quest;
        MakeQuest(&quest, 5, seed, true);
        Generate(&quest);
        const LevelInstructions* last = module_.GetLastLevel();
        for (int32_t type : {TIP_TYPE_BOSS, TIP_TYPE_BOSS_ROOM, TIP_TYPE_HEALING}) {
            EXPECT_EQ(1, Count(last->required_features, type)) << type << "\n" << Describe();
        }
        EXPECT_EQ(0, Count(last->required_features, TIP_TYPE_REVENGE_TARGET));
        EXPECT_EQ(LEVEL_LAYOUT_BOSS, last->required_type);
        ASSERT_NE(nullptr, last->layout);
        EXPECT_STREQ("stages/biomes/dungeon/layouts/40x40-boss.xml", last->layout->path.c_str());
        for (const LevelInstructions* node : module_.nodes) EXPECT_EQ(LEVEL_MODIFIER_NONE, node->modifier);
    }
}

TEST_F(QuestStructureTest, AtMostOneHardLevelAndOnlyFromTheFourthStep) {
    int hard_networks = 0, random_modifiers = 0;
    for (int32_t seed = 0; seed < 150; seed++) {
        SCOPED_TRACE(seed);
        Quest quest;
        MakeQuest(&quest, 7, seed);
        Generate(&quest);
        int hard = 0;
        for (const LevelInstructions* node : module_.nodes) {
            if (node->modifier == LEVEL_MODIFIER_HARDLEVEL) {
                hard++;
                EXPECT_GE(node->depth, 3);
            } else if (node->modifier != LEVEL_MODIFIER_NONE) {
                random_modifiers++;
                EXPECT_LE(node->modifier, LEVEL_MODIFIER_UNUSED);
            }
        }
        EXPECT_LE(hard, 1);
        hard_networks += hard;
    }
    // Both kinds happen.
    EXPECT_GT(hard_networks, 0);
    EXPECT_GT(random_modifiers, 0);
    // A forced modifier is every level's, with no hard level.
    Quest forced;
    MakeQuest(&forced, 7, 3);
    forced.modifier_override = LEVEL_MODIFIER_RATS;
    Generate(&forced);
    for (const LevelInstructions* node : module_.nodes) EXPECT_EQ(LEVEL_MODIFIER_RATS, node->modifier);
}

TEST_F(QuestStructureTest, EveryLevelHasARoomFeatureOrMysteryAndAnExitPerNextLevel) {
    for (const bool boss : {false, true}) {
        for (int32_t seed = 0; seed < 30; seed++) {
            SCOPED_TRACE(std::to_string(seed) + (boss ? " boss" : ""));
            Quest quest;
            MakeQuest(&quest, 6, seed, boss);
            Generate(&quest);
            const int32_t deepest = module_.GetMaxDepth();
            for (const LevelInstructions* node : module_.nodes) {
                const Array<int32_t>& list = node->required_features;
                const bool room = std::any_of(list.begin(), list.end(), IsRoomFeature);
                EXPECT_TRUE(room || Count(list, TIP_TYPE_MYSTERY) > 0) << Describe();
                EXPECT_EQ(node->next_levels.Count(), Count(list, TIP_TYPE_EXIT)) << Describe();
                EXPECT_EQ(node->depth == 0 ? 1 : 0, Count(list, TIP_TYPE_GRAVES)) << Describe();
                EXPECT_EQ(node->depth == 0 ? 0 : 1, Count(list, TIP_TYPE_STAIRS)) << Describe();
                EXPECT_GE(Count(list, TIP_TYPE_PERK), 1) << Describe();
                if (node->depth == deepest && !boss) {
                    EXPECT_EQ(1, Count(list, TIP_TYPE_REVENGE_TARGET));
                }
            }
        }
    }
}

// BONUS_PERKS_PER_NODE x the node count perks more, all of them on middle levels; each player's
// first-level extras are perks and weapon racks on the start level.
TEST_F(QuestStructureTest, BonusPerksGoToMiddleLevelsAndFirstLevelExtrasToTheStart) {
    const struct {
        const char* setting;  // empty: the default 0.3
        float per_node;
    } kCases[] = {{"", 0.3f}, {"0.5", 0.5f}, {"1.0", 1.0f}};
    for (const auto& c : kCases) {
        for (int32_t seed : {11, 12, 13}) {
            SCOPED_TRACE(std::string(c.setting) + " seed " + std::to_string(seed));
            Quest quest;
            MakeQuest(&quest, 6, seed);
            Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>"
                     "<node id=\"BONUS_PERKS_PER_NODE\" value=\"0\"/>");
            Generate(&quest);
            std::vector<int> without;
            for (const LevelInstructions* node : module_.nodes) without.push_back(Count(node->required_features, 5));
            const int nodes = module_.nodes.Count();
            Settings(std::string("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>") +
                     (c.setting[0] ? std::string("<node id=\"BONUS_PERKS_PER_NODE\" value=\"") + c.setting + "\"/>"
                                   : std::string()));
            Generate(&quest);
            ASSERT_EQ(nodes, module_.nodes.Count());
            int added = 0;
            for (int i = 0; i < nodes; i++) {
                const LevelInstructions* node = module_.nodes[i];
                const int more = Count(node->required_features, TIP_TYPE_PERK) - without[i];
                EXPECT_GE(more, 0);
                if (node->depth == 0 || node->depth == module_.GetMaxDepth()) {
                    EXPECT_EQ(0, more);
                }
                added += more;
            }
            EXPECT_EQ(static_cast<int>(c.per_node * static_cast<float>(nodes)), added) << Describe();
        }
    }

    // Two players: one with a perk giving two extra perks, the other with one giving an extra
    // item; a third slot's extras do not count with a player count of 2.
    Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>");
    Quest quest;
    MakeQuest(&quest, 4, 21);
    Generate(&quest);
    const int perks = Count(module_.nodes[0]->required_features, TIP_TYPE_PERK);
    const int racks = Count(module_.nodes[0]->required_features, TIP_TYPE_WEAPON_RACK);
    saves_.AffixTypes({{"TWO_PERKS", "slot=\"GLOBAL\" key.INTEGER.first_level_extra_perks=\"2\""},
                       {"ONE_ITEM", "slot=\"GLOBAL\" key.INTEGER.first_level_extra_items=\"1\""},
                       {"FIVE_PERKS", "slot=\"GLOBAL\" key.INTEGER.first_level_extra_perks=\"5\""}});
    GloomkinGame& game = GloomkinGame::Instance();
    const char* const kPerks[] = {"TWO_PERKS", "ONE_ITEM", "FIVE_PERKS"};
    for (int slot = 0; slot < 3; slot++) {
        PlayerData* record = player_data_test::SavedPlayers::Record(game, slot);
        ASSERT_NE(nullptr, record);
        record->inventory.perks.Add(ItemDatabase::Instance().CreateAffix(kPerks[slot], 1, 1));
    }
    module_.player_count = 2;
    Generate(&quest);
    EXPECT_EQ(perks + 2, Count(module_.nodes[0]->required_features, TIP_TYPE_PERK));
    EXPECT_EQ(racks + 1, Count(module_.nodes[0]->required_features, TIP_TYPE_WEAPON_RACK));
    module_.player_count = 1;
}

// What the quest forces is every level's: its stage, its layout, its feature.
TEST_F(QuestStructureTest, TheQuestsForcedLevelLayoutAndFeatureAreEveryLevels) {
    const char* const kHall = "stages/biomes/dungeon/layouts/30x24-hall.xml";
    const struct {
        const char* name;
        const char* forced_level;
        const char* layout_override;
        const char* forced_feature;
        int32_t mode;           // -1: any
        const char* stage_path;
        const char* layout;     // null: any
        int32_t required_type;  // -1: any
    } kCases[] = {
        {"a forced level", "stages/handmade/crypt.xml", "", "", LEVEL_MODE_HANDMADE, "stages/handmade/crypt.xml",
         nullptr, -1},
        {"a layout override", "", kHall, "", -1, kHall, kHall, -1},
        {"an endless challenge", "", "", "ENDLESS_CHALLENGE", LEVEL_MODE_LAYOUT, "", nullptr,
         LEVEL_LAYOUT_ENDLESS_CHALLENGE},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Quest quest;
        MakeQuest(&quest, 4, 17);
        quest.forced_level = c.forced_level;
        quest.layout_override = c.layout_override;
        quest.forced_feature = c.forced_feature;
        Generate(&quest);
        for (const LevelInstructions* node : module_.nodes) {
            if (c.mode >= 0) {
                EXPECT_EQ(c.mode, node->mode) << Describe();
            }
            EXPECT_STREQ(c.stage_path, node->stage_path.c_str());
            if (c.layout) {
                ASSERT_NE(nullptr, node->layout);
                EXPECT_STREQ(c.layout, node->layout->path.c_str());
            }
            if (c.required_type >= 0) {
                EXPECT_EQ(c.required_type, node->required_type);
            }
            if (c.forced_feature[0]) {
                EXPECT_EQ(1, Count(node->required_features, GetTipTypeByName(c.forced_feature)));
            }
        }
    }
}

// Every path's healing levels, walked depth first in link order.
TEST_F(QuestStructureTest, TheHealingCountOfEveryPath) {
    // 0 -> 1, 2; 1 -> 3; 2 -> 3: two paths.
    for (int i = 0; i < 4; i++) module_.nodes.Add(new LevelInstructions());
    auto link = [this](int from, int to) {
        module_.nodes[from]->next_levels.Add(module_.nodes[to]);
        module_.nodes[to]->previous_levels.Add(module_.nodes[from]);
    };
    link(0, 1);
    link(0, 2);
    link(1, 3);
    link(2, 3);
    const struct {
        std::vector<int> healing;  // the nodes with HEALING
        std::vector<int32_t> counts;
    } kCases[] = {
        {{}, {0, 0}}, {{3}, {1, 1}}, {{0, 2}, {1, 2}}, {{0, 1, 2, 3}, {3, 3}},
    };
    for (const auto& c : kCases) {
        for (LevelInstructions* node : module_.nodes) node->required_features.Clear();
        for (int i : c.healing) module_.nodes[i]->required_features.Add(TIP_TYPE_HEALING);
        Array<int32_t> counts;
        module_.CountHealingOnPaths(module_.GetFirstLevel(), &counts);
        EXPECT_EQ(c.counts, std::vector<int32_t>(counts.begin(), counts.end()));
        for (const LevelInstructions* node : module_.nodes) EXPECT_EQ(1, node->walk_mark);
    }
}

}  // namespace quest_structure_test
