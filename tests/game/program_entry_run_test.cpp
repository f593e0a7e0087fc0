// The program's entry end to end: the real gloomkin executable starts headless in a child
// process on a copy of the project's res/ in a fresh temporary directory, reaches the main menu
// through the loading screen, and the test reads the log it leaves.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kChildDeadlineSeconds = 120;  // a hung child is killed after this

// The build directory: the nearest directory above this test that holds the gloomkin
// executable and the res/ link beside it.
fs::path BuildDirectory() {
    std::error_code error;
    fs::path at = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (fs::exists(at / "gloomkin") && fs::is_directory(at / "res")) return at;
    }
    return fs::path();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A fresh directory with res/ and user/ below it, removed at the end.
class RunDirectory {
public:
    RunDirectory() {
        char pattern[] = "/tmp/gloomkin-entry-XXXXXX";
        if (mkdtemp(pattern)) base_ = pattern;
        fs::create_directory(Res());
        fs::create_directory(User());
    }
    ~RunDirectory() {
        std::error_code error;
        if (!base_.empty()) fs::remove_all(base_, error);
    }
    fs::path Res() const { return base_ / "res"; }
    fs::path User() const { return base_ / "user"; }
    fs::path Log() const { return base_ / "log.txt"; }
    fs::path Output() const { return base_ / "output.txt"; }
    bool Valid() const { return !base_.empty(); }

private:
    fs::path base_;
};

struct ChildRun {
    int exit_code = -1;  // -1 when the child did not exit normally
    std::string log;     // the --log copy
    std::string output;  // everything the child wrote

    int Count(const std::string& text) const {
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) count++;
        return count;
    }
    // Whether the texts occur in this order; names the first one missing otherwise.
    std::string MissingInOrder(const std::vector<std::string>& texts) const {
        size_t at = 0;
        for (const std::string& text : texts) {
            at = log.find(text, at);
            if (at == std::string::npos) return text;
            at += text.size();
        }
        return "";
    }
};

// Runs gloomkin headless on the directory's res/ and user/ with the extra arguments and
// environment entries (NAME=value; "NAME=" removes the variable). during, when given, is
// called with the child's id once it runs.
ChildRun RunGloomkin(const RunDirectory& directory, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment_changes = {},
                const std::function<void(pid_t)>& during = nullptr) {
    ChildRun run;
    const fs::path executable = BuildDirectory() / "gloomkin";
    std::vector<std::string> command = {executable.string(), "--headless", "--res", directory.Res().string(),
                                        "--user", directory.User().string(), "--log", directory.Log().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : command) argv.push_back(&text[0]);
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; entry++) {
        const std::string text = *entry;
        bool replaced = text.rfind("SDL_VIDEODRIVER=", 0) == 0;
        for (const std::string& change : environment_changes) {
            const std::string name = change.substr(0, change.find('=') + 1);
            replaced = replaced || text.rfind(name, 0) == 0;
        }
        if (!replaced) environment.push_back(text);
    }
    environment.push_back("SDL_VIDEODRIVER=offscreen");
    for (const std::string& change : environment_changes) {
        if (change.back() != '=') environment.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(&text[0]);
    envp.push_back(nullptr);

    const std::string output = directory.Output().string();
    pid_t child = fork();
    if (child == 0) {
        if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        return run;
    }
    if (during) during(child);
    const time_t deadline = time(nullptr) + kChildDeadlineSeconds;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << strerror(errno);
            return run;
        }
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "gloomkin did not finish in time";
            break;
        }
        usleep(10000);
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    run.log = ReadFile(directory.Log());
    run.output = ReadFile(directory.Output());
    return run;
}

// Waits until the --log copy holds the text (at most a minute).
bool WaitForLogText(const RunDirectory& directory, const std::string& text) {
    for (int tries = 0; tries < 6000; tries++) {
        if (ReadFile(directory.Log()).find(text) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

const char kDeveloperMode[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
    "<node id=\"DEVELOPER\" developer_mode=\"1\" console=\"1\" logging=\"1\" logging_verbose_level=\"INFO\" />\n"
    "</array>\n</root>\n";

const char kFatalMessage[] =
    "Cobaltfern engine files not present. You are likely missing some files from the game installation folder.";

// A run directory holding a copy of the project's res/ in developer mode.
void CopyProjectResources(const RunDirectory& directory) {
    const fs::path project = fs::canonical(BuildDirectory() / "res");
    fs::copy(project, directory.Res(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
}

// The child leaves through exit() when a settings file is missing; what it still holds then
// is no leak.
const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

class ProgramEntryRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
    // Runs until the main menu is pushed, then stops the program as a signal would.
    ChildRun RunToMainMenu(const RunDirectory& directory, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"--frames", "100000", "--dt", "0.02", "--timeout", "60"};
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
            "[SYSTEM] Preinitialization complete.",
            "[SYSTEM] Initializing Program 'Gloomkin'..",
            "Created Mutex 'GM_SAVEGAME'",
            "Loading UI 'ui/templates.xml'...",
            "<Squirrel> Scripts ready (",
            "Creating Screen 'MainMenu'",
            "PushScreen: 'Background'",
            "PushScreen: 'Loading'",
            "Cobaltfern version 3.15.1.",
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
        EXPECT_EQ(1, run.Count("Cobaltfern version 3.15.1.")) << run.log;
        EXPECT_EQ(1, run.Count("Delegates: Gloomkin, PlayerPreview")) << run.log;
        // Script prints are logged as plain popups; error, warning and system popups are not.
        for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
            EXPECT_EQ(0, run.Count(problem)) << problem << "\n" << run.log;
        }
    }
}

// Either settings file missing: the fatal message, exit code -1, and no framework start-up.
TEST_F(ProgramEntryRunTest, MissingSettingsFileEndsTheProgram) {
    for (const char* file : {"cobaltfern.xml", "friend-groups.xml"}) {
        SCOPED_TRACE(file);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        CopyProjectResources(directory);
        fs::remove(directory.Res() / file);
        const ChildRun run = RunGloomkin(directory, {"--frames", "50"}, kChildEnvironment);
        EXPECT_EQ(255, run.exit_code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(kFatalMessage)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Cobaltfern version")) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("PushScreen: 'Loading'")) << run.output;
    }
}

}  // namespace
