// The bestiary as a player meets it, in the real program: the window host starts a generated level
// of each biome at a fixed seed and puts the player a few steps from the nearest enemy. Standing
// still, the player is reached and hurt, and the screen flashes red with the hits; fighting back
// with the primary attack, the player kills an enemy, and loot drops. On a boss level the boss uses two
// of its abilities before it falls to the damage the host deals it. A fight at a fixed seed and frame
// time plays alike from run to run, also while the machine is busy.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_frame.h"
#include "tests/support/gloomkin_child_run.h"
#include "tests/support/one_busy_processor.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// Small frames: the software renderer's time grows with the pixels drawn. The game runs at 25
// updates a second of game time; a fight ends as the host sees it won or lost, and the updates only
// bound a run that goes wrong: the menu and the loading take more of them on a busy machine.
const char kWindow[] = "480x270";
const char kUpdates[] = "4000";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

using png_frame::Frame;
using png_frame::ReadPng;

// The "key=value" lines of the host's state file.
std::map<std::string, std::string> ReadState(const fs::path& path) {
    std::map<std::string, std::string> state;
    std::stringstream lines(ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) state[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return state;
}

int Number(const std::map<std::string, std::string>& state, const char* key) {
    const auto found = state.find(key);
    return found == state.end() || found->second.empty() ? -1 : atoi(found->second.c_str());
}

struct Fight {
    ChildRun run;
    std::map<std::string, std::string> state;
    Frame met, hurt;  // the frames of the moment before the first hit and of a fifth of the hit points lost
    bool has_met = false, has_hurt = false;
};

// A quest whose first level is the entry, fought as the options say; the run ends when the host
// says the fight is over, or after its updates.
Fight RunFight(const std::string& level, const std::vector<std::string>& options) {
    Fight fight;
    RunDirectory directory;
    if (!directory.Valid()) {
        ADD_FAILURE() << "no run directory";
        return fight;
    }
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const fs::path base = directory.Res().parent_path();
    std::vector<std::string> arguments = {"--frames",        kUpdates,
                                          "--dt",            "0.04",
                                          "--timeout",       "600",
                                          "--size",          kWindow,
                                          "--start-quest",   level + "," + level,
                                          "--meet-enemies",  "--tutorials-done", "--state-file",
                                          (base / "state.txt").string(),
                                          "--fight-screenshots",
                                          (base / "met.png").string() + "," + (base / "hurt.png").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    fight.run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment, nullptr, 620);
    fight.state = ReadState(base / "state.txt");
    fight.has_met = ReadPng(base / "met.png", &fight.met);
    fight.has_hurt = ReadPng(base / "hurt.png", &fight.hurt);
    return fight;
}

// The fight of a level with the player attacking the nearest enemy, run once per program: the
// dungeon's is both a case of the bestiary's fights and the calm run the busy one is compared
// with. A shard takes every third test in the program's order (the repeat test first), so the
// dungeon's case is listed third among the biomes to fall in the repeat test's shard.
const Fight& AttackingFight(const std::string& level) {
    static std::map<std::string, Fight> fights;
    auto found = fights.find(level);
    if (found == fights.end()) found = fights.emplace(level, RunFight(level, {"--player-attacks-nearest"})).first;
    return found->second;
}

// How red the frame's edges are: the mean excess of red over the other channels in the outer tenth
// on every side, where the screen flashes red as a hit lands on the player.
double EdgeRedness(const Frame& frame) {
    double total = 0.0;
    int count = 0;
    const int margin_x = frame.width / 10, margin_y = frame.height / 10;
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            const bool inside_x = x >= margin_x && x < frame.width - margin_x;
            if (inside_x && y >= margin_y && y < frame.height - margin_y) continue;
            const uint8_t* p = frame.At(x, y);
            total += static_cast<double>(p[0]) - std::max(p[1], p[2]);
            count++;
        }
    }
    return count > 0 ? total / count : 0.0;
}

void ExpectNoProblems(const ChildRun& run) {
    for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]", "AddressSanitizer", "runtime error"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

struct BiomeLevel {
    const char* biome;
    const char* level;  // the quest entry of the generated level
};

class BestiaryFightRunTest : public testing::TestWithParam<BiomeLevel> {};

// Standing still a few steps from the nearest enemy, the player is reached and loses a fifth of its
// hit points, the screen flashing red with the hits; walking to the nearest enemy and attacking, it
// kills an enemy, and loot lies on the floor.
TEST_P(BestiaryFightRunTest, EnemiesReachAndHurtTheStillPlayerAndDieToItsAttacksDroppingLoot) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const Fight& fight = AttackingFight(GetParam().level);
    ASSERT_EQ(0, fight.run.exit_code) << fight.run.output << fight.run.log;
    EXPECT_EQ("", fight.run.MissingInOrder({"Window host: the quest starts.", "Window host: player 0 meets",
                                            "Window host: player 0 is hurt",
                                            "Window host: player 0 has lost a fifth of its hit points.",
                                            "Window host: the fight is over (enemies died and dropped loot)."}))
        << fight.run.log;
    EXPECT_LT(Number(fight.state, "player_hit_points"), Number(fight.state, "player_max_hit_points"));
    EXPECT_GE(Number(fight.state, "enemies_dead"), 1);
    EXPECT_GE(Number(fight.state, "loot_dropped"), 1);
    // The player sees the hits: the screen's edges flash red as they land.
    ASSERT_TRUE(fight.has_met && fight.has_hurt) << fight.run.log;
    const double before = EdgeRedness(fight.met), after = EdgeRedness(fight.hurt);
    EXPECT_GT(after, 60.0) << "before the hits " << before;
    EXPECT_GT(after, before + 30.0);
    ExpectNoProblems(fight.run);
}

