// The stash and its action dialog on their own UI files with a real world state, saved players
// and items of the test's own: pages of 24 slots with blanks, the slot filter, selling one item
// through the dialog and every unworn item after the question, equipping on a saved player and
// on player 0 in play, the worn item's notice and label, the shoulder buttons, the dialog's
// equip buttons per saved player, and the hub's chest that opens the stash.
#include "game/screens/screen_stash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/profile_services.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/item_stash.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "game/screens/screen_stash_action_dialog.h"
#include "tests/game/modules/saved_players_fixture.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/stage_object_pools.h"

namespace game_screens_test {
namespace {


int& SaveCount() {
    static int count = 0;
    return count;
}
void CountSave() { SaveCount()++; }

// The stash's world: localised texts, saved players in a profile of the test's own, item types
// (every sell value 20), a stats module, a stage for a live player 0 and the popup screen.
class StashScreensTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Stash", "StashActionDialog", "PopupMessage"});
        texts_.Start();
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        saved_profile_services_ = GetProfileServices();
        SaveCount() = 0;
        GetProfileServices().save_profiles = CountSave;
        saves_.Begin(services_.graphics);
        player_data_test::SavedPlayers::ItemTypes({{"AXE", "slot=\"WEAPON\" base_price=\"100\""},
                                                   {"VEST", "slot=\"TORSO\" base_price=\"100\""},
                                                   {"HOOD", "slot=\"HEAD\" base_price=\"100\""},
                                                   {"BOOTS", "slot=\"BOOTS\" base_price=\"100\""}});
        GloomkinGame& game = GloomkinGame::Instance();
        saved_stats_ = game.stats;
        game.stats = &stats_;
        saved_count_ = game.players.count;
        game.players.SetCount(0);
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(16, 10, false, 2);
        ASSERT_TRUE(Screen::Preload(&popup_));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        screens.DeletePendingComponents();
        GloomkinGame& game = GloomkinGame::Instance();
        game.players.players[0].Set(nullptr);
        if (live_actor_) AttachActorPlayerData(live_actor_, nullptr);
        game.players.count = saved_count_;
        live_.ClearInventory();
        game.stats = saved_stats_;
        if (Stage::GetActive() == &stage_) Stage::SetActive(nullptr);
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        // The stash, the world state's records and the item types go here.
        saves_.End();
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        GetProfileServices() = saved_profile_services_;
        LocalizationManager::Instance().Shutdown();
        Profile::SetCurrent(nullptr);
        texts_.Stop();
        GameScreenTest::TearDown();
    }

    // Items of the types, in this order, into the stash; their uids in the same order.
    std::vector<int32_t> Stock(const std::vector<const char*>& types) {
        std::vector<int32_t> uids;
        for (const char* type : types) {
            std::unique_ptr<GXItem> item(ItemDatabase::Instance().CreateItem(type, 1, -1));
            ItemStash::Instance().Add(item.get());
            uids.push_back(item->uid);
        }
        return uids;
    }
    std::vector<int32_t> Stock(int count, const char* type = "AXE") {
        return Stock(std::vector<const char*>(static_cast<size_t>(count), type));
    }

    static GXItem* Entry(int index) { return ItemStash::Instance().GetItemAt(index); }

    static std::vector<int32_t> StashUids() {
        std::vector<int32_t> uids;
        for (int k = 0; k < ItemStash::Instance().Count(); k++) uids.push_back(Entry(k)->uid);
        return uids;
    }

    // The saved record of the slot wears a copy of stash entry k.
    static void Wear(int slot, int k) { GetWorldState()->GetWorldPlayerData(slot)->EquipItem(Entry(k)->Clone(), true); }

