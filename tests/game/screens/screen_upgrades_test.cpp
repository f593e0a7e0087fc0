// The upgrade shop on its own UI file with a real world state and an upgrade table of the test's
// own: what a level costs and when it can be bought (coins, level limit, the price's fraction),
// the jewels, boost mark and texts drawn on a card, the help panel's size, touch selection, and
// leaving (the world state saved) and the hub's shrine that opens the shop.
#include "game/screens/screen_upgrades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/localization_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/upgrades.h"
#include "game/saves/world_state.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_screens_test {
namespace {


// FLAT: the price formula of 10 a level. LISTED: endless from 3 levels on, priced by its list.
// HALF: a price with a fraction. CAPPED: one level only. ZERO: no levels.
const char kUpgrades[] =
    "<root><array id=\"upgrades\">"
    "<node id=\"FLAT\" display_name=\"Flat\" help=\"short help\" icon=\"ui/gfx/flat.png\" base_level=\"1\""
    " increase_per_level=\"0.1\" max_levels=\"5\" price_per_level=\"10\"/>"
    "<node id=\"LISTED\" display_name=\"Listed\" help=\"long help\" base_level=\"1\" increase_per_level=\"0.1\""
    " max_levels=\"3\" endless_upgrades=\"1\" level_specific_pricing=\"100,150,200,300\"/>"
    "<node id=\"HALF\" display_name=\"Half\" increase_per_level=\"0.1\" max_levels=\"2\""
    " level_specific_pricing=\"10.5,20,30\"/>"
    "<node id=\"CAPPED\" display_name=\"Capped\" increase_per_level=\"0.1\" max_levels=\"1\" price_per_level=\"2\"/>"
    "<node id=\"ZERO\" display_name=\"Zero\" help=\"zero help\" max_levels=\"0\" price_per_level=\"2\"/>"
    "</array></root>";

// ---- Recorded drawing and sounds. ----

struct Drawn {
    std::string what;  // a bitmap's name or a text
    float x = 0.0f, y = 0.0f, scale = 0.0f;
    int blend = 0;
    dr_color_t color{};
};

std::vector<Drawn>& Log() {
    static std::vector<Drawn> log;
    return log;
}

float& TextScale() {
    static float scale = 1.0f;
    return scale;
}

std::map<std::string, float>& TextHeights() {
    static std::map<std::string, float> heights;
    return heights;
}

std::map<std::string, dr_bitmap_t>& Bitmaps() {
    static std::map<std::string, dr_bitmap_t> bitmaps;
    return bitmaps;
}

std::map<std::string, dr_sound_t>& Sounds() {
    static std::map<std::string, dr_sound_t> sounds;
    return sounds;
}

std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
}

dr_bitmap_t* GetBitmap(const char* name) {
    if (!name || !*name) return nullptr;
    dr_bitmap_t& bitmap = Bitmaps()[name];
    bitmap.width = bitmap.height = 16;
    return &bitmap;
}
dr_bitmap_t* LoadBitmap(const char* name, int) { return GetBitmap(name); }
void ReleaseBitmap(dr_bitmap_t*) {}
void IncreaseReferences(dr_bitmap_t*, const int*) {}

std::string BitmapName(const dr_bitmap_t* bitmap) {
    for (const auto& entry : Bitmaps()) {
        if (&entry.second == bitmap) return entry.first;
    }
    return "?";
}

Drawn Now() {
    Drawn d;
    d.blend = DRI_GetRecordingGraphicsState()->blend;
    d.color = DRI_GetRecordingGraphicsState()->color;
    d.scale = TextScale();
    return d;
}

void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float*, const float* scale) {
    Drawn d = Now();
    d.what = BitmapName(bitmap);
    d.x = *x, d.y = *y, d.scale = *scale;
    Log().push_back(d);
}

std::string Formatted(const char* format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    return text;
}

