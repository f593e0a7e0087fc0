// The HUD's bar over a player's head and its rings as the graphics table sees them drawn: the
// bar's fraction held to 0..1 and centred over the head at the normal or the small scale and
// height, the aiming ring turning with the clock under a counter-turning target bone, and the
// white exit wave from angle 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "game/modules/game_hud.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_hud_rings_test {

struct DrawnQuad {
    const dr_bitmap_t* bitmap;
    dr_batch_vertex_t corners[4];
};
std::vector<DrawnQuad> g_quads;
void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    DrawnQuad drawn = {bitmap, {}};
    memcpy(drawn.corners, quad, sizeof(drawn.corners));
    g_quads.push_back(drawn);
}

struct DrawnSprite {
    const dr_bitmap_t* bitmap;
    float x, y, angle, scale;
};
std::vector<DrawnSprite> g_sprites;
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    g_sprites.push_back({bitmap, *x, *y, *angle, *scale});
}

// The first quad drawn with the bitmap, or null.
const DrawnQuad* FirstQuadOf(const dr_bitmap_t* bitmap) {
    for (const DrawnQuad& quad : g_quads) {
        if (quad.bitmap == bitmap) return &quad;
    }
    return nullptr;
}

class GameHudRingsTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        services_.graphics->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        services_.graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        g_quads.clear();
        g_sprites.clear();
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        // A camera above and behind the player, looking down at it.
        SOCamera* camera = stage_.active_camera;
        ASSERT_NE(camera, nullptr);
        const vec3_t eye{300, -200, -500}, target{300, 100, 0};
        for (int i = 0; i < 3; i++) camera->transform.position[i] = (&eye.x)[i];
        camera->transform.UpdateMatrices();
        camera->SetPerspective(10, 5000, 1.0f, 800.0f / 600.0f);
        camera->LookAt(eye, target, vec3_t{0, 0, -1});
        player_ = Spawn(Type("player.xml"), ACTOR_FLAG_ALIVE, 300, 100);
        data_.bar.background = &background_;
        data_.bar.foreground = &foreground_;
        AttachActorPlayerData(player_, &data_);
        GloomkinGame::Instance().players.players[0].Set(player_);
        saved_ui_scale_ = ScreenManager::Instance().ui_scale;
        ScreenManager::Instance().ui_scale = 2.0f;
    }
    void TearDown() override {
        ScreenManager::Instance().ui_scale = saved_ui_scale_;
        GloomkinGame::Instance().players.players[0].Set(nullptr);
        AttachActorPlayerData(player_, nullptr);
        DRI_Program = previous_program_;
        g_quads.clear();
        g_sprites.clear();
        ActorStageTest::TearDown();
    }

    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    SOActor* player_ = nullptr;
    PlayerData data_;
    dr_bitmap_t background_ = {}, foreground_ = {};
    float saved_ui_scale_ = 1.0f;
    GameHud hud_;
};

TEST_F(GameHudRingsTest, APlayerBarShowsTheHeldFractionCentredOverTheHead) {
    const struct {
        float fraction;
        bool small;
        float shown;
        float scale;   // of the UI scale 2
        float height;  // over the player
    } kCases[] = {
        {0.5f, false, 0.5f, 0.8f, -60.0f},
        {1.7f, false, 1.0f, 0.8f, -60.0f},
        {-0.3f, true, 0.0f, 0.56f, -45.0f},
        {0.25f, true, 0.25f, 0.56f, -45.0f},
    };
    for (const auto& c : kCases) {
        g_quads.clear();
        data_.bar.maximum = 100.0f;
        const float dim = 0.3f;
        services_.graphics->DR_Graphics_SetAlpha(&dim);
        if (c.small) hud_.DrawPlayerBarSmall(player_, c.fraction);
        else hud_.DrawPlayerBar(player_, c.fraction);
        EXPECT_FLOAT_EQ(DRI_GetRecordingGraphicsState()->color.a, 1.0f) << c.fraction;
        EXPECT_FLOAT_EQ(data_.bar.displayed, c.shown) << c.fraction;
        EXPECT_FLOAT_EQ(data_.bar.target, c.shown) << c.fraction;
        EXPECT_FLOAT_EQ(data_.bar.maximum, 1.0f) << c.fraction;
        EXPECT_FLOAT_EQ(data_.bar.scale, c.scale) << c.fraction;
        // The background's top-left corner: half the scaled bar left of the projected head.
        const vec3_t head = stage_.ProjectStagePointToScreen(vec3_t{300, 100, c.height});
        const DrawnQuad* background = FirstQuadOf(&background_);
        ASSERT_NE(background, nullptr) << c.fraction;
        EXPECT_NEAR(background->corners[0].x, head.x - data_.bar.width * c.scale / 2.0f, 1e-3f) << c.fraction;
        EXPECT_NEAR(background->corners[0].y, head.y, 1e-3f) << c.fraction;
    }
    // The small bar hangs lower on screen than the normal one (up is negative height).
    EXPECT_LT(stage_.ProjectStagePointToScreen(vec3_t{300, 100, -60}).y,
              stage_.ProjectStagePointToScreen(vec3_t{300, 100, -45}).y);

    // An actor that is not one of the players has no bar to draw.
    g_quads.clear();
    GloomkinGame::Instance().players.players[0].Set(nullptr);
    hud_.DrawPlayerBar(player_, 0.5f);
    EXPECT_TRUE(g_quads.empty());
}