    // The profile holds saved players in these slots.
    void SavePlayers(std::initializer_list<int> slots) {
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            profile_database_.RemoveArray(("playerdata_" + std::to_string(slot)).c_str());
        }
        for (int slot : slots) {
            profile_database_.AddArray(("playerdata_" + std::to_string(slot)).c_str())->SetAttribute("init", "1");
        }
    }

    // Player 0 in play: an actor on the stage with live data of its own.
    void LivePlayerZero() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = 30.0f;
        info.position[1] = 30.0f;
        live_actor_ = static_cast<SOActor*>(stage_.CreateStageObject(info));
        ASSERT_NE(live_actor_, nullptr);
        stage_.FinishStageObjectCreation(live_actor_, false);
        live_.slot = 0;
        AttachActorPlayerData(live_actor_, &live_);
        GloomkinGame& game = GloomkinGame::Instance();
        game.players.players[0].Set(live_actor_);
        game.players.SetCount(1);
    }

    static int Coins() { return GetWorldState()->currencies.GetCurrencyValue("COIN"); }

    static std::string Text(Screen* screen, const char* name) {
        UIComp* comp = screen->GetComp(name);
        if (!comp) return "(none)";
        if (comp->type == UICOMP_BUTTON) return static_cast<UICompButton*>(comp)->text.c_str();
        if (comp->type == UICOMP_TEXTBOX) return static_cast<UICompTextbox*>(comp)->text.c_str();
        return "(no text)";
    }

    // The popup request shown or waiting last; null for none.
    const PopupMessageRequest* LastPopup() const {
        ScreenManager& screens = ScreenManager::Instance();
        if (screens.popup_queue.Count() > 0) return screens.popup_queue[screens.popup_queue.Count() - 1];
        return screens.IsScreenInStack(&popup_) ? &popup_.request : nullptr;
    }

    void ClosePopup() {
        ScreenManager& screens = ScreenManager::Instance();
        for (PopupMessageRequest* waiting : screens.popup_queue) delete waiting;
        screens.popup_queue.Clear();
        if (screens.IsScreenInStack(&popup_)) screens.PopScreen(&popup_, false);
    }

    ProjectEnglishTexts texts_;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    ProfileServices saved_profile_services_{};
    player_data_test::SavedPlayers saves_;
    GloomkinModuleStats stats_;
    GloomkinModuleStats* saved_stats_ = nullptr;
    int32_t saved_count_ = 1;
    test_support::SharedStageObjects allocator_;  // before the stage, which frees into it
    Stage stage_;
    PlayerData live_;
    SOActor* live_actor_ = nullptr;
    ScreenPopupMessage popup_;
};

// ---- The stash with the real dialog above it. ----

// The item information overlay as the stash sees it: the item it was told to show.
class ItemInfoStub : public StubScreen {
public:
    ItemInfoStub() : StubScreen("ItemInfo") {}
    void OnScreenPointer(const char* key, void* value) override {
        if (key && std::string(key) == "item") item = value;
    }
    void* item = nullptr;
};

class StashTest : public StashScreensTest {
protected:
    void SetUp() override {
        StashScreensTest::SetUp();
        ASSERT_TRUE(Screen::Preload(&stash_));
        ASSERT_TRUE(Screen::Preload(&dialog_));
        equipped_info_ = Stub(ScreenStash::kEquippedInfoScreen);
        item_info_ = std::make_unique<ItemInfoStub>();
        ASSERT_TRUE(Screen::Preload(item_info_.get()));
    }

    void Enter() {
        ScreenManager::Instance().PushScreen(&stash_, 0);
        Frames(1);
    }

    // The slot buttons under "stash_marker" in their order: the stash index of an item slot,
    // -1 for a blank one (which must not be interactive).
    std::vector<int> Slots() {
        std::vector<int> slots;
        UIComp* marker = stash_.GetComp("stash_marker");
        for (int i = 0; marker && i < marker->children.Count(); i++) {
            const UIComp* child = marker->children[i];
            const int index = atoi(child->user_string.c_str());
            const bool blank = index >= ItemStash::Instance().Count();
            EXPECT_EQ(!blank, child->interactive) << child->name.c_str();
            EXPECT_EQ("item_" + std::string(child->user_string.c_str()), child->name.c_str());
            slots.push_back(blank ? -1 : index);
        }
        return slots;
    }

