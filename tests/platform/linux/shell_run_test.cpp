// Whole-engine runs of the Linux shell: each case starts the test host in a child process
// (one engine start per process) with fresh resource and user directories, headless, or in
// a window under a virtual X server, and checks its exit code, log and screenshot.
#include <errno.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/linux_shell.h"

#ifndef GLOOMKIN_SHELL_TEST_HOST
#error "GLOOMKIN_SHELL_TEST_HOST must name the test host executable"
#endif

namespace {

const int kChildDeadlineSeconds = 240;  // a hung child is killed after this

struct Pixel {
    int r, g, b;
};

// What one child run left behind.
struct HostRun {
    int exit_code = -1;     // -1 when the child did not exit normally
    std::string output;     // its stdout and stderr
    std::string log;        // the --log copy
    bool has_screenshot = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool has_jpeg = false;  // a "shot.jpg" was written and decoded into width, height and rgb

    Pixel At(int x, int y) const {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // How many times the text occurs in the log copy.
    int Count(const std::string& text) const {
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) count++;
        return count;
    }
    // Whether the texts occur in the log copy in this order.
    bool InOrder(const std::vector<std::string>& texts) const {
        size_t at = 0;
        for (const std::string& text : texts) {
            at = log.find(text, at);
            if (at == std::string::npos) return false;
            at += text.size();
        }
        return true;
    }
};

std::string ReadFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    fclose(file);
    return text;
}

bool ReadPng(const std::string& path, HostRun* run) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    run->width = (int)image.width;
    run->height = (int)image.height;
    run->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, run->rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// Decodes a baseline JPEG into RGB rows; false for a file that is missing or no JPEG.
