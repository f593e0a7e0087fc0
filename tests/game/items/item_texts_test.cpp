// Item prices, sell values, tooltip placeholders and the affix list text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/items/items_fixture.h"

namespace {

using items_test::ItemsTest;

class ItemTextsTest : public ItemsTest {
protected:
    ItemDatabase& db = ItemDatabase::Instance();

    GXItem* Item(const char* type, const std::vector<std::pair<std::string, int32_t>>& affixes) {
        GXItem* item = db.CreateItem(type, 1, 1);
        for (const auto& affix : affixes) item->AddAffix(db.CreateAffix(affix.first.c_str(), affix.second, 1));
        return item;
    }
};

TEST_F(ItemTextsTest, PriceAddsPerAffixAndSellValueIsAFifth) {
    AffixFile({{"L", "slot=\"WEAPON\""}, {"N", "slot=\"WEAPON\" no_leveling=\"1\""}});
    ItemFile({{"P100", "base_price=\"100\"", ""}, {"P7", "base_price=\"7\"", ""}, {"P4", "base_price=\"4\"", ""}});
    struct Row {
        const char* type;
        std::vector<std::pair<std::string, int32_t>> affixes;
        int32_t price, sell;
    } rows[] = {
        {"P100", {{"L", 1}, {"L", 1}}, 540, 108},
        {"P100", {{"L", 3}}, 100 + 352, 90},
        {"P100", {{"L", 2}}, 100 + 286, 77},
        {"P100", {{"N", 9}}, 100 + 220, 64},
        {"P7", {}, 7, 1},
        {"P4", {}, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.price));
        GXItem* item = Item(row.type, row.affixes);
        // The rarity does not change the price.
        for (GXItemAffix* affix : item->affixes) affix->rarity = 4;
        EXPECT_EQ(item->GetPrice(), row.price);
        EXPECT_EQ(item->GetSellValue(), row.sell);
        delete item;
    }
}

TEST_F(ItemTextsTest, TooltipFillsArmourHealthAndStatPlaceholders) {
    Settings("<node id=\"DEFAULT_PLAYER_MODIFIERS\"/>");
    AffixFile({{"ARM", "slot=\"TORSO\" base_armor=\"2\" base_hp=\"3\""}, {"NONE", "slot=\"TORSO\""}});
    ItemFile({{"VEST",
               "slot=\"TORSO\" base_armor=\"8\" armor_per_level=\"2\" base_hp_add=\"5\" base_luck=\"0.05\" "
               "base_dash_recharge_speed=\"1.2\" base_move_speed_mul=\"0.1\" "
               "description=\"A {add_armor}/{add_armor} H {add_health} D {dash_recharge_speed} M {move_speed_mul} "
               "L {luck} {primary_dps}\"",
               ""}});
    struct Row {
        std::vector<std::pair<std::string, int32_t>> affixes;
        const char* text;
    } rows[] = {
        {{}, "A 8/8 H 5 D 120%% M 10%% L 5%% {primary_dps}"},
        {{{"NONE", 1}}, "A 8/8 H 5 D 120%% M 10%% L 5%% {primary_dps}"},
        {{{"ARM", 1}, {"NONE", 1}}, "A 8 (+2)/8 (+2) H 5 (+3) D 120%% M 10%% L 5%% {primary_dps}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        GXItem* item = Item("VEST", row.affixes);
        EXPECT_STREQ(item->GetTooltipText().c_str(), row.text);
        delete item;
    }
}

TEST_F(ItemTextsTest, AffixListHasOneLinePerAffix) {
    actor_test::Bitmaps().bitmaps["ui/gfx/glow.png"].width = 8;
    AffixFile({{"ICON", "slot=\"TRINKET\" icon=\"ui/gfx/glow.png\" description=\"Glows {armor}\" base_armor=\"2\""},
               {"PLAIN", "slot=\"WEAPON\" description=\"Plain\""}});
    ItemFile({{"T", "", ""}});
    GXItem* item = Item("T", {{"ICON", 1}, {"PLAIN", 1}});
    EXPECT_STREQ(item->GetAffixListText(false).c_str(), "* Glows 2\n* Plain");
    EXPECT_STREQ(item->GetAffixListText(true).c_str(), "|img src='ui/gfx/glow.png' scale=0.1| Glows 2\nPlain");
    delete item;
    GXItem* bare = Item("T", {});
    EXPECT_STREQ(bare->GetAffixListText(true).c_str(), "");
    delete bare;
}

}  // namespace
