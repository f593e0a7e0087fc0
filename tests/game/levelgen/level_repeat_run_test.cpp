// The same generated level, built and fought twice in the real program (the window host): the
// level is built on the loading thread while the main thread goes on drawing its screens, the
// second time with all the program's threads on one processor kept busy, so that the loading
// ends in other frames and every thread sees other timings, yet both runs paste the same objects
// (count and digest), put the player before the same enemy and play the same fight, hit point
// by hit point, as far as both runs went (the fight's state file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/one_busy_processor.h"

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
    const std::string wanted = key + "=";
    for (size_t start = 0; start < state.size();) {
        size_t end = state.find('\n', start);
        if (end == std::string::npos) end = state.size();
        if (state.compare(start, wanted.size(), wanted) == 0 && start + wanted.size() <= end) {
            return state.substr(start + wanted.size(), end - start - wanted.size());
        }
        start = end + 1;
    }
    return "";
}

// The first "the stage holds N pasted objects, digest X" of the log (N decimal digits, X eight
// hexadecimal ones); empty without one.
std::string PastedLine(const std::string& log) {
    const std::string holds = "the stage holds ", middle = " pasted objects, digest ";
    for (size_t at = log.find(holds); at != std::string::npos; at = log.find(holds, at + 1)) {
        size_t end = at + holds.size();
        const size_t digits = end;
        while (end < log.size() && isdigit(static_cast<unsigned char>(log[end]))) end++;
        if (end == digits || log.compare(end, middle.size(), middle) != 0) continue;
        end += middle.size();
        size_t hex = 0;
        while (hex < 8 && end + hex < log.size() && isxdigit(static_cast<unsigned char>(log[end + hex])) &&
               !isupper(static_cast<unsigned char>(log[end + hex]))) {
            hex++;
        }
        if (hex == 8) return log.substr(at, end + 8 - at);
    }
    return "";
}

// The first "player 0 meets ..." of the log, to the end of its line; empty without one.
std::string MeetingLine(const std::string& log) {
    const size_t at = log.find("player 0 meets ");
    if (at == std::string::npos) return "";
    const size_t end = log.find('\n', at);
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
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
    // A small window: the software renderer's time grows with the pixels drawn, and no pixel is
    // looked at here.
    const std::vector<std::string> arguments = {
        "--frames", "1000", "--dt", "0.02", "--timeout", "300", "--size", "320x180", "--tutorials-done",
        "--start-quest", "procedural:dungeon:7,procedural:dungeon:8", "--meet-enemies", "--player-attacks-nearest",
        "--state-file", state.string()};
    LevelRun result;
    result.run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments,
                            {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"}, nullptr,
                            320);
    result.pasted = PastedLine(result.run.log);
    result.met = MeetingLine(result.run.log);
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

    // The second run on one busy processor: other timings on every thread.
    LevelRun second;
    {
        busy_processor::OneBusyProcessor processor;
        ASSERT_TRUE(processor.Busy()) << "the run could not be held to one busy processor";
        second = RunLevel(second_directory);
    }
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