    // The page's item slots; the rest of the 24 must be blanks.
    std::vector<int> ItemSlots() {
        const std::vector<int> slots = Slots();
        EXPECT_EQ(24u, slots.size());
        std::vector<int> items;
        for (size_t i = 0; i < slots.size(); i++) {
            if (slots[i] >= 0) {
                EXPECT_EQ(items.size(), i) << "blanks come last";
                items.push_back(slots[i]);
            }
        }
        return items;
    }

    UIComp* SlotOf(int k) { return stash_.GetComp(("item_" + std::to_string(k)).c_str()); }

    // A click on the slot of stash entry k, as a player makes it.
    void ClickEntry(int k) {
        UIComp* slot = SlotOf(k);
        ASSERT_NE(slot, nullptr) << k;
        stash_.OnClick(slot);
        Frames(1);
    }

    bool DialogUp() const { return ScreenManager::Instance().IsScreenInStack(&dialog_) && !dialog_.leaving; }

    void Key(int32_t code, int32_t type = DR_EVENT_KEY_DOWN) {
        dr_event_t event{};
        event.type = type;
        event.key.key = code;
        EXPECT_FALSE(stash_.OnEvent(&event)) << code;
    }

    ScreenStash stash_;
    ScreenStashActionDialog dialog_;
    StubScreen* equipped_info_ = nullptr;
    std::unique_ptr<ItemInfoStub> item_info_;
};

TEST_F(StashTest, PagesHoldTwentyFourSlotsWithBlanksAndClampAfterSales) {
    const struct {
        int items;
        int clicks_next;
        std::vector<int> shown;
        const char* page;
    } rows[] = {
        {0, 0, {}, "Page 1 / 1"},
        {1, 3, {0}, "Page 1 / 1"},
        {24, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, "Page 1 / 1"},
        {25, 1, {24}, "Page 2 / 2"},
        {49, 5, {48}, "Page 3 / 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.items);
        ItemStash::Instance().Clear();
        Stock(row.items);
        Enter();
        for (int i = 0; i < row.clicks_next; i++) Click(&stash_, "next");
        EXPECT_EQ(row.shown, ItemSlots());
        EXPECT_EQ(row.page, Text(&stash_, "page"));
        EXPECT_EQ(row.items > 0, stash_.GetComp("sell_all")->active);
        // A blank does nothing when clicked.
        stash_.OnClick(stash_.GetComp(("item_" + std::to_string(ScreenStash::kFirstBlankIndex)).c_str()));
        EXPECT_FALSE(DialogUp());
        // Back from the last page, and no further than the first.
        for (int i = 0; i <= row.clicks_next; i++) Click(&stash_, "prev");
        EXPECT_EQ(0, stash_.page);
        EXPECT_EQ(std::min(row.items, 24), static_cast<int>(ItemSlots().size()));
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
    }

    // Selling the only item of the last page shows the new last page.
    ItemStash::Instance().Clear();
    Stock(25);
    Enter();
    Click(&stash_, "next");
    ClickEntry(24);
    ASSERT_TRUE(DialogUp());
    Click(&dialog_, "sell");
    EXPECT_EQ(0, stash_.page);
    EXPECT_EQ("Page 1 / 1", Text(&stash_, "page"));
    EXPECT_EQ(24u, ItemSlots().size());
    // Each leave saves the profiles: once per row, and now.
    ScreenManager::Instance().PopAllScreens(false);
    EXPECT_EQ(6, SaveCount());
    // The UI files, their templates, texts and the slots made at run time raise no popup
    // (pictures and fonts are not among the test's files).
    for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
        const bool missing_file = popup.find("ui/gfx/") != std::string::npos ||
                                  popup.find("images/") != std::string::npos ||
                                  popup.find("fonts/") != std::string::npos;
        EXPECT_TRUE(missing_file) << popup;
    }
}

