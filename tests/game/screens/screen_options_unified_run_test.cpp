// The options in the real program: gloomkin runs headless in a child process twice on the same
// user directory. Each run opens the options from the title menu, clicks the "Blood" check box
// and closes the options; the second run starts from the value the first one saved, so the
// stored setting ends as it began only when the start-up read it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

const char kToggleBloodScript[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"options\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"KeyValue_BOOLEAN_blood\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"fader\" />\n"
    "<node top_screen=\"MainMenu\" action_run_script=\"DR_SignalShutdown();\" />\n"
    "</array>\n</root>\n";

// The text of the profile index the run left, empty when there is none.
std::string IndexText(const RunDirectory& directory) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(directory.User(), error)) {
        if (entry.path().filename() == "index.xml") return ReadFile(entry.path());
    }
    return "";
}

// The stored text of the global setting, or "(none)".
std::string StoredSetting(const std::string& index, const std::string& name) {
    const size_t at = index.find("\"" + name + "\"");
    if (at == std::string::npos) return "(none)";
    const size_t value = index.find("value", at);
    const size_t open = index.find('"', value);
    const size_t close = index.find('"', open + 1);
    if (value == std::string::npos || open == std::string::npos || close == std::string::npos) return "(none)";
    return index.substr(open + 1, close - open - 1);
}

ChildRun ToggleBlood(const RunDirectory& directory) {
    return RunGloomkin(directory,
                       {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02", "--steps-per-frame", "4",
                        "--timeout", "90", "--size", "640x360"},
                       kChildEnvironment);
}

TEST(OptionsUnifiedRunTest, TheSavedOptionIsReadBackAtTheNextStart) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "ui-automator.xml", kToggleBloodScript);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);

    // The first start: blood is on by default; the click turns it off.
    const ChildRun first = ToggleBlood(directory);
    ASSERT_EQ(0, first.exit_code) << first.output << first.log;
    EXPECT_EQ("", first.MissingInOrder({"PushScreen: 'OptionsUnified'", "Saving global values.",
                                        "Signalling shutdown"}))
        << first.log;
    EXPECT_EQ("false", StoredSetting(IndexText(directory), "KeyValue_BOOLEAN_blood")) << IndexText(directory);

    // The second start reads "off" back, so the same click turns it on again.
    const ChildRun second = ToggleBlood(directory);
    ASSERT_EQ(0, second.exit_code) << second.output << second.log;
    EXPECT_EQ("true", StoredSetting(IndexText(directory), "KeyValue_BOOLEAN_blood")) << IndexText(directory);

    for (const ChildRun* run : {&first, &second}) {
        // Every option the file binds is registered, and every saved one is accepted back.
        EXPECT_EQ(0, run->Count("is marked as saved in screen 'OptionsUnified'")) << run->log;
        EXPECT_EQ(0, run->Count("is not a user option or is out of range")) << run->log;
        for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]"}) {
            EXPECT_EQ(0, run->CountProblems(problem)) << problem << "\n" << run->log;
        }
    }
}

}  // namespace
