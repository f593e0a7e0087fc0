// The item stash: one copy per uid and none of trinkets or plain body parts, its saved array,
// and the uid upgrade of older saves.
#include "game/saves/item_stash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/saves/inventory.h"
#include "tests/game/items/items_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

class ItemStashTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        profile_.database = &database_;
        Profile::SetCurrent(&profile_);
        AffixFile({{"SHARP", "slot=\"WEAPON\""}, {"LUCKY", "slot=\"TRINKET\""}});
        ItemFile({{"SWORD", "slot=\"WEAPON\"", ""},
                  {"FIST", "slot=\"WEAPON\" body_part=\"1\"", ""},
                  {"VEST", "slot=\"TORSO\"", ""},
                  {"TRINKET", "slot=\"TRINKET\"", ""}});
    }
    void TearDown() override {
        stash.Clear();
        Profile::SetCurrent(nullptr);
        ItemsTest::TearDown();
    }

    GXItem* Item(const char* type, int32_t uid, const std::vector<const char*>& affixes = {}) {
        GXItem* item = db.CreateItem(type, 1, uid);
        for (const char* id : affixes) item->AddAffix(db.CreateAffix(id, 1, 1));
        return item;
    }
    // "type:uid" of every entry, in order.
    std::string Entries() const {
        std::string text;
        for (int i = 0; i < stash.Count(); i++) {
            const GXItem* item = stash.GetItemAt(i);
            text += std::string(item->item_type->id.c_str()) + ":" + std::to_string(item->uid) + " ";
        }
        return text;
    }
    // A node of the profile array holding an item of the type and level, with the uid when
    // it is 0 or more.
    void SavedItem(const char* array, const char* node, const char* type, int level, int uid) {
        profile_.SetValue(array, node, "key.STRING.type", type);
        profile_.SetValueFormat(array, node, "key.INTEGER.level", "%d", level);
        profile_.SetValueFormat(array, node, "key.INTEGER.original_level", "%d", level);
        if (uid >= 0) profile_.SetValueFormat(array, node, "key.INTEGER.uid", "%d", uid);
    }
    std::string Uid(const char* array, const char* node) const {
        const char* value = profile_.GetValue(array, node, "key.INTEGER.uid");
        return value ? value : "";
    }

    ItemDatabase& db = ItemDatabase::Instance();
    ItemStash& stash = ItemStash::Instance();
    DMDatabase database_;
    Profile profile_;
};

TEST_F(ItemStashTest, KeepsOneCopyPerUidAndNoTrinketsOrPlainBodyParts) {
    struct Row {
        const char* type;
        int32_t uid;
        std::vector<const char*> affixes;
        bool kept;
    } rows[] = {
        {"SWORD", 1, {}, true},
        {"VEST", 1, {}, false},  // the uid is taken
        {"VEST", 2, {}, true},
        {"FIST", 3, {}, false},  // a plain body part
        {"FIST", 4, {"SHARP"}, true},
        {"TRINKET", 5, {}, false},  // trinkets never
        {"TRINKET", 6, {"LUCKY"}, false},
    };
    std::string expected;
    for (const Row& row : rows) {
        GXItem* item = Item(row.type, row.uid, row.affixes);
        stash.Add(item);
        if (row.kept) expected += std::string(row.type) + ":" + std::to_string(row.uid) + " ";
        EXPECT_EQ(Entries(), expected) << row.type << " " << row.uid;
        EXPECT_NE(stash.GetItemAt(stash.Count() - 1), item) << "the stash keeps a copy";
        delete item;
    }
    EXPECT_EQ(stash.GetItemAt(-1), nullptr);
    EXPECT_EQ(stash.GetItemAt(stash.Count()), nullptr);
    stash.RemoveByUid(2);
    stash.RemoveByUid(99);
    EXPECT_EQ(Entries(), "SWORD:1 FIST:4 ");
}

TEST_F(ItemStashTest, EquippingTheSameItemTwiceAddsOneEntry) {
    Inventory inventory;
    GXItem* sword = Item("SWORD", 7);
    inventory.EquipItem(sword, false);
    inventory.EquipItem(sword, false);
    EXPECT_EQ(inventory.GetItemInSlot(0), sword);
    EXPECT_EQ(Entries(), "SWORD:7 ");
}

TEST_F(ItemStashTest, SavesAndLoadsItsItemsSkippingThoseThatMakeNone) {
    for (GXItem* item : {Item("SWORD", 3, {"SHARP"}), Item("VEST", 5)}) {
        stash.Add(item);
        delete item;
    }
    stash.Save();
    ASSERT_EQ(profile_.GetNodeCount("stash_items"), 2);
    EXPECT_STREQ(profile_.GetNodeIdAt("stash_items", 1), "item_1");
    profile_.SetValue("stash_items", "item_2", "key.STRING.type", "GONE");
    stash.Clear();
    test_support::ClearMessages();
    stash.Load();
    EXPECT_EQ(Entries(), "SWORD:3 VEST:5 ");
    EXPECT_EQ(stash.GetItemAt(0)->affixes.Count(), 1);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1),
              std::vector<std::string>{"Stash item item_2 makes no item; skipped"});
    profile_.RemoveArray("stash_items");
    stash.Load();
    EXPECT_EQ(stash.Count(), 0) << "a missing array leaves the stash empty";
}

TEST_F(ItemStashTest, TheUidUpgradeGivesEachMatchedPairOneNewUid) {
    db.next_item_uid = 100;
    SavedItem("inventory_items_0", "item_0", "SWORD", 2, -1);
    SavedItem("inventory_items_0", "item_1", "VEST", 1, -1);
    SavedItem("inventory_items_0", "item_3", "SWORD", 9, -1);  // no match in the loadout
    SavedItem("player_saved_loadout_0", "a", "SWORD", 3, -1);
    SavedItem("player_saved_loadout_0", "b", "VEST", 1, -1);
    SavedItem("player_saved_loadout_0", "c", "SWORD", 2, -1);
    SavedItem("inventory_items_1", "item_0", "VEST", 1, 4);  // has a uid already
    SavedItem("player_saved_loadout_1", "a", "VEST", 1, -1);
    SavedItem("inventory_items_2", "item_0", "SWORD", 1, -1);  // no saved loadout for slot 2
    GXItem* kept = Item("SWORD", 1);
    stash.Add(kept);
    delete kept;
    stash.UpgradeItemUids();
    EXPECT_EQ(stash.Count(), 0);
    const std::string sword = Uid("inventory_items_0", "item_0");
    const std::string vest = Uid("inventory_items_0", "item_1");
    EXPECT_FALSE(sword.empty());
    EXPECT_FALSE(vest.empty());
    EXPECT_NE(sword, vest);
    EXPECT_EQ(Uid("player_saved_loadout_0", "c"), sword);
    EXPECT_EQ(Uid("player_saved_loadout_0", "b"), vest);
    EXPECT_EQ(Uid("player_saved_loadout_0", "a"), "");
    EXPECT_EQ(Uid("inventory_items_0", "item_3"), "");
    EXPECT_EQ(Uid("inventory_items_1", "item_0"), "4");
    EXPECT_EQ(Uid("player_saved_loadout_1", "a"), "");
    EXPECT_EQ(Uid("inventory_items_2", "item_0"), "");
}

}  // namespace