TEST_F(StashTest, TheFilterCyclesOverTheSlotsThatHaveItems) {
    const struct {
        const char* name;
        std::vector<const char*> stock;
        std::vector<std::string> texts;  // the filter button after each click
        std::vector<std::vector<int>> shown;
    } rows[] = {
        {"empty", {}, {"All items", "All items"}, {{}, {}}},
        {"only boots", {"BOOTS", "BOOTS"}, {"Boots", "All items", "Boots"}, {{0, 1}, {0, 1}, {0, 1}}},
        {"weapons and hoods",
         {"HOOD", "AXE", "HOOD", "AXE"},
         {"Weapons", "Helmets", "All items"},
         {{1, 3}, {0, 2}, {0, 1, 2, 3}}},
        {"every slot",
         {"BOOTS", "VEST", "HOOD", "AXE"},
         {"Weapons", "Armour", "Helmets", "Boots", "All items"},
         {{3}, {1}, {2}, {0}, {0, 1, 2, 3}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ItemStash::Instance().Clear();
        Stock(row.stock);
        Enter();
        EXPECT_EQ("All items", Text(&stash_, "filter"));
        for (size_t i = 0; i < row.texts.size(); i++) {
            SCOPED_TRACE(i);
            Click(&stash_, "filter");
            EXPECT_EQ(row.texts[i], Text(&stash_, "filter"));
            EXPECT_EQ(row.shown[i], ItemSlots());
        }
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
    }
    // Twenty-five weapons among boots make two weapon pages; a new filter starts at page 0.
    ItemStash::Instance().Clear();
    Stock(3, "BOOTS");
    Stock(25, "AXE");
    Enter();
    Click(&stash_, "filter");
    Click(&stash_, "next");
    EXPECT_EQ("Page 2 / 2", Text(&stash_, "page"));
    EXPECT_EQ(std::vector<int>{27}, ItemSlots());
    Click(&stash_, "filter");
    EXPECT_EQ("Page 1 / 1", Text(&stash_, "page"));
    EXPECT_EQ(0, stash_.page);
}

TEST_F(StashTest, SellingOneItemPaysItsPriceAndRemovesItsUid) {
    const std::vector<int32_t> uids = Stock({"AXE", "HOOD", "VEST"});
    const int sell_value = Entry(1)->GetSellValue();
    ASSERT_EQ(20, sell_value);
    Enter();
    const int coins = Coins();
    ClickEntry(1);
    ASSERT_TRUE(DialogUp());
    // The dialog got the price and the item before it was pushed.
    EXPECT_EQ(sell_value, dialog_.sell_price);
    EXPECT_EQ(Entry(1), dialog_.item);
    EXPECT_EQ(Entry(1), stash_.selected_item);
    EXPECT_EQ("Sell for 20 coins", Text(&dialog_, "sell"));
    Click(&dialog_, "sell");
    EXPECT_FALSE(DialogUp());
    EXPECT_EQ((std::vector<int32_t>{uids[0], uids[2]}), StashUids());
    EXPECT_EQ(coins + sell_value, Coins());
    EXPECT_EQ(sell_value, stats_.GetMoneyGained());
    EXPECT_EQ(nullptr, stash_.selected_item);
    EXPECT_EQ((std::vector<int>{0, 1}), ItemSlots());
    // A later answer without a selection sells nothing.
    ScreenManager::Instance().SendScreenMessageByName("Stash", "sell", "");
    EXPECT_EQ(2, ItemStash::Instance().Count());
    EXPECT_EQ(coins + sell_value, Coins());
}

TEST_F(StashTest, SellAllAsksWithTheCountAndTotalThenSellsOnlyUnwornItems) {
    const struct {
        const char* name;
        int unworn;
        std::string text;
    } rows[] = {
        {"none unworn", 0, "Sell 0 item nobody wears for 0 coins?"},
        {"one unworn", 1, "Sell 1 item nobody wears for 20 coins?"},
        {"three unworn", 3, "Sell 3 items nobody wears for 60 coins?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ItemStash::Instance().Clear();
        for (int slot = 0; slot < 2; slot++) GetWorldState()->GetWorldPlayerData(slot)->ClearInventory();
        // Two worn items (by players 0 and 1) around the unworn ones.
        Stock({"AXE"});
        const std::vector<int32_t> unworn = Stock(row.unworn, "HOOD");
        Stock({"BOOTS"});
        Wear(0, 0);
        Wear(1, row.unworn + 1);
        const std::vector<int32_t> worn = {Entry(0)->uid, Entry(row.unworn + 1)->uid};
        Enter();
        EXPECT_EQ(row.unworn > 0, stash_.GetComp("sell_all")->active);
        const int coins = Coins();
        Click(&stash_, "sell_all");
        const PopupMessageRequest* popup = LastPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_STREQ("sell_all_confirm", popup->message_key.c_str());
        EXPECT_EQ(&stash_, popup->target_screen);
        EXPECT_STREQ("Sell items?", popup->title.c_str());
        EXPECT_EQ(row.text, popup->text.c_str());
        ASSERT_EQ(2, popup->buttons.Count());
        EXPECT_STREQ("sell", popup->buttons[0].id.c_str());
        EXPECT_STREQ("Sell", popup->buttons[0].label.c_str());
        EXPECT_STREQ("cancel", popup->buttons[1].id.c_str());
        EXPECT_STREQ("Cancel", popup->buttons[1].label.c_str());
        ClosePopup();
        // "cancel" (or no choice) sells nothing; "sell" sells the unworn items.
        ScreenManager::Instance().SendScreenMessageByName("Stash", "sell_all_confirm", "cancel");
        ScreenManager::Instance().SendScreenMessageByName("Stash", "sell_all_confirm", "");
        EXPECT_EQ(row.unworn + 2, ItemStash::Instance().Count());
        ScreenManager::Instance().SendScreenMessageByName("Stash", "sell_all_confirm", "sell");
        EXPECT_EQ(worn, StashUids());
        EXPECT_EQ(coins + 20 * row.unworn, Coins());
        EXPECT_FALSE(stash_.GetComp("sell_all")->active);
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
    }
}

TEST_F(StashTest, SellingAllForgetsASelectedItemItSold) {
    Stock({"AXE", "HOOD"});
    Enter();
    // The dialog opened for entry 1 and closed by its back action: the selection stays.
    ClickEntry(1);
    dialog_.OnBackAction();
    Frames(10);
    ASSERT_NE(nullptr, stash_.selected_item);
    ScreenManager::Instance().SendScreenMessageByName("Stash", "sell_all_confirm", "sell");
    EXPECT_EQ(0, ItemStash::Instance().Count());
    EXPECT_EQ(nullptr, stash_.selected_item);
    const int coins = Coins();
    // The dialog's late answers find no item to sell or equip.
    ScreenManager::Instance().SendScreenMessageByName("Stash", "sell", "");
    ScreenManager::Instance().SendScreenMessageByName("Stash", "equip", "0");
    EXPECT_EQ(coins, Coins());
    EXPECT_EQ(nullptr, GetWorldState()->GetWorldPlayerData(0)->inventory.GetItemInSlot(ITEM_SLOT_HEAD));
}

TEST_F(StashTest, EquipReachesTheSavedPlayerAndPlayerZeroInPlay) {
    const struct {
        const char* value;
        int saved_player;  // -1: ignored, nothing equipped and the selection kept
        bool live_gets_it;
    } rows[] = {
        {"0", 0, true}, {"1", 1, false}, {"3", 3, false}, {"4", -1, false},
        {"-1", -1, false}, {"", -1, false}, {"1x", -1, false}, {"99999999999", -1, false},
    };
    LivePlayerZero();
    SavePlayers({0, 1, 2, 3});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ItemStash::Instance().Clear();
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            GetWorldState()->GetWorldPlayerData(slot)->ClearInventory();
        }
        live_.ClearInventory();
        Stock({"VEST", "HOOD"});
        const int32_t uid = Entry(1)->uid;
        Enter();
        ClickEntry(1);
        ASSERT_TRUE(DialogUp());
        ScreenManager::Instance().SendScreenMessageByName("Stash", "equip", row.value);
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            const GXItem* worn = GetWorldState()->GetWorldPlayerData(slot)->inventory.GetItemInSlot(ITEM_SLOT_HEAD);
            EXPECT_EQ(slot == row.saved_player, worn && worn->uid == uid) << slot;
            // A copy: the stash keeps its own.
            if (worn) {
                EXPECT_NE(Entry(1), worn);
            }
        }
        const GXItem* live = live_.inventory.GetItemInSlot(ITEM_SLOT_HEAD);
        EXPECT_EQ(row.live_gets_it, live && live->uid == uid);
        EXPECT_EQ(row.saved_player, ScreenStash::FindEquippingPlayer(Entry(1)));
        EXPECT_EQ(row.saved_player < 0 ? Entry(1) : nullptr, stash_.selected_item);
        // The stash keeps one entry per uid.
        EXPECT_EQ(2, ItemStash::Instance().Count());
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
    }
}

