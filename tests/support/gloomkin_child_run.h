// The real gloomkin executable run headless in a child process, for tests of the whole
// program: a fresh temporary directory with res/ and user/, the run with its arguments and
// environment, and what it left (exit code, log, output).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gloomkin_child_run {

namespace fs = std::filesystem;

// The build directory: the nearest directory above this test that holds the gloomkin
// executable and the res/ link beside it.
// The developer settings file ("developer.xml") that turns developer mode and its logging on,
// so the program's debug lines reach the log.
constexpr const char kDeveloperMode[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
    "<node id=\"DEVELOPER\" developer_mode=\"1\" console=\"1\" logging=\"1\" logging_verbose_level=\"INFO\" />\n"
    "</array>\n</root>\n";

inline fs::path BuildDirectory() {
    std::error_code error;
    fs::path at = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (fs::exists(at / "gloomkin") && fs::is_directory(at / "res")) return at;
    }
    return fs::path();
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A fresh directory with res/ and user/ below it, removed at the end. With settings files, res/
// holds the framework's two (empty) settings files, without which the program ends in its Init.
class RunDirectory {
public:
    explicit RunDirectory(bool with_settings_files = false) {
        char pattern[] = "/tmp/gloomkin-run-XXXXXX";
        if (mkdtemp(pattern)) base_ = pattern;
        fs::create_directory(Res());
        fs::create_directory(User());
        if (!with_settings_files) return;
        for (const char* name : {"cobaltfern.xml", "friend-groups.xml"}) {
            std::ofstream(Res() / name) << "<?xml version=\"1.0\"?>\n<root>\n</root>\n";
        }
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

// How many times longer than on a quiet machine a child may take before its time limits end
// it: GLOOMKIN_TEST_TIME_SCALE from the environment (make test sets it from its jobs per
// core), or the machine's load over the last minute per core when that is higher, at most 8.
// Only the limits grow; what a run must show within its frames does not change.
inline double TimeScale() {
    double scale = 1.0;
    if (const char* given = getenv("GLOOMKIN_TEST_TIME_SCALE")) scale = std::max(scale, atof(given));
    double load = 0.0;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores > 0 && getloadavg(&load, 1) == 1) scale = std::max(scale, load / static_cast<double>(cores));
    return std::min(scale, 8.0);
}

// The seconds scaled by TimeScale, rounded up.
inline int ScaledSeconds(double seconds) { return static_cast<int>(std::ceil(seconds * TimeScale())); }

struct ChildRun {
    int exit_code = -1;  // -1 when the child did not exit normally
    std::string log;     // the --log copy
    std::string output;  // everything the child wrote
    long peak_resident_kb = 0;  // the child's largest resident size, in KiB

    int Count(const std::string& text) const {
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) count++;
        return count;
    }
    // Log lines holding the text, leaving out the renderer's slow-upload notice (how long an
    // upload takes depends on the machine's load, not on what the program did) and the notice
    // of a first start (every run starts on a fresh user directory, so it has no profiles yet).
    int CountProblems(const std::string& text) const {
        int count = 0;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(start, end - start);
            if (line.find(text) != std::string::npos &&
                line.find("ms uploading resources to renderer!") == std::string::npos &&
                line.find("Profile index doesn't exist, creating new...") == std::string::npos) {
                count++;
            }
            start = end + 1;
        }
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

// Runs an executable that takes gloomkin's options (gloomkin itself, or a program built on
// its entry) headless on the directory's res/ and user/ with the extra arguments and
// environment entries (NAME=value; "NAME=" removes the variable). during, when given, is
// called with the child's id once it runs. A child still running after deadline_seconds is
// killed.
inline ChildRun RunProgram(const fs::path& executable, const RunDirectory& directory,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment_changes = {},
                           const std::function<void(pid_t)>& during = nullptr, int deadline_seconds = 240) {
    ChildRun run;
    const double scale = TimeScale();
    std::vector<std::string> command = {executable.string(), "--headless", "--res", directory.Res().string(),
                                        "--user", directory.User().string(), "--log", directory.Log().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The program's own time limit grows with the machine's load, as the wait for it does.
    for (size_t i = 0; i + 1 < command.size(); i++) {
        if (command[i] != "--timeout") continue;
        command[i + 1] = std::to_string(static_cast<int>(std::ceil(atof(command[i + 1].c_str()) * scale)));
    }
    std::vector<char*> argv;
    for (std::string& text : command) argv.push_back(&text[0]);
    argv.push_back(nullptr);

    // The software GL driver rasterises on the child's own thread unless the caller chose a number
    // of threads: the tests run side by side on every core, so the driver's helper threads only
    // add their hand-overs to the CPU time a run takes.
    bool threads_chosen = false;
    for (const std::string& change : environment_changes) {
        threads_chosen = threads_chosen || change.rfind("LP_NUM_THREADS=", 0) == 0;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; entry++) {
        const std::string text = *entry;
        bool replaced = text.rfind("SDL_VIDEODRIVER=", 0) == 0 || text.rfind("GLOOMKIN_TEST_TIME_SCALE=", 0) == 0 ||
                        text.rfind("LP_NUM_THREADS=", 0) == 0;
        for (const std::string& change : environment_changes) {
            const std::string name = change.substr(0, change.find('=') + 1);
            replaced = replaced || text.rfind(name, 0) == 0;
        }
        if (!replaced) environment.push_back(text);
    }
    environment.push_back("SDL_VIDEODRIVER=offscreen");
    // A program that runs children of its own (the gallery) gives them the same room.
    environment.push_back("GLOOMKIN_TEST_TIME_SCALE=" + std::to_string(scale));
    if (!threads_chosen) environment.push_back("LP_NUM_THREADS=0");
    for (const std::string& change : environment_changes) {
        if (change.back() != '=') environment.push_back(change);
    }
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(&text[0]);
    envp.push_back(nullptr);

    // Spawned rather than forked: a fork copies the page tables of the whole test process (large
    // under the sanitizers) only for the child to replace them at once. Its output and errors go to
    // one file, the output from its start, the errors appended.
    const std::string output = directory.Output().string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn " << argv[0] << ": " << strerror(spawned);
        return run;
    }
    if (during) during(child);
    const time_t deadline = time(nullptr) + static_cast<time_t>(std::ceil(deadline_seconds * scale));
    int status = 0;
    struct rusage usage = {};
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid: " << strerror(errno);
            return run;
        }
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            ADD_FAILURE() << "gloomkin did not finish in time";
            break;
        }
        usleep(10000);
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    run.peak_resident_kb = usage.ru_maxrss;
    run.log = ReadFile(directory.Log());
    run.output = ReadFile(directory.Output());
    return run;
}