TEST_F(GameHudRingsTest, TheAimingRingTurnsWithTheClockAndTheExitWaveIsWhiteFromAngleZero) {
    // Static: the HUD keeps the pointers past the test's own end.
    static dr_bitmap_t bone, targeting, wave;
    bone = targeting = wave = dr_bitmap_t{};
    hud_.bone = &bone;
    hud_.targeting_bone = &targeting;
    hud_.exit_wave = &wave;
    const struct {
        bool exit_wave;
        float clock;
        float radius;
        const dr_bitmap_t* bitmap;
        float start;           // the ring's first angle
        uint32_t colour;       // of its vertices
        float drawing_colour[4];
    } kCases[] = {
        {false, 0.7f, 40.0f, &bone, 0.7f, 0x7f336699u, {0.2f, 0.4f, 0.6f, 0.5f}},
        {false, 3.0f, 40.0f, &bone, 3.0f, 0x7f336699u, {0.2f, 0.4f, 0.6f, 0.5f}},
        {true, 0.7f, 2000.0f, &wave, 0.0f, 0xffffffffu, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : kCases) {
        g_quads.clear();
        g_sprites.clear();
        const float depth = 0.5f;
        services_.graphics->DR_Graphics_SetDepthDefault(&depth);
        hud_.clock = c.clock;
        if (c.exit_wave) hud_.DrawExitWave(50.0f, 60.0f, -5.0f, c.radius);
        else hud_.DrawAimingRing(50.0f, 60.0f, -5.0f, c.radius, 0.2f, 0.4f, 0.6f);
        const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
        EXPECT_FLOAT_EQ(state->depth_default, 0.0f) << c.clock;
        const float* drawn = &state->color.r;
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(drawn[i], c.drawing_colour[i]) << c.clock << " " << i;
        ASSERT_FALSE(g_quads.empty()) << c.clock;
        for (const DrawnQuad& quad : g_quads) ASSERT_EQ(quad.bitmap, c.bitmap) << c.clock;
        // Outer corners sit the radius plus half the width of 10 out, inner ones at the radius.
        const dr_batch_vertex_t* first = g_quads[0].corners;
        const float outer = c.radius + 5.0f;
        EXPECT_NEAR(first[0].x, 50.0f + outer * std::cos(c.start), 1e-2f) << c.clock;
        EXPECT_NEAR(first[0].y, 60.0f + outer * std::sin(c.start), 1e-2f) << c.clock;
        EXPECT_NEAR(std::hypot(first[2].x - 50.0f, first[2].y - 60.0f), c.radius, 1e-2f) << c.clock;
        EXPECT_FLOAT_EQ(first[0].z, -5.0f);
        EXPECT_EQ(first[0].color, c.colour) << c.clock;
        if (c.exit_wave) {
            EXPECT_TRUE(g_sprites.empty());
            continue;
        }
        ASSERT_EQ(g_sprites.size(), 1u) << c.clock;
        EXPECT_EQ(g_sprites[0].bitmap, &targeting);
        EXPECT_FLOAT_EQ(g_sprites[0].x, 50.0f);
        EXPECT_FLOAT_EQ(g_sprites[0].y, 60.0f);
        EXPECT_FLOAT_EQ(g_sprites[0].angle, -c.clock);
        EXPECT_FLOAT_EQ(g_sprites[0].scale, 0.3f);
    }
}

}  // namespace game_hud_rings_test
