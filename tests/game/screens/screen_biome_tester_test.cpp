// The biome tester in process, on the project's biomes, layouts and layout cache: the panel
// (every biome, the layouts by file name, the modifiers with "NONE" chosen again at each entry),
// the level bounds and the slider's snapping, the quest each start fills from the controls, the
// players' devices, the seed from the clock, a start without a biome, and a UI file without the
// slider and the check boxes.
#include "game/screens/screen_biome_tester.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/layout_cache.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/prefab_placer.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"

namespace biome_tester_test {
namespace {

// What the game was handed at a start, copied at that moment.
struct Started {
    int calls = 0;
    const Quest* quest = nullptr;
    int32_t current_level = -1, starting_level = -1, length = -1, difficulty = -1, seed = -1;
    std::string biome;
    std::string layout;
    int32_t modifier = -1;
    bool fixed = false;
    int32_t mode = -1;
    std::vector<int32_t> required;
    int32_t game_players = -1;
};

Started& Last() {
    static Started started;
    return started;
}

void RecordStart(Quest* quest) {
    Started& s = Last();
    s.calls++;
    s.quest = quest;
    s.current_level = quest->current_level;
    s.starting_level = quest->starting_level;
    s.length = quest->length;
    s.difficulty = quest->difficulty;
    s.seed = quest->seed;
    s.biome = quest->biome ? quest->biome->id.c_str() : "(none)";
    s.layout = quest->layout_override.c_str();
    s.modifier = quest->modifier_override;
    s.fixed = quest->instructions_template->fixed_for_all_levels;
    s.mode = quest->instructions_template->mode;
    s.required.assign(quest->instructions_template->required_features.begin(),
                      quest->instructions_template->required_features.end());
    s.game_players = GloomkinGame::Instance().players.count;
}

int64_t& EpochSeconds() {
    static int64_t seconds = 0;
    return seconds;
}

int64_t AnswerEpochSeconds() { return EpochSeconds(); }

bool Logged(const std::string& line) {
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
        if (text == line) return true;
    }
    return false;
}

class BiomeTesterTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        if (HasFatalFailure()) return;
        saved_buttons_ = ControllerButtons::Global();
        ControllerButtons::Global().Initialize(ControllerButtons::GAMEPAD_SLOTS);
        saved_player_count_ = GloomkinGame::Instance().players.count;
        services_.engine->Set(&dr_api_t::DR_GetTimeSecondsElapsedSinceEpoch, AnswerEpochSeconds);
        Last() = Started();
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        // Without its file and without biomes the layout cache loads empty again.
        ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
        BiomeDatabase::Clear();
        LevelGenerator::Get().layout_cache.Load();
        GloomkinGame::Instance().players.count = saved_player_count_;
        ControllerButtons::Global() = saved_buttons_;
        LevelGenTest::TearDown();
    }

    // The project's biomes and layouts, the UI file (the project's unless given), the screen
    // preloaded with the recorder as its start, and entered.
    void Open(const std::string& ui_file = "", bool content = true) {
        if (content) ProjectContent(true);
        ui_test::UIServices::Files()["ui/BiomeTester.xml"] =
            ui_file.empty() ? ProjectResource("ui/BiomeTester.xml") : ui_file;
        ASSERT_FALSE(ui_test::UIServices::Files()["ui/BiomeTester.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        screen_.start_quest = RecordStart;
        screen_.level = 1;
        ASSERT_TRUE(Screen::Preload(&screen_));
        screen_.OnEnter();
    }

    UIComp* Comp(const char* name) {
        UIComp* comp = screen_.GetComp(name);
        EXPECT_NE(nullptr, comp) << name;
        return comp;
    }

    UICompDropDownList* List(const char* name) {
        UIComp* comp = Comp(name);
        return comp && comp->type == UICOMP_DROPDOWNLIST ? static_cast<UICompDropDownList*>(comp) : nullptr;
    }

    // "id=text" of every line joined by ";", then "|" and the selected line's id.
    std::string Lines(const char* name) {
        UICompDropDownList* list = List(name);
        if (!list) return "(none)";
        std::string text;
        for (int i = 0; i < list->GetLineCount(); i++) {
            text += (i ? ";" : "") + std::string(list->GetLine(i)->id.c_str()) + "=" + list->GetLine(i)->text.c_str();
        }
        const UICompDropDownList::Line* chosen = list->GetSelectedLine();
        return text + "|" + (chosen ? chosen->id.c_str() : "");
    }

    void Type(const char* name, const char* text) {
        UIComp* comp = Comp(name);
        ASSERT_TRUE(comp && comp->type == UICOMP_EDITBOX) << name;
        static_cast<UICompEditbox*>(comp)->text = text;
    }

    bool Click(const char* name) {
        UIComp* comp = Comp(name);
        return comp && screen_.OnClick(comp);
    }

    std::string Text(const char* name) { return ScreenManager::Instance().GetCompText(Comp(name), "").c_str(); }

    // A checkbox click as the user makes it: the box toggles itself, then the screen hears it.
    void ToggleBox(const char* name) {
        UIComp* box = Comp(name);
        ASSERT_NE(nullptr, box);
        ScreenManager& screens = ScreenManager::Instance();
        screens.SetCheckboxValue(box, !screens.GetCheckboxValue(box, false));
        screen_.OnClick(box);
    }

    void SlideTo(float value) {
        UIComp* slider = Comp("slider");
        ASSERT_NE(nullptr, slider);
        ScreenManager::Instance().SetSliderValue(slider, value);
        screen_.OnClick(slider);
    }

    // The devices of a player as "type:slot" joined by ",".
    static std::string Devices(int player) {
        const ControllerButtons::Player* p = ControllerButtons::Global().GetPlayer(player);
        if (!p) return "(none)";
        std::string text;
        for (const ControllerButtons::Device& device : p->devices) {
            text += (text.empty() ? "" : ",") + std::to_string(device.type) + ":" + std::to_string(device.slot);
        }
        return text;
    }

    ScreenBiomeTester screen_;
    ControllerButtons saved_buttons_;
    int32_t saved_player_count_ = 1;
};

TEST_F(BiomeTesterTest, ThePanelListsEveryBiomeTheLayoutsByFileNameAndTheModifiersWithNoneChosen) {
    Open();
    // Database order (by min_diff), the locked sewers and palace and the disabled crypts too.
    EXPECT_EQ("dungeon=dungeon;crypts=crypts;sewers=sewers;palace=palace|dungeon", Lines("dropdown_biomes"));
    EXPECT_EQ("stages/biomes/dungeon/layouts/30x24-hall.xml=30x24-hall.xml;"
              "stages/biomes/dungeon/layouts/40x40-boss.xml=40x40-boss.xml;"
              "stages/biomes/dungeon/layouts/46x30-simple.xml=46x30-simple.xml|"
              "stages/biomes/dungeon/layouts/30x24-hall.xml",
              Lines("dropdown_layouts"));
    EXPECT_EQ("DOORS_TO_SPIKES=DOORS_TO_SPIKES;GOLD_RUSH=GOLD_RUSH;NONE=NONE|NONE", Lines("level_mods"));
    EXPECT_EQ("1", Text("level"));

    // Another biome chosen: the next click lists its layouts, and the biome stays chosen.
    List("dropdown_biomes")->SelectLineById("sewers");
    EXPECT_TRUE(Click("level_plus"));
    EXPECT_EQ("dungeon=dungeon;crypts=crypts;sewers=sewers;palace=palace|sewers", Lines("dropdown_biomes"));
    EXPECT_EQ("stages/biomes/sewers/layouts/32x32-challenge.xml=32x32-challenge.xml;"
              "stages/biomes/sewers/layouts/36x28-pipes.xml=36x28-pipes.xml|"
              "stages/biomes/sewers/layouts/32x32-challenge.xml",
              Lines("dropdown_layouts"));
    // A biome without layouts leaves the list empty.
    List("dropdown_biomes")->SelectLineById("crypts");
    Click("level_minus");
    EXPECT_EQ("|", Lines("dropdown_layouts"));
}

TEST_F(BiomeTesterTest, ReEntryReadsTheLayoutCacheAgainAndChoosesNoModifierAgain) {
    Open();
    List("level_mods")->SelectLineById("GOLD_RUSH");
    // A layout of the dungeon added to the cache file while the screen is away.
    std::string cache = ui_test::UIServices::Files()[LayoutCache::kCacheFile];
    const size_t end = cache.find("</array>");
    ASSERT_NE(std::string::npos, end);
    cache.insert(end, "<node id=\"stages/biomes/dungeon/layouts/new-room.xml\" theme_id=\"dungeon\" "
                      "layout_class=\"NORMAL\" size=\"20-20\"/>\n");
    ui_test::UIServices::Files()[LayoutCache::kCacheFile] = cache;
    screen_.OnEnter();
    EXPECT_EQ("DOORS_TO_SPIKES=DOORS_TO_SPIKES;GOLD_RUSH=GOLD_RUSH;NONE=NONE|NONE", Lines("level_mods"));
    EXPECT_NE(std::string::npos, Lines("dropdown_layouts").find("layouts/new-room.xml=new-room.xml"))
        << Lines("dropdown_layouts");
}

TEST_F(BiomeTesterTest, TheLevelStaysWithinOneAndTwoHundred) {
    Open();
    EXPECT_TRUE(Click("level_minus"));
    EXPECT_EQ("1", Text("level"));
    for (int i = 0; i < 198; i++) Click("level_plus");
    EXPECT_EQ("199", Text("level"));
    Click("level_plus");
    Click("level_plus");
    EXPECT_EQ("200", Text("level"));
    EXPECT_EQ(200, screen_.level);
    Click("level_minus");
    EXPECT_EQ("199", Text("level"));
}

TEST_F(BiomeTesterTest, ASliderClickSnapsToTheFourPlayerCounts) {
    Open();
    const struct {
        float value;
        const char* players;
        float snapped;
    } cases[] = {
        {0.0f, "1", 0.0f},   {0.1665f, "1", 0.0f}, {0.1667f, "2", 0.333f}, {0.333f, "2", 0.333f},
        {0.4999f, "2", 0.333f}, {0.5f, "3", 0.666f}, {0.6f, "3", 0.666f},    {0.8332f, "3", 0.666f},
        {0.8334f, "4", 1.0f},   {1.0f, "4", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SlideTo(c.value);
        EXPECT_EQ(c.players, Text("num_players"));
        EXPECT_FLOAT_EQ(c.snapped, ScreenManager::Instance().GetSliderValue(Comp("slider")));
    }
    // Between the snapped values the start reads the count with its own bounds.
    EXPECT_EQ(1, ScreenBiomeTester::PlayersForStart(0.19f));
    EXPECT_EQ(2, ScreenBiomeTester::PlayersForStart(0.2f));
    EXPECT_EQ(2, ScreenBiomeTester::PlayersForStart(0.49f));
    EXPECT_EQ(3, ScreenBiomeTester::PlayersForStart(0.5f));
    EXPECT_EQ(3, ScreenBiomeTester::PlayersForStart(0.749f));
    EXPECT_EQ(4, ScreenBiomeTester::PlayersForStart(0.75f));
}

TEST_F(BiomeTesterTest, TheCheckBoxesToggleTheirOwnFlagOnly) {
    Open();
    ToggleBox("cb_challenge");
    EXPECT_TRUE(screen_.challenge);
    EXPECT_FALSE(screen_.procedural);
    ToggleBox("cb_procedural");
    EXPECT_TRUE(screen_.procedural);
    EXPECT_TRUE(screen_.challenge);
    ToggleBox("cb_challenge");
    EXPECT_FALSE(screen_.challenge);
    EXPECT_TRUE(screen_.procedural);
    EXPECT_TRUE(ScreenManager::Instance().GetCheckboxValue(Comp("cb_procedural"), false));
    EXPECT_FALSE(ScreenManager::Instance().GetCheckboxValue(Comp("cb_challenge"), false));
}

// One start's set-up and the quest the game must be handed.
struct StartCase {
    const char* name;
    const char* biome;
    const char* layout;    // line id chosen in "dropdown_layouts"
    const char* modifier;  // line id chosen in "level_mods"
    const char* req[5];    // req_hp, req_perks, req_items, req_sacrifice, req_chest
    bool procedural, challenge;
    int level_clicks;
    const char* seed;
    // Expected.
    std::string layout_override;
    int32_t modifier_override;
    int32_t mode;
    std::vector<int32_t> required;
};

TEST_F(BiomeTesterTest, StartFillsTheQuestFromEveryControl) {
    const std::vector<StartCase> cases = {
        {"a plain layout level", "dungeon", "stages/biomes/dungeon/layouts/46x30-simple.xml", "NONE",
         {"", "", "", "", ""}, false, false, 0, "77",
         "stages/biomes/dungeon/layouts/46x30-simple.xml", LEVEL_MODIFIER_NONE, LEVEL_MODE_LAYOUT, {}},
        {"places in editbox order", "sewers", "stages/biomes/sewers/layouts/36x28-pipes.xml", "GOLD_RUSH",
         {"1", "", "", "", "2"}, false, false, 4, "-5",
         "stages/biomes/sewers/layouts/36x28-pipes.xml", LEVEL_MODIFIER_GOLD_RUSH, LEVEL_MODE_LAYOUT,
         {TIP_TYPE_HEALING, TIP_TYPE_CHEST_OTHER, TIP_TYPE_CHEST_OTHER}},
        {"every place kind in order; zero gives none", "palace", "stages/biomes/palace/layouts/44x30-court.xml",
         "DOORS_TO_SPIKES",
         {"2", "1", "1", "1", "0"}, true, false, 9, "123456",
         "stages/biomes/palace/layouts/44x30-court.xml", LEVEL_MODIFIER_DOORS_TO_SPIKES, LEVEL_MODE_PROCEDURAL,
         {TIP_TYPE_HEALING, TIP_TYPE_HEALING, TIP_TYPE_PERK, TIP_TYPE_WEAPON_RACK, TIP_TYPE_SACRIFICE}},
        {"a negative count and a text that is no number give none", "dungeon",
         "stages/biomes/dungeon/layouts/30x24-hall.xml", "NONE", {"-3", "x", "", "", "1"}, true, false, 0, "1",
         "stages/biomes/dungeon/layouts/30x24-hall.xml", LEVEL_MODIFIER_NONE, LEVEL_MODE_PROCEDURAL,
         {TIP_TYPE_CHEST_OTHER}},
        {"a challenge clears the layout, requires the challenge and is not procedural", "sewers",
         "stages/biomes/sewers/layouts/36x28-pipes.xml", "NONE", {"", "1", "", "", ""}, true, true, 0, "9",
         "", LEVEL_MODIFIER_NONE, LEVEL_MODE_LAYOUT, {TIP_TYPE_PERK, TIP_TYPE_CHALLENGE_LEVEL}},
    };
    const char* const boxes[5] = {"req_hp", "req_perks", "req_items", "req_sacrifice", "req_chest"};
    Open();
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the screen's entry state: level 1, both boxes off, no modifier.
        ScreenManager::Instance().SetCheckboxValue(Comp("cb_procedural"), false);
        ScreenManager::Instance().SetCheckboxValue(Comp("cb_challenge"), false);
        screen_.level = 1;
        screen_.OnEnter();
        List("dropdown_biomes")->SelectLineById(c.biome);
        for (int i = 0; i < c.level_clicks; i++) Click("level_plus");
        List("dropdown_layouts")->SelectLineById(c.layout);
        List("level_mods")->SelectLineById(c.modifier);
        for (int i = 0; i < 5; i++) Type(boxes[i], c.req[i]);
        if (c.procedural) ToggleBox("cb_procedural");
        if (c.challenge) ToggleBox("cb_challenge");
        Type("seed", c.seed);
        Last() = Started();
        EXPECT_TRUE(Click("StartGame"));
        ASSERT_EQ(1, Last().calls);
        EXPECT_EQ(&screen_.quest, Last().quest);
        EXPECT_EQ(0, Last().current_level);
        EXPECT_EQ(0, Last().starting_level);
        EXPECT_EQ(7, Last().length);
        EXPECT_EQ(1 + c.level_clicks, Last().difficulty);
        EXPECT_EQ(atoi(c.seed), Last().seed);
        EXPECT_EQ(c.biome, Last().biome);
        EXPECT_TRUE(Last().fixed);
        EXPECT_EQ(c.layout_override, Last().layout);
        EXPECT_EQ(c.modifier_override, Last().modifier);
        EXPECT_EQ(c.mode, Last().mode);
        EXPECT_EQ(c.required, Last().required);
        // The screen stays; every start empties the list before filling it.
        Click("StartGame");
        EXPECT_EQ(c.required, Last().required);
    }
}

TEST_F(BiomeTesterTest, ThePlayersDevicesFollowThePlayerCount) {
    Open();
    SlideTo(0.6f);
    Click("StartGame");
    ASSERT_EQ(1, Last().calls);
    EXPECT_EQ(3, Last().game_players);
    EXPECT_EQ(3, GloomkinGame::Instance().players.count);
    const std::string keyboard = std::to_string(ControllerButtons::WASDMOUSE);
    const std::string pad = std::to_string(ControllerButtons::GAMEPAD);
    EXPECT_EQ(keyboard + ":0", Devices(0));
    EXPECT_EQ(pad + ":0", Devices(1));
    EXPECT_EQ(pad + ":1", Devices(2));

    SlideTo(1.0f);
    Click("StartGame");
    EXPECT_EQ(4, GloomkinGame::Instance().players.count);
    EXPECT_EQ(pad + ":2", Devices(3));

    // One player: the others lose their devices and player 0 gets the single-player ones.
    SlideTo(0.0f);
    Click("StartGame");
    EXPECT_EQ(1, Last().game_players);
    EXPECT_EQ("", Devices(1));
    EXPECT_EQ("", Devices(2));
    EXPECT_EQ("", Devices(3));
    EXPECT_NE(keyboard + ":0", Devices(0));
    EXPECT_NE("", Devices(0));
}

TEST_F(BiomeTesterTest, AnEmptySeedTakesTheClocksSecondsAndAMissingSeedBoxKeepsTheSeed) {
    Open();
    EpochSeconds() = 1767000123;
    Type("seed", "");
    Click("StartGame");
    EXPECT_EQ(1767000123, Last().seed);
    // Two starts in the same second get the same seed.
    Click("StartGame");
    EXPECT_EQ(1767000123, Last().seed);
    EpochSeconds() = 1767000124;
    Click("StartGame");
    EXPECT_EQ(1767000124, Last().seed);
}

TEST_F(BiomeTesterTest, AStartWithoutABiomeIsLoggedAndRefused) {
    // No biome at all: the list is empty, so no line is chosen.
    Open("", false);
    EXPECT_EQ("|", Lines("dropdown_biomes"));
    SlideTo(1.0f);
    Click("StartGame");
    EXPECT_EQ(0, Last().calls);
    EXPECT_TRUE(Logged("Biome tester: no biome is chosen, so no run is started."));
    EXPECT_TRUE(Logged("Invalid biome id (null)"));
    // Neither the devices nor the player count changed.
    EXPECT_EQ(saved_player_count_, GloomkinGame::Instance().players.count);
    EXPECT_EQ("", Devices(2));
}

TEST_F(BiomeTesterTest, WithoutSliderAndCheckBoxesTheRunIsForOnePlayerAndNotProceduralOrAChallenge) {
    Open("<?xml version=\"1.0\"?><root><array id=\"COMPONENTS\">"
         "<node name=\"dropdown_biomes\" type=\"DROPDOWNLIST\" inherit=\"InspectorDropDown\"/>"
         "<node name=\"StartGameNow\" type=\"BUTTON\" inherit=\"InspectorButton\"/>"
         "</array></root>");
    List("dropdown_biomes")->SelectLineById("palace");
    // Clicks on components the file does not have change nothing and still count as handled.
    UIComp stand_in;
    stand_in.name = "cb_challenge";
    stand_in.UpdateNameHash();
    EXPECT_TRUE(screen_.OnClick(&stand_in));
    EXPECT_TRUE(Click("StartGameNow"));
    ASSERT_EQ(1, Last().calls);
    EXPECT_EQ("palace", Last().biome);
    EXPECT_EQ(1, Last().game_players);
    EXPECT_EQ(LEVEL_MODE_LAYOUT, Last().mode);
    EXPECT_EQ(std::vector<int32_t>{}, Last().required);
    // Without the seed box the seed keeps its value.
    EXPECT_EQ(1234, Last().seed);
}

TEST_F(BiomeTesterTest, WithoutTheBiomeListTheSewersAreTested) {
    Open("<?xml version=\"1.0\"?><root><array id=\"COMPONENTS\">"
         "<node name=\"StartGame\" type=\"BUTTON\" inherit=\"InspectorButton\"/>"
         "</array></root>");
    Click("StartGame");
    ASSERT_EQ(1, Last().calls);
    EXPECT_EQ("sewers", Last().biome);
}

}  // namespace
}  // namespace biome_tester_test
