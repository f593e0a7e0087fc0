// Items and affixes: saved forms, copies and sameness, armour rounding, colours, firing with
// cooldown and single use, stat modifiers, and affixes whose type is unknown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/actors/actor_interaction.h"
#include "framework/screens/localization_manager.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/affix_trigger_event.h"
#include "game/saves/player_data.h"
#include "tests/game/items/items_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using items_test::ItemsTest;

class GXItemTest : public ItemsTest {
protected:
    ItemDatabase& db = ItemDatabase::Instance();

    // Affix types A (armour 2), B (no_leveling), FIRE (fires on DASH, cooldown 2), ONCE
    // (single use on DASH); item types CAP (armour 4), BARE (no armour), TRINKET.
    void Content() {
        AffixFile({{"A", "slot=\"HEAD\" base_armor=\"2\" key.FLOAT.move_speed_mul=\"0.1\" key.INTEGER.extra=\"3\""},
                   {"B", "slot=\"HEAD\" no_leveling=\"1\""},
                   {"FIRE", "slot=\"WEAPON\" trigger_on_event=\"DASH\" event_cooldown=\"2\""},
                   {"ONCE", "slot=\"WEAPON\" trigger_on_event=\"DASH\" single_use=\"1\""}});
        ItemFile({{"CAP", "slot=\"HEAD\" base_price=\"100\" base_armor=\"4\" armor_per_level=\"1\"", ""},
                  {"BARE", "slot=\"HEAD\"", ""},
                  {"TRINKET", "slot=\"TRINKET\" name=\"Trinket\"", ""}});
    }

    GXItem* Item(const char* type, int32_t level, const std::vector<std::string>& affixes) {
        GXItem* item = db.CreateItem(type, level, 7);
        for (const std::string& id : affixes) item->AddAffix(db.CreateAffix(id.c_str(), 1, 1));
        return item;
    }

    // The item saved, then loaded into a new item from its store.
    static GXItem* RoundTrip(GXItem* item) {
        item->SaveToKeyValues();
        GXItem* loaded = new GXItem;
        loaded->key_values.MergeFrom(&item->key_values);
        loaded->LoadFromKeyValues();
        return loaded;
    }
};

TEST_F(GXItemTest, ItemsWithAffixesSaveAndLoad) {
    Content();
    GXItem* item = Item("CAP", 3, {"A", "FIRE"});
    item->original_level = 2;
    item->affixes[1]->level = 4;
    item->affixes[1]->rarity = 3;
    item->affixes[1]->used_this_run = true;
    item->affixes[0]->character_perk = true;
    item->armor = 5.0f;
    GXItem* loaded = RoundTrip(item);
    EXPECT_STREQ(item->key_values.GetKeyValueString("affix_1", ""), "FIRE,4,3,1,0");
    EXPECT_STREQ(item->key_values.GetKeyValueString("affix_0", ""), "A,1,1,0,1");
    EXPECT_TRUE(loaded->IsSameAs(item));
    EXPECT_EQ(loaded->uid, 7);
    EXPECT_EQ(loaded->armor, 5.0f);
    EXPECT_TRUE(loaded->affixes[1]->used_this_run);
    EXPECT_TRUE(loaded->affixes[0]->character_perk);
    delete loaded;
    delete item;
}

