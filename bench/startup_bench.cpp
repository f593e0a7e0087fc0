// Start-up to the first frame the player sees: the real gloomkin executable, started as a child
// process headless (SDL's offscreen driver, no sound device) on the project's res/ and a fresh
// user folder each run, timed from the spawn to the line it writes once the first frame that
// shows the main menu has been presented (--until-menu). That frame comes after the loading
// screen has loaded everything and stood for its minimum time; the very first swap, under the
// loading screen, is not it. Beside it the floor: a bare program that starts SDL's video, makes
// the same window and OpenGL ES context and presents the frames the loading screen must stand
// for at the least, each cleared and covered by one opaque full-screen textured quad (waiting
// for each frame, as the shell's headless presents do), then prints a line; also a child
// process, timed the same way. The frame count comes from the loading screen's own minimum time
// and the frame step both sides run with (passed to gloomkin as its fixed frame time), counted
// as the screen counts its shown time, so the floor does the least of that required step too.
//
// The phases of the start-up are read from the same runs: the parent stamps each line of the
// child's log (written unbuffered to stderr) as it arrives, and each phase is the time between
// two of the engine's own log lines. The window phase has the bare program as its floor.
#include <benchmark/benchmark.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/figure_ratios.h"
#include "framework/flow/loading_screens.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One child run: when each awaited text first arrived (seconds after the spawn, -1 when it
// never did), whether the child ended well, and the end of its output for a failure message.
struct ChildRun {
    std::vector<double> arrivals;
    bool ok = false;
    std::string tail;
};

// Runs the program with the arguments and the headless environment, its stdout and stderr in
// one pipe, stamping each awaited text on the first line that holds it. The last text ends the
// timed part; the rest of the output is read and the child waited for after it.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<const char*>& awaited) {
    ChildRun run;
    run.arrivals.assign(awaited.size(), -1.0);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return run;
    std::vector<std::string> environment_texts = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                                  "ALSOFT_DRIVERS=null"};
    std::vector<char*> environment;
    for (std::string& text : environment_texts) environment.push_back(&text[0]);
    for (char** e = environ; *e; e++) {
        if (strncmp(*e, "SDL_VIDEODRIVER=", 16) && strncmp(*e, "SDL_AUDIODRIVER=", 16) &&
            strncmp(*e, "ALSOFT_DRIVERS=", 15))
            environment.push_back(*e);
    }
    environment.push_back(nullptr);
    std::vector<std::string> argument_texts = {program};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argument_texts) argv.push_back(&text[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    const double start = Now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        run.tail = "cannot start " + program;
        return run;
    }

    std::string pending;  // the line being read
    size_t next = 0;      // the first awaited text not seen yet
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(pipe_ends[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        const double at = Now() - start;
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t line_end; (line_end = pending.find('\n')) != std::string::npos; pending.erase(0, line_end + 1)) {
            const std::string line = pending.substr(0, line_end);
            for (size_t i = next; i < awaited.size(); i++) {
                if (line.find(awaited[i]) == std::string::npos) continue;
                run.arrivals[i] = at;
                next = i + 1;
            }
            run.tail += line + "\n";
            if (run.tail.size() > 4096) run.tail.erase(0, run.tail.size() - 4096);
        }
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.arrivals.back() >= 0.0;
    return run;
}

// The engine's log lines that end the phases, in their order, and the shell's line after the
// first menu frame; each phase runs from the previous line (the spawn for the first).
const std::vector<const char*> kGloomkinLines = {
    "video, OpenGL ES",                   // SDL's video, the window and its context
    "Preinitialization complete.",        // threads, files, configuration, user folders, packages
    "Renderer Initialization done.",      // the renderer and its built-in shaders
    "Program initialization OK.",         // the program's Init: scripts, UI, the loading screen
    "Loading screen: LoadingReady.",      // the loader thread's work and the loading screen's time
    "the main menu was drawn in frame",   // the first menu frame, drawn and presented
};
// The headless shell's fixed frame time (its default), passed to gloomkin explicitly so that the
// floor's frame count is counted with the same step.
const double kFrameStep = 1.0 / 60.0;

// The frames the loading screen stands for at the least: its shown time grows by each frame's
// step (as a float, as the screen adds it) until it reaches the screen's minimum time.
int LoadingScreenMinimumFrames() {
    const float minimum_time = ScreenLoading().minimum_time;
    const float step = static_cast<float>(kFrameStep);
    int frames = 0;
    for (float shown = 0.0f; shown < minimum_time; shown += step) frames++;
    return frames;
}

std::string StepText() {
    char text[32];
    snprintf(text, sizeof text, "%.17g", kFrameStep);
    return text;
}

const char* const kPhaseNames[] = {"window_and_context", "preinitialisation", "renderer", "program_init",
                                   "loading_to_hand_over", "first_menu_frame"};

ChildRun RunGloomkin() {
    char pattern[] = "/tmp/gloomkin-startup-XXXXXX";
    if (!mkdtemp(pattern)) return ChildRun();
    const std::string user = pattern;
    ChildRun run = RunChild(GLOOMKIN_EXECUTABLE,
                            {"--headless", "--until-menu", "--res", std::string(GLOOMKIN_SOURCE_DIR) + "/res",
                             "--user", user, "--timeout", "120", "--dt", StepText()},
                            kGloomkinLines);
    std::error_code error;
    fs::remove_all(user, error);
    return run;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    std::vector<double> phase_sums(kGloomkinLines.size(), 0.0);
    for (auto _ : state) {
        const ChildRun run = RunGloomkin();
        if (!run.ok) {
            state.SkipWithError(("gloomkin did not reach its main menu:\n" + run.tail).c_str());
            return;
        }
        state.SetIterationTime(run.arrivals.back());
        FigureRatios::Instance().Record("game_first_menu_frame_s", run.arrivals.back());
        double previous = 0.0;
        for (size_t i = 0; i < run.arrivals.size(); i++) {
            if (run.arrivals[i] < 0.0) continue;
            phase_sums[i] += run.arrivals[i] - previous;
            previous = run.arrivals[i];
        }
    }
    // Each phase in milliseconds, the mean over the runs.
    for (size_t i = 0; i < phase_sums.size(); i++) {
        state.counters[std::string(kPhaseNames[i]) + "_ms"] =
            benchmark::Counter(phase_sums[i] * 1e3, benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the bare program's frames of the loading screen's least stand, spawn to its line.
void BM_BareSdlEglFirstFrame(benchmark::State& state) {
    const int frames = LoadingScreenMinimumFrames();
    for (auto _ : state) {
        const ChildRun run = RunChild(BARE_FIRST_FRAME_EXECUTABLE, {"--headless", "--frames", std::to_string(frames)},
                                      {"the last frame was drawn."});
        if (!run.ok) {
            state.SkipWithError(("the bare program did not draw its frame:\n" + run.tail).c_str());
            return;
        }
        state.SetIterationTime(run.arrivals.back());
        FigureRatios::Instance().Record("bare_first_frame_s", run.arrivals.back());
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BareSdlEglFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game's first menu frame against the bare program's, wall time from spawning each.
const bool ratios_added = [] {
    FigureRatios::Instance().AddRatio("first menu frame / the bare program's frame", "game_first_menu_frame_s",
                                      "bare_first_frame_s");
    return true;
}();
FigureRatiosPrintedAtExit print_ratios;

}  // namespace