TEST_F(StashTest, AWornItemShowsTheNoticeOrTheWornItemScreenNeverTheDialog) {
    Stock({"AXE", "HOOD"});
    Wear(2, 1);
    const struct {
        const char* name;
        bool mobile;
    } rows[] = {{"pointer layout", false}, {"touch layout", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Features().clear();
        if (row.mobile) Features().insert("MOBILE_UI");
        equipped_info_->pointers.clear();
        Enter();
        ClickEntry(1);
        EXPECT_FALSE(DialogUp());
        EXPECT_EQ(nullptr, stash_.selected_item);
        const PopupMessageRequest* popup = LastPopup();
        if (row.mobile) {
            EXPECT_EQ(nullptr, popup);
            EXPECT_EQ(std::vector<std::string>{"item"}, equipped_info_->pointers);
            EXPECT_EQ(Entry(1), equipped_info_->last_pointer);
            EXPECT_TRUE(ScreenManager::Instance().IsScreenInStack(equipped_info_));
        } else {
            ASSERT_NE(popup, nullptr);
            EXPECT_TRUE(equipped_info_->pointers.empty());
            EXPECT_STREQ("Equipped", popup->title.c_str());
            EXPECT_STREQ("", popup->message_key.c_str());
            EXPECT_EQ(nullptr, popup->target_screen);
            EXPECT_STREQ("function OnClick(id) { UI_PopScreen(); }", popup->click_script.c_str());
            ASSERT_EQ(1, popup->buttons.Count());
            EXPECT_STREQ("ok", popup->buttons[0].id.c_str());
            EXPECT_STREQ("ok", popup->buttons[0].label.c_str());
            ClosePopup();
        }
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
    }
}

TEST_F(StashTest, AWornItemsSlotIsLabelledInTheWearersColour) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    Stock({"AXE", "HOOD", "VEST"});
    Wear(1, 1);
    Wear(3, 2);
    Enter();
    const struct {
        int entry;
        int wearer;  // -1 nobody
    } rows[] = {{0, -1}, {1, 1}, {2, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        UIComp* slot = SlotOf(row.entry);
        ASSERT_NE(slot, nullptr);
        DRI_ResetRecordingGraphics();
        stash_.OnDrawComp(slot);
        std::vector<std::string> texts;
        std::vector<float> colour_at_text;
        std::vector<float> colour;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            const std::string name = call->name;
            if (name == "SetColor") colour.assign(call->values, call->values + 3);
            if (name == "DrawText") {
                texts.push_back(call->text);
                colour_at_text = colour;
                // Centred under the slot, in its own units.
                EXPECT_FLOAT_EQ(slot->width_before_scaling * 0.5f, call->values[0]);
                EXPECT_FLOAT_EQ(slot->height_before_scaling + 6.0f, call->values[1]);
            }
        }
        if (row.wearer < 0) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{"EQUIPPED"}, texts);
        float expected[4];
        GetPlayerColor(row.wearer, expected);
        EXPECT_EQ((std::vector<float>{expected[0], expected[1], expected[2]}), colour_at_text);
    }
}