TEST_F(GXItemTest, SavedAffixTextsLoadUpToTheFirstGap) {
    Content();
    struct Row {
        std::vector<std::pair<std::string, std::string>> keys;
        std::string affixes;  // "type/level/rarity/used/perk" per affix
    } rows[] = {
        {{{"affix_0", "A,2,3,1,1"}, {"affix_2", "B,1,1,0,0"}}, "A/2/3/1/1"},
        {{{"affix_0", "A"}}, "A/1/1/0/0"},
        {{{"affix_0", "A,5,0,true,TRUE"}, {"affix_1", "B,2,2,yes,0"}}, "A/5/1/1/1 B/2/2/0/0"},
        {{{"affix_1", "A"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.affixes);
        GXItem item;
        item.key_values.SetKeyValueString("type", "BARE");
        for (const auto& key : row.keys) item.key_values.SetKeyValueString(key.first.c_str(), key.second.c_str());
        item.LoadFromKeyValues();
        std::string text;
        for (const GXItemAffix* affix : item.affixes) {
            text += (text.empty() ? "" : " ") + std::string(affix->GetTypeId()) + "/" + std::to_string(affix->level) +
                    "/" + std::to_string(affix->rarity) + "/" + std::to_string(affix->used_this_run) + "/" +
                    std::to_string(affix->character_perk);
        }
        EXPECT_EQ(text, row.affixes);
    }
}

TEST_F(GXItemTest, AnAffixOfAnUnknownTypeIsKeptAndSkipped) {
    Content();
    GXItem item;
    item.key_values.SetKeyValueString("type", "CAP");
    item.key_values.SetKeyValueString("affix_0", "GONE,3,2,1,0");
    item.key_values.SetKeyValueString("affix_1", "A,1,1,0,0");
    item.LoadFromKeyValues();
    ASSERT_EQ(item.affixes.Count(), 2);
    EXPECT_EQ(item.affixes[0]->affix_type, nullptr);
    // Figures, capabilities, price, texts and triggers read only the known affix.
    EXPECT_EQ(item.GetMaxArmor(), 6.0f);
    EXPECT_EQ(item.GetHealthBonus(), 0.0f);
    EXPECT_EQ(item.GetPrice(), 100 + 220);
    EXPECT_FALSE(item.HasCapability(28));
    AffixTriggerEvent dash;
    dash.kind = TRIGGER_DASH;
    EXPECT_FALSE(item.affixes[0]->Trigger(dash));
    EXPECT_FALSE(item.affixes[0]->CanRaiseRarity());
    KeyValueStore stats;
    item.AddStatModifiers(&stats);
    EXPECT_EQ(stats.GetKeyValueInteger("extra", 0), 3);
    EXPECT_EQ(item.GetAffixListText(false).Length(), static_cast<int>(strlen("* ")));
    // Saved again unchanged.
    item.SaveToKeyValues();
    EXPECT_STREQ(item.key_values.GetKeyValueString("affix_0", ""), "GONE,3,2,1,0");
    // A stand-alone affix keeps its id too.
    GXItemAffix affix;
    affix.key_values.SetKeyValueString("type", "GONE");
    affix.LoadFromKeyValues();
    affix.SaveToKeyValues();
    EXPECT_STREQ(affix.key_values.GetKeyValueString("type", ""), "GONE");
    EXPECT_EQ(affix.rarity, 1);
}

TEST_F(GXItemTest, AnItemOfAnUnknownTypeLoadsAsNull) {
    Content();
    DMNode node;
    GXItem saved;
    saved.key_values.SetKeyValueString("type", "GONE");
    saved.WriteToNode(&node);
    test_support::ClearMessages();
    EXPECT_EQ(db.LoadItem(&node), nullptr);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup, 1),
              std::vector<std::string>{"No item type found by id GONE"});
}

TEST_F(GXItemTest, ArmourRoundsHalfAwayFromZero) {
    struct Row {
        const char* base;
        float max;
        bool saved;
    } rows[] = {{"12.4", 12, true}, {"12.5", 13, true}, {"-2.5", -3, false}, {"-2.4", -2, false}, {"0.4", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.base);
        ItemDatabase::Instance().Free();
        ItemFile({{"T", std::string("slot=\"TORSO\" base_armor=\"") + row.base + "\"", ""}});
        GXItem* item = db.CreateItem("T", 1, 1);
        EXPECT_EQ(item->GetMaxArmor(), row.max);
        item->SaveToKeyValues();
        EXPECT_EQ(item->key_values.FindKeyValue("armor") != nullptr, row.saved);
        delete item;
    }
}

TEST_F(GXItemTest, ClonesKeepLevelAndUidAndRefillArmour) {
    Content();
    GXItem* item = Item("CAP", 3, {"A", "B"});
    item->original_level = 1;
    item->armor = 1.0f;
    item->affixes[0]->key_values.SetKeyValueInteger("note", 9);
    GXItem* copy = item->Clone();
    EXPECT_EQ(copy->uid, item->uid);
    EXPECT_EQ(copy->level, 3);
    EXPECT_EQ(copy->original_level, 3);
    EXPECT_EQ(copy->armor, 6.0f);  // the type's 4 + 2 levels, without the affix's 2
    ASSERT_EQ(copy->affixes.Count(), 2);
    EXPECT_NE(copy->affixes[0], item->affixes[0]);
    EXPECT_EQ(copy->affixes[0]->key_values.GetKeyValueInteger("note", 0), 9);
    EXPECT_FALSE(copy->IsSameAs(item));  // the original levels differ
    item->original_level = 3;
    EXPECT_TRUE(copy->IsSameAs(item));
    delete copy;
    delete item;
}

