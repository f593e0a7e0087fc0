// Random and shop items: item types by world day, slot and biome, slot draws (any slot and an
// empty bag included), item and affix levels, new trinkets, the affix filter, affix counts by
// day and equipment, trinket items, and shop items that depend on the seed alone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/saves/player_data.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace {

using ItemPtr = std::unique_ptr<GXItem>;

class LootItemsTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        world_.emplace();
    }

    void TearDown() override {
        AttachActorPlayerData(player_actor_, nullptr);
        LevelGenerator::Get().current.biome = nullptr;
        GloomkinGame::Instance().announcements.Clear();
        world_.reset();
        ItemsTest::TearDown();
    }

    // Copies of one entry per id in the bag.
    static void Fill(ShuffleBag* bag, const std::vector<int>& ids, int copies = 1) {
        for (int id : ids) bag->Add(copies, ShuffleBagEntry{id, String(), 0.0f});
    }

    // A module whose generators all start from the same seed.
    static std::unique_ptr<GloomkinModuleLoot> Loot() {
        auto loot = std::make_unique<GloomkinModuleLoot>();
        loot->generator.Seed(7);
        return loot;
    }

    // A player actor with its own data; the luck comes from the LUCK upgrade (1 + luck).
    PlayerData* Player(float luck) {
        Upgrades::Game().Free();
        GameUpgrades("<node id=\"LUCK\" base_level=\"" + std::to_string(1.0f + luck) + "\"/>");
        if (!player_actor_) player_actor_ = Spawn(Type("actors/player.xml"));
        player_.emplace();
        AttachActorPlayerData(player_actor_, &*player_);
        return &*player_;
    }

    static std::string Ids(const GXItem& item) {
        std::string ids;
        for (const GXItemAffix* affix : item.affixes) ids += (ids.empty() ? "" : " ") + std::string(affix->affix_type->id);
        return ids;
    }

    std::optional<ScopedWorldState> world_;
    std::optional<PlayerData> player_;
    SOActor* player_actor_ = nullptr;
};

TEST_F(LootItemsTest, RandomItemTypesFollowTheDayTheBiomeAndTheLastTypeOfTheSlot) {
    OwnBiome("dungeon", "");
    OwnBiome("sewers", "");
    BiomeDatabase::Load();
    Biome* dungeon = BiomeDatabase::GetBiome("dungeon");
    Biome* sewers = BiomeDatabase::GetBiome("sewers");
    ASSERT_NE(dungeon, nullptr);
    ASSERT_NE(sewers, nullptr);
    ItemFile({{"ANY", "slot=\"WEAPON\"", ""},
              {"LATE", "slot=\"WEAPON\" min_world_day=\"5\"", ""},
              {"OLD", "slot=\"WEAPON\" max_world_day=\"3\"", ""},
              {"NEVER", "slot=\"WEAPON\" never_generate=\"1\"", ""},
              {"NOT_DUNGEON", "slot=\"WEAPON\" blocked_in_biomes=\"dungeon\"", ""},
              {"VEST", "slot=\"TORSO\"", ""}});
    struct Row {
        int32_t slot, day;
        Biome* biome;
        int32_t new_game_level;
        std::set<std::string> ids;
    } rows[] = {
        {ITEM_SLOT_WEAPON, 1, sewers, 0, {"ANY", "OLD", "NOT_DUNGEON"}},
        {ITEM_SLOT_WEAPON, 5, sewers, 0, {"ANY", "LATE", "NOT_DUNGEON"}},
        {ITEM_SLOT_WEAPON, 1, dungeon, 0, {"ANY", "OLD"}},
        {ITEM_SLOT_WEAPON, 1, dungeon, 1, {"ANY", "OLD", "NOT_DUNGEON"}},  // a later game blocks nothing
        {ITEM_SLOT_TORSO, 1, sewers, 0, {"VEST"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.slot) + " day " + std::to_string(row.day) + " ng " +
                     std::to_string(row.new_game_level) + " " + row.biome->id.c_str());
        (*world_)->data.time = row.day;
        (*world_)->SetNewGameLevel(row.new_game_level);
        LevelGenerator::Get().current.biome = row.biome;
        auto loot = Loot();
        Fill(&loot->item_slot, {row.slot});
        std::set<std::string> seen;
        const ItemType* previous = nullptr;
        for (int i = 0; i < 24; i++) {
            ItemPtr item(loot->CreateRandomItem(nullptr));
            ASSERT_NE(item, nullptr);
            seen.insert(item->item_type->id.c_str());
            if (row.ids.size() > 1) {
                EXPECT_NE(item->item_type, previous) << "the same type twice in a row";
            }
            EXPECT_EQ(loot->last_item_type[row.slot], item->item_type);
            previous = item->item_type;
        }
        EXPECT_EQ(seen, row.ids);
    }
}

