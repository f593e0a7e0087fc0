// Potions and healing fountains in the real program (the window host): a short corridor, the
// player at its start, hurt to 40 percent of its hit points or left whole, a red potion or a
// healing fountain beside it. A hurt player takes the potion it stands at (the bottle is gone from
// the floor and the hit points rise by the potion's share); a whole player leaves it lying; USE
// beside the fountain heals by the fountain's share and the player flashes white. The HUD's heart
// fills with the hit points.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/corridor_stage.h"
#include "tests/support/gloomkin_child_run.h"
#include "tests/support/png_frame.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// The corridor with the given actor node beside the player's start.
std::string CorridorStage(const std::string& actor) { return corridor_stage::CorridorStage("Healing", actor); }

struct Shots {
    png_frame::Frame down, held;  // the frames of the key going down and of its last update down
    float hit_points[2] = {-1.0f, -1.0f};  // the first player's, at each shot
};

// Runs the stage with the key held for the given updates; the player hurt first when asked.
bool RunStage(const std::string& actor, bool hurt, const char* key, int hold, Shots* shots, std::string* log) {
    RunDirectory directory;
    if (!directory.Valid()) return false;
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "stages" / "healing-corridor.xml", CorridorStage(actor));
    const fs::path base = directory.Res().parent_path();
    const std::string stage = "stages/healing-corridor.xml";
    std::vector<std::string> arguments = {"--frames", "100000", "--timeout", "240", "--dt", "0.02", "--size",
                                          "1280x720", "--tutorials-done", "--start-quest", stage + "," + stage,
                                          "--stage-keys", key, "--hold-stage-keys", std::to_string(hold),
                                          "--stage-screenshots",
                                          (base / "down.png").string() + "," + (base / "held.png").string()};
    if (hurt) arguments.insert(arguments.end(), {"--hurt-players", "40"});
    const std::string last_shot = "Window host: wrote the stage shot '" + (base / "held.png").string() + "'.";
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment,
                                    [&](pid_t child) {
                                        WaitForLogText(directory, last_shot);
                                        kill(child, SIGTERM);
                                    },
                                    280);
    *log = run.log;
    if (run.log.find(last_shot) == std::string::npos) return false;
    const std::string marker = "Window host: at the stage shot player 0 stands at ";
    size_t at = 0;
    for (float& points : shots->hit_points) {
        at = run.log.find(marker, at);
        if (at == std::string::npos) return false;
        const size_t with = run.log.find(") with ", at);
        if (with == std::string::npos || sscanf(run.log.c_str() + with, ") with %f", &points) != 1) return false;
        at = with;
    }
    return png_frame::ReadPng(base / "down.png", &shots->down) && png_frame::ReadPng(base / "held.png", &shots->held);
}

// Pixels in the box whose colour passes the test.
template <typename Test>
int CountPixels(const png_frame::Frame& frame, int x0, int y0, int x1, int y1, Test test) {
    int count = 0;
    for (int y = y0; y < y1 && y < frame.height; y++) {
        for (int x = x0; x < x1 && x < frame.width; x++) {
            const uint8_t* p = frame.At(x, y);
            if (test(p[0], p[1], p[2])) count++;
        }
    }
    return count;
}

bool PotionRed(int r, int g, int b) { return r > 150 && g < 80 && b < 80; }
bool FlashWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool Glowing(int r, int g, int b) { return r > 178 && g > 178 && b > 178; }

// The camera centres the player standing at (190, 150): the potion 35 to its +x lies at about
// (698, 353) of the 1280 x 720 frame, the player's body around (640, 335).
const int kPotionBox[4] = {684, 336, 714, 372};
const int kPlayerBox[4] = {622, 295, 662, 372};
// The fountain 60 to the player's +x: its basin's water around (740, 352).
const int kFountainBox[4] = {705, 320, 775, 385};
// The HUD's heart in the bottom left corner, filled red up to the player's share of hit points.
const int kHeartBox[4] = {90, 595, 180, 685};

struct PotionCase {
    const char* name;
    bool hurt;
    float hit_points;  // after the potion: 40 percent of 300, plus a quarter of 300 when taken
    bool lies;         // the bottle still on the floor
};

TEST(HealingRunTest, AHurtPlayerTakesThePotionItStandsAtAndAWholeOneLeavesIt) {
    const PotionCase cases[] = {
        {"hurt", true, 195.0f, false},
        {"whole", false, 300.0f, true},
    };
    int heart[2][2] = {};  // the heart's red pixels per case, at each shot
    int row_index = 0;
    for (const PotionCase& row : cases) {
        SCOPED_TRACE(row.name);
        Shots shots;
        std::string log;
        ASSERT_TRUE(RunStage(" <node puid=\"3\" type=\"actors/interactive/potion-red.xml\" x=\"225\" y=\"150\" />\n",
                             row.hurt, "X", 20, &shots, &log))
            << log;
        EXPECT_FLOAT_EQ(row.hit_points, shots.hit_points[1]) << log;
        const int red = CountPixels(shots.held, kPotionBox[0], kPotionBox[1], kPotionBox[2], kPotionBox[3], PotionRed);
        if (row.lies) {
            EXPECT_GT(red, 60) << "the potion is drawn beside the player";
        } else {
            EXPECT_LT(red, 10) << "the potion is still drawn after it was taken";
        }
        heart[row_index][0] = CountPixels(shots.down, kHeartBox[0], kHeartBox[1], kHeartBox[2], kHeartBox[3], PotionRed);
        heart[row_index][1] = CountPixels(shots.held, kHeartBox[0], kHeartBox[1], kHeartBox[2], kHeartBox[3], PotionRed);
        row_index++;
    }
    // The heart shows what the player has: fuller when whole than when hurt (the hurt player has
    // taken its potion by the first shot already).
    EXPECT_GT(heart[1][0], 300) << "no heart drawn for the whole player";
    EXPECT_GT(heart[1][1], heart[0][1] + 150) << "whole " << heart[1][1] << ", hurt " << heart[0][1];
}

TEST(HealingRunTest, UseBesideTheFountainHealsAndThePlayerFlashes) {
    Shots shots;
    std::string log;
    ASSERT_TRUE(RunStage(" <node puid=\"3\" type=\"actors/interactive/healing-fountain.xml\" x=\"250\" y=\"150\" />\n",
                         true, "E", 12, &shots, &log))
        << log;
    // Hurt to 120 of 300; the drink gives half of 300.
    EXPECT_FLOAT_EQ(120.0f, shots.hit_points[0]) << log;
    EXPECT_FLOAT_EQ(270.0f, shots.hit_points[1]) << log;
    const int before = CountPixels(shots.down, kPlayerBox[0], kPlayerBox[1], kPlayerBox[2], kPlayerBox[3], FlashWhite);
    const int after = CountPixels(shots.held, kPlayerBox[0], kPlayerBox[1], kPlayerBox[2], kPlayerBox[3], FlashWhite);
    EXPECT_GT(after, before + 200) << "the healed player does not flash: " << before << " then " << after;
    // Drunk from, the fountain shows it is spent: its glowing water goes dark.
    const int glowing = CountPixels(shots.down, kFountainBox[0], kFountainBox[1], kFountainBox[2], kFountainBox[3], Glowing);
    const int spent = CountPixels(shots.held, kFountainBox[0], kFountainBox[1], kFountainBox[2], kFountainBox[3], Glowing);
    EXPECT_GT(glowing, 1500) << "the fountain's water does not glow before the drink";
    EXPECT_LT(spent, 200) << "the spent fountain still glows: " << glowing << " then " << spent;
}

}  // namespace
