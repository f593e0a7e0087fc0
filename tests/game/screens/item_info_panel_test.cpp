// The item panel's cards laid out through recording graphics with fixed text metrics: the title's
// colour run and damage forms, the armour bar and the layout with and without armour, text
// fitting (a card scaled to nothing included), perk names, empty-slot cards and framed icons.
#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "engine/graphics/services/bitmap.h"
#include "game/items/item_game_services.h"
#include "game/items/item_preview.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/indicator.h"
#include "game/screens/item_info_panel.h"
#include "tests/game/items/items_fixture.h"
#include "tests/support/recording_graphics.h"

namespace item_info_panel_test {

// What the panel drew: pictures and texts with the colour, alpha and text scale of the moment.
struct Drawn {
    const dr_bitmap_t* bitmap = nullptr;  // null for a text
    std::string text;
    float x = 0, y = 0, scale = 0;
    dr_color_t color{};
    int32_t blend = 0;
};

struct TextState {
    float scale = 1.0f;
    float wrap = 0.0f;
    int align = -1;
    int transforms = 0;  // SetTextTransform calls
};

std::vector<Drawn>& Log() {
    static std::vector<Drawn> log;
    return log;
}

TextState& Text() {
    static TextState state;
    return state;
}

std::string Formatted(const char* format, va_list args) {
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

// The fake metrics: 8 x 16 pixels a character at the text scale, lines broken at "\n" and at
// the wrap width.
float HeightOf(const std::string& text) {
    const float char_width = 8.0f * Text().scale;
    int lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const float width = char_width * static_cast<float>(line.size());
        lines += Text().wrap > 0.0f && width > Text().wrap ? static_cast<int>(ceilf(width / Text().wrap)) : 1;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 16.0f * Text().scale * static_cast<float>(lines);
}

float GetTextHeight(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    return HeightOf(text);
}

float GetTextWidth(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    return 8.0f * Text().scale * static_cast<float>(text.size());
}

void SetTextTransform(const float* x_scale, const float*, const float*) {
    Text().scale = *x_scale;
    Text().transforms++;
}

void SetTextWrapWidth(const float* width) { Text().wrap = *width; }
void SetTextAlign(const int* flags) { Text().align = *flags; }

Drawn Now() {
    Drawn d;
    d.color = DRI_GetRecordingGraphicsState()->color;
    d.blend = DRI_GetRecordingGraphicsState()->blend;
    d.scale = Text().scale;
    return d;
}

float DrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Drawn d = Now();
    d.text = Formatted(format, args);
    va_end(args);
    d.x = *x, d.y = *y;
    Log().push_back(d);
    return 0.0f;
}

void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float*, const float* scale) {
    Drawn d = Now();
    d.bitmap = bitmap;
    d.x = *x, d.y = *y, d.scale = *scale;
    Log().push_back(d);
}

bool Near(float a, float b) { return fabsf(a - b) < 1e-3f; }

class ItemInfoPanelTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        dr_graphics_api_t* g = services_.graphics;
        DRI_FillRecordingShapeAndTextSlots(g);
        g->DR_Graphics_GetTextHeight = GetTextHeight;
        g->DR_Graphics_GetTextWidth = GetTextWidth;
        g->DR_Graphics_SetTextTransform = SetTextTransform;
        g->DR_Graphics_SetTextWrapWidth = SetTextWrapWidth;
        g->DR_Graphics_SetTextAlign = SetTextAlign;
        g->DR_Graphics_DrawText = DrawText;
        g->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        Log().clear();
        Text() = TextState();
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        saved_ = {cache.bitmap_light_blob,       cache.bitmap_unknown_trinket,     cache.bitmap_perk_border,
                  cache.bitmap_empty_slot_torso, cache.bitmap_player_hp_bar_full, cache.bitmap_player_hp_bar_empty,
                  cache.bitmap_circle_perk_overlay};
        cache.bitmap_light_blob = &glow_;
        cache.bitmap_unknown_trinket = &placeholder_;
        cache.bitmap_perk_border = &frame_;
        cache.bitmap_empty_slot_torso = &torso_;
        cache.bitmap_circle_perk_overlay = &ring_;
        cache.bitmap_player_hp_bar_full = nullptr;  // the bar draws no pictures here
        cache.bitmap_player_hp_bar_empty = nullptr;
        bar_ = ItemInfoPanel::GetArmorBar();
    }

    void TearDown() override {
        GloomkinResourceCache& cache = GloomkinGame::Instance().resources;
        cache.bitmap_light_blob = saved_[0];
        cache.bitmap_unknown_trinket = saved_[1];
        cache.bitmap_perk_border = saved_[2];
        cache.bitmap_empty_slot_torso = saved_[3];
        cache.bitmap_player_hp_bar_full = saved_[4];
        cache.bitmap_player_hp_bar_empty = saved_[5];
        cache.bitmap_circle_perk_overlay = saved_[6];
        ItemInfoPanel::GetArmorBar() = bar_;
        for (GXItem* item : items_) delete item;
        Log().clear();
        ItemsTest::TearDown();
    }

    // Affix types A (torso), CHARM (trinket, forced epic) and item types: a cap with armour 10,
    // a plain hat, a trinket and weapons with the damage lists.
    void Content() {
        AffixFile({{"A", "slot=\"TORSO\" name=\"Tough\" description=\"More armour\""},
                   {"CHARM", "slot=\"TRINKET\" name=\"Lucky charm\" description=\"Luck 50%% up\" "
                             "force_rarity=\"RARITY_EPIC\""}});
        ItemFile({{"CAP", "slot=\"HEAD\" base_armor=\"10\" description=\"A cap\"", ""},
                  {"HAT", "slot=\"HEAD\" description=\"A hat\"", ""},
                  {"RING", "slot=\"TRINKET\" description=\"A ring\"", ""},
                  {"RANGE", "slot=\"WEAPON\"", Melee("10,20")},
                  {"EQUAL", "slot=\"WEAPON\"", Melee("15,15")},
                  {"SINGLE", "slot=\"WEAPON\"", Melee("7")}});
    }

    static std::string Melee(const std::string& damages) {
        std::string animations = "a";
        for (char c : damages) animations += c == ',' ? ",a" : "";
        return "<node id=\"func_1\" func=\"MELEE_COMBO\" animations=\"" + animations + "\" damages=\"" + damages +
               "\"/>";
    }

    GXItem* Item(const char* type, int affixes = 0, const char* affix_type = "A") {
        GXItem* item = ItemDatabase::Instance().CreateItem(type, 1, 1);
        EXPECT_NE(item, nullptr) << type;
        for (int i = 0; item && i < affixes; i++) item->AddAffix(ItemDatabase::Instance().CreateAffix(affix_type, 1, 1));
        if (item) items_.push_back(item);
        return item;
    }

    static std::vector<Drawn> Texts() {
        std::vector<Drawn> texts;
        for (const Drawn& d : Log()) {
            if (!d.bitmap) texts.push_back(d);
        }
        return texts;
    }

    static std::vector<Drawn> Pictures(const dr_bitmap_t* bitmap) {
        std::vector<Drawn> found;
        for (const Drawn& d : Log()) {
            if (d.bitmap == bitmap) found.push_back(d);
        }
        return found;
    }

    dr_bitmap_t glow_{}, placeholder_{}, frame_{}, torso_{}, ring_{};
    std::vector<dr_bitmap_t*> saved_;
    std::vector<GXItem*> items_;
    BarSolid bar_;
    ItemPreview preview_;
};

TEST_F(ItemInfoPanelTest, TitlesBeginWithTheItemColourRunAtTheCardAlpha) {
    Content();
    const struct {
        const char* type;
        int affixes;
        float alpha;
        const char* run;
    } rows[] = {{"HAT", 0, 1.0f, "|#ffffffff|"}, {"HAT", 1, 1.0f, "|#19ff33ff|"}, {"HAT", 2, 1.0f, "|#4c4cffff|"},
                {"HAT", 3, 1.0f, "|#ffff19ff|"}, {"HAT", 4, 1.0f, "|#ffff19ff|"}, {"HAT", 2, 0.5f, "|#4c4cff7f|"},
                {"RING", 0, 1.0f, "|#ef6633ff|"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.affixes) + " " + std::to_string(row.alpha));
        const std::string title = ItemInfoPanel::BuildTitleLine(Item(row.type, row.affixes), row.alpha).c_str();
        EXPECT_EQ(title.substr(0, 11), row.run);
        EXPECT_EQ(title.substr(title.size() - 9), "|#FFFFFF|");
    }
}

