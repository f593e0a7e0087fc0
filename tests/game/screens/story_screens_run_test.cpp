// The story, victory, version-notes and camera screens in the real program: gloomkin (or the
// window host, which is gloomkin with a scripted quest) runs headless in a child process on a
// copy of the project's content whose UI automator script clicks and presses what a player
// would. A fresh profile's Play shows the story pages; Skip leads to the first quest's stage,
// and the next Play goes straight to the quest. The victory screen's button leads to the hub,
// Escape closes the version notes and the camera panel. The pages, the victory screen, the
// version notes and the camera panel show their text on solid ground.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_frame.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// Every script starts on the main menu with Play.
const char kPlay[] = "<node top_screen=\"MainMenu\" action_click_comp=\"play\" />\n";
const char kQuestStages[] = "stages/handmade/quest-first.xml,stages/handmade/quest-last.xml";

std::string Press(const char* screen, const char* key) {
    return std::string("<node top_screen=\"") + screen + "\" action_key_press=\"" + key + "\" />\n";
}

std::string EndOn(const char* screen) {
    return std::string("<node top_screen=\"") + screen + "\" action_run_script=\"DR_SignalShutdown();\" />\n";
}

using png_frame::Frame;
using png_frame::ReadPng;

// Pixels of the part of the frame (fractions of its size) that are light, as drawn text is.
int LightPixels(const Frame& frame, float left, float top, float right, float bottom) {
    int count = 0;
    for (int y = (int)(top * frame.height); y < (int)(bottom * frame.height); y++) {
        for (int x = (int)(left * frame.width); x < (int)(right * frame.width); x++) {
            const uint8_t* p = frame.At(x, y);
            if (p[0] > 170 && p[1] > 170 && p[2] > 150) count++;
        }
    }
    return count;
}

// Whether every pixel of the part is within tolerance of the colour.
bool AllNear(const Frame& frame, float left, float top, float right, float bottom, const uint8_t* colour, int tolerance) {
    for (int y = (int)(top * frame.height); y < (int)(bottom * frame.height); y++) {
        for (int x = (int)(left * frame.width); x < (int)(right * frame.width); x++) {
            const uint8_t* p = frame.At(x, y);
            for (int c = 0; c < 3; c++) {
                if (abs((int)p[c] - (int)colour[c]) > tolerance) return false;
            }
        }
    }
    return true;
}

// The copied content with developer mode (for the debug lines) and the automator's script.
void PrepareContent(const RunDirectory& directory, const std::string& steps) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    WriteFile(directory.Res() / "ui-automator.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n" + steps +
                  "</array>\n</root>\n");
}

// gloomkin with the automator until its script shuts it down (the time-out ends a script that
// waits for a screen that never comes). The runs of gloomkin play their fixed steps four to a
// drawn frame, as drawing is most of a run's time (the window host takes no --steps-per-frame).
ChildRun RunScript(const RunDirectory& directory, const std::string& size, const fs::path& shot = fs::path()) {
    std::vector<std::string> arguments = {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02",
                                          "--steps-per-frame", "4", "--timeout", "90", "--size", size};
    if (!shot.empty()) arguments.insert(arguments.end(), {"--screenshot", shot.string()});
    return RunGloomkin(directory, arguments, kChildEnvironment);
}

// gloomkin with the automator until its log holds the text (then it is stopped, as a player
// closing the window would); *seen says whether it came.
ChildRun RunUntil(const RunDirectory& directory, const std::string& awaited, bool* seen) {
    const std::vector<std::string> arguments = {"--features", "UI_AUTOMATOR", "--frames",          "100000",
                                                "--dt",       "0.02",         "--steps-per-frame", "4",
                                                "--timeout",  "90",           "--size",            "640x360"};
    return RunGloomkin(directory, arguments, kChildEnvironment, [&](pid_t child) {
        *seen = WaitForLogText(directory, awaited);
        kill(child, SIGTERM);
    });
}

// The first quest's stage is up (the tutorial's first hint may come over it at once, so the
// stage is never sure to stay on top).
const char kStageUp[] = "PushScreen: 'Stage'";

// The window host with the automator and the host's own options.
ChildRun RunHost(const RunDirectory& directory, const std::string& size, const fs::path& shot,
                 const std::vector<std::string>& host_options) {
    std::vector<std::string> arguments = {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02",
                                          "--timeout", "120", "--size", size, "--screenshot", shot.string()};
    arguments.insert(arguments.end(), host_options.begin(), host_options.end());
    return RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment);
}

