// The player inventory: equip and drop rules, pick-ups of items, trinkets, perks and keys, the
// item and perk commands, the order of perks and their single use, armour, the attack buttons,
// animations, copies and the saved forms of items and perks.
#include "game/saves/inventory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/ai/ai_state.h"
#include "framework/services/command_words.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/items/item_function.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/achievements_module.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"
#include "game/saves/player_data.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/support/recorded_messages.h"

namespace {

// What the player AI's collectible state would hand over.
bool TakeContent(SOActor* collectible, GXItem** item, GXItemAffix** affix) {
    if (SOActor::GetActorKind(collectible) != ACTOR_KIND_COLLECTIBLE) return false;
    CollectibleAIState* state = static_cast<CollectibleAIState*>(collectible->ai_state);
    *item = state->item;
    *affix = state->affix;
    state->item = nullptr;
    state->affix = nullptr;
    return true;
}

// Writes each call it gets as "<name> <call>" into the shared log.
class RecordingFunction : public GXItemFunction {
public:
    RecordingFunction(std::string* log, const char* name) : log_(log), name_(name) {}
    void Attack(SOActor*) override { *log_ += name_ + " attack;"; }
    void ButtonReleased(SOActor*) override { *log_ += name_ + " release;"; }
    bool WantsButtonRelease() const override { return true; }

private:
    std::string* log_;
    std::string name_;
};

class InventoryTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        RegisterGameCommandWordTable();  // the item and perk commands
        profile_.database = &database_;
        Profile::SetCurrent(&profile_);
        File("actors/test-collectible.xml", TypeFile());
        collectible_ = ActorType::LoadActorType("actors/test-collectible.xml");
        delete collectible_->ai;
        collectible_->ai = new ActorAICollectible();
        player_type_ = Type(Inventory::kPlayerActorType);
        GXItem::Services().carry_in_collectible = CarryInCollectible;
        GXItem::Services().take_collectible_content = TakeContent;
        world_.reset(new ScopedWorldState);  // its four records between levels
        AffixFile({{"P1", "slot=\"GLOBAL\""},
                   {"P2", "slot=\"GLOBAL\""},
                   {"P3", "slot=\"GLOBAL\""},
                   {"CHAR", "slot=\"GLOBAL\""},
                   {"ONCE", "slot=\"GLOBAL\" trigger_on_event=\"DASH\" single_use=\"1\""},
                   {"ON_KEY", "slot=\"GLOBAL\" trigger_on_event=\"KEY_PICKED\""},
                   {"LUCKY", "slot=\"TRINKET\""},
                   {"SHARP", "slot=\"WEAPON\" base_armor=\"2\""}});
        const std::string dropped = " collectible_actor=\"actors/test-collectible.xml\"";
        ItemFile({{"SWORD", "slot=\"WEAPON\" base_armor=\"4\"" + dropped, ""},
                  {"AXE", "slot=\"WEAPON\" animation_death=\"die_axe\" animation_revive=\"up_axe\"" + dropped, ""},
                  {"FIST", "slot=\"WEAPON\" body_part=\"1\"" + dropped, ""},
                  {"VEST", "slot=\"TORSO\" base_armor=\"10\"" + dropped, ""},
                  {"HAT", "slot=\"HEAD\"" + dropped, ""},
                  {"BOOTS", "slot=\"BOOTS\"" + dropped, ""},
                  {"TRINKET", "slot=\"TRINKET\"" + dropped, ""}});
    }

    void TearDown() override {
        GloomkinGame& game = GloomkinGame::Instance();
        world_.reset();
        game.players.ClearHandles();
        game.players.count = 1;
        game.announcements.Clear();
        game.minimap->markers.Clear();
        for (SOActor* actor : players_) {
            AttachActorPlayerData(actor, nullptr);
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        for (auto& data : data_) data.reset();
        GXItem::Services().take_collectible_content = nullptr;
        ItemStash::Instance().Clear();
        KeyRing::Instance().Clear();
        ControllerButtons::Global() = ControllerButtons();
        Profile::SetCurrent(nullptr);
        ItemsTest::TearDown();
    }

    // A player actor of the slot with its player data, in play.
    SOActor* Player(int slot) {
        SOActor* actor = Spawn(player_type_);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = ACTOR_KIND_PLAYER;
        actor->ai_state = state;
        data_[slot].reset(new PlayerData);
        data_[slot]->SetPlayer(actor, slot);
        AttachActorPlayerData(actor, data_[slot].get());
        GloomkinGame::Instance().players.players[slot].Set(actor);
        players_.push_back(actor);
        return actor;
    }
    Inventory& Of(int slot) { return data_[slot]->inventory; }

    GXItem* Item(const char* type, const std::vector<const char*>& affixes = {}) {
        GXItem* item = db.CreateItem(type, 1, -1);
        for (const char* id : affixes) item->AddAffix(db.CreateAffix(id, 1, 1));
        return item;
    }
    // A collectible lying on the stage carrying the item or the affix.
    SOActor* Lying(GXItem* item, GXItemAffix* affix = nullptr) {
        SOActor* actor = Spawn(collectible_);
        CarryInCollectible(actor, item, affix);
        return actor;
    }
    // The type ids of the items the living collectibles carry, in stage order.
    std::string OnTheGround() {
        std::string ids;
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (!actor || actor->actor_type != collectible_ || actor->state == ACTOR_STATE_DYING) continue;
            const GXItem* item = static_cast<CollectibleAIState*>(actor->ai_state)->item;
            ids += std::string(item ? item->item_type->id.c_str() : "-") + " ";
        }
        return ids;
    }
    void ClearGround() {
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (actor && actor->actor_type == collectible_) stage_.KillActor(actor);
        }
    }
    static std::string TypeIn(const Inventory& inventory, int slot) {
        const GXItem* item = inventory.GetItemInSlot(slot);
        return item ? item->item_type->id.c_str() : "";
    }
    static std::string PerkIds(const Inventory& inventory) {
        std::string ids;
        for (const GXItemAffix* perk : inventory.perks) ids += std::string(perk->GetTypeId()) + " ";
        return ids;
    }
    void Send(SOActor* actor, const char* word, void (*fill)(KeyValueStore*)) {
        Command command;
        command.InitWithCommandWord(GetCommandWordId(word));
        if (fill) fill(command.parameters);
        data_[0]->inventory.HandleCommand(actor, &command);
    }

    ItemDatabase& db = ItemDatabase::Instance();
    DMDatabase database_;
    Profile profile_;
    ActorType* collectible_ = nullptr;
    ActorType* player_type_ = nullptr;
    std::unique_ptr<PlayerData> data_[4];
    std::vector<SOActor*> players_;
    std::unique_ptr<ScopedWorldState> world_;
};

