// The run's results on the death screen's UI (the summary's signs and icons, the statistics
// table's rows by player count, cups only for a strict best, one table after a rebuild) and the
// item info tooltip (its name prefixes, hovering from one component to the next, a fading
// overlay brought back instead of stacked twice).
#include "game/screens/run_results.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "framework/actors/actor_combat.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/gx_item.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/game_stats.h"
#include "game/screens/screen_death.h"
#include "game/screens/screen_item_info.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

const char kCup[] = "|#ffffff||img src='ui/gfx/cup.png' scale=0.5 valign='center'|";

class RunResultsTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Fail"});
        ASSERT_TRUE(Screen::Preload(&death_));
        saved_player_count_ = GloomkinGame::Instance().players.count;
    }

    void TearDown() override {
        GloomkinGame::Instance().players.count = saved_player_count_;
        ScreenManager::Instance().DeletePendingComponents();
        GameScreenTest::TearDown();
    }

    std::string Text(const char* name) {
        UIComp* comp = Comp(&death_, name);
        return comp ? static_cast<UICompTextbox*>(comp)->text.c_str() : "(missing)";
    }

    // "column: cell cell ...; column: ..." over the container's children; a label cell reads
    // "name=text", a value cell its number with "*" for the cup.
    static std::string Table(UIComp* container) {
        std::string table;
        for (UIComp* column : container->children) {
            table += (table.empty() ? "" : "; ") + std::string(column->name.c_str()) + ":";
            for (UIComp* cell : column->children) {
                std::string text = static_cast<UICompTextbox*>(cell)->text.c_str();
                const size_t cup = text.find(kCup);
                if (cup != std::string::npos) text = text.substr(0, cup) + "*";
                if (strcmp(column->name.c_str(), "fields") == 0) text = std::string(cell->name.c_str()) + "=" + text;
                table += " " + text;
            }
        }
        return table;
    }

    ScreenDeath death_;
    int32_t saved_player_count_ = 1;
};

TEST_F(RunResultsTest, TheSummaryShowsTimeAndWhatTheRunsEndChangedWithTheirSignsAndIcons) {
    struct Case {
        const char* name;
        int32_t mode, value;
        double seconds;
        int32_t coins, reference_coins, bloodstones, reference_bloodstones;
        const char* time;
        const char* bloodstones_text;  // "keep": left as it was
        const char* coins_text;
    } cases[] = {
        {"death with a penalty", 0, 0, 65.9999, 40, 100, 5, 5, "01:05", "0|img src='ui/gfx/bloodstone.png' scale=0.5|",
         "-60|img src='ui/gfx/coin.png' scale=0.5|"},
        {"success with carried coins", 0, 0, 3725.5, 130, 100, 17, 5, "01:02:05",
         "+12|img src='ui/gfx/bloodstone.png' scale=0.5|", "+30|img src='ui/gfx/coin.png' scale=0.5|"},
        {"endless score", 1, 12, 0.0, 0, 0, 9, 1, "00:00", "12|img src='ui/gfx/skull.png' scale=0.5|",
         "0|img src='ui/gfx/coin.png' scale=0.5|"},
        {"another mode", 2, 12, 59.0, 1, 0, 9, 1, "00:59", "keep", "+1|img src='ui/gfx/coin.png' scale=0.5|"},
    };
    ScopedWorldState world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->last_run_stats.time_spent = c.seconds;
        world->currencies.SetCurrencyToValue("COIN", c.coins);
        world->run_end_currencies.SetCurrencyToValue("COIN", c.reference_coins);
        world->currencies.SetCurrencyToValue("BLOODSTONE", c.bloodstones);
        world->run_end_currencies.SetCurrencyToValue("BLOODSTONE", c.reference_bloodstones);
        static_cast<UICompTextbox*>(Comp(&death_, "disp_bloodstones"))->SetText("before");
        RunResults::ShowSummary(&death_, Array<GameStats*>(), c.mode, c.value);
        EXPECT_EQ(std::string(c.time) + "|img src='ui/gfx/clock.png' scale=0.5|", Text("disp_time"));
        EXPECT_EQ(strcmp(c.bloodstones_text, "keep") == 0 ? "before" : c.bloodstones_text, Text("disp_bloodstones"));
        EXPECT_EQ(c.coins_text, Text("disp_coins"));
    }
}

