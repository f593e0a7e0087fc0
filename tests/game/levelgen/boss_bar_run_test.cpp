// The boss's health bar as a player sees it, in the real program: on a generated boss level the
// window host puts the player before the boss, and the first frame of the meeting shows a red bar
// filled by the boss's hit points across the top centre of the screen, clear of the corners where
// the players' own counters stand.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_frame.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

using png_frame::Frame;
using png_frame::ReadPng;

bool Red(const uint8_t* p) { return p[0] > 110 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }

// The longest run of red pixels of any row in the top tenth of the frame: where it starts and
// how long it is.
std::pair<int, int> LongestRedRunAtTheTop(const Frame& frame) {
    std::pair<int, int> best = {0, 0};
    for (int y = 0; y < frame.height / 10; y++) {
        int start = 0, length = 0;
        for (int x = 0; x <= frame.width; x++) {
            if (x < frame.width && Red(frame.At(x, y))) {
                if (length == 0) start = x;
                length++;
                continue;
            }
            if (length > best.second) best = {start, length};
            length = 0;
        }
    }
    return best;
}

TEST(BossBarRunTest, TheBossesHitPointsFillARedBarAtTheTopCentre) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const fs::path base = directory.Res().parent_path();
    const std::vector<std::string> arguments = {
        "--frames", "600", "--dt", "0.04", "--timeout", "200", "--size", "640x360", "--start-quest",
        "layout:dungeon:7,layout:dungeon:7", "--boss-level", "--meet-enemies", "--tutorials-done", "--damage-boss", "10",
        "--fight-screenshots", (base / "met.png").string() + "," + (base / "hurt.png").string()};
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments,
                                    {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"},
                                    nullptr, 240);
    ASSERT_EQ(0, run.exit_code) << run.output << run.log;
    EXPECT_EQ("", run.MissingInOrder({"Window host: player 0 meets", "a boss among them"})) << run.log;
    Frame met;
    ASSERT_TRUE(ReadPng(base / "met.png", &met)) << run.log;
    const std::pair<int, int> bar = LongestRedRunAtTheTop(met);
    // Filled by the boss's hit points (the host's damage starts with the meeting): a good part
    // of the bar's share of the width, 0.45, and never more.
    EXPECT_GT(bar.second, met.width * 15 / 100) << "from " << bar.first;
    EXPECT_LE(bar.second, met.width * 45 / 100);
    // Centred: it starts a little past a quarter of the width, clear of the left corner.
    EXPECT_GT(bar.first, met.width / 4);
    EXPECT_LT(bar.first, met.width * 3 / 10);
}

}  // namespace