TEST_F(StashTest, ShoulderButtonsOfTheFirstGamepadTurnPagesWithinTheList) {
    Stock(30);
    Enter();
    const struct {
        int32_t key;
        int32_t type;
        int page_after;
    } steps[] = {
        {824, DR_EVENT_KEY_DOWN, 0},           // nothing before page 0
        {825, DR_EVENT_KEY_DOWN, 1},
        {825, DR_EVENT_KEY_DOWN, 1},           // the last page stays
        {824 + 64, DR_EVENT_KEY_DOWN, 1},      // another gamepad's shoulder
        {824, DR_EVENT_KEY_DOWN + 1, 1},       // not a key-down
        {824, DR_EVENT_KEY_DOWN, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.key) + " " + std::to_string(step.type));
        Key(step.key, step.type);
        EXPECT_EQ(step.page_after, stash_.page);
        EXPECT_EQ(step.page_after == 0 ? 24u : 6u, ItemSlots().size());
    }
    // The page buttons give way to the hints with the gamepad.
    for (const bool gamepad : {false, true}) {
        ScreenManager::Instance().active_control_interface = gamepad ? PROGRAM_INTERFACE_GAMEPAD : 0;
        stash_.OnUpdate(0.0f);
        EXPECT_EQ(!gamepad, stash_.GetComp("prev")->IsVisible());
        EXPECT_EQ(!gamepad, stash_.GetComp("next")->IsVisible());
        EXPECT_EQ(gamepad, stash_.GetComp("prev_hint")->IsVisible());
        EXPECT_EQ(gamepad, stash_.GetComp("next_hint")->IsVisible());
    }
    ScreenManager::Instance().active_control_interface = 0;
}