TEST_F(RunResultsTest, TheTableHasRowsByPlayerCountAndCupsOnlyForAStrictBest) {
    struct Player {
        int32_t coins, kills, deaths;
    };
    struct Case {
        const char* name;
        int32_t slots;
        std::vector<const Player*> players;  // null: a null entry
        const char* table;
    };
    const Player rich = {30, 4, 0}, poor = {10, 4, 2}, other = {20, 1, 1};
    const Case cases[] = {
        {"one player: five rows, never a cup", 1, {&rich},
         "fields: coins=Coins damage=Damage Out damage_in=Damage In enemies=Kills healing=Healing; "
         "player_0: 30 0 0 4 0"},
        {"tied kills: no cup in that row", 2, {&rich, &poor},
         "fields: coins=Coins damage=Damage Out damage_in=Damage In enemies=Kills healing=Healing deaths=Deaths "
         "revives=Revives; player_0: 30* 0 0 4 0 0 0; player_1: 10 0 0 4 0 2* 0"},
        {"two slots, one player: no cup without a rival", 2, {&rich, nullptr},
         "fields: coins=Coins damage=Damage Out damage_in=Damage In enemies=Kills healing=Healing deaths=Deaths "
         "revives=Revives; player_0: 30 0 0 4 0 0 0"},
        {"a null entry is skipped", 3, {&rich, nullptr, &other},
         "fields: coins=Coins damage=Damage Out damage_in=Damage In enemies=Kills healing=Healing deaths=Deaths "
         "revives=Revives; player_0: 30* 0 0 4* 0 0 0; player_2: 20 0 0 1 0 1* 0"},
    };
    UIComp* container = Comp(&death_, "aligner");
    ASSERT_NE(container, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GloomkinGame::Instance().players.count = c.slots;
        std::vector<GameStats> stats(c.players.size());
        Array<GameStats*> list;
        for (size_t i = 0; i < c.players.size(); i++) {
            stats[i].player_index = static_cast<int32_t>(i);
            if (c.players[i]) {
                stats[i].coins = c.players[i]->coins;
                stats[i].enemies_killed = c.players[i]->kills;
                stats[i].deaths = c.players[i]->deaths;
            }
            list.Add(c.players[i] ? &stats[i] : nullptr);
        }
        RunResults::BuildStatsTable(&death_, container, list);
        EXPECT_EQ(c.table, Table(container));
        // Each player's values are in that player's colour.
        UIComp* last = container->children[container->children.Count() - 1];
        float rgba[4];
        int32_t last_player = static_cast<int32_t>(c.players.size()) - 1;
        while (!c.players[last_player]) last_player--;
        GetPlayerColor(last_player, rgba);
        const float* shown = last->children[0]->color;
        EXPECT_EQ(std::vector<float>(rgba, rgba + 4), std::vector<float>(shown, shown + 4));
    }
}

TEST_F(RunResultsTest, BuildingAgainLeavesOneTable) {
    GloomkinGame::Instance().players.count = 2;
    GameStats first, second;
    second.player_index = 1;
    UIComp* container = Comp(&death_, "aligner");
    ASSERT_NE(container, nullptr);
    Array<GameStats*> two;
    two.Add(&first);
    two.Add(&second);
    Array<GameStats*> one;
    one.Add(&first);
    RunResults::BuildStatsTable(&death_, container, two);
    RunResults::BuildStatsTable(&death_, container, one);
    EXPECT_EQ("fields: coins=Coins damage=Damage Out damage_in=Damage In enemies=Kills healing=Healing deaths=Deaths "
              "revives=Revives; player_0: 0 0 0 0 0 0 0",
              Table(container));
    EXPECT_EQ(nullptr, death_.GetComp("player_1"));
    // The death screen builds its table through the same service.
    ScreenManager::Instance().SendScreenMessage(&death_, "get_stats", "");
    EXPECT_EQ(1, container->children.Count());
    EXPECT_EQ("fields", std::string(container->children[0]->name.c_str()));
}

class ItemInfoTooltipTest : public GameScreenTest {
protected:
    void SetUp() override { StartScreens({"ItemInfo"}); }

    // A component of a screen the pointer may hover.
    static void Name(UIComp* comp, const char* name, float x, float y) {
        comp->name = name;
        comp->UpdateNameHash();
        comp->position_x = x;
        comp->position_y = y;
    }

    static int OverlayCount(const Screen* screen) {
        int count = 0;
        const Array<Screen*>& overlays = ScreenManager::Instance().overlay_stack;
        for (int i = 0; i < overlays.Count(); i++) count += overlays[i] == screen;
        return count;
    }
};

