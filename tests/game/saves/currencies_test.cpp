// Currencies: definitions from the file, current and all-time amounts, the text form read back,
// the display texts with icons, and what each reset mode leaves.
#include "game/saves/currencies.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace {

// Bitmaps the fake graphics service knows, by name, each carrying its own name.
std::map<std::string, dr_bitmap_t>& KnownBitmaps() {
    static std::map<std::string, dr_bitmap_t> bitmaps;
    return bitmaps;
}

dr_bitmap_t* FakeGetBitmap(const char* name) {
    auto found = KnownBitmaps().find(name ? name : "");
    return found == KnownBitmaps().end() ? nullptr : &found->second;
}

float& Bloodbank() {
    static float value = 1.0f;
    return value;
}

float AnswerBloodbank() { return Bloodbank(); }

// Two currencies of the test's own and one without an icon the graphics service has.
const char* const kTestFile =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"currencies\">"
    "<node id=\"COIN\" display_name=\"Coins\" icon=\"ui/gfx/coin.png\" percentage_after_death=\"0.5\"/>"
    "<node id=\"BLOODSTONE\" display_name=\"Bloodstones\" icon=\"ui/gfx/bloodstone.png\"/>"
    "<node id=\"SHELL\" display_name=\"Shells\" icon=\"ui/gfx/missing.png\" percentage_after_death=\"0.25\"/>"
    "</array></root>";

class CurrenciesTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        KnownBitmaps().clear();
        for (const char* name : {"ui/gfx/coin.png", "ui/gfx/bloodstone.png"}) {
            dr_bitmap_t& bitmap = KnownBitmaps()[name];
            bitmap.name = const_cast<char*>(KnownBitmaps().find(name)->first.c_str());
        }
        services_.graphics->DR_Graphics_GetBitmap = FakeGetBitmap;
        Bloodbank() = 1.0f;
        game_bloodbank_ = Currencies::bloodbank_skill_value;
        Currencies::bloodbank_skill_value = AnswerBloodbank;
    }

    void TearDown() override {
        Currencies::bloodbank_skill_value = game_bloodbank_;
        GloomkinGame::Instance().level_flow.current_quest = nullptr;
        for (const char* name : {"currencies.xml", "test_currencies.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        }
        KnownBitmaps().clear();
        services_.Stop();
    }

    // The test's three currencies loaded.
    void LoadTestCurrencies() {
        ui_test::UIServices::Files()["test_currencies.xml"] = kTestFile;
        currencies_.LoadDefinitions("test_currencies.xml");
    }

    static std::vector<std::string> Names(const StringIntMap& map) {
        std::vector<std::string> names;
        for (const StringIntMap::Entry* entry : map.entries) names.push_back(entry->name.c_str());
        return names;
    }

    static std::vector<std::string> DebugPrints() {
        return test_support::Texts(test_support::MessageKind::kDebugPrint);
    }

    ui_test::UIServices services_;
    Currencies currencies_;
    float (*game_bloodbank_)() = nullptr;
};

TEST_F(CurrenciesTest, TheProjectFileDefinesCoinsAndBloodstonesWithIcons) {
    ui_test::UIServices::Files()["currencies.xml"] = ProjectResource("currencies.xml");
    currencies_.LoadDefinitions("currencies.xml");
    ASSERT_EQ(currencies_.GetDefinitionCount(), 2);
    const CurrencyDefinition* coin = currencies_.definitions[0];
    const CurrencyDefinition* bloodstone = currencies_.definitions[1];
    EXPECT_STREQ(coin->name.c_str(), "COIN");
    EXPECT_STREQ(bloodstone->name.c_str(), "BLOODSTONE");
    EXPECT_EQ(coin->icon, FakeGetBitmap("ui/gfx/coin.png"));
    EXPECT_EQ(bloodstone->icon, FakeGetBitmap("ui/gfx/bloodstone.png"));
    EXPECT_FLOAT_EQ(bloodstone->percentage_after_death, 1.0f);
    // Both have an entry with 0 in both maps, in file order.
    EXPECT_EQ(Names(currencies_.amounts), (std::vector<std::string>{"COIN", "BLOODSTONE"}));
    EXPECT_EQ(Names(currencies_.all_time_amounts), (std::vector<std::string>{"COIN", "BLOODSTONE"}));
    // Each icon is a picture of the project's own.
    for (const char* icon : {"ui/gfx/coin.png", "ui/gfx/bloodstone.png"}) {
        EXPECT_FALSE(ProjectResource(icon).empty()) << icon;
    }
}

TEST_F(CurrenciesTest, LoadingEmptiesTheAmountsAndAppendsDefinitions) {
    currencies_.SetCurrencyToValue("COIN", 40);
    currencies_.SetCurrencyToValue("OLD", 3);
    LoadTestCurrencies();
    EXPECT_EQ(currencies_.GetDefinitionCount(), 3);
    EXPECT_EQ(Names(currencies_.amounts), (std::vector<std::string>{"COIN", "BLOODSTONE", "SHELL"}));
    EXPECT_EQ(currencies_.GetCurrencyValue("COIN"), 0);
    const CurrencyDefinition* shell = currencies_.GetDefinition("SHELL");
    ASSERT_NE(shell, nullptr);
    EXPECT_STREQ(shell->display_name.c_str(), "Shells");
    EXPECT_EQ(shell->icon, nullptr);
    EXPECT_FLOAT_EQ(shell->percentage_after_death, 0.25f);

    LoadTestCurrencies();
    EXPECT_EQ(currencies_.GetDefinitionCount(), 6);
    EXPECT_EQ(currencies_.amounts.Count(), 3);

    // A file without the array leaves the maps empty.
    currencies_.SetCurrencyToValue("COIN", 5);
    currencies_.LoadDefinitions("no_such_file.xml");
    DataManager::GetProgramInstance().UnloadDatabaseByName("no_such_file.xml");
    EXPECT_EQ(currencies_.amounts.Count(), 0);
    EXPECT_EQ(currencies_.all_time_amounts.Count(), 0);
}

TEST_F(CurrenciesTest, EarningsCountForAllTimeAndSpendingDoesNot) {
    LoadTestCurrencies();
    test_support::ClearMessages();
    const struct {
        int32_t change;
        int32_t current;
        int32_t all_time;
    } steps[] = {
        {30, 30, 30},
        {-30, 0, 30},
        {0, 0, 30},
        {-5, -5, 30},
        {INT32_MAX, INT32_MAX - 5, INT32_MAX},
        {100, INT32_MAX, INT32_MAX},  // sums stop at the top of the range
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        currencies_.ChangeCurrency("COIN", step.change);
        EXPECT_EQ(currencies_.GetCurrencyValue("COIN"), step.current);
        EXPECT_EQ(currencies_.GetAllTimeCurrencyValue("COIN"), step.all_time);
    }
    EXPECT_EQ(DebugPrints().front(), "ChangeCurrency COIN with 30");

    test_support::ClearMessages();
    currencies_.SetCurrencyToValue("BLOODSTONE", 7);
    currencies_.SetAllTimeCurrencyToValue("BLOODSTONE", 70);
    EXPECT_EQ(DebugPrints(), (std::vector<std::string>{"SetCurrencyToValue BLOODSTONE to 7",
                                                       "SetAllTimeCurrencyToValue BLOODSTONE to 70"}));
    EXPECT_EQ(currencies_.GetCurrencyValue("BLOODSTONE"), 7);
    EXPECT_EQ(currencies_.GetAllTimeCurrencyValue("BLOODSTONE"), 70);

    // A name without a definition is counted all the same; reading an absent one adds it.
    currencies_.ChangeCurrency("TOKEN", 4);
    EXPECT_EQ(currencies_.GetCurrencyValue("TOKEN"), 4);
    EXPECT_EQ(currencies_.GetCurrencyValue("GEM"), 0);
    EXPECT_EQ(Names(currencies_.amounts), (std::vector<std::string>{"COIN", "BLOODSTONE", "SHELL", "TOKEN", "GEM"}));
    EXPECT_EQ(currencies_.GetCurrencyValue(nullptr), 0);
    EXPECT_EQ(currencies_.amounts.Count(), 5);
}

TEST_F(CurrenciesTest, TheTextFormRoundTripsBothMaps) {
    Currencies saved;
    saved.SetCurrencyToValue("COIN", 120);
    saved.SetCurrencyToValue("BLOODSTONE", 7);
    saved.SetAllTimeCurrencyToValue("COIN", 900);
    saved.SetAllTimeCurrencyToValue("BLOODSTONE", -3);
    test_support::ClearMessages();
    const String current = saved.GetSaveableString(Currencies::kCurrent);
    const String all_time = saved.GetSaveableString(Currencies::kAllTime);
    EXPECT_STREQ(current.c_str(), "COIN;120;BLOODSTONE;7");
    EXPECT_STREQ(all_time.c_str(), "COIN;900;BLOODSTONE;-3");
    EXPECT_STREQ(saved.GetSaveableString(5).c_str(), "COIN;120;BLOODSTONE;7");  // any other value: current
    EXPECT_EQ(DebugPrints().front(), "Currencies::GetSaveableString: COIN;120;BLOODSTONE;7");
    EXPECT_STREQ(Currencies().GetSaveableString(Currencies::kCurrent).c_str(), "");

    Currencies loaded;
    test_support::ClearMessages();
    loaded.SetCurrenciesFromString(current.c_str(), Currencies::kCurrent);
    loaded.SetCurrenciesFromString(all_time.c_str(), Currencies::kAllTime);
    EXPECT_STREQ(loaded.GetSaveableString(Currencies::kCurrent).c_str(), current.c_str());
    EXPECT_STREQ(loaded.GetSaveableString(Currencies::kAllTime).c_str(), all_time.c_str());
    EXPECT_EQ(DebugPrints()[0], "SetCurrenciesFromString set COIN to 120");
    EXPECT_EQ(DebugPrints()[1], "SetCurrenciesFromString set BLOODSTONE to 7");
}

TEST_F(CurrenciesTest, ReadingTheTextFormMovesEachNamedCurrencyToTheEnd) {
    const std::string long_name(600, 'N');
    const struct {
        const char* text;
        const char* after;
    } cases[] = {
        {nullptr, "COIN;120;BLOODSTONE;7"},
        {"", "COIN;120;BLOODSTONE;7"},
        {"COIN", "COIN;120;BLOODSTONE;7"},  // no ';': nothing
        {"COIN;5;", "BLOODSTONE;7;COIN;5"},
        {"COIN;5", "BLOODSTONE;7;COIN;5"},
        {"COIN;", "BLOODSTONE;7;COIN;0"},
        {"COIN;lots", "BLOODSTONE;7;COIN;0"},
        {"COIN;12abc;BLOODSTONE", "COIN;12;BLOODSTONE;0"},
        {"GEM;3;COIN;-4", "BLOODSTONE;7;GEM;3;COIN;-4"},
        {"COIN;99999999999", "BLOODSTONE;7;COIN;2147483647"},
        {"COIN;1;COIN;2", "BLOODSTONE;7;COIN;2"},
        {";4", "COIN;120;BLOODSTONE;7;;4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        Currencies currencies;
        currencies.SetCurrencyToValue("COIN", 120);
        currencies.SetCurrencyToValue("BLOODSTONE", 7);
        currencies.SetAllTimeCurrencyToValue("COIN", 500);
        currencies.SetCurrenciesFromString(c.text, Currencies::kCurrent);
        EXPECT_STREQ(currencies.GetSaveableString(Currencies::kCurrent).c_str(), c.after);
        // The other map is not touched.
        EXPECT_STREQ(currencies.GetSaveableString(Currencies::kAllTime).c_str(), "COIN;500");
    }

    // A field keeps at most 511 characters.
    Currencies currencies;
    currencies.SetCurrenciesFromString((long_name + ";8").c_str(), Currencies::kAllTime);
    ASSERT_EQ(currencies.all_time_amounts.Count(), 1);
    EXPECT_EQ(std::string(currencies.all_time_amounts.entries[0]->name.c_str()), long_name.substr(0, 511));
    EXPECT_EQ(currencies.all_time_amounts.entries[0]->value, 8);
}

TEST_F(CurrenciesTest, DisplayTextsWithAndWithoutTheIcon) {
    LoadTestCurrencies();
    const struct {
        const char* name;
        int32_t amount;
        bool with_icon;
        int32_t extra;
        const char* text;
    } cases[] = {
        {"COIN", 999, false, 0, "999"},
        {"COIN", 999, true, 0, "999|img src='ui/gfx/coin.png' valign='center' scale=0.4|"},
        {"COIN", 1000, true, 0, "1.0k|img src='ui/gfx/coin.png' valign='center' scale=0.4|"},
        {"COIN", 1250, true, 0, "1.2k|img src='ui/gfx/coin.png' valign='center' scale=0.4|"},
        {"COIN", 1234, true, 0, "1.2k|img src='ui/gfx/coin.png' valign='center' scale=0.4|"},
        {"COIN", 1200, false, 34, "1234"},
        {"COIN", 990, true, 10, "1.0k|img src='ui/gfx/coin.png' valign='center' scale=0.4|"},
        {"BLOODSTONE", 2000000, true, 0, "2000.0k|img src='ui/gfx/bloodstone.png' valign='center' scale=0.4|"},
        {"BLOODSTONE", INT32_MAX, false, 1, "2147483648"},
        {"SHELL", 5, false, 0, "error"},  // no icon
        {"TOKEN", 5, true, 0, "error"},   // no definition
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        currencies_.SetCurrencyToValue(c.name, c.amount);
        EXPECT_STREQ(currencies_.GetCurrencyText(c.name, c.with_icon, c.extra).c_str(), c.text);
    }

    UICompTextbox textbox;
    textbox.localize = false;
    const struct {
        const char* name;
        bool with_icon;
        const char* text;
    } boxes[] = {
        {"COIN", false, "1234"},
        {"COIN", true, "1234|img src='ui/gfx/coin.png' valign='center' scale=0.5|"},
        {"SHELL", true, "error"},
        {"TOKEN", false, "error"},
    };
    currencies_.SetCurrencyToValue("COIN", 1234);
    for (const auto& c : boxes) {
        SCOPED_TRACE(c.text);
        currencies_.SetCurrencyText(c.name, &textbox, c.with_icon);
        EXPECT_STREQ(textbox.text.c_str(), c.text);
    }
}

TEST_F(CurrenciesTest, EachResetModeLeavesItsShare) {
    Quest endless;
    endless.forced_feature = "ENDLESS_CHALLENGE";
    Quest ordinary;
    const struct {
        const char* what;
        int32_t mode;
        float bloodbank;
        const Quest* playing;
        int32_t coins, bloodstones, shells;
        std::vector<std::string> names;
    } cases[] = {
        {"full", Currencies::kResetFull, 1.5f, nullptr, 0, 0, 0, {"COIN", "BLOODSTONE", "SHELL"}},
        {"unknown mode: full", 7, 1.5f, nullptr, 0, 0, 0, {"COIN", "BLOODSTONE", "SHELL"}},
        {"new game", Currencies::kResetNewGame, 1.5f, nullptr, 15, 0, 10, {"TOKEN", "SHELL", "BLOODSTONE", "COIN"}},
        {"death, bloodbank 1.5", Currencies::kResetAfterDeath, 1.5f, nullptr, 8, 5, 3,
         {"TOKEN", "SHELL", "BLOODSTONE", "COIN"}},
        {"death, bloodbank 1.0", Currencies::kResetAfterDeath, 1.0f, &ordinary, 8, 10, 3,
         {"TOKEN", "SHELL", "BLOODSTONE", "COIN"}},
        {"death, bloodbank 0.5", Currencies::kResetAfterDeath, 0.5f, nullptr, 8, 10, 3,
         {"TOKEN", "SHELL", "BLOODSTONE", "COIN"}},
        {"death in an endless challenge", Currencies::kResetAfterDeath, 1.5f, &endless, 8, 10, 3,
         {"TOKEN", "SHELL", "BLOODSTONE", "COIN"}},
        {"death, bloodbank 1.75", Currencies::kResetAfterDeath, 1.75f, nullptr, 8, 8, 3,
         {"TOKEN", "SHELL", "BLOODSTONE", "COIN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Currencies currencies;
        ui_test::UIServices::Files()["test_currencies.xml"] = kTestFile;
        currencies.LoadDefinitions("test_currencies.xml");
        // Amounts in another order than the definitions, and one currency without a definition.
        currencies.amounts.Clear();
        currencies.SetCurrenciesFromString("TOKEN;4;SHELL;10;BLOODSTONE;10;COIN;15", Currencies::kCurrent);
        currencies.SetCurrenciesFromString("COIN;100;BLOODSTONE;50;SHELL;20", Currencies::kAllTime);
        Bloodbank() = c.bloodbank;
        GloomkinGame::Instance().level_flow.current_quest = const_cast<Quest*>(c.playing);
        currencies.Reset(c.mode);
        EXPECT_EQ(Names(currencies.amounts), c.names);
        EXPECT_EQ(currencies.GetCurrencyValue("COIN"), c.coins);
        EXPECT_EQ(currencies.GetCurrencyValue("BLOODSTONE"), c.bloodstones);
        EXPECT_EQ(currencies.GetCurrencyValue("SHELL"), c.shells);
        const bool full = c.mode != Currencies::kResetNewGame && c.mode != Currencies::kResetAfterDeath;
        EXPECT_STREQ(currencies.GetSaveableString(Currencies::kAllTime).c_str(),
                     full ? "COIN;0;BLOODSTONE;0;SHELL;0" : "COIN;100;BLOODSTONE;50;SHELL;20");
        if (!full) {
            EXPECT_EQ(currencies.GetCurrencyValue("TOKEN"), 4);
        }
    }
}

TEST_F(CurrenciesTest, ADeathTakesItsShareOnceWhenTheDefinitionsWereLoadedTwice) {
    LoadTestCurrencies();
    LoadTestCurrencies();
    currencies_.SetCurrencyToValue("COIN", 16);
    currencies_.Reset(Currencies::kResetAfterDeath);
    EXPECT_EQ(currencies_.GetCurrencyValue("COIN"), 8);
    // Without the upgrade's value a death keeps the bloodstones.
    Currencies::bloodbank_skill_value = nullptr;
    currencies_.SetCurrencyToValue("BLOODSTONE", 9);
    currencies_.Reset(Currencies::kResetAfterDeath);
    EXPECT_EQ(currencies_.GetCurrencyValue("BLOODSTONE"), 9);
}

}  // namespace
