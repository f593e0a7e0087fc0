// The road a new player walks in the real gloomkin, driven by key presses and clicks through
// the engine's event queue (the UI automator, on a copy of the content): a fresh user folder,
// the main menu's Play, the story's pages turned one key press each, the tutorial's first hint
// closed with Space, the tutorial level with the player's red figure near the middle of the
// screen, walking right while D is held; no lesson of the rooms ahead shown to a player who
// stays in the first room; Escape, the pause menu's "Save & Exit", the main
// menu's Quit; and a second start whose Play goes on without the story. Every key of the road
// comes after profile saves, so a key lost after a save stops the road where it is lost.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/png_frame.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};
// Small: the software renderer's time grows with the pixels drawn.
const char kWindow[] = "640x360";

const char kStoryShown[] = "PushScreen: 'StoryBegin'";
const char kTutorialLevel[] = "Loading stage 'stages/handmade/tutorial.xml'";

std::string Step(const char* screen, const std::string& action) {
    return std::string("<node top_screen=\"") + screen + "\" " + action + " />\n";
}

std::string Print(const char* text) {
    return std::string("action_run_script=\"print(&quot;") + text + "&quot;);\"";
}

const char kEnd[] = "action_run_script=\"DR_SignalShutdown();\"";

// The pages of the story in the content: the nodes with a text in its "PAGES" array.
int StoryPages(const RunDirectory& directory) {
    const std::string text = ReadFile(directory.Res() / "ui" / "StoryBegin.xml");
    const size_t start = text.find("<array id=\"PAGES\">");
    const size_t end = text.find("</array>", start);
    int pages = 0;
    for (size_t at = text.find(" text=\"", start); start != std::string::npos && at < end;
         at = text.find(" text=\"", at + 1)) {
        pages++;
    }
    return pages;
}

// From the main menu of a fresh profile to the tutorial level with its first hint closed: Play,
// one Space per page, Space on the hint.
std::string ToTheTutorial(int pages) {
    std::string steps = Step("MainMenu", "action_click_comp=\"play\"");
    for (int page = 0; page < pages; page++) steps += Step("StoryBegin", "action_key_press=\"SPACE\"");
    steps += Step("IngameTutorial", "action_key_press=\"SPACE\"");
    return steps;
}

void WriteScript(const RunDirectory& directory, const std::string& steps) {
    WriteFile(directory.Res() / "ui-automator.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n" + steps +
                  "</array>\n</root>\n");
}

// A fresh directory with a copy of the content in developer mode (for the screens' log lines).
void PrepareContent(const RunDirectory& directory) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
}

// gloomkin with the automator until the script ends it (the time-out ends a script that waits
// for a screen that never comes, or a key that never arrives); the last frame goes to shot.
// The play runs in its fixed steps, four to a drawn frame: drawing is most of a run's time.
ChildRun RunScript(const RunDirectory& directory, const fs::path& shot = fs::path()) {
    std::vector<std::string> arguments = {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02",
                                          "--steps-per-frame", "4", "--timeout", "45", "--size", kWindow};
    if (!shot.empty()) arguments.insert(arguments.end(), {"--screenshot", shot.string()});
    return RunGloomkin(directory, arguments, kChildEnvironment, nullptr, 60);
}

// Where the player's red figure is drawn (the red figure nearest the frame's middle: the HUD's
// heart is red too), and its size.
using Figure = png_frame::RedFigure;

bool FindFigure(const fs::path& path, Figure* figure) {
    png_frame::Frame frame;
    if (!png_frame::ReadPng(path, &frame)) return false;
    *figure = png_frame::RedFigureNearestTheMiddle(frame);
    return true;
}

