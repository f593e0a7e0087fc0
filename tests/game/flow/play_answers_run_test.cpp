// What a player sees answer the keys in a level, in the real program (the window host): Tab opens
// the map, which draws the explored part of the level around the player's marker and leaves the
// rest dark; Shift lays the same map see-through over the play view, the scene still showing
// through it; the left mouse button swings the sword, the player's figure drawn in the swing's pose,
// and the HUD's coin count stands at the top right.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_frame.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// Small frames: the software renderer's time grows with the pixels drawn. The map's and the
// overlay's checks read shares of the frame, which come out the same at 320x180 as at 640x360;
// the swing's counts pixels of the player's figure and takes the larger window.
const char kWindow[] = "640x360";
const char kMapWindow[] = "320x180";
const char kLevel[] = "procedural:dungeon:7";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// The tutorials a fresh player is shown over a level's start, marked as read in the profile so
// that no pop-up covers the map.
const char* const kTutorials[] = {"CONTROLS_KEYBOARD", "CONTROLS_GAMEPAD", "CONTROLS_TOUCH", "TUTORIAL_ATTACK",
                                  "TUTORIAL_DASH",     "TUTORIAL_INTERACT", "TUTORIAL_PICK_UP", "TUTORIAL_EXIT",
                                  "ARMORED_ENEMIES",   "SEWERS_OPEN",      "CHEST",          "POISONED",
                                  "SKULL_CAUGHT",      "FIRST_ITEM",       "COOP",           "LOADOUT",
                                  "ENDLESS_CHALLENGE"};

using png_frame::Frame;
using png_frame::ReadPng;

int Brightness(const uint8_t* p) { return (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100; }

// Shares of a rectangle's pixels (fractions of the frame) that are dark, near white and lit.
struct Shares {
    double dark = 0.0, white = 0.0, lit = 0.0, mean = 0.0;
};

Shares Measure(const Frame& frame, double left, double top, double right, double bottom) {
    Shares shares;
    int count = 0;
    for (int y = static_cast<int>(top * frame.height); y < static_cast<int>(bottom * frame.height); y++) {
        for (int x = static_cast<int>(left * frame.width); x < static_cast<int>(right * frame.width); x++) {
            const uint8_t* p = frame.At(x, y);
            const int b = Brightness(p);
            shares.dark += b < 24 ? 1 : 0;
            shares.white += std::min({p[0], p[1], p[2]}) > 225 ? 1 : 0;
            shares.lit += b > 60 ? 1 : 0;
            shares.mean += b;
            count++;
        }
    }
    if (count == 0) return shares;
    shares.dark /= count;
    shares.white /= count;
    shares.lit /= count;
    shares.mean /= count;
    return shares;
}

struct KeyRun {
    ChildRun run;
    Frame down, held;  // the frame of the update the key goes down and the last one it is held
    bool has_down = false, has_held = false;
};

// A quest of the level, with the key held down for that many updates once the stage screen is up,
// in a window of the size.
KeyRun RunWithKey(const std::string& key, const char* size, int hold = 40, const std::string& level = kLevel) {
    KeyRun result;
    RunDirectory directory;
    if (!directory.Valid()) {
        ADD_FAILURE() << "no run directory";
        return result;
    }
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path save = directory.User() / "Gloomkin" / "gloomkin" / "save";
    fs::create_directories(save / "0");
    WriteFile(save / "index.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"!STATE\">\n"
              "<node id=\"ACTIVE_PROFILE\" index=\"0\" />\n</array>\n</root>\n");
    std::string profile = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"TUTOS\">\n";
    for (const char* name : kTutorials) profile += std::string("<node id=\"") + name + "\" ack=\"1\" />\n";
    profile += "</array>\n</root>\n";
    WriteFile(save / "0" / "profile.xml", profile);
    const fs::path base = directory.Res().parent_path();
    const std::vector<std::string> arguments = {"--frames",
                                                "100000",
                                                "--timeout",
                                                "240",
                                                "--dt",
                                                "0.02",
                                                "--size",
                                                size,
                                                "--start-quest",
                                                level + "," + level,
                                                "--stage-keys",
                                                key,
                                                "--hold-stage-keys",
                                                std::to_string(hold),
                                                "--stage-screenshots",
                                                (base / "down.png").string() + "," + (base / "held.png").string()};
    // The run ends once the last stage shot is written, however slow the build runs.
    const std::string last_shot = "Window host: wrote the stage shot '" + (base / "held.png").string() + "'.";
    result.run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment,
                            [&](pid_t child) {
                                WaitForLogText(directory, last_shot);
                                kill(child, SIGTERM);
                            },
                            280);
    result.has_down = ReadPng(base / "down.png", &result.down);
    result.has_held = ReadPng(base / "held.png", &result.held);
    return result;
}

