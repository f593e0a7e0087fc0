// The automatic player in the real program: with AUTO_TESTING_MODE the gloomkin executable,
// started headless in a child process on a copy of the project's res/, clicks its way through
// the main menu as the game's "ai-player.xml" tells it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

TEST(AIPlayerRunTest, AutoTestingModeClicksThroughTheMainMenu) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);

    // A small window: only the log is read, and the software renderer's time grows with the
    // pixels it draws.
    const ChildRun run = RunGloomkin(
        directory,
        {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", "320x180", "--features",
         "AUTO_TESTING_MODE"},
        {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"}, [&](pid_t child) {
            EXPECT_TRUE(WaitForLogText(directory, "AI clicked play"));
            kill(child, SIGTERM);
        });
    ASSERT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(run.MissingInOrder({"PushScreen: 'MainMenu'", "AI clicked play"}), "");
}

}  // namespace
