// The item database: item types read from their arrays, the per-attack lists, the day, slot
// and biome queries, the affix-type filter, making items and trinkets (new uids from the world
// state), and the project file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/program_loader.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/services/damage_types.h"
#include "game/items/item_function.h"
#include "game/items/item_function_melee_combo.h"
#include "game/items/item_function_projectiles.h"
#include "game/items/item_function_skull_throw.h"
#include "game/items/item_vocabulary.h"
#include "game/levelgen/biome_database.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/project_art.h"
#include "tests/support/recorded_messages.h"

namespace {

using actor_test::DeveloperMode;
using items_test::ItemsTest;

class ItemDatabaseTest : public ItemsTest {
protected:
    ItemDatabase& db = ItemDatabase::Instance();

    static std::string Ids(const Array<ItemType*>& types) {
        std::string ids;
        for (const ItemType* type : types) ids += (ids.empty() ? "" : " ") + std::string(type->id.c_str());
        return ids;
    }
    static std::string Ids(const Array<AffixType*>& types) {
        std::string ids;
        for (const AffixType* type : types) ids += (ids.empty() ? "" : " ") + std::string(type->id);
        return ids;
    }
};

TEST_F(ItemDatabaseTest, PerAttackListsArePaddedWithTheirDefaults) {
    ResetDamageTypes();
    AddDamageTypes("FIRE,POISON");
    ItemFile({{"W", "slot=\"WEAPON\"",
               "<node id=\"func_1\" func=\"MELEE_COMBO\" animations=\"a,b,c\" damages=\"5,7\" "
               "knockback_from_circle_center=\"0\" damage_types=\"POISON,,NOPE\" impact_sounds=\"SMASH\"/>"}});
    const ItemType* type = db.GetItemType("W");
    ASSERT_NE(type, nullptr);
    const ItemFunctionDescription& f = type->primary;
    ASSERT_EQ(f.GetAttackCount(), 3);
    struct Row {
        float damage, stagger, knockback, increase;
        uint8_t from_centre;
        int32_t damage_type;
    } rows[] = {{5, 1, 0, 0, 0, FindDamageType("POISON")}, {7, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.damages[i], rows[i].damage);
        EXPECT_EQ(f.stagger_muls[i], rows[i].stagger);
        EXPECT_EQ(f.knockbacks[i], rows[i].knockback);
        EXPECT_EQ(f.damages_inc_per_level[i], rows[i].increase);
        EXPECT_EQ(f.knockback_from_circle_center[i], rows[i].from_centre);
        EXPECT_EQ(f.damage_types[i], rows[i].damage_type);
    }
    EXPECT_EQ(f.is_primary, 1);
    EXPECT_EQ(f.impact_sounds, 3);
    EXPECT_STREQ(f.func.c_str(), "MELEE_COMBO");
    // No "func_2": an empty description and no function.
    EXPECT_EQ(type->secondary.GetAttackCount(), 0);
    EXPECT_TRUE(type->secondary.func.IsEmpty());
    GXItem* item = db.CreateItem("W", 1, 5);
    ASSERT_NE(item, nullptr);
    // The made function took the description's lists.
    ASSERT_NE(dynamic_cast<GXItemFunctionMeleeCombo*>(item->primary_function), nullptr);
    EXPECT_EQ(item->primary_function->item, item);
    EXPECT_EQ(item->primary_function->GetAnimationCount(), 3);
    EXPECT_EQ(item->primary_function->damages[1], 7.0f);
    EXPECT_EQ(item->primary_function->damage_types[0], FindDamageType("POISON"));
    EXPECT_EQ(item->primary_function->impact_sounds, 3);
    EXPECT_TRUE(item->primary_function->is_primary);
    EXPECT_EQ(item->secondary_function, nullptr);
    delete item;
    ResetDamageTypes();
}

TEST_F(ItemDatabaseTest, TheFactoryMakesTheFunctionOfTheKindName) {
    struct Row {
        const char* kind;
        bool (*is_kind)(const GXItemFunction*);
    } rows[] = {
        {"MELEE_COMBO",
         [](const GXItemFunction* f) { return dynamic_cast<const GXItemFunctionMeleeCombo*>(f) != nullptr; }},
        {"SHOOT_PROJECTILES",
         [](const GXItemFunction* f) { return dynamic_cast<const GXItemFunctionShootProjectiles*>(f) != nullptr; }},
        {"BALLISTIC_PROJECTILES",
         [](const GXItemFunction* f) { return dynamic_cast<const GXItemFunctionBallisticProjectiles*>(f) != nullptr; }},
        {"SKULL_THROW",
         [](const GXItemFunction* f) {
             return dynamic_cast<const GXItemFunctionSkullThrow*>(f) != nullptr &&
                    dynamic_cast<const GXItemFunctionSkullAimingThrow*>(f) == nullptr;
         }},
        {"SKULL_AIMING_THROW",
         [](const GXItemFunction* f) { return dynamic_cast<const GXItemFunctionSkullAimingThrow*>(f) != nullptr; }},
        {"melee_combo", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    GXItem item;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind ? row.kind : "(null)");
        GXItemFunction* function = db.CreateItemFunction(row.kind, &item);
        EXPECT_EQ(function != nullptr, row.is_kind != nullptr);
        if (function && row.is_kind) {
            EXPECT_TRUE(row.is_kind(function));
            EXPECT_EQ(function->item, &item);
        }
        delete function;
    }
}

TEST_F(ItemDatabaseTest, TypeKeysDefaultsPropsAndForcedAffixDay) {
    AffixFile({{"EARLY", "slot=\"WEAPON\" min_world_day=\"4\""}});
    ItemFile({{"PLAIN", "", ""},
              {"HAT", "slot=\"HEAD\" base_price=\"30\" body_part=\"true\" base_armor=\"2.5\" armor_per_level=\"1\" "
                      "player_bone_ids_for_prop=\"head,neck\" BOOTH_MODE_available_at_diff=\"3\"",
               ""},
              {"LOW", "slot=\"WEAPON\" forced_affix=\"EARLY\" min_world_day=\"2\"", ""},
              {"HIGH", "slot=\"WEAPON\" forced_affix=\"EARLY\" min_world_day=\"6\"", ""},
              {"MISSING", "slot=\"WEAPON\" forced_affix=\"NOPE\" min_world_day=\"1\"", ""}});
    const ItemType* plain = db.GetItemType("PLAIN");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->slot, ITEM_SLOT_NONE);
    EXPECT_EQ(plain->base_price, 0);
    EXPECT_FALSE(plain->body_part);
    EXPECT_EQ(plain->booth_mode_available_at_diff, 99999999);
    EXPECT_EQ(plain->props.Count(), 0);

