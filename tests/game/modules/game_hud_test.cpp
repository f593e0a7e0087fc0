// The in-game HUD: the players' ground marks (bases, dash pips, the birth fade), the hold pie,
// and the stage screen's counters as the recording graphics sees them drawn.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/quad_batcher.h"
#include "framework/screens/localization_manager.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/game_hud.h"
#include "tests/framework/ui/ui_test_services.h"

namespace game_hud_test {

constexpr float kPi = 3.14159265358979f;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

struct DrawnBitmap {
    const dr_bitmap_t* bitmap;
    float x, y, angle, scale;
};
std::vector<DrawnBitmap> g_bitmaps;
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    g_bitmaps.push_back({bitmap, *x, *y, *angle, *scale});
}
std::vector<std::vector<dr_batch_vertex_t>> g_quads;
void DrawBitmapQuad(dr_bitmap_t*, const dr_batch_vertex_t* quad) { g_quads.emplace_back(quad, quad + 4); }

// The texts drawn since the recording was reset, in order.
std::vector<std::string> DrawnTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (std::string(call->name) == "DrawText") texts.push_back(call->text);
    }
    return texts;
}

dr_bitmap_t MakeBitmap(int32_t width, int32_t height) {
    dr_bitmap_t bitmap = {};
    bitmap.width = width;
    bitmap.height = height;
    return bitmap;
}

// The centre of a queued quad.
float QuadCentreX(const BatchedQuad& quad) {
    float x = 0.0f;
    for (const QuadVertex& vertex : quad.vertices) x += vertex.x / 4.0f;
    return x;
}

class GameHudTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(PROLOG "<root><array id=\"COMPONENTS\"></array></root>");
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        services_.graphics->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        ui_test::UIServices::Files()["localization-mappings.xml"] =
            PROLOG "<root><array id=\"TEXTS\"><node id=\"LEVEL_NUM_OF_TOTAL\" text=\"Level %d / %d\"/>"
                   "<node id=\"CRYSTAL_HEAL\" text=\"Pay %d to heal %d\"/></array></root>";
        ui_test::UIServices::Files()["localizations/en/language.xml"] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"STRINGS\"></array></root>";
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        g_bitmaps.clear();
        g_quads.clear();
        hud_.dash_charge = &charge_;
        hud_.dash_charge_empty = &charge_empty_;
        hud_.coloured_base = &base_;
        hud_.key_ring = &ring_;
        DRI_ResetRecordingGraphics();
    }
    void TearDown() override {
        LocalizationManager::Instance().Shutdown();
        DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        services_.Stop();
        g_bitmaps.clear();
        g_quads.clear();
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    dr_bitmap_t charge_ = MakeBitmap(16, 16);
    dr_bitmap_t charge_empty_ = MakeBitmap(16, 16);
    dr_bitmap_t base_ = MakeBitmap(64, 64);
    dr_bitmap_t ring_ = MakeBitmap(32, 32);
    GameHud hud_;
};

TEST(GameHudFormat, CoinsShowWholeBelowAMillionAndInMillionsFromIt) {
    const struct {
        int64_t coins;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {999999, "999999"},
        {1000000, "1.00M"},
        {1234567, "1.23M"},
    };
    for (const auto& c : cases) {
        const std::string expected = std::string("|#ffff00|") + c.shown + "|#ffffff||img src='ui/gfx/coin.png' scale=0.4|";
        EXPECT_EQ(std::string(GameHud::FormatCoins(c.coins).c_str()), expected) << c.coins;
    }
}

TEST(GameHudMarks, BirthHidesTheMarksForItsFirstNinetyPercentThenFadesThemIn) {
    const struct {
        float birth, teleport, fade;
    } cases[] = {
        {-1.0f, -1.0f, 1.0f},  // neither plays
        {0.0f, -1.0f, 0.0f},  {0.5f, -1.0f, 0.0f}, {0.89f, -1.0f, 0.0f},
        {0.95f, -1.0f, 0.5f},  // half alpha at 95 %
        {1.0f, -1.0f, 1.0f},
        {-1.0f, 0.1f, 0.5f},   // teleporting away fades out over a fifth of a second
        {-1.0f, 0.3f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GameHud::GetBirthFade(c.birth, c.teleport), c.fade, 1e-5f) << c.birth << " " << c.teleport;
    }
}

