// The first play of a new profile, run as the real gloomkin program: once the opening story has
// been seen, Play starts the tutorial quest on its hand-made stage, and the controls of the
// keyboard and mouse pop up over the level.
#include <gtest/gtest.h>
#include <png.h>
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

// The first run makes the profile and quits at the main menu.
const char kQuitAtMenu[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"MainMenu\" action_run_script=\"DR_SignalShutdown();\" />\n"
    "</array>\n</root>\n";
// The second presses Play and quits once a tutorial pop-up is on top.
const char kPlayUntilTutorial[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"play\" />\n"
    "<node top_screen=\"IngameTutorial\" action_run_script=\"DR_SignalShutdown();\" />\n"
    "</array>\n</root>\n";
const char kStorySeen[] = "\t<array id=\"story_seen\">\n\t\t<node id=\"StoryBegin\" ack=\"1\" />\n\t</array>\n";

using png_frame::Frame;
using png_frame::ReadPng;

fs::path FindProfile(const fs::path& user) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(user, error)) {
        if (entry.path().filename() == "profile.xml") return entry.path();
    }
    return fs::path();
}

// Pixels of the rectangle that are near the colour (each channel within the tolerance).
int CountNear(const Frame& frame, int left, int top, int width, int height, const int colour[3], int tolerance) {
    int count = 0;
    for (int y = top; y < top + height && y < frame.height; y++) {
        for (int x = left; x < left + width && x < frame.width; x++) {
            const uint8_t* p = frame.At(x, y);
            bool near = true;
            for (int c = 0; c < 3; c++) near = near && abs((int)p[c] - colour[c]) <= tolerance;
            count += near ? 1 : 0;
        }
    }
    return count;
}

int CountBright(const Frame& frame, int left, int top, int width, int height) {
    int count = 0;
    for (int y = top; y < top + height && y < frame.height; y++) {
        for (int x = left; x < left + width && x < frame.width; x++) {
            const uint8_t* p = frame.At(x, y);
            count += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    }
    return count;
}

TEST(TutorialFirstPlayRunTest, PlayAfterTheStoryStartsTheTutorialStageAndShowsTheControls) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const std::vector<std::string> common = {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02",
                                             "--timeout", "90", "--size", "1280x720"};

    // A fresh profile, then the opening story marked as seen in it.
    WriteFile(directory.Res() / "ui-automator.xml", kQuitAtMenu);
    const ChildRun first = RunProgram(BuildDirectory() / "gloomkin", directory, common, kChildEnvironment);
    ASSERT_EQ(0, first.exit_code) << first.output;
    const fs::path profile = FindProfile(directory.User());
    ASSERT_FALSE(profile.empty()) << first.log;
    std::string text = ReadFile(profile);
    const size_t end = text.rfind("</root>");
    ASSERT_NE(std::string::npos, end) << text;
    text.insert(end, kStorySeen);
    WriteFile(profile, text);

    WriteFile(directory.Res() / "ui-automator.xml", kPlayUntilTutorial);
    const fs::path shot = directory.Res().parent_path() / "tutorial.png";
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--screenshot", shot.string()});
    const ChildRun run = RunProgram(BuildDirectory() / "gloomkin", directory, arguments, kChildEnvironment);
    ASSERT_EQ(0, run.exit_code) << run.output << run.log;
    EXPECT_EQ("", run.MissingInOrder({"PushScreen: 'MainMenu'", "Loading stage 'stages/handmade/tutorial.xml'",
                                      "PushScreen: 'Stage'", "PushScreen: 'IngameTutorial'", "Signalling shutdown"}))
        << run.log;
    EXPECT_EQ(0, run.Count("PushScreen: 'StoryBegin'")) << run.log;

    // The pop-up's frame (560 x 300 around the middle of the 800 x 600 layout, dark violet)
    // covers the middle of the screen, with the light title and text drawn on it.
    Frame frame;
    ASSERT_TRUE(ReadPng(shot, &frame)) << run.output;
    ASSERT_EQ(1280, frame.width);
    ASSERT_EQ(720, frame.height);
    const int violet[3] = {31, 26, 41};
    const int panel = CountNear(frame, 400, 230, 480, 260, violet, 12);
    EXPECT_GT(panel, 480 * 260 / 2) << "the pop-up's frame is not drawn";
    EXPECT_GT(CountBright(frame, 400, 210, 480, 40), 100) << "no title on the pop-up";
    EXPECT_GT(CountBright(frame, 380, 300, 520, 80), 400) << "no text on the pop-up";
    // Around it the lit level still shows: the stage is drawn, not a black screen.
    int lit = 0;
    for (int y = 0; y < frame.height; y += 8) {
        for (int x = 0; x < 320; x += 8) {
            const uint8_t* p = frame.At(x + 960, y);
            lit += p[0] + p[1] + p[2] > 120 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 40) << "the level beside the pop-up is dark";
}

}  // namespace