TEST_F(InventoryTest, ASecondWeaponDropsTheFirstUnlessItIsAPlainBodyPartOrDeleteOld) {
    struct Row {
        const char* old_type;
        std::vector<const char*> old_affixes;
        bool delete_old;
        const char* ground;  // what lies in the world afterwards
    } rows[] = {
        {"SWORD", {}, false, "SWORD "},
        {"SWORD", {}, true, ""},
        {"FIST", {}, false, ""},
        {"FIST", {"SHARP"}, false, "FIST "},
    };
    SOActor* actor = Player(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.old_type) + (row.delete_old ? " delete old" : ""));
        Of(0).EquipItemFor(Item(row.old_type, row.old_affixes), true, actor);
        GXItem* axe = Item("AXE");
        EXPECT_TRUE(Of(0).EquipItemFor(axe, row.delete_old, actor));
        EXPECT_EQ(Of(0).GetItemInSlot(ITEM_SLOT_WEAPON), axe);
        EXPECT_EQ(OnTheGround(), row.ground);
        ClearGround();
    }
    // An item that cannot be thrown (its owner is on no stage) is deleted, not lost.
    Inventory loose;
    loose.EquipItem(Item("SWORD"), false);
    loose.EquipItem(Item("AXE"), false);
    EXPECT_EQ(TypeIn(loose, ITEM_SLOT_WEAPON), "AXE");
}

