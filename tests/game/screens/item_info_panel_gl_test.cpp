// The item panel's cards drawn by the real renderer on a headless context with the project's
// small font and card pictures, read back: an item card, an empty-slot card, perk cards from an
// affix and from a type, and a trinket drawn as its perk card, each checked by the colours in
// the regions the layout puts its glow, pictures, frames and texts in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/item_info_panel.h"
#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/project_files.h"
#include "tests/support/gl_read_back.h"

namespace item_info_panel_gl_test {

const int kWidth = 400, kHeight = 200;
const char* const kGlow = "effects/gfx/lightblob.png";
const char* const kFrame = "ui/gfx/perk-border.png";
const char* const kPlaceholder = "ui/gfx/unknown-trinket.png";
const char* const kTorso = "ui/gfx/empty_slot_torso.png";
const char* const kBarFull = "ui/gfx/player-hp-bar-full.png";
const char* const kBarEmpty = "ui/gfx/player-hp-bar-empty.png";
const char* const kPerkIcon = "ui/gfx/perk-fire-nova.png";
const char* const kTrinketIcon = "ui/gfx/trinket-lucky-coin.png";
const char* const kSmallFont = "fonts/small.mft";

using Pixel = const unsigned char*;

bool Green(Pixel p) { return p[1] > 60 && p[1] > p[0] + 30 && p[1] > p[2] + 30; }
bool Blue(Pixel p) { return p[2] > 60 && p[2] > p[0] + 30 && p[2] > p[1] + 30; }
bool Orange(Pixel p) { return p[0] > 80 && p[0] > p[1] + 20 && p[1] > p[2]; }
bool Lit(Pixel p) { return p[0] + p[1] + p[2] > 60; }
bool White(Pixel p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }
// A grey text pixel: no channel stands out, none brighter than the grey drawing colour allows.
bool Grey(Pixel p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 12 && p[0] <= 140; }

class ItemInfoPanelGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        manager.offset_x = manager.offset_y = 0.0f;
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        files_.OpenAsProgram(engine_, "item-panel-gl", kWidth, kHeight);
        if (HasFatalFailure()) return;

        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        saved_bitmaps_ = {cache.bitmap_light_blob,          cache.bitmap_perk_border,
                          cache.bitmap_unknown_trinket,     cache.bitmap_empty_slot_torso,
                          cache.bitmap_player_hp_bar_full,  cache.bitmap_player_hp_bar_empty};
        saved_font_ = cache.font_small;
        cache.bitmap_light_blob = Load(kGlow);
        cache.bitmap_perk_border = Load(kFrame);
        cache.bitmap_unknown_trinket = Load(kPlaceholder);
        cache.bitmap_empty_slot_torso = Load(kTorso);
        cache.bitmap_player_hp_bar_full = Load(kBarFull);
        cache.bitmap_player_hp_bar_empty = Load(kBarEmpty);
        cache.font_small = graphics_->DR_Graphics_LoadFont(kSmallFont);
        ASSERT_NE(cache.font_small, nullptr);
        saved_bar_ = ItemInfoPanel::GetArmorBar();
        ItemInfoPanel::InitArmorBar(&ItemPreview::Instance());
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    }

    void TearDown() override {
        for (GXItem* item : items_) delete item;
        for (ItemType* type : item_types_) delete type;
        for (AffixType* type : affix_types_) delete type;
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        if (cache.font_small && cache.font_small != saved_font_) graphics_->DR_Graphics_ReleaseFont(cache.font_small);
        if (saved_bitmaps_.size() == 6) {
            cache.bitmap_light_blob = saved_bitmaps_[0];
            cache.bitmap_perk_border = saved_bitmaps_[1];
            cache.bitmap_unknown_trinket = saved_bitmaps_[2];
            cache.bitmap_empty_slot_torso = saved_bitmaps_[3];
            cache.bitmap_player_hp_bar_full = saved_bitmaps_[4];
            cache.bitmap_player_hp_bar_empty = saved_bitmaps_[5];
            cache.font_small = saved_font_;
            ItemInfoPanel::GetArmorBar() = saved_bar_;
        }
        for (dr_bitmap_t* bitmap : loaded_) graphics_->DR_Graphics_ReleaseBitmap(bitmap);
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
        files_.Close();
    }

    // A counted reference of its own, given back in TearDown: a picture left without references
    // is loaded again on this context instead of keeping a texture of an earlier one.
    dr_bitmap_t* Load(const char* name) {
        dr_bitmap_t* bitmap = graphics_->DR_Graphics_LoadBitmap(name, DR_CACHE_TEXTURE);
        EXPECT_NE(bitmap, nullptr) << name;
        if (bitmap) loaded_.push_back(bitmap);
        return bitmap;
    }

    // An array "id" holding one "info" node of the attributes.
    static void Describe(DMArray* array, const std::vector<std::pair<const char*, const char*>>& values) {
        DMNode* info = array->GetOrAddNode("info");
        for (const auto& value : values) info->SetValue(value.first, value.second);
    }

    AffixType* MakeAffixType(const std::vector<std::pair<const char*, const char*>>& values) {
        DMArray array;
        Describe(&array, values);
        AffixType* type = new AffixType(&array, Array<AffixType*>());
        affix_types_.push_back(type);
        return type;
    }

    GXItem* MakeItem(const char* slot, const std::vector<AffixType*>& affixes) {
        DMArray array;
        Describe(&array, {{"slot", slot}, {"name", "Cap"}, {"description", "A cap of thick leather"}});
        ItemType* type = new ItemType(&array, Array<AffixType*>());
        item_types_.push_back(type);
        GXItem* item = new GXItem;
        item->item_type = type;
        for (AffixType* affix_type : affixes) {
            GXItemAffix* affix = new GXItemAffix;
            affix->affix_type = affix_type;
            affix->rarity = 2;
            item->AddAffix(affix);
        }
        items_.push_back(item);
        return item;
    }

    // A component of no size at (x, y) at scale 1, its centre there.
    UIComp* Comp(float x, float y) {
        comp_.position_x = x / static_cast<float>(kWidth);
        comp_.position_y = y / static_cast<float>(kHeight);
        comp_.position_offset_x = comp_.position_offset_y = 0.0f;
        comp_.width = comp_.height = 0.0f;
        comp_.final_scale = 1.0f;
        float cx = 0.0f, cy = 0.0f;
        comp_.GetCenter(&cx, &cy);
        EXPECT_NEAR(cx, x, 0.5f);
        EXPECT_NEAR(cy, y, 0.5f);
        return &comp_;
    }

    std::vector<unsigned char> ReadFrame() {
        graphics_->DR_Graphics_SyncRenderState();
        return test_support::ReadPixelsTopDown(kWidth, kHeight);
    }

    // Pixels of the box (x0, y0)-(x1, y1) passing the test.
    static int Count(const std::vector<unsigned char>& frame, int x0, int y0, int x1, int y1,
                     const std::function<bool(Pixel)>& test) {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(kHeight, y1); y++) {
            for (int x = std::max(0, x0); x < std::min(kWidth, x1); x++) count += test(&frame[(y * kWidth + x) * 4]);
        }
        return count;
    }

    test_support::ProjectFiles files_;
    std::vector<dr_bitmap_t*> saved_bitmaps_;
    std::vector<dr_bitmap_t*> loaded_;
    dr_font_t* saved_font_ = nullptr;
    BarSolid saved_bar_;
    UIComp comp_;
    std::vector<GXItem*> items_;
    std::vector<ItemType*> item_types_;
    std::vector<AffixType*> affix_types_;
};

