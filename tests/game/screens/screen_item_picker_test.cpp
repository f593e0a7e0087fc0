// The item picker on a small stage: which stage objects it takes as the collectible, the cards
// and titles of world and shop mode, switching the buying player, the design events of keeping
// and taking, a purchase's copies, price and vendor notice, the pick-up command for an item in
// the world, the item pickup script, and the multiplayer base's tint and input restriction.
#include "game/screens/screen_item_picker.h"

#include <gtest/gtest.h>

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/data/profile.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/screens/localization_manager.h"
#include "framework/script/screen_script_functions.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/player_data.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/project_resources.h"

namespace item_picker_test {
namespace {

using game_screens_test::StubScreen;

// The AI state an actor of the test gets: a collectible's, or what else a script's handle may
// point at.
enum class StateKind { kCollectible, kUnit, kCollectibleKindOnly, kNone };

class StateAI : public ActorAI {
public:
    StateAI(const char* ai_name, StateKind state_kind) : ActorAI(ai_name), kind(state_kind) {}
    ActorAI* Clone() const override { return new StateAI(*this); }
    void OnAllocateActor(SOActor* actor) override {
        delete actor->ai_state;
        actor->ai_state = nullptr;
        if (kind == StateKind::kCollectible) {
            actor->ai_state = new CollectibleAIState();
        } else if (kind != StateKind::kNone) {
            GloomkinAIState* state = new GloomkinAIState();
            state->actor_kind = kind == StateKind::kUnit ? ACTOR_KIND_UNIT : ACTOR_KIND_COLLECTIBLE;
            actor->ai_state = state;
        }
    }
    void OnDeallocateActor(SOActor* actor) override {
        delete actor->ai_state;
        actor->ai_state = nullptr;
    }
    StateKind kind;
};

const char kItemTypes[] =
    "<root>"
    "<array id=\"SWORD\"><node id=\"info\" slot=\"WEAPON\" base_price=\"100\"/></array>"
    "<array id=\"AXE\"><node id=\"info\" slot=\"WEAPON\" base_price=\"250\"/></array>"
    "<array id=\"HELMET\"><node id=\"info\" slot=\"HEAD\" base_price=\"80\"/></array>"
    "<array id=\"BALD_HEAD\"><node id=\"info\" slot=\"HEAD\" body_part=\"true\"/></array>"
    "</root>";

class ItemPickerTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        for (const char* file : {"ui/ItemPicker.xml", "localization-mappings.xml", "localizations/en/language.xml"}) {
            ui_test::UIServices::Files()[file] = ProjectResource(file);
            ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
        }
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        world_.emplace();

        GloomkinGame& game = GloomkinGame::Instance();
        saved_stats_ = game.stats;
        game.stats = &stats_;
        saved_count_ = game.players.count;
        game.players.SetCount(0);
        for (int i = 0; i < 4; i++) {
            game.players.players[i].Set(nullptr);
            live_[i].slot = i;
        }
        ControllerButtons& buttons = ControllerButtons::Global();
        saved_hooks_ = buttons.GetHooks();
        buttons.SetHooks(controller_buttons_hooks_t{});
        buttons.Initialize(4);

        // The game's word for the pick-up (the stage fixture registers the framework's alone).
        RegisterCommandWord(kPlayerCommandCollect, "");
        File(ItemType::kFile, kItemTypes);
        ASSERT_EQ(4, ItemDatabase::Instance().LoadItemTypes());
        collectible_type_ = Type("actors/test/loot.xml", new StateAI("StandInCollectible", StateKind::kCollectible));
        ASSERT_TRUE(Screen::Preload(&picker_));
        vendor_ = Stub(ScreenItemPicker::kVendorScreen);
        test_support::ClearMessages();
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        stubs_.clear();
        GloomkinGame& game = GloomkinGame::Instance();
        for (int i = 0; i < 4; i++) {
            AttachActorPlayerData(GloomkinGame::Instance().players.GetPlayer(i), nullptr);
            game.players.players[i].Set(nullptr);
            live_[i].ClearInventory();
        }
        for (GXItem* item : shop_items_) delete item;
        shop_items_.clear();
        game.players.count = saved_count_;
        game.stats = saved_stats_;
        ControllerButtons::Global().Initialize(0);
        ControllerButtons::Global().SetHooks(saved_hooks_);
        world_.reset();
        // Every item equipped here left its copy in the game's item stash.
        ItemStash::Instance().Clear();
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        LocalizationManager::Instance().Shutdown();
        for (const char* file : {"ui/ItemPicker.xml", "localization-mappings.xml", "localizations/en/language.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
            ui_test::UIServices::Files().erase(file);
        }
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        ActorStageTest::TearDown();
    }