#define REQUIRE_PROGRAM()                                                                                \
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests"; \
    RunDirectory directory;                                                                              \
    ASSERT_TRUE(directory.Valid())

TEST(StoryScreensRunTest, PlayShowsTheStoryOnceAndSkipLeadsToTheFirstQuest) {
    REQUIRE_PROGRAM();
    PrepareContent(directory, kPlay + std::string("<node top_screen=\"StoryBegin\" action_click_comp=\"skip\" />\n"));
    bool stage = false;
    const ChildRun first = RunUntil(directory, kStageUp, &stage);
    ASSERT_TRUE(stage) << first.output << first.log;
    EXPECT_EQ("", first.MissingInOrder({"PushScreen: 'StoryBegin'", "StoryBegin: skipped at page 1 of 4.",
                                        "StoryBegin: the story is over.", kStageUp}))
        << first.log;
    const std::string profile = ReadFile(directory.User() / "Gloomkin" / "gloomkin" / "save" / "0" / "profile.xml");
    EXPECT_NE(std::string::npos, profile.find("<array id=\"story_seen\">")) << profile;

    // The same profile plays again: the stage comes up without the story (the first run's log
    // goes, so that only the second run's lines are waited for).
    fs::remove(directory.Log());
    WriteFile(directory.Res() / "ui-automator.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n" + std::string(kPlay) +
                  "</array>\n</root>\n");
    const ChildRun second = RunUntil(directory, kStageUp, &stage);
    ASSERT_TRUE(stage) << second.output << second.log;
    EXPECT_EQ(0, second.Count("PushScreen: 'StoryBegin'")) << second.log;
}

TEST(StoryScreensRunTest, APageShowsItsPictureAndTextOnSolidGround) {
    for (const char* size : {"1280x720", "800x600"}) {
        SCOPED_TRACE(size);
        REQUIRE_PROGRAM();
        PrepareContent(directory, kPlay + EndOn("StoryBegin"));
        const fs::path shot = directory.User() / "story.png";
        const ChildRun run = RunScript(directory, size, shot);
        ASSERT_EQ(0, run.exit_code) << run.output << run.log;
        Frame frame;
        ASSERT_TRUE(ReadPng(shot, &frame)) << run.output;
        // The text lines below the picture, inside the window.
        EXPECT_GT(LightPixels(frame, 0.2f, 0.62f, 0.8f, 0.82f), 400);
        EXPECT_EQ(0, LightPixels(frame, 0.0f, 0.62f, 0.1f, 0.82f));
        // The first picture: the palace's lit windows and the last lantern glow warm.
        int warm = 0;
        for (int y = (int)(0.15f * frame.height); y < (int)(0.5f * frame.height); y++) {
            for (int x = (int)(0.3f * frame.width); x < (int)(0.7f * frame.width); x++) {
                const uint8_t* p = frame.At(x, y);
                if (p[0] > 150 && p[0] > p[2] + 60) warm++;
            }
        }
        EXPECT_GT(warm, 40);
        // The backing is one dark colour where nothing is drawn on it: the menu does not show.
        const uint8_t backing[3] = {9, 8, 13};
        EXPECT_TRUE(AllNear(frame, 0.0f, 0.1f, 0.12f, 0.6f, backing, 2));
    }
}

TEST(StoryScreensRunTest, TheVictoryScreenShowsTheQuestAndItsButtonLeadsToTheHub) {
    REQUIRE_PROGRAM();
    PrepareContent(directory, "<node top_screen=\"QuestComplete\" action_click_comp=\"continue\" />\n");
    bool hub = false;
    // The way to the hub is read from the log: a small window will do.
    const std::vector<std::string> arguments = {
        "--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02", "--timeout", "120",
        "--size", "320x180", "--start-quest", kQuestStages, "--use-exits"};
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment, [&](pid_t child) {
        hub = WaitForLogText(directory, "Loading stage 'stages/handmade/hub.xml'");
        kill(child, SIGTERM);
    });
    ASSERT_TRUE(hub) << run.log;
    EXPECT_EQ("", run.MissingInOrder({"PushScreen: 'QuestComplete'", "QuestComplete: back to the hub.",
                                      "Removing 'QuestComplete' from Screen Stack.",
                                      "Loading stage 'stages/handmade/hub.xml'"}))
        << run.log;

    // What it shows: the title, the quest's name and the gains' rows, the backing dark.
    RunDirectory still;
    ASSERT_TRUE(still.Valid());
    PrepareContent(still, EndOn("QuestComplete"));
    const fs::path still_shot = still.User() / "victory.png";
    const ChildRun shown = RunHost(still, "800x600", still_shot, {"--start-quest", kQuestStages, "--use-exits"});
    ASSERT_EQ(0, shown.exit_code) << shown.output << shown.log;
    Frame frame;
    ASSERT_TRUE(ReadPng(still_shot, &frame)) << shown.output;
    EXPECT_GT(LightPixels(frame, 0.3f, 0.18f, 0.7f, 0.27f), 100) << "the quest's name";
    EXPECT_GT(LightPixels(frame, 0.3f, 0.36f, 0.5f, 0.75f), 300) << "the gains' labels";
    const uint8_t backing[3] = {9, 8, 13};
    EXPECT_TRUE(AllNear(frame, 0.0f, 0.1f, 0.15f, 0.9f, backing, 2));
}

