// The same generated level, built and fought twice in the real program (the window host): the
// level is built on the loading thread while the main thread goes on drawing its screens, the
// second time with the processor kept busy beside it, yet both runs paste the same objects
// (count and digest), put the player before the same enemy and play the same fight, hit point
// by hit point, as far as both runs went (the fight's state file).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

struct LevelRun {
    ChildRun run;
    std::string pasted;  // the "stage holds N pasted objects, digest X" line of the first level
    std::string met;     // the "player 0 meets ..." line
    std::string state;   // the fight's last state file
};

// The value of the key's "key=value" line of a state file; empty without one.
std::string StateValue(const std::string& state, const std::string& key) {
    std::smatch found;
    if (!std::regex_search(state, found, std::regex("(^|\n)" + key + "=([^\n]*)"))) return "";
    return found[2].str();
}

// The comma-separated numbers of a value.
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

LevelRun RunLevel(const RunDirectory& directory) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const fs::path state = directory.Res().parent_path() / "fight-state.txt";
    const std::vector<std::string> arguments = {
        "--frames", "1000", "--dt", "0.02", "--timeout", "300", "--size", "640x360", "--tutorials-done",
        "--start-quest", "procedural:dungeon:7,procedural:dungeon:8", "--meet-enemies", "--player-attacks-nearest",
        "--state-file", state.string()};
    LevelRun result;
    result.run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments,
                            {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"}, nullptr,
                            320);
    std::smatch found;
    const std::regex pasted("the stage holds \\d+ pasted objects, digest [0-9a-f]{8}");
    if (std::regex_search(result.run.log, found, pasted)) result.pasted = found[0].str();
    const std::regex met("player 0 meets [^\n]*");
    if (std::regex_search(result.run.log, found, met)) result.met = found[0].str();
    result.state = ReadFile(state);
    return result;
}

TEST(LevelRepeatRunTest, TheSameSeedBuildsAndPlaysTheSameLevelWhileTheMachineIsBusy) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory first_directory, second_directory;
    ASSERT_TRUE(first_directory.Valid());
    ASSERT_TRUE(second_directory.Valid());
    const LevelRun first = RunLevel(first_directory);
    ASSERT_EQ(0, first.run.exit_code) << first.run.output << first.run.log;
    ASSERT_FALSE(first.pasted.empty()) << first.run.log;
    ASSERT_FALSE(first.met.empty()) << first.run.log;
    // A fight took place: enemies were met and fought for over a hundred updates.
    ASSERT_GE(Items(StateValue(first.state, "player_hit_points_over_time")).size(), 10u) << first.state;
    EXPECT_NE("0", StateValue(first.state, "enemies_met")) << first.state;

    // The second run with two threads spinning beside it: other timings on every thread.
    std::atomic<bool> busy{true};
    std::vector<std::thread> spinners;
    for (int i = 0; i < 2; i++) {
        spinners.emplace_back([&busy] {
            volatile uint64_t n = 0;
            while (busy.load(std::memory_order_relaxed)) n = n + 1;
        });
    }
    const LevelRun second = RunLevel(second_directory);
    busy.store(false);
    for (std::thread& spinner : spinners) spinner.join();
    ASSERT_EQ(0, second.run.exit_code) << second.run.output << second.run.log;
    EXPECT_EQ(first.pasted, second.pasted);
    EXPECT_EQ(first.met, second.met);
    for (const char* key : {"player_max_hit_points", "players_controllable", "enemies_met"}) {
        EXPECT_EQ(StateValue(first.state, key), StateValue(second.state, key)) << key;
    }
    // The loading may take a frame more or less on a busy machine, so the fights run for a few
    // updates more or less in the runs' frames: the player's hit points match every tenth update
    // of the updates both runs played, over a hundred of them.
    const std::vector<std::string> a = Items(StateValue(first.state, "player_hit_points_over_time"));
    const std::vector<std::string> b = Items(StateValue(second.state, "player_hit_points_over_time"));
    const size_t common = std::min(a.size(), b.size());
    EXPECT_GE(common, 10u) << second.state;
    EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + common),
              std::vector<std::string>(b.begin(), b.begin() + common));
}

}  // namespace
