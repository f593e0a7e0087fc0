// The minimap sits in its gold ring in the real program (the window host), at every screen size
// and with one player or four: each case is played twice on copies of the content, once as it
// is and once with the map's circle clip letting nothing through, so the pixels that differ
// between the two frames are exactly the ones the map drew. The ring is tinted magenta in both
// copies to be found among the level's warm colours; every map pixel lies inside its circle,
// and the map fills it. One run serves both sizes of a player count: the window is resized to the
// second after the first size's shots, as a player resizes it, and the stage keys go down again.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/png_frame.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;
using png_frame::Frame;

const char kLevel[] = "procedural:dungeon:7";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// Replaces the one place of from in the file by to; false when it is not there once.
bool ReplaceOnce(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    const size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return false;
    WriteFile(file, text.replace(at, from.size(), to));
    return true;
}

// The frames drawn thirty updates after the stage screen is up (a key nothing answers to is
// held meanwhile), at the first size and then, in the same run, at the second (the window resized
// and the key held again), on a copy of the content with the ring tinted and, unless with_map,
// the map clipped away whole.
bool PlayAndShoot(const std::string& size, const std::string& second_size, int players, bool with_map,
                  Frame* frame, Frame* second_frame, std::string* log) {
    RunDirectory directory;
    if (!directory.Valid()) return false;
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string ring = " image.bitmap=\"ui/gfx/map-ring.png\"";
    if (!ReplaceOnce(directory.Res() / "ui" / "Stage.xml", ring, " color=\"1,0,1,1\"\n" + ring)) {
        *log = "no map_ring bitmap in Stage.xml";
        return false;
    }
    if (!with_map && !ReplaceOnce(directory.Res() / "shaders" / "ui-CircleClip.xml",
                                  "length(from_centre) <= constants.clip_circle.z", "length(from_centre) < 0.0")) {
        *log = "no clip test in ui-CircleClip.xml";
        return false;
    }
    const fs::path base = directory.Res().parent_path();
    const fs::path held = base / "held.png";
    const fs::path second_held = base / ("held-" + second_size + ".png");
    const std::vector<std::string> arguments = {"--frames", "100000", "--timeout", "240", "--dt", "0.02",
                                                "--size", size, "--tutorials-done", "--players",
                                                std::to_string(players), "--start-quest",
                                                std::string(kLevel) + "," + kLevel, "--stage-keys", "F20",
                                                "--hold-stage-keys", "30", "--stage-screenshots",
                                                (base / "down.png").string() + "," + held.string(),
                                                "--stage-shot-sizes", second_size};
    const std::string last_shot = "Window host: wrote the stage shot '" + second_held.string() + "'.";
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment,
                                    [&](pid_t child) {
                                        WaitForLogText(directory, last_shot);
                                        kill(child, SIGTERM);
                                    },
                                    280);
    *log = run.log;
    return png_frame::ReadPng(held, frame) && png_frame::ReadPng(second_held, second_frame);
}

bool IsRing(const uint8_t* p) { return p[0] > 110 && p[1] < 50 && p[2] > 40; }

struct Ring {
    int pixels = 0;
    double x = 0.0, y = 0.0, inner = 0.0, outer = 0.0;
};

// The tinted ring in the frame's bottom right corner (where no magenta player stands): its centre
// and its inner and outer radii.
Ring FindRing(const Frame& frame) {
    Ring ring;
    std::vector<std::pair<int, int>> points;
    for (int y = frame.height * 7 / 10; y < frame.height; y++) {
        for (int x = frame.width * 3 / 4; x < frame.width; x++) {
            if (IsRing(frame.At(x, y))) points.emplace_back(x, y);
        }
    }
    ring.pixels = static_cast<int>(points.size());
    if (points.empty()) return ring;
    for (const auto& p : points) ring.x += p.first, ring.y += p.second;
    ring.x /= ring.pixels;
    ring.y /= ring.pixels;
    std::vector<double> radii;
    for (const auto& p : points) radii.push_back(hypot(p.first - ring.x, p.second - ring.y));
    std::sort(radii.begin(), radii.end());
    ring.inner = radii[radii.size() / 50];
    ring.outer = radii[radii.size() - 1 - radii.size() / 50];
    return ring;
}

// The map inside its ring in the frames with and without the map of one size.
void ExpectTheMapInsideItsRing(const Frame& with_map, const Frame& without_map) {
    ASSERT_EQ(with_map.width, without_map.width);
    ASSERT_EQ(with_map.height, without_map.height);
    const Ring ring = FindRing(without_map);
    // A whole ring: its band is drawn all round.
    ASSERT_GT(ring.inner, 20.0);
    ASSERT_GT(ring.pixels, 2.0 * M_PI * ring.inner * 2.0);
    ASSERT_LT(ring.outer - ring.inner, 0.5 * ring.inner);
    int inside = 0, outside = 0;
    double far_x = 0.0, far_y = 0.0;
    for (int y = 0; y < with_map.height; y++) {
        for (int x = 0; x < with_map.width; x++) {
            const uint8_t* a = with_map.At(x, y);
            const uint8_t* b = without_map.At(x, y);
            if (abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) <= 24) continue;
            if (hypot(x - ring.x, y - ring.y) <= ring.inner + 1.5) {
                inside++;
            } else {
                outside++;
                far_x = x, far_y = y;
            }
        }
    }
    const double disc = M_PI * ring.inner * ring.inner;
    EXPECT_GT(inside, 0.5 * disc) << "the map fills its ring (centre " << ring.x << ", " << ring.y << ")";
    EXPECT_LT(outside, 0.01 * disc) << "the map is drawn outside its ring, as at " << far_x << ", " << far_y
                                    << " (ring centre " << ring.x << ", " << ring.y << ", inner radius "
                                    << ring.inner << ")";
}

// The two sizes each player count is played at, both in one run.
struct RingCase {
    const char* sizes[2];
    int players;
};

TEST(MinimapRingRunTest, TheMapIsDrawnInsideItsRingAtEverySizeAndPlayerCount) {
    const RingCase cases[] = {{{"1280x720", "1024x768"}, 1}, {{"1280x720", "720x1280"}, 4}};
    for (const RingCase& c : cases) {
        SCOPED_TRACE(std::string(c.sizes[0]) + " then " + c.sizes[1] + " with " + std::to_string(c.players) +
                     " players");
        Frame with_map[2], without_map[2];
        std::string log;
        ASSERT_TRUE(PlayAndShoot(c.sizes[0], c.sizes[1], c.players, true, &with_map[0], &with_map[1], &log)) << log;
        ASSERT_TRUE(PlayAndShoot(c.sizes[0], c.sizes[1], c.players, false, &without_map[0], &without_map[1], &log))
            << log;
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(std::string(c.sizes[i]) + " with " + std::to_string(c.players) + " players");
            ExpectTheMapInsideItsRing(with_map[i], without_map[i]);
        }
    }
}

}  // namespace
