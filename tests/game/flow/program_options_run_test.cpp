// The gloomkin executable's command line, run in child processes: --help and --version answer
// and exit, and every refused option or unusable folder ends the run with its exit code and a
// message naming what it is about, before any engine start.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};

class ProgramOptionsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// --help lists every option on a line of its own; --version names the game's version (the one
// res/prog.xml gives) and the engine's. Neither starts the engine.
TEST_F(ProgramOptionsRunTest, HelpAndVersionPrintAndExitZero) {
    const std::string prog = ReadFile(BuildDirectory() / "res" / "prog.xml");
    const size_t application = prog.find("id=\"APPLICATION\"");
    ASSERT_NE(std::string::npos, application) << prog;
    const std::string node = prog.substr(application, prog.find("/>", application) - application);
    std::smatch version;
    ASSERT_TRUE(std::regex_search(node, version, std::regex("\\sversion=\"([^\"]+)\""))) << node;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // each must start a line of the output
    } cases[] = {
        {{"--help"},
         {"  -h, --help", "  --version", "  --headless", "  --frames N", "  --dt SECONDS", "  --size WxH",
          "  --tablet", "  --res DIR", "  --user DIR", "  --features LIST", "  --launch-uri URI",
          "  --screenshot FILE", "  --timeout SECONDS", "  --log FILE"}},
        {{"-h"}, {"  -h, --help", "  --log FILE"}},
        {{"--version"}, {"Gloomkin " + version[1].str() + "\n", "Engine 15.57.3\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        const ChildRun run = RunGloomkin(directory, c.arguments, kChildEnvironment);
        EXPECT_EQ(0, run.exit_code) << run.output;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(run.output.rfind(line, 0) == 0 || run.output.find("\n" + line) != std::string::npos)
                << line << "\n" << run.output;
        }
        EXPECT_EQ(std::string::npos, run.output.find("frames.")) << run.output;
        EXPECT_EQ("", run.log);
    }
}

// Each refusal: its exit code and a message naming the option, value or folder.
TEST_F(ProgramOptionsRunTest, RefusalsNameWhatTheyAreAbout) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string message;
    } cases[] = {
        {{"--fullscreen"}, 2, "Unknown option '--fullscreen'"},
        {{"stray"}, 2, "Unknown option 'stray'"},
        {{"--frames", "0"}, 2, "Option '--frames' needs a whole number from 1 to 1000000000, not '0'."},
        {{"--features", "SHOW_FPS,NOT_A_FEATURE"}, 2, "unknown feature 'NOT_A_FEATURE'"},
        {{"--screenshot", "shot.gif"}, 2, "not 'shot.gif'"},
        {{"--res", "/nonexistent-gloomkin"}, 2, "the content folder '/nonexistent-gloomkin'"},
        {{"--user", "/proc/nope"}, 3, "the user data folder '/proc/nope' cannot be created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        std::vector<std::string> arguments = {"--frames", "5"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildRun run = RunGloomkin(directory, arguments, kChildEnvironment);
        EXPECT_EQ(c.exit_code, run.exit_code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("frames.")) << run.output;
    }
}

}  // namespace