    // A new item of the type with affixes without a type (they count, but add nothing).
    static GXItem* NewItem(const char* type_id, int affix_count) {
        GXItem* item = ItemDatabase::Instance().CreateItemOfType(ItemDatabase::Instance().GetItemType(type_id), 1, -1);
        for (int i = 0; i < affix_count; i++) item->AddAffix(new GXItemAffix());
        return item;
    }

    // A player actor in the slot with its live data, on the gamepad of the slot pad.
    SOActor* Player(int slot, int pad) {
        SOActor* actor = Spawn(Type("actors/test/player.xml"));
        GloomkinGame& game = GloomkinGame::Instance();
        game.players.players[slot].Set(actor);
        if (game.players.count < slot + 1) game.players.SetCount(slot + 1);
        AttachActorPlayerData(actor, &live_[slot]);
        ControllerButtons::Global().SetPlayerDevices(slot, ControllerButtons::GAMEPAD, pad,
                                                     ControllerButtons::CONTROL_TYPE_NONE, 0);
        return actor;
    }

    // A collectible actor carrying the item.
    SOActor* Collectible(GXItem* item) {
        SOActor* actor = Spawn(collectible_type_);
        static_cast<CollectibleAIState*>(actor->ai_state)->item = item;
        return actor;
    }

    // The saved profile has records for the first count player slots.
    void SavedPlayers(int count) {
        for (int i = 0; i < 4; i++) {
            const std::string name = "playerdata_" + std::to_string(i);
            profile_database_.RemoveArray(name.c_str());
            if (i < count) profile_database_.AddArray(name.c_str())->SetAttribute("init", "1");
        }
    }

    StubScreen* Stub(const char* screen_name) {
        stubs_.push_back(std::make_unique<StubScreen>(screen_name));
        EXPECT_TRUE(Screen::Preload(stubs_.back().get()));
        return stubs_.back().get();
    }

    static std::string Handle(const SOActor* actor) { return std::to_string(actor->GetHandle()); }

    // The way an item in the world reaches the picker: its two messages, then the push.
    void OfferFromWorld(SOActor* collectible, SOActor* player) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenMessageByName(ScreenItemPicker::kName, "collectible", Handle(collectible).c_str());
        screens.SendScreenMessageByName(ScreenItemPicker::kName, "collector", Handle(player).c_str());
        Push();
    }

    // The way the gear vendor offers its item (it keeps the item).
    void OfferFromShop(GXItem* item, SOActor* buyer) {
        shop_items_.push_back(item);
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenPointer(&picker_, "set_shop_item", item);
        screens.SendScreenPointer(&picker_, "collector_actor", buyer);
        Push();
    }

    void Push() {
        ScreenManager::Instance().PushScreen(&picker_, 0);
        Frames(1);
    }