// A level per biome whose meeting is a fair fight: enemies notice a player only while they are on
// the screen, and the camera looks down at a slant, so the screen reaches less far below the player
// than above it; the host puts the player three steps from the enemy on the side it came from and,
// fighting, walks straight at the nearest enemy left. At seed 7 the sewers' crawler stands three
// steps below the player, off the screen, and never comes; the crypts' shade dies without coins and
// the next enemy lies behind a wall. At the sewers' and crypts' seeds below the enemies met come at
// once in the open, and their fights play alike from run to run.
INSTANTIATE_TEST_SUITE_P(Biomes, BestiaryFightRunTest,
                         testing::Values(BiomeLevel{"sewers", "procedural:sewers:4"},
                                         BiomeLevel{"crypts", "procedural:crypts:9"},
                                         BiomeLevel{"dungeon", "procedural:dungeon:7"},
                                         BiomeLevel{"palace", "procedural:palace:7"}),
                         [](const testing::TestParamInfo<BiomeLevel>& info) { return std::string(info.param.biome); });

// The count of pixels of the two frames that differ by more than a step of rounding.
int DifferingPixels(const Frame& a, const Frame& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int differing = 0;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            for (int c = 0; c < 3; c++) {
                if (std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c])) > 1) {
                    differing++;
                    break;
                }
            }
        }
    }
    return differing;
}

// The same fight twice, the second time on a busy machine: a level at a fixed seed played at a fixed
// frame time is the same fight whatever the machine's load. The player's hit points over the fight,
// its length, the enemies killed, the loot dropped and the frame of the player's hit points fallen
// by a fifth are alike.
TEST(BestiaryFightRepeatRunTest, TheSameLevelAtTheSameSeedIsTheSameFightOnABusyMachine) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const Fight& calm = AttackingFight("procedural:dungeon:7");
    Fight busy;
    {
        busy_processor::OneBusyProcessor load;
        ASSERT_TRUE(load.Busy()) << "the run could not be held to one busy processor";
        busy = RunFight("procedural:dungeon:7", {"--player-attacks-nearest"});
    }
    ASSERT_EQ(0, calm.run.exit_code) << calm.run.output << calm.run.log;
    ASSERT_EQ(0, busy.run.exit_code) << busy.run.output << busy.run.log;
    ASSERT_EQ("1", calm.state.count("fight_over") ? calm.state.at("fight_over") : "") << calm.run.log;
    ASSERT_EQ("1", busy.state.count("fight_over") ? busy.state.at("fight_over") : "") << busy.run.log;
    const std::string over_time = calm.state.count("player_hit_points_over_time")
                                      ? calm.state.at("player_hit_points_over_time")
                                      : "";
    EXPECT_NE(over_time.find(','), std::string::npos) << "a fight of some length: " << over_time;
    for (const char* key : {"player_hit_points_over_time", "fight_updates", "player_hit_points", "enemies_dead",
                            "enemies_alive", "loot_dropped"}) {
        const std::string a = calm.state.count(key) ? calm.state.at(key) : "(none)";
        const std::string b = busy.state.count(key) ? busy.state.at(key) : "(none)";
        EXPECT_EQ(a, b) << key;
    }
    ASSERT_TRUE(calm.has_hurt && busy.has_hurt) << calm.run.log << busy.run.log;
    // The same frame, but for a few pixels of the sparks and dust, whose draws are not the fight's.
    EXPECT_LT(DifferingPixels(calm.hurt, busy.hurt), calm.hurt.width * calm.hurt.height / 1000);
    ExpectNoProblems(calm.run);
    ExpectNoProblems(busy.run);
}

// The boss's animations other than moving, standing, flinching, taunting and dying: its abilities.
std::set<std::string> Abilities(const std::string& played) {
    static const std::set<std::string> kNotAbilities = {"locomotion", "hurt", "death", "taunt"};
    std::set<std::string> abilities;
    std::stringstream list(played);
    for (std::string entry; std::getline(list, entry, ',');) {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos || kNotAbilities.count(entry.substr(colon + 1))) continue;
        abilities.insert(entry.substr(0, colon));
    }
    return abilities;
}

// A boss level of each biome (the dungeon's mother, the sewers' troll king, the crypts' webmatron,
// the palace's colossus): the player stands before the boss, which uses at least two of its
// abilities on it before the host's damage (a tenth of its hit points a second) fells it; the host
// keeps the player standing meanwhile.
class BestiaryBossFightRunTest : public testing::TestWithParam<const char*> {};

TEST_P(BestiaryBossFightRunTest, TheBossUsesTwoAbilitiesBeforeItFalls) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const Fight fight = RunFight(std::string("procedural:") + GetParam() + ":7", {"--boss-level", "--damage-boss", "10"});
    ASSERT_EQ(0, fight.run.exit_code) << fight.run.output << fight.run.log;
    EXPECT_EQ("", fight.run.MissingInOrder({"Window host: player 0 meets", "a boss among them",
                                            "Window host: the fight is over (the boss has fallen)."}))
        << fight.run.log;
    EXPECT_NE("", fight.state.count("boss") ? fight.state.at("boss") : "") << "no boss on the level";
    // Fallen: the last blow may take it below nothing.
    EXPECT_LE(Number(fight.state, "boss_hit_points"), 0);
    const std::string played = fight.state.count("boss_animations") ? fight.state.at("boss_animations") : "";
    EXPECT_GE(Abilities(played).size(), 2u) << "the boss played: " << played;
    ExpectNoProblems(fight.run);
}

INSTANTIATE_TEST_SUITE_P(Biomes, BestiaryBossFightRunTest, testing::Values("dungeon", "sewers", "crypts", "palace"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
