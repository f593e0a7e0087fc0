// The crash information end to end: the real gloomkin executable with the product feature
// "CRASH_CATCHER": an orderly end leaves a clean file, and a run killed in its middle makes
// the next start show the crash popup.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};
// A small window: only the log and the crash file are read, and the software renderer's time
// grows with the pixels it draws.
const std::vector<std::string> kArguments = {"--frames", "100000", "--dt",       "0.02",         "--timeout",
                                             "60",     "--size", "320x180", "--features", "CRASH_CATCHER"};

// The crash file somewhere below the user directory; empty when there is none.
fs::path CrashFile(const RunDirectory& directory) {
    for (const auto& entry : fs::recursive_directory_iterator(directory.User())) {
        if (entry.path().filename() == "crash-info.xml") return entry.path();
    }
    return fs::path();
}

bool WaitForCrashFileText(const RunDirectory& directory, const std::string& text) {
    for (int tries = 0; tries < 6000; tries++) {
        const fs::path file = CrashFile(directory);
        if (!file.empty() && ReadFile(file).find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

TEST(CrashInfoRunTest, AKilledRunShowsTheCrashPopupAtTheNextStart) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    // The project's own settings: developer mode is off.
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    // An orderly end leaves a clean file.
    const ChildRun orderly = RunGloomkin(directory, kArguments, kChildEnvironment, [&](pid_t child) {
        EXPECT_TRUE(WaitForCrashFileText(directory, "screen=\"Background.MainMenu\""));
        kill(child, SIGTERM);
    });
    ASSERT_EQ(0, orderly.exit_code) << orderly.output;
    EXPECT_NE(std::string::npos, ReadFile(CrashFile(directory)).find("  clean_exit=\"1\"\n"));

    // The next run finds it clean, records that it runs, and is killed.
    const ChildRun killed = RunGloomkin(directory, kArguments, kChildEnvironment, [&](pid_t child) {
        EXPECT_TRUE(WaitForCrashFileText(directory, "  clean_exit=\"0\"\n  screen=\"Background.MainMenu\"\n"));
        kill(child, SIGKILL);
    });
    EXPECT_EQ(0, orderly.Count("Previous Session Crashed") + killed.Count("Previous Session Crashed"));

    // The next start shows the popup over the main menu, then ends in order.
    const ChildRun next = RunGloomkin(directory, kArguments, kChildEnvironment, [&](pid_t child) {
        EXPECT_TRUE(WaitForLogText(directory, "please Report Crash so we can fix it."));
        kill(child, SIGTERM);
    });
    ASSERT_EQ(0, next.exit_code) << next.output;
    // The log shows the popup's text one line at a time, without the empty lines.
    const std::vector<std::string> popup_lines = {
        "] Previous Session Crashed:\n",
        "] Oh no! The game didn't exit properly the last time.\n",
        "] Screen = 'Background.MainMenu'\n",
        "] Player pos = '0,0,0'\n",
        "] Stage = 'NULL'\n",
        "] Context = ''\n",
        "] Version = '0.1.0'\n",
        "] Last gen seed = 0\n",
        "] Last gen layout = notset\n",
        "] Last gen biome = notset\n",
        "] If the game did crash (not just your laptop running out of battery or Windows BSOD for example), "
        "please Report Crash so we can fix it.\n",
    };
    EXPECT_EQ("", next.MissingInOrder(popup_lines)) << next.log;
    EXPECT_EQ(1, next.Count("Previous Session Crashed")) << next.log;
    // Nobody answered the popup: the crash stays recorded for the start after.
    EXPECT_NE(std::string::npos, ReadFile(CrashFile(directory)).find("  clean_exit=\"0\"\n"));
}

}  // namespace
