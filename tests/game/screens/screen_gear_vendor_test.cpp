// The gear vendor on its own UI file with a real world state, loot module and item types: which
// positions are offered, the same stock for the same day and profile, sold offers empty until
// the day changes, purchases only with enough coins, the price line's colour, the item
// information on hover and the developer's unlock.
#include "game/screens/screen_gear_vendor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/screens/profile_services.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "tests/game/items/loot_support.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_screens_test {
namespace {

const int32_t kCreated = 1700000000;
const char kCoin[] = "|img src='ui/gfx/coin.png' scale=0.4|";

// The item picker as the vendor sees it: every pointer message in order.
class PickerStub : public StubScreen {
public:
    PickerStub() : StubScreen("ItemPicker") {}
    void OnScreenPointer(const char* key, void* value) override {
        StubScreen::OnScreenPointer(key, value);
        sent.emplace_back(key ? key : "", value);
    }
    std::vector<std::pair<std::string, void*>> sent;
};

bool& DeveloperMode() {
    static bool on = false;
    return on;
}
bool AnswerDeveloperMode() { return DeveloperMode(); }

int& SaveCount() {
    static int count = 0;
    return count;
}
void CountSave() { SaveCount()++; }

class GearVendorTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"GearVendor"});
        DeveloperMode() = false;
        services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, AnswerDeveloperMode);
        saved_profile_services_ = GetProfileServices();
        SaveCount() = 0;
        GetProfileServices().save_profiles = CountSave;
        profile_.SetValueFormat("!INFO", "time_created", "value", "%d", kCreated);
        Profile::SetCurrent(&profile_);
        world_.emplace();
        ui_test::UIServices::Files()["currencies.xml"] = ProjectResource("currencies.xml");
        (*world_)->currencies.LoadDefinitions("currencies.xml");
        loot_.emplace();
        for (int id : {1, 2, 3}) (*loot_)->num_affixes_shop.Add(1, ShuffleBagEntry{id, String(), 0.0f});
        for (int id : {1, 2, 3, 4}) (*loot_)->affix_level_shop.Add(1, ShuffleBagEntry{id, String(), 0.0f});
        Content();
        picker_ = std::make_unique<PickerStub>();
        ASSERT_TRUE(Screen::Preload(picker_.get()));
        item_info_ = Stub("ItemInfo");
        ASSERT_TRUE(Screen::Preload(&vendor_));
        ASSERT_NE(vendor_.GetComp("vendor_aligner"), nullptr);
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        screens.DeletePendingComponents();
        vendor_.ClearOffers();
        if (GloomkinGame::Instance().stats) GloomkinGame::Instance().stats->ForgetTypes();
        loot_.reset();
        world_.reset();
        Profile::SetCurrent(nullptr);
        GetProfileServices() = saved_profile_services_;
        ItemDatabase::Instance().Free();
        GXItem::Services() = ItemServices();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        DataManager& data = DataManager::GetProgramInstance();
        for (const char* file : {ItemType::kFile, AffixType::kFile, "currencies.xml"}) data.UnloadDatabaseByName(file);
        DeveloperMode() = false;
        picker_.reset();
        GameScreenTest::TearDown();
    }

    // Weapon A, trinket T, torso B, head C, and a head N that is never generated; affixes for
    // every slot so shop items vary with the seed.
    void Content() {
        std::string affixes = "<root>";
        for (const char* slot : {"WEAPON", "TORSO", "HEAD"}) {
            for (int n = 0; n < 3; n++) {
                affixes += "<array id=\"" + std::string(slot) + std::to_string(n) + "\"><node id=\"info\" slot=\"" +
                           slot + "\"/></array>";
            }
        }
        ui_test::UIServices::Files()[AffixType::kFile] = affixes + "</root>";
        ItemDatabase::Instance().LoadAffixTypes();
        ui_test::UIServices::Files()[ItemType::kFile] =
            "<root>"
            "<array id=\"A\"><node id=\"info\" slot=\"WEAPON\" base_price=\"100\"/></array>"
            "<array id=\"T\"><node id=\"info\" slot=\"TRINKET\" base_price=\"50\"/></array>"
            "<array id=\"B\"><node id=\"info\" slot=\"TORSO\" base_price=\"80\"/></array>"
            "<array id=\"N\"><node id=\"info\" slot=\"HEAD\" never_generate=\"true\"/></array>"
            "</root>";
        ItemDatabase::Instance().LoadItemTypes();
    }

    static ItemType* Type(const char* id) {
        ItemType* type = ItemDatabase::Instance().GetItemType(id);
        EXPECT_NE(type, nullptr) << id;
        return type;
    }

    void Found(const std::vector<const char*>& ids) {
        GloomkinModuleStats* stats = GloomkinGame::Instance().stats;
        ASSERT_NE(stats, nullptr);
        stats->ForgetTypes();
        for (const char* id : ids) stats->AddFoundItemType(Type(id));
    }

    void Enter() {
        ScreenManager::Instance().PushScreen(&vendor_, 0);
        Frames(1);
    }

    void Leave() {
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        ScreenManager::Instance().DeletePendingComponents();
        ASSERT_EQ(std::vector<std::string>{}, StackNames());
    }

    void SetDay(int32_t day) { (*world_)->data.time = day; }
    void SetCoins(int32_t coins) { (*world_)->currencies.SetCurrencyToValue("COIN", coins); }

    // "type:level:affix/level,affix/level" per offer, "-" for an empty one.
    std::string Stock() const {
        std::string stock;
        for (int32_t k = 0; k < vendor_.GetOfferCount(); k++) {
            const GXItem* item = vendor_.GetOfferItem(k);
            std::string offer = "-";
            if (item) {
                offer = std::string(item->item_type->id.c_str()) + ":" + std::to_string(item->level) + ":";
                for (const GXItemAffix* affix : item->affixes) {
                    offer += std::string(affix->affix_type->id) + "/" + std::to_string(affix->level) + ",";
                }
            }
            stock += (k ? " " : "") + offer;
        }
        return stock;
    }

    // The offer types only: "B -".
    std::string Types() const {
        std::string types;
        for (int32_t k = 0; k < vendor_.GetOfferCount(); k++) {
            const GXItem* item = vendor_.GetOfferItem(k);
            types += (k ? " " : "") + std::string(item ? item->item_type->id.c_str() : "-");
        }
        return types;
    }

    UIComp* Button(int32_t k) { return vendor_.GetComp(("item_" + std::to_string(k)).c_str()); }

    std::string CoinsText() {
        UIComp* coins = Comp(&vendor_, "coins");
        return coins ? static_cast<UICompTextbox*>(coins)->text.c_str() : "";
    }

    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    std::optional<ScopedWorldState> world_;
    std::optional<ScopedLoot> loot_;
    ProfileServices saved_profile_services_{};
    std::unique_ptr<PickerStub> picker_;
    StubScreen* item_info_ = nullptr;
    ScreenGearVendor vendor_;
};