TEST_F(StashTest, HoveringAnItemSlotShowsItsItemOnlyWhileTheStashIsOnTop) {
    Stock({"AXE"});
    Enter();
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* blank = stash_.GetComp(("item_" + std::to_string(ScreenStash::kFirstBlankIndex - 1)).c_str());
    ASSERT_NE(blank, nullptr);
    stash_.OnCompHoverEnter(nullptr, blank);
    EXPECT_FALSE(screens.IsScreenInOverlayStack(item_info_.get()));
    stash_.OnCompHoverEnter(nullptr, SlotOf(0));
    EXPECT_TRUE(screens.IsScreenInOverlayStack(item_info_.get()));
    EXPECT_EQ(Entry(0), item_info_->item);
    // The dialog above takes the overlay away, and hovering under it shows nothing.
    ClickEntry(0);
    Frames(40);
    EXPECT_FALSE(screens.IsScreenInOverlayStack(item_info_.get()));
    stash_.OnCompHoverEnter(nullptr, SlotOf(0));
    EXPECT_FALSE(screens.IsScreenInOverlayStack(item_info_.get()));
}

// The hub's chest opens the stash through its interaction script.
TEST_F(StashTest, TheHubsChestOpensTheStash) {
    const char hub[] = "stages/handmade/hub.xml";
    const char chest[] = "actors/misc/stash-chest.xml";
    const char script[] = "scripts/interactions/stash.nut";
    for (const char* file : {hub, chest, script}) {
        ui_test::UIServices::Files()[file] = ProjectResource(file);
        ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
    }
    DataManager& data = DataManager::GetProgramInstance();
    EXPECT_STREQ(chest, data.GetNodeValue(hub, "ACTOR", "stash_chest", "type"));
    EXPECT_STREQ(script, data.GetNodeValueAt(chest, "INTERACTIONS", 0, "interaction_0_external_script"));
    data.UnloadDatabaseByName(hub);
    data.UnloadDatabaseByName(chest);
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("StashChest");
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(scripts.ExecString(vm, (ui_test::UIServices::Files()[script] + "\nOnInteraction(0, 0);\n").c_str()));
    scripts.DestroyVM(vm);
    for (const char* file : {hub, chest, script}) ui_test::UIServices::Files().erase(file);
    EXPECT_EQ(std::vector<std::string>{"Stash"}, StackNames());
}

// ---- The dialog, answering a stash of the test's own. ----

class StashActionDialogTest : public StashScreensTest {
protected:
    void SetUp() override {
        StashScreensTest::SetUp();
        ASSERT_TRUE(Screen::Preload(&dialog_));
        stash_ = Stub(ScreenStash::kName);
        Stock({"AXE"});
    }