TEST_F(GXItemTest, SamenessComparesTypeLevelsAndAffixes) {
    Content();
    struct Row {
        const char* what;
        void (*change)(GXItem*);
        bool same;
    } rows[] = {
        {"uid and armour", [](GXItem* i) { i->uid = 99, i->armor = 0.0f; }, true},
        {"no_leveling affix level", [](GXItem* i) { i->affixes[1]->level = 5; }, true},
        {"levelled affix level", [](GXItem* i) { i->affixes[0]->level = 2; }, false},
        {"rarity", [](GXItem* i) { i->affixes[1]->rarity = 2; }, false},
        {"level", [](GXItem* i) { i->level = 2; }, false},
        {"affix count", [](GXItem* i) { i->AddAffix(ItemDatabase::Instance().CreateAffix("A", 1, 1)); }, false},
        {"affix type", [](GXItem* i) { i->affixes[0]->affix_type = ItemDatabase::Instance().GetAffixType("FIRE"); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GXItem* a = Item("CAP", 1, {"A", "B"});
        GXItem* b = Item("CAP", 1, {"A", "B"});
        row.change(b);
        EXPECT_EQ(a->IsSameAs(b), row.same);
        delete a;
        delete b;
    }
}

TEST_F(GXItemTest, ColoursFollowTheAffixCount) {
    Content();
    struct Row {
        const char* type;
        int affixes;
        const char* hex;  // of GetColoredName at alpha 1
    } rows[] = {{"CAP", 0, nullptr}, {"CAP", 1, nullptr}, {"CAP", 2, nullptr}, {"CAP", 4, nullptr}, {"TRINKET", 3, "ef6633ff"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.affixes));
        GXItem* item = Item(row.type, 1, std::vector<std::string>(row.affixes, "A"));
        float got[4], want[4];
        item->GetColor(got);
        if (row.hex) {
            GetTrinketColor(want);
            EXPECT_EQ(std::string(item->GetColoredName(1.0f).c_str()), std::string("|#") + row.hex + "|Trinket|#FFFFFF|")
                << "name keys are shown as given without mappings";
        } else {
            GetRarityColor(row.affixes >= 3 ? 4 : row.affixes + 1, want);
        }
        for (int c = 0; c < 3; c++) EXPECT_EQ(got[c], want[c]);
        delete item;
    }
}

TEST_F(GXItemTest, AffixesFireOnTheirEventWithCooldownAndSingleUse) {
    Content();
    GXItem* item = Item("CAP", 1, {"FIRE", "ONCE"});
    GXItemAffix* fire = item->affixes[0];
    GXItemAffix* once = item->affixes[1];
    AffixTriggerEvent dash, heal;
    dash.kind = TRIGGER_DASH;
    heal.kind = TRIGGER_HEAL;
    EXPECT_FALSE(fire->Trigger(heal));
    EXPECT_TRUE(fire->Trigger(dash));
    EXPECT_FALSE(fire->Trigger(dash));  // cooling down for 2 s
    item->Update(nullptr, nullptr, 1.5f);
    EXPECT_FALSE(fire->Trigger(dash));
    item->Update(nullptr, nullptr, 0.5f);
    EXPECT_TRUE(fire->Trigger(dash));  // cooldown reached 0
    EXPECT_TRUE(once->Trigger(dash));
    once->cooldown = -1.0f;
    EXPECT_FALSE(once->Trigger(dash));
    item->ResetAffixRunState();
    EXPECT_TRUE(once->Trigger(dash));
    // A cooldown below 0 stays where it is.
    once->cooldown = -0.5f;
    once->UpdateCooldown(1.0f);
    EXPECT_EQ(once->cooldown, -0.5f);
    delete item;
}

TEST_F(GXItemTest, RarityRisesUpToLegendary) {
    Content();
    struct Row {
        const char* type;
        int32_t rarity;
        bool perk;
        bool can;
        int32_t raised;
    } rows[] = {{"A", 1, false, true, 2}, {"A", 4, false, false, 4}, {"A", 2, true, false, 3}, {"B", 1, false, false, 2}};
    for (const Row& row : rows) {
        GXItemAffix* affix = db.CreateAffix(row.type, 1, row.rarity);
        affix->character_perk = row.perk;
        EXPECT_EQ(affix->CanRaiseRarity(), row.can);
        affix->RaiseRarity();
        EXPECT_EQ(affix->GetRarity(), row.raised);
        delete affix;
    }
}

TEST_F(GXItemTest, StatModifiersAddToTheStore) {
    Content();
    ItemDatabase::Instance().Free();
    AffixFile({{"A", "slot=\"HEAD\" key.FLOAT.move_speed_mul=\"0.1\" key.INTEGER.extra=\"3\" key.STRING.tag=\"x\""}});
    ItemFile({{"BOOTS", "slot=\"BOOTS\" base_move_speed_mul=\"0.2\" base_dash_recharge_speed=\"0.5\"", ""}});
    GXItem* item = Item("BOOTS", 1, {"A", "A"});
    KeyValueStore store;
    store.SetKeyValueFloat("move_speed_mul", 1.0f);
    store.SetKeyValueString("extra", "text");
    item->AddStatModifiers(&store);
    EXPECT_FLOAT_EQ(store.GetKeyValueFloat("move_speed_mul", 0.0f), 1.4f);
    EXPECT_FLOAT_EQ(store.GetKeyValueFloat("dash_recharge_speed", 0.0f), 0.5f);
    EXPECT_STREQ(store.GetKeyValueString("extra", ""), "text");  // another type stays
    EXPECT_STREQ(store.GetKeyValueString("tag", ""), "x");
    EXPECT_EQ(store.GetCount(), 4);
    delete item;
}

TEST_F(GXItemTest, AffixTypeIdListsStopAtTheFirstGap) {
    Content();
    KeyValueStore store;
    Array<AffixType*> types;
    types.Add(db.GetAffixType("B"));
    types.Add(db.GetAffixType("A"));
    SaveAffixTypeIds(&store, types);
    store.SetKeyValueString("affix_type_2", "GONE");
    store.SetKeyValueString("affix_type_4", "A");
    Array<AffixType*> loaded;
    LoadAffixTypeIds(store, &loaded);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded[0], db.GetAffixType("B"));
    EXPECT_EQ(loaded[1], db.GetAffixType("A"));
    EXPECT_EQ(loaded[2], nullptr);
}

}  // namespace

