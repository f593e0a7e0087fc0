// The game's automatic player as CI runs it: the real program, headless, on a fresh user
// directory whose only profile (slot 3) is not marked for the automatic player, with
// AUTO_TESTING_MODE, CRASH_CATCHER and developer mode. A quest of the tiny CI level twice is
// started from the main menu; the automatic player plays the first level, skips it 30 s in (the
// boss killed, then the developer key C) and the second level loads. The run then ends
// cleanly: no unreachable exit, no error popup, no sanitizer report.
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

const char kLevel[] = "stages/ci/autoplayer-ci-level.xml";

TEST(GXAIPlayerRunTest, PlaysAndSkipsTheCILevelAndEndsCleanly) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    fs::copy_file(directory.Res() / "ci" / "game_settings_override.xml",
                  directory.Res() / "game_settings_override.xml", fs::copy_options::overwrite_existing);
    // Slot 3 holds a profile without the automatic player's mark; the other slots are empty.
    const fs::path user = directory.User() / "Gloomkin" / "gloomkin";
    fs::create_directories(user / "save" / "3");
    WriteFile(user / "save" / "3" / "profile.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"!INFO\">\n"
              "<node id=\"time_created\" value=\"1\" />\n</array>\n</root>\n");

    const std::string loading = std::string("Loading stage '") + kLevel + "'...";
    const std::string stages = std::string(kLevel) + "," + kLevel;
    bool left_level = false;
    const time_t started = time(nullptr);
    // NORMAL_SPEED keeps one update per frame, so the quest the host starts as the main menu
    // comes up is not overtaken by the player's own click on "play"; a long frame step keeps
    // the 30 s of level time short.
    const ChildRun run = RunProgram(
        GLOOMKIN_WINDOW_HOST, directory,
        {"--frames", "100000", "--dt", "0.1", "--timeout", "90", "--size", "640x360", "--features",
         "AUTO_TESTING_MODE,CRASH_CATCHER,NORMAL_SPEED", "--start-quest", stages},
        {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"}, [&](pid_t child) {
            for (int tries = 0; tries < 9000 && !left_level; tries++) {
                const std::string log = ReadFile(directory.Log());
                const size_t first = log.find(loading);
                left_level = first != std::string::npos && log.find(loading, first + 1) != std::string::npos;
                if (!left_level) usleep(10000);
            }
            kill(child, SIGTERM);
        },
        120);
    const time_t seconds = time(nullptr) - started;
    ASSERT_EQ(0, run.exit_code) << run.output;
    ASSERT_TRUE(left_level) << run.log;
    EXPECT_LT(seconds, 100) << "the run took too long";
    // The level was set up and its exit checked (developer mode) before the next one loaded.
    EXPECT_EQ("", run.MissingInOrder({"autoplayer random seed", "Window host: the quest starts.", loading,
                                      "PushScreen: 'Stage'", "autoplayer set up level", "exit found",
                                      "autoplayer checks that 1 exits are reachable", loading}))
        << run.log;
    EXPECT_EQ(0, run.Count("exit unreachable")) << run.log;
    EXPECT_EQ(0, run.CountProblems("[SYSTEM] [POPUP]")) << run.log;
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"}) {
        EXPECT_EQ(std::string::npos, run.output.find(report)) << run.output;
    }
    const std::string crash_info = ReadFile(user / "crash-info.xml");
    EXPECT_NE(std::string::npos, crash_info.find("clean_exit=\"1\"")) << crash_info;
    // The profile in slot 3 was played on: no new profile was made in another slot.
    EXPECT_FALSE(fs::exists(user / "save" / "0" / "profile.xml"));
}

}  // namespace
