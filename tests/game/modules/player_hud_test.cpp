// A player's HUD record: the hit-point text, the heart's fill and tint, the shield, the perk row
// layout and the bursts that greet new perks.
#include "game/modules/player_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_emitter.h"
#include "game/items/gx_item_affix.h"
#include "game/modules/gloomkin_game.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::GraphicsCall;
using test_support::GraphicsCalls;

// The player data the HUD reads: values, slot, colour, capabilities and perks set by the test.
class FakePlayer : public PlayerDataBase {
public:
    void SetSlot(int32_t s) override { slot = s; }
    void SetPlayer(SOActor* a, int32_t s) override { actor = a, slot = s; }
    int32_t GetSlot() const override { return slot; }
    SOActor* GetActor() const override { return actor; }
    void SaveToProfile(int32_t) override {}
    void LoadFromProfile(int32_t) override {}
    void RebuildStatModifiers() override {}
    void ApplyStatsToActor() override {}
    float GetMaxHitPoints() const override { return max_hit_points; }
    float GetHitPoints() const override { return hit_points; }
    float GetArmor() const override { return armor; }
    float GetMaxArmor() const override { return max_armor; }
    float GetInventoryLuck() const override { return 0.0f; }
    float GetLuck() const override { return 0.0f; }
    bool HasCapability(int32_t c) const override { return c == PlayerHud::kArmorCapability && armor_capable; }
    bool HasMasterKey() const override { return false; }
    bool IsHeadless() const override { return false; }
    void GetColor(float rgba[4]) const override {
        for (int i = 0; i < 4; i++) rgba[i] = color[i];
    }
    void TriggerAffixes(const AffixTriggerEvent&) override {}
    void AddCoins(int32_t) override {}
    void AddBloodStones(int32_t) override {}
    void SpendBloodStones(int32_t) override {}
    int32_t GetBloodStones() const override { return 0; }
    void ResetStats() override {}
    void SaveStats(int32_t) override {}
    bool GiveItem(const char*, int32_t) override { return false; }
    bool HasItemInSlot(int32_t) const override { return false; }
    const GXItem* GetItemInSlot(int32_t) const override { return nullptr; }
    void AttachInventoryToActor() override {}
    void RestoreArmor(float) override {}
    void RestoreFullArmor() override {}
    void ResetAffixRunState() override {}
    bool CopyTrinketFrom(const PlayerDataBase&) override { return false; }
    void CopyEquipmentFrom(const PlayerDataBase&) override {}
    void ClearInventory() override {}
    void CollectPerks(Array<GXItemAffix*>* out) const override {
        for (GXItemAffix* perk : perks) out->Add(perk);
    }
    int32_t CountRunPicks(const AffixType*) const override { return 0; }
    int32_t CountPerks(const AffixType*) const override { return 0; }
    bool HasCharacterPerk() const override { return false; }
    bool HasAffixType(const AffixType*) const override { return false; }
    void ClearPerks() override {}
    void ResetItems() override {}
    void SendPerksToScreen(Screen*) override {}
    String GetReviveAnimation() const override { return String(); }
    String GetRebirthAnimation() const override { return String(); }
    void DrawWorld() override {}
    void DrawOverlay() override {}

    int32_t slot = 0;
    SOActor* actor = nullptr;
    float hit_points = 100.0f, max_hit_points = 100.0f, armor = 0.0f, max_armor = 0.0f;
    bool armor_capable = false;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<GXItemAffix*> perks;
};

// The drawing colour the fake graphics keep, so bitmap quads carry it.
dr_color_t& CurrentColor() {
    static dr_color_t color = {1, 1, 1, 1};
    return color;
}

void SetColor(const float* r, const float* g, const float* b) {
    CurrentColor() = {*r, *g, *b, 1.0f};
    test_support::RecordGraphicsCall("SetColor", {*r, *g, *b});
}
dr_color_t GetColor() { return CurrentColor(); }
float GetDepth() { return 0.0f; }
void PushWorld(const dr_matrix4_t*) {}
void PopWorld() {}
// A quad records its bitmap's width, its top-left corner and the colour of its first vertex.
void DrawQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    const uint32_t c = quad[0].color;
    test_support::RecordGraphicsCall("DrawBitmapQuad", {static_cast<float>(bitmap->width), quad[0].x, quad[0].y,
                                                        static_cast<float>((c >> 16) & 255), static_cast<float>((c >> 8) & 255),
                                                        static_cast<float>(c & 255)});
}

