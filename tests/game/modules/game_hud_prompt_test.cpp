// The in-game HUD's interaction prompt: the second line each kind of actor completes (amounts,
// the heal purchase, the challenge, the scroll, a unit's item), and what the prompt draws as the
// recording graphics sees it (nothing in cinema mode, no icon without text, the text with its
// second line beside it, the pie of a hold).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "framework/screens/localization_manager.h"
#include "game/modules/game_hud.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/minimap_module.h"
#include "game/modules/quest_exit_preview.h"
#include "game/modules/quest_structure_module.h"
#include "tests/framework/actors/combat_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_hud_prompt_test {

struct DrawnBitmap {
    const dr_bitmap_t* bitmap;
    float x, y, scale;
};
std::vector<DrawnBitmap> g_bitmaps;
void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float*, const float* scale) {
    g_bitmaps.push_back({bitmap, *x, *y, *scale});
}
int g_quads = 0;
void DrawBitmapQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { g_quads++; }
float TextWidth(dr_font_t*, const char*, ...) { return 40.0f; }
// Bitmaps asked for by name are the test's own, so no picture of the test stays in the
// process's bitmap cache for later tests that draw with a real renderer.
dr_bitmap_t g_named_bitmap = {};
dr_bitmap_t* GetNamedBitmap(const char*) { return &g_named_bitmap; }

struct DrawnText {
    std::string text;
    float x, y;
};
std::vector<DrawnText> DrawnTexts() {
    std::vector<DrawnText> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (std::string(call->name) == "DrawText") texts.push_back({call->text, call->values[0], call->values[1]});
    }
    return texts;
}

float BaseHitPoints(SOActor*) { return 200.0f; }
float MaxHitPoints(SOActor*) { return 300.0f; }
bool CarriedItem(SOActor*, String* name) {
    *name = "Old Sword";
    return true;
}

class GameHudPromptTest : public combat_test::CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        File("game_settings.xml",
             "<root><array id=\"GAME_SETTINGS\"><node id=\"POTION_BASE_HEAL_PERC\" value=\"0.25\"/>"
             "<node id=\"FOUNTAIN_HEAL_PERC\" value=\"0.5\"/><node id=\"SACRIFICE_HEAL_PERC\" value=\"0.1\"/>"
             "<node id=\"SACRIFICE_HEAL_PER_BIOME\" value=\"0.05\"/><node id=\"BASE_ARMOR_REPAIR\" value=\"10\"/>"
             "</array></root>");
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        File("localization-mappings.xml",
             "<root><array id=\"TEXTS\"><node id=\"CRYSTAL_HEAL\" text=\"Pay %d to heal %d\"/>"
             "<node id=\"CHALLENGE_INFO\" text=\"Kill %d for %d\"/></array></root>");
        ui_test::UIServices::Files()["localizations/en/language.xml"] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"STRINGS\"></array></root>";
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        CombatServices& combat = GetCombatServices();
        combat.player_base_max_hit_points = BaseHitPoints;
        combat.player_max_hit_points = MaxHitPoints;
        saved_services_ = GloomkinGame::Instance().services;
        GloomkinGame::Instance().services.get_carried_item_name = CarriedItem;
        player_ = Spawn(TypeWithKeys("actors/player.xml", ""));
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        services_.graphics->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        services_.graphics->DR_Graphics_GetTextWidth = TextWidth;
        services_.graphics->DR_Graphics_GetBitmap = GetNamedBitmap;
        g_bitmaps.clear();
        g_quads = 0;
        DRI_ResetRecordingGraphics();
    }
    void TearDown() override {
        for (SOActor* unit : units_) unit->ai_state = nullptr;
        GloomkinGame::Instance().services = saved_services_;
        LocalizationManager::Instance().Shutdown();
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        GameSettings::Instance().DeleteCache();
        g_bitmaps.clear();
        CombatTest::TearDown();
    }
    SOActor* Actor(const std::string& type, const std::string& info = "") {
        return Spawn(TypeWithKeys(type, "", "", info));
    }
    SOActor* Unit() {
        SOActor* unit = Actor("actors/enemies/bandit.xml");
        unit_state_.actor_kind = ACTOR_KIND_UNIT;
        unit->ai_state = &unit_state_;
        units_.push_back(unit);
        return unit;
    }
    // A prompt of the owner for the player with the text, its fade and highlight.
    ActorInteractionInstance* Prompt(SOActor* owner, const char* text, float fade, float highlight) {
        prompt_.reset(new ActorInteractionInstance(&interaction_, player_, owner));
        prompt_->text = text;
        prompt_->fade = fade;
        prompt_->highlight = highlight;
        return prompt_.get();
    }

    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    GloomkinGameServices saved_services_;
    GloomkinAIState unit_state_;
    std::vector<SOActor*> units_;
    SOActor* player_ = nullptr;
    ActorInteraction interaction_;
    std::unique_ptr<ActorInteractionInstance> prompt_;
    dr_bitmap_t bubble_ = {};
    GameHud hud_;
};

