// Whole-engine start-up and shutdown: the real gloomkin executable runs headless in a child
// process on a copy of the project's res/ (or on a small configuration the test writes) in a
// fresh temporary directory, and the test reads the log it leaves.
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
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kChildDeadlineSeconds = 240;  // a hung child is killed after this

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
        char pattern[] = "/tmp/gloomkin-startup-XXXXXX";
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
// environment entries (NAME=value; "NAME=" removes the variable).
ChildRun RunGloomkin(const RunDirectory& directory, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment_changes = {}) {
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

// A configuration database for the variant the Linux build runs under.
std::string Configuration(const std::string& application, const std::string& developer,
                          const std::string& variant_id = "IOS") {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
           "<node id=\"APPLICATION\" " + application + " />\n<node id=\"DEVELOPER\" " + developer +
           " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"" + variant_id + "\" />\n</array>\n</root>\n";
}

const char kDeveloperLogging[] = "developer_mode=\"1\" console=\"1\" logging=\"1\" logging_verbose_level=\"INFO\"";

class StartupRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
        ASSERT_TRUE(directory_.Valid());
    }
    // Copies the project's res/ into the run directory.
    void CopyProjectResources() {
        const fs::path project = fs::canonical(BuildDirectory() / "res");
        fs::copy(project, directory_.Res(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ASSERT_TRUE(fs::exists(directory_.Res() / "prog.xml"));
    }
    RunDirectory directory_;
};

// The project's own configuration: every start-up step in order, the program's Init in the
// first frame with the scripts' start-up file, and the shutdown.
TEST_F(StartupRunTest, ProjectResourcesStartRunAndShutDownInOrder) {
    CopyProjectResources();
    const ChildRun run = RunGloomkin(directory_, {"--frames", "1"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    const std::vector<std::string> in_order = {
        "[SYSTEM] Logging Verbose Level set to ",
        "[SYSTEM] Platform info:",
        "[SYSTEM]   OS: Linux ",
        "[SYSTEM] Program 'Gloomkin' version ",
        "[SYSTEM] Loading program implementation...",
        "[SYSTEM] Validating program implementation...",
        "[SYSTEM] Program implementation validation OK.",
        "[SYSTEM] Checking for multiple program instances...",
        "[SYSTEM] No other instances running.",
        "[SYSTEM] Locale ",
        "[SYSTEM] Checking parameters with the program before video init.",
        "[SYSTEM] Adding packages...",
        "[SYSTEM] Preinitialization complete.",
        "[SYSTEM] Endianness: 1234.",
        "[SYSTEM] Using precreated Linux window.",
        "No Sound Implementation available. Null Sound Implementation used.",
        "[SYSTEM] Initializing Program 'Gloomkin'..",
        "<Squirrel> Scripts ready (",
        "[SYSTEM] Program initialization OK. Running program 'Gloomkin' version ",
        "[SYSTEM] ORMEL Shutdown.",
        "[SYSTEM] Waiting for threads to exit... (0 threads)",
        "[SYSTEM] SquirrelManager::Shutdown.",
        "[SYSTEM] Releasing Sound Implementation.",
        "[SYSTEM] Ormel Destroying Window.",
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
    for (const char* once : {"Preinitialization complete.", "Initializing Program", "ORMEL Shutdown."}) {
        EXPECT_EQ(1, run.Count(once)) << once;
    }
    EXPECT_EQ(1, run.Count("gloomkin: 1 frames.")) << "Init ran in the only frame";
    EXPECT_EQ(0, run.Count("[ERROR]")) << run.log;
    EXPECT_EQ(0, run.Count("Cannot find prog.xml")) << run.log;

    // The log file lies in the user directory named after the configured identity.
    std::vector<fs::path> log_files;
    for (const auto& entry : fs::recursive_directory_iterator(directory_.User())) {
        if (entry.path().extension() == ".log") log_files.push_back(entry.path());
    }
    ASSERT_EQ(1u, log_files.size());
    const std::string log_file = ReadFile(log_files[0]);
    EXPECT_NE(std::string::npos, log_file.find("Preinitialization complete.")) << log_file;
    EXPECT_NE(std::string::npos, log_file.find("Releasing Sound Implementation.")) << log_file;
}

// In developer mode the log also holds the developer lines of start-up and the summary.
TEST_F(StartupRunTest, DeveloperModeAddsTheChoicesAndTheSummary) {
    CopyProjectResources();
    WriteFile(directory_.Res() / "developer.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
              "<node id=\"DEVELOPER\" " + std::string(kDeveloperLogging) + " />\n</array>\n</root>\n");
    const ChildRun run = RunGloomkin(directory_, {"--frames", "2", "--size", "1024x576"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    const std::vector<std::string> in_order = {
        "Logging started on ",
        "[SYSTEM] Program 'Gloomkin' version ",
        "Selecting optimal resolution for windowed.",
        "Selected resolution 1024x576.",
        "[SYSTEM] Adding packages...",
        "Program orientation: LANDSCAPE.",
        "Native device screen buffer orientation: LANDSCAPE.",
        "[SYSTEM] Preinitialization complete.",
        "Ormel Created Window (1024x576).",
        "[SYSTEM] Program initialization OK.",
        "[SYSTEM] ORMEL Shutdown.",
        "Performance optimization: skipping releasing resources on exit.",
        "[SYSTEM] Releasing Sound Implementation.",
        "Shutdown successful. Closing console and logging.",
        "ORMEL log: 0 errors, ",  // warnings come from services not built yet
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
}

TEST_F(StartupRunTest, LocaleAutoTakesTheLanguageOfTheEnvironment) {
    struct Case {
        const char* name;
        const char* lang;
        const char* line;
        int data_package_lines;
    } cases[] = {
        {"German", "LANG=de_DE.UTF-8", "[SYSTEM] Locale resolved to 'de'.", 1},
        {"no language", "LANG=C", "[SYSTEM] Locale not set.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDirectory directory;
        WriteFile(directory.Res() / "prog.xml",
                  Configuration("program_id=\"locale\" name=\"Locale\" version=\"1.0\" developer=\"Test\" "
                                "locale=\"auto\" reference_resolution=\"1280x720\"",
                                kDeveloperLogging));
        const ChildRun run = RunGloomkin(directory, {"--frames", "1"}, {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", c.lang});
        ASSERT_EQ(0, run.exit_code) << run.output;
        EXPECT_EQ("", run.MissingInOrder({c.line, "[SYSTEM] Adding packages...", "[SYSTEM] Preinitialization complete."}))
            << run.log;
        EXPECT_EQ(c.data_package_lines, run.Count("Adding search path 'res://data-de/'")) << run.log;
    }
}

TEST_F(StartupRunTest, UserDirectoryIsNamedAfterTheIdentity) {
    struct Case {
        const char* application;
        const char* directory;  // below user/
        int popups;             // identity popups
    } cases[] = {
        {"program_id=\"a\" name=\"A\" version=\"1\" developer=\"Studio\" user_dir_name=\"My Game: 2\"",
         "Studio/My_Game__2", 0},
        {"program_id=\"a\" name=\"A\" version=\"1\" user_dir_name=\"Plain\"", "Drabex/Plain", 1},
        {"program_id=\"a\" version=\"1\" developer=\"Studio\"", "Studio/unknown", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        RunDirectory directory;
        WriteFile(directory.Res() / "prog.xml", Configuration(std::string(c.application) + " reference_resolution=\"1280x720\"",
                                                              kDeveloperLogging));
        const ChildRun run = RunGloomkin(directory, {"--frames", "1"});
        ASSERT_EQ(0, run.exit_code) << run.output;
        EXPECT_TRUE(fs::is_directory(directory.User() / c.directory / "logs")) << run.output;
        int popups = 0;
        for (size_t at = run.output.find("Program doesn't have"); at != std::string::npos;
             at = run.output.find("Program doesn't have", at + 1)) {
            popups++;
        }
        EXPECT_EQ(c.popups, popups) << run.output;
    }
}

TEST_F(StartupRunTest, ConfigurationWithoutAVariantForThePlatformEndsTheProcess) {
    WriteFile(directory_.Res() / "prog.xml",
              Configuration("program_id=\"a\" name=\"A\" version=\"1\" developer=\"Studio\"", kDeveloperLogging,
                            "WINDOWS"));
    const ChildRun run = RunGloomkin(directory_, {"--frames", "3"});
    EXPECT_EQ(255, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("No build variant found for current platform id 'IOS'.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Validating program implementation")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(" frames.")) << run.output;
}

}  // namespace
