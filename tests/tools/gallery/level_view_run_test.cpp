// A generated level as a player sees it: the real program (the window host, offscreen) plays a
// level of each biome under the game camera, holds the key that walks right, and pictures the
// frame the key goes down in and the one just before it is let go. The floor around the player
// must be lit, the player's character must stand out from it, and the walk must show, to the
// right of the screen.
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
// How far to either side of the centre the walking figure is looked for in the last frame.
const int kWalkSearchHalfWidth = 400;

struct Blob {
    int pixels = 0;
    float x = 0.0f, y = 0.0f;  // the centroid
};

// The pixels of the centre box whose colour is far from the ring's floor: the ring's colours fall
// into three groups (a checkered floor's two tiles and their grout), and a pixel stands out
// when it is further from every group's mean than 2.5 times their spread, and at least 80
// (the sum of the channels' differences).
Blob StandingOut(const Picture& picture, int centre_x, int centre_y, int half_width = kBoxHalfWidth) {
    const int x0 = centre_x - half_width, x1 = centre_x + half_width;
    const int y0 = centre_y - kBoxTop, y1 = centre_y + kBoxBottom;
    std::vector<const uint8_t*> ring;
    for (int y = y0 - kRing; y < y1 + kRing; y++) {
        for (int x = x0 - kRing; x < x1 + kRing; x++) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
            ring.push_back(picture.At(x, y));
        }
    }
    auto distance = [](const uint8_t* p, const double* mean) {
        return std::abs(p[0] - mean[0]) + std::abs(p[1] - mean[1]) + std::abs(p[2] - mean[2]);
    };
    // Three means (two tiles and their grout), started at the ring's darkest, middle and brightest
    // pixels and refined a few times.
    const int kGroups = 3;
    double means[kGroups][3];
    std::vector<const uint8_t*> sorted = ring;
    std::sort(sorted.begin(), sorted.end(),
              [](const uint8_t* a, const uint8_t* b) { return a[0] + a[1] + a[2] < b[0] + b[1] + b[2]; });
    for (int g = 0; g < kGroups; g++) {
        const uint8_t* start = sorted[(sorted.size() - 1) * g / (kGroups - 1)];
        for (int c = 0; c < 3; c++) means[g][c] = start[c];
    }
    auto nearest = [&](const uint8_t* p) {
        int best = 0;
        for (int g = 1; g < kGroups; g++) {
            if (distance(p, means[g]) < distance(p, means[best])) best = g;
        }
        return best;
    };
    for (int round = 0; round < 8; round++) {
        double sum[kGroups][3] = {};
        int count[kGroups] = {};
        for (const uint8_t* p : ring) {
            const int g = nearest(p);
            count[g]++;
            for (int c = 0; c < 3; c++) sum[g][c] += p[c];
        }
        for (int g = 0; g < kGroups; g++) {
            if (count[g] == 0) continue;
            for (int c = 0; c < 3; c++) means[g][c] = sum[g][c] / count[g];
        }
    }
    auto floor_distance = [&](const uint8_t* p) { return distance(p, means[nearest(p)]); };
    double spread = 0.0;
    for (const uint8_t* p : ring) spread += floor_distance(p) * floor_distance(p);
    spread = std::sqrt(spread / ring.size());
    const double threshold = std::max(80.0, 2.5 * spread);
    Blob blob;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            if (floor_distance(picture.At(x, y)) <= threshold) continue;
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

class LevelViewRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelViewRunTest, TheFloorIsLitThePlayerStandsOutAndWalksRight) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path first = directory.Res().parent_path() / "first.png";
    const fs::path last = directory.Res().parent_path() / "last.png";
    const fs::path host = BuildDirectory() / "tests" / "game" / "flow" / "gloomkin_window_host";
    const std::string biome = GetParam();
    const ChildRun run = RunProgram(
        host, directory,
        {"--frames", "100000", "--dt", "0.02", "--timeout", "240", "--size", "1280x720", "--start-quest",
         "procedural:" + biome + ":7,procedural:" + biome + ":8", "--tutorials-done", "--stage-keys", "D",
         "--hold-stage-keys", "40", "--stage-screenshots", first.string() + "," + last.string()},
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
    // The camera follows a step behind, so the walking figure is looked for in a wider box.
    const Blob walked = StandingOut(b, b.width / 2, b.height / 2, kWalkSearchHalfWidth);
    const float moved = std::hypot(walked.x - standing.x, walked.y - standing.y);
    std::string positions;
    for (size_t at = run.log.find("at the stage shot"); at != std::string::npos;
         at = run.log.find("at the stage shot", at + 1))
        positions += "\n  " + run.log.substr(at, run.log.find('\n', at) - at);
    EXPECT_GE(moved, kLeastBlobMove) << "the player's figure did not move on the screen (from " << standing.x << ", "
                                     << standing.y << " to " << walked.x << ", " << walked.y << ")" << positions;
    // The figure walks ahead of the following camera, to the right of the screen.
    EXPECT_GT(walked.x - standing.x, std::fabs(walked.y - standing.y)) << "holding D did not walk to the right"
                                                                       << positions;
}

INSTANTIATE_TEST_SUITE_P(EveryBiome, LevelViewRunTest, ::testing::Values("dungeon", "sewers", "crypts", "palace"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
