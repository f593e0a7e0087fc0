// Long headless runs keep their memory flat: the real gloomkin executable runs the project's
// res/ headless in a child process for a short and for a long run, and the long run's peak
// resident size may exceed the short one's only by a little.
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

// The peak resident size, in KiB, of a headless run of the project for a number of frames in a
// small window, each run in a fresh directory.
long PeakResidentKb(int frames) {
    RunDirectory directory(true);
    EXPECT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const ChildRun run = RunGloomkin(directory, {"--frames", std::to_string(frames), "--size", "160x90"},
                                     MeasuringEnvironment());
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("gloomkin: " + std::to_string(frames) + " frames.")) << run.output;
    return run.peak_resident_kb;
}

TEST(HeadlessMemoryRunTest, TwoThousandFiveHundredFramesGrowLessThanTenMegabytesAfterTheFirstTwoHundred) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const long after_200 = PeakResidentKb(200);
    const long after_2500 = PeakResidentKb(2500);
    ASSERT_GT(after_200, 0);
    EXPECT_LT(after_2500 - after_200, 10 * 1024) << "200 frames: " << after_200 << " KiB, 2500 frames: " << after_2500
                                                 << " KiB";
}

}  // namespace