TEST_F(GameHudPromptTest, EachKindOfActorCompletesTheSecondLineItsWay) {
    SOActor* altar = Actor("actors/interactive/challenge-altar.xml", "<node id=\"tags\" value=\"CHALLENGE\"/>");
    altar->key_values.SetKeyValueInteger("kills_required", 5);
    SOActor* scroll = Actor("actors/interactive/deed.xml");
    scroll->key_values.SetKeyValueString("id", "HEALTH");
    SOActor* blank_scroll = Actor("actors/interactive/deed.xml");
    const struct {
        SOActor* actor;
        const char* interaction_id;
        std::string line;
    } cases[] = {
        {Actor("actors/interactive/healing-fountain.xml"), "drink", "Drink (+100)"},  // 0.5 of 200
        {Actor("actors/interactive/potion-red.xml"), "take", "Drink (+50)"},
        {Actor("actors/interactive/potion-full.xml"), "take", "Drink (+300)"},      // the maximum
        {Actor("actors/interactive/armor.xml"), "take", "Drink (+10)"},
        // No biome unlocked: 0.1 - 0.05 of 200, for the lowest cost.
        {Actor("actors/interactive/shrine.xml", "<node id=\"tags\" value=\"SACRIFICE\"/>"), "buy_heal",
         "Pay 1 to heal 10"},
        {Actor("actors/interactive/shrine.xml", "<node id=\"tags\" value=\"SACRIFICE\"/>"), "pray", "Drink"},
        {scroll, "take", "HEALTH +1"},
        {blank_scroll, "take", ""},
        {Unit(), "talk", "Drink Old Sword"},
        {Actor("actors/interactive/chest-common.xml"), "open", "Drink"},
        {nullptr, "open", "Drink"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(GameHud::CompleteSecondLine(c.actor, player_, c.interaction_id, "Drink").c_str()), c.line)
            << c.line;
    }
    const std::string challenge = GameHud::CompleteSecondLine(altar, player_, "start", "Drink").c_str();
    EXPECT_NE(challenge.find("\nKill 5 for 1"), std::string::npos) << challenge;
    EXPECT_EQ(challenge.find("Drink"), std::string::npos);
    // Without the items' answer a unit's line stands.
    GloomkinGame::Instance().services.get_carried_item_name = nullptr;
    EXPECT_STREQ(GameHud::CompleteSecondLine(Unit(), player_, "talk", "Drink").c_str(), "Drink");
}

TEST_F(GameHudPromptTest, AnIconWithoutSelectionTextOnceSelectedAndNothingWithoutTextOrInCinemaMode) {
    SOActor* potion = Actor("actors/interactive/potion-red.xml");
    // Not selected: the icon alone, at 0.16 of the prompt scale.
    hud_.DrawInteractionPrompt(&stage_, Prompt(potion, "Drink", 1.0f, 0.0f), 1.0f, &bubble_, nullptr, 2.0f);
    ASSERT_EQ(g_bitmaps.size(), 1u);
    EXPECT_NEAR(g_bitmaps[0].scale, 0.32f, 1e-5f);
    EXPECT_TRUE(DrawnTexts().empty());

    // Selected: the icon is gone, the text is up and its amount stands beside it.
    g_bitmaps.clear();
    DRI_ResetRecordingGraphics();
    hud_.DrawInteractionPrompt(&stage_, Prompt(potion, "Drink", 1.0f, 1.0f), 1.0f, &bubble_, nullptr, 1.0f);
    EXPECT_TRUE(g_bitmaps.empty());
    const std::vector<DrawnText> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Drink");
    EXPECT_EQ(texts[1].text, " (+50)");
    EXPECT_NEAR(texts[1].x, texts[0].x + 40.0f / 2.0f + 2.0f, 1e-3f);  // half the text, 2 units
    EXPECT_EQ(texts[1].y, texts[0].y);
    EXPECT_EQ(g_quads, 0);  // a press has no pie

    const struct {
        const char* text;
        bool cinema;
    } silent[] = {{"", false}, {"Drink", true}};
    for (const auto& c : silent) {
        GetGloomkinSettingsCache()->cinema_mode = c.cinema;
        g_bitmaps.clear();
        DRI_ResetRecordingGraphics();
        hud_.DrawInteractionPrompt(&stage_, Prompt(potion, c.text, 1.0f, 0.0f), 1.0f, &bubble_, nullptr, 1.0f);
        hud_.DrawInteractionPrompt(&stage_, Prompt(potion, c.text, 1.0f, 1.0f), 1.0f, &bubble_, nullptr, 1.0f);
        EXPECT_TRUE(g_bitmaps.empty()) << c.text;
        EXPECT_TRUE(DrawnTexts().empty()) << c.text;
    }
}