bool ReadJpeg(const std::string& path, HostRun* run) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 4 || (uint8_t)bytes[0] != 0xFF || (uint8_t)bytes[1] != 0xD8) return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, (const unsigned char*)bytes.data(), (unsigned long)bytes.size());
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    run->width = (int)info.output_width;
    run->height = (int)info.output_height;
    run->rgb.assign((size_t)run->width * run->height * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &run->rgb[(size_t)info.output_scanline * run->width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Runs the test host with the arguments after fresh --res, --user, --log and --screenshot
// options (in a new temporary directory, removed afterwards). "@DIR@" at the start of an
// argument stands for that directory.
HostRun RunHost(const std::vector<std::string>& arguments, bool under_xvfb = false) {
    HostRun run;
    char directory[] = "/tmp/gloomkin-shell-XXXXXX";
    if (!mkdtemp(directory)) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return run;
    }
    const std::string base = directory;
    mkdir((base + "/res").c_str(), 0755);
    mkdir((base + "/user").c_str(), 0755);

    std::vector<std::string> command;
    if (under_xvfb) command = {"xvfb-run", "-a", "-s", "-screen 0 640x480x24"};
    command.push_back(GLOOMKIN_SHELL_TEST_HOST);
    for (const char* option :
         {"--res", "res", "--user", "user", "--log", "log.txt", "--screenshot", "shot.png"}) {
        std::string text = option;
        command.push_back(text[0] == '-' ? text : base + "/" + text);
    }
    for (const std::string& argument : arguments)
        command.push_back(argument.rfind("@DIR@", 0) == 0 ? base + argument.substr(5) : argument);
    std::vector<char*> argv;
    for (std::string& text : command) argv.push_back(&text[0]);
    argv.push_back(nullptr);
    // The tests' environment picks SDL's offscreen driver; a window run must use the display.
    std::vector<char*> environment;
    for (char** entry = environ; *entry; entry++)
        if (!under_xvfb || strncmp(*entry, "SDL_VIDEODRIVER=", 16) != 0) environment.push_back(*entry);
    environment.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return run;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execvpe(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    if (child < 0) {
        close(pipe_ends[0]);
        ADD_FAILURE() << "fork: " << strerror(errno);
        return run;
    }

    const time_t deadline = time(nullptr) + kChildDeadlineSeconds;
    for (;;) {
        struct pollfd wait_for = {pipe_ends[0], POLLIN, 0};
        int ready = poll(&wait_for, 1, 1000);
        if (ready > 0) {
            char buffer[4096];
            ssize_t n = read(pipe_ends[0], buffer, sizeof(buffer));
            if (n > 0) run.output.append(buffer, (size_t)n);
            else if (n == 0 || errno != EINTR) break;
        }
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the test host did not finish in time";
            break;
        }
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);

    run.log = ReadFile(base + "/log.txt");
    run.has_screenshot = ReadPng(base + "/shot.png", &run);
    if (!run.has_screenshot) run.has_jpeg = ReadJpeg(base + "/shot.jpg", &run);
    nftw(directory, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return run;
}

std::string Describe(const HostRun& run) { return "output of the test host:\n" + run.output; }

void ExpectPixel(const HostRun& run, Pixel expected) {
    ASSERT_TRUE(run.has_screenshot) << Describe(run);
    ASSERT_GT(run.width, 0);
    for (int y : {0, run.height / 2, run.height - 1}) {
        for (int x : {0, run.width / 2, run.width - 1}) {
            Pixel p = run.At(x, y);
            EXPECT_LE(abs(p.r - expected.r), 1) << x << "," << y;
            EXPECT_LE(abs(p.g - expected.g), 1) << x << "," << y;
            EXPECT_LE(abs(p.b - expected.b), 1) << x << "," << y;
        }
    }
}

const Pixel kBlue = {0, 0, 255};   // the test program's clear colour
const Pixel kGreen = {0, 255, 0};  // the fallback program's

// Programs built against 15.57 with any patch run; any other interface makes the fallback
// program run in their place, which clears the screen to green.
TEST(ShellRunTest, InterfaceVersionDecidesBetweenProgramAndFallback) {
    struct Case {
        const char* version;
        bool accepted;
        const char* message_version;
    } cases[] = {
        {"15.57.0", true, nullptr},       {"15.57.3", true, nullptr},
        {"15.57.4095", true, nullptr},    {"15.56.7", false, "15.56.7"},
        {"15.58.0", false, "15.58.0"},    {"16.57.3", false, "16.57.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        HostRun run = RunHost({"--headless", "--size", "32x24", "--frames", "3", "--case",
                           std::string("version:") + c.version});
        ASSERT_EQ(DRI_EXIT_OK, run.exit_code) << Describe(run);
        EXPECT_EQ(1, run.Count("gloomkin: offscreen video, OpenGL ES 3.")) << run.log;
        const std::string incompatible = "Program library uses incompatible ORMEL interface";
        if (c.accepted) {
            EXPECT_TRUE(run.InOrder({"Validating program implementation...",
                                     "Program implementation validation OK.", "Test program Init."}))
                << run.log;
            EXPECT_EQ(0, run.Count(incompatible)) << run.log;
            ExpectPixel(run, kBlue);
        } else {
            EXPECT_TRUE(run.InOrder({"Validating program implementation...",
                                     incompatible + " (" + c.message_version + " instead of 15.57.3)",
                                     "Program implementation validation OK."}))
                << run.log;
            EXPECT_EQ(0, run.Count("Test program Init.")) << run.log;
            ExpectPixel(run, kGreen);
        }
    }
}

// How a run ends: its exit code, the frames it made, and what the log holds.
TEST(ShellRunTest, RunsEndWithTheirExitCodes) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
        int frames;  // -1: no engine frames at all; -2: any number
        std::vector<std::string> log_in_order;
        std::vector<std::pair<std::string, int>> log_counts;  // text and how often it occurs
    } cases[] = {
        {"frame count reached", {"--frames", "4"}, DRI_EXIT_OK, 4,
         {"Test program Init.", "ORMEL Shutdown.", "Test program Shutdown call 1."},
         {{"Program initialization failed.", 0}, {"too many", 0}}},
        // A failed Init stops at once; the program's Shutdown is not called.
        {"program Init fails", {"--frames", "5", "--case", "init-fails"}, DRI_EXIT_PROGRAM_INIT_FAILED, 1,
         {"Test program Init.", "Program initialization failed.", "ORMEL Shutdown."},
         {{"Test program Shutdown call", 0}}},
        // A program that signals shutdown in its third frame ends the run cleanly.
        {"program signals shutdown", {"--frames", "10", "--case", "shutdown-in-frame-3"}, DRI_EXIT_OK, 3,
         {"Test program Init.", "ORMEL Shutdown.", "Test program Shutdown call 1."},
         {{"Test program Shutdown call", 1}}},
        // Draw leaving a world transform pushed is reported in every frame.
        {"unpopped world transform", {"--frames", "4", "--case", "unpopped-push"}, DRI_EXIT_OK, 4, {},
         {{"[POPUP] dr_program_t::Draw() has made too many world transform pushes.", 4},
          {"view transform pushes", 0}}},
        // SIGTERM (like SIGINT and a window close) ends the run with the termination sequence.
        {"terminate signal", {"--frames", "10", "--case", "signal-at-frame-3"}, DRI_EXIT_OK, 3,
         {"ORMEL Shutdown.", "Test program Shutdown call 1.", "Test program updates: 3."}, {}},
        // The time-out counts from the start of the shell; the run stops between frames.
        {"time-out", {"--frames", "100000", "--timeout", "0.2", "--case", "slow"}, DRI_EXIT_TIMEOUT, -2,
         {"ORMEL Shutdown.", "stopped after the time-out of 0.2 seconds."}, {}},
        // A time-out during a start-up slower than a stuck frame's grace still ends with the
        // shutdown: the start-up runs no program code that could be stuck.
        {"time-out during a slow start-up", {"--frames", "100000", "--timeout", "0.2", "--case", "slow-start"},
         DRI_EXIT_TIMEOUT, 0, {"ORMEL Shutdown.", "stopped after the time-out of 0.2 seconds."},
         {{"the frame did not return", 0}}},
        // Minimising queues "SUSPENDED"; one more frame (with a zero delta, so no Update)
        // delivers it before the application goes idle.
        {"minimised", {"--frames", "10", "--case", "minimise-at-frame-3"}, DRI_EXIT_OK, 4,
         {"Test program event 'SUSPENDED'.", "ORMEL Shutdown.", "Test program updates: 3."}, {}},
        // A focus loss reaches the program at once, between frames.
        {"focus lost", {"--frames", "10", "--case", "focus-lost-at-frame-3"}, DRI_EXIT_OK, 3,
         {"Test program focus event 1.", "ORMEL Shutdown.", "Test program updates: 3."},
         {{"Test program focus event", 1}}},
        // No program descriptor: pre-initialisation fails and the shell stops.
        {"no program descriptor", {"--case", "no-descriptor"}, DRI_EXIT_PREINIT_FAILED, -1,
         {"Validating program implementation...", "ORMEL Shutdown."},
         {{"Test program Init.", 0}, {"Preinitialization complete.", 0}}},
        {"bad option value", {"--frames", "many"}, DRI_EXIT_BAD_OPTIONS, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--headless", "--size", "16x16"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        HostRun run = RunHost(arguments);
        EXPECT_EQ(c.exit_code, run.exit_code) << Describe(run);
        if (c.frames >= 0) {
            EXPECT_EQ(1, run.Count("gloomkin: " + std::to_string(c.frames) + " frames.")) << run.log;
        } else if (c.frames == -1) {
            EXPECT_EQ(0, run.Count(" frames.")) << run.log;
        }
        EXPECT_TRUE(run.InOrder(c.log_in_order)) << run.log;
        for (const auto& count : c.log_counts)
            EXPECT_EQ(count.second, run.Count(count.first)) << count.first << "\n" << run.log;
        // The log copy holds what the terminal got; bad options stop before the copy starts.
        if (c.exit_code != DRI_EXIT_BAD_OPTIONS) {
            EXPECT_EQ(run.output, run.log);
        } else {
            EXPECT_EQ("", run.log);
        }
    }
}