TEST_F(ItemInfoPanelTest, DamageShowsAsARangeASingleValueOrNothing) {
    Content();
    const struct {
        const char* type;
        const char* ending;
    } rows[] = {{"RANGE", "|#FFFFFF| (|img src='ui/gfx/sword.png' scale=0.7|10-20)"},
                {"EQUAL", "|#FFFFFF| (|img src='ui/gfx/sword.png' scale=0.7|15)"},
                {"SINGLE", "|#FFFFFF| (|img src='ui/gfx/sword.png' scale=0.7|7)"},
                {"HAT", "|#FFFFFF|"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const std::string title = ItemInfoPanel::BuildTitleLine(Item(row.type), 1.0f).c_str();
        const std::string ending = row.ending;
        ASSERT_GE(title.size(), ending.size()) << title;
        EXPECT_EQ(title.substr(title.size() - ending.size()), ending);
    }
}

TEST_F(ItemInfoPanelTest, FittingStopsAtTheFirstFactorWhoseHeightFits) {
    const std::string text(600, 'x');  // 4800 px wide at scale 1: many lines at the first factor
    const struct {
        float s;
        float limit;
    } rows[] = {{1.0f, 60.0f}, {2.0f, 60.0f}, {0.5f, 30.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.s);
        const float f = ItemInfoPanel::FitText(text.c_str(), 0, 220.0f, 0.7f, row.limit, row.s);
        EXPECT_TRUE(Near(Text().scale, f * row.s));
        EXPECT_TRUE(Near(Text().wrap, 220.0f * row.s));
        EXPECT_EQ(Text().align, 0);
        EXPECT_LE(HeightOf(text), row.limit * row.s);
        Text().scale = (f + 0.01f) * row.s;
        EXPECT_GT(HeightOf(text), row.limit * row.s) << "a larger factor fits too: " << f;
    }
}

TEST_F(ItemInfoPanelTest, ACardScaledToNothingAndAnUnfittableTextEndTheSearch) {
    Text().transforms = 0;
    EXPECT_TRUE(Near(ItemInfoPanel::FitText("some text", 0, 220.0f, 0.7f, 60.0f, 0.0f), 0.7f));
    EXPECT_EQ(Text().transforms, 1);
    EXPECT_TRUE(Near(Text().scale, 0.0f));

    // No height is ever 0 or less: the search ends at the smallest factor.
    Text().transforms = 0;
    EXPECT_TRUE(Near(ItemInfoPanel::FitText("some text", 0, 220.0f, 0.7f, 0.0f, 1.0f), ItemInfoPanel::kSmallestFactor));
    EXPECT_EQ(Text().transforms, 70);

    // Whole cards at scale 0 are drawn and return.
    Content();
    ItemInfoPanel::DrawItemCardAt(&preview_, Item("CAP", 2), 100.0f, 100.0f, 0.0f, 1.0f);
    ItemInfoPanel::DrawEmptySlotCardAt(ITEM_SLOT_HEAD, 100.0f, 100.0f, 0.0f, 1.0f);
    EXPECT_EQ(Texts().size(), 5u);
}

TEST_F(ItemInfoPanelTest, TheArmourBarShowsTheClampedArmourAndMovesTheLayout) {
    Content();
    const float x = 400.0f, y = 300.0f, s = 2.0f;
    const struct {
        const char* type;
        float armor;
        bool bar;
        float shown;
    } rows[] = {{"CAP", 4.0f, true, 4.0f}, {"CAP", 25.0f, true, 10.0f}, {"CAP", -3.0f, true, 0.0f},
                {"HAT", 0.0f, false, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.armor));
        Log().clear();
        BarSolid& bar = ItemInfoPanel::GetArmorBar();
        bar.maximum = -1.0f;  // untouched without armour
        GXItem* item = Item(row.type, 1);
        item->armor = row.armor;
        ItemInfoPanel::DrawItemCardAt(&preview_, item, x, y, s, 1.0f);

        const std::vector<Drawn> glow = Pictures(&glow_);
        const std::vector<Drawn> texts = Texts();
        ASSERT_EQ(glow.size(), 1u);
        ASSERT_EQ(texts.size(), 3u);  // title, description, affix lines
        const Drawn& affixes = texts[2];
        EXPECT_EQ(affixes.text, "* More armour");
        Text().scale = affixes.scale;
        const float base = y - 0.55f * HeightOf(affixes.text);
        EXPECT_TRUE(Near(glow[0].x, x - 110.0f * s));
        EXPECT_TRUE(Near(glow[0].y, row.bar ? base - 5.0f * s : base)) << glow[0].y;
        EXPECT_TRUE(Near(affixes.x, x - 145.0f * s));
        EXPECT_TRUE(Near(affixes.y, glow[0].y + (row.bar ? 52.0f : 45.0f) * s)) << affixes.y;
        // The glow in the item's colour (one affix: green), the texts in white.
        EXPECT_TRUE(Near(glow[0].color.g, 1.0f) && Near(glow[0].color.r, 0.1f));
        for (const Drawn& text : texts) EXPECT_TRUE(Near(text.color.r, 1.0f) && Near(text.color.b, 1.0f));
        // Left behind: white at the card's alpha.
        const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
        EXPECT_TRUE(Near(state->color.r, 1.0f) && Near(state->color.g, 1.0f) && Near(state->color.b, 1.0f));
        if (row.bar) {
            EXPECT_EQ(bar.maximum, 10.0f);
            EXPECT_EQ(bar.displayed, row.shown);
            EXPECT_EQ(bar.target, row.shown);
            EXPECT_TRUE(Near(bar.scale, 0.6f * s));
            EXPECT_EQ(bar.width, 100.0f);
        } else {
            EXPECT_EQ(bar.maximum, -1.0f);
        }
    }
}