TEST_F(GameHudPromptTest, AHeldPromptShowsItsBubbleAndPie) {
    dr_bitmap_t bubble = {};
    bubble.width = bubble.height = 32;
    interaction_.trigger = INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
    ActorInteractionInstance* prompt = Prompt(Actor("actors/interactive/chest-common.xml"), "Open", 1.0f, 1.0f);
    prompt->active = true;
    prompt->hold_duration = 2.0f;
    prompt->start_time = 1000;
    stage_.stage_time = 2000;  // a second of the two held
    hud_.DrawInteractionPrompt(&stage_, prompt, 1.0f, &bubble, nullptr, 1.0f);
    ASSERT_EQ(g_bitmaps.size(), 1u);  // the grown bubble
    EXPECT_GT(g_quads, 0);
}

// The program's stage screen given a UI set holding the exit preview component, for the life
// of the guard; its own set comes back afterwards.
struct StageScreenUI {
    StageScreenUI() : screen(Screen::FindScreen("Stage")) {
        if (!screen) return;
        saved = screen->ui_set;
        screen->ui_set = new UISet("ui/Stage.xml");
        screen->ui_set->screen = screen;
        UIComp* comp = new UIComp;
        comp->name = kQuestExitPreviewComponent;
        comp->UpdateNameHash();
        screen->ui_set->AddComponent(comp);
    }
    ~StageScreenUI() {
        if (!screen) return;
        delete screen->ui_set;
        screen->ui_set = saved;
    }
    Screen* screen;
    UISet* saved = nullptr;
};

// The quest structure of the game core with one level, for the life of the guard.
struct OneLevelNetwork {
    OneLevelNetwork() : network(GloomkinGame::Instance().quest_structure) {
        if (network) network->nodes.Add(new LevelInstructions());
    }
    ~OneLevelNetwork() {
        if (!network) return;
        for (LevelInstructions* node : network->nodes) delete node;
        network->nodes.Clear();
        network->draw_counter = 0;
    }
    GloomkinModuleQuestStructure* network;
};

TEST_F(GameHudPromptTest, AnExitPromptPreviewsTheQuestMapWhileTheBigMapIsClosed) {
    StageScreenUI stage_ui;
    ASSERT_NE(stage_ui.screen, nullptr);
    OneLevelNetwork level;
    ASSERT_NE(level.network, nullptr);
    GloomkinModuleMinimap& minimap = *GloomkinGame::Instance().minimap;
    SOActor* exit = Actor("actors/interactive/level-exit.xml");
    exit->key_values.SetKeyValueInteger("next_level_id", 0);
    SOActor* chest = Actor("actors/interactive/chest-common.xml");
    const struct {
        SOActor* owner;
        bool big_map, activator;
        int32_t previews;
    } cases[] = {
        {exit, false, true, 1},
        {exit, true, true, 0},
        {exit, false, false, 0},
        {chest, false, true, 0},  // no next level
    };
    for (const auto& c : cases) {
        level.network->draw_counter = 0;
        minimap.map_open = c.big_map;
        ActorInteractionInstance* prompt = Prompt(c.owner, "Leave", 1.0f, 1.0f);
        if (!c.activator) prompt->activator.Set(nullptr);  // the activator is gone
        hud_.DrawInteractionPrompt(&stage_, prompt, 1.0f, &bubble_, nullptr, 1.0f);
        EXPECT_EQ(level.network->draw_counter, c.previews) << c.big_map << c.activator;
    }
    minimap.map_open = false;
}

}  // namespace game_hud_prompt_test