TEST_F(LootItemsTest, OnlyTheFiveItemSlotsRememberTheirLastType) {
    ItemFile({{"SWORD", "slot=\"WEAPON\"", ""}, {"VEST", "slot=\"TORSO\"", ""}, {"CHARM", "slot=\"TRINKET\"", ""}});
    struct Row {
        const char* what;
        int id, copies;
        bool item;
        int remaining;  // slot draws left in the bag afterwards
    } rows[] = {
        {"any slot", ITEM_SLOT_NONE, 1, true, 0},
        {"an empty bag", -1, 0, false, 0},
        {"a weapon", ITEM_SLOT_WEAPON, 1, true, 0},
        {"the trinket slot", ITEM_SLOT_TRINKET, 1, true, 0},
        // No boots type: 1001 empty lists, then the 1002nd slot draw gives up.
        {"boots without a type", ITEM_SLOT_BOOTS, 1010, false, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto loot = Loot();
        Fill(&loot->item_slot, {row.id}, row.copies);
        ItemPtr item(loot->CreateRandomItem(nullptr));
        EXPECT_EQ(item != nullptr, row.item);
        EXPECT_EQ(loot->item_slot.remaining.Count(), row.remaining);
        for (int slot = 0; slot < GloomkinModuleLoot::kLastItemTypeSlots; slot++) {
            const ItemType* expected = item && slot == row.id ? item->item_type : nullptr;
            EXPECT_EQ(loot->last_item_type[slot], expected) << slot;
        }
        EXPECT_EQ(loot->pending_throws.Count(), 0);
        EXPECT_EQ(loot->ChooseItemSlot(1), row.id) << "the slot is the entry id";
    }
}

TEST_F(LootItemsTest, ItemLevelsFollowTheDayWithASpreadAndTheLuck) {
    struct Row {
        int32_t day;
        float luck;  // below 0: no player
        int32_t low, high;
    } rows[] = {
        {0, -1.0f, 1, 3},     // 0 - 2 .. 0 + 3, at least 1
        {20, -1.0f, 9, 14},   // trunc(11)
        {50, -1.0f, 25, 30},  // trunc(27.5)
        {51, -1.0f, 26, 31},  // trunc(0.95 x 0.55 + 27.5)
        {100, -1.0f, 27, 32}, // trunc(0.95^50 x 27.5 + 27.5) = 29
        {20, 0.0f, 9, 14},    // no luck, no bonus
        {20, 1.0f, 10, 22},   // luck 1: + 1 .. trunc(2 x 4)
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("day " + std::to_string(row.day) + " luck " + std::to_string(row.luck));
        (*world_)->data.time = row.day;
        SOActor* actor = row.luck < 0.0f ? nullptr : (Player(row.luck), player_actor_);
        auto loot = Loot();
        int32_t low = 1 << 30, high = -1;
        for (int i = 0; i < 1000; i++) {
            const int32_t level = loot->ChooseItemLevel(actor);
            low = std::min(low, level);
            high = std::max(high, level);
        }
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(high, row.high);
    }
}

TEST_F(LootItemsTest, AffixLevelsAreCappedByTheDifficulty) {
    struct Row {
        int drawn;  // the bag's entry; none: an empty bag
        int32_t difficulty, level;
    } rows[] = {{4, 5, 1}, {4, 10, 3}, {2, 10, 2}, {0, 10, 1}, {9, 30, 5}, {3, 0, 1}, {-1, 10, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.drawn) + " at " + std::to_string(row.difficulty));
        auto loot = Loot();
        if (row.drawn >= 0) Fill(&loot->affix_level, {row.drawn});
        EXPECT_EQ(loot->ChooseAffixLevel(nullptr, row.difficulty), row.level);
    }
}

