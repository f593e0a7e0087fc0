// The cheats screen in the real program, started headless on the editor bench and pushed from the
// main menu: its UI file with the project's templates, the project's item and affix tables in its
// lists sorted by display name, a check box for each of the game's behaviours, and its buttons
// and filters answering clicks, all without a popup or an error.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

// The display names of a "lines" read-back ("selected|id=text;id=text;..."), in order.
std::vector<std::string> LineTexts(const std::string& lines) {
    std::vector<std::string> texts;
    const size_t bar = lines.find('|');
    std::stringstream stream(bar == std::string::npos ? std::string() : lines.substr(bar + 1));
    std::string line;
    while (std::getline(stream, line, ';')) {
        const size_t equals = line.find('=');
        texts.push_back(equals == std::string::npos ? line : line.substr(equals + 1));
    }
    return texts;
}

bool SortedByBytes(const std::vector<std::string>& texts) {
    for (size_t i = 1; i < texts.size(); i++) {
        if (strcmp(texts[i - 1].c_str(), texts[i].c_str()) > 0) return false;
    }
    return true;
}

TEST(CheatsRunTest, TheScreenOpensWithTheGamesTablesAndBehavioursAndAnswersItsControls) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    std::vector<std::string> script = MenuUp();
    Add(&script, {"push Cheats", "wait-top Cheats", "wait 4",
                  "comps entry godmode enemy_coins autoaim autoaim_offscreen cinema cam_lerp lvl rarity items "
                  "affixes Explode behalign"});
    Add(&script, {"click-comp plus", "wait 3", "click-comp plus", "wait 3", "click-comp minus", "wait 3",
                  "comps level lvl", "click-comp rarity", "wait 3", "comps rarity rarity"});
    Add(&script,
        {"click-comp cb_perks_affixes", "wait 3", "comps no_perks cb_perks_affixes cb_others_affixes affixes"});
    Add(&script, {"click-comp godmode", "wait 3", "comps god godmode", "click-comp all_beh", "wait 3",
                  "comps all_off Explode", "click-comp all_beh", "wait 3", "comps all_on Explode"});
    LogOnFailure failure_log;
    const ChildRun run = RunBench(script);
    failure_log.log = run.log;

    // What the screen's own code set on loading and entering.
    EXPECT_EQ(1, ReadComp(run, "entry", "autoaim").check);
    EXPECT_EQ(1, ReadComp(run, "entry", "autoaim_offscreen").check);
    EXPECT_EQ(1, ReadComp(run, "entry", "enemy_coins").check);
    EXPECT_EQ(0, ReadComp(run, "entry", "godmode").check);
    EXPECT_EQ(0, ReadComp(run, "entry", "cinema").check);
    EXPECT_EQ("1.000", ReadComp(run, "entry", "cam_lerp").text);
    EXPECT_EQ("Common", ReadComp(run, "entry", "rarity").text);  // the rarity by its shown name
    // The game's behaviours have their boxes, ticked.
    EXPECT_TRUE(ReadComp(run, "entry", "Explode").shown);
    EXPECT_EQ(1, ReadComp(run, "entry", "Explode").check);

    const std::vector<std::string> items = LineTexts(Item(run, "entry", "lines items"));
    const std::vector<std::string> affixes = LineTexts(Item(run, "entry", "lines affixes"));
    EXPECT_GT(items.size(), 3u);
    EXPECT_TRUE(SortedByBytes(items)) << Item(run, "entry", "lines items");
    EXPECT_TRUE(SortedByBytes(affixes)) << Item(run, "entry", "lines affixes");
    // Without the perks the list is shorter but not empty, and the others' box stays ticked.
    const std::vector<std::string> no_perks = LineTexts(Item(run, "no_perks", "lines affixes"));
    EXPECT_EQ(0, ReadComp(run, "no_perks", "cb_perks_affixes").check);
    EXPECT_EQ(1, ReadComp(run, "no_perks", "cb_others_affixes").check);
    EXPECT_LT(no_perks.size(), affixes.size());
    EXPECT_FALSE(no_perks.empty());

    EXPECT_EQ("2", ReadComp(run, "level", "lvl").text);
    EXPECT_EQ("Rare", ReadComp(run, "rarity", "rarity").text);
    EXPECT_EQ(1, ReadComp(run, "god", "godmode").check);
    EXPECT_EQ(0, ReadComp(run, "all_off", "Explode").check);
    EXPECT_EQ(1, ReadComp(run, "all_on", "Explode").check);

    EXPECT_EQ(1, run.Count("PushScreen: 'Cheats'")) << run.log;
    for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

}  // namespace