TEST_F(GearVendorTest, OnePositionPerNonTrinketTypeFilledFromTheFoundTypesAtThatPosition) {
    struct Case {
        const char* name;
        std::vector<const char*> found;
        const char* offers;
    } cases[] = {
        {"nothing found: every offer empty", {}, "- -"},
        {"found B then A: position 0 gives B, position 2 is past the found count", {"B", "A"}, "B -"},
        {"found trinkets are left out", {"A", "T", "B"}, "A -"},
        // Offer 1 stands at position 2 of the generatable types (the trinket counts).
        {"the third found type fills position 2", {"B", "A", "N"}, "B N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Found(c.found);
        Enter();
        EXPECT_EQ(c.offers, Types());
        for (int32_t k = 0; k < vendor_.GetOfferCount(); k++) {
            UIComp* button = Button(k);
            ASSERT_NE(button, nullptr) << k;
            EXPECT_EQ(vendor_.GetOfferItem(k) != nullptr, button->active) << k;
            EXPECT_EQ(vendor_.GetComp("vendor_aligner"), button->parent);
        }
        EXPECT_EQ(nullptr, Button(vendor_.GetOfferCount()));
        Leave();
    }
    // The UI file, its templates and the buttons made at run time raise no popup (pictures and
    // fonts are not among the test's files).
    for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
        const bool missing_file = popup.find("ui/gfx/") != std::string::npos ||
                                  popup.find("images/") != std::string::npos ||
                                  popup.find("fonts/") != std::string::npos;
        EXPECT_TRUE(missing_file) << popup;
    }
}