TEST(RoadRunTest, FromAFreshStartThroughTheStoryAndTheTutorialToSaveAndExitAndBack) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";

    // The tutorial level as it comes up, and after D has been held for a second.
    Figure standing, walked;
    {
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        PrepareContent(directory);
        const int pages = StoryPages(directory);
        ASSERT_GE(pages, 2);
        WriteScript(directory, ToTheTutorial(pages) + Step("Stage", kEnd));
        const fs::path shot = directory.User() / "standing.png";
        const ChildRun run = RunScript(directory, shot);
        ASSERT_EQ(0, run.exit_code) << run.output << run.log;
        // Each page took its key: the story ended on its last page, not by a skip.
        EXPECT_EQ("", run.MissingInOrder({kStoryShown, "StoryBegin: the story is over.", kTutorialLevel,
                                          "PushScreen: 'IngameTutorial'", "Removing 'IngameTutorial'"}))
            << run.log;
        EXPECT_EQ(0, run.Count("StoryBegin: skipped")) << run.log;
        ASSERT_TRUE(FindFigure(shot, &standing)) << run.output;
    }
    {
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        PrepareContent(directory);
        // The walk reaches the next lesson, whose hint comes over the level: the run ends a second
        // after the key went down, whatever is on top by then.
        WriteScript(directory, ToTheTutorial(StoryPages(directory)) + Step("Stage", "action_key_down=\"D\"") +
                                   Step("Stage", Print("road: D is held")) + "<node " + kEnd + " />\n");
        const fs::path shot = directory.User() / "walked.png";
        const ChildRun run = RunScript(directory, shot);
        ASSERT_EQ(0, run.exit_code) << run.output << run.log;
        EXPECT_EQ("", run.MissingInOrder({"road: D is held", "Signalling shutdown"})) << run.log;
        ASSERT_TRUE(FindFigure(shot, &walked)) << run.output;
    }
    // The figure: a body of a few hundred pixels near the middle of the screen (the camera
    // follows it), drawn to the right of where it stood, on about the same height.
    EXPECT_GT(standing.pixels, 40);
    EXPECT_GT(walked.pixels, 40);
    EXPECT_NEAR(0.5, standing.x, 0.1);
    EXPECT_NEAR(0.5, standing.y, 0.15);
    EXPECT_GT(walked.x, standing.x + 0.02) << "standing at " << standing.x << ", walked to " << walked.x;
    EXPECT_NEAR(standing.y, walked.y, 0.04);

    // A player who stays a while in the first room is shown no lesson of the rooms ahead (the
    // rats that roam there set off none); a stop while the pause menu is open (the window closed,
    // a signal) ends the program cleanly, the story kept as seen.
    {
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        PrepareContent(directory);
        std::string steps = ToTheTutorial(StoryPages(directory));
        // Each step waits half a second of play.
        for (int step = 0; step < 12; step++) steps += "<node " + Print("road: in the first room") + " />\n";
        WriteScript(directory, steps + Step("Stage", "action_key_press=\"ESCAPE\"") + Step("PauseMenu", kEnd));
        const ChildRun run = RunScript(directory);
        EXPECT_EQ(0, run.exit_code) << run.output << run.log;
        EXPECT_EQ("", run.MissingInOrder({"PushScreen: 'PauseMenu'", "Signalling shutdown"})) << run.log;
        EXPECT_EQ(1, run.Count("PushScreen: 'IngameTutorial'")) << "only the controls' hint shows\n" << run.log;
        const std::string profile =
            ReadFile(directory.User() / "Gloomkin" / "gloomkin" / "save" / "0" / "profile.xml");
        EXPECT_NE(std::string::npos, profile.find("<node id=\"StoryBegin\" ack=\"1\" />")) << profile;
    }

    // The whole road: Escape in the level, "Save & Exit", the main menu's Quit; the program
    // ends by itself and the story is kept as seen.
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareContent(directory);
    WriteScript(directory, ToTheTutorial(StoryPages(directory)) + Step("Stage", "action_key_press=\"ESCAPE\"") +
                               Step("PauseMenu", "action_click_comp=\"exit\"") +
                               Step("MainMenu", "action_click_comp=\"exit\""));
    const ChildRun first = RunScript(directory);
    ASSERT_EQ(0, first.exit_code) << first.output << first.log;
    EXPECT_EQ("", first.MissingInOrder({kTutorialLevel, "PushScreen: 'PauseMenu'", "Removing 'PauseMenu'",
                                        "PushScreen: 'MainMenu'", "Signalling shutdown"}))
        << first.log;
    const std::string profile = ReadFile(directory.User() / "Gloomkin" / "gloomkin" / "save" / "0" / "profile.xml");
    EXPECT_NE(std::string::npos, profile.find("<node id=\"StoryBegin\" ack=\"1\" />")) << profile;

    // Started again, Play goes on without the story, to a level.
    fs::remove(directory.Log());
    WriteScript(directory, Step("MainMenu", "action_click_comp=\"play\"") + Step("Stage", kEnd));
    const ChildRun second = RunScript(directory);
    ASSERT_EQ(0, second.exit_code) << second.output << second.log;
    EXPECT_EQ(0, second.Count(kStoryShown)) << second.log;
    EXPECT_EQ("", second.MissingInOrder({"PushScreen: 'Stage'", "Signalling shutdown"})) << second.log;
}

}  // namespace