TEST_F(InventoryTest, APickedTrinketReachesEveryPlayerAndIsNotKeptItself) {
    GloomkinGame::Instance().players.count = 2;
    SOActor* picker = Player(0);
    Player(1);
    Of(0).EquipItemFor(Item("TRINKET"), false, picker);
    GXItem* picked = Item("TRINKET", {"LUCKY"});
    Of(0).PickUp(picker, Lying(picked));
    for (int slot = 0; slot < 4; slot++) {
        SCOPED_TRACE(slot);
        PlayerData* record = GetWorldState()->GetWorldPlayerData(slot);
        const GXItem* stored = record->inventory.GetItemInSlot(ITEM_SLOT_TRINKET);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->affixes[0]->affix_type, db.GetAffixType("LUCKY"));
    }
    for (int slot = 0; slot < 2; slot++) {
        SCOPED_TRACE(slot);
        const GXItem* worn = Of(slot).GetItemInSlot(ITEM_SLOT_TRINKET);
        ASSERT_NE(worn, nullptr);
        EXPECT_NE(worn, picked);
        ASSERT_EQ(worn->affixes.Count(), 1);
        EXPECT_EQ(worn->affixes[0]->affix_type, db.GetAffixType("LUCKY"));
    }
    EXPECT_EQ(OnTheGround(), "TRINKET ") << "the picker's old trinket is thrown down";
    EXPECT_EQ(ItemStash::Instance().Count(), 0);
}

