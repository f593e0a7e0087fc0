// The statistics screen on its own UI file with a real world state, profile and perk types: the
// statistics' rounding and grouping, the coin total under GS_COINS_LIFETIME, the children that
// keep their texts, the four counters and closing with the back action.
#include "game/screens/screen_stats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

// Three perk types of slot GLOBAL (one only for high difficulties) and a trinket type.
const char kAffixTypes[] =
    "<root>"
    "<array id=\"P1\"><node id=\"info\" slot=\"GLOBAL\"/></array>"
    "<array id=\"P2\"><node id=\"info\" slot=\"GLOBAL\"/></array>"
    "<array id=\"P3\"><node id=\"info\" slot=\"GLOBAL\" difficulty_level_min=\"9\"/></array>"
    "<array id=\"T1\"><node id=\"info\" slot=\"TRINKET\"/></array>"
    "</root>";

// A UI file whose "stats" holds two shown statistics, one the screen leaves alone, a name no
// statistic has and an unnamed child; the counters are left out.
const char kOwnStatsFile[] =
    "<root><array id=\"COMPONENTS\">"
    "<node name=\"stats\" type=\"MARKER\" inherit=\"DefaultMarker\"/>"
    "<node name=\"GS_ENEMIES_KILLED\" type=\"TEXTBOX\" inherit=\"DefaultTextbox\" parent=\"stats\" "
    "localize=\"false\" textbox.text=\"ui\"/>"
    "<node name=\"GS_DEATHS\" type=\"TEXTBOX\" inherit=\"DefaultTextbox\" parent=\"stats\" localize=\"false\" "
    "textbox.text=\"ui\"/>"
    "<node name=\"GS_COINS\" type=\"TEXTBOX\" inherit=\"DefaultTextbox\" parent=\"stats\" localize=\"false\" "
    "textbox.text=\"ui\"/>"
    "<node name=\"label\" type=\"TEXTBOX\" inherit=\"DefaultTextbox\" parent=\"stats\" localize=\"false\" "
    "textbox.text=\"ui\"/>"
    "<node name=\"GS_BLOODSTONES\" type=\"TEXTBOX\" inherit=\"DefaultTextbox\" localize=\"false\" "
    "textbox.text=\"ui\"/>"
    "</array></root>";

class StatsScreenTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Stats"});
        Profile::SetCurrent(&profile_);
        world_.emplace();
        GloomkinGame& game = GloomkinGame::Instance();
        saved_stats_ = game.stats;
        game.stats = &stats_;
        saved_services_ = game.services;
        // The statistics module finds used perks by id through the game's item services.
        game.services.find_perk = [](const char* id) -> const AffixType* {
            return ItemDatabase::Instance().GetAffixType(id);
        };
        saved_separator_ = LocalizationManager::Instance().thousands_separator;
        DataManager& data = DataManager::GetProgramInstance();
        for (const char* file : {AffixType::kFile, "ui/Stats.xml"}) data.UnloadDatabaseByName(file);
        ui_test::UIServices::Files()[AffixType::kFile] = kAffixTypes;
        ItemDatabase::Instance().LoadAffixTypes();
    }

    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        stats_.ForgetTypes();
        GloomkinGame::Instance().stats = saved_stats_;
        GloomkinGame::Instance().services = saved_services_;
        LocalizationManager::Instance().thousands_separator = saved_separator_;
        world_.reset();
        Profile::SetCurrent(nullptr);
        ItemDatabase::Instance().Free();
        for (const char* file : {AffixType::kFile, "ui/Stats.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
        }
        ui_test::UIServices::Files().erase(AffixType::kFile);
        GameScreenTest::TearDown();
    }

    GameStats& WorldStats() { return (*world_)->world_stats; }

    void Enter() {
        if (!screen_.preloaded) {
            ASSERT_TRUE(Screen::Preload(&screen_));
        }
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }

    std::string Text(const char* name) {
        UICompTextbox* box = screen_.GetComp<UICompTextbox>(name);
        EXPECT_NE(box, nullptr) << name;
        return box ? box->text.c_str() : "";
    }

    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    std::optional<ScopedWorldState> world_;
    GloomkinModuleStats stats_;
    GloomkinModuleStats* saved_stats_ = nullptr;
    GloomkinGameServices saved_services_;
    char saved_separator_ = ',';
    ScreenStats screen_;
};