class PlayerHudTest : public testing::Test {
protected:
    void SetUp() override {
        graphics_ = engine_.RecordGraphics();
        graphics_->DR_Graphics_SetColor = SetColor;
        graphics_->DR_Graphics_GetColor = GetColor;
        graphics_->DR_Graphics_GetDepthDefault = GetDepth;
        graphics_->DR_Graphics_PushWorldTransform = PushWorld;
        graphics_->DR_Graphics_PopWorldTransform = PopWorld;
        graphics_->DR_Graphics_DrawBitmapQuad = DrawQuad;
        test_support::ClearGraphicsCalls();
        CurrentColor() = {1, 1, 1, 1};
        saved_red_ = Game().resources.bitmap_hud_hp_filled_red;
        saved_grey_ = Game().resources.bitmap_hud_hp_filled_grey;
        saved_count_ = Game().players.count;
        saved_modifier_ = ScreenManager::Instance().ui_scale_modifier;
        // Each bitmap is told apart by its width.
        red_.width = 1, grey_.width = 2;
        for (dr_bitmap_t* b : {&red_, &grey_}) b->height = 100;
        Game().resources.bitmap_hud_hp_filled_red = &red_;
        Game().resources.bitmap_hud_hp_filled_grey = &grey_;
        Game().players.count = 1;
        ScreenManager::Instance().ui_scale_modifier = 0.0f;
        comp_.width = 200.0f, comp_.height = 100.0f;
    }
    void TearDown() override {
        Game().resources.bitmap_hud_hp_filled_red = saved_red_;
        Game().resources.bitmap_hud_hp_filled_grey = saved_grey_;
        Game().players.count = saved_count_;
        ScreenManager::Instance().ui_scale_modifier = saved_modifier_;
        test_support::ClearGraphicsCalls();
    }
    static GloomkinGame& Game() { return GloomkinGame::Instance(); }

    test_support::TestEngine engine_;
    dr_graphics_api_t* graphics_ = nullptr;
    dr_bitmap_t* saved_red_ = nullptr;
    dr_bitmap_t* saved_grey_ = nullptr;
    int32_t saved_count_ = 0;
    float saved_modifier_ = 0.0f;
    dr_bitmap_t red_ = {}, grey_ = {};
    UIComp comp_;
    FakePlayer player_;
    PlayerHud hud_;
};

SOActor* SomeActor() {
    static char storage;
    return reinterpret_cast<SOActor*>(&storage);  // only compared with null
}

TEST_F(PlayerHudTest, TheHitPointTextShowsALivingPlayerWithAtLeastOne) {
    const struct {
        float hit_points;
        bool living;
        const char* text;
    } kCases[] = {{0.4f, true, "1/100"}, {0.0f, false, "0/100"}, {0.0f, true, "0/100"}, {57.4f, true, "57/100"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        test_support::ClearGraphicsCalls();
        player_.hit_points = c.hit_points;
        player_.actor = c.living ? SomeActor() : nullptr;
        hud_.SetPlayer(&player_);
        hud_.Draw(&comp_, 1.0f);
        EXPECT_EQ(test_support::DrawnTexts(), std::vector<std::string>{c.text});
    }
}

TEST_F(PlayerHudTest, PlayerZerosHeartIsRedAndTheOthersAreGreyTintedWithTheSlotColour) {
    const struct {
        int32_t slot;
        float width;     // the fill bitmap
        float tint[3];   // 0..255
    } kCases[] = {{0, 1.0f, {255, 255, 255}}, {2, 2.0f, {0, 255, 255}}};
    player_.hit_points = 50.0f;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.slot);
        test_support::ClearGraphicsCalls();
        player_.slot = c.slot;
        player_.color[0] = 0.0f, player_.color[1] = 1.0f, player_.color[2] = 1.0f;
        if (c.slot == 0) player_.color[1] = 0.0f;  // player 0 keeps white whatever its colour
        hud_.SetPlayer(&player_);
        hud_.Draw(&comp_, 1.0f);
        const std::vector<GraphicsCall> quads = GraphicsCalls("DrawBitmapQuad");
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].values[0], c.width);
        for (int i = 0; i < 3; i++) EXPECT_EQ(quads[0].values[3 + i], c.tint[i]) << i;
        // Half the hit points: the fill's top is half the scaled height up from the bottom.
        EXPECT_FLOAT_EQ(quads[0].values[2], 50.0f - 3.0f - 27.5f - 27.5f + 55.0f);
    }
}

TEST_F(PlayerHudTest, AShieldIsDrawnOnlyFromOneMaximumArmour) {
    const struct {
        float max_armor;
        size_t texts;
    } kCases[] = {{0.0f, 1}, {0.9f, 1}, {1.0f, 2}, {40.0f, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.max_armor);
        test_support::ClearGraphicsCalls();
        player_.max_armor = c.max_armor;
        player_.armor = c.max_armor;
        hud_.SetPlayer(&player_);
        hud_.Draw(&comp_, 1.0f);
        EXPECT_EQ(test_support::DrawnTexts().size(), c.texts);
    }
}

TEST_F(PlayerHudTest, BindingShowsTheValuesAtOnceAndUpdatesEaseTowardThem) {
    player_.max_armor = 2000.0f;
    player_.armor = 3000.0f;
    player_.hit_points = 80.0f;
    hud_.SetPlayer(&player_);
    EXPECT_FLOAT_EQ(hud_.hit_point_bar.displayed, 80.0f);
    EXPECT_FLOAT_EQ(hud_.armor_bar.displayed, 2000.0f);  // held to the maximum
    EXPECT_FLOAT_EQ(hud_.armor_bar.width, 500.0f);
    player_.hit_points = 20.0f;
    hud_.UpdateValues();
    EXPECT_FLOAT_EQ(hud_.hit_point_bar.target, 20.0f);
    EXPECT_FLOAT_EQ(hud_.hit_point_bar.displayed, 80.0f);
    hud_.Update(0.5f, nullptr);
    EXPECT_LT(hud_.hit_point_bar.displayed, 80.0f);
    EXPECT_GT(hud_.hit_point_bar.displayed, 20.0f);
}