TEST_F(InventoryTest, APickUpTakesWhatTheCollectibleCarriesAndKillsIt) {
    SOActor* actor = Player(0);
    ActorType* key_type = Type("actors/test-key.xml", new ActorAICollectible());
    key_type->custom_key_values.SetKeyValueString("key_id", "IRON");
    key_type->custom_key_values.SetKeyValueBitmap("minimap_bm", nullptr);  // keys show on the map
    Of(0).AddAffix(actor, db.CreateAffix("ON_KEY", 1, 1));

    SOActor* sword = Lying(Item("SWORD"));
    Of(0).PickUp(actor, sword);
    EXPECT_EQ(TypeIn(Of(0), ITEM_SLOT_WEAPON), "SWORD");
    EXPECT_EQ(sword->state, ACTOR_STATE_DYING);

    SOActor* perk = Lying(nullptr, db.CreateAffix("P1", 1, 1));
    Of(0).PickUp(actor, perk);
    EXPECT_EQ(PerkIds(Of(0)), "ON_KEY P1 ");
    EXPECT_EQ(GloomkinGame::Instance().announcements.queued.Count(), 1);

    SOActor* key = Spawn(key_type);
    const Array<MinimapMarker>& markers = GloomkinGame::Instance().minimap->markers;
    auto key_markers = [&markers, key] {
        int count = 0;
        for (const MinimapMarker& marker : markers) count += RefersTo(marker.object, key) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(key_markers(), 1);
    Of(0).PickUp(actor, key);
    EXPECT_EQ(KeyRing::Instance().GetKeyCount("IRON"), 1);
    EXPECT_EQ(key_markers(), 0) << "the picked key leaves the map";
    EXPECT_TRUE(Of(0).perks[0]->used_this_run) << "KEY_PICKED reached the perks";
    // A collectible already taken does nothing again.
    Of(0).PickUp(actor, key);
    EXPECT_EQ(KeyRing::Instance().GetKeyCount("IRON"), 1);
    Of(0).PickUp(actor, nullptr);
}

TEST_F(InventoryTest, APickUpInTheHubCopiesTheEquipmentToTheWorldAndSavesIt) {
    SOActor* actor = Player(0);
    GloomkinGame::Instance().is_hub = true;
    Of(0).PickUp(actor, Lying(Item("VEST")));
    PlayerData* record = GetWorldState()->GetWorldPlayerData(0);
    EXPECT_EQ(TypeIn(record->inventory, ITEM_SLOT_TORSO), "VEST");
    EXPECT_NE(record->inventory.GetItemInSlot(ITEM_SLOT_TORSO), Of(0).GetItemInSlot(ITEM_SLOT_TORSO));
    EXPECT_TRUE(profile_.HasNode("inventory_items_0", "item_1"));
}

TEST_F(InventoryTest, ACharacterPerkStaysFirstAndComesOnce) {
    SOActor* actor = Player(0);
    for (const char* id : {"P1", "P2", "P3"}) Of(0).AddAffix(actor, db.CreateAffix(id, 1, 1));
    GXItemAffix* character = db.CreateAffix("CHAR", 1, 1);
    character->character_perk = true;
    Of(0).AddAffix(actor, character);
    EXPECT_EQ(PerkIds(Of(0)), "CHAR P1 P2 P3 ");
    EXPECT_EQ(Of(0).CountRunPicks(db.GetAffixType("CHAR")), 1);

    struct Row {
        const char* word;
        void (*fill)(KeyValueStore*);
        const char* perks;
    } rows[] = {
        {"generate_affix_for_player",
         [](KeyValueStore* v) { v->SetKeyValueString("type", "P2"), v->SetKeyValueBoolean("character_perk", true); },
         "CHAR P1 P2 P3 "},
        {"generate_affix_for_player", [](KeyValueStore* v) { v->SetKeyValueString("type", "P2"); },
         "CHAR P1 P2 P3 P2 "},
        {"generate_affix_for_player", [](KeyValueStore* v) { v->SetKeyValueString("type", "GONE"); },
         "CHAR P1 P2 P3 P2 "},
        {"remove_character_perk", nullptr, "P1 P2 P3 P2 "},
    };
    for (const Row& row : rows) {
        Send(actor, row.word, row.fill);
        EXPECT_EQ(PerkIds(Of(0)), row.perks);
    }
    EXPECT_EQ(GloomkinGame::Instance().announcements.queued.Count(), 1) << "only the added perk is announced";
}

TEST_F(InventoryTest, OneSingleUseCopyIsUsedUpPerEvent) {
    Inventory inventory;
    for (const char* id : {"ONCE", "ONCE", "P1"}) inventory.AddAffix(nullptr, db.CreateAffix(id, 1, 1));
    AffixTriggerEvent dash;
    dash.kind = TRIGGER_DASH;
    for (const char* left : {"ONCE P1 ", "P1 ", "P1 "}) {
        inventory.TriggerEvent(dash);
        EXPECT_EQ(PerkIds(inventory), left);
    }
}

TEST_F(InventoryTest, GeneratedItemsAreEquippedWhenTheTypeExists) {
    SOActor* actor = Player(0);
    struct Row {
        const char* type;
        bool delete_old;
        const char* weapon;
        const char* ground;
    } rows[] = {{"AXE", false, "AXE", "SWORD "}, {"AXE", true, "AXE", ""}, {"GONE", false, "SWORD", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        Of(0).EquipItemFor(Item("SWORD"), true, actor);
        Command command;
        command.InitWithCommandWord(GetCommandWordId("generate_item_for_player"));
        command.parameters->SetKeyValueString("item_type", row.type);
        command.parameters->SetKeyValueBoolean("del_old", row.delete_old);
        Of(0).HandleCommand(actor, &command);
        EXPECT_EQ(TypeIn(Of(0), ITEM_SLOT_WEAPON), row.weapon);
        EXPECT_EQ(OnTheGround(), row.ground);
        ClearGround();
    }
}

TEST_F(InventoryTest, ArmourIsTakenAndGivenBackInSlotOrder) {
    struct Row {
        float weapon, torso;  // armour before (maximum 4 and 10; the boots have none)
        float absorb, restore;
        float weapon_after, torso_after;
    } rows[] = {
        {4, 10, 10, 0, 0, 4}, {4, 10, 20, 0, 0, 0},  {4, 10, 3, 0, 1, 10},
        {0, 4, 0, 5, 4, 5},   {0, 0, 0, 100, 4, 10}, {4, 2, 0, 3, 4, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.absorb) + " / " + std::to_string(row.restore));
        Inventory inventory;
        for (const char* type : {"SWORD", "VEST", "BOOTS"}) inventory.EquipItem(Item(type), false);
        inventory.slots[ITEM_SLOT_WEAPON]->armor = row.weapon;
        inventory.slots[ITEM_SLOT_TORSO]->armor = row.torso;
        inventory.AbsorbDamage(row.absorb);
        inventory.RestoreArmor(row.restore);
        EXPECT_EQ(inventory.slots[ITEM_SLOT_WEAPON]->armor, row.weapon_after);
        EXPECT_EQ(inventory.slots[ITEM_SLOT_TORSO]->armor, row.torso_after);
        EXPECT_EQ(inventory.slots[ITEM_SLOT_BOOTS]->armor, 0.0f);
    }
}

TEST_F(InventoryTest, AttackButtonsReachTheMappedFunctions) {
    ControllerButtons::Global() = ControllerButtons();
    for (const char* name : {"USE", "ATTACK_1", "ATTACK_2", "ATTACK_3"})
        ControllerButtons::Global().RegisterButton(name, 0, -1);
    SOActor* actor = Player(0);
    std::string log;
    GXItem* weapon = Item("SWORD");
    weapon->primary_function = new RecordingFunction(&log, "weapon1");
    weapon->secondary_function = new RecordingFunction(&log, "weapon2");
    GXItem* hat = Item("HAT");
    hat->secondary_function = new RecordingFunction(&log, "hat2");
    Of(0).EquipItemFor(weapon, false, actor);
    Of(0).EquipItemFor(hat, false, actor);
    // The achievements' run flags the used control keeps (HEADWAY, DASHER).
    struct Row {
        const char* button;
        const char* calls;
        bool wants_release;
        bool headway;
        bool dasher;
    } rows[] = {{"ATTACK_1", "weapon1 attack;weapon1 release;", true, false, false},
                {"ATTACK_2", "weapon2 attack;weapon2 release;", true, false, false},
                // the head item's primary function; this hat has none, but its throw was used
                {"ATTACK_3", "", false, true, false},
                {"USE", "", false, true, true}};
    GloomkinModuleAchievements& achievements = *GloomkinGame::Instance().achievements;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        log.clear();
        achievements.headway = achievements.dasher = true;
        const int button = ControllerButtons::Global().GetButtonIndex(row.button);
        Of(0).ButtonPressed(actor, button);
        Of(0).ButtonReleased(actor, button);
        EXPECT_EQ(log, row.calls);
        EXPECT_EQ(Of(0).WantsButtonRelease(button), row.wants_release);
        EXPECT_EQ(achievements.headway, row.headway);
        EXPECT_EQ(achievements.dasher, row.dasher);
    }
    achievements.headway = achievements.dasher = false;  // as constructed
}