float DrawText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Drawn d = Now();
    d.what = Formatted(format, args);
    va_end(args);
    d.x = *x, d.y = *y;
    Log().push_back(d);
    return 0.0f;
}

float GetTextHeight(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    return TextHeights()[text];
}

float GetTextWidth(dr_font_t*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    return 8.0f * static_cast<float>(text.size());
}

void SetTextTransform(const float* x_scale, const float*, const float*) { TextScale() = *x_scale; }

dr_sound_t* GetSound(const char* name) {
    dr_sound_t& sound = Sounds()[name];
    sound.name = const_cast<char*>(Sounds().find(name)->first.c_str());
    return &sound;
}

uint64_t PlaySound(dr_sound_t* sound, float, float, float) {
    Played().push_back(sound && sound->name ? sound->name : "?");
    return 1;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// The character's own levels of each upgrade.
std::map<std::string, int32_t>& CharacterLevels() {
    static std::map<std::string, int32_t> levels;
    return levels;
}
int32_t CharacterLevel(const char* name) { return CharacterLevels()[name]; }

class UpgradesTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Upgrades"});
        texts_.Start();
        LocalizationManager::Instance().Init();
        dr_graphics_api_t* g = services_.graphics;
        DRI_FillRecordingShapeAndTextSlots(g);
        g->DR_Graphics_GetBitmap = GetBitmap;
        g->DR_Graphics_LoadBitmap = LoadBitmap;
        g->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        g->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseReferences;
        g->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        g->DR_Graphics_DrawText = DrawText;
        g->DR_Graphics_GetTextHeight = GetTextHeight;
        g->DR_Graphics_GetTextWidth = GetTextWidth;
        g->DR_Graphics_SetTextTransform = SetTextTransform;
        dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
        audio->DR_Audio_GetSound = GetSound;
        audio->DR_Audio_PlaySound = PlaySound;
        Log().clear();
        Played().clear();
        TextHeights() = {{"short help", 40.0f}, {"long help", 100.0f}};
        saved_buttons_ = ControllerButtons::Global();
        saved_character_ = Upgrades::Services().character_skill_level;
        Upgrades::Services().character_skill_level = CharacterLevel;
        CharacterLevels().clear();
        Profile::SetCurrent(&profile_);
        ui_test::UIServices::Files()[Upgrades::kFile] = kUpgrades;
        ui_test::UIServices::Files()["currencies.xml"] = ProjectResource("currencies.xml");
        world_->currencies.LoadDefinitions("currencies.xml");
        world_->upgrades.Load();
        ASSERT_TRUE(Screen::Preload(&shop_));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.DeletePendingComponents();
        world_->upgrades.Free();
        DataManager& data = DataManager::GetProgramInstance();
        for (const char* file : {Upgrades::kFile, "currencies.xml"}) data.UnloadDatabaseByName(file);
        Upgrades::Services().character_skill_level = saved_character_;
        ControllerButtons::Global() = saved_buttons_;
        Profile::SetCurrent(nullptr);
        LocalizationManager::Instance().Shutdown();
        texts_.Stop();
        GameScreenTest::TearDown();
        Bitmaps().clear();
        Sounds().clear();
    }

    void Enter() {
        ScreenManager::Instance().PushScreen(&shop_, 0);
        Frames(1);
    }

    void SetCoins(int32_t coins) { world_->currencies.SetCurrencyToValue("COIN", coins); }
    int32_t Coins() { return world_->currencies.GetCurrencyValue("COIN"); }
    void SetBought(const char* id, int32_t level) { *world_->upgrades.bought_levels.GetOrAdd(id) = level; }
    int32_t Bought(const char* id) { return world_->upgrades.GetBoughtLevel(id); }

    // The card of the upgrade.
    UIComp* Card(const char* id) {
        UIComp* aligner = Comp(&shop_, "upgrades_aligner");
        for (int i = 0; aligner && i < aligner->children.Count(); i++) {
            if (std::string(aligner->children[i]->user_string.c_str()) == id) return aligner->children[i];
        }
        ADD_FAILURE() << "no card " << id;
        return nullptr;
    }

    // What drawing the card recorded.
    std::vector<Drawn> DrawCard(const char* id) {
        Log().clear();
        shop_.OnDrawComp(Card(id));
        return Log();
    }

    // Touch in use: player 0 plays with the touch controls.
    static void UseTouch() {
        ControllerButtons& buttons = ControllerButtons::Global();
        buttons.Initialize(1);
        buttons.SetPlayerDevices(0, ControllerButtons::TOUCH, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    }

    ProjectEnglishTexts texts_;
    ControllerButtons saved_buttons_;
    int32_t (*saved_character_)(const char*) = nullptr;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    ScopedWorldState world_;
    ScreenUpgrades shop_;
};

