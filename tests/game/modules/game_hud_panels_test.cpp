// The HUD's developer level panel through the stage screen's "info" component, the players'
// status icons drawn additively over them, and the item slot's background with and without an
// item colour, as the recording graphics sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/game_hud.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "tests/framework/actors/combat_fixture.h"

namespace game_hud_panels_test {

// A bitmap drawn with the drawing state it was drawn in.
struct Drawn {
    const dr_bitmap_t* bitmap;
    float x, y, scale;
    float red, green, blue, alpha;
    int32_t blend;
};
std::vector<Drawn>& DrawnBitmaps() {
    static std::vector<Drawn> drawn;
    return drawn;
}
void RecordBitmap(dr_bitmap_t* bitmap, const float* x, const float* y, const float*, const float* scale) {
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    DrawnBitmaps().push_back(
        {bitmap, *x, *y, *scale, state->color.r, state->color.g, state->color.b, state->color.a, state->blend});
}

struct Text {
    std::string text;
    float x, y;
};
std::vector<Text> DrawnTexts() {
    std::vector<Text> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (std::string(call->name) == "DrawText") texts.push_back({call->text, call->values[0], call->values[1]});
    }
    return texts;
}
std::vector<float> BlendsSet() {
    std::vector<float> blends;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (std::string(call->name) == "SetBlend") blends.push_back(call->values[0]);
    }
    return blends;
}

dr_bitmap_t MakeBitmap(int32_t width, int32_t height) {
    dr_bitmap_t bitmap = {};
    bitmap.width = width;
    bitmap.height = height;
    return bitmap;
}

class GameHudPanelsTest : public combat_test::CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_DrawBitmapRS = RecordBitmap;
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\"></array></root>");
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        File("status-effects.xml", "<root><array id=\"a\"><node id=\"SLOW\"/></array></root>");
        StatusEffectType::LoadStatusEffects();
        DrawnBitmaps().clear();
        DRI_ResetRecordingGraphics();
    }
    void TearDown() override {
        GloomkinGame::Instance().level_flow.current_quest = nullptr;
        GloomkinGame::Instance().hud.ClearDraws();
        LevelGenerator::Get().ResetInstructions();
        CobaltfernFramework::Instance().settings.RemoveKeyValue("level_info_panel");
        GameSettings::Instance().DeleteCache();
        DrawnBitmaps().clear();
        CombatTest::TearDown();
    }

    // A player of the combat services' kind PLAYER with the hit points and a SLOW effect whose
    // overhead icon is the bitmap.
    SOActor* Player(float hit_points, dr_bitmap_t* icon) {
        SOActor* actor = Spawn(TypeWithKeys("actors/player-" + std::to_string(++players_) + ".xml", ""));
        actor->attributes.hit_points = hit_points;
        GiveState(actor, COMBAT_KIND_PLAYER)->effects.Apply(actor, "SLOW", nullptr, 5.0f, 1.0f);
        StatusEffectType::FindByType(STATUS_EFFECT_SLOW)->overhead_icon = icon;
        return actor;
    }

    int players_ = 0;
};

TEST_F(GameHudPanelsTest, InfoShowsTheLevelPanelOnlyInDeveloperModeWithThePanelOn) {
    Quest quest;
    quest.length = 5;
    quest.repeating = true;  // the length as it stands, no story
    LayoutInfo layout;
    layout.path = "layouts/crypt-1.xml";
    struct Case {
        bool developer, panel;
        Quest* quest;
        int32_t mode;
        LayoutInfo* layout;
        std::vector<std::string> lines;  // empty: nothing drawn
    };
    // The quest's base difficulty (1 without a biome) beside the level's effective one (3 at
    // the second level, 0.2 more a level).
    const std::string base = "Base diff: 1 Curr diff: 3.2";
    const std::string tail[] = {"Seed: 77", "Players: 2 Enemy living area: 400 floor x "};
    const std::string threat[] = {"Threat 10.0", "Threat per floor area 0.025",
                                  "|#ff0000|BOSS|#ffffff|-|#00ff00|EXIT|#ffffff|-"};
    const Case cases[] = {
        {false, true, &quest, LEVEL_MODE_PROCEDURAL, nullptr, {}},
        {true, false, &quest, LEVEL_MODE_PROCEDURAL, nullptr, {}},
        {false, false, &quest, LEVEL_MODE_PROCEDURAL, nullptr, {}},
        {true, true, &quest, LEVEL_MODE_PROCEDURAL, nullptr,
         {"Running number: 2 / 5", base, tail[0], tail[1], "Stage layout: ? / PROCEDURAL", threat[0], threat[1],
          threat[2]}},
        // Without a quest the count is 0 and the base difficulty -1; a drawn layout names itself.
        {true, true, nullptr, LEVEL_MODE_LAYOUT, &layout,
         {"Running number: 2 / 0", "Base diff: -1 Curr diff: 3.2", tail[0], tail[1],
          "Stage layout: layouts/crypt-1.xml / LAYOUT", threat[0], threat[1], threat[2]}},
    };
    GloomkinGame& game = GloomkinGame::Instance();
    for (const Case& c : cases) {
        LevelInstructions& level = LevelGenerator::Get().current;
        level = LevelInstructions();
        level.level_number = 2;
        level.base_difficulty = 3;
        level.seed = 77;
        level.player_count = 2;
        level.open_cell_count = 400.0f;
        level.threat_total = 10.0f;
        level.mode = c.mode;
        level.layout = c.layout;
        level.required_features.Add(TIP_TYPE_BOSS);
        level.placed_features.Add(TIP_TYPE_EXIT);
        game.level_flow.current_quest = c.quest;
        actor_test::DeveloperMode() = c.developer;
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("level_info_panel", c.panel);
        UIComp comp;
        comp.name = "info";
        game.hud.ClearDraws();
        DRI_ResetRecordingGraphics();
        game.DrawStageScreenComponent(&comp);
        const std::vector<Text> texts = DrawnTexts();
        ASSERT_EQ(texts.size(), c.lines.size()) << c.developer << c.panel;
        EXPECT_EQ(game.hud.draws[GameHud::kLevelInfoDetailed], c.lines.empty() ? 0 : 1);
        for (size_t i = 0; i < texts.size(); i++) {
            EXPECT_EQ(texts[i].text, c.lines[i]);
            EXPECT_FLOAT_EQ(texts[i].x, 0.0f);
            EXPECT_FLOAT_EQ(texts[i].y, 20.0f * static_cast<float>(i));
        }
    }
}