TEST_F(GearVendorTest, TheSameDayAndProfileGiveTheSameStock) {
    Found({"B", "A", "N"});
    SetDay(7);
    Enter();
    const std::string first = Stock();
    EXPECT_EQ("7", std::string(static_cast<UICompTextbox*>(Comp(&vendor_, "day_num"))->text.c_str()));
    Leave();
    // Whatever the loot generators did in between, the seed decides the stock.
    for (int i = 0; i < 5; i++) (void)(*loot_)->generator.Next();
    Enter();
    EXPECT_EQ(first, Stock());
    // The offer at position 2 is the shop item of seed creation time + 2 - day * 10000.
    (*loot_)->Seed(kCreated + 2 - 7 * 10000);
    std::unique_ptr<GXItem> expected((*loot_)->CreateShopItem(Type("N")));
    ASSERT_NE(vendor_.GetOfferItem(1), nullptr);
    EXPECT_TRUE(expected->IsSameAs(vendor_.GetOfferItem(1)));
    Leave();
    SetDay(8);
    Enter();
    EXPECT_NE(first, Stock()) << "another day, another stock";
    Leave();
    SetDay(7);
    profile_.SetValueFormat("!INFO", "time_created", "value", "%d", kCreated + 1000);
    Enter();
    EXPECT_NE(first, Stock()) << "another profile, another stock";
}

TEST_F(GearVendorTest, ASoldOfferStaysEmptyUntilTheDayChanges) {
    Found({"B", "A", "N"});
    SetDay(5);
    SetCoins(100000);
    Enter();
    const std::string full = Stock();
    ASSERT_EQ("B N", Types());
    vendor_.Purchase("1");
    // The picker charges the coins, then tells the vendor.
    SetCoins(99000);
    ScreenManager::Instance().SendScreenMessageByName("GearVendor", "sold", "");
    EXPECT_EQ("B -", Types());
    // The picker may still show the sold item while it leaves.
    ASSERT_EQ(2u, picker_->sent.size());
    EXPECT_EQ(Type("N"), static_cast<const GXItem*>(picker_->sent[0].second)->item_type);
    EXPECT_EQ(5, (*world_)->data.gear_vendor_day);
    EXPECT_EQ(std::vector<int32_t>{1}, std::vector<int32_t>((*world_)->data.gear_vendor_list.begin(),
                                                            (*world_)->data.gear_vendor_list.end()));
    EXPECT_EQ("99000|img src='ui/gfx/coin.png' valign='center' scale=0.5|", CoinsText());
    Leave();
    EXPECT_EQ(1, SaveCount()) << "leaving saves the profiles";

    Enter();
    EXPECT_EQ("B -", Types()) << "the same day";
    EXPECT_FALSE(Button(1)->active);
    // A "sold" without a new purchase changes nothing.
    ScreenManager::Instance().SendScreenMessageByName("GearVendor", "sold", "");
    EXPECT_EQ("B -", Types());
    EXPECT_EQ(1, (*world_)->data.gear_vendor_list.Count());
    Leave();

    SetDay(6);
    Enter();
    EXPECT_EQ("B N", Types()) << "a new day";
    vendor_.Purchase("0");
    ScreenManager::Instance().SendScreenMessageByName("GearVendor", "sold", "");
    EXPECT_EQ(6, (*world_)->data.gear_vendor_day);
    EXPECT_EQ(std::vector<int32_t>{0}, std::vector<int32_t>((*world_)->data.gear_vendor_list.begin(),
                                                            (*world_)->data.gear_vendor_list.end()))
        << "the old day's list is dropped";
    Leave();
    SetDay(5);
    Enter();
    EXPECT_EQ(full, Stock()) << "the list of another day empties nothing";
}

TEST_F(GearVendorTest, PurchasesNeedEnoughCoins) {
    Found({"B", "A"});
    Enter();
    ASSERT_EQ("B -", Types());
    const GXItem* item = vendor_.GetOfferItem(0);
    const int32_t price = item->GetPrice();
    ASSERT_GT(price, 0);
    struct Case {
        const char* name;
        const char* offer;
        int32_t coins;
        bool bought;
    } cases[] = {
        {"one coin short", "0", price - 1, false},
        {"exactly the price", "0", price, true},
        {"more than enough", "0", price + 1, true},
        {"an empty offer", "1", 1 << 30, false},
        {"no such offer", "9", 1 << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCoins(c.coins);
        picker_->sent.clear();
        vendor_.Purchase(c.offer);
        if (c.bought) {
            const std::vector<std::pair<std::string, void*>> expected = {
                {"set_shop_item", const_cast<GXItem*>(item)}, {"collector_actor", nullptr}};
            EXPECT_EQ(expected, picker_->sent);
            EXPECT_EQ((std::vector<std::string>{"GearVendor", "ItemPicker"}), StackNames());
            ScreenManager::Instance().PopScreen(picker_.get(), false);
            Frames(1);
        } else {
            EXPECT_TRUE(picker_->sent.empty());
            EXPECT_EQ(std::vector<std::string>{"GearVendor"}, StackNames());
        }
        // The vendor charges nothing itself: the picker does.
        EXPECT_EQ(c.coins, ScreenGearVendor::GetCoins());
    }
}

TEST_F(GearVendorTest, ThePriceLineTurnsRedWhenCoinsFallShort) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    Found({"A"});
    Enter();
    const GXItem* item = vendor_.GetOfferItem(0);
    ASSERT_NE(item, nullptr);
    const int32_t price = item->GetPrice();
    const std::string amount = std::to_string(price);
    struct Case {
        int32_t coins;
        std::string line;
    } cases[] = {
        {0, "|#ff0000|" + amount + "|#ffffff|" + kCoin},
        {price - 1, "|#ff0000|" + amount + "|#ffffff|" + kCoin},
        {price, "|#ffff00|" + amount + "|#ffffff|" + kCoin},
        {price + 500, "|#ffff00|" + amount + "|#ffffff|" + kCoin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        SetCoins(c.coins);
        DRI_ResetRecordingGraphics();
        vendor_.OnDrawComp(Button(0));
        std::vector<std::string> texts;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string(call->name) == "DrawText") texts.push_back(call->text);
        }
        EXPECT_EQ(std::vector<std::string>{c.line}, texts);
    }
    // An empty offer draws no price.
    Leave();
    Found({});
    Enter();
    DRI_ResetRecordingGraphics();
    vendor_.OnDrawComp(Button(0));
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        EXPECT_NE(std::string("DrawText"), DRI_GetRecordedGraphicsCall(i)->name);
    }
}