    const ItemType* hat = db.GetItemType("HAT");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->base_price, 30);
    EXPECT_TRUE(hat->body_part);
    EXPECT_EQ(hat->booth_mode_available_at_diff, 3);
    EXPECT_EQ(hat->GetStat(ItemStats::kArmor).GetValue(3), 4.5f);
    ASSERT_EQ(hat->props.Count(), 2);
    EXPECT_STREQ(hat->props[0]->id.c_str(), "PROP_HEAD_0");
    EXPECT_STREQ(hat->props[1]->id.c_str(), "PROP_HEAD_1");
    EXPECT_STREQ(hat->props[1]->bone_id.c_str(), "neck");
    EXPECT_STREQ(hat->props[1]->mount_point.c_str(), "handle");
    EXPECT_EQ(hat->props[0]->actor_type, GloomkinGame::Instance().resources.actor_type_prop);

    struct Row {
        const char* id;
        int32_t min_day;
        bool forced;
    } rows[] = {{"LOW", 4, true}, {"HIGH", 6, true}, {"MISSING", 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const ItemType* type = db.GetItemType(row.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->min_world_day, row.min_day);
        EXPECT_EQ(type->forced_affix != nullptr, row.forced);
    }
}

TEST_F(ItemDatabaseTest, TypesOfADayFollowDaysSlotsAndBlockedBiomes) {
    OwnBiome("dungeon", "");
    OwnBiome("sewers", "");
    BiomeDatabase::Load();
    Biome* dungeon = BiomeDatabase::GetBiome("dungeon");
    Biome* sewers = BiomeDatabase::GetBiome("sewers");
    ASSERT_NE(dungeon, nullptr);
    ASSERT_NE(sewers, nullptr);
    ItemFile({{"ANY", "slot=\"WEAPON\"", ""},
              {"LATE", "slot=\"WEAPON\" min_world_day=\"3\"", ""},
              {"SHORT", "slot=\"TORSO\" max_world_day=\"3\"", ""},
              {"NEVER", "slot=\"WEAPON\" never_generate=\"1\"", ""},
              {"NOT_DUNGEON", "slot=\"HEAD\" blocked_in_biomes=\"dungeon,unknown\"", ""}});
    // The new-game level is the world state's; -1: the game has no world state (a first game).
    struct Row {
        int32_t day;
        Biome* biome;
        int32_t slot;
        int32_t new_game_level;
        const char* ids;
    } rows[] = {
        {1, nullptr, ITEM_SLOT_NONE, 0, "ANY SHORT NOT_DUNGEON"},
        {3, nullptr, ITEM_SLOT_NONE, 0, "ANY LATE SHORT NOT_DUNGEON"},
        {4, nullptr, ITEM_SLOT_NONE, 0, "ANY LATE NOT_DUNGEON"},
        {4, nullptr, ITEM_SLOT_WEAPON, 0, "ANY LATE"},
        {1, dungeon, ITEM_SLOT_NONE, 0, "ANY SHORT"},
        {1, sewers, ITEM_SLOT_NONE, 0, "ANY SHORT NOT_DUNGEON"},
        {1, dungeon, ITEM_SLOT_NONE, 1, "ANY SHORT NOT_DUNGEON"},
        {1, dungeon, ITEM_SLOT_NONE, -1, "ANY SHORT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ids);
        std::optional<ScopedWorldState> world;
        if (row.new_game_level >= 0) world.emplace()->SetNewGameLevel(row.new_game_level);
        Array<ItemType*> out;
        db.GetItemTypesForDay(&out, row.day, row.biome, row.slot);
        EXPECT_EQ(Ids(out), row.ids);
    }
    ASSERT_EQ(db.GetItemType("NOT_DUNGEON")->blocked_biomes.Count(), 2);
    EXPECT_EQ(db.GetItemType("NOT_DUNGEON")->blocked_biomes[1], nullptr);

    Array<ItemType*> weapons, all_weapons, generatable;
    db.GetItemTypesForSlot(ITEM_SLOT_WEAPON, &weapons, 0);
    db.GetItemTypesForSlot(ITEM_SLOT_WEAPON, &all_weapons, 1);
    db.GetGeneratableItemTypes(&generatable);
    EXPECT_EQ(Ids(weapons), "ANY LATE");
    EXPECT_EQ(Ids(all_weapons), "ANY LATE NEVER");
    EXPECT_EQ(Ids(generatable), "ANY LATE SHORT NOT_DUNGEON");
}

TEST_F(ItemDatabaseTest, AffixTypesOfASlotFilterPlayersBoothModeAndDifficulty) {
    AffixFile({{"PLAIN", "slot=\"WEAPON\""},
               {"DUO", "slot=\"WEAPON\" require_min_players=\"2\""},
               {"NO_BOOTH", "slot=\"WEAPON\" disabled_in_booth_mode=\"1\""},
               {"HARD", "slot=\"WEAPON\" difficulty_level_min=\"2\" difficulty_level_max=\"4\""},
               {"TRINK", "slot=\"TRINKET\""}});
    struct Row {
        const char* features;
        int32_t slot, difficulty;
        bool booth;
        const char* ids;
    } rows[] = {
        {"", ITEM_SLOT_WEAPON, -1, false, "PLAIN NO_BOOTH HARD"},
        {"MULTIPLAYER", ITEM_SLOT_WEAPON, -1, false, "PLAIN DUO NO_BOOTH HARD"},
        {"", ITEM_SLOT_WEAPON, -1, true, "PLAIN HARD"},
        {"", ITEM_SLOT_WEAPON, 1, false, "PLAIN NO_BOOTH"},
        {"", ITEM_SLOT_WEAPON, 4, false, "PLAIN NO_BOOTH HARD"},
        {"", ITEM_SLOT_WEAPON, 5, false, "PLAIN NO_BOOTH"},
        {"", ITEM_SLOT_TRINKET, -1, false, "TRINK"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ids);
        DRI_ReadCommandLineOptions((std::string("--features ") + row.features).c_str());
        EXPECT_EQ(Ids(db.GetAffixTypesForSlot(row.slot, row.difficulty, row.booth)), row.ids);
    }
    DRI_ReadCommandLineOptions("--features ");
    EXPECT_EQ(db.CountTrinketAffixTypes(), 1);
}

TEST_F(ItemDatabaseTest, UnknownIdsGiveThePopupAndNull) {
    AffixFile({{"GLOW", "slot=\"TRINKET\""}});
    ItemFile({{"CAP", "slot=\"HEAD\"", ""}});
    test_support::ClearMessages();
    EXPECT_EQ(db.CreateItem("NOPE", 1, 1), nullptr);
    EXPECT_EQ(db.CreateItem(nullptr, 1, 1), nullptr);
    // Without a "TRINKET" type no trinket is made: callers skip the null.
    EXPECT_EQ(db.CreateTrinket(db.GetAffixType("GLOW")), nullptr);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup, 1),
              (std::vector<std::string>{"No item type found by id NOPE", "No item type found by id (null)",
                                        "No item type found by id TRINKET"}));

    GXItemAffix* affix = db.CreateAffix("NOPE", 2, 0);
    EXPECT_EQ(affix->affix_type, nullptr);
    EXPECT_EQ(affix->rarity, 1);
    EXPECT_EQ(affix->level, 2);
    delete affix;
}