namespace {

TEST_F(GXItemTest, CapabilitiesComeFromSlotArmourAndAffixes) {
    AffixFile({{"DODGY", "slot=\"BOOTS\" key.FLOAT.dodge_chance_melee=\"0.1\""}});
    ItemFile({{"VEST", "slot=\"TORSO\"", ""},
              {"PLATE", "slot=\"HEAD\" base_armor=\"3\"", ""},
              {"BOOTS", "slot=\"BOOTS\"", ""},
              {"NO_BOOTS", "slot=\"BOOTS\"", ""}});
    struct Row {
        const char* type;
        int32_t capability;
        bool with_affix;
        bool has;
    } rows[] = {
        {"VEST", 0, false, true},      {"VEST", 12, false, true},     {"VEST", 26, false, true},
        {"VEST", 10, false, true},     {"PLATE", 10, false, false},   {"PLATE", 8, false, true},
        {"VEST", 8, false, false},     {"BOOTS", 11, false, true},    {"NO_BOOTS", 11, false, false},
        {"NO_BOOTS", 28, false, false}, {"NO_BOOTS", 28, true, true}, {"VEST", 5, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.capability));
        GXItem* item = Item(row.type, 1, row.with_affix ? std::vector<std::string>{"DODGY"} : std::vector<std::string>{});
        EXPECT_EQ(item->HasCapability(row.capability), row.has);
        delete item;
    }
}

}  // namespace

