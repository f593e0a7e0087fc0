// The boss's health bar as a player sees it, in the real program: on a generated boss level the
// window host puts the player before the boss, and the first frame of the meeting shows a red bar
// filled by the boss's hit points across the top centre of the screen, clear of the corners where
// the players' own counters stand.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/png_frame.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

using png_frame::Frame;
using png_frame::ReadPng;

// Whether the child has ended, without reaping it (RunProgram does).
bool Ended(pid_t child) {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == child;
}

// Stops the child as a player quitting does (SIGTERM: the frames end and the program shuts down)
// once its log holds the text; a child that ends first, or still runs without it after the
// seconds (scaled as the run's limits are), is left to RunProgram.
std::function<void(pid_t)> StopOnceLogged(const fs::path& log, const std::string& text, double seconds) {
    return [log, text, seconds](pid_t child) {
        const time_t deadline = time(nullptr) + ScaledSeconds(seconds);
        std::streamoff read = 0;
        std::string tail;
        while (!Ended(child) && time(nullptr) <= deadline) {
            std::ifstream file(log, std::ios::binary);
            if (file && file.seekg(read)) {
                const std::string more((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                read += static_cast<std::streamoff>(more.size());
                tail += more;
                if (tail.find(text) != std::string::npos) {
                    kill(child, SIGTERM);
                    return;
                }
                if (tail.size() > text.size()) tail.erase(0, tail.size() - text.size());
            }
            usleep(20000);
        }
    };
}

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
    // The meeting's shot is taken anew until the boss's first hit on the player: the run ends with
    // that hit, or when the boss falls to the host's damage without one.
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments,
                                    {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"},
                                    StopOnceLogged(directory.Log(), "Window host: player 0 is hurt", 240), 240);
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