TEST_F(ItemInfoTooltipTest, EachShowAnswersOnlyItsPrefix) {
    enum Kind { kDetails, kItem, kAffix, kType };
    struct Case {
        Kind kind;
        const char* comp_name;
        bool shown;
        const char* pointer;
    } cases[] = {
        {kDetails, "details_2", true, "item"},   {kDetails, "item_2", false, ""},
        {kItem, "item_2", true, "item"},         {kItem, "items", true, "item"},
        {kItem, "details_2", false, ""},         {kItem, "Item_2", false, ""},
        {kAffix, "item_0", true, "affix"},       {kAffix, "perk_0", false, ""},
        {kType, "perk_0", true, "affix_type"},   {kType, "", true, "affix_type"},
    };
    StubScreen* item_info = Stub("ItemInfo");
    int dummy = 0;
    // The tooltip only passes what it shows on.
    GXItem* item = reinterpret_cast<GXItem*>(&dummy);
    GXItemAffix* affix = reinterpret_cast<GXItemAffix*>(&dummy);
    AffixType* type = reinterpret_cast<AffixType*>(&dummy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comp_name);
        UIComp comp;
        Name(&comp, c.comp_name, 0.5f, 0.5f);
        UIComp* slot = nullptr;
        item_info->pointers.clear();
        item_info->messages.clear();
        bool shown = false;
        switch (c.kind) {
            case kDetails: shown = ItemInfoTooltip::ShowItemDetails(&comp, &slot, item); break;
            case kItem: shown = ItemInfoTooltip::ShowItem(&comp, &slot, item); break;
            case kAffix: shown = ItemInfoTooltip::ShowAffix(&comp, &slot, affix); break;
            case kType: shown = ItemInfoTooltip::ShowAffixType(&comp, &slot, type); break;
        }
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.shown ? &comp : nullptr, slot);
        EXPECT_EQ(c.shown ? 1 : 0, OverlayCount(item_info));
        if (c.shown) {
            EXPECT_EQ((std::vector<std::string>{c.pointer, "source_screen"}), item_info->pointers);
            EXPECT_EQ(std::vector<std::string>{"disable_interactions="}, item_info->messages);
        } else {
            EXPECT_TRUE(item_info->pointers.empty());
        }
        if (c.shown) ScreenManager::Instance().PopScreen(item_info, false);
        Frames(1);
        ASSERT_EQ(0, OverlayCount(item_info));
    }
}

TEST_F(ItemInfoTooltipTest, HoveringAThenBThenLeavingAKeepsTheOverlayOnB) {
    ScreenItemInfo item_info;
    ASSERT_TRUE(Screen::Preload(&item_info));
    UIComp* marker = Comp(&item_info, "info_marker");
    ASSERT_NE(marker, nullptr);
    UIComp a, b;
    Name(&a, "item_0", 0.25f, 0.5f);
    Name(&b, "item_1", 0.75f, 0.25f);
    // The overlay reads the items it shows (their affix count sizes its panel).
    GXItem item_a, item_b;
    UIComp* slot = nullptr;
    ASSERT_TRUE(ItemInfoTooltip::ShowItem(&a, &slot, &item_a));
    ASSERT_TRUE(ItemInfoTooltip::ShowItem(&b, &slot, &item_b));
    ItemInfoTooltip::Hide(&a, &slot);
    Frames(1);
    EXPECT_EQ(&b, slot);
    EXPECT_EQ(1, OverlayCount(&item_info));
    EXPECT_FALSE(item_info.leaving);
    // The overlay shows B's item at B's place.
    EXPECT_EQ(&item_b, item_info.item);
    // The marker is at B, moved only by the overlay's edge offsets (fractions of the screen).
    float x = 0.0f, y = 0.0f, mx = 0.0f, my = 0.0f;
    b.GetScreenPosition(&x, &y);
    marker->GetScreenPosition(&mx, &my);
    const ScreenManager& sm = ScreenManager::Instance();
    EXPECT_FLOAT_EQ(x + marker->position_offset_x * sm.virtual_width, mx);
    EXPECT_FLOAT_EQ(y + marker->position_offset_y * sm.virtual_height, my);
    // Leaving B lets it fade out; the slot keeps B.
    ItemInfoTooltip::Hide(&b, &slot);
    EXPECT_TRUE(item_info.leaving);
    EXPECT_EQ(&b, slot);
}

TEST_F(ItemInfoTooltipTest, AFadingOverlayIsBroughtBackNotStackedTwice) {
    ScreenItemInfo item_info;
    ASSERT_TRUE(Screen::Preload(&item_info));
    UIComp a, b;
    Name(&a, "perk_0", 0.25f, 0.5f);
    Name(&b, "perk_1", 0.75f, 0.5f);
    int type = 0;
    UIComp* slot = nullptr;
    ItemInfoTooltip::ShowAffixType(&a, &slot, reinterpret_cast<AffixType*>(&type));
    Frames(40);
    ItemInfoTooltip::Hide(&a, &slot);
    Frames(2);
    ASSERT_EQ(1, OverlayCount(&item_info));
    ASSERT_LT(item_info.transition_phase, 1.0f);
    test_support::ClearMessages();
    ItemInfoTooltip::ShowAffixType(&b, &slot, reinterpret_cast<AffixType*>(&type));
    Frames(40);
    EXPECT_EQ(1, OverlayCount(&item_info));
    EXPECT_FALSE(item_info.leaving);
    EXPECT_FLOAT_EQ(1.0f, item_info.transition_phase);
    EXPECT_FALSE(Recorded(test_support::MessageKind::kPopup, "ScreenManager::AddOverlayScreen"));
    // Once it has faded out for good it is gone.
    ItemInfoTooltip::Hide(&b, &slot);
    Frames(40);
    EXPECT_EQ(0, OverlayCount(&item_info));
}

}  // namespace
}  // namespace game_screens_test
