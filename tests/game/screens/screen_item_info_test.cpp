// The item info overlay on its own UI file: the panel's height by what is shown, the marker's
// edge offsets that keep the panel on the screen, the touch purchase button and its click, a
// "source_screen" that waits for "NotifyUpdate", and the stash's worn-item screen.
#include "game/screens/screen_item_info.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/screens/screen_stash_equipped_info.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_screens_test {
namespace {

// Pictures of the test's own: every name loads a 16 x 16 bitmap, so the panel has its size.
std::map<std::string, dr_bitmap_t>& Bitmaps() {
    static std::map<std::string, dr_bitmap_t> bitmaps;
    return bitmaps;
}

dr_bitmap_t* LoadBitmap(const char* name, int cache_mode) {
    (void)cache_mode;
    if (!name || !*name) return nullptr;
    dr_bitmap_t& bitmap = Bitmaps()[name];
    bitmap.width = bitmap.height = 16;
    return &bitmap;
}
dr_bitmap_t* GetBitmap(const char* name) { return LoadBitmap(name, 0); }
void ReleaseBitmap(dr_bitmap_t*) {}
void IncreaseReferences(dr_bitmap_t*, const int*) {}

class ItemInfoTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"ItemInfo", "StashEquippedInfo"});
        dr_graphics_api_t* g = services_.graphics;
        g->DR_Graphics_LoadBitmap = LoadBitmap;
        g->DR_Graphics_GetBitmap = GetBitmap;
        g->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        g->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseReferences;
        ASSERT_TRUE(Screen::Preload(&info_));
        ASSERT_TRUE(Screen::Preload(&stash_info_));
        ui_test::UIServices::Files()[AffixType::kFile] =
            "<root><array id=\"A\"><node id=\"info\" slot=\"HEAD\"/></array>"
            "<array id=\"CHARM\"><node id=\"info\" slot=\"TRINKET\"/></array></root>";
        ui_test::UIServices::Files()[ItemType::kFile] =
            "<root><array id=\"CAP\"><node id=\"info\" slot=\"HEAD\"/></array>"
            "<array id=\"RING\"><node id=\"info\" slot=\"TRINKET\"/></array></root>";
        ItemDatabase::Instance().LoadAffixTypes();
        ItemDatabase::Instance().LoadItemTypes();
        ScreenManager& sm = ScreenManager::Instance();
        saved_modifier_ = sm.ui_scale_modifier;
        marker_ = Comp(&info_, "info_marker");
        panel_ = info_.GetComp<UICompNinePatch>("panel");
        purchase_ = info_.GetComp<UICompButton>("purchase");
        ASSERT_TRUE(marker_ && panel_ && purchase_);
    }

    void TearDown() override {
        for (GXItem* item : items_) delete item;
        items_.clear();
        ScreenManager::Instance().ui_scale_modifier = saved_modifier_;
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        DataManager::GetProgramInstance().UnloadDatabaseByName(AffixType::kFile);
        GameScreenTest::TearDown();
        Bitmaps().clear();
    }

    GXItem* Item(const char* type, int affixes, const char* affix_type = "A") {
        GXItem* item = ItemDatabase::Instance().CreateItem(type, 1, 1);
        EXPECT_NE(item, nullptr) << type;
        for (int i = 0; item && i < affixes; i++) item->AddAffix(ItemDatabase::Instance().CreateAffix(affix_type, 1, 1));
        if (item) items_.push_back(item);
        return item;
    }

    void Send(const char* key, const void* value) {
        ScreenManager::Instance().SendScreenPointer(&info_, key, const_cast<void*>(value));
    }

    // The marker anchored at (x, y), fractions of the screen, then the overlay told to update.
    void Anchor(float x, float y) {
        marker_->position_x = x;
        marker_->position_y = y;
        ScreenManager::Instance().SendScreenMessage(&info_, "NotifyUpdate", "");
    }

    ScreenItemInfo info_;
    ScreenStashEquippedInfo stash_info_;
    UIComp* marker_ = nullptr;
    UICompNinePatch* panel_ = nullptr;
    UICompButton* purchase_ = nullptr;
    std::vector<GXItem*> items_;
    float saved_modifier_ = 0.0f;
};

