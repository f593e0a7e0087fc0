// The program's entry end to end: the real gloomkin executable starts headless in a child
// process on a copy of the project's res/ in a fresh temporary directory, reaches the main menu
// through the loading screen, and the test reads the log it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const char kFatalMessage[] =
    "Cobaltfern engine files not present. You are likely missing some files from the game installation folder.";

// A run directory holding a copy of the project's res/ in developer mode.
void CopyProjectResources(const RunDirectory& directory) {
    const fs::path project = fs::canonical(BuildDirectory() / "res");
    fs::copy(project, directory.Res(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
}

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};

class ProgramEntryRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
    // Runs until the main menu is pushed, then stops the program as a signal would. A small
    // window: only the log and the saves are read, and the software renderer's time grows with
    // the pixels it draws.
    ChildRun RunToMainMenu(const RunDirectory& directory, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", "320x180"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunGloomkin(directory, all, kChildEnvironment, [&](pid_t child) {
            EXPECT_TRUE(WaitForLogText(directory, "PushScreen: 'MainMenu'"));
            kill(child, SIGTERM);
        });
    }
};

// The managers start in their order, the framework starts behind "Loading" (on the "Loader"
// thread, or on the main thread with NO_MULTITHREADED_LOADING), the four delegates are there
// with the game's active, and the menu follows "LoadingReady".
TEST_F(ProgramEntryRunTest, StartUpReachesTheMainMenu) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int loader_threads;
    } cases[] = {
        {"loader thread", {}, 1},
        {"NO_MULTITHREADED_LOADING", {"--features", "NO_MULTITHREADED_LOADING"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        CopyProjectResources(directory);
        const ChildRun run = RunToMainMenu(directory, c.arguments);
        ASSERT_EQ(0, run.exit_code) << run.output;
        const std::vector<std::string> in_order = {
            "[SYSTEM] Checking parameters with the program before video init.",
            "AudioManager::Initialize.",
            // The profiles load before the window: on a fresh user directory, a new index.
            "Created Mutex 'ProfileLoadSave'",
            "Profile index doesn't exist, creating new...",
            "[SYSTEM] Preinitialization complete.",
            "[SYSTEM] Initializing Program 'Gloomkin'..",
            "Created Mutex 'GM_SAVEGAME'",
            "Loading UI 'ui/templates.xml'...",
            "<Squirrel> Scripts ready (",
            "Creating Screen 'MainMenu'",
            "PushScreen: 'Background'",
            "PushScreen: 'Loading'",
            "Cobaltfern version 3.15.1.",
            // The game's resource cache fills at the end of the framework's start-up.
            "RCACHE START",
            "RCACHE END",
            "Loading engine assets...",
            "Running automatic tests...",
            "Delegates: Gloomkin, PlayerPreview, Editor, PerformanceMeasurement; active: Gloomkin.",
            "<Squirrel> Loading screen: LoadingReady.",
            "PushScreen: 'MainMenu'",
            "[SYSTEM] ORMEL Shutdown.",
            "Manager::Shutdown.",
            "[SYSTEM] SquirrelManager::Shutdown.",
        };
        EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
        EXPECT_EQ(c.loader_threads, run.Count("Spawned loading thread.")) << run.log;
        // The profiles saved at their load and again when the "Loading" screen logged the new
        // profile in.
        EXPECT_LE(2, run.Count("Saving profiles.")) << run.log;
        // The first start wrote the index and the first profile.
        std::vector<std::string> saved;
        for (const auto& entry : fs::recursive_directory_iterator(directory.User())) {
            const std::string name = entry.path().filename().string();
            const std::string folder = entry.path().parent_path().filename().string();
            if (name == "index.xml" || name == "profile.xml") saved.push_back(folder + "/" + name);
        }
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ((std::vector<std::string>{"0/profile.xml", "save/index.xml"}), saved);
        EXPECT_EQ(1, run.Count("Cobaltfern version 3.15.1.")) << run.log;
        EXPECT_EQ(1, run.Count("Delegates: Gloomkin, PlayerPreview")) << run.log;
        EXPECT_EQ(1, run.Count("RCACHE START")) << run.log;
        // The program gives the framework the wall tilesets to load.
        EXPECT_EQ(0, run.Count("Start-up step 'wall tile assemblers' has nothing to build yet.")) << run.log;
        // The effect descriptions in res/shaders are found through the resource search path.
        for (const char* effect : {"Shader Effect Lit priority ", "Shader Effect Decal priority ",
                                   "Shader Effect Static priority ", "Shader Effect CircleClip priority "}) {
            EXPECT_EQ(1, run.Count(effect)) << effect << "\n" << run.log;
        }
        // Script prints are logged as plain popups; error, warning and system popups are not.
        for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
            EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
        }
    }
}

// Either settings file missing: the fatal message, no framework start-up, and the program's
// Init fails: the engine shuts down in full and the exit code is the failed Init's (6); the
// leak checker of the sanitizer build finds nothing left behind.
TEST_F(ProgramEntryRunTest, MissingSettingsFileFailsTheInitAndShutsDown) {
    for (const char* file : {"cobaltfern.xml", "friend-groups.xml"}) {
        SCOPED_TRACE(file);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        CopyProjectResources(directory);
        fs::remove(directory.Res() / file);
        const ChildRun run = RunGloomkin(directory, {"--frames", "50"}, kChildEnvironment);
        EXPECT_EQ(6, run.exit_code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(kFatalMessage)) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("gloomkin: the program's initialisation failed.")) << run.output;
        EXPECT_EQ("", run.MissingInOrder({"[SYSTEM] Initializing Program 'Gloomkin'..", "[SYSTEM] ORMEL Shutdown.",
                                          "[SYSTEM] Releasing Sound Implementation.",
                                          "[SYSTEM] Ormel Destroying Window."}))
            << run.log;
        EXPECT_EQ(std::string::npos, run.output.find("Cobaltfern version")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("PushScreen: 'Loading'")) << run.output;
    }
}

}  // namespace