    // The stash's messages, then the push.
    void Open(const char* price, const GXItem* item) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenMessage(&dialog_, "sell_price", price);
        screens.SendScreenPointer(&dialog_, "item", const_cast<GXItem*>(item));
        screens.PushScreen(&dialog_, 0);
        Frames(1);
    }

    // "name:text" of each visible equip button.
    std::vector<std::string> EquipButtons() {
        std::vector<std::string> shown;
        for (int i = 0; i < 4; i++) {
            const std::string name = "equip_" + std::to_string(i);
            UIComp* button = dialog_.GetComp(name.c_str());
            if (button && button->IsVisible()) shown.push_back(name + ":" + Text(&dialog_, name.c_str()));
        }
        return shown;
    }

    ScreenStashActionDialog dialog_;
    StubScreen* stash_ = nullptr;
};

TEST_F(StashActionDialogTest, OneEquipButtonPerSavedPlayerAndASingleEquipForOne) {
    const struct {
        const char* name;
        std::initializer_list<int> saved;
        bool card_available;
        std::vector<std::string> buttons;
        const char* single_parent;  // for one saved player
    } rows[] = {
        {"no saved player", {}, true, {}, nullptr},
        {"one, beside the card", {2}, true, {"equip_0:Equip"}, "aligner_1"},
        {"one, no card", {0}, false, {"equip_0:Equip"}, "aligner_2"},
        {"three",
         {0, 1, 3},
         true,
         {"equip_0:Equip for player 1", "equip_1:Equip for player 2", "equip_2:Equip for player 3"},
         nullptr},
        {"four",
         {0, 1, 2, 3},
         true,
         {"equip_0:Equip for player 1", "equip_1:Equip for player 2", "equip_2:Equip for player 3",
          "equip_3:Equip for player 4"},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavePlayers(row.saved);
        // A card that needs a feature the program lacks is not available.
        dialog_.GetComp("item_info")->required_features = row.card_available ? "" : "NO_SUCH_FEATURE";
        Open("20", Entry(0));
        EXPECT_EQ(row.card_available, dialog_.card_shown);
        EXPECT_EQ(row.buttons, EquipButtons());
        if (row.single_parent) {
            EXPECT_EQ(dialog_.GetComp(row.single_parent), dialog_.GetComp("equip_0")->parent);
        }
        EXPECT_TRUE(dialog_.GetComp("sell")->IsVisible());
        ScreenManager::Instance().PopScreen(&dialog_, false);
        Frames(1);
        EXPECT_EQ(nullptr, dialog_.item);
        EXPECT_FALSE(dialog_.card_shown);
    }
}

TEST_F(StashActionDialogTest, TheChoiceAnswersTheStashAndCloses) {
    SavePlayers({0, 1, 2});
    const struct {
        const char* price;
        const char* button;
        const char* sell_text;
        std::string message;
    } rows[] = {
        {"20", "equip_0", "Sell for 20 coins", "equip=0"},
        {"0", "equip_2", "Sell for 0 coins", "equip=2"},
        {"", "sell", "Sell for 0 coins", "sell="},
        {"135", "sell", "Sell for 135 coins", "sell="},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        stash_->messages.clear();
        Open(row.price, Entry(0));
        // The price shown is the one received, never computed again.
        EXPECT_EQ(row.sell_text, Text(&dialog_, "sell"));
        EXPECT_FALSE(Click(&dialog_, row.button));
        EXPECT_EQ(std::vector<std::string>{row.message}, stash_->messages);
        EXPECT_TRUE(dialog_.leaving);
        Frames(20);
        EXPECT_EQ(std::vector<std::string>{}, StackNames());
    }
    // Other components answer nothing.
    Open("20", Entry(0));
    stash_->messages.clear();
    Click(&dialog_, "item_info");
    EXPECT_TRUE(stash_->messages.empty());
    EXPECT_FALSE(dialog_.leaving);
}

}  // namespace
}  // namespace game_screens_test