TEST_F(StatsScreenTest, StatisticsAreRoundedHalfAwayFromZeroAndGroupedInTheLanguage) {
    const struct {
        char separator;
        float damage;
        int32_t kills;
        int32_t coins, coins_lifetime;
        const char *damage_text, *kills_text, *coins_text;
    } cases[] = {
        {',', 10.5f, 1234567, 5000, 7, "11", "1,234,567", "5,000"},
        {',', 10.49f, 999, 0, 123456, "10", "999", "0"},
        {',', -2.5f, -1234, 1000000, 0, "-3", "-1,234", "1,000,000"},
        {'.', 1234.5f, 1234567, 12345, 1, "1.235", "1.234.567", "12.345"},
        {0, 999999.5f, 1234567, 1000, 1, "1000000", "1234567", "1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kills_text);
        LocalizationManager::Instance().thousands_separator = c.separator;
        WorldStats().damage_dealt = c.damage;
        WorldStats().enemies_killed = c.kills;
        // The coins shown are the statistics' coin total, not their lifetime counter.
        WorldStats().coins = c.coins;
        WorldStats().coins_lifetime = c.coins_lifetime;
        WorldStats().bloodstones = 4321;
        Enter();
        EXPECT_EQ(Text("GS_DAMAGE_DEALT"), c.damage_text);
        EXPECT_EQ(Text("GS_ENEMIES_KILLED"), c.kills_text);
        EXPECT_EQ(Text("GS_COINS_LIFETIME"), c.coins_text);
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
    }
}

TEST_F(StatsScreenTest, OnlyNamedChildrenOfStatsThatAreShownStatisticsChange) {
    ui_test::UIServices::Files()["ui/Stats.xml"] = kOwnStatsFile;
    WorldStats().enemies_killed = 1500;
    WorldStats().deaths = 9;
    WorldStats().coins = 70;
    WorldStats().bloodstones = 12;
    Enter();
    EXPECT_EQ(Text("GS_ENEMIES_KILLED"), "1,500");
    for (const char* kept : {"GS_DEATHS", "GS_COINS", "label", "GS_BLOODSTONES"}) EXPECT_EQ(Text(kept), "ui") << kept;
}

TEST_F(StatsScreenTest, TheCountersComeFromTheWorldTheProfileAndTheUsedPerks) {
    (*world_)->data.quests_completed = 1234;
    profile_.SetStat(GloomkinModuleStats::kDeflectedKillsStat, 56789);
    profile_.SetStat(GloomkinModuleStats::kTrapKillsStat, 7);
    Enter();
    EXPECT_EQ(Text("QUESTS_COMPLETED"), "1,234");
    EXPECT_EQ(Text("DEFLECT_KILLS"), "56,789");
    EXPECT_EQ(Text("TRAPPER"), "7");
    // A new profile has tried none of the three GLOBAL perk types (of any difficulty).
    EXPECT_EQ(Text("PERKS_TRIED"), "0/3");
    ScreenManager::Instance().PopAllScreens(false);
    Frames(1);
    stats_.AddUsedPerkByName("P1");
    stats_.AddUsedPerkByName("P3");
    Enter();
    EXPECT_EQ(Text("PERKS_TRIED"), "2/3");
}

TEST_F(StatsScreenTest, TheBackActionClosesTheScreenWithItsFade) {
    Enter();
    ASSERT_EQ(StackNames(), std::vector<std::string>{"Stats"});
    screen_.OnBackAction();
    EXPECT_TRUE(screen_.leaving);
    Frames(40);
    EXPECT_EQ(StackNames(), std::vector<std::string>{});
    EXPECT_FALSE(screen_.OnClick(screen_.GetComp("close")));
}

}  // namespace
}  // namespace game_screens_test