TEST_F(GameHudPanelsTest, StatusIconsOfLivingPlayersAreDrawnAdditivelyThenTheBlendIsNormalAgain) {
    dr_bitmap_t icon = MakeBitmap(16, 16);
    SOActor* living = Player(10.0f, &icon);
    SOActor* dead = Player(0.0f, &icon);
    SOActor* const players[] = {nullptr, dead, living};
    GameHud hud;
    DRI_ResetRecordingGraphics();
    hud.DrawPlayerStatusIcons(players, 3);
    StatusEffectType::FindByType(STATUS_EFFECT_SLOW)->overhead_icon = nullptr;
    ASSERT_EQ(DrawnBitmaps().size(), 1u);  // the living player's one icon
    EXPECT_EQ(DrawnBitmaps()[0].bitmap, &icon);
    EXPECT_EQ(DrawnBitmaps()[0].blend, 2);
    EXPECT_EQ(BlendsSet(), (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(hud.draws[GameHud::kPlayerEffects], 1);
}

TEST_F(GameHudPanelsTest, SlotBackgroundIsWhiteAndAnItemAddsTwoLightBlobsInItsColour) {
    dr_bitmap_t background = MakeBitmap(40, 40), blob = MakeBitmap(64, 64);
    GameHud hud;
    hud.item_background = &background;
    hud.light_blob = &blob;
    UIComp comp;
    comp.width = comp.width_before_scaling = 80.0f;
    comp.height = comp.height_before_scaling = 60.0f;
    comp.alpha = 0.5f;
    const float colour[4] = {0.2f, 0.4f, 0.6f, 0.1f};  // its alpha is not used
    struct Case {
        const float* colour;
        std::vector<Drawn> drawn;  // centred (40, 30) at 80 / 40
    };
    const Drawn white = {&background, 40.0f, 30.0f, 2.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0};
    const Drawn glow = {&blob, 40.0f, 30.0f, 2.0f, 0.2f, 0.4f, 0.6f, 0.4f, 0};
    const Case cases[] = {{nullptr, {white}}, {colour, {white, glow, glow}}};
    for (const Case& c : cases) {
        DrawnBitmaps().clear();
        hud.DrawItemSlotBackground(&comp, c.colour);
        ASSERT_EQ(DrawnBitmaps().size(), c.drawn.size());
        for (size_t i = 0; i < c.drawn.size(); i++) {
            const Drawn& got = DrawnBitmaps()[i];
            const Drawn& want = c.drawn[i];
            EXPECT_EQ(got.bitmap, want.bitmap) << i;
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
            EXPECT_FLOAT_EQ(got.scale, want.scale);
            EXPECT_FLOAT_EQ(got.red, want.red);
            EXPECT_FLOAT_EQ(got.green, want.green);
            EXPECT_FLOAT_EQ(got.blue, want.blue);
            EXPECT_FLOAT_EQ(got.alpha, want.alpha) << i;
        }
        // What follows (the item's model) is drawn in white at the component's alpha.
        EXPECT_FLOAT_EQ(DRI_GetRecordingGraphicsState()->color.g, 1.0f);
        EXPECT_FLOAT_EQ(DRI_GetRecordingGraphicsState()->color.a, 0.5f);
    }
}

}  // namespace game_hud_panels_test
