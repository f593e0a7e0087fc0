// The new-game difficulty scaling over the game's difficulty span.
#include <gtest/gtest.h>

#include <string>

#include "game/levelgen/new_game_scaling.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace {

class NewGameScalingTest : public levelgen_test::LevelGenTest {};

TEST_F(NewGameScalingTest, RaisesByTheSpanOfTheGame) {
    struct Case {
        const char* palace_max;   // null: no palace biome
        const char* dungeon_min;  // null: no dungeon biome; "": the key value missing
        const char* multi;        // NEW_GAME_DIFF_MULTI, null: not set
        int32_t level;
        float expected;           // for a difficulty of 3
        const char* warning;      // the lookup's warning, or null
    };
    const Case cases[] = {
        {"10", "1", nullptr, 2, 12.0f, nullptr},  // 3 + 0.5 x (2 x 9)
        {"10", "1", nullptr, 0, 3.0f, nullptr},
        {"10", "1", nullptr, 1, 7.5f, nullptr},
        {"10", "1", "1.0", 2, 21.0f, nullptr},
        {"10", "", nullptr, 2, 12.0f, nullptr},  // min_diff read with the default 1
        {"7", "4", nullptr, 3, 7.5f, nullptr},   // 3 x 3 computed in integers
        // Without one of the two biomes its key value's default stands in.
        {nullptr, "1", nullptr, 2, 3.0f, "Invalid biome id palace"},
        {"10", nullptr, nullptr, 1, 7.5f, "Invalid biome id dungeon"},
    };
    for (const Case& c : cases) {
        if (c.palace_max) OwnBiome("palace", std::string("key.INTEGER.max_diff=\"") + c.palace_max + "\"");
        if (c.dungeon_min) {
            OwnBiome("dungeon", *c.dungeon_min ? std::string("key.INTEGER.min_diff=\"") + c.dungeon_min + "\"" : "");
        }
        Settings(std::string("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>") +
                 (c.multi ? std::string("<node id=\"NEW_GAME_DIFF_MULTI\" value=\"") + c.multi + "\"/>" : ""));
        BiomeDatabase::Load();
        test_support::ClearMessages();
        EXPECT_FLOAT_EQ(ScaleDifficultyForNewGameLevel(c.level, BiomeDatabase::GetBiomeAt(0), 3.0f), c.expected)
            << (c.palace_max ? c.palace_max : "-") << " " << (c.dungeon_min ? c.dungeon_min : "-") << " " << c.level;
        const std::vector<std::string> warnings = test_support::Texts(test_support::MessageKind::kLog, 1);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        EXPECT_EQ(GetExtraQuestLengthForNewGameLevel(c.level), 0);
        BiomeDatabase::Clear();
        ui_test::UIServices::Files().erase("stages/biomes/palace.xml");
        ui_test::UIServices::Files().erase("stages/biomes/dungeon.xml");
    }
}

}  // namespace
