// What the main menu shows on a desktop: the real program, started headless in a child process
// with a scripted window and mouse, runs until its menu has been up for a while; its last frame
// is compared with another run's. The mouse lights the Play button it is over; the menu shows
// without the loading text; a window opened or resized
// to any shape is filled; Escape does not end the program and F11 switches to the whole screen.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_frame.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

using png_frame::Frame;
using png_frame::ReadPng;

// Waits until the --log copy holds the text at least count times (at most a minute).
bool WaitForLogCount(const RunDirectory& directory, const std::string& text, int count) {
    for (int i = 0; i < 600; i++) {
        const std::string log = ReadFile(directory.Log());
        int found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) found++;
        if (found >= count) return true;
        usleep(100000);
    }
    return false;
}

// Whether the child has ended (it is left to be reaped), waiting at most a minute.
bool WaitForExit(pid_t child) {
    for (int i = 0; i < 600; i++) {
        siginfo_t info = {};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            return true;
        usleep(100000);
    }
    return false;
}

// The program on a copy of the project's content with the host's arguments, until the main
// menu has come up menu_entries times and then stayed for fifty updates (0: until it is on
// the stack, where the program ends itself); the last frame.
Frame MenuFrame(const std::vector<std::string>& host_arguments, int menu_entries = 1) {
    Frame frame;
    RunDirectory directory;
    EXPECT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path shot = directory.Res().parent_path() / "menu.png";
    std::vector<std::string> arguments = {"--frames", "100000", "--dt", "0.02", "--timeout", "90", "--screenshot",
                                          shot.string()};
    arguments.insert(arguments.end(), host_arguments.begin(), host_arguments.end());
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment, [&](pid_t child) {
        if (menu_entries > 0) {
            // The menu's fade-in and the button's own change have run their course.
            EXPECT_TRUE(WaitForLogCount(directory, "Window host: the main menu has been up for fifty updates.",
                                        menu_entries));
        } else {
            EXPECT_TRUE(WaitForLogCount(directory, "Window host: the main menu is on the stack.", 1));
            EXPECT_TRUE(WaitForExit(child));
        }
        kill(child, SIGTERM);
    });
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_TRUE(ReadPng(shot, &frame)) << run.output;
    return frame;
}

bool Differ(const uint8_t* a, const uint8_t* b) {
    for (int c = 0; c < 3; c++) {
        if (abs((int)a[c] - (int)b[c]) > 1) return true;
    }
    return false;
}

// Pixels of the rectangle (left, top, width, height) that differ by more than 1; -1 for frames
// of other sizes.
int Differences(const Frame& a, const Frame& b, int left, int top, int width, int height) {
    if (a.width != b.width || a.height != b.height || left + width > a.width || top + height > a.height) return -1;
    int differences = 0;
    for (int y = top; y < top + height; y++) {
        for (int x = left; x < left + width; x++) differences += Differ(a.At(x, y), b.At(x, y)) ? 1 : 0;
    }
    return differences;
}

int Differences(const Frame& a, const Frame& b) { return Differences(a, b, 0, 0, a.width, a.height); }

// Black pixels on the frame's border: where nothing covers the screen.
int BlackBorderPixels(const Frame& frame) {
    const uint8_t black[3] = {0, 0, 0};
    int count = 0;
    for (int x = 0; x < frame.width; x++) {
        count += !Differ(frame.At(x, 0), black) + !Differ(frame.At(x, frame.height - 1), black);
    }
    for (int y = 0; y < frame.height; y++) {
        count += !Differ(frame.At(0, y), black) + !Differ(frame.At(frame.width - 1, y), black);
    }
    return count;
}

class MenuScreenRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(MenuScreenRunTest, HoveringPlayWithTheMouseLightsTheButton) {
    // Play's centre is at (640, 258) of the 1280x720 window, its button 220x56.
    const Frame away = MenuFrame({"--pointer", "40,40"});
    const Frame away_again = MenuFrame({"--pointer", "1200,680"});
    const Frame over = MenuFrame({"--pointer", "640,258"});
    ASSERT_EQ(1280, away.width);
    EXPECT_EQ(0, Differences(away, away_again, 530, 230, 220, 56));
    EXPECT_GT(Differences(away, over, 530, 230, 220, 56), 2000);
}

TEST_F(MenuScreenRunTest, TheLoadingTextIsGoneWhenTheMenuShows) {
    // The run ends in one of the first frames the menu is drawn in. "Loading..." is drawn in
    // white at the window's centre; the menu's buttons there only begin to fade in, so in that
    // frame nothing at the centre is near white.
    const Frame at_menu = MenuFrame({"--stop-at-menu", "--pointer", "40,40"}, 0);
    ASSERT_EQ(1280, at_menu.width);
    int white = 0;
    for (int y = 330; y < 390; y++) {
        for (int x = 520; x < 760; x++) {
            const uint8_t* p = at_menu.At(x, y);
            if (p[0] > 170 && p[1] > 170 && p[2] > 170) white++;
        }
    }
    EXPECT_EQ(0, white);
}

// The program's log after the key was pressed on the main menu and a hundred updates more, in a
// window of the size given (the program's own without one); empty when it did not run that long.
std::string LogAfterKey(const char* key, const char* size = nullptr) {
    RunDirectory directory;
    EXPECT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    bool ran_on = false;
    std::vector<std::string> arguments = {"--frames", "100000", "--dt", "0.02", "--timeout", "90", "--key", key};
    if (size) arguments.insert(arguments.end(), {"--size", size});
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments,
                                    kChildEnvironment, [&](pid_t child) {
                                        ran_on = WaitForLogCount(directory, "Window host: the program runs on after the key.", 1);
                                        kill(child, SIGTERM);
                                    });
    // Ended by the signal, as a close of the window ends it.
    EXPECT_EQ(0, run.exit_code) << run.output;
    return ran_on ? ReadFile(directory.Log()) : std::string();
}

TEST_F(MenuScreenRunTest, EscapeOnTheMainMenuDoesNotEndTheProgram) {
    // A small window: only whether the program runs on is read, and the software renderer's time
    // grows with the pixels it draws.
    EXPECT_NE("", LogAfterKey("Escape", "320x180"));
}

TEST_F(MenuScreenRunTest, F11SwitchesToTheWholeScreen) {
    // The offscreen video driver keeps the window's size on the whole screen.
    const std::string log = LogAfterKey("F11");
    EXPECT_NE(std::string::npos, log.find("The window changed to 1280x720 (fullscreen).")) << log;
}

TEST_F(MenuScreenRunTest, AWindowOfAnyShapeIsFilled) {
    const struct {
        const char* opened;
        const char* resized;  // null: kept as opened
        int width, height;
    } kCases[] = {
        {"1920x1080", "1600x900", 1600, 900},
        {"1280x1280", "720x1280", 720, 1280},  // resized to portrait
        {"720x1280", nullptr, 720, 1280},      // opened in portrait
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.opened) + " -> " + (c.resized ? c.resized : "as opened"));
        std::vector<std::string> arguments = {"--size", c.opened};
        if (c.resized) arguments.insert(arguments.end(), {"--resize", c.resized});
        const Frame frame = MenuFrame(arguments);
        ASSERT_EQ(c.width, frame.width);
        ASSERT_EQ(c.height, frame.height);
        EXPECT_EQ(0, BlackBorderPixels(frame));
    }
}

TEST_F(MenuScreenRunTest, AResizedWindowShowsWhatAWindowOpenedAtItsSizeShows) {
    EXPECT_EQ(0, Differences(MenuFrame({"--size", "1920x1080", "--resize", "1600x900"}),
                             MenuFrame({"--size", "1600x900"})));
}

}  // namespace