    static void Frames(int count) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(0.05f);
    }

    bool OnStack() const {
        const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
        for (int i = 0; i < stack.Count(); i++) {
            if (stack[i] == &picker_ && !picker_.leaving) return true;
        }
        return false;
    }

    bool Visible(const char* name) {
        UIComp* comp = picker_.GetComp(name);
        EXPECT_NE(nullptr, comp) << name;
        return comp && comp->IsVisible();
    }

    std::string Text(const char* name) {
        UICompTextbox* box = picker_.GetComp<UICompTextbox>(name);
        EXPECT_NE(nullptr, box) << name;
        return box ? box->text.c_str() : "";
    }

    bool Click(const char* name) {
        UIComp* comp = picker_.GetComp(name);
        EXPECT_NE(nullptr, comp) << name;
        return comp && picker_.OnClick(comp);
    }

    // The design events logged since the messages were cleared, in order.
    static std::vector<std::string> DesignEvents() {
        std::vector<std::string> events;
        const std::string mark = "design event ";
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
            const size_t at = text.find(mark);
            if (at != std::string::npos) events.push_back(text.substr(at + mark.size()));
        }
        return events;
    }

    // The pick-up commands queued this step: the receiving actor and the command's object.
    std::vector<std::pair<SOActor*, void*>> PickUps() const {
        std::vector<std::pair<SOActor*, void*>> found;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (strcmp(GetCommandWordName(entry.command.command_word), kPlayerCommandCollect) != 0) continue;
            found.push_back({static_cast<SOActor*>(entry.target), entry.command.object.Get()});
        }
        return found;
    }

    static int Coins() { return GetWorldState()->currencies.GetCurrencyValue("COIN"); }

    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    std::optional<ScopedWorldState> world_;
    GloomkinModuleStats stats_;
    GloomkinModuleStats* saved_stats_ = nullptr;
    int32_t saved_count_ = 1;
    controller_buttons_hooks_t saved_hooks_{};
    PlayerData live_[4];
    ActorType* collectible_type_ = nullptr;
    std::vector<GXItem*> shop_items_;
    std::vector<std::unique_ptr<StubScreen>> stubs_;
    ScreenItemPicker picker_;
    StubScreen* vendor_ = nullptr;
};

TEST_F(ItemPickerTest, OnlyACollectibleActorsItemIsOffered) {
    SOActor* player = Player(0, 0);
    const struct {
        const char* name;
        StateKind kind;
        bool offered;
    } rows[] = {
        {"a collectible", StateKind::kCollectible, true},
        {"a unit", StateKind::kUnit, false},
        {"the collectible kind without a collectible's state", StateKind::kCollectibleKindOnly, false},
        {"an actor without a game state", StateKind::kNone, false},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string type = "actors/test/thing-" + std::to_string(index++) + ".xml";
        SOActor* thing = Spawn(Type(type, new StateAI(row.name, row.kind)));
        GXItem* item = NewItem("AXE", 1);
        // The item lies in a collectible in any case: the thing itself, or one beside it.
        if (row.offered) static_cast<CollectibleAIState*>(thing->ai_state)->item = item;
        else Collectible(item);
        OfferFromWorld(thing, player);
        EXPECT_EQ(row.offered ? item : nullptr, picker_.GetNewItem());
        EXPECT_EQ(row.offered ? item : nullptr, picker_.new_item);
        EXPECT_EQ(0, picker_.collector);
        ScreenManager::Instance().PopScreen(&picker_, false);
        Frames(1);
    }
}

TEST_F(ItemPickerTest, HandleTextsThatNameNoObjectGiveNoItem) {
    SOActor* player = Player(0, 0);
    SOActor* loot = Collectible(NewItem("AXE", 0));
    const std::string overflow = Handle(loot) + "0000000000000";
    for (const char* text : {"", "abc", "-1", "0", overflow.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text ? text : "(none)");
        ScreenManager::Instance().SendScreenMessage(&picker_, "collectible", text);
        ScreenManager::Instance().SendScreenMessage(&picker_, "collector", Handle(player).c_str());
        Push();
        EXPECT_EQ(nullptr, picker_.GetNewItem());
        ScreenManager::Instance().PopScreen(&picker_, false);
        Frames(1);
    }
    // A collector that is no player is no player index.
    ScreenManager::Instance().SendScreenMessage(&picker_, "collector", Handle(loot).c_str());
    EXPECT_EQ(-1, picker_.collector);
}