TEST(StoryScreensRunTest, TheVersionNotesListTheReleasesAndEscapeClosesThem) {
    REQUIRE_PROGRAM();
    PrepareContent(directory, Press("VersionNotes", "ESCAPE") + EndOn("MainMenu"));
    // The product shows version notes (a feature of the product file, not of the command line).
    const fs::path product = directory.Res() / "prog.xml";
    std::string text = ReadFile(product);
    const std::string features = "features=\"";
    const size_t at = text.find(features);
    ASSERT_NE(std::string::npos, at);
    text.insert(at + features.size(), "SHOW_VERSION_NOTES,");
    WriteFile(product, text);
    // Only the log is read of the run that closes them: a small window will do.
    const ChildRun closed = RunScript(directory, "320x180");
    ASSERT_EQ(0, closed.exit_code) << closed.output << closed.log;
    EXPECT_EQ("", closed.MissingInOrder({"PushScreen: 'VersionNotes'", "Removing 'VersionNotes' from Screen Stack.",
                                         "Signalling shutdown"}))
        << closed.log;

    for (const char* size : {"1280x720", "800x600"}) {
        SCOPED_TRACE(size);
        WriteFile(directory.Res() / "ui-automator.xml",
                  "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n" +
                      EndOn("VersionNotes") + "</array>\n</root>\n");
        const fs::path shot = directory.User() / "notes.png";
        const ChildRun shown = RunScript(directory, size, shot);
        ASSERT_EQ(0, shown.exit_code) << shown.output << shown.log;
        Frame frame;
        ASSERT_TRUE(ReadPng(shot, &frame)) << shown.output;
        // The releases' lines in the panel's upper part, none beyond the window's sides.
        EXPECT_GT(LightPixels(frame, 0.12f, 0.2f, 0.88f, 0.42f), 600);
        EXPECT_EQ(0, LightPixels(frame, 0.0f, 0.2f, 0.1f, 0.42f));
    }
}

TEST(StoryScreensRunTest, TheCameraPanelShowsTheCameraOverTheStageAndEscapeClosesIt) {
    REQUIRE_PROGRAM();
    // CONTROL+2 in developer mode opens the panel once the stage is up.
    PrepareContent(directory, EndOn("CamInfo"));
    const fs::path shot = directory.User() / "camera.png";
    const std::vector<std::string> quest = {"--start-quest", "stages/test-arena.xml,stages/test-arena.xml",
                                            "--stage-keys", "Left Ctrl+2"};
    const ChildRun shown = RunHost(directory, "1280x720", shot, quest);
    ASSERT_EQ(0, shown.exit_code) << shown.output << shown.log;
    Frame frame;
    ASSERT_TRUE(ReadPng(shot, &frame)) << shown.output;
    // The figures' lines on the panel in the top left corner; the panel's own colour under them.
    EXPECT_GT(LightPixels(frame, 0.03f, 0.09f, 0.3f, 0.32f), 500);
    const uint8_t panel[3] = {15, 13, 23};
    EXPECT_TRUE(AllNear(frame, 0.025f, 0.38f, 0.3f, 0.42f, panel, 2));

    RunDirectory closing;
    ASSERT_TRUE(closing.Valid());
    PrepareContent(closing, Press("CamInfo", "ESCAPE") + EndOn("Stage"));
    // Only the log is read of the run that closes it: a small window will do.
    const ChildRun closed = RunHost(closing, "320x180", closing.User() / "closed.png", quest);
    ASSERT_EQ(0, closed.exit_code) << closed.output << closed.log;
    EXPECT_EQ("", closed.MissingInOrder({"PushScreen: 'CamInfo'", "Removing 'CamInfo' from Screen Stack.",
                                         "Signalling shutdown"}))
        << closed.log;
}

}  // namespace
