// The title menu in the real program: gloomkin runs headless in a child process on a copy of the
// project's content whose UI automator script clicks "play" on the menu; the game core takes it
// from there (a first start shows the story), and the run ends from the story screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

const char kPlayScript[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"play\" />\n"
    "<node top_screen=\"StoryBegin\" action_run_script=\"DR_SignalShutdown();\" />\n"
    "</array>\n</root>\n";

TEST(MainMenuRunTest, PlayReachesTheGameCore) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "ui-automator.xml", kPlayScript);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);

    const ChildRun run = RunGloomkin(
        directory,
        {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02", "--steps-per-frame", "4", "--timeout", "90",
         "--size", "640x360"},
        kChildEnvironment);
    ASSERT_EQ(0, run.exit_code) << run.output << run.log;
    EXPECT_EQ("", run.MissingInOrder({"PushScreen: 'MainMenu'", "OnEnter main menu", "PushScreen: 'StoryBegin'",
                                      "Signalling shutdown"}))
        << run.log;
    // "Background" came with the menu's event and stays the one at the bottom.
    EXPECT_EQ(1, run.Count("PushScreen: 'Background'")) << run.log;
    for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

}  // namespace