TEST_F(ItemInfoTest, ThePanelIsTallerPerAffixOnlyForItemsThatAreNoTrinkets) {
    GXItemAffix affix;
    const AffixType* type = ItemDatabase::Instance().GetAffixType("CHARM");
    GXItem untyped;
    struct Case {
        const char* name;
        const char* key;
        const void* value;
        int height;
    } cases[] = {
        {"a plain cap", "item", Item("CAP", 0), 160},
        {"a cap with three affixes", "item", Item("CAP", 3), 220},
        {"a trinket with one affix", "item", Item("RING", 1, "CHARM"), 130},
        {"an item without a type", "item", &untyped, 160},
        {"an affix", "affix", &affix, 130},
        {"a perk type", "affix_type", type, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.key, c.value);
        EXPECT_EQ(c.height, panel_->rectangle_height);
        EXPECT_FLOAT_EQ(static_cast<float>(c.height), panel_->height_before_scaling);
        // What was sent is the one thing shown.
        EXPECT_EQ(c.value, std::string(c.key) == "item" ? static_cast<const void*>(info_.item)
                           : std::string(c.key) == "affix" ? static_cast<const void*>(info_.affix)
                                                           : static_cast<const void*>(info_.affix_type));
        EXPECT_EQ(1, (info_.item != nullptr) + (info_.affix != nullptr) + (info_.affix_type != nullptr));
    }
}