TEST(GameHudMarks, DashPipsSpanTheRowAndALonePipSitsUnderThePlayer) {
    const struct {
        int32_t count;
        std::vector<float> xs;  // relative to the player's x
    } cases[] = {
        {1, {0.0f}},
        {2, {-7.0f, 7.0f}},
        {3, {-9.5f, 0.0f, 9.5f}},
    };
    for (const auto& c : cases) {
        for (int32_t pip = 1; pip <= c.count; pip++) {
            const float x = GameHud::GetDashPipX(pip, c.count, 100.0f);
            EXPECT_TRUE(std::isfinite(x)) << c.count;
            EXPECT_FLOAT_EQ(x, 100.0f + c.xs[pip - 1]) << c.count << " pip " << pip;
        }
    }
}

TEST_F(GameHudTest, OnlyCoopOutsideTheHubGetsBasesInSlotColoursAndPipsShowTheReadyCharges) {
    const struct {
        int32_t players;
        bool hub;
        float fade;
        int32_t bases, ready_pips, empty_pips;
    } cases[] = {
        {1, false, 1.0f, 0, 2, 1},  // one player has no base
        {2, false, 1.0f, 1, 2, 1},
        {2, true, 1.0f, 0, 2, 1},
        {2, false, 0.0f, 0, 0, 0},  // early in the birth nothing is queued
    };
    for (const auto& c : cases) {
        QuadBatcher batch;
        GameHud::PlayerMark mark;
        mark.x = 50.0f, mark.y = 80.0f;
        mark.colour[0] = 0.0f, mark.colour[1] = 1.0f, mark.colour[2] = 0.0f;
        mark.fade = c.fade;
        mark.charges = 3, mark.available = 2;
        mark.base = GameHud::ShowsPlayerBases(c.players, c.hub);
        hud_.QueuePlayerMarks(&batch, mark);
        EXPECT_EQ(batch.GetBatch(&base_, BLEND_NORMAL)->quads.Count(), c.bases) << c.players << c.hub;
        EXPECT_EQ(batch.GetBatch(&charge_, BLEND_NORMAL)->quads.Count(), c.ready_pips) << c.players << c.hub;
        EXPECT_EQ(batch.GetBatch(&charge_empty_, BLEND_NORMAL)->quads.Count(), c.empty_pips) << c.players << c.hub;
        if (c.bases == 1) {
            // Green at 0.95 of the fade.
            EXPECT_EQ(batch.GetBatch(&base_, BLEND_NORMAL)->quads[0].vertices[0].color, PackQuadColor(0, 1, 0, 0.95f));
        }
    }
}

TEST_F(GameHudTest, ALoneDashChargeIsQueuedUnderThePlayer) {
    QuadBatcher batch;
    GameHud::PlayerMark mark;
    mark.x = 50.0f, mark.y = 80.0f, mark.charges = 1, mark.available = 1;
    hud_.QueuePlayerMarks(&batch, mark);
    ASSERT_EQ(batch.GetQuadCount(), 1);
    EXPECT_NEAR(QuadCentreX(batch.GetBatch(&charge_, BLEND_NORMAL)->quads[0]), 50.0f, 1e-3f);
}

TEST(GameHudPie, ATwoSecondHoldFillsFromTwelveOClockClockwiseAndItsBubbleGrowsInAThirdOfASecond) {
    const struct {
        float elapsed, end, bubble;
    } cases[] = {
        {0.0f, -kPi / 2.0f, 0.0f},
        {1.0f / 6.0f, -kPi / 2.0f + kPi / 6.0f, 0.5f},
        {1.0f, kPi / 2.0f, 1.0f},
        {2.0f, 1.5f * kPi, 1.0f},  // full after 2 s
        {3.0f, 1.5f * kPi, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GameHud::GetHoldPieEnd(c.elapsed, 2.0f), c.end, 1e-5f) << c.elapsed;
        EXPECT_NEAR(GameHud::GetHoldBubbleGrowth(c.elapsed), c.bubble, 1e-5f) << c.elapsed;
    }
    EXPECT_NEAR(GameHud::GetHoldPieEnd(0.5f, 0.0f), 1.5f * kPi, 1e-5f);  // no duration: full
}

TEST_F(GameHudTest, APieIsDrawnAsSegmentsFromTheCentreStartingAtTwelveOClock) {
    dr_bitmap_t bubble = MakeBitmap(64, 64);
    const float end = GameHud::GetHoldPieEnd(1.0f, 2.0f);
    hud_.DrawPie(&bubble, nullptr, 100.0f, 200.0f, 1.0f, 0.5f, -kPi / 2.0f, end);
    ASSERT_EQ(static_cast<int32_t>(g_quads.size()), GameHud::GetPieSegments(32.0f, 32.0f, -kPi / 2.0f, end));
    const dr_batch_vertex_t first = g_quads.front()[0];
    EXPECT_NEAR(first.x, 100.0f, 1e-3f);
    EXPECT_NEAR(first.y, 200.0f - 32.0f, 1e-3f);
    EXPECT_NEAR(first.v, 0.0f, 1e-5f);
    const dr_batch_vertex_t last_rim = g_quads.back()[1];
    EXPECT_NEAR(last_rim.y, 200.0f + 32.0f, 1e-3f);  // half the circle: 6 o'clock
    for (const auto& quad : g_quads) {
        EXPECT_EQ(quad[2].x, 100.0f);
        EXPECT_EQ(quad[2].u, 0.5f);
        EXPECT_EQ(quad[0].color, PackQuadColor(1, 1, 1, 0.5f));
    }
}