// A frame that never returns ends the process without the shutdown: after the grace time
// that follows the stop (a signal or the time-out), or at once on a second signal; with the
// run's exit code.
TEST(ShellRunTest, AFrameThatNeverReturnsEndsTheProcess) {
    const std::string ended = "gloomkin: the frame did not return after the stop; ending without shutdown.\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
        bool after_grace;  // the run lasts at least the grace time
    } cases[] = {
        {"stuck after a signal", {"--frames", "10", "--case", "stuck-after-signal"}, DRI_EXIT_OK, true},
        {"stuck after the time-out", {"--frames", "10", "--case", "stuck-after-time-out"}, DRI_EXIT_TIMEOUT, true},
        {"stuck after two signals", {"--frames", "10", "--case", "stuck-after-two-signals"}, DRI_EXIT_OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--headless", "--size", "16x16"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const time_t start = time(nullptr);
        HostRun run = RunHost(arguments);
        if (c.after_grace) {
            EXPECT_GE(time(nullptr) - start, 5);
        }
        EXPECT_EQ(c.exit_code, run.exit_code) << Describe(run);
        EXPECT_TRUE(run.InOrder({"Test program Init.", "Test program stuck."})) << run.log;
        EXPECT_EQ(0, run.Count("ORMEL Shutdown.")) << run.log;
        EXPECT_EQ(0, run.Count("Test program Shutdown call")) << run.log;
        ASSERT_GE(run.output.size(), ended.size());
        EXPECT_EQ(ended, run.output.substr(run.output.size() - ended.size())) << Describe(run);
    }
}

