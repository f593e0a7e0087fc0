// The biome tester and the affixes overview in the real program, started headless on the editor
// bench and pushed from the main menu: a set-up chosen with the tester's controls starts a real
// run whose first level is generated from it; the overview lists an affix table of the run's own
// by slot under its filters, outside the development environment, and logs its icon files.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kLayout[] = "stages/biomes/dungeon/layouts/30x24-hall.xml";

class BiomeTesterAffixesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

std::string Lines(const ChildRun& run, const std::string& label, const std::string& name) {
    return Item(run, label, "lines " + name);
}

TEST_F(BiomeTesterAffixesRunTest, AChosenSetUpStartsARealRunOfTheQuest) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push BiomeTester", "wait-top BiomeTester", "wait 4",
                  "comps entry dropdown_biomes dropdown_layouts level_mods level num_players slider"});
    // The level keeps to its lower bound, then goes up twice.
    Add(&script, {"click-comp level_minus", "wait 3", "comps floor level", "click-comp level_plus", "wait 3",
                  "click-comp level_plus", "wait 3", "comps raised level"});
    Add(&script, {"select-line dropdown_layouts " + std::string(kLayout), "select-line level_mods GOLD_RUSH",
                  "click-comp req_hp", "wait 3", "type 1", "wait 3", "click-comp req_chest", "wait 3", "type 2",
                  "wait 3", "click-comp seed", "wait 3", "type 4242", "wait 3"});
    // The challenge box on and off again leaves the procedural box alone.
    Add(&script, {"click-comp cb_challenge", "wait 3", "comps challenge_on cb_challenge cb_procedural",
                  "click-comp cb_challenge", "wait 3", "comps challenge_off cb_challenge cb_procedural"});
    // Pressing the slider in its middle (just below one half of its track) and letting go: two
    // players, the slider at its second value.
    Add(&script, {"press-comp slider", "wait 4", "release", "wait 4", "comps players slider num_players"});
    Add(&script, {"comps before_start dropdown_layouts level_mods req_hp req_chest seed", "click-comp StartGame"});
    // The loading screen, then the generated level on the stage screen.
    Add(&script, {"wait-top Stage", "wait 10"});
    LogOnFailure failure_log;
    const ChildRun run = RunBench(script);
    failure_log.log = run.log;

    // Every biome, locked and disabled ones too; the dungeon's layouts by file name; no modifier.
    EXPECT_EQ("0|dungeon=dungeon;crypts=crypts;sewers=sewers;palace=palace", Lines(run, "entry", "dropdown_biomes"));
    EXPECT_EQ("0|stages/biomes/dungeon/layouts/30x24-hall.xml=30x24-hall.xml;"
              "stages/biomes/dungeon/layouts/40x40-boss.xml=40x40-boss.xml;"
              "stages/biomes/dungeon/layouts/46x30-simple.xml=46x30-simple.xml",
              Lines(run, "entry", "dropdown_layouts"));
    EXPECT_EQ("2|DOORS_TO_SPIKES=DOORS_TO_SPIKES;GOLD_RUSH=GOLD_RUSH;NONE=NONE", Lines(run, "entry", "level_mods"));
    EXPECT_EQ("1", ReadComp(run, "entry", "level").text);
    EXPECT_EQ("1", ReadComp(run, "floor", "level").text);
    EXPECT_EQ("3", ReadComp(run, "raised", "level").text);

    EXPECT_EQ(1, ReadComp(run, "challenge_on", "cb_challenge").check);
    EXPECT_EQ(0, ReadComp(run, "challenge_on", "cb_procedural").check);
    EXPECT_EQ(0, ReadComp(run, "challenge_off", "cb_challenge").check);
    EXPECT_EQ(0, ReadComp(run, "challenge_off", "cb_procedural").check);

    EXPECT_EQ("0.333", Item(run, "players", "slider slider"));
    EXPECT_EQ("2", ReadComp(run, "players", "num_players").text);
    EXPECT_EQ("1", ReadComp(run, "before_start", "req_hp").text);
    EXPECT_EQ("2", ReadComp(run, "before_start", "req_chest").text);
    EXPECT_EQ("4242", ReadComp(run, "before_start", "seed").text);

    // The quest handed to the game (the biome, the forced layout, QDIFF, QSEED, the modifier, a
    // layout level and the places in editbox order: healing, then two chests), then its first
    // level generated behind the loading screen from the forced layout with the quest's seed,
    // holding the healing place, and the stage screen on top.
    const std::string started = std::string("Biome tester: starting biome dungeon, layout '") + kLayout +
                                "', level 3, seed 4242, modifier 1, mode 0, places '3,2,2', 2 player(s).";
    EXPECT_EQ(1, run.Count(started)) << run.log;
    EXPECT_EQ("", run.MissingInOrder({started, "PushScreen: 'LoadingStage'", "Loading stage 'scripts/level-generation/",
                                      "levelgenrandoinit 4242", "GenerateAndEnter()",
                                      std::string("base layout ") + kLayout, "BIP Fullfilled feature HEALING",
                                      "PushScreen: 'Stage'"}))
        << run.log;
    EXPECT_EQ(0, run.Count("no biome is chosen")) << run.log;
}

