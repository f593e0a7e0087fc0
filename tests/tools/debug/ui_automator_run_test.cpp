// The UI automator in the real program: gloomkin runs headless in a child process on a copy of
// the project's content whose "ui-automator.xml" is a fixture script. The script's steps print
// marks with the UI clock, so the test reads from the log what ran, in which order and when.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// The child leaves through exit() when a settings file is missing; what it still holds then
// is no leak.
const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// Script text that prints "automator mark <name> <UI clock in ms>"; the animation key over a
// cycle of 1000 s is the UI clock in millionths.
std::string Mark(const std::string& name) {
    return "print(\"automator mark " + name +
           " \" + (UI_GetAnimationKeyWithCycleLength(1000.0) * 1000000.0 + 0.5).tointeger());";
}

// One step node; quotes in the values become entities.
std::string Step(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string node = "<node";
    for (const auto& [key, value] : values) {
        std::string escaped;
        for (char c : value) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
        node += " " + key + "=\"" + escaped + "\"";
    }
    return node + " />\n";
}

// Two passes over the main menu and the two UI test screens: a step on the screen it already
// waited for, a push, a click, a key press that backs out, a click back to the menu. The last
// node's goto names no node, so the script starts again at its first node; the second pass
// ends by signalling shutdown (the main script machine may quit in developer mode).
std::string FixtureScript() {
    const std::string count = "getroottable().rawset(\"passes\", (\"passes\" in getroottable()) ? passes + 1 : 1);";
    std::string steps;
    steps += Step({{"id", "start"}, {"top_screen", "MainMenu"}, {"action_run_script", count + Mark("start")}});
    steps += Step({{"top_screen", "MainMenu"}, {"action_run_script", Mark("same_screen")}});
    steps += Step({{"top_screen", "MainMenu"},
                   {"action_run_script", "if (passes == 1) UI_CreateScreensFromFolder(\"res://ui/test\"); "
                                         "UI_PushScreen(\"UITestFirst\"); " + Mark("pushed")}});
    steps += Step({{"top_screen", "UITestFirst"}, {"action_click_comp", "next_button"},
                   {"action_run_script", Mark("clicked")}});
    steps += Step({{"top_screen", "UITestSecond"}, {"action_key_press", "ESCAPE"},
                   {"action_run_script", Mark("escape")}});
    steps += Step({{"top_screen", "UITestFirst"}, {"action_click_comp", "back_button"},
                   {"action_run_script", Mark("back")}});
    steps += Step({{"top_screen", "MainMenu"},
                   {"action_run_script", Mark("end") + " if (passes == 2) DR_SignalShutdown();"}});
    steps += Step({{"action_goto_node_id", "no_such_node"}, {"action_run_script", Mark("restart")}});
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n" + steps +
           "</array>\n</root>\n";
}

struct MarkEntry {
    std::string name;
    long milliseconds;
};

bool IsWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Each "[POPUP] <Squirrel> automator mark NAME MS" (developer mode logs each print twice: as a
// popup and as an info line). Scanned by hand: std::regex over the whole log is slow under the
// sanitizers.
std::vector<MarkEntry> Marks(const std::string& log) {
    std::vector<MarkEntry> marks;
    const std::string prefix = "[POPUP] <Squirrel> automator mark ";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        const size_t name = at + prefix.size();
        size_t name_end = name;
        while (name_end < log.size() && IsWordCharacter(log[name_end])) name_end++;
        if (name_end == name || name_end >= log.size() || log[name_end] != ' ') continue;
        size_t digits_end = name_end + 1;
        while (digits_end < log.size() && log[digits_end] >= '0' && log[digits_end] <= '9') digits_end++;
        if (digits_end == name_end + 1) continue;
        const std::string digits = log.substr(name_end + 1, digits_end - name_end - 1);
        marks.push_back({log.substr(name, name_end - name), std::stol(digits)});
        at = digits_end - 1;
    }
    return marks;
}

TEST(UIAutomatorRunTest, FixtureScriptPlaysWithTheFeatureAndNothingRunsWithout) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool plays;
    } cases[] = {
        {"UI_AUTOMATOR", {"--features", "UI_AUTOMATOR", "--frames", "100000", "--timeout", "60"}, true},
        {"feature off", {"--frames", "250", "--timeout", "60"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteFile(directory.Res() / "ui-automator.xml", FixtureScript());
        WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
        // A small window: the marks and their times are read, not the pixels, and the software
        // renderer's time grows with the pixels drawn.
        std::vector<std::string> arguments = {"--dt", "0.02", "--size", "640x360"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildRun run = RunGloomkin(directory, arguments, kChildEnvironment);
        ASSERT_EQ(0, run.exit_code) << run.output << run.log;
        for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
            EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
        }
        const std::vector<MarkEntry> marks = Marks(run.log);
        if (!c.plays) {
            EXPECT_TRUE(marks.empty()) << run.log;
            EXPECT_EQ(1, run.Count("PushScreen: 'MainMenu'")) << run.log;  // the menu was reached all the same
            continue;
        }
        const std::vector<std::string> pass = {"start", "same_screen", "pushed", "clicked", "escape", "back", "end"};
        std::vector<std::string> expected = pass;
        expected.push_back("restart");
        expected.insert(expected.end(), pass.begin(), pass.end());
        std::vector<std::string> names;
        for (const MarkEntry& mark : marks) names.push_back(mark.name);
        ASSERT_EQ(expected, names) << run.log;
        EXPECT_EQ(1, run.Count("Signalling shutdown")) << run.log;

        // Milliseconds between a mark and the one before it (UI clock, 20 ms frames). A step on
        // the screen that is already settled acts 0.5 s later (25 frames, one more when the
        // float sum falls short); a step on a newly pushed screen first waits for its fade-in
        // (a third of a second). After the goto the first node waits its own 0.5 s.
        struct Gap {
            size_t index;
            long low, high;
        } gaps[] = {
            {1, 500, 520}, {2, 500, 520}, {3, 800, 860}, {4, 800, 860}, {7, 500, 520},
            {8, 500, 520}, {9, 500, 520}, {10, 500, 520}, {11, 800, 860}, {12, 800, 860},
        };
        for (const Gap& gap : gaps) {
            const long milliseconds = marks[gap.index].milliseconds - marks[gap.index - 1].milliseconds;
            EXPECT_GE(milliseconds, gap.low) << names[gap.index];
            EXPECT_LE(milliseconds, gap.high) << names[gap.index];
        }
    }
}

}  // namespace