// The screenshot takes the format of its file's extension: a JPEG through the engine's encoder.
TEST(ShellRunTest, ScreenshotAsJpeg) {
    HostRun run = RunHost({"--headless", "--size", "16x16", "--frames", "3", "--screenshot", "@DIR@/shot.jpg"});
    ASSERT_EQ(DRI_EXIT_OK, run.exit_code) << Describe(run);
    EXPECT_FALSE(run.has_screenshot);
    ASSERT_TRUE(run.has_jpeg) << Describe(run);
    EXPECT_EQ(16, run.width);
    EXPECT_EQ(16, run.height);
    EXPECT_NE(std::string::npos, run.output.find("/shot.jpg' (16x16).")) << Describe(run);
    // JPEG's colour conversion moves a saturated blue by a few steps.
    for (int y : {0, 8, 15}) {
        for (int x : {0, 8, 15}) {
            const Pixel p = run.At(x, y);
            EXPECT_LE(p.r, 6) << x << "," << y;
            EXPECT_LE(p.g, 6) << x << "," << y;
            EXPECT_GE(p.b, 249) << x << "," << y;
        }
    }
}

bool HaveXvfbRun() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// In a window on a (virtual) display: N frames and a screenshot; a quit event from the
// window system ends the run cleanly with the termination sequence.
TEST(ShellRunTest, WindowModeUnderVirtualDisplay) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed; the window mode is not tested";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int frames;
    } cases[] = {
        {"frame count", {"--frames", "5"}, 5},
        {"quit event", {"--frames", "50", "--case", "quit-event-at-frame-3"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--size", "48x32", "--dt", "0.02"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        HostRun run = RunHost(arguments, true);
        ASSERT_EQ(DRI_EXIT_OK, run.exit_code) << Describe(run);
        EXPECT_EQ(1, run.Count("gloomkin: " + std::to_string(c.frames) + " frames.")) << run.log;
        EXPECT_EQ(1, run.Count("gloomkin: x11 video, OpenGL ES ")) << run.log;
        EXPECT_TRUE(run.InOrder({"Using precreated Linux window.", "Test program Init.",
                                 "Test program Shutdown call 1."}))
            << run.log;
        ExpectPixel(run, kBlue);
        EXPECT_EQ(48, run.width);
        EXPECT_EQ(32, run.height);
    }
}

}  // namespace
