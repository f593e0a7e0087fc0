// Every actor type a player meets is drawn: the gallery (the real program, offscreen) stands
// each type alone on its plain lit stage under the game camera, and each type's picture must
// differ from the bare ground's in a few hundred pixels or more. The types are checked in four
// parts, one gallery run each, so that the parts run side by side.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/tools/gallery/art_test_support.h"

namespace {

namespace fs = std::filesystem;

// The types nobody is meant to see: blockers, route boxes, trigger areas and the hint texts'
// anchors, and two that show only in use. Everything else under res/actors (the tests' own folder aside) must be drawn.
const char* const kInvisibleByDesign[] = {
    "actors/props/invisible-wall.xml",
    "actors/props/stop-dash-wall.xml",
    "actors/props/roadmap-box.xml",
    "actors/props/hint-text.xml",
    // The carrier the game switches an item's model onto: alone it has no model of its own.
    "actors/items/prop.xml",
    // Drawn at a hundredth of its size until the transporter sends it off toward the altar.
    "actors/misc/paying-bloodstone.xml",
    // The same until a trigger sends it off toward the tutorial's exit.
    "actors/misc/guiding-wisp.xml",
    // The tutorial's trigger areas: their marker shows in the editor only.
    "actors/tutorial/trigger.xml",
    "actors/tutorial/controls-trigger.xml",
};

// A pixel is the actor's when its colour differs from the bare ground's there by more than this
// (the sum of the channels' differences): well above the frame-to-frame noise of the lights and
// the ground's own texture, which are the same in both pictures.
const int kDifferenceThreshold = 60;
// The pictures are drawn at a quarter of the game's 1280 x 720 pixels (software drawing costs
// by the pixel); an actor must cover 300 pixels of the full frame at the game camera's distance,
// 75 of these: a coin or a key is small, but a player must still see it on a phone's screen.
const char kFrameSize[] = "640x360";
const int kLeastPixels = 75;
const int kParts = 4;

std::vector<std::string> VisibleTypes() {
    std::vector<std::string> types;
    for (const std::string& path : art_test::ActorTypePaths()) {
        if (std::find(std::begin(kInvisibleByDesign), std::end(kInvisibleByDesign), path) ==
            std::end(kInvisibleByDesign))
            types.push_back(path);
    }
    return types;
}

std::string CellName(const std::string& type) {
    std::string name = type.substr(strlen("actors/"), type.size() - strlen("actors/") - strlen(".xml"));
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Runs the gallery's sheet of the types into out; the gallery's own output, or a note that it
// was stopped at the deadline.
std::string RunGallery(const fs::path& out, const std::vector<std::string>& types, int deadline_seconds) {
    std::string list;
    for (const std::string& type : types) list += (list.empty() ? "" : ",") + type;
    const fs::path gallery = gloomkin_child_run::BuildDirectory() / "gloomkin_gallery";
    const std::string output = (out / "gallery.txt").string();
    fs::create_directories(out);
    const std::string scale = std::to_string(gloomkin_child_run::TimeScale());
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(126);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("GLOOMKIN_TEST_TIME_SCALE", scale.c_str(), 1);
        // The software GL driver rasterises on the drawing thread, as in the other child runs
        // (tests/support/gloomkin_child_run.h): its helper threads only add CPU time.
        setenv("LP_NUM_THREADS", "0", 1);
        execl(gallery.c_str(), gallery.c_str(), "--out", out.c_str(), "--only", "actors", "--jobs", "1", "--size",
              kFrameSize, "--actors", list.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const time_t deadline = time(nullptr) + gloomkin_child_run::ScaledSeconds(deadline_seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "the gallery did not finish in time\n" + art_test::ReadText(output);
        }
        usleep(20000);
    }
    return art_test::ReadText(output);
}

class ActorPicturesRunTest : public testing::TestWithParam<int> {};

TEST_P(ActorPicturesRunTest, EachTypeIsDrawnAndCoversAFewHundredPixels) {
    ASSERT_FALSE(gloomkin_child_run::BuildDirectory().empty()) << "the build's gloomkin and res/ are not found";
    const std::vector<std::string> all = VisibleTypes();
    std::vector<std::string> part;
    for (size_t i = GetParam(); i < all.size(); i += kParts) part.push_back(all[i]);
    ASSERT_FALSE(part.empty());
    char pattern[] = "/tmp/gloomkin-actor-pictures-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path out = fs::path(pattern) / "gallery";
    const std::string output = RunGallery(out, part, 600);

    art_test::Picture ground;
    ASSERT_TRUE(art_test::ReadPng(out / "actors" / "ground.png", &ground)) << output;
    std::vector<std::string> failing;
    for (const std::string& type : part) {
        art_test::Picture cell;
        if (!art_test::ReadPng(out / "actors" / (CellName(type) + ".png"), &cell)) {
            failing.push_back(type + ": no picture");
            continue;
        }
        if (cell.width != ground.width || cell.height != ground.height) {
            failing.push_back(type + ": a picture of another size");
            continue;
        }
        const int covered = art_test::CountDiffering(cell, ground, 0, 0, cell.width, cell.height, kDifferenceThreshold);
        if (covered < kLeastPixels) failing.push_back(type + ": " + std::to_string(covered) + " pixels");
    }
    std::error_code error;
    fs::remove_all(pattern, error);
    std::string list;
    for (const std::string& line : failing) list += "\n  " + line;
    EXPECT_TRUE(failing.empty()) << failing.size() << " of " << part.size()
                                 << " actor type(s) are not drawn or too small (at least " << kLeastPixels
                                 << " pixels of the " << kFrameSize << " frame must differ from the bare ground):"
                                 << list;
}

INSTANTIATE_TEST_SUITE_P(Parts, ActorPicturesRunTest, testing::Range(0, kParts));

}  // namespace