TEST_F(PlayerHudTest, PerkRowsHoldThreeUntilSixteenPerksOfASinglePlayer) {
    const struct {
        int32_t count, players;
        float modifier;
        int32_t columns;
    } kCases[] = {{9, 1, 0.0f, 3}, {15, 1, 0.0f, 3}, {16, 1, 0.0f, 4}, {9, 2, 0.0f, 3},
                  {10, 2, 0.0f, 4}, {12, 1, 0.5f, 3}, {13, 1, 0.5f, 4}, {10, 1, 0.7f, 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.count << " perks, " << c.players << " players, " << c.modifier);
        EXPECT_EQ(PlayerHud::GetPerkColumns(c.count, c.players, c.modifier), c.columns);
    }
    // Nine perks: perk 4 opens the second row; without armour the row starts at 65.
    const float h = 0.08f;
    float x = 0.0f, y = 0.0f;
    PlayerHud::GetPerkSlotPosition(4, 9, &comp_, false, &x, &y);
    EXPECT_FLOAT_EQ(x, 65.0f + 100.0f + 300.0f * h);
    EXPECT_FLOAT_EQ(y, 50.0f - 42.0f + 300.0f * h);
    PlayerHud::GetPerkSlotPosition(0, 9, &comp_, true, &x, &y);
    EXPECT_FLOAT_EQ(x, 88.0f + 100.0f);
}

TEST_F(PlayerHudTest, TwoNewPerksBurstOnceEachAtTheirOwnSlots) {
    GXItemAffix first, second, third;
    player_.perks = {&first};
    hud_.SetPlayer(&player_);
    UICompEmitter emitter;
    Array<float> bursts;
    EXPECT_EQ(hud_.GreetPerks(&comp_, &emitter, &bursts), 1);
    player_.perks = {&first, &second, &third};
    bursts.Clear();
    EXPECT_EQ(hud_.GreetPerks(&comp_, &emitter, &bursts), 2);
    ASSERT_EQ(bursts.Count(), 4);
    EXPECT_FLOAT_EQ(bursts[2] - bursts[0], comp_.final_scale * 300.0f * 0.08f);  // the next column
    EXPECT_FLOAT_EQ(bursts[3], bursts[1]);
    EXPECT_EQ(hud_.GreetPerks(&comp_, &emitter, &bursts), 0);
    // Without the emitter a new perk is greeted silently, and never bursts later.
    GXItemAffix fourth;
    player_.perks.push_back(&fourth);
    EXPECT_EQ(hud_.GreetPerks(&comp_, nullptr), 0);
    EXPECT_EQ(hud_.GreetPerks(&comp_, &emitter), 0);
}

// The perk icons the items' hook was asked to draw: x, y and scale of each.
std::vector<std::vector<float>>& DrawnIcons() {
    static std::vector<std::vector<float>> icons;
    return icons;
}
void DrawIcon(const GXItemAffix*, float x, float y, float scale, float) { DrawnIcons().push_back({x, y, scale}); }

TEST_F(PlayerHudTest, PerkIconsAreDrawnAtTheirSlotsOnlyForAPlayerWithAnActor) {
    // The hook goes back however the test ends.
    struct Hook {
        Hook() : saved(Game().services.draw_perk_icon) { Game().services.draw_perk_icon = DrawIcon; }
        ~Hook() { Game().services.draw_perk_icon = saved, DrawnIcons().clear(); }
        decltype(GloomkinGameServices::draw_perk_icon) saved;
    } hook;
    GXItemAffix first, second;
    player_.perks = {&first, &second};
    for (bool with_actor : {false, true}) {
        SCOPED_TRACE(with_actor);
        DrawnIcons().clear();
        player_.actor = with_actor ? SomeActor() : nullptr;
        hud_.SetPlayer(&player_);
        hud_.Draw(&comp_, 1.0f);
        ASSERT_EQ(DrawnIcons().size(), with_actor ? 2u : 0u);
        if (!with_actor) continue;
        float x = 0.0f, y = 0.0f;
        PlayerHud::GetPerkSlotPosition(1, 2, &comp_, false, &x, &y);
        EXPECT_EQ(DrawnIcons()[1], (std::vector<float>{x, y, 0.08f}));
    }
}

TEST_F(PlayerHudTest, AnUnboundRecordDrawsNothing) {
    hud_.SetPlayer(&player_);
    hud_.SetPlayer(nullptr);
    EXPECT_FALSE(hud_.IsBound());
    hud_.Draw(&comp_, 1.0f);
    EXPECT_TRUE(GraphicsCalls().empty());
}

}  // namespace
