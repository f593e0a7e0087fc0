// Progress kept on every way out of the real program: a change the player makes (the story seen,
// the change log shown, play time) is in the files left behind however the program ends (a stop
// signal from the terminal, the window's close, the main menu's Quit), and the next start goes
// on from there: the story is not shown again. A save the disk refuses leaves the previous
// profile whole and says so.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// Small: the software renderer's time grows with the pixels drawn.
const char kWindow[] = "640x360";
// The main menu's Quit button in that window (the button's centre at 0.5, 0.935 of the screen).
const char kQuitButton[] = "320,337";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

const char kStoryShown[] = "PushScreen: 'StoryBegin'";
const char kStageShown[] = "PushScreen: 'Stage'";
const char kStoryAcknowledged[] = "<node id=\"StoryBegin\" ack=\"1\" />";

void PrepareContent(const RunDirectory& directory) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
}

// The save file below the user folder whose path ends in the tail ("save/index.xml"); empty
// when there is none.
fs::path SaveFile(const RunDirectory& directory, const std::string& tail) {
    std::error_code error;
    for (fs::recursive_directory_iterator at(directory.User(), error), end; !error && at != end; at.increment(error)) {
        const std::string path = at->path().generic_string();
        if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) {
            return at->path();
        }
    }
    return fs::path();
}

// The program's recorded play time ("!INFO"/"time_active") in the profile text, -1 without one.
long PlayTime(const std::string& profile) {
    const std::string key = "<node id=\"time_active\" value=\"";
    const size_t at = profile.find(key);
    return at == std::string::npos ? -1 : strtol(profile.c_str() + at + key.size(), nullptr, 10);
}

// A run of the window host on the directory: the arguments, then, once the log holds wait_for
// (when given), the signal (when given); the program may also end by itself.
ChildRun RunHost(const RunDirectory& directory, const std::vector<std::string>& arguments, const std::string& wait_for,
             int stop_signal) {
    std::vector<std::string> all = {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", kWindow};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(GLOOMKIN_WINDOW_HOST, directory, all, kChildEnvironment, [&](pid_t child) {
        if (stop_signal == 0) return;
        EXPECT_TRUE(wait_for.empty() || WaitForLogText(directory, wait_for)) << wait_for;
        kill(child, stop_signal);
    });
}

// Each way out ends a first run right after a change; the file left behind must hold it, and a
// second start on the same user folder shows what the change means to the player.
TEST(ProgressKeptRunTest, EveryWayOutKeepsTheChangeForTheNextStart) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string wait_for;
        int stop_signal;  // 0: the program leaves by itself (its window closed, its Quit clicked)
        std::string file;
        std::string kept;  // the text the file holds; empty: the play time has grown
        std::vector<std::string> second_arguments;
        std::string second_wait_for;
        std::string second_shown;      // shown in the second run
        std::string second_not_shown;  // and not shown
    } rows[] = {
        // The story seen (Play, or the story event the menu takes), then the terminal's stop.
        {"SIGTERM", {"--story-event", "1"}, kStoryShown, SIGTERM, "save/0/profile.xml", kStoryAcknowledged,
         {"--story-event", "1"}, kStageShown, kStageShown, kStoryShown},
        {"SIGINT", {"--story-event", "1"}, kStoryShown, SIGINT, "save/0/profile.xml", kStoryAcknowledged,
         {"--story-event", "1"}, kStageShown, kStageShown, kStoryShown},
        // The change log shown once, as the main menu enters; the window is closed at once.
        {"the window's close", {"--features", "CHANGE_LOG", "--stop-at-menu"}, "", 0, "save/index.xml",
         "<node id=\"logging_info_shown\" value=\"1\" />", {"--features", "CHANGE_LOG", "--stop-at-menu"}, "",
         "Window host: the main menu is on the stack.", "PushScreen: 'ChangeLog'"},
        // The time played up to the main menu, then its Quit.
        {"the main menu's Quit", {"--click", kQuitButton}, "", 0, "save/0/profile.xml", "", {}, "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        PrepareContent(directory);
        const ChildRun first = RunHost(directory, row.arguments, row.wait_for, row.stop_signal);
        ASSERT_EQ(0, first.exit_code) << first.output;
        const fs::path file = SaveFile(directory, row.file);
        ASSERT_FALSE(file.empty()) << row.file << "\n" << first.log;
        const std::string text = ReadFile(file);
        if (row.kept.empty()) {
            // A fresh profile records 1 ms as it logs in; the menu takes far longer to come up.
            EXPECT_GT(PlayTime(text), 100) << text;
            EXPECT_EQ(1, first.Count("Window host: the main menu is up.")) << first.log;
        } else {
            EXPECT_NE(std::string::npos, text.find(row.kept)) << text;
        }
        if (row.second_arguments.empty()) continue;

        const int second_signal = row.second_wait_for.empty() ? 0 : SIGTERM;
        const ChildRun second = RunHost(directory, row.second_arguments, row.second_wait_for, second_signal);
        ASSERT_EQ(0, second.exit_code) << second.output;
        EXPECT_EQ(1, second.Count(row.second_shown)) << second.log;
        EXPECT_EQ(0, second.Count(row.second_not_shown)) << second.log;
    }
}

// Makes a folder refuse new files, the superuser included (the immutable flag where the file
// system has it, the permissions otherwise); undone when it goes.
class LockedFolder {
public:
    explicit LockedFolder(const fs::path& path) : path_(path) {
        const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
            const int locked = flags | FS_IMMUTABLE_FL;
            immutable_ = ioctl(descriptor, FS_IOC_SETFLAGS, &locked) == 0;
        }
        if (descriptor >= 0) close(descriptor);
        if (!immutable_) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ~LockedFolder() {
        if (immutable_) {
            const int descriptor = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
            }
            if (descriptor >= 0) close(descriptor);
        }
        fs::permissions(path_, fs::perms::owner_all);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // Whether a new file really cannot be made in the folder.
    bool Refuses() const {
        const fs::path probe = path_ / "probe";
        const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor < 0) return true;
        close(descriptor);
        unlink(probe.c_str());
        return false;
    }

private:
    fs::path path_;
    bool immutable_ = false;
};

TEST(ProgressKeptRunTest, ASaveTheFolderRefusesKeepsThePreviousProfileAndSaysSo) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareContent(directory);
    const ChildRun first = RunHost(directory, {"--stop-at-menu"}, "", 0);
    ASSERT_EQ(0, first.exit_code) << first.output;
    const fs::path profile = SaveFile(directory, "save/0/profile.xml");
    ASSERT_FALSE(profile.empty()) << first.log;
    const std::string before = ReadFile(profile);
    ASSERT_EQ(std::string::npos, before.find(kStoryAcknowledged));

    ChildRun second;
    {
        LockedFolder locked(profile.parent_path());
        if (!locked.Refuses()) GTEST_SKIP() << "this file system lets the test's user write to any folder";
        second = RunHost(directory, {"--story-event", "1"}, kStoryShown, SIGTERM);
    }
    ASSERT_EQ(0, second.exit_code) << second.output;
    EXPECT_EQ(before, ReadFile(profile));
    EXPECT_LE(1, second.Count("ProfileSaver could not write 'save://0/profile.xml'")) << second.log;
    EXPECT_EQ(1, second.Count("ProfileSaver could not save 'save://0/profile.xml' before shutting down")) << second.log;
}

}  // namespace