TEST_F(GameHudTest, AHoldOfTwoSecondsShowsItsBubbleAndAPieHalfWayAfterOneSecond) {
    dr_bitmap_t bubble = MakeBitmap(64, 64);
    hud_.DrawHoldProgress(&bubble, 10.0f, 20.0f, 1.0f, 1.0f, 0.0f, 2.0f);
    EXPECT_TRUE(g_bitmaps.empty() && g_quads.empty());  // nothing before the hold has run
    hud_.DrawHoldProgress(&bubble, 10.0f, 20.0f, 1.0f, 1.0f, 1.0f, 2.0f);
    ASSERT_EQ(g_bitmaps.size(), 1u);
    EXPECT_NEAR(g_bitmaps[0].scale, 1.0f, 1e-5f);  // fully grown
    ASSERT_FALSE(g_quads.empty());
    EXPECT_NEAR(g_quads.back()[1].x, 10.0f, 1e-3f);  // the pie has reached 6 o'clock
    EXPECT_NEAR(g_quads.back()[1].y, 20.0f + 32.0f, 1e-3f);
}

TEST_F(GameHudTest, TheHealPurchaseLineIsTheLocalisedPriceAndAmount) {
    EXPECT_STREQ(GameHud::FormatHealPurchase(3, 25).c_str(), "Pay 3 to heal 25");
    EXPECT_STREQ(GameHud::CompleteSecondLine(nullptr, nullptr, "buy_heal", "as it stands").c_str(), "as it stands");
}

TEST_F(GameHudTest, CountersDrawTheirTextsAtTheirPlaces) {
    UIComp comp;
    comp.width = 120.0f, comp.scale = 1.0f, comp.ui_scale_modifier = 1.0f;
    hud_.DrawCoins(&comp, 1234567);
    hud_.DrawBloodstones(&comp, 42);
    const std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "|#ffff00|1.23M|#ffffff||img src='ui/gfx/coin.png' scale=0.4|");
    EXPECT_EQ(texts[1], "42");
    EXPECT_EQ(comp.ui_scale_modifier, 0.0f);
}

TEST_F(GameHudTest, LevelInfoShowsTheLevelOfTheRunOnlyWhileAQuestRuns) {
    UIComp comp;
    comp.width = 64.0f, comp.height = 32.0f;
    hud_.DrawLevelInfo(&comp, 0, 0, 75.0f);
    EXPECT_TRUE(DrawnTexts().empty());
    hud_.DrawLevelInfo(&comp, 2, 5, 75.0f);
    const std::vector<std::string> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Level 3 / 5");
    EXPECT_NE(texts[1].find("15"), std::string::npos) << texts[1];  // 1:15 of run time
}

TEST_F(GameHudTest, KeysCircleTheRingAndNoKeysDrawNothing) {
    dr_bitmap_t key_a = MakeBitmap(8, 8), key_b = MakeBitmap(8, 8);
    dr_bitmap_t* keys[] = {&key_a, &key_b};
    hud_.DrawKeys(1.0f, keys, 0);
    EXPECT_TRUE(g_bitmaps.empty());
    hud_.DrawKeys(0.5f, keys, 2);
    ASSERT_EQ(g_bitmaps.size(), 3u);
    EXPECT_EQ(g_bitmaps[0].bitmap, &ring_);
    for (int i = 0; i < 2; i++) {
        const float theta = 2.0f - 0.33f * static_cast<float>(i);
        EXPECT_EQ(g_bitmaps[i + 1].bitmap, keys[i]);
        EXPECT_NEAR(g_bitmaps[i + 1].x, 20.0f * cosf(theta), 1e-4f);
        EXPECT_NEAR(g_bitmaps[i + 1].y, 20.0f * sinf(theta), 1e-4f);
        EXPECT_NEAR(g_bitmaps[i + 1].angle, 0.4f - 0.33f * static_cast<float>(i), 1e-5f);
        EXPECT_FLOAT_EQ(g_bitmaps[i + 1].scale, 0.7f);
    }
    EXPECT_FLOAT_EQ(DRI_GetRecordingGraphicsState()->color.a, 0.5f);
}

}  // namespace game_hud_test