TEST_F(UpgradesTest, OneCardPerUpgradeInTableOrder) {
    Enter();
    UIComp* aligner = Comp(&shop_, "upgrades_aligner");
    ASSERT_NE(aligner, nullptr);
    std::vector<std::string> cards;
    for (int i = 0; i < aligner->children.Count(); i++) {
        const UIComp* card = aligner->children[i];
        cards.push_back(std::string(card->name.c_str()) + "=" + card->user_string.c_str());
        EXPECT_FALSE(card->save_to_ui_xml);
        EXPECT_TRUE(card->custom_draw && card->interactive);
        EXPECT_TRUE(Near(card->width_before_scaling, 110.0f)) << card->width_before_scaling;
    }
    EXPECT_EQ((std::vector<std::string>{"upgrade_0=FLAT", "upgrade_1=LISTED", "upgrade_2=HALF", "upgrade_3=CAPPED",
                                        "upgrade_4=ZERO"}),
              cards);
    // Entering again builds the cards anew rather than adding a second set.
    ScreenManager::Instance().PopAllScreens(false);
    Frames(1);
    Enter();
    EXPECT_EQ(5, Comp(&shop_, "upgrades_aligner")->children.Count());
}

TEST_F(UpgradesTest, ABuyPaysThePriceWithoutItsFractionWhenTheCoinsCoverItAndALevelIsLeft) {
    // A bought level rings the coins and the shrine; too few coins is the shop's refusal, a
    // level not offered the shrine's thud.
    const std::vector<std::string> kBought = {"sfx/ui/ui-purchase", "sfx/upgrade-success"};
    struct Case {
        const char* name;
        const char* id;
        int32_t bought, coins;
        int32_t bought_after, coins_after;
        std::vector<std::string> sounds;
    } cases[] = {
        {"formula, level 0 costs 5", "FLAT", 0, 5, 1, 0, kBought},
        {"formula, level 1 costs 5 + 1 x (20 + 1)", "FLAT", 1, 30, 2, 4, kBought},
        {"formula, level 2 costs 5 + 4 x (20 + 2)", "FLAT", 2, 93, 3, 0, kBought},
        {"formula, one coin short", "FLAT", 2, 92, 2, 92, {"sfx/ui/ui-fail"}},
        {"endless at its limit: 300 x 0.7 x 2", "LISTED", 3, 420, 4, 0, kBought},
        {"endless one past: 300 x 0.7 x 3", "LISTED", 4, 700, 5, 70, kBought},
        {"listed below the limit", "LISTED", 1, 150, 2, 0, kBought},
        {"10.5 with 10 coins", "HALF", 0, 10, 0, 10, {"sfx/ui/ui-fail"}},
        {"10.5 with 11 coins leaves 1", "HALF", 0, 11, 1, 1, kBought},
        {"at the limit, not endless", "CAPPED", 1, 1000, 1, 1000, {"sfx/upgrade-fail"}},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBought(c.id, c.bought);
        SetCoins(c.coins);
        Played().clear();
        EXPECT_TRUE(Click(&shop_, Card(c.id)->name.c_str()));
        EXPECT_EQ(c.bought_after, Bought(c.id));
        EXPECT_EQ(c.coins_after, Coins());
        EXPECT_EQ(c.sounds, Played());
    }
}