TEST_F(ItemDatabaseTest, ATrinketCarriesItsAffixAndItemsTakeNewUids) {
    AffixFile({{"GLOW", "slot=\"TRINKET\""}});
    ItemFile({{"TRINKET", "slot=\"TRINKET\"", ""}, {"CAP", "slot=\"HEAD\" base_armor=\"3\"", ""}});
    GXItem* trinket = db.CreateTrinket(db.GetAffixType("GLOW"));
    ASSERT_NE(trinket, nullptr);
    ASSERT_EQ(trinket->affixes.Count(), 1);
    EXPECT_EQ(trinket->affixes[0]->affix_type, db.GetAffixType("GLOW"));
    EXPECT_EQ(trinket->affixes[0]->level, 1);
    EXPECT_EQ(trinket->affixes[0]->rarity, 1);
    EXPECT_EQ(trinket->level, 1);
    GXItem* cap = db.CreateItem("CAP", 4, -1);
    GXItem* kept = db.CreateItem("CAP", 2, 77);
    EXPECT_NE(trinket->uid, cap->uid);
    EXPECT_GE(cap->uid, 0);
    EXPECT_EQ(kept->uid, 77);
    EXPECT_EQ(cap->level, 4);
    EXPECT_EQ(cap->original_level, 4);
    EXPECT_EQ(cap->armor, 3.0f);
    delete trinket;
    delete cap;
    delete kept;
}