TEST_F(ItemPickerTest, TheOfferEndsWithTheCollectible) {
    SOActor* player = Player(0, 0);
    SOActor* loot = Collectible(NewItem("AXE", 2));
    OfferFromWorld(loot, player);
    ASSERT_NE(nullptr, picker_.GetNewItem());
    stage_.DeleteStageObject(loot);
    EXPECT_EQ(nullptr, picker_.GetNewItem());
    // Taking it now logs nothing about the gone item and queues no pick-up.
    test_support::ClearMessages();
    stage_.command_queue.Clear();
    Click("new");
    EXPECT_TRUE(PickUps().empty());
    EXPECT_TRUE(DesignEvents().empty());
}

TEST_F(ItemPickerTest, TitlesAndCardsFollowTheModeAndTheWornItem) {
    SOActor* player = Player(0, 0);
    const struct {
        const char* name;
        bool shop;
        const char* worn;  // in the offered item's slot; null: nothing
        bool old_shown;
    } rows[] = {
        {"world, a helmet worn", false, "HELMET", true},
        {"world, a bare head", false, "BALD_HEAD", false},
        {"world, nothing worn", false, nullptr, false},
        {"shop, a helmet saved", true, "HELMET", true},
        {"shop, a bare head saved", true, "BALD_HEAD", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PlayerData& data = row.shop ? *GetWorldState()->GetWorldPlayerData(0) : live_[0];
        data.ClearInventory();
        if (row.worn) data.EquipItem(NewItem(row.worn, 0), true);
        GXItem* offered = NewItem("HELMET", 2);
        if (row.shop) OfferFromShop(offered, player);
        else OfferFromWorld(Collectible(offered), player);
        EXPECT_EQ(row.old_shown, Visible("old"));
        EXPECT_EQ(row.old_shown ? data.inventory.GetItemInSlot(offered->item_type->slot) : nullptr, picker_.old_item);
        EXPECT_EQ(!row.shop, Visible("newitem_title"));
        EXPECT_EQ(!row.shop && row.old_shown, Visible("newitem_subtitle"));
        EXPECT_EQ(row.shop, Visible("purchase_title"));
        EXPECT_EQ(row.shop, Visible("purchase_subtitle"));
        UIComp* price = picker_.GetComp("purchase_subtitle");
        ASSERT_NE(nullptr, price);
        EXPECT_FLOAT_EQ(row.shop ? 1.5f : 1.0f, price->scale_multiplier);
        if (row.shop) {
            EXPECT_EQ("80|img src='ui/gfx/coin.png' scale=0.4|", Text("purchase_subtitle"));
        }
        ScreenManager::Instance().PopScreen(&picker_, false);
        Frames(1);
        data.ClearInventory();
    }
}

TEST_F(ItemPickerTest, PrevAndNextWrapOverTheSavedPlayers) {
    SOActor* buyer = Player(0, 0);
    const struct {
        int saved;
        int start;
        const char* button;
        int expected;
    } rows[] = {
        {3, 0, "prev", 2}, {3, 2, "next", 0}, {3, 1, "next", 2}, {3, 1, "prev", 0},
        {2, 1, "next", 0}, {1, 0, "prev", 0}, {1, 0, "next", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.saved) + " saved, " + row.button + " from " + std::to_string(row.start));
        SavedPlayers(row.saved);
        OfferFromShop(NewItem("SWORD", 0), buyer);
        EXPECT_EQ(row.saved > 1, Visible("switcher_aligner"));
        picker_.collector = row.start;
        EXPECT_FALSE(Click(row.button));
        EXPECT_EQ(row.expected, picker_.collector);
        EXPECT_EQ("Player " + std::to_string(row.expected + 1), Text("p_num"));
        ScreenManager::Instance().PopScreen(&picker_, false);
        Frames(1);
    }
}

