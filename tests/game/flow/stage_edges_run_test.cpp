// The edges of the hand-made stages in the real program (the window host): a player holding a
// movement key towards each side of the hub and of the tutorial's first room stops at its wall,
// still on the stage and still drawn on its lit floor, instead of walking off into the dark.
// The hub is played as a quest level (without its hub flag, which would open the character
// choice first); its walls and objects are the hub's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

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

struct Walk {
    const char* keys;
    const char* toward;
};

struct StageCase {
    const char* name;
    const char* stage;  // the stage the quest plays, under res/
    float width, height;  // the stage's ground, from its cells
    std::vector<Walk> walks;
};

// Where the first player stands at the last stage shot, with the share of lit pixels in the middle
// of that frame (where the camera keeps the player).
struct WalkResult {
    bool shot = false;
    float x = -1.0f, y = -1.0f;
    float lit_middle = 0.0f;
};

float LitShareOfTheMiddle(const fs::path& png) {
    png_frame::Frame frame;
    if (!png_frame::ReadPng(png, &frame) || frame.width == 0) return 0.0f;
    int lit = 0, all = 0;
    for (int y = frame.height * 3 / 10; y < frame.height * 7 / 10; y++) {
        for (int x = frame.width * 35 / 100; x < frame.width * 65 / 100; x++) {
            const uint8_t* p = frame.At(x, y);
            lit += (p[0] > 40 || p[1] > 40 || p[2] > 40) ? 1 : 0;
            all++;
        }
    }
    return all ? static_cast<float>(lit) / static_cast<float>(all) : 0.0f;
}

WalkResult HoldKeys(const RunDirectory& directory, const std::string& stage, const char* keys, ChildRun* run) {
    // Each walk starts afresh: no user folder, log or shot of the walk before.
    std::error_code error;
    fs::remove_all(directory.User(), error);
    fs::create_directory(directory.User());
    fs::remove(directory.Log(), error);
    fs::remove(directory.Output(), error);
    const fs::path base = directory.Res().parent_path();
    const fs::path held = base / "held.png";
    fs::remove(held, error);
    // A small window: what is checked is where the player stands and the share of lit pixels
    // around it, which the window's size does not change (the frame shows the same view at
    // 160x90 as at 320x180, the HUD in its corners), and the software renderer's time grows
    // with the pixels drawn.
    const std::vector<std::string> arguments = {"--frames", "100000", "--timeout", "200", "--dt", "0.02",
                                                "--size", "160x90", "--tutorials-done", "--start-quest",
                                                stage + "," + stage, "--stage-keys", keys, "--hold-stage-keys",
                                                "220", "--stage-screenshots",
                                                (base / "down.png").string() + "," + held.string()};
    const std::string last_shot = "Window host: wrote the stage shot '" + held.string() + "'.";
    *run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment,
                      [&](pid_t child) {
                          WaitForLogText(directory, last_shot);
                          kill(child, SIGTERM);
                      },
                      230);
    WalkResult result;
    const std::string marker = "Window host: at the stage shot player 0 stands at ";
    const size_t at = run->log.rfind(marker);
    if (at == std::string::npos || run->log.find(last_shot) == std::string::npos) return result;
    result.shot = sscanf(run->log.c_str() + at + marker.size(), "%f, %f", &result.x, &result.y) == 2;
    result.lit_middle = LitShareOfTheMiddle(held);
    return result;
}

TEST(StageEdgesRunTest, HeldMovementStopsAtEveryEdgeOfTheHubAndTheTutorial) {
    const StageCase cases[] = {
        {"the hub",
         "stages/hub-as-level.xml",
         480.0f,
         480.0f,
         {{"D", "east"}, {"W+D", "north-east"}, {"D+S", "south-east"}, {"A", "west"}, {"S", "south"}, {"W", "north"}}},
        {"the tutorial",
         "stages/handmade/tutorial.xml",
         1920.0f,
         480.0f,
         {{"A", "west"}, {"W", "north"}, {"S", "south"}, {"S+A", "south-west"}}},
    };
    for (const StageCase& c : cases) {
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The hub as a quest's level: the same file without its hub flag.
        std::string hub = ReadFile(directory.Res() / "stages" / "handmade" / "hub.xml");
        const std::string flag = " key.BOOLEAN.is_hub=\"true\"";
        const size_t at = hub.find(flag);
        ASSERT_NE(at, std::string::npos);
        WriteFile(directory.Res() / "stages" / "hub-as-level.xml", hub.erase(at, flag.size()));
        for (const Walk& walk : c.walks) {
            SCOPED_TRACE(std::string(c.name) + ", walking " + walk.toward);
            ChildRun run;
            const WalkResult result = HoldKeys(directory, c.stage, walk.keys, &run);
            ASSERT_TRUE(result.shot) << run.log;
            // Inside the outer walls (a cell thick) with the player's own radius of 16.
            EXPECT_GE(result.x, 60.0f + 15.0f);
            EXPECT_LE(result.x, c.width - 60.0f - 15.0f);
            EXPECT_GE(result.y, 60.0f + 15.0f);
            EXPECT_LE(result.y, c.height - 60.0f - 15.0f);
            // Drawn on the lit floor, not alone in the dark beyond the stage.
            EXPECT_GT(result.lit_middle, 0.3f);
        }
    }
}

}  // namespace