TEST_F(ItemInfoPanelTest, ATrinketWithAnAffixIsDrawnAsItsPerkCard) {
    Content();
    UIComp card;
    card.final_scale = 1.0f;
    card.width = card.height = 0.0f;
    Log().clear();
    ItemInfoPanel::DrawItemCard(&preview_, Item("RING", 1, "CHARM"), &card);
    std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Lucky charm");
    EXPECT_EQ(texts[1].text, "Luck 50% up");  // the format pair drawn as one sign
    // The trinket colour for the name, the frame at the card's left.
    EXPECT_TRUE(Near(texts[0].color.r, 0.94f) && Near(texts[0].color.g, 0.4f));
    EXPECT_EQ(Pictures(&frame_).size(), 2u);
    EXPECT_EQ(Pictures(&glow_).size(), 0u);

    // Without an affix the trinket has an item card in the trinket colour.
    Log().clear();
    ItemInfoPanel::DrawItemCard(&preview_, Item("RING"), &card);
    texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text.substr(0, 11), "|#ef6633ff|");
    EXPECT_EQ(Pictures(&glow_).size(), 1u);
}

TEST_F(ItemInfoPanelTest, PerkNamesShrinkToTheirWidthAndStayAtMostAtTheirLargestSize) {
    const float s = 1.5f;
    const struct {
        const char* name;
        float scale;
    } rows[] = {{"Short", 1.1f * s}, {"A name far too long to stand on one card", 228.0f * s / (8.0f * 40.0f)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AffixFile({{"P", std::string("slot=\"GLOBAL\" name=\"") + row.name + "\" description=\"d\""}});
        UIComp card;
        card.final_scale = s;
        card.width = card.height = 0.0f;
        Log().clear();
        ItemInfoPanel::DrawPerkCardForType(ItemDatabase::Instance().GetAffixType("P"), &card);
        const std::vector<Drawn> texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, row.name);
        EXPECT_TRUE(Near(texts[0].scale, row.scale)) << texts[0].scale;
        ItemDatabase::Instance().Free();
    }
}

TEST_F(ItemInfoPanelTest, EmptySlotsShowGreyTextsAndTheirPicture) {
    const float x = 200.0f, y = 100.0f, s = 1.0f;
    ItemInfoPanel::DrawEmptySlotCardAt(ITEM_SLOT_WEAPON, x, y, s, 0.5f);
    EXPECT_EQ(Pictures(&torso_).size(), 0u);
    std::vector<Drawn> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    for (const Drawn& text : texts) {
        EXPECT_TRUE(Near(text.color.r, 0.5f) && Near(text.color.g, 0.5f) && Near(text.color.b, 0.5f));
        EXPECT_TRUE(Near(text.color.a, 0.5f));
        EXPECT_TRUE(Near(text.x, x - 60.0f * s));
    }
    EXPECT_TRUE(Near(texts[1].y, texts[0].y + 20.0f * s));

    Log().clear();
    ItemInfoPanel::DrawEmptySlotCardAt(ITEM_SLOT_TORSO, x, y, s, 1.0f);
    const std::vector<Drawn> torso = Pictures(&torso_);
    ASSERT_EQ(torso.size(), 1u);
    EXPECT_TRUE(Near(torso[0].x, x - 110.0f * s) && Near(torso[0].y, y));
}