namespace {

TEST_F(GXItemTest, AnOwnersPlayerDataRaisesTheLevelAndArmour) {
    GameUpgrades("<node id=\"ARMOR\" base_level=\"1\" increase_per_level=\"0.5\"/>");
    ItemFile({{"CAP", "slot=\"HEAD\" base_armor=\"4\" armor_per_level=\"2\" base_luck=\"0.1\" luck_per_level=\"0.1\"", ""}});
    GXItem* item = db.CreateItem("CAP", 2, 1);
    SOActor* actor = Spawn(Type("actors/wearer.xml"));
    ASSERT_NE(actor, nullptr);
    PlayerData player;
    player.stat_modifiers.SetKeyValueInteger("item_level_boost_HEAD", 3);
    player.stat_modifiers.SetKeyValueInteger("skill_increase_ARMOR", 1);
    struct Row {
        const char* what;
        SOActor* owner;
        bool attached;
        int32_t level;
        float armor;
    } rows[] = {
        {"no owner", nullptr, false, 2, 6.0f},
        {"an owner without player data", actor, false, 2, 6.0f},
        {"a player", actor, true, 5, 18.0f},  // (4 + 2 x 4) x 1.5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AttachActorPlayerData(actor, row.attached ? &player : nullptr);
        item->owner.Set(row.owner);
        EXPECT_EQ(item->GetEffectiveLevel(), row.level);
        EXPECT_EQ(item->GetMaxArmor(), row.armor);
        EXPECT_FLOAT_EQ(item->GetLuck(), 0.1f * static_cast<float>(row.level));
    }
    AttachActorPlayerData(actor, nullptr);
    item->owner.Set(nullptr);
    delete item;
}

TEST_F(GXItemTest, ItemsAndAffixesLieInTheWorldCarriedByACollectible) {
    AffixFile({{"A", "slot=\"HEAD\" name=\"Sturdy\""}, {"P", "slot=\"GLOBAL\" name=\"Lucky\""}});
    File("actors/test-collectible.xml",
         TypeFile("", "", "<array id=\"INTERACTIONS\"><node interaction_0_id=\"pick_up\"/></array>"));
    ActorType* collectible = ActorType::LoadActorType("actors/test-collectible.xml");
    delete collectible->ai;
    collectible->ai = new ActorAICollectible();
    ItemFile({{"CAP", "slot=\"HEAD\" collectible_actor=\"actors/test-collectible.xml\"", ""}});
    GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    ActorType* const old_affix_type = resources.actor_type_collectible_affix;
    resources.actor_type_collectible_affix = collectible;
    GXItem::Services().carry_in_collectible = CarryInCollectible;

    GXItem* item = Item("CAP", 2, {"A"});
    item->owner.Set(Spawn(collectible));
    SOActor* carrier = item->SpawnCollectible(&stage_, 120, 90, 0);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->actor_type, collectible);
    EXPECT_FLOAT_EQ(carrier->transform.stage_position[0], 120.0f);
    ASSERT_NE(carrier->ai_state, nullptr);
    EXPECT_EQ(static_cast<CollectibleAIState*>(carrier->ai_state)->item, item) << "the collectible owns the item";
    EXPECT_EQ(item->GetOwner(), nullptr);

    for (const char* id : {"A", "P"}) {
        GXItemAffix* affix = db.CreateAffix(id, 1, 1);
        SOActor* dropped = affix->SpawnCollectible(&stage_, 60, 60, 0);
        ASSERT_NE(dropped, nullptr) << id;
        EXPECT_EQ(static_cast<CollectibleAIState*>(dropped->ai_state)->affix, affix) << id;
        ActorInteraction* pick_up = dropped->FindInteraction("pick_up");
        ASSERT_NE(pick_up, nullptr);
        EXPECT_STREQ(pick_up->text.c_str(), LocalizationManager::Localize(affix->affix_type->name.c_str()).c_str());
    }

    // Without a stage nothing is made and the record stays the caller's.
    GXItem* kept = Item("CAP", 1, {});
    EXPECT_EQ(kept->SpawnCollectible(nullptr, 0, 0, 0), nullptr);
    delete kept;
    GXItem::Services().carry_in_collectible = nullptr;
    resources.actor_type_collectible_affix = old_affix_type;
}

}  // namespace