TEST_F(ItemDatabaseTest, NewUidsComeFromTheWorldStateAndAreKeptThere) {
    ItemFile({{"CAP", "slot=\"HEAD\"", ""}});
    ScopedWorldState world;
    world->data.running_item_uid = 41;
    GXItem* first = db.CreateItem("CAP", 1, -1);
    GXItem* second = db.CreateItem("CAP", 1, -1);
    GXItem* kept = db.CreateItem("CAP", 1, 7);
    EXPECT_EQ(first->uid, 42);
    EXPECT_EQ(second->uid, 43);
    EXPECT_EQ(kept->uid, 7);
    EXPECT_EQ(world->data.running_item_uid, 43);
    EXPECT_EQ(db.next_item_uid, 0);  // the database's own count is only for a game without a world
    delete first;
    delete second;
    delete kept;
}

TEST_F(ItemDatabaseTest, TheEditorTemplatesListTheTypes) {
    ItemFile({{"A", "", ""}, {"B", "", ""}});
    const KeyValueTemplate* names = ScreenKeyValueStoreEditor::FindRegisteredTemplate("item_type");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->type, KEY_VALUE_TYPE_STRING);
    EXPECT_STREQ(names->values.GetKeyValueString("B", ""), "B");
    for (const char* name : {"startitem_0", "startitem_4"}) {
        SCOPED_TRACE(name);
        const KeyValueTemplate* start = ScreenKeyValueStoreEditor::FindRegisteredTemplate(name);
        ASSERT_NE(start, nullptr);
        EXPECT_STREQ(start->values.GetKeyValueString("A", ""), "A,1");
    }
}