TEST_F(ItemInfoPanelGLTest, AnItemCardHasItsGlowInTheItemColourAndItsTexts) {
    AffixType* tough = MakeAffixType({{"slot", "HEAD"}, {"name", "Tough"}, {"description", "More armour"}});
    GXItem* item = MakeItem("HEAD", {tough});  // one affix: green
    const float x = 200.0f, y = 100.0f;
    ItemInfoPanel::DrawItemCardAt(&ItemPreview::Instance(), item, x, y, 1.0f, 1.0f);
    const std::vector<unsigned char> frame = ReadFrame();

    // The glow round the model point, 110 to the left; nothing reaches the far left edge.
    EXPECT_GT(Count(frame, 80, 70, 100, 110, Green), 100);
    EXPECT_EQ(Count(frame, 0, 0, 40, kHeight, Lit), 0);
    // The title in the item colour and the description in white, right of x - 60.
    EXPECT_GT(Count(frame, 140, 0, kWidth, kHeight, Green), 5);
    EXPECT_GT(Count(frame, 140, 0, kWidth, kHeight, White), 5);
    // The affix line below the model, from x - 145.
    EXPECT_GT(Count(frame, 55, 110, 140, kHeight, White), 3);
}

TEST_F(ItemInfoPanelGLTest, AnEmptySlotCardShowsItsPictureAndGreyTexts) {
    ItemInfoPanel::DrawEmptySlotCard(1, Comp(200.0f, 100.0f));  // torso
    const std::vector<unsigned char> frame = ReadFrame();
    EXPECT_GT(Count(frame, 78, 88, 102, 112, Lit), 20) << "the torso picture at x - 110";
    const int lit = Count(frame, 140, 0, kWidth, kHeight, Lit);
    EXPECT_GT(lit, 10);
    EXPECT_EQ(Count(frame, 140, 0, kWidth, kHeight, [](Pixel p) { return Lit(p) && !Grey(p); }), 0);
    EXPECT_EQ(Count(frame, 0, 0, 70, kHeight, Lit), 0);
}

