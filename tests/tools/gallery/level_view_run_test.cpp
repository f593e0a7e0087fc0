// A generated level as a player sees it: the real program (the window host, offscreen) plays a
// dungeon level under the game camera, holds the key that walks right, and pictures the frame
// the key goes down in and the one just before it is let go. The floor around the player must
// be lit, the player's character must stand out from it, and the walk must show.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/tools/gallery/art_test_support.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;
using art_test::Picture;

// The mean luma (0..255) of the screen's centre third that counts as a lit floor. The levels
// without their lights measured about 13 there (black but for the player's glow), the lit
// dungeon about 100, the bare lit stone of the gallery's stage about 160; 40 is the dimmest a
// floor may be and still read as a floor on a phone in daylight.
const float kLitFloorLuma = 40.0f;
// The player stands at the centre of the screen (the game camera follows it): its box there,
// in pixels of the 1280 x 720 frame, and the ring of floor around the box it is measured against.
const int kBoxHalfWidth = 30, kBoxTop = 60, kBoxBottom = 50, kRing = 40;
// The pixels of the box that must stand out from the ring's floor: a quarter of the figure's
// pixels at the game camera's distance (about 25 x 60).
const int kLeastStandingOut = 200;
// The walk: at least this share of the centre third's pixels change between the two frames
// (the floor slides under the following camera), and the figure moves on the screen.
const float kLeastChangedShare = 0.03f;
const float kLeastBlobMove = 2.0f;

struct Blob {
    int pixels = 0;
    float x = 0.0f, y = 0.0f;  // the centroid
};

// The pixels of the centre box whose colour is far from the ring's mean colour: further than
// 2.5 times the ring's own spread, and at least 80 (the sum of the channels' differences).
Blob StandingOut(const Picture& picture, int centre_x, int centre_y) {
    const int x0 = centre_x - kBoxHalfWidth, x1 = centre_x + kBoxHalfWidth;
    const int y0 = centre_y - kBoxTop, y1 = centre_y + kBoxBottom;
    double sum[3] = {0, 0, 0};
    std::vector<const uint8_t*> ring;
    for (int y = y0 - kRing; y < y1 + kRing; y++) {
        for (int x = x0 - kRing; x < x1 + kRing; x++) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
            const uint8_t* p = picture.At(x, y);
            ring.push_back(p);
            for (int c = 0; c < 3; c++) sum[c] += p[c];
        }
    }
    const double mean[3] = {sum[0] / ring.size(), sum[1] / ring.size(), sum[2] / ring.size()};
    auto distance = [&mean](const uint8_t* p) {
        return std::abs(p[0] - mean[0]) + std::abs(p[1] - mean[1]) + std::abs(p[2] - mean[2]);
    };
    double spread = 0.0;
    for (const uint8_t* p : ring) spread += distance(p) * distance(p);
    spread = std::sqrt(spread / ring.size());
    const double threshold = std::max(80.0, 2.5 * spread);
    Blob blob;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            if (distance(picture.At(x, y)) <= threshold) continue;
            blob.pixels++;
            blob.x += x;
            blob.y += y;
        }
    }
    if (blob.pixels > 0) blob.x /= blob.pixels, blob.y /= blob.pixels;
    return blob;
}

float MeanLuma(const Picture& picture, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) sum += picture.Luma(x, y);
    }
    return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
}

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

TEST(LevelViewRunTest, TheFloorIsLitThePlayerStandsOutAndWalks) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path first = directory.Res().parent_path() / "first.png";
    const fs::path last = directory.Res().parent_path() / "last.png";
    const fs::path host = BuildDirectory() / "tests" / "game" / "flow" / "gloomkin_window_host";
    const ChildRun run = RunProgram(
        host, directory,
        {"--frames", "100000", "--dt", "0.02", "--timeout", "240", "--size", "1280x720", "--start-quest",
         "procedural:dungeon:7,procedural:dungeon:8", "--stage-keys", "D", "--hold-stage-keys", "100",
         "--stage-screenshots", first.string() + "," + last.string()},
        kChildEnvironment, [&](pid_t child) {
            EXPECT_TRUE(WaitForLogText(directory, "Window host: wrote the stage shot '" + last.string() + "'."));
            kill(child, SIGTERM);
        });
    Picture a, b;
    ASSERT_TRUE(art_test::ReadPng(first, &a)) << run.output;
    ASSERT_TRUE(art_test::ReadPng(last, &b)) << run.output;
    ASSERT_EQ(1280, a.width);
    ASSERT_EQ(720, a.height);
    const int third_x = a.width / 3, third_y = a.height / 3;

    const float lit = MeanLuma(a, third_x, third_y, 2 * third_x, 2 * third_y);
    EXPECT_GE(lit, kLitFloorLuma) << "the floor around the player is dark";

    const Blob standing = StandingOut(a, a.width / 2, a.height / 2);
    EXPECT_GE(standing.pixels, kLeastStandingOut) << "the player's character does not stand out from the floor";

    const int changed = art_test::CountDiffering(a, b, third_x, third_y, 2 * third_x, 2 * third_y, 60);
    const float share = static_cast<float>(changed) / (third_x * third_y);
    EXPECT_GE(share, kLeastChangedShare) << "holding the walk key changed little near the centre";
    const Blob walked = StandingOut(b, b.width / 2, b.height / 2);
    const float moved = std::hypot(walked.x - standing.x, walked.y - standing.y);
    std::string positions;
    for (size_t at = run.log.find("at the stage shot"); at != std::string::npos;
         at = run.log.find("at the stage shot", at + 1))
        positions += "\n  " + run.log.substr(at, run.log.find('\n', at) - at);
    EXPECT_GE(moved, kLeastBlobMove) << "the player's figure did not move on the screen (from " << standing.x << ", "
                                     << standing.y << " to " << walked.x << ", " << walked.y << ")" << positions;
}

}  // namespace
