// --until-menu on the real program, in child processes on a copy of the project's content: the
// run goes through the loading screen to the first frame that shows the main menu and ends
// there with exit code 0, after a line naming that frame; a frame count reached first ends it
// before the menu, and --help lists the option. On the way the loading screen covers the whole
// screen from its first frame on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/png_frame.h"

namespace {

using namespace gloomkin_child_run;
using png_frame::Frame;
using png_frame::ReadPng;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

class UntilMenuRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
        ASSERT_TRUE(directory_.Valid());
        fs::copy(fs::canonical(BuildDirectory() / "res"), directory_.Res(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    RunDirectory directory_;
};

// The run ends on the menu's first frame: the frame the line names is the run's last, the
// loading screen handed over to the menu before it, and nothing went wrong on the way.
TEST_F(UntilMenuRunTest, EndsOnTheFirstFrameOfTheMainMenu) {
    // A small window: only the output and the log are read, and the software renderer's time
    // grows with the pixels it draws.
    const ChildRun run =
        RunGloomkin(directory_, {"--until-menu", "--timeout", "120", "--size", "320x180"}, kChildEnvironment);
    ASSERT_EQ(0, run.exit_code) << run.output;
    std::smatch drawn, frames;
    ASSERT_TRUE(std::regex_search(run.output, drawn, std::regex("the main menu was drawn in frame (\\d+), ")))
        << run.output;
    ASSERT_TRUE(std::regex_search(run.output, frames, std::regex("gloomkin: (\\d+) frames\\.")))
        << run.output;
    EXPECT_EQ(drawn[1].str(), frames[1].str());
    // The loading screen stands for its minimum second (60 frames of 1/60 s) before the menu.
    EXPECT_GT(std::stoi(drawn[1].str()), 60);
    EXPECT_EQ("", run.MissingInOrder({"Program initialization OK.", "Loading screen: LoadingReady.",
                                      "ORMEL Shutdown."}));
    EXPECT_EQ(0, run.CountProblems("[ERROR]")) << run.log;
}

// A frame count that comes first ends the run before the menu, as without the option.
TEST_F(UntilMenuRunTest, AnEarlierFrameCountEndsTheRunFirst) {
    const ChildRun run = RunGloomkin(directory_, {"--until-menu", "--frames", "3"}, kChildEnvironment);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("gloomkin: 3 frames.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("the main menu was drawn")) << run.output;
    EXPECT_EQ(0, run.Count("Loading screen: LoadingReady."));
}

// The loading screen's first frame, one early in its entry and one well after it are the same
// picture: its dark backdrop over the whole screen with its "Loading..." in the middle, none of
// the lighter "Background" screen below showing (the loading indicator in the bottom-right
// corner turns with the clock and is left out).
TEST_F(UntilMenuRunTest, TheLoadingScreenCoversTheScreenFromItsFirstFrame) {
    std::vector<Frame> frames;
    for (int count : {1, 5, 40}) {
        SCOPED_TRACE(count);
        const fs::path shot = directory_.Res().parent_path() / ("loading-" + std::to_string(count) + ".png");
        const ChildRun run = RunGloomkin(directory_, {"--frames", std::to_string(count), "--screenshot", shot.string()},
                                         kChildEnvironment);
        ASSERT_EQ(0, run.exit_code) << run.output;
        frames.emplace_back();
        ASSERT_TRUE(ReadPng(shot, &frames.back())) << run.output;
        ASSERT_EQ(1280, frames.back().width);
        ASSERT_EQ(720, frames.back().height);
    }
    const Frame& first = frames[0];
    const uint8_t backdrop[3] = {12, 10, 20};  // the colour 0.05, 0.04, 0.08
    const int corners_and_top[4][2] = {{0, 0}, {640, 100}, {1279, 0}, {0, 719}};
    for (const auto& at : corners_and_top) {
        for (int c = 0; c < 3; c++) EXPECT_NEAR(backdrop[c], first.At(at[0], at[1])[c], 1) << at[0] << "," << at[1];
    }
    int bright = 0;  // text pixels around the middle
    for (int y = 340; y < 380; y++)
        for (int x = 560; x < 720; x++) bright += first.At(x, y)[0] > 128;
    EXPECT_GT(bright, 50);
    for (size_t i = 1; i < frames.size(); i++) {
        int differing = 0;
        for (int y = 0; y < first.height; y++)
            for (int x = 0; x < first.width; x++) {
                if (x >= 1200 && y >= 640) continue;
                differing += memcmp(first.At(x, y), frames[i].At(x, y), 3) != 0;
            }
        EXPECT_EQ(0, differing) << "frame " << i;
    }
}

TEST_F(UntilMenuRunTest, HelpListsTheOption) {
    const ChildRun run = RunGloomkin(directory_, {"--help"}, kChildEnvironment);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("\n  --until-menu ")) << run.output;
}

}  // namespace