TEST_F(InventoryTest, AnimationsComeFromTheWeaponType) {
    struct Row {
        const char* weapon;
        const char* death;
        const char* rebirth;
        const char* revive;
    } rows[] = {{nullptr, "death", "phoenix_1h_weapon", "revive_1h_weapon"},
                {"SWORD", "death", "phoenix_1h_weapon", "revive_1h_weapon"},
                {"AXE", "die_axe", "phoenix_1h_weapon", "up_axe"}};
    for (const Row& row : rows) {
        Inventory inventory;
        if (row.weapon) inventory.EquipItem(Item(row.weapon), false);
        EXPECT_STREQ(inventory.GetDeathAnimation().c_str(), row.death);
        EXPECT_STREQ(inventory.GetRebirthAnimation().c_str(), row.rebirth);
        EXPECT_STREQ(inventory.GetReviveAnimation().c_str(), row.revive);
    }
}

TEST_F(InventoryTest, SlotsOutsideTheFiveAndAffixesWithoutAnItemHoldNothing) {
    Inventory inventory;
    inventory.EquipItem(Item("SWORD"), false);
    for (int slot : {-1, 5, 6, 7, 1000}) EXPECT_EQ(inventory.GetItemInSlot(slot), nullptr) << slot;
    inventory.AddAffix(nullptr, db.CreateAffix("LUCKY", 1, 1));  // no trinket: discarded
    inventory.AddAffix(nullptr, db.CreateAffix("GONE", 1, 1));   // no type: discarded
    inventory.AddAffix(nullptr, db.CreateAffix("SHARP", 1, 1));
    EXPECT_EQ(inventory.perks.Count(), 0);
    EXPECT_EQ(inventory.GetItemInSlot(ITEM_SLOT_WEAPON)->affixes.Count(), 1);
    EXPECT_EQ(inventory.GetItemInSlot(ITEM_SLOT_WEAPON)->armor, 6.0f) << "the affix's armour is added";
}