// The panel and the aligner share the cards' prefix but name no upgrade: clicking them buys
// nothing and plays nothing.
TEST_F(UpgradesTest, ComponentsThatNameNoUpgradeAreNoCards) {
    Enter();
    SetCoins(1000);
    for (const char* name : {"upgrade_desc", "upgrades_aligner", "upgrade_selector"}) {
        SCOPED_TRACE(name);
        Played().clear();
        EXPECT_FALSE(Click(&shop_, name));
        EXPECT_EQ(1000, Coins());
        EXPECT_TRUE(Played().empty());
        Log().clear();
        shop_.OnDrawComp(Comp(&shop_, name));
        EXPECT_TRUE(Log().empty());
    }
    for (const char* id : {"FLAT", "LISTED", "HALF", "CAPPED", "ZERO"}) EXPECT_EQ(0, Bought(id)) << id;
}

TEST_F(UpgradesTest, TheJewelRowShowsTheCharactersLevelsThenTheBoughtOnesAndTheBoostPastTheLimit) {
    struct Jewel {
        std::string what;
        float x, scale;
        int blend;
    };
    struct Case {
        const char* name;
        const char* id;
        int32_t bought, character;
        std::vector<Jewel> jewels;  // centred on x 55 (half the card), in drawing order
        std::string boost;          // the boost text, empty for none
        float boost_x;
        std::string value;
    } cases[] = {
        {"two own levels and one bought of five: seven slots",
         "FLAT",
         1,
         2,
         {},
         "",
         0.0f,
         "+30%"},
        {"endless of three bought four times: three filled and +1",
         "LISTED",
         4,
         0,
         {{"ui/gfx/upgrade-jewel-slot.png", -5.0f, 0.7f, 1},
          {"ui/gfx/upgrade-jewel.png", -5.0f, 0.77f, 2},
          {"ui/gfx/upgrade-jewel.png", -5.0f, 0.9f, 2},
          {"ui/gfx/upgrade-jewel-slot.png", 35.0f, 0.7f, 1},
          {"ui/gfx/upgrade-jewel.png", 35.0f, 0.77f, 2},
          {"ui/gfx/upgrade-jewel.png", 35.0f, 0.9f, 2},
          {"ui/gfx/upgrade-jewel-slot.png", 75.0f, 0.7f, 1},
          {"ui/gfx/upgrade-jewel.png", 75.0f, 0.77f, 2},
          {"ui/gfx/upgrade-jewel.png", 75.0f, 0.9f, 2},
          {"ui/gfx/boost.png", 72.0f, 0.7f, 1}},
         "+1",
         72.0f,
         "+40%"},
    };
    // Seven slots 120 / 7 apart from 55 - 60: the first two the character's, the third bought.
    for (int j = 0; j < 7; j++) {
        const float x = -5.0f + static_cast<float>(j) * 120.0f / 7.0f;
        cases[0].jewels.push_back({"ui/gfx/upgrade-jewel-slot.png", x, 0.7f, 1});
        if (j >= 3) continue;
        const char* jewel = j < 2 ? "ui/gfx/upgrade-jewel-char.png" : "ui/gfx/upgrade-jewel.png";
        cases[0].jewels.push_back({jewel, x, 0.77f, 2});
        cases[0].jewels.push_back({jewel, x, 0.9f, 2});
    }
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBought(c.id, c.bought);
        CharacterLevels()[c.id] = c.character;
        const float h = Card(c.id)->height_before_scaling;
        std::vector<Jewel> jewels;
        std::string boost;
        float boost_x = 0.0f;
        bool value_found = false;
        for (const Drawn& d : DrawCard(c.id)) {
            if (d.what.find("jewel") != std::string::npos || d.what == "ui/gfx/boost.png") {
                EXPECT_TRUE(Near(d.y, 1.12f * h)) << d.what;
                jewels.push_back({d.what, d.x, d.scale, d.blend});
            }
            if (d.what == c.boost && !c.boost.empty()) {
                boost = d.what, boost_x = d.x;
                EXPECT_TRUE(d.color.r == 1.0f && d.color.g == 1.0f && d.color.b == 0.0f);
            }
            if (d.what == c.value) {
                value_found = true;
                EXPECT_TRUE(Near(d.x, 55.0f) && Near(d.y, 1.17f * h));
            }
        }
        ASSERT_EQ(c.jewels.size(), jewels.size());
        for (size_t k = 0; k < jewels.size(); k++) {
            SCOPED_TRACE(k);
            EXPECT_EQ(c.jewels[k].what, jewels[k].what);
            EXPECT_TRUE(Near(c.jewels[k].x, jewels[k].x)) << jewels[k].x;
            EXPECT_TRUE(Near(c.jewels[k].scale, jewels[k].scale));
            EXPECT_EQ(c.jewels[k].blend, jewels[k].blend);
        }
        EXPECT_EQ(c.boost, boost);
        EXPECT_TRUE(Near(c.boost_x, boost_x)) << boost_x;
        EXPECT_TRUE(value_found) << c.value;
        CharacterLevels().clear();
    }
}