TEST_F(ItemInfoPanelTest, FramedIconsTakeTheRarityOrTrinketColourAndLeaveTheBlendAdditive) {
    AffixFile({{"CHARM", "slot=\"TRINKET\" name=\"n\""}});
    const AffixType* trinket = ItemDatabase::Instance().GetAffixType("CHARM");
    const struct {
        const AffixType* type;
        int32_t rarity;
        float r, g, b;
        const dr_bitmap_t* picture;
    } rows[] = {{nullptr, 0, 1, 1, 1, &placeholder_}, {nullptr, 1, 1, 1, 1, &placeholder_},
                {nullptr, 5, 1, 1, 1, &placeholder_}, {nullptr, 2, 0.1f, 1.0f, 0.2f, &placeholder_},
                {trinket, 2, 0.94f, 0.4f, 0.2f, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rarity);
        Log().clear();
        ItemInfoPanel::DrawPerkIcon(row.type, row.rarity, 10.0f, 20.0f, 0.5f);
        if (row.picture) {
            const std::vector<Drawn> icon = Pictures(row.picture);
            ASSERT_EQ(icon.size(), 1u);
            EXPECT_TRUE(Near(icon[0].color.r, 1.0f) && Near(icon[0].color.b, 1.0f));
            EXPECT_EQ(icon[0].blend, 1);
        }
        const std::vector<Drawn> frames = Pictures(&frame_);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].blend, 1);
        EXPECT_EQ(frames[1].blend, 2);
        for (const Drawn& f : frames) {
            EXPECT_TRUE(Near(f.color.r, row.r) && Near(f.color.g, row.g) && Near(f.color.b, row.b));
            EXPECT_TRUE(Near(f.x, 10.0f) && Near(f.y, 20.0f) && Near(f.scale, 0.5f));
        }
        const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
        EXPECT_EQ(state->blend, 2);
        EXPECT_TRUE(Near(state->color.r, 1.0f) && Near(state->color.g, 1.0f) && Near(state->color.b, 1.0f));
    }
}

TEST_F(ItemInfoPanelTest, CircularIconsDrawTheIconUnderARingFourTimesTheirScale) {
    AffixType* type = const_cast<AffixType*>(Affix("slot=\"GLOBAL\" name=\"n\""));
    dr_bitmap_t icon{};
    dr_bitmap_t* saved_icon = type->icon;
    type->icon = &icon;
    ItemInfoPanel::DrawCirclePerkIcon(type, 4, 30.0f, 40.0f, 0.5f);
    type->icon = saved_icon;

    const std::vector<Drawn> drawn = Pictures(&icon);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(Near(drawn[0].scale, 0.5f) && Near(drawn[0].color.b, 1.0f));
    EXPECT_EQ(drawn[0].blend, 1);
    const std::vector<Drawn> rings = Pictures(&ring_);
    ASSERT_EQ(rings.size(), 2u);
    for (const Drawn& ring : rings) {
        EXPECT_TRUE(Near(ring.scale, 2.0f) && Near(ring.x, 30.0f) && Near(ring.y, 40.0f));
        EXPECT_TRUE(Near(ring.color.r, 1.0f) && Near(ring.color.g, 1.0f) && Near(ring.color.b, 0.1f));  // legendary
    }
    EXPECT_EQ(rings[0].blend, 1);
    EXPECT_EQ(rings[1].blend, 2);
    EXPECT_EQ(DRI_GetRecordingGraphicsState()->blend, 2);
}

TEST_F(ItemInfoPanelTest, TheHudsPerkRowDrawsFramedIconsOnceTheScreensInstalledThem) {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    const GloomkinGameServices saved = services;
    InstallItemGameServices(&services);
    AffixFile({{"P", "slot=\"GLOBAL\" name=\"n\""}});
    GXItemAffix* perk = ItemDatabase::Instance().CreateAffix("P", 1, 3);
    ASSERT_NE(perk, nullptr);

    services.draw_perk_icon(perk, 5.0f, 6.0f, 0.25f, 1.0f);
    EXPECT_EQ(Pictures(&frame_).size(), 0u);
    ItemInfoPanel::InstallGameDrawing();
    services.draw_perk_icon(perk, 5.0f, 6.0f, 0.25f, 0.5f);
    const std::vector<Drawn> frames = Pictures(&frame_);
    ItemInfoPanel::RemoveGameDrawing();
    RemoveItemGameServices(&services);
    services = saved;
    delete perk;

    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(Near(frames[0].color.b, 1.0f) && Near(frames[0].color.r, 0.3f));  // epic
    EXPECT_TRUE(Near(frames[0].color.a, 0.5f));
    EXPECT_TRUE(Near(frames[0].x, 5.0f) && Near(frames[0].scale, 0.25f));
}

}  // namespace item_info_panel_test