TEST_F(ItemDatabaseTest, WeaponTypesWithoutAnimationsWarnInDeveloperMode) {
    DeveloperMode() = true;
    test_support::ClearMessages();
    ItemFile({{"BARE", "slot=\"WEAPON\" animation_birth=\"b\" animation_death=\"d\" animation_idle=\"i\"", ""},
              {"FULL",
               "slot=\"WEAPON\" animation_birth=\"b\" animation_death=\"d\" animation_idle=\"i\" animation_walk=\"w\"",
               ""},
              {"HAT", "slot=\"HEAD\"", ""}});
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup, 1),
              (std::vector<std::string>{"animation missing from BARE item type. birth, death, walk, and idle "
                                        "animations required for all weapon types"}));
    DeveloperMode() = false;
}

TEST_F(ItemDatabaseTest, TheProjectTypesLoadWithTheDefaultTypes) {
    // The types' file with the models it names and the textures those name.
    for (const std::string& name : ProjectResourcesNamedBy({ItemType::kFile})) {
        ui_test::UIServices::Files()[name] = ProjectResource(name.c_str());
        ASSERT_FALSE(ui_test::UIServices::Files()[name].empty()) << name;
    }
    DeveloperMode() = true;
    test_support::ClearMessages();
    ASSERT_EQ(db.LoadItemTypes(), 16);
    DeveloperMode() = false;
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup), std::vector<std::string>{});
    ASSERT_NE(db.sword_type, nullptr);
    EXPECT_STREQ(db.sword_type->id.c_str(), "SWORD");
    EXPECT_EQ(db.sword_type->primary.GetAttackCount(), 3);
    ASSERT_NE(db.default_hat_type, nullptr);
    ASSERT_NE(db.no_boots_type, nullptr);
    EXPECT_EQ(db.no_boots_type->slot, ITEM_SLOT_BOOTS);
    ASSERT_NE(db.GetItemType("TRINKET"), nullptr);
    for (const ItemType* type : db.item_types) {
        SCOPED_TRACE(type->id.c_str());
        EXPECT_NE(type->model, nullptr);
        EXPECT_FALSE(type->name.IsEmpty());
    }
}

}  // namespace