// Tab opens the map over the level: the map's box holds dark, unexplored parts and no white
// blank; the explored rooms around the player, in the middle of the box, are drawn.
TEST(PlayAnswersRunTest, TheTabMapDrawsTheExploredLevelAroundThePlayerAndLeavesTheRestDark) {
    const KeyRun tab = RunWithKey("Tab", kMapWindow);
    ASSERT_EQ(0, tab.run.exit_code) << tab.run.output;
    ASSERT_TRUE(tab.has_down && tab.has_held) << tab.run.log;
    // The box the map takes: the middle of the screen.
    const Shares box = Measure(tab.held, 0.32, 0.10, 0.68, 0.75);
    EXPECT_GT(box.dark, 0.5) << "the unexplored level reads as darkness";
    EXPECT_LT(box.white, 0.02) << "no white blank covers the map";
    // The explored start around the player's marker, near the box's middle.
    const Shares middle = Measure(tab.held, 0.46, 0.33, 0.54, 0.48);
    EXPECT_GT(middle.lit, 0.3) << "the explored rooms are drawn";
    // Before the map had faded in the scene was the lit level.
    const Shares before = Measure(tab.down, 0.32, 0.10, 0.68, 0.75);
    EXPECT_LT(before.dark, box.dark - 0.3);
}

// Shift lays the map see-through over the play: the middle of the view grows darker under the
// map's unexplored parts, yet the lit scene still shows through it.
TEST(PlayAnswersRunTest, TheShiftOverlayLaysTheMapSeeThroughOverThePlay) {
    const KeyRun shift = RunWithKey("Left Shift", kMapWindow);
    ASSERT_EQ(0, shift.run.exit_code) << shift.run.output;
    ASSERT_TRUE(shift.has_down && shift.has_held) << shift.run.log;
    const Shares before = Measure(shift.down, 0.32, 0.15, 0.68, 0.85);
    const Shares over = Measure(shift.held, 0.32, 0.15, 0.68, 0.85);
    EXPECT_LT(over.mean, before.mean * 0.85) << "the overlay covers the view";
    EXPECT_GT(over.mean, before.mean * 0.2) << "the scene shows through the overlay";
    EXPECT_LT(over.white, 0.02);
}

// A click of the left mouse button swings the sword: a fifth of a second later the player's figure
// is drawn in the swing, the sword arm out in front, the red of the tunic and the sleeve reaching
// far wider than the figure that stood with its sword lowered. The tutorial's first room, where the
// player faces along the screen, and the swing goes across it.
TEST(PlayAnswersRunTest, TheLeftMouseButtonSwingsThePlayersSword) {
    const KeyRun click = RunWithKey("Mouse Left", kWindow, 10, "stages/handmade/tutorial.xml");
    ASSERT_EQ(0, click.run.exit_code) << click.run.output;
    ASSERT_TRUE(click.has_down && click.has_held) << click.run.log;
    const png_frame::RedFigure standing = png_frame::RedFigureNearestTheMiddle(click.down);
    const png_frame::RedFigure swinging = png_frame::RedFigureNearestTheMiddle(click.held);
    ASSERT_GT(standing.pixels, 40) << "the player is drawn";
    ASSERT_GT(swinging.pixels, 40) << "the player is drawn in the swing";
    const int standing_width = standing.right - standing.left + 1, swinging_width = swinging.right - swinging.left + 1;
    const int standing_height = standing.bottom - standing.top + 1;
    const int swinging_height = swinging.bottom - swinging.top + 1;
    // A standing figure is tall and narrow; in the swing the arm reaches out.
    EXPECT_GT(standing_height, standing_width) << standing_width << "x" << standing_height;
    EXPECT_GT(swinging_width, standing_width * 3 / 2 + 2)
        << "standing " << standing_width << "x" << standing_height << ", swinging " << swinging_width << "x"
        << swinging_height;
    // The same figure, about where it stood: the swing steps a little forward.
    EXPECT_NEAR(standing.x, swinging.x, 0.05);
    EXPECT_NEAR(standing.y, swinging.y, 0.05);

    // The HUD's coin count is drawn in yellow where its place is, at the top towards the right,
    // not in the top left corner over the level line.
    const png_frame::Frame& frame = click.down;
    const auto yellow = [&](double left, double top, double right, double bottom) {
        int count = 0;
        for (int y = static_cast<int>(top * frame.height); y < static_cast<int>(bottom * frame.height); y++) {
            for (int x = static_cast<int>(left * frame.width); x < static_cast<int>(right * frame.width); x++) {
                const uint8_t* p = frame.At(x, y);
                count += p[0] > 140 && p[1] > 140 && p[2] < 100 && p[0] - p[2] > 80 && p[1] - p[2] > 80;
            }
        }
        return count;
    };
    EXPECT_GT(yellow(0.7, 0.0, 0.9, 0.08), 4) << "the coins at the top right";
    EXPECT_EQ(0, yellow(0.0, 0.0, 0.2, 0.1)) << "nothing yellow in the top left corner";
}

}  // namespace