// The increase and price line stands above a card while a level can be bought.
TEST_F(UpgradesTest, ThePriceLineShowsOnlyWhileALevelCanBeBought) {
    struct Case {
        const char* id;
        int32_t bought, coins;
        std::string line;  // empty: none drawn
    } cases[] = {
        {"FLAT", 1, 100, "+10% for |#ffff00|26|#ffffff||img src='ui/gfx/coin.png' scale=0.5|"},
        {"FLAT", 1, 25, "+10% for |#ff0000|26|#ffffff||img src='ui/gfx/coin.png' scale=0.5|"},
        {"LISTED", 3, 0, "+10% for |#ff0000|420|#ffffff||img src='ui/gfx/coin.png' scale=0.5|"},
        {"CAPPED", 1, 100, ""},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.bought));
        SetBought(c.id, c.bought);
        SetCoins(c.coins);
        const float h = Card(c.id)->height_before_scaling;
        std::string line;
        for (const Drawn& d : DrawCard(c.id)) {
            if (Near(d.y, -0.04f * h)) line = d.what;
        }
        EXPECT_EQ(c.line, line);
    }
}

TEST_F(UpgradesTest, HoveringACardShowsItsHelpInAPanelSizedToTheText) {
    struct Case {
        const char* id;
        bool panel;
        float height;
    } cases[] = {{"FLAT", true, 130.0f}, {"LISTED", true, 160.0f}, {"ZERO", false, 0.0f}};
    Enter();
    UIComp* panel = Comp(&shop_, "upgrade_desc");
    ASSERT_NE(panel, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        panel->SetVisible(false);
        shop_.OnCompHoverEnter(nullptr, Card(c.id));
        EXPECT_EQ(Card(c.id), shop_.selected_card);
        EXPECT_EQ(c.panel, panel->visible);
        if (!c.panel) continue;
        EXPECT_EQ(Card(c.id), panel->parent);
        EXPECT_EQ(330, static_cast<UICompNinePatch*>(panel)->rectangle_width);
        EXPECT_EQ(static_cast<int>(c.height), static_cast<UICompNinePatch*>(panel)->rectangle_height);
        EXPECT_STREQ(c.id, Comp(&shop_, "touch_purchase")->user_string.c_str());
    }
    // Without the touch layout leaving the card ends the selection and hides the panel.
    shop_.OnCompHoverEnter(nullptr, Card("FLAT"));
    shop_.OnCompHoverLeave(nullptr, Card("FLAT"));
    EXPECT_EQ(nullptr, shop_.selected_card);
    EXPECT_FALSE(panel->visible);
}

