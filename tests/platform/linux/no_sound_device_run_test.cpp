// Without a sound device the whole program says so once and runs silent: the real gloomkin
// executable runs the project headless in a child process with the sound library held to a device backend
// whose default card does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const char kWarning[] = "[WARNING] No Sound Implementation available. Null Sound Implementation used.";

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

struct NoDeviceCase {
    const char* name;
    const char* log_level;    // ALSOFT_LOGLEVEL as the user set it; empty: not set
    bool library_lines_shown; // the sound library's own "(EE)" report
};

TEST(NoSoundDeviceRunTest, OneWarningLineAndTheGameRunsSilent) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const NoDeviceCase cases[] = {
        {"quiet by default", "", false},
        {"the user asks for the library's errors", "1", true},
    };
    for (const NoDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunDirectory directory(true);
        ASSERT_TRUE(directory.Valid());
        fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::vector<std::string> environment = {"ALSOFT_DRIVERS=alsa", "ALSA_CARD=gloomkin-no-such-card",
                                                      std::string("ALSOFT_LOGLEVEL=") + c.log_level};
        const ChildRun run = RunGloomkin(directory, {"--frames", "5"}, environment);
        ASSERT_EQ(0, run.exit_code) << run.output;
        if (run.log.find("Sound Implementation initialized.") != std::string::npos)
            GTEST_SKIP() << "this machine's device configuration opens a device for any card name";
        EXPECT_NE(std::string::npos, run.output.find("gloomkin: 5 frames.")) << run.output;
        EXPECT_EQ(1u, Count(run.output, kWarning)) << run.output;
        EXPECT_EQ(1u, Count(run.log, kWarning)) << run.log;
        // The device library's configuration errors never show.
        EXPECT_EQ(0u, Count(run.output, "ALSA lib")) << run.output;
        EXPECT_EQ(c.library_lines_shown, run.output.find("(EE)") != std::string::npos) << run.output;
    }
}

}  // namespace
