// A stage drawn by the real program: the gloomkin executable, started headless in a child
// process on a copy of the project's res/, plays the one-chunk ground stage whose actor names a
// broken type file; the type is reported and the stage screen follows.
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

// The project's timeline with one more event that plays the start stage.
const char kTimeline[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"timeline\">\n"
    "<node id=\"Loading\" type=\"MENU\" screens=\"Loading\" transition=\"FADE_BLACK\" transition_duration=\"0.5\" />\n"
    "<node id=\"MainMenu\" type=\"MENU\" screens=\"MainMenu\" transition=\"FADE_BLACK\" transition_duration=\"0.5\" />\n"
    "<node id=\"Play\" type=\"LEVEL\" screens=\"LoadingStage\" level=\"stages/ground-check.xml\" transition=\"FADE_BLACK\""
    " transition_duration=\"0.5\" />\n"
    "</array>\n</root>\n";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

TEST(StageRenderRunTest, AStageWithABrokenActorTypeLoadsAndDraws) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    WriteFile(directory.Res() / "timeline.xml", kTimeline);
    const fs::path menu_script = directory.Res() / "ui" / "MainMenu.nut";
    WriteFile(menu_script, ReadFile(menu_script) + "\nfunction OnEnter()\n{\n\tTimeline_StartEvent(\"Play\");\n}\n");

    // A small window: only the log is read, and the software renderer's time grows with the
    // pixels it draws.
    const ChildRun run = RunGloomkin(directory, {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size",
                                                 "320x180"},
                                     kChildEnvironment, [&](pid_t child) {
                                         EXPECT_TRUE(WaitForLogText(directory, "PushScreen: 'Stage'"));
                                         kill(child, SIGTERM);
                                     });
    ASSERT_EQ(0, run.exit_code) << run.output;
    // The broken type is reported and loading goes on to the stage screen.
    const std::vector<std::string> in_order = {
        "Loading stage 'stages/ground-check.xml'...",
        "Actor type 'actors/props/broken.xml' file not found or invalid.",
        "Init level 'stages/ground-check.xml' took ",
        "PushScreen: 'Stage'",
        "Manager::Shutdown.",
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
    EXPECT_EQ(0, run.Count("[ERROR]")) << run.log;
}

}  // namespace
