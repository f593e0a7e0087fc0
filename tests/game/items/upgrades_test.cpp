// The upgrade table: loading "upgrades.xml", levels, skill values, prices, buying and texts.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/profile.h"
#include "game/saves/player_data.h"
#include "tests/game/items/items_fixture.h"

namespace {

using items_test::ItemsTest;

class UpgradesTest : public ItemsTest {
protected:
    void TearDown() override {
        upgrades_.Free();
        ItemsTest::TearDown();
    }

    // The table read from a file holding these upgrade nodes.
    void Load(const std::string& nodes) {
        File(Upgrades::kFile, "<root><array id=\"upgrades\">" + nodes + "</array></root>");
        upgrades_.Free();
        upgrades_.Load();
    }
    void SetBought(const char* name, int32_t level) {
        StringIntMap levels;
        Upgrades::CopyLevels(&levels, upgrades_.bought_levels);
        *levels.GetOrAdd(name) = level;
        upgrades_.SetLevels(levels);
    }
    static std::vector<std::string> Logged(int level) { return test_support::Texts(test_support::MessageKind::kLog, level); }

    Upgrades upgrades_;
};

int32_t CharacterSkill(const char* name) { return strcmp(name, "DODGE") == 0 ? 2 : 0; }

TEST_F(UpgradesTest, LoadWarnsWhenThePricesDoNotReachPastTheLevels) {
    struct Case {
        const char* attributes;
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {"max_levels=\"2\" level_specific_pricing=\"10,20\"", "Upgrade U has 2 levels but only 2 prices"},
        {"max_levels=\"3\" level_specific_pricing=\"10,20\"", "Upgrade U has 3 levels but only 2 prices"},
        {"level_specific_pricing=\"10\"", "Upgrade U has 1 levels but only 1 prices"},
        {"max_levels=\"1\" level_specific_pricing=\"10,20\"", nullptr},
        {"max_levels=\"9\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        test_support::ClearMessages();
        Load(std::string("<node id=\"U\" ") + c.attributes + "/>");
        EXPECT_EQ(Logged(2), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

TEST_F(UpgradesTest, DefinitionsAndLevelsFromTheFile) {
    actor_test::Bitmaps().bitmaps["ui/gfx/u.png"].width = 8;
    Load("<node id=\"BARE\"/>"
         "<node id=\"FULL\" help=\"Helps.\" display_format=\"%.1f pts\" increase_per_level=\"0.25\" price_per_level=\"7\" "
         "base_level=\"2\" max_levels=\"3\" display_name=\"Full\" icon=\"ui/gfx/u.png\" "
         "level_specific_pricing=\"1, 2.5,x,,4\" endless_upgrades=\"1\"/>"
         "<node help=\"no id\"/>");
    ASSERT_EQ(upgrades_.definitions.Count(), 2);
    const UpgradeDefinition* bare = upgrades_.FindDefinition("BARE");
    EXPECT_TRUE(bare->help.IsEmpty());
    EXPECT_STREQ(bare->display_format.c_str(), "+%.0f");
    EXPECT_FLOAT_EQ(bare->increase_per_level, 0.0f);
    EXPECT_FLOAT_EQ(bare->price_per_level, 0.0f);
    EXPECT_FLOAT_EQ(bare->base_value, 1.0f);
    EXPECT_EQ(bare->max_levels, 1);
    EXPECT_EQ(bare->icon, nullptr);
    EXPECT_EQ(bare->level_prices.Count(), 0);
    EXPECT_FALSE(bare->endless);

    const UpgradeDefinition* full = upgrades_.FindDefinition("FULL");
    EXPECT_STREQ(full->help.c_str(), "Helps.");
    EXPECT_STREQ(full->display_format.c_str(), "%.1f pts");
    EXPECT_FLOAT_EQ(full->base_value, 2.0f);
    EXPECT_EQ(full->max_levels, 3);
    EXPECT_NE(full->icon, nullptr);
    ASSERT_EQ(full->level_prices.Count(), 5);
    const float prices[] = {1.0f, 2.5f, 0.0f, 0.0f, 4.0f};
    for (int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(full->level_prices[i], prices[i]);
    EXPECT_TRUE(full->endless);

    // The level limit reads max_levels again with the default 5.
    EXPECT_EQ(upgrades_.GetMaxLevel("BARE"), 5);
    EXPECT_EQ(upgrades_.GetMaxLevel("FULL"), 3);
    EXPECT_EQ(upgrades_.GetBoughtLevel("FULL"), 0);
    ASSERT_EQ(upgrades_.GetUpgradeNames().Count(), 2);
    EXPECT_STREQ(upgrades_.GetUpgradeNames()[1].c_str(), "FULL");

    upgrades_.Free();
    EXPECT_EQ(actor_test::Bitmaps().bitmaps["ui/gfx/u.png"].references, 0);
    EXPECT_EQ(upgrades_.names.Count(), 0);
}

TEST_F(UpgradesTest, OnlyTheIntegerOneIsEndless) {
    struct Case {
        const char* text;
        bool endless;
    };
    for (const Case& c : {Case{"1", true}, Case{"01", true}, Case{"2", false}, Case{"true", false}, Case{"0", false},
                          Case{"", false}}) {
        Load(std::string("<node id=\"U\" endless_upgrades=\"") + c.text + "\"/>");
        EXPECT_EQ(upgrades_.FindDefinition("U")->endless, c.endless) << c.text;
    }
}

TEST_F(UpgradesTest, SkillValuesCountPlayerCharacterAndBoughtLevels) {
    Load("<node id=\"DODGE\" base_level=\"1\" increase_per_level=\"0.05\"/>");
    PlayerData player;
    player.stat_modifiers.SetKeyValueInteger("skill_increase_DODGE", 1);
    EXPECT_FLOAT_EQ(upgrades_.GetSkillValue("DODGE", nullptr), 1.0f);
    SetBought("DODGE", 2);
    EXPECT_FLOAT_EQ(upgrades_.GetSkillValue("DODGE", nullptr), 1.1f);
    EXPECT_FLOAT_EQ(upgrades_.GetSkillValue("DODGE", &player), 1.15f);
    Upgrades::Services().character_skill_level = CharacterSkill;
    EXPECT_EQ(upgrades_.GetCharacterSkillLevel("DODGE"), 2);
    EXPECT_FLOAT_EQ(upgrades_.GetSkillValue("DODGE", &player), 1.25f);
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        EXPECT_FLOAT_EQ(upgrades_.GetSkillValue(empty, &player), 1.0f);
        EXPECT_EQ(upgrades_.GetBoughtLevel(empty), 0);
        EXPECT_EQ(upgrades_.GetCharacterSkillLevel(empty), 0);
    }
}

TEST_F(UpgradesTest, ThreePriceRules) {
    Load("<node id=\"FORMULA\" price_per_level=\"100\"/>"
         "<node id=\"LISTED\" max_levels=\"3\" level_specific_pricing=\"10,20,30,40\"/>"
         "<node id=\"ENDLESS\" max_levels=\"3\" level_specific_pricing=\"10,20,30,40\" endless_upgrades=\"1\"/>");
    struct Case {
        const char* name;
        int32_t bought;
        int32_t level;
        float price;
    };
    const Case cases[] = {
        {"FORMULA", 0, 0, 50.0f},  {"FORMULA", 1, 1, 251.0f}, {"FORMULA", 2, 2, 858.0f},
        {"LISTED", 0, 0, 10.0f},   {"LISTED", 0, 2, 30.0f},   {"LISTED", 0, 3, 40.0f},
        {"ENDLESS", 0, 2, 30.0f},  {"ENDLESS", 0, 3, 56.0f},  {"ENDLESS", 0, 4, 84.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level));
        SetBought(c.name, c.bought);
        EXPECT_FLOAT_EQ(upgrades_.GetPrice(c.name, c.level), c.price);
    }
}

TEST_F(UpgradesTest, APriceLevelPastTheListTakesTheLastListedPrice) {
    Load("<node id=\"SHORT\" max_levels=\"5\" level_specific_pricing=\"10,20\"/>"
         "<node id=\"ENDLESS\" max_levels=\"3\" level_specific_pricing=\"10,20,30\" endless_upgrades=\"1\"/>"
         "<node id=\"ENDLESS_SHORT\" max_levels=\"3\" level_specific_pricing=\"10\" endless_upgrades=\"1\"/>");
    struct Case {
        const char* name;
        int32_t level;
        float price;
    };
    const Case cases[] = {
        {"SHORT", 1, 20.0f},         {"SHORT", 2, 20.0f},          {"SHORT", 40, 20.0f},
        {"ENDLESS", 2, 30.0f},       {"ENDLESS", 3, 42.0f},        {"ENDLESS", 4, 63.0f},
        {"ENDLESS_SHORT", 1, 10.0f}, {"ENDLESS_SHORT", 3, 14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level));
        EXPECT_FLOAT_EQ(upgrades_.GetPrice(c.name, c.level), c.price);
    }
}

TEST_F(UpgradesTest, AnUndefinedNameIsANeutralUpgradeLoggedOnce) {
    Load("<node id=\"HEALTH\" base_level=\"2\" price_per_level=\"10\"/>");
    test_support::ClearMessages();
    const int entries = upgrades_.bought_levels.Count();
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(upgrades_.GetSkillValue("MISSING", nullptr), 1.0f);
        EXPECT_FLOAT_EQ(upgrades_.GetPrice("MISSING", 0), 0.0f);
        EXPECT_FALSE(upgrades_.IsLevelAvailable("MISSING", 0));
        upgrades_.BuyLevel("MISSING", false);
        EXPECT_EQ(upgrades_.GetBoughtLevel("MISSING"), 0);
        EXPECT_TRUE(upgrades_.GetHelp("MISSING").IsEmpty());
        EXPECT_TRUE(upgrades_.GetDisplayName("MISSING").IsEmpty());
        EXPECT_TRUE(upgrades_.GetValueText("MISSING", 1, 0.0f).IsEmpty());
    }
    EXPECT_EQ(upgrades_.bought_levels.Count(), entries);
    EXPECT_EQ(Logged(1), std::vector<std::string>{"Upgrade MISSING is not defined; it counts as a neutral upgrade"});
    // A defined name is unaffected.
    EXPECT_FLOAT_EQ(upgrades_.GetSkillValue("HEALTH", nullptr), 2.0f);
}

TEST_F(UpgradesTest, LevelLimitAndTheEndlessRule) {
    Load("<node id=\"LIMITED\" max_levels=\"2\"/><node id=\"ENDLESS\" max_levels=\"1\" endless_upgrades=\"1\"/>");
    EXPECT_TRUE(upgrades_.IsLevelAvailable("LIMITED", 1));
    EXPECT_FALSE(upgrades_.IsLevelAvailable("LIMITED", 2));
    EXPECT_TRUE(upgrades_.IsLevelAvailable("ENDLESS", 50));
    EXPECT_FALSE(upgrades_.HasAnyBought());
    EXPECT_FALSE(upgrades_.AreAllMaxed());

    for (int i = 0; i < 4; i++) {
        upgrades_.BuyLevel("LIMITED", false);
        upgrades_.BuyLevel("ENDLESS", false);
    }
    EXPECT_EQ(upgrades_.GetBoughtLevel("LIMITED"), 2);
    EXPECT_EQ(upgrades_.GetBoughtLevel("ENDLESS"), 4);
    EXPECT_TRUE(upgrades_.HasAnyBought());
    EXPECT_TRUE(upgrades_.AreAllMaxed());

    // A new world starts every upgrade over.
    upgrades_.ResetLevels();
    EXPECT_EQ(upgrades_.GetBoughtLevel("LIMITED"), 0);
    EXPECT_FALSE(upgrades_.HasAnyBought());
}

TEST_F(UpgradesTest, AnEmptyTableIsAllMaxedAndNothingIsAffordable) {
    Load("");
    EXPECT_TRUE(upgrades_.AreAllMaxed());
    EXPECT_FALSE(upgrades_.IsAnyAffordable(1000000));
    EXPECT_FALSE(upgrades_.HasAnyBought());
    EXPECT_EQ(upgrades_.GetStatTexts(nullptr).Count(), 0);

    Load("<node id=\"A\" price_per_level=\"100\"/><node id=\"B\" level_specific_pricing=\"30,60\" max_levels=\"1\"/>");
    EXPECT_FALSE(upgrades_.IsAnyAffordable(30));
    EXPECT_TRUE(upgrades_.IsAnyAffordable(31));
}

TEST_F(UpgradesTest, Texts) {
    Load("<node id=\"DODGE\" display_name=\"Dodge\" help=\"Evade.\" base_level=\"1\" increase_per_level=\"0.05\" "
         "display_format=\"+%.0f%%\" price_per_level=\"100\"/>"
         "<node id=\"LUCK\" display_name=\"Luck\" increase_per_level=\"0.02\"/>"
         "<node id=\"ODD\" display_name=\"Odd\" display_format=\"%s and %d\" increase_per_level=\"0.5\"/>");
    EXPECT_STREQ(upgrades_.GetIncreaseText("DODGE").c_str(), "+5");
    EXPECT_STREQ(upgrades_.GetValueText("DODGE", 2, 0.0f).c_str(), "+10%");
    EXPECT_STREQ(upgrades_.GetValueText("DODGE", 2, 0.5f).c_str(), "+60%");
    EXPECT_STREQ(upgrades_.GetValueText("ODD", 1, 0.0f).c_str(), "+50");
    EXPECT_STREQ(upgrades_.GetDisplayName("DODGE").c_str(), "Dodge");
    EXPECT_STREQ(upgrades_.GetHelp("DODGE").c_str(), "Evade.");

    // The price at the bought level (50 at level 0), yellow unless above the coins.
    EXPECT_STREQ(upgrades_.GetPriceText("DODGE", 50).c_str(), "|#ffff00|50|#ffffff||img src='ui/gfx/coin.png' scale=0.5|");
    EXPECT_STREQ(upgrades_.GetPriceText("DODGE", 49).c_str(), "|#ff0000|50|#ffffff||img src='ui/gfx/coin.png' scale=0.5|");

    SetBought("DODGE", 2);
    PlayerData player;
    player.stat_modifiers.SetKeyValueInteger("skill_increase_LUCK", 1);
    const Array<String> texts = upgrades_.GetStatTexts(&player);
    ASSERT_EQ(texts.Count(), 3);
    EXPECT_STREQ(texts[0].c_str(), "|#00ff00|Dodge +10%");
    EXPECT_STREQ(texts[1].c_str(), "|#00ff00|Luck +2");
    EXPECT_STREQ(texts[2].c_str(), "|#ffffff|Odd +0");
    EXPECT_STREQ(upgrades_.GetStatTexts(nullptr)[1].c_str(), "|#ffffff|Luck +0");
    // The luck of the player's equipment adds to the upgrade's.
    ItemFile({{"CHARM", "slot=\"TRINKET\" base_luck=\"0.03\"", ""}});
    player.inventory.EquipItem(ItemDatabase::Instance().CreateItem("CHARM", 1, 1), true);
    EXPECT_STREQ(upgrades_.GetStatTexts(&player)[1].c_str(), "|#00ff00|Luck +5");
}

TEST_F(UpgradesTest, ADisplayFormatThatDoesNotPrintOneNumberIsReplaced) {
    struct Case {
        const char* format;
        bool kept;
    };
    const Case cases[] = {
        {"+%.0f", true}, {"%5.1f%%", true}, {"x%g", true}, {"%s", false}, {"%.0f %.0f", false},
        {"%d", false},   {"%n", false},     {"none", false}, {"%*f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        test_support::ClearMessages();
        Load(std::string("<node id=\"U\" display_format=\"") + c.format + "\"/>");
        EXPECT_STREQ(upgrades_.FindDefinition("U")->display_format.c_str(), c.kept ? c.format : "+%.0f");
        EXPECT_EQ(Logged(1).size(), c.kept ? 0u : 1u);
    }
}

TEST_F(UpgradesTest, CopyLevelsMakesAnEntryByEntryCopy) {
    StringIntMap source, destination;
    *source.GetOrAdd("A") = 3;
    *source.GetOrAdd("B") = 1;
    *destination.GetOrAdd("C") = 7;
    Upgrades::CopyLevels(&destination, source);
    ASSERT_EQ(destination.Count(), 2);
    EXPECT_STREQ(destination.entries[0]->name.c_str(), "A");
    EXPECT_EQ(destination.entries[0]->value, 3);
    EXPECT_STREQ(destination.entries[1]->name.c_str(), "B");
    EXPECT_EQ(destination.entries[1]->value, 1);
    EXPECT_NE(destination.entries[0], source.entries[0]);
}

TEST_F(UpgradesTest, BuyingHealthRaisesTheSavedHitPointsOfAbsentPlayers) {
    Settings("<node id=\"PLAYER_HIT_POINTS\" value=\"300\"/>");
    Load("<node id=\"HEALTH\" increase_per_level=\"0.1\" max_levels=\"2\"/>");
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("playerdata_0", "player_data", "key.FLOAT.hit_points", "250");
    Profile::SetCurrent(&profile);
    upgrades_.BuyLevel("HEALTH", false);
    EXPECT_STREQ(profile.GetValue("playerdata_0", "player_data", "key.FLOAT.hit_points"), "250");
    upgrades_.BuyLevel("HEALTH", true);
    EXPECT_STREQ(profile.GetValue("playerdata_0", "player_data", "key.FLOAT.hit_points"), "280");
    EXPECT_EQ(profile.GetValue("playerdata_1", "player_data", "key.FLOAT.hit_points"), nullptr);
    // At the limit nothing more is bought or healed.
    upgrades_.BuyLevel("HEALTH", true);
    EXPECT_EQ(upgrades_.GetBoughtLevel("HEALTH"), 2);
    EXPECT_STREQ(profile.GetValue("playerdata_0", "player_data", "key.FLOAT.hit_points"), "280");
    Profile::SetCurrent(nullptr);
}

TEST_F(UpgradesTest, TheProjectFileDefinesEverySkillTheGameAsksFor) {
    ui_test::UIServices::Files()[Upgrades::kFile] = ProjectResource(Upgrades::kFile);
    test_support::ClearMessages();
    Upgrades& game = Upgrades::Game();
    game.Load();
    for (const char* name : {"HEALTH", "ARMOR", "LUCK", "DODGE", "FIRE", "POISON", "NECROTIC", "LIGHTNING",
                             "WEAPON_DAMAGE", "SPECIAL_DAMAGE", "SKULL_DAMAGE", "BLOODBANK"}) {
        SCOPED_TRACE(name);
        const UpgradeDefinition* definition = game.FindDefinition(name);
        ASSERT_NE(definition, nullptr);
        EXPECT_FALSE(definition->display_name.IsEmpty());
        EXPECT_FALSE(ProjectResource(DataManager::GetProgramInstance().GetNodeValue(Upgrades::kFile, "upgrades", name, "icon")).empty());
        EXPECT_GT(game.GetPrice(name, 0), 0.0f);
    }
    EXPECT_TRUE(Logged(1).empty());
    EXPECT_TRUE(Logged(2).empty());
}

}  // namespace