TEST_F(ItemPickerTest, EachGamepadsShouldersSwitchTheBuyerAndEveryEventIsTaken) {
    SOActor* buyer = Player(0, 0);
    SavedPlayers(4);
    OfferFromShop(NewItem("SWORD", 0), buyer);
    const struct {
        int type;
        int key;
        int expected;  // from player 1
    } rows[] = {
        {DR_EVENT_KEY_DOWN, 824, 0}, {DR_EVENT_KEY_DOWN, 825 + 64 * 3, 2}, {DR_EVENT_KEY_DOWN, 824 + 64 * 2, 0},
        {DR_EVENT_KEY_UP, 825, 1},   {DR_EVENT_KEY_DOWN, 826, 1},          {DR_EVENT_KEY_DOWN, 825 + 64 * 4, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.key));
        picker_.collector = 1;
        dr_event_t event{};
        event.type = row.type;
        event.key.key = row.key;
        EXPECT_TRUE(picker_.OnEvent(&event));
        EXPECT_EQ(row.expected, picker_.collector);
    }
}

TEST_F(ItemPickerTest, AnItemInTheWorldStaysWithThePlayerWhoWalkedOntoIt) {
    // Switching is for buying: in the world the shoulder keys and buttons leave the collector.
    Player(0, 0);
    SOActor* second = Player(1, 1);
    SavedPlayers(3);
    OfferFromWorld(Collectible(NewItem("AXE", 0)), second);
    EXPECT_FALSE(Visible("switcher_aligner"));
    Click("next");
    dr_event_t event{};
    event.type = DR_EVENT_KEY_DOWN;
    event.key.key = 824;
    picker_.OnEvent(&event);
    EXPECT_EQ(1, picker_.collector);
}