// Test affix types over the six slots, added to the game's own table in the run's content.
constexpr char kTestAffixes[] =
    "<array id=\"TEST_BLADE\"><node id=\"info\" name=\"Test blade\" slot=\"WEAPON\" base_damage=\"4\" "
    "damage_type=\"LIGHTNING\" trigger_on_event=\"DASH\" difficulty_level_min=\"1\" difficulty_level_max=\"3\" "
    "description=\"Sparks.\"/></array>\n"
    "<array id=\"TEST_MAIL\"><node id=\"info\" name=\"Test mail\" slot=\"TORSO\" disabled_in_booth_mode=\"1\" "
    "no_leveling=\"1\" description=\"Heavy.\"/></array>\n"
    "<array id=\"TEST_COWL\"><node id=\"info\" name=\"Test cowl\" slot=\"HEAD\" status_effect=\"SLOW\" "
    "base_damage=\"2\" force_rarity=\"RARITY_RARE\" description=\"Chills.\"/></array>\n"
    "<array id=\"TEST_TREADS\"><node id=\"info\" name=\"Test treads\" slot=\"BOOTS\" difficulty_level_min=\"0\" "
    "difficulty_level_max=\"0\" description=\"Quiet.\"/></array>\n"
    "<array id=\"TEST_RING\"><node id=\"info\" name=\"Test ring\" slot=\"TRINKET\" "
    "icon=\"items/affix_icons/ring.png\" difficulty_level_min=\"1\" description=\"Shiny.\"/></array>\n"
    "<array id=\"TEST_BOON\"><node id=\"info\" name=\"Test boon\" slot=\"GLOBAL\" require_min_players=\"2\" "
    "description=\"Shared.\"/></array>\n";

TEST_F(BiomeTesterAffixesRunTest, TheAffixTableIsListedBySlotUnderItsFilters) {
    std::string table = ReadFile(BuildDirectory() / "res" / "items" / "affixes.xml");
    const size_t end = table.rfind("</root>");
    ASSERT_NE(std::string::npos, end);
    table.insert(end, kTestAffixes);
    BenchOptions options;
    // Outside the development environment: the overview is open there too.
    options.features = "";
    options.files = {{"items/affixes.xml", table}};
    const std::string counts =
        "comps %s diff slot_WEAPON slot_TORSO slot_HEAD slot_BOOTS slot_TRINKET slot_GLOBAL booth";
    auto comps = [&counts](const char* label) {
        char line[256];
        snprintf(line, sizeof line, counts.c_str(), label);
        return std::string(line);
    };
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push Affixes", "wait-top Affixes", "wait 4", comps("entry")});
    Add(&script, {"click-comp diff_minus", "wait 3", comps("below_any"), "click-comp diff_plus", "wait 3",
                  comps("zero"), "click-comp diff_plus", "wait 3", comps("one"),
                  "click-comp diff_minus", "wait 3", "click-comp diff_minus", "wait 3", comps("back")});
    Add(&script, {"click-comp booth", "wait 3", comps("booth")});
    LogOnFailure failure_log;
    const ChildRun run = RunBench(script, options);
    failure_log.log = run.log;

    auto slots = [&run](const std::string& label) {
        std::string text = ReadComp(run, label, "diff").text;
        for (const char* slot : {"WEAPON", "TORSO", "HEAD", "BOOTS", "TRINKET", "GLOBAL"}) {
            text += " " + ReadComp(run, label, std::string("slot_") + slot).text;
        }
        return text;
    };
    // The game's own two trinkets and three perks are listed with the test's types; the boon
    // needs MULTIPLAYER.
    EXPECT_EQ("any WEAPON: 1 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 3 GLOBAL: 3", slots("entry"));
    EXPECT_EQ("any WEAPON: 1 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 3 GLOBAL: 3", slots("below_any"));
    EXPECT_EQ("0 WEAPON: 0 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 2 GLOBAL: 3", slots("zero"));
    EXPECT_EQ("1 WEAPON: 1 TORSO: 1 HEAD: 1 BOOTS: 0 TRINKET: 3 GLOBAL: 3", slots("one"));
    EXPECT_EQ("any WEAPON: 1 TORSO: 1 HEAD: 1 BOOTS: 1 TRINKET: 3 GLOBAL: 3", slots("back"));
    EXPECT_EQ("any WEAPON: 1 TORSO: 0 HEAD: 1 BOOTS: 1 TRINKET: 3 GLOBAL: 3", slots("booth"));
    EXPECT_EQ("1", Item(run, "booth", "check booth"));

    // The icon folder: the test ring's icon is in use, the other one is not; each logged once, at
    // the one entry.
    EXPECT_EQ("", run.MissingInOrder({"icon in use: items/affix_icons/ring.png",
                                      "icon NOT in use: items/affix_icons/skull.png"}))
        << run.log;
    EXPECT_EQ(1, run.Count("icon in use: items/affix_icons/ring.png"));
    EXPECT_EQ(1, run.Count("icon NOT in use: items/affix_icons/skull.png"));
}

}  // namespace