TEST_F(GearVendorTest, HoveringAnOfferShowsItsItemAndPurchaseBuysTheShownOne) {
    Found({"B", "A", "N"});
    SetCoins(1 << 30);
    Enter();
    ScreenManager& screens = ScreenManager::Instance();
    struct Case {
        const char* name;
        bool mobile;
        bool hidden_on_leave;
    } cases[] = {{"pointer layout", false, true}, {"touch layout keeps it", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Features().clear();
        if (c.mobile) Features().insert("MOBILE_UI");
        vendor_.OnCompHoverEnter(nullptr, Button(1));
        EXPECT_EQ(Button(1), vendor_.info_anchor);
        EXPECT_TRUE(screens.IsScreenInOverlayStack(item_info_));
        vendor_.OnCompHoverLeave(nullptr, Button(1));
        Frames(40);
        EXPECT_EQ(!c.hidden_on_leave, screens.IsScreenInOverlayStack(item_info_));
        if (screens.IsScreenInOverlayStack(item_info_)) screens.RemoveOverlayScreen(item_info_);
        Frames(40);
    }
    Features().clear();
    // The overlay's "purchase" buys the anchored offer, and the overlay goes.
    vendor_.OnCompHoverEnter(nullptr, Button(1));
    ScreenManager::Instance().SendScreenMessageByName("GearVendor", "purchase", "ok");
    ASSERT_EQ(2u, picker_->sent.size());
    EXPECT_EQ(vendor_.GetOfferItem(1), picker_->sent[0].second);
    Frames(40);
    EXPECT_FALSE(screens.IsScreenInOverlayStack(item_info_));
    // Under the picker, hovering shows nothing.
    vendor_.info_anchor = nullptr;
    vendor_.OnCompHoverEnter(nullptr, Button(0));
    EXPECT_EQ(nullptr, vendor_.info_anchor);
    EXPECT_FALSE(screens.IsScreenInOverlayStack(item_info_));
}

TEST_F(GearVendorTest, TheUnlockActsOnlyInDeveloperMode) {
    Found({});
    Enter();
    ASSERT_EQ("- -", Types());
    EXPECT_FALSE(Click(&vendor_, "cheat_unlock"));
    EXPECT_EQ("- -", Types());
    DeveloperMode() = true;
    Click(&vendor_, "cheat_unlock");
    // Every type counts as found, trinkets aside [A, B]: position 2 is past them.
    EXPECT_EQ("A -", Types());
    EXPECT_EQ(3, GloomkinGame::Instance().stats->GetFoundItemTypes().Count());
}

// The hub's vendor object opens the screen through its interaction script.
TEST_F(GearVendorTest, UsingTheHubVendorOpensTheScreen) {
    Found({"A"});
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.GetMainVM();
    ASSERT_TRUE(scripts.ExecString(vm, ProjectResource("scripts/interactions/gear-vendor.nut").c_str()));
    ASSERT_TRUE(scripts.ExecString(vm, "OnInteraction(null, null);"));
    EXPECT_EQ(std::vector<std::string>{"GearVendor"}, StackNames());
    EXPECT_EQ("A -", Types());
}

}  // namespace
}  // namespace game_screens_test