TEST_F(ItemInfoTest, TheMarkerMovesThePanelBackInsideTheScreen) {
    const ScreenManager& sm = ScreenManager::Instance();
    // The screen is 800 x 600 at scale 1; the panel 320 wide, centred under its anchor.
    ASSERT_EQ(800, sm.virtual_width);
    ASSERT_EQ(600, sm.virtual_height);
    ASSERT_FLOAT_EQ(1.0f, sm.ui_scale);
    struct Case {
        const char* name;
        float x, y;
        int affixes;
        float offset_x, offset_y;
    } cases[] = {
        {"room everywhere: just below the anchor", 0.5f, 0.3f, 0, 0.0f, 0.06f},
        {"reaching the bottom: up by its height and 5 %", 0.5f, 0.8f, 0, 0.0f, -0.05f - 160.0f / 600.0f},
        {"ending a pixel above 95 %: stays", 0.5f, 0.95f - 161.0f / 600.0f, 0, 0.0f, 0.06f},
        {"tall panel from the upper part: half of that", 0.5f, 0.4f, 10, 0.0f, 0.5f * (-0.05f - 360.0f / 600.0f)},
        {"sticking out 10 % to the right", 0.9f, 0.3f, 0, -0.1f, 0.06f},
        {"starting left of the screen", 0.1f, 0.3f, 0, 0.1f, 0.06f},
        {"at the bottom right corner", 0.9f, 0.9f, 0, -0.1f, -0.05f - 160.0f / 600.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send("item", Item("CAP", c.affixes));
        Anchor(c.x, c.y);
        EXPECT_NEAR(c.offset_x, marker_->position_offset_x, 1e-4f);
        EXPECT_NEAR(c.offset_y, marker_->position_offset_y, 1e-4f);
    }
}

TEST_F(ItemInfoTest, OnMobileScreensThePanelIsMeasuredAtItsUIScale) {
    Features().insert("MOBILE_UI");
    ScreenManager::Instance().ui_scale_modifier = 0.5f;
    panel_->ui_scale_modifier = 1.0f;
    Send("affix_type", ItemDatabase::Instance().GetAffixType("CHARM"));
    // 130 high at 1.5: 195 from an anchor at 400 reaches past 570.
    Anchor(0.5f, 400.0f / 600.0f);
    EXPECT_NEAR(-0.05f - 195.0f / 600.0f, marker_->position_offset_y, 1e-4f);
    // 320 wide at 1.5 from 360 to 840: back by 40.
    Anchor(0.75f, 0.3f);
    EXPECT_NEAR(-40.0f / 800.0f, marker_->position_offset_x, 1e-4f);
}

TEST_F(ItemInfoTest, TheSourceScreenAloneChangesNothingUntilNotifyUpdate) {
    Send("item", Item("CAP", 0));
    StubScreen* vendor = Stub(ScreenItemInfo::kVendorName);
    marker_->position_y = 0.8f;
    Send("source_screen", vendor);
    EXPECT_EQ(vendor, info_.source_screen);
    EXPECT_FLOAT_EQ(0.06f, marker_->position_offset_y);
    ScreenManager::Instance().SendScreenMessage(&info_, "NotifyUpdate", "");
    EXPECT_NEAR(-0.05f - 160.0f / 600.0f, marker_->position_offset_y, 1e-4f);
}

TEST_F(ItemInfoTest, ThePurchaseButtonIsOnlyForTouchPlayAtTheGearVendor) {
    StubScreen vendor(ScreenItemInfo::kVendorName), other("Loadout");
    struct Case {
        const char* name;
        const Screen* source;
        bool mobile, touch, shown;
    } cases[] = {
        {"touch at the vendor", &vendor, true, true, true},
        {"no source screen", nullptr, true, true, false},
        {"another screen", &other, true, true, false},
        {"no mobile UI", &vendor, false, true, false},
        {"no touch in use", &vendor, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, ScreenItemInfo::OffersPurchase(c.source, c.mobile, c.touch));
    }
    // Without touch in use the refresh hides the button, even at the vendor on a mobile UI.
    Features().insert("MOBILE_UI");
    purchase_->SetVisible(true);
    Send("source_screen", &vendor);
    ScreenManager::Instance().SendScreenMessage(&info_, "NotifyUpdate", "");
    EXPECT_FALSE(purchase_->visible);
}

TEST_F(ItemInfoTest, PurchaseTellsTheSourceScreenAndClosesAPushedOverlay) {
    StubScreen* vendor = Stub(ScreenItemInfo::kVendorName);
    ScreenManager& sm = ScreenManager::Instance();
    // Without a source screen nothing happens.
    sm.PushScreen(&info_);
    EXPECT_FALSE(Click(&info_, "purchase"));
    EXPECT_TRUE(vendor->messages.empty());
    EXPECT_FALSE(info_.leaving);
    // Other components do nothing.
    Send("source_screen", vendor);
    Click(&info_, "panel");
    EXPECT_TRUE(vendor->messages.empty());
    EXPECT_FALSE(Click(&info_, "purchase"));
    EXPECT_EQ(std::vector<std::string>{"purchase=ok"}, vendor->messages);
    EXPECT_TRUE(info_.leaving);
    Frames(40);
    EXPECT_FALSE(sm.IsScreenInStack(&info_));
    // As an overlay it stays for its opener to remove.
    vendor->messages.clear();
    sm.AddOverlayScreen(&info_);
    Send("source_screen", vendor);
    Click(&info_, "purchase");
    EXPECT_EQ(std::vector<std::string>{"purchase=ok"}, vendor->messages);
    EXPECT_FALSE(info_.leaving);
}

TEST_F(ItemInfoTest, BackPopsOnlyAPushedOverlayAndLeavingForgetsOnlyTheSource) {
    ScreenManager& sm = ScreenManager::Instance();
    StubScreen* vendor = Stub(ScreenItemInfo::kVendorName);
    GXItem* cap = Item("CAP", 1);
    sm.AddOverlayScreen(&info_);
    Send("item", cap);
    Send("source_screen", vendor);
    info_.OnBackAction();
    EXPECT_FALSE(info_.leaving);
    sm.RemoveOverlayScreen(&info_);
    Frames(40);
    EXPECT_FALSE(sm.IsScreenInOverlayStack(&info_));
    EXPECT_EQ(nullptr, info_.source_screen);
    EXPECT_EQ(cap, info_.item);
    sm.PushScreen(&info_);
    info_.OnBackAction();
    EXPECT_TRUE(info_.leaving);
}

TEST_F(ItemInfoTest, OnlyDrawMarkersGetThePanelAndTheUIDefaultsComeBack) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    ScreenManager& sm = ScreenManager::Instance();
    Send("affix_type", ItemDatabase::Instance().GetAffixType("CHARM"));
    struct Case {
        const char* comp;
        bool drawn;
    } cases[] = {{"draw_marker_card", true}, {"panel", false}, {"info_marker", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comp);
        DRI_ResetRecordingGraphics();
        sm.line_width = 5.0f;
        info_.OnDrawComp(Comp(&info_, c.comp));
        bool texts = false;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            texts = texts || std::string(DRI_GetRecordedGraphicsCall(i)->name) == "DrawText";
        }
        EXPECT_EQ(c.drawn, texts);
        EXPECT_FLOAT_EQ(c.drawn ? sm.GetDefaultLineWidth() : 5.0f, sm.line_width);
        EXPECT_FLOAT_EQ(1.0f, DRI_GetRecordingGraphicsState()->color.a);
    }
    sm.ResetLineWidth();
}

TEST_F(ItemInfoTest, TheStashScreenShowsTheSentItemUntilItLeaves) {
    ScreenManager& sm = ScreenManager::Instance();
    GXItem* cap = Item("CAP", 2);
    sm.PushScreen(&stash_info_);
    sm.SendScreenPointer(&stash_info_, "item", cap);
    sm.SendScreenPointer(&stash_info_, "other", nullptr);
    EXPECT_EQ(cap, stash_info_.item);
    stash_info_.OnBackAction();
    Frames(40);
    EXPECT_FALSE(sm.IsScreenInStack(&stash_info_));
    EXPECT_EQ(nullptr, stash_info_.item);
}

}  // namespace
}  // namespace game_screens_test
