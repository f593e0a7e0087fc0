// The memory of the whole program, run headless on the project's res/ in child processes: long
// runs keep it flat, and start-up builds no stage-object pool the title does not use.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/address_sanitizer.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// The environment of a run: under the address sanitizer freed memory waits in a quarantine of
// a few hundred MB, which would hide a real growth; it is turned off for the child.
std::vector<std::string> MeasuringEnvironment() {
#if defined(GLOOMKIN_ADDRESS_SANITIZER)
    const char* options = getenv("ASAN_OPTIONS");
    std::string value = options && *options ? std::string(options) + ":" : std::string();
    return {"ASAN_OPTIONS=" + value + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
#else
    return {};
#endif
}

// A headless run of the project for a number of frames in a small window, in a fresh
// directory; developer mode on when asked (it prints the pools' build times).
ChildRun RunProject(int frames, bool developer_mode = false) {
    RunDirectory directory(true);
    EXPECT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (developer_mode) {
        std::string developer = ReadFile(directory.Res() / "developer.xml");
        const std::string off = "developer_mode=\"0\"";
        const size_t at = developer.find(off);
        EXPECT_NE(std::string::npos, at) << developer;
        if (at != std::string::npos) developer.replace(at, off.size(), "developer_mode=\"1\"");
        WriteFile(directory.Res() / "developer.xml", developer);
    }
    const ChildRun run = RunGloomkin(directory, {"--frames", std::to_string(frames), "--size", "160x90"},
                                     MeasuringEnvironment());
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("gloomkin: " + std::to_string(frames) + " frames.")) << run.output;
    return run;
}

// The peak resident size, in KiB, of a run of the project.
long PeakResidentKb(int frames) { return RunProject(frames).peak_resident_kb; }

// The lines of a log that hold the text.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find(text) != std::string::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST(HeadlessMemoryRunTest, TwoThousandFiveHundredFramesGrowLessThanTenMegabytesAfterTheFirstTwoHundred) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const long after_200 = PeakResidentKb(200);
    const long after_2500 = PeakResidentKb(2500);
    ASSERT_GT(after_200, 0);
    EXPECT_LT(after_2500 - after_200, 10 * 1024) << "200 frames: " << after_200 << " KiB, 2500 frames: " << after_2500
                                                 << " KiB";
}

// The main stage's base camera is all the title needs: start-up builds the cameras' pool (well
// under a megabyte) and none of the large ones (actors, decals), which wait for a stage that uses
// them.
TEST(HeadlessMemoryRunTest, StartUpBuildsOnlyThePoolOfTheBaseCamera) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const ChildRun run = RunProject(30, true);
    ASSERT_NE(std::string::npos, run.log.find("Running program 'Gloomkin'")) << run.log;
    const std::vector<std::string> built = LinesWith(run.log, "Initializing Stage Object pools (");
    ASSERT_EQ(1u, built.size()) << run.log;
    EXPECT_NE(std::string::npos, built[0].find("Initializing Stage Object pools (0MB) took ")) << built[0];
}

}  // namespace