TEST_F(InventoryTest, ACopyOwnsItsOwnItemsAndPerks) {
    Inventory copy;
    {
        Inventory source;
        source.EquipItem(Item("VEST", {}), false);
        source.slots[ITEM_SLOT_TORSO]->armor = 3.0f;
        source.slots[ITEM_SLOT_TORSO]->original_level = 7;
        source.AddAffix(nullptr, db.CreateAffix("P1", 2, 3));
        copy.EquipItem(Item("SWORD"), false);
        copy.CopyFrom(source);
        EXPECT_NE(copy.slots[ITEM_SLOT_TORSO], source.slots[ITEM_SLOT_TORSO]);
        EXPECT_TRUE(copy.slots[ITEM_SLOT_TORSO]->IsSameAs(source.slots[ITEM_SLOT_TORSO]));
        EXPECT_NE(copy.perks[0], source.perks[0]);
    }
    EXPECT_EQ(TypeIn(copy, ITEM_SLOT_WEAPON), "");
    EXPECT_EQ(copy.slots[ITEM_SLOT_TORSO]->armor, 3.0f);
    EXPECT_EQ(copy.perks[0]->rarity, 3);
    EXPECT_EQ(copy.run_picks.Count(), 1);
}

TEST_F(InventoryTest, ItemsSaveBySlotAndLoadByTheirType) {
    Inventory saved;
    saved.EquipItem(Item("SWORD"), false);
    saved.EquipItem(Item("BOOTS"), false);
    saved.SaveItems(2);
    ASSERT_EQ(profile_.GetNodeCount("inventory_items_2"), 2);
    EXPECT_STREQ(profile_.GetNodeIdAt("inventory_items_2", 0), "item_0");
    EXPECT_STREQ(profile_.GetNodeIdAt("inventory_items_2", 1), "item_3");
    Inventory().SaveItems(3);
    EXPECT_EQ(profile_.CopyArray("inventory_items_3"), nullptr) << "an empty inventory leaves no array";

    struct Row {
        std::vector<std::pair<const char*, const char*>> nodes;  // node id, item type
        const char* slots;                                       // the type in each of the five slots
        std::vector<std::string> logs;
    } rows[] = {
        {{{"item_0", "SWORD"}, {"item_3", "BOOTS"}}, "SWORD,,,BOOTS,", {}},
        {{{"item_4", "SWORD"}, {"item_0", "AXE"}}, "AXE,,,,", {}},  // the later node replaces
        {{{"item_0", "GONE"}, {"item_1", "VEST"}},
         ",VEST,,,",
         {"Saved item item_0 of inventory_items_1 makes no item; skipped"}},
        {{}, ",,,,", {}},  // a missing array
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slots);
        profile_.RemoveArray("inventory_items_1");
        for (const auto& node : row.nodes)
            profile_.SetValue("inventory_items_1", node.first, "key.STRING.type", node.second);
        Inventory loaded;
        loaded.EquipItem(Item("HAT"), false);  // what was held before loading goes
        test_support::ClearMessages();
        loaded.LoadItems(1);
        std::string slots;
        for (int i = 0; i < Inventory::kSlotCount; i++) slots += TypeIn(loaded, i) + (i < 4 ? "," : "");
        EXPECT_EQ(slots, row.slots);
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kLog, 1), row.logs);
    }
}

TEST_F(InventoryTest, PerksSaveAndLoadUpToTheFirstGap) {
    Inventory inventory;
    for (const char* id : {"P1", "P2", "P3"}) inventory.AddAffix(nullptr, db.CreateAffix(id, 1, 1));
    KeyValueStore store;
    inventory.SavePerks(&store);
    inventory.ClearPerks();
    inventory.AddAffix(nullptr, db.CreateAffix("P2", 2, 4));
    inventory.SavePerks(&store);
    EXPECT_STREQ(store.GetKeyValueString("affix_0", ""), "P2,2,4,0,0");
    EXPECT_EQ(store.FindKeyValue("affix_1"), nullptr) << "the longer list saved before is gone";
    EXPECT_EQ(store.FindKeyValue("affix_type_1"), nullptr);

    store.SetKeyValueString("affix_2", "P3,1,1,0,0");
    store.SetKeyValueString("affix_type_2", "P3");
    Inventory loaded;
    loaded.LoadPerks(store);
    EXPECT_EQ(PerkIds(loaded), "P2 ");
    ASSERT_EQ(loaded.run_picks.Count(), 1);
    EXPECT_EQ(loaded.run_picks[0], db.GetAffixType("P2"));
}

}  // namespace
