// The editor bench's child runs: the program started headless in a child process on a copy of
// the project's content, in developer mode with the development environment's features, driven
// by a script of the bench's steps (tests/support/editor_bench_host.cpp lists them); the
// building blocks of the scripts; and the readers of the bench's read-back lines
// ("Editor host [LABEL] KIND: TEXT"). A test program that uses it calls
// gloomkin_use_editor_bench() in its CMake file.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace editor_bench {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

inline const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                           "ASAN_OPTIONS=detect_leaks=0"};
constexpr char kDevelopmentFeatures[] = "STAGE_EDITOR,COBALTFERN_DEVELOPMENT_ENVIRONMENT";

// The event that plays a stage, added to the project's timeline, its fade to black and back
// taking the seconds given each way.
inline std::string PlayEvent(const std::string& stage, const std::string& fade_seconds = "0.5") {
    return "<node id=\"Play\" type=\"LEVEL\" screens=\"LoadingStage\" level=\"" + stage +
           "\" transition=\"FADE_BLACK\" transition_duration=\"" + fade_seconds + "\" />\n";
}

// The fade into the stage of a run that looks at the stage and not at the fade: one update
// each way, as every frame of the fade costs the software renderer a whole window.
constexpr char kQuickFade[] = "0.05";

struct BenchOptions {
    const char* features = kDevelopmentFeatures;
    bool draw_editor_hud = true;
    // The stage the main menu plays as soon as it is entered (res path); empty: the run stays
    // on the main menu ("wait-top MainMenu"), where the editors are pushed.
    std::string stage;
    // The seconds the fade into that stage takes each way (kQuickFade for a run that looks at
    // the stage, not at the fade).
    std::string play_fade_seconds = "0.5";
    // The answers of the text prompts ("EditValue: ...") and the native file dialog, in order.
    std::vector<std::string> answers;
    // Files written into the res copy before the run (res-relative path, contents).
    std::vector<std::pair<std::string, std::string>> files;
    // The program's own time limit (--timeout), in seconds.
    int timeout_seconds = 200;
    // The window's size: small, as the software renderer's time grows with the pixels drawn.
    std::string size = "640x360";
    // Environment entries for the run beside the bench's own (NAME=value).
    std::vector<std::string> environment;
};

// The window of the runs whose checks are made for the full-size window's pixels and positions.
constexpr const char kFullWindow[] = "1280x720";
inline BenchOptions FullWindow() {
    BenchOptions options;
    options.size = kFullWindow;
    return options;
}

// The run in the directory, which outlives it so that what the program wrote can be read. The
// run must end with the script done, no failed step and no sanitizer report.
inline ChildRun RunBenchIn(const RunDirectory& directory, const std::vector<std::string>& script,
                           const BenchOptions& options = BenchOptions()) {
    EXPECT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    for (const auto& file : options.files) {
        fs::create_directories((directory.Res() / file.first).parent_path());
        WriteFile(directory.Res() / file.first, file.second);
    }
    if (!options.stage.empty()) {
        const fs::path timeline = directory.Res() / "timeline.xml";
        std::string timeline_text = ReadFile(timeline);
        const size_t events_end = timeline_text.rfind("</array>");
        EXPECT_NE(std::string::npos, events_end);
        timeline_text.insert(events_end, PlayEvent(options.stage, options.play_fade_seconds));
        WriteFile(timeline, timeline_text);
        const fs::path menu_script = directory.Res() / "ui" / "MainMenu.nut";
        WriteFile(menu_script,
                  ReadFile(menu_script) + "\nfunction OnEnter()\n{\n\tTimeline_StartEvent(\"Play\");\n}\n");
    }
    // The engine setting of the stage editor's status line, read over the project's settings.
    const fs::path settings = directory.Res() / "cobaltfern.xml";
    std::string settings_text = ReadFile(settings);
    const size_t end = settings_text.rfind("</root>");
    EXPECT_NE(std::string::npos, end);
    settings_text.insert(end, std::string("<array id=\"KEY_VALUES_EDITOR_RUN\">\n<node id=\"draw_editor_hud\" "
                                          "type=\"BOOLEAN\" value=\"") +
                                  (options.draw_editor_hud ? "true" : "false") + "\"/>\n</array>\n");
    WriteFile(settings, settings_text);
    std::string script_text;
    for (const std::string& line : script) script_text += line + "\n";
    const fs::path script_file = directory.Res().parent_path() / "script.txt";
    WriteFile(script_file, script_text);

    std::vector<std::string> arguments = {"--frames", "100000", "--dt", "0.05", "--timeout",
                                          std::to_string(options.timeout_seconds), "--script", script_file.string()};
    if (!options.size.empty()) {
        arguments.push_back("--size");
        arguments.push_back(options.size);
    }
    if (options.features && *options.features) {
        arguments.push_back("--features");
        arguments.push_back(options.features);
    }
    for (const std::string& answer : options.answers) {
        arguments.push_back("--answer");
        arguments.push_back(answer);
    }
    std::vector<std::string> environment = kChildEnvironment;
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    ChildRun run = RunProgram(GLOOMKIN_EDITOR_BENCH, directory, arguments, environment, nullptr,
                              options.timeout_seconds + 40);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(1, run.Count("Editor host: the script is done.")) << run.log;
    EXPECT_EQ(0, run.Count("Editor host: step")) << run.log;
    EXPECT_EQ(0, run.CountProblems("AddressSanitizer")) << run.output;
    return run;
}

