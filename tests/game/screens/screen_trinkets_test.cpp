// The trinkets screen on its own UI file and a real world state: one button per trinket type
// named by its unlock state, the controller focus for a single unlocked trinket, choosing a
// trinket for every player, the "EQUIPPED" labels in the wearers' colours, the overlay only for
// the top screen and the developer's unlock-all only in developer mode.
#include "game/screens/screen_trinkets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/screens/screen_item_info.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_screens_test {
namespace {

std::map<std::string, dr_bitmap_t>& Bitmaps() {
    static std::map<std::string, dr_bitmap_t> bitmaps;
    return bitmaps;
}

dr_bitmap_t* LoadBitmap(const char* name, int) {
    if (!name || !*name) return nullptr;
    dr_bitmap_t& bitmap = Bitmaps()[name];
    bitmap.width = bitmap.height = 16;
    return &bitmap;
}
dr_bitmap_t* GetBitmap(const char* name) { return LoadBitmap(name, 0); }
void ReleaseBitmap(dr_bitmap_t*) {}
void IncreaseReferences(dr_bitmap_t*, const int*) {}

bool& DeveloperMode() {
    static bool on = false;
    return on;
}
bool IsDeveloperMode() { return DeveloperMode(); }

class TrinketsTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Trinkets", "ItemInfo"});
        DeveloperMode() = false;
        services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, IsDeveloperMode);
        dr_graphics_api_t* g = services_.graphics;
        g->DR_Graphics_LoadBitmap = LoadBitmap;
        g->DR_Graphics_GetBitmap = GetBitmap;
        g->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        g->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseReferences;
        DRI_FillRecordingShapeAndTextSlots(g);
        // Three trinket types among a perk; the trinket item type every chosen trinket is made of.
        ui_test::UIServices::Files()[AffixType::kFile] =
            "<root><array id=\"A\"><node id=\"info\" slot=\"TRINKET\"/></array>"
            "<array id=\"P\"><node id=\"info\" slot=\"GLOBAL\"/></array>"
            "<array id=\"B\"><node id=\"info\" slot=\"TRINKET\"/></array>"
            "<array id=\"C\"><node id=\"info\" slot=\"TRINKET\"/></array></root>";
        ui_test::UIServices::Files()[ItemType::kFile] =
            "<root><array id=\"TRINKET\"><node id=\"info\" slot=\"TRINKET\"/></array></root>";
        ItemDatabase::Instance().LoadAffixTypes();
        ItemDatabase::Instance().LoadItemTypes();
        world_->InitPlayerSlots();
        ASSERT_TRUE(Screen::Preload(&info_));
        ASSERT_TRUE(Screen::Preload(&trinkets_));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        // The world's records hold items of the types: they go before the types.
        for (PlayerData& record : world_->players) record.inventory.Clear(false);
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        DataManager::GetProgramInstance().UnloadDatabaseByName(AffixType::kFile);
        DeveloperMode() = false;
        GameScreenTest::TearDown();
        Bitmaps().clear();
    }

    static const AffixType* Type(const char* id) { return ItemDatabase::Instance().GetAffixType(id); }

    void Unlock(const std::vector<const char*>& ids) {
        for (const char* id : ids) world_->UnlockTrinket(Type(id));
    }

    // The button names under the aligner, in order, with "*" for interactive and active ones.
    std::vector<std::string> Buttons() {
        std::vector<std::string> names;
        UIComp* aligner = Comp(&trinkets_, "aligner");
        for (int i = 0; aligner && i < aligner->children.Count(); i++) {
            const UIComp* button = aligner->children[i];
            const bool usable = button->interactive && button->active;
            names.push_back(std::string(button->name.c_str()) + (usable ? "*" : ""));
        }
        return names;
    }

    bool Wears(int slot, const char* id) {
        const GXItem* trinket = world_->players[slot].inventory.GetItemInSlot(ITEM_SLOT_TRINKET);
        return trinket && trinket->HasAffixType(Type(id));
    }

    bool OverlayShown() const { return ScreenManager::Instance().IsScreenInOverlayStack(&info_); }

    ScopedWorldState world_;
    ScreenItemInfo info_;
    ScreenTrinkets trinkets_;
};