TEST_F(ItemInfoPanelGLTest, PerkCardsFrameTheIconAndNameThePerkInItsColour) {
    AffixType* nova = MakeAffixType(
        {{"slot", "GLOBAL"}, {"name", "Fire nova"}, {"description", "Burns 50%% of foes"}, {"icon", kPerkIcon}});
    AffixType* swift = MakeAffixType({{"slot", "GLOBAL"}, {"name", "Swift feet"}, {"description", "Run faster"},
                                      {"icon", kPerkIcon}, {"force_rarity", "RARITY_RARE"}});
    AffixType* coin = MakeAffixType(
        {{"slot", "TRINKET"}, {"name", "Lucky coin"}, {"description", "More luck"}, {"icon", kTrinketIcon}});
    GXItemAffix epic;
    epic.affix_type = nova;
    epic.rarity = 3;
    epic.level = 2;
    const struct {
        const char* what;
        std::function<void(UIComp*)> draw;
        bool (*colour)(Pixel);
    } rows[] = {
        {"perk from an affix", [&](UIComp* c) { ItemInfoPanel::DrawPerkCardForAffix(&epic, c); }, Blue},
        {"perk from a type", [&](UIComp* c) { ItemInfoPanel::DrawPerkCardForType(swift, c); }, Green},
        {"trinket as a perk card",
         [&](UIComp* c) { ItemInfoPanel::DrawItemCard(&ItemPreview::Instance(), MakeItem("TRINKET", {coin}), c); },
         Orange},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        graphics_->DR_Graphics_SetBlend(1);
        row.draw(Comp(200.0f, 100.0f));
        const std::vector<unsigned char> frame = ReadFrame();
        // The framed icon 120 to the left, about 10 pixels across.
        EXPECT_GT(Count(frame, 72, 92, 88, 108, row.colour), 4);
        EXPECT_EQ(Count(frame, 0, 0, 60, kHeight, Lit), 0);
        EXPECT_EQ(Count(frame, 72, 0, 88, 85, Lit), 0) << "nothing above the icon";
        // The name in the perk's colour, the description in white, from x - 65.
        EXPECT_GT(Count(frame, 135, 0, kWidth, 100, row.colour), 5);
        EXPECT_GT(Count(frame, 135, 95, kWidth, kHeight, White), 5);
    }
}

}  // namespace item_info_panel_gl_test