// Runs the gloomkin executable beside the tests (see RunProgram).
inline ChildRun RunGloomkin(const RunDirectory& directory, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment_changes = {},
                            const std::function<void(pid_t)>& during = nullptr, int deadline_seconds = 240) {
    return RunProgram(BuildDirectory() / "gloomkin", directory, arguments, environment_changes, during,
                      deadline_seconds);
}

// Waits until the --log copy holds the text (at most a minute, scaled by TimeScale). The log only
// grows while the child runs, so each look reads just the bytes added since the last one and
// searches them with the end of what came before (a text may arrive in two parts); a log that
// was made anew or cut shorter is read again from its start.
inline bool WaitForLogText(const RunDirectory& directory, const std::string& text) {
    const int tries_allowed = ScaledSeconds(60.0) * 100;
    const std::string path = directory.Log().string();
    std::string seen;   // the log's bytes read so far
    size_t searched = 0;  // where in seen the text may still begin
    int file = -1;
    struct stat opened = {};
    bool found = false;
    for (int tries = 0; tries < tries_allowed && !found; tries++) {
        struct stat now = {};
        const bool exists = stat(path.c_str(), &now) == 0;
        if (file >= 0 && (!exists || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev ||
                          now.st_size < static_cast<off_t>(seen.size()))) {
            close(file);
            file = -1;
        }
        if (file < 0 && exists) {
            file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (file >= 0 && fstat(file, &opened) != 0) {
                close(file);
                file = -1;
            }
            seen.clear();
            searched = 0;
        }
        if (file >= 0) {
            char buffer[65536];
            for (ssize_t got; (got = read(file, buffer, sizeof(buffer))) > 0;) seen.append(buffer, got);
            found = seen.find(text, searched) != std::string::npos;
            if (seen.size() >= text.size()) searched = std::max(searched, seen.size() - text.size() + 1);
        }
        if (!found) usleep(10000);
    }
    if (file >= 0) close(file);
    return found;
}

}  // namespace gloomkin_child_run