TEST_F(TrinketsTest, EveryTrinketTypeHasAButtonNamedByItsUnlockState) {
    struct Case {
        const char* name;
        std::vector<const char*> unlocked;  // in unlock order
        std::vector<std::string> buttons;   // in database order: A, B, C
        const char* focus;
    } cases[] = {
        {"nothing unlocked", {}, {"locked_0", "locked_1", "locked_2"}, nullptr},
        {"one unlocked gets the focus", {"B"}, {"locked_0", "trinket_0*", "locked_2"}, "trinket_0"},
        {"numbered by unlock order", {"C", "A"}, {"trinket_1*", "locked_1", "trinket_0*"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_->data.trinkets.Clear();
        Unlock(c.unlocked);
        ScreenManager::Instance().PushScreen(&trinkets_);
        EXPECT_EQ(c.buttons, Buttons());
        const UIComp* focus = trinkets_.GetDefaultFocusComp(nullptr);
        EXPECT_EQ(c.focus ? c.focus : "(none)", std::string(focus ? focus->name.c_str() : "(none)"));
        ScreenManager::Instance().PopScreen(&trinkets_, false);
        Frames(1);
        EXPECT_EQ(nullptr, trinkets_.GetDefaultFocusComp(nullptr));
    }
    // Every button took its template and place without a complaint (the fonts, which the
    // test's files lack, aside).
    for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
        EXPECT_NE(std::string::npos, popup.find("font")) << popup;
    }
}

TEST_F(TrinketsTest, ChoosingATrinketDressesEveryPlayerAndReturnsOnlyToTheLoadout) {
    Unlock({"A", "C"});
    struct Case {
        const char* name;
        bool loadout_below;
        bool stays;
    } cases[] = {{"from the loadout", true, false}, {"opened on its own", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenManager& screens = ScreenManager::Instance();
        if (c.loadout_below) screens.PushScreen(Stub("Loadout"));
        screens.PushScreen(&trinkets_);
        // A locked button chooses nothing.
        EXPECT_FALSE(Click(&trinkets_, "locked_1"));
        EXPECT_FALSE(Wears(0, "C"));
        EXPECT_FALSE(Click(&trinkets_, "trinket_1"));
        for (int slot = 0; slot < 4; slot++) EXPECT_TRUE(Wears(slot, "C")) << slot;
        EXPECT_EQ(c.stays, !trinkets_.leaving);
        screens.PopAllScreens(false);
        Frames(1);
        for (PlayerData& record : world_->players) record.inventory.Clear(false);
    }
}

TEST_F(TrinketsTest, TheEquippedLabelIsDrawnInEachWearersColourTheHighestSlotLast) {
    Unlock({"A", "B"});
    ScreenManager::Instance().PushScreen(&trinkets_);
    world_->EquipTrinket(Type("B"));
    world_->players[1].inventory.Clear(false);
    world_->players[3].inventory.Clear(false);
    world_->EquipTrinket(Type("A"));  // every player wears A now ...
    for (int slot : {0, 2}) {
        // ... but players 0 and 2 wear B.
        GXItem* b = ItemDatabase::Instance().CreateTrinket(Type("B"));
        world_->players[slot].inventory.EquipItem(b, true);
    }
    ASSERT_TRUE(Wears(0, "B") && Wears(2, "B") && !Wears(1, "B"));
    DRI_ResetRecordingGraphics();
    trinkets_.OnDrawComp(Comp(&trinkets_, "trinket_1"));
    const std::string label = LocalizationManager::GetTextById("EQUIPPED").c_str();
    std::vector<std::vector<float>> colours;
    std::vector<float> last_colour;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        const std::string name = call->name;
        if (name == "SetColor") last_colour.assign(call->values, call->values + 3);
        if (name == "DrawText") {
            EXPECT_EQ(label, call->text);
            colours.push_back(last_colour);
        }
    }
    // Player 0's red, then player 2's cyan over it.
    EXPECT_EQ((std::vector<std::vector<float>>{{1.0f, 0.0f, 0.1f}, {0.0f, 1.0f, 1.0f}}), colours);
    EXPECT_FLOAT_EQ(1.0f, DRI_GetRecordingGraphicsState()->color.a);
}

TEST_F(TrinketsTest, TheOverlayFollowsHoverOnlyWhileTheScreenIsOnTop) {
    Unlock({"B"});
    ScreenManager& screens = ScreenManager::Instance();
    screens.PushScreen(&trinkets_);
    UIComp* button = Comp(&trinkets_, "trinket_0");
    trinkets_.OnCompHoverEnter(nullptr, Comp(&trinkets_, "locked_0"));
    EXPECT_FALSE(OverlayShown());
    trinkets_.OnCompHoverEnter(nullptr, button);
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(button, trinkets_.info_anchor);
    EXPECT_EQ(Type("B"), info_.affix_type);
    trinkets_.OnCompHoverLeave(nullptr, button);
    EXPECT_TRUE(info_.leaving);
    Frames(40);
    ASSERT_FALSE(OverlayShown());

    // Covered, hovering does nothing; the cover also closes an open overlay.
    trinkets_.OnCompHoverEnter(nullptr, button);
    screens.PushScreen(Stub("Popup"));
    EXPECT_TRUE(info_.leaving);
    Frames(40);
    trinkets_.OnCompHoverEnter(nullptr, button);
    EXPECT_FALSE(OverlayShown());
}

TEST_F(TrinketsTest, LeavingClosesTheOverlay) {
    Unlock({"B"});
    ScreenManager& screens = ScreenManager::Instance();
    screens.PushScreen(&trinkets_);
    trinkets_.OnCompHoverEnter(nullptr, Comp(&trinkets_, "trinket_0"));
    ASSERT_TRUE(OverlayShown());
    trinkets_.OnBackAction();
    EXPECT_TRUE(info_.leaving);
    Frames(40);
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(screens.IsScreenInStack(&trinkets_));
}

TEST_F(TrinketsTest, UnlockAllIsADeveloperAid) {
    struct Case {
        const char* name;
        bool developer;
        int unlocked;
    } cases[] = {{"players", false, 0}, {"developers", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_->data.trinkets.Clear();
        DeveloperMode() = c.developer;
        ScreenManager::Instance().PushScreen(&trinkets_);
        Click(&trinkets_, "cheat_all");
        EXPECT_EQ(c.unlocked, world_->CountTrinkets());
        // The buttons are built again from the new unlocks, each once.
        EXPECT_EQ(3u, Buttons().size());
        EXPECT_EQ(c.developer, Buttons()[0] == "trinket_0*");
        ScreenManager::Instance().PopScreen(&trinkets_, false);
        Frames(1);
    }
}

TEST_F(TrinketsTest, NamesGiveTheirNumberBetweenTheFirstTwoUnderscores) {
    struct Case {
        const char* name;
        int32_t number;
    } cases[] = {
        {"trinket_3", 3}, {"locked_12_x", 12}, {"trinket_", 0}, {"trinket", 0},
        {"trinket_x", 0}, {"trinket_99999999999", INT32_MAX}, {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.number, ScreenTrinkets::ReadNameNumber(c.name));
    }
    EXPECT_EQ(nullptr, ScreenTrinkets::GetUnlockedType(0));
    EXPECT_EQ(nullptr, ScreenTrinkets::GetUnlockedType(-1));
}

}  // namespace
}  // namespace game_screens_test