inline ChildRun RunBench(const std::vector<std::string>& script, const BenchOptions& options = BenchOptions()) {
    RunDirectory directory;
    return RunBenchIn(directory, script, options);
}

// ---- Building blocks of the scripts. ----

inline void Add(std::vector<std::string>* script, const std::vector<std::string>& lines) {
    script->insert(script->end(), lines.begin(), lines.end());
}

// The main menu is up (a run without a stage to play).
inline std::vector<std::string> MenuUp() { return {"wait-top MainMenu", "wait 4"}; }

// Keys held together and let go, then a few updates for what they do.
inline std::vector<std::string> Keys(const std::string& keys) { return {"keys " + keys, "wait 3"}; }

// ---- Read-backs. ----

// The texts of the log's lines "Editor host [label] kind: TEXT", in order.
inline std::vector<std::string> Items(const ChildRun& run, const std::string& label, const std::string& kind) {
    std::vector<std::string> items;
    const std::string key = "Editor host [" + label + "] " + kind + ": ";
    for (size_t at = run.log.find(key); at != std::string::npos; at = run.log.find(key, at + 1)) {
        const size_t start = at + key.size();
        const size_t end = run.log.find('\n', start);
        items.push_back(run.log.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return items;
}

inline std::string Item(const ChildRun& run, const std::string& label, const std::string& kind) {
    const std::vector<std::string> items = Items(run, label, kind);
    return items.empty() ? std::string("(missing)") : items[0];
}

// One component as the "comps" step read it back.
struct CompState {
    bool found = false, shown = false, own = false, active = false;
    std::string text;
    float color[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    int check = -1;  // a checkbox's value, -1 for another kind
};

inline CompState ReadComp(const ChildRun& run, const std::string& label, const std::string& name) {
    CompState comp;
    int shown = 0, own = 0, active = 0;
    comp.found = sscanf(Item(run, label, "comp " + name).c_str(), "shown=%d own=%d active=%d", &shown, &own,
                        &active) == 3;
    comp.shown = shown != 0;
    comp.own = own != 0;
    comp.active = active != 0;
    comp.text = Item(run, label, "text " + name);
    sscanf(Item(run, label, "color " + name).c_str(), "%f,%f,%f,%f", &comp.color[0], &comp.color[1], &comp.color[2],
           &comp.color[3]);
    sscanf(Item(run, label, "check " + name).c_str(), "%d", &comp.check);
    return comp;
}

// The number of failed checks of the running test so far.
inline int Failures() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); i++) failures += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

// Prints the run's log once as it goes out of scope when a check failed after it was made.
class LogOnFailure {
public:
    LogOnFailure() : failures_before_(Failures()) {}
    ~LogOnFailure() {
        if (Failures() > failures_before_) printf("---- the run's log ----\n%s\n", log.c_str());
    }
    LogOnFailure(const LogOnFailure&) = delete;
    LogOnFailure& operator=(const LogOnFailure&) = delete;
    std::string log;

private:
    int failures_before_;
};

}  // namespace editor_bench
