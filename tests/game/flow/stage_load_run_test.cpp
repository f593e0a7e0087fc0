// A stage load in the real program: the gloomkin executable, started headless in a child
// process on a copy of the project's res/, reaches the main menu, whose timeline event names a
// level; the stage loads behind "LoadingStage" on the task queue and "Stage" follows. Leaving
// the stage screen frees the stage through the game core.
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
    "<node id=\"Play\" type=\"LEVEL\" screens=\"LoadingStage\" level=\"stages/start.xml\" transition=\"FADE_BLACK\""
    " transition_duration=\"0.5\" />\n"
    "</array>\n</root>\n";

// The runs' window: small, as the software renderer's time grows with the pixels drawn, and
// nothing here reads the picture.
const char kWindow[] = "320x180";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// A copy of the project's res/ (in developer mode unless asked otherwise) whose menu starts the
// level as soon as it is entered.
void PrepareMenuThatPlays(const RunDirectory& directory, bool developer_mode = true) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (developer_mode) WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    WriteFile(directory.Res() / "timeline.xml", kTimeline);
    const fs::path menu_script = directory.Res() / "ui" / "MainMenu.nut";
    WriteFile(menu_script, ReadFile(menu_script) + "\nfunction OnEnter()\n{\n\tTimeline_StartEvent(\"Play\");\n}\n");
}

TEST(StageLoadRunTest, TheMenuLoadsTheStartStageBehindTheLoadingScreen) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareMenuThatPlays(directory);

    const ChildRun run = RunGloomkin(directory,
                                     {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", kWindow},
                                     kChildEnvironment, [&](pid_t child) {
                                         EXPECT_TRUE(WaitForLogText(directory, "PushScreen: 'Stage'"));
                                         kill(child, SIGTERM);
                                     });
    ASSERT_EQ(0, run.exit_code) << run.output;
    const std::vector<std::string> in_order = {
        "PushScreen: 'MainMenu'",
        "PushScreen: 'LoadingStage'",
        "CobaltfernTaskLoadNextStage prepare.",
        "Loading stage 'stages/start.xml'...",
        "Init level 'stages/start.xml' took ",
        "CobaltfernTaskLoadNextStage finalize.",
        "PushScreen: 'Stage'",
        "Manager::Shutdown.",
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
    EXPECT_EQ(1, run.Count("Loading stage 'stages/start.xml'...")) << run.log;
    for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

TEST(StageLoadRunTest, AStageStartsAndIsLeftThroughTheGameCore) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareMenuThatPlays(directory);
    // The stage's own script goes back to the menu after a second of play.
    const fs::path stage = directory.Res() / "stages" / "start.xml";
    std::string stage_text = ReadFile(stage);
    const std::string name_line = " <node id=\"name\" value=\"Gloomkin start\" />";
    ASSERT_NE(std::string::npos, stage_text.find(name_line));
    stage_text.replace(stage_text.find(name_line), 0, " <node id=\"script\" value=\"stages/leave.nut\" />\n");
    WriteFile(stage, stage_text);
    WriteFile(directory.Res() / "stages" / "leave.nut",
              "local elapsed = 0.0;\nfunction OnUpdate(dt)\n{\n\tlocal before = elapsed;\n\telapsed += dt;\n"
              "\tif (before < 1.0 && elapsed >= 1.0) Timeline_StartEvent(\"MainMenu\");\n}\n");

    const ChildRun run = RunGloomkin(directory,
                                     {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", kWindow},
                                     kChildEnvironment, [&](pid_t child) {
                                         EXPECT_TRUE(WaitForLogText(directory, "Freeing stage 16x16."));
                                         // The menu's entry runs its script: the stop waits until
                                         // it is in, or quitting would cut the script short.
                                         EXPECT_TRUE(WaitForLogText(directory, "PushScreen 'MainMenu' took"));
                                         kill(child, SIGTERM);
                                     });
    ASSERT_EQ(0, run.exit_code) << run.output;
    // The 16 x 16 start stage is freed as its screen is left, not only at shutdown.
    EXPECT_EQ("", run.MissingInOrder({"PushScreen: 'Stage'", "Freeing stage 16x16.", "Signalling shutdown"}))
        << run.log;
    for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

// Keys pressed on the stage screen reach the game core through the program's own event path:
// Ctrl+2 opens the camera information, but only in developer mode.
TEST(StageLoadRunTest, DeveloperKeysOnTheStageWorkOnlyInDeveloperMode) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    for (const bool developer_mode : {true, false}) {
        SCOPED_TRACE(developer_mode ? "developer mode" : "release mode");
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        PrepareMenuThatPlays(directory, developer_mode);
        bool ran_on = false;
        const ChildRun run =
            RunProgram(GLOOMKIN_WINDOW_HOST, directory,
                       {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", kWindow, "--stage-keys",
                        "Left Ctrl+2"},
                       kChildEnvironment, [&](pid_t child) {
                           ran_on = WaitForLogText(directory, "Window host: the program runs on after the stage keys.");
                           kill(child, SIGTERM);
                       });
        ASSERT_EQ(0, run.exit_code) << run.output;
        ASSERT_TRUE(ran_on) << run.log;
        EXPECT_EQ(developer_mode ? 1 : 0, run.Count("PushScreen: 'CamInfo'")) << run.log;
        for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
            EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
        }
    }
}

}  // namespace