TEST_F(UpgradesTest, OnTouchATapSelectsTheCardAndThePurchaseButtonBuysIt) {
    Features().insert("MOBILE_UI");
    UseTouch();
    Enter();
    SetCoins(100);
    EXPECT_TRUE(Click(&shop_, Card("FLAT")->name.c_str()));
    EXPECT_EQ(Card("FLAT"), shop_.selected_card);
    EXPECT_EQ(0, Bought("FLAT"));
    EXPECT_EQ(100, Coins());
    // The selection outlives the pointer leaving; the selector pulses over it.
    shop_.OnCompHoverLeave(nullptr, Card("FLAT"));
    EXPECT_EQ(Card("FLAT"), shop_.selected_card);
    UIComp* selector = Comp(&shop_, "upgrade_selector");
    ASSERT_NE(selector, nullptr);
    for (float phase : {0.0f, 0.25f, 0.75f}) {
        ScreenManager::Instance().phase = phase;
        shop_.OnUpdate(0.0f);
        EXPECT_TRUE(Near(selector->alpha, 0.6f + 0.4f * std::sin(2.0f * 3.14159265f * phase))) << phase;
    }
    EXPECT_FALSE(Click(&shop_, "touch_purchase"));
    EXPECT_EQ(1, Bought("FLAT"));
    EXPECT_EQ(95, Coins());
}

// Without touch in use a click buys even with the touch layout.
TEST_F(UpgradesTest, WithTheTouchLayoutButNoTouchAClickBuys) {
    Features().insert("MOBILE_UI");
    Enter();
    SetCoins(100);
    EXPECT_TRUE(Click(&shop_, Card("FLAT")->name.c_str()));
    EXPECT_EQ(1, Bought("FLAT"));
}

TEST_F(UpgradesTest, LeavingSavesTheBoughtLevelsIntoTheProfile) {
    Enter();
    SetCoins(100);
    Click(&shop_, Card("FLAT")->name.c_str());
    EXPECT_EQ(nullptr, profile_.GetValue(GloomkinModuleWorldState::kWorldArray, GloomkinModuleWorldState::kWorldNode,
                                         "key.STRING.WS_UPGRADES"));
    shop_.OnBackAction();
    Frames(20);
    const char* saved = profile_.GetValue(GloomkinModuleWorldState::kWorldArray, GloomkinModuleWorldState::kWorldNode,
                                          "key.STRING.WS_UPGRADES");
    // The bought levels in table order.
    EXPECT_STREQ("1,0,0,0,0", saved);
    EXPECT_EQ(std::vector<std::string>{}, StackNames());
}

// The hub's shrine opens the shop through its interaction script.
TEST_F(UpgradesTest, TheHubsShrineOpensTheShop) {
    const char hub[] = "stages/handmade/hub.xml";
    const char shrine[] = "actors/misc/upgrade-shrine.xml";
    const char script[] = "scripts/interactions/upgrade-shrine.nut";
    for (const char* file : {hub, shrine, script}) {
        ui_test::UIServices::Files()[file] = ProjectResource(file);
        ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
    }
    DataManager& data = DataManager::GetProgramInstance();
    EXPECT_STREQ(shrine, data.GetNodeValue(hub, "ACTOR", "upgrade_shrine", "type"));
    EXPECT_STREQ(script, data.GetNodeValueAt(shrine, "INTERACTIONS", 0, "interaction_0_external_script"));
    data.UnloadDatabaseByName(hub);
    data.UnloadDatabaseByName(shrine);
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("UpgradeShrine");
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(scripts.ExecString(vm, (ui_test::UIServices::Files()[script] + "\nOnInteraction(0, 0);\n").c_str()));
    scripts.DestroyVM(vm);
    for (const char* file : {hub, shrine, script}) ui_test::UIServices::Files().erase(file);
    EXPECT_EQ(std::vector<std::string>{"Upgrades"}, StackNames());
}

}  // namespace
}  // namespace game_screens_test
