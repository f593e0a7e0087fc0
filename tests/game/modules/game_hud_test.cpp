// The in-game HUD: the ground marks (players' bases, dash pips and birth fade, thrown skulls'
// markers, glows), its sprite batch across level changes, the hold pie, and the stage screen's
// counters as the recording graphics sees them drawn.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/render/quad_batcher.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp.h"
#include "game/modules/game_hud.h"
#include "game/modules/gloomkin_game.h"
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
        EXPECT_EQ(batch.GetBatch(&base_, BLEND_ADDITIVE)->quads.Count(), c.bases) << c.players << c.hub;
        EXPECT_EQ(batch.GetBatch(&charge_, BLEND_ADDITIVE)->quads.Count(), c.ready_pips) << c.players << c.hub;
        EXPECT_EQ(batch.GetBatch(&charge_empty_, BLEND_ADDITIVE)->quads.Count(), c.empty_pips) << c.players << c.hub;
        if (c.bases == 1) {
            // Green at 0.95 of the fade.
            EXPECT_EQ(batch.GetBatch(&base_, BLEND_ADDITIVE)->quads[0].vertices[0].color, PackQuadColor(0, 1, 0, 0.95f));
        }
    }
}

TEST_F(GameHudTest, ALoneDashChargeIsQueuedUnderThePlayer) {
    QuadBatcher batch;
    GameHud::PlayerMark mark;
    mark.x = 50.0f, mark.y = 80.0f, mark.charges = 1, mark.available = 1;
    hud_.QueuePlayerMarks(&batch, mark);
    ASSERT_EQ(batch.GetQuadCount(), 1);
    EXPECT_NEAR(QuadCentreX(batch.GetBatch(&charge_, BLEND_ADDITIVE)->quads[0]), 50.0f, 1e-3f);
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

TEST(GameHudGround, AGlowNeedsGroundAPositiveScaleAndAPositiveAlphaCappedAtOne) {
    const float quarter_ms = kPi / 2.0f / 0.005f;  // the pulse at its top (r = 0)
    const struct {
        const char* name;
        float actor_z, ground_z, r, ms;
        bool drawn;
        float scale, alpha, angle;
    } cases[] = {
        {"no ground under it", 0.0f, 10000.0f, 0.0f, 0.0f, false, 0, 0, 0},
        {"ground above 0", 0.0f, 5.0f, 0.0f, 0.0f, false, 0, 0, 0},
        {"on the ground", 0.0f, 0.0f, 0.0f, 0.0f, true, 1.2f, 0.7f, 0.0f},
        {"on the ground at the pulse's top", 0.0f, 0.0f, 0.0f, quarter_ms, true, 1.2f, 0.9f,
         -quarter_ms * 0.001f},
        {"turned by its random value", -50.0f, -50.0f, 0.5f, 1000.0f, true, 1.2f,
         0.7f + 0.2f * sinf(1.5f + 5.0f), 0.5f},
        {"sunk 61 below: no size left", 61.0f, 0.0f, 0.0f, 0.0f, false, 0, 0, 0},
        {"sunk 100 below", 100.0f, 0.0f, 0.0f, 0.0f, false, 0, 0, 0},
        {"100 above at the pulse's top", -100.0f, 0.0f, 0.0f, quarter_ms, true, 3.2f, 0.2f,
         -quarter_ms * 0.001f},
        {"100 above at the pulse's bottom", -100.0f, 0.0f, 0.0f, 3.0f * quarter_ms, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        GameHud::GroundGlow glow;
        ASSERT_EQ(GameHud::GetGroundGlow(c.actor_z, c.ground_z, c.r, c.ms, &glow), c.drawn) << c.name;
        if (!c.drawn) continue;
        EXPECT_NEAR(glow.scale, c.scale, 1e-4f) << c.name;
        EXPECT_NEAR(glow.alpha, c.alpha, 1e-4f) << c.name;
        EXPECT_LE(glow.alpha, 1.0f) << c.name;
        EXPECT_NEAR(glow.angle, c.angle, 1e-4f) << c.name;
    }
}

// A stage with a game core whose HUD queues into the stage renderer's ground-level batch.
class GameHudGroundTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        game_.hud.coloured_base = &base_;
        game_.hud.dash_charge = &charge_;
        game_.hud.dash_charge_empty = &charge_;
        g_skull = {};
        g_inactive = false;
    }
    void TearDown() override {
        DamagerThingManager::Clear();
        for (SOActor* actor : actors_) {
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        stage_.Free();
        DRI_Program = saved_program_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }
    // A living actor of the game kind at (x, y).
    SOActor* Actor(int32_t kind, float x, float y) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x, info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.hit_points = 10.0f;
        actors_.push_back(actor);
        return actor;
    }
    // The ground-level batch's quads of the bitmap, after the frame's ground marks.
    const Array<BatchedQuad>& Drawn(dr_bitmap_t* bitmap) {
        return stage_.renderer->GetQuadBatcherForLayer(0.0f)->GetBatch(bitmap, BLEND_ADDITIVE)->quads;
    }
    void DrawFrame() {
        for (QuadBatcher& batcher : stage_.renderer->quad_batchers) batcher.Reset();
        game_.hud.DrawGroundMarks(stage_.renderer, &stage_);
    }

    // What the skull-marker slot answers.
    struct SkullAnswer {
        bool active;
        SOActor* owner;
        float value;
    };
    static SkullAnswer g_skull;
    static bool GetSkullMarker(SOActor*, SOActor** owner, float* value) {
        *owner = g_skull.owner, *value = g_skull.value;
        return g_skull.active;
    }
    static bool g_inactive;
    static bool GetFlags(SOActor*, PlayerAIFlags* flags) {
        flags->inactive = g_inactive;
        return true;
    }
    static bool GetDashCharges(SOActor*, int32_t* count, int32_t* available) {
        *count = 3, *available = 3;
        return true;
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    StageObjectAllocator allocator_;
    Stage stage_;
    std::vector<SOActor*> actors_;
    GloomkinGame game_;
    dr_bitmap_t base_ = MakeBitmap(64, 64);
    dr_bitmap_t charge_ = MakeBitmap(16, 16);
};
GameHudGroundTest::SkullAnswer GameHudGroundTest::g_skull;
bool GameHudGroundTest::g_inactive = false;

TEST_F(GameHudGroundTest, ARestingSkullShowsItsLivingOwnersMarkerAtItsValue) {
    game_.services.get_skull_marker = GetSkullMarker;
    SOActor* owner = Actor(ACTOR_KIND_UNIT, 0.0f, 0.0f);
    Actor(ACTOR_KIND_THROWN_SKULL, 200.0f, 100.0f);
    game_.hud.clock = 0.3f;
    const struct {
        const char* name;
        bool active;
        float owner_hit_points;
        int32_t markers;
    } cases[] = {
        {"resting, owner living", true, 10.0f, 1},
        {"not resting", false, 10.0f, 0},
        {"owner dead", true, 0.0f, 0},
    };
    for (const auto& c : cases) {
        owner->attributes.hit_points = c.owner_hit_points;
        g_skull = {c.active, owner, 0.5f};
        DrawFrame();
        ASSERT_EQ(Drawn(&base_).Count(), c.markers) << c.name;
        if (c.markers == 0) continue;
        const BatchedQuad& marker = Drawn(&base_)[0];
        EXPECT_NEAR(QuadCentreX(marker), 200.0f, 1e-3f) << c.name;
        // Red without player data, at 0.8 of the value; the pulse's size.
        EXPECT_EQ(marker.vertices[0].color, PackQuadColor(1, 0, 0, 0.4f)) << c.name;
        EXPECT_NEAR(marker.vertices[1].x - marker.vertices[0].x, 64.0f * GameHud::GetSkullMarkerScale(0.3f), 1e-3f);
    }
    EXPECT_NEAR(GameHud::GetSkullMarkerScale(0.3f), 0.5f + 0.1f * sinf(2.1f), 1e-6f);
}

TEST_F(GameHudGroundTest, AnInactivePlayerGetsNoMarks) {
    game_.services.get_player_ai_flags = GetFlags;
    game_.services.get_dash_charges = GetDashCharges;
    Actor(ACTOR_KIND_PLAYER, 100.0f, 100.0f);
    for (const bool inactive : {false, true}) {
        g_inactive = inactive;
        DrawFrame();
        EXPECT_EQ(Drawn(&charge_).Count(), inactive ? 0 : 3) << inactive;
    }
}

TEST_F(GameHudGroundTest, AGroundGlowActorGetsItsTypesGlowOverGround) {
    GroundTileType floor;
    stage_.GetCellByCoordinates(150.0f, 150.0f)->tile_type = &floor;
    dr_bitmap_t glow_bitmap = MakeBitmap(32, 32);
    ActorType type("actors/glowing.xml");
    type.custom_key_values.SetKeyValueBitmap("ground_glow_bm", &glow_bitmap);
    game_.resources.tag_ground_glow = TagRegistry::GetTagById("GROUND_GLOW");
    SOActor* glowing = Actor(ACTOR_KIND_COLLECTIBLE, 150.0f, 150.0f);
    SOActor* untagged = Actor(ACTOR_KIND_COLLECTIBLE, 150.0f, 150.0f);
    for (SOActor* actor : {glowing, untagged}) actor->actor_type = &type;
    glowing->tags.SetTag(game_.resources.tag_ground_glow);
    DrawFrame();
    EXPECT_EQ(Drawn(&glow_bitmap).Count(), 1);
    stage_.GetCellByCoordinates(150.0f, 150.0f)->tile_type = nullptr;  // a hole: no glow
    DrawFrame();
    EXPECT_EQ(Drawn(&glow_bitmap).Count(), 0);
    for (SOActor* actor : {glowing, untagged}) actor->actor_type = nullptr;
}

TEST_F(GameHudGroundTest, TheDamagerSpritesAreQueuedEachFrameAndDroppedAtLevelChanges) {
    dr_bitmap_t puddle = MakeBitmap(32, 32);
    const struct {
        const char* name;
        void (*change)(GloomkinGame&, Stage*);
    } cases[] = {
        {"stage initialised", [](GloomkinGame& g, Stage* s) { g.OnStageInitialize(s); }},
        {"stage freed", [](GloomkinGame& g, Stage* s) { g.OnStageFreed(s); }},
        {"shutdown", [](GloomkinGame& g, Stage*) { g.hud.FreeSpriteBatch(); }},
    };
    for (const auto& c : cases) {
        DamagerThing* thing = new DamagerThing;
        thing->bitmap = &puddle;
        thing->age = 1.0f;
        DamagerThingManager::Add(thing);
        game_.hud.DrawGroundMarks(nullptr, nullptr);
        EXPECT_EQ(game_.hud.GetSpriteBatchQuadCount(), 1) << c.name;
        c.change(game_, &stage_);
        EXPECT_EQ(game_.hud.GetSpriteBatchQuadCount(), 0) << c.name;
        DamagerThingManager::Clear();
        game_.hud.DrawGroundMarks(nullptr, nullptr);
        EXPECT_EQ(game_.hud.GetSpriteBatchQuadCount(), 0) << c.name;  // nothing of last frame stays
    }
}

}  // namespace game_hud_test