TEST_F(LootItemsTest, ANewTrinketNeedsTheDifficultyTheDayAndNotBeingFound) {
    AffixFile({{"CHARM_A", "slot=\"TRINKET\" difficulty_level_min=\"2\" difficulty_level_max=\"4\""},
               {"CHARM_LATE", "slot=\"TRINKET\" min_world_day=\"5\""},
               {"RING", "slot=\"WEAPON\""}});
    ItemDatabase& db = ItemDatabase::Instance();
    struct Row {
        int32_t day, difficulty;
        std::vector<const char*> found;
        bool available;
    } rows[] = {
        {1, 3, {}, true},
        {1, 1, {}, false},  // CHARM_A outside 2..4, CHARM_LATE not yet
        {1, 3, {"CHARM_A"}, false},
        {5, 1, {}, true},
        {5, 3, {"CHARM_A", "CHARM_LATE"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("day " + std::to_string(row.day) + " difficulty " + std::to_string(row.difficulty));
        world_.emplace();
        (*world_)->data.time = row.day;
        for (const char* id : row.found) (*world_)->UnlockTrinket(db.GetAffixType(id));
        EXPECT_EQ(Loot()->IsNewTrinketAvailable(row.difficulty), row.available);
    }
}

TEST_F(LootItemsTest, TheAffixFilterKeepsWhatTheItemCanTake) {
    AffixFile({{"PLAIN", "slot=\"WEAPON\""},
               {"TORSO_ONLY", "slot=\"TORSO\" require_capability=\"ITEM_TORSO\""},
               {"HARD", "slot=\"WEAPON\" difficulty_level_min=\"3\" difficulty_level_max=\"6\""},
               {"LATE", "slot=\"WEAPON\" min_world_day=\"5\""},
               {"CHARM", "slot=\"TRINKET\""}});
    ItemFile({{"SWORD", "slot=\"WEAPON\"", ""},
              {"VEST", "slot=\"TORSO\"", ""},
              {"HARD_SWORD", "slot=\"WEAPON\" forced_affix=\"HARD\"", ""},
              {"VEST_OF_LATE", "slot=\"TORSO\" forced_affix=\"LATE\"", ""}});
    ItemDatabase& db = ItemDatabase::Instance();
    struct Row {
        const char* item_type;
        int32_t day, difficulty;
        bool charm_found;
        const char* kept;
    } rows[] = {
        {"SWORD", 1, 1, false, "PLAIN CHARM"},
        {"VEST", 1, 1, false, "PLAIN TORSO_ONLY CHARM"},
        {"SWORD", 5, 3, false, "PLAIN HARD LATE CHARM"},
        {"SWORD", 5, 7, true, "PLAIN LATE"},
        {"HARD_SWORD", 5, 3, false, "HARD"},  // the forced affix alone
        {"HARD_SWORD", 5, 7, false, ""},      // ... and it passes the same tests
        {"VEST_OF_LATE", 4, 3, false, ""},
        {"VEST_OF_LATE", 5, 3, false, "LATE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.item_type) + " day " + std::to_string(row.day) + " difficulty " +
                     std::to_string(row.difficulty));
        world_.emplace();
        (*world_)->data.time = row.day;
        if (row.charm_found) (*world_)->UnlockTrinket(db.GetAffixType("CHARM"));
        ItemPtr item(db.CreateItem(row.item_type, 1, -1));
        Array<AffixType*> list = db.affix_types;
        Loot()->FilterAffixCandidates(&list, item.get(), row.difficulty);
        std::string kept;
        for (const AffixType* type : list) kept += (kept.empty() ? "" : " ") + std::string(type->id);
        EXPECT_EQ(kept, row.kept);
    }
}

TEST_F(LootItemsTest, AffixCountsFollowTheDayAndWhatThePlayerWears) {
    AffixFile({{"A", "slot=\"WEAPON\""}, {"B", "slot=\"WEAPON\""}, {"C", "slot=\"WEAPON\""}, {"D", "slot=\"WEAPON\""}});
    ItemFile({{"SWORD", "slot=\"WEAPON\"", ""}, {"AXE", "slot=\"WEAPON\"", ""}});
    ItemDatabase& db = ItemDatabase::Instance();
    enum Wearer { kNobody, kEmptySlot, kOtherWeapon };
    struct Row {
        int32_t day;
        int drawn;
        Wearer wearer;
        int count;
    } rows[] = {
        // A drawn count of 3 takes no luck roll; a player without luck never raises the draw.
        {0, 3, kOtherWeapon, 0}, {2, 3, kOtherWeapon, 0}, {3, 3, kOtherWeapon, 1}, {5, 3, kOtherWeapon, 1},
        {6, 3, kOtherWeapon, 2}, {13, 3, kOtherWeapon, 2}, {14, 3, kOtherWeapon, 3},
        {4, 2, kOtherWeapon, 1}, {30, 1, kOtherWeapon, 2}, {30, 0, kOtherWeapon, 2},
        {20, 0, kOtherWeapon, 1}, {15, 0, kOtherWeapon, 0}, {20, 2, kOtherWeapon, 2},
        // Nothing worn in the slot, or no player at all: at most one.
        {20, 3, kEmptySlot, 1}, {30, 0, kEmptySlot, 1}, {20, 0, kEmptySlot, 1}, {14, 3, kNobody, 1},
        {0, 3, kNobody, 0},
        // An empty bag draws -1; the day rules still apply to it.
        {10, -1, kOtherWeapon, 0}, {30, -1, kOtherWeapon, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("day " + std::to_string(row.day) + " drawn " + std::to_string(row.drawn) + " wearer " +
                     std::to_string(row.wearer));
        (*world_)->data.time = row.day;
        SOActor* actor = nullptr;
        if (row.wearer != kNobody) {
            PlayerData* player = Player(0.0f);
            if (row.wearer == kOtherWeapon) {
                ASSERT_TRUE(player->EquipItem(db.CreateItem("AXE", 1, -1), true));
            }
            actor = player_actor_;
        }
        auto loot = Loot();
        if (row.drawn >= 0) Fill(&loot->num_affixes, {row.drawn});
        Fill(&loot->affix_level, {1});
        ItemPtr item(loot->BuildItem(actor, db.GetItemType("SWORD"), 4, 10));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->affixes.Count(), row.count);
        EXPECT_EQ(item->level, 4);
        std::set<std::string> distinct;
        for (const GXItemAffix* affix : item->affixes) distinct.insert(affix->affix_type->id);
        EXPECT_EQ(static_cast<int>(distinct.size()), item->affixes.Count()) << "an affix type once per item";
    }
}

TEST_F(LootItemsTest, ATrinketHasOneNewPerkAtLevelOneAndFindsIt) {
    Mappings("<node id=\"ANNOUNCE_TRINKET_FOUND\" text=\"A trinket!\"/>");
    AffixFile({{"CHARM_A", "slot=\"TRINKET\""}, {"CHARM_B", "slot=\"TRINKET\""}, {"RING", "slot=\"WEAPON\""}});
    ItemFile({{"TRINKET", "slot=\"TRINKET\"", ""}});
    ItemDatabase& db = ItemDatabase::Instance();
    (*world_)->data.time = 0;  // no day rule reaches a trinket
    auto loot = Loot();
    Fill(&loot->num_affixes, {0});
    Fill(&loot->affix_level, {5});
    std::set<std::string> found;
    for (int i = 0; i < 2; i++) {
        ItemPtr trinket(loot->BuildItem(nullptr, db.GetItemType("TRINKET"), 3, 30));
        ASSERT_EQ(trinket->affixes.Count(), 1);
        const GXItemAffix* perk = trinket->affixes[0];
        EXPECT_EQ(perk->level, 1);
        EXPECT_EQ(perk->rarity, RARITY_COMMON);
        EXPECT_TRUE((*world_)->IsTrinketUnlocked(perk->affix_type));
        EXPECT_TRUE(found.insert(perk->affix_type->id).second) << "a found trinket is not offered again";
    }
    EXPECT_EQ(loot->num_affixes.remaining.Count(), 1) << "no affix count is drawn for a trinket";
    const Array<Announcements::Banner>& banners = GloomkinGame::Instance().announcements.queued;
    ASSERT_EQ(banners.Count(), 2);
    EXPECT_EQ(banners[0].kind, 5);
    EXPECT_STREQ(banners[0].title.c_str(), "A trinket!");
    ItemPtr empty(loot->BuildItem(nullptr, db.GetItemType("TRINKET"), 3, 30));
    EXPECT_EQ(empty->affixes.Count(), 0) << "every trinket found";
}

TEST_F(LootItemsTest, ShopItemsAfterSeedingDependOnTheSeedAlone) {
    AffixFile({{"A", "slot=\"WEAPON\""}, {"B", "slot=\"WEAPON\""}, {"C", "slot=\"WEAPON\""}, {"D", "slot=\"WEAPON\""}});
    ItemFile({{"SWORD", "slot=\"WEAPON\"", ""}, {"AXE", "slot=\"WEAPON\"", ""}});
    ItemType* sword = ItemDatabase::Instance().GetItemType("SWORD");
    struct Row {
        int32_t day, career;
        int low_level, high_level, max_affixes, max_affix_level;
    } rows[] = {
        {0, 10, 1, 1, 0, 0},     // levels 1..3 give item level 1; no affixes before day 3
        {4, 10, 1, 2, 1, 3},     // levels 1..5: 1 up to 4, then level - 3
        {20, 5, 6, 11, 3, 1},    // levels 9..14; the career difficulty 5 caps affixes at 1
        {100, 30, 24, 29, 3, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("day " + std::to_string(row.day));
        (*world_)->data.time = row.day;
        (*world_)->data.max_difficulty_career = row.career;
        auto first = Loot();
        auto second = Loot();
        for (GloomkinModuleLoot* loot : {first.get(), second.get()}) {
            Fill(&loot->num_affixes_shop, {0, 1, 2, 3});
            Fill(&loot->affix_level_shop, {1, 2, 3, 4, 5});
        }
        (void)second->generator.Next();  // a different history before the seed
        int low = 1 << 30, high = -1, most = 0, top = 0;
        for (int32_t seed = 0; seed < 100; seed++) {
            first->Seed(seed);
            ItemPtr item(first->CreateShopItem(sword));
            second->Seed(seed);
            ItemPtr again(second->CreateShopItem(sword));
            EXPECT_TRUE(item->IsSameAs(again.get())) << seed;
            EXPECT_EQ(Ids(*item), Ids(*again)) << seed;
            low = std::min(low, item->level);
            high = std::max(high, item->level);
            most = std::max(most, item->affixes.Count());
            for (const GXItemAffix* affix : item->affixes) top = std::max(top, affix->level);
        }
        EXPECT_EQ(low, row.low_level);
        EXPECT_EQ(high, row.high_level);
        EXPECT_EQ(most, row.max_affixes);
        EXPECT_EQ(top, row.max_affix_level);
        EXPECT_EQ(first->last_item_type[ITEM_SLOT_WEAPON], nullptr) << "a shop item is no found item";
    }
}

}  // namespace