TEST_F(ItemPickerTest, KeepingAndTakingLogTheirDesignEvents) {
    SOActor* player = Player(0, 0);
    const struct {
        const char* name;
        const char* worn;  // WEAPON slot
        int worn_affixes;
        bool take;
        std::vector<std::string> events;
    } rows[] = {
        {"keep with both", "SWORD", 2, false, {"item:picked:SWORD:2", "item:not_picked:AXE:3"}},
        {"keep with only the new one", nullptr, 0, false, {"item:not_picked:AXE:3"}},
        {"take with both", "SWORD", 1, true, {"item:picked:AXE:3", "item:not_picked:SWORD:1"}},
        {"take with only the new one", nullptr, 0, true, {"item:picked_single_option:AXE:3"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        live_[0].ClearInventory();
        if (row.worn) live_[0].EquipItem(NewItem(row.worn, row.worn_affixes), true);
        OfferFromWorld(Collectible(NewItem("AXE", 3)), player);
        test_support::ClearMessages();
        if (row.take) Click("new");
        else Click("old");
        EXPECT_EQ(row.events, DesignEvents());
        EXPECT_FALSE(OnStack());
        Frames(2);
    }
    // The back command keeps the old item.
    OfferFromWorld(Collectible(NewItem("HELMET", 0)), player);
    test_support::ClearMessages();
    picker_.OnBackAction();
    EXPECT_EQ(std::vector<std::string>{"item:not_picked:HELMET:0"}, DesignEvents());
    EXPECT_FALSE(OnStack());
}

TEST_F(ItemPickerTest, TakingQueuesThePickUpForTheCollectorsActor) {
    Player(0, 0);
    SOActor* second = Player(1, 1);
    SOActor* loot = Collectible(NewItem("AXE", 0));
    OfferFromWorld(loot, second);
    stage_.command_queue.Clear();
    Click("new");
    const std::vector<std::pair<SOActor*, void*>> expected = {{second, loot}};
    EXPECT_EQ(expected, PickUps());
    EXPECT_EQ(nullptr, picker_.new_item);
    // The picker never takes the item itself: it stays with the collectible until the command runs.
    EXPECT_NE(nullptr, static_cast<CollectibleAIState*>(loot->ai_state)->item);
    Frames(2);
    // Keeping queues nothing.
    OfferFromWorld(loot, second);
    stage_.command_queue.Clear();
    Click("old");
    EXPECT_TRUE(PickUps().empty());
}

TEST_F(ItemPickerTest, APurchaseEquipsCopiesWhereTheBuyerLivesAndChargesOnce) {
    const struct {
        const char* name;
        int buyer;
        bool saved_gets_it;
        bool live_player_0_gets_it;
    } rows[] = {
        {"player 0 buys", 0, true, true},
        {"player 1 buys", 1, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* first = Player(0, 0);
        Player(1, 1);
        SavedPlayers(2);
        GetWorldState()->AddCoins(1000);
        const int coins = Coins();
        GXItem* offer = NewItem("AXE", 1);
        const int price = offer->GetPrice();
        OfferFromShop(offer, first);
        picker_.collector = row.buyer;
        vendor_->messages.clear();
        test_support::ClearMessages();
        Click("new");
        EXPECT_EQ(std::vector<std::string>{"item:bought:AXE:1"}, DesignEvents());
        for (int slot = 0; slot < 2; slot++) {
            SCOPED_TRACE(slot);
            const GXItem* saved = GetWorldState()->GetWorldPlayerData(slot)->inventory.GetItemInSlot(offer->item_type->slot);
            const GXItem* live = live_[slot].inventory.GetItemInSlot(offer->item_type->slot);
            const bool saved_expected = row.saved_gets_it && slot == row.buyer;
            const bool live_expected = row.live_player_0_gets_it && slot == 0;
            EXPECT_EQ(saved_expected, saved != nullptr);
            EXPECT_EQ(live_expected, live != nullptr);
            // Copies: the vendor keeps its own item.
            if (saved) {
                EXPECT_TRUE(saved != offer && saved->IsSameAs(offer));
            }
            if (live) {
                EXPECT_TRUE(live != offer && live->IsSameAs(offer));
            }
        }
        EXPECT_EQ(coins - price, Coins());
        EXPECT_EQ(std::vector<std::string>{"sold="}, vendor_->messages);
        EXPECT_FALSE(OnStack());
        Frames(2);
        EXPECT_FALSE(picker_.shop_mode);
        for (int slot = 0; slot < 2; slot++) {
            GetWorldState()->GetWorldPlayerData(slot)->ClearInventory();
            live_[slot].ClearInventory();
        }
    }
}

TEST_F(ItemPickerTest, AShopItemThatReachesNobodyCostsNothingAndKeepingCostsNothing) {
    SOActor* player = Player(0, 0);
    SOActor* stranger = Spawn(Type("actors/test/stranger.xml"));
    GetWorldState()->AddCoins(1000);
    const int coins = Coins();
    // The vendor's buyer is no player: nothing is equipped, so nothing is charged or sold.
    OfferFromShop(NewItem("AXE", 0), stranger);
    EXPECT_EQ(-1, picker_.collector);
    Click("new");
    EXPECT_EQ(coins, Coins());
    EXPECT_TRUE(vendor_->messages.empty());
    Frames(2);
    // Keeping in the shop logs nothing and charges nothing.
    OfferFromShop(NewItem("AXE", 0), player);
    test_support::ClearMessages();
    Click("old");
    EXPECT_TRUE(DesignEvents().empty());
    EXPECT_EQ(coins, Coins());
    EXPECT_TRUE(vendor_->messages.empty());
    EXPECT_EQ(nullptr, GetWorldState()->GetWorldPlayerData(0)->inventory.GetItemInSlot(0));
}

TEST_F(ItemPickerTest, ThePickupScriptOffersTheItemToThePlayerWhoWalkedOntoIt) {
    Player(0, 0);
    SOActor* second = Player(1, 1);
    GXItem* item = NewItem("AXE", 0);
    SOActor* loot = Collectible(item);
    const char script[] = "scripts/interactions/item-pickup.nut";
    ui_test::UIServices::Files()[script] = ProjectResource(script);
    SquirrelManager& scripts = SquirrelManager::Instance();
    ASSERT_TRUE(scripts.Initialize());
    RegisterScreenScriptFunctions();
    HSQUIRRELVM vm = scripts.CreateVM("ItemPickerTest");
    ASSERT_NE(nullptr, vm);
    EXPECT_TRUE(scripts.ExecFile(vm, script));
    const std::string call = "OnInteraction(" + Handle(loot) + ", " + Handle(second) + ");";
    EXPECT_TRUE(scripts.ExecString(vm, call.c_str()));
    Frames(1);
    EXPECT_TRUE(OnStack());
    EXPECT_EQ(1, picker_.collector);
    EXPECT_EQ(item, picker_.GetNewItem());
    scripts.DestroyVM(vm);
    scripts.Shutdown();
    ui_test::UIServices::Files().erase(script);
    DataManager::GetProgramInstance().UnloadDatabaseByName(script);
}

// ---- The multiplayer base. ----

TEST_F(ItemPickerTest, OneGamepadPlayersPickerTakesOnlyThatPadAndItsColour) {
    const float white[4] = {1, 1, 1, 1};
    const float green[4] = {0, 1, 0, 1};  // player 1's colour
    const struct {
        const char* name;
        int players;
        int pad_of_1;             // player 1's gamepad
        bool keyboard_player_0;   // player 0 on keyboard and mouse instead of pad 0
        uint32_t mask;
        bool tinted;
    } rows[] = {
        {"two gamepads", 2, 1, false, 1u << 1, true},
        {"player 1 on pad 3", 2, 3, false, 1u << 3, true},
        {"one on keyboard and mouse", 2, 1, true, 0xF, false},
        {"alone", 1, 0, false, 0xF, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GloomkinGame& game = GloomkinGame::Instance();
        for (int i = 0; i < 4; i++) game.players.players[i].Set(nullptr);
        game.players.SetCount(0);
        if (row.players > 1) Player(0, 0);
        SOActor* player = Player(1, row.pad_of_1);
        if (row.keyboard_player_0) {
            ControllerButtons::Global().SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0,
                                                         ControllerButtons::CONTROL_TYPE_NONE, 0);
        }
        EXPECT_EQ(row.players < 2 ? 1 : 4, picker_.GetPlayerCount());
        // The tint starts black so a white first part shows.
        for (const char* name : {"frame_strip", "p_num"}) memset(picker_.GetComp(name)->color, 0, sizeof(float) * 4);
        OfferFromWorld(Collectible(NewItem("AXE", 0)), player);
        EXPECT_EQ(row.mask, picker_.player_mask);
        const float* first = picker_.GetComp("frame_strip")->color;
        const float* second = picker_.GetComp("p_num")->color;
        const float* expected = row.tinted ? green : white;
        for (int c = 0; c < 4; c++) {
            EXPECT_FLOAT_EQ(expected[c], first[c]) << c;
            // Only the first tinted part turns white.
            EXPECT_FLOAT_EQ(row.tinted ? green[c] : 0.0f, second[c]) << c;
        }
        ScreenManager::Instance().PopScreen(&picker_, false);
        Frames(1);
    }
}

TEST_F(ItemPickerTest, APlayerWithoutDataOrGamepadShutsNobodyOut) {
    Player(0, 0);
    SOActor* second = Player(1, 1);
    // A player whose device is unknown: every input may reach the screen.
    ControllerButtons::Global().SetPlayerDevices(1, ControllerButtons::CONTROL_TYPE_NONE, 0,
                                                 ControllerButtons::CONTROL_TYPE_NONE, 0);
    OfferFromWorld(Collectible(NewItem("AXE", 0)), second);
    EXPECT_EQ(0xFu, picker_.player_mask);
    // Colouring for a player without data leaves the colours.
    float before[4];
    memcpy(before, picker_.GetComp("p_num")->color, sizeof before);
    picker_.ColorForPlayer(3);
    EXPECT_EQ(0, memcmp(before, picker_.GetComp("p_num")->color, sizeof before));
}

}  // namespace
}  // namespace item_picker_test
