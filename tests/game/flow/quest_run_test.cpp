// A quest in the real program: the window host starts a quest of two hand-made stages from the
// main menu. Using each stage's exit loads the next stage and, after the last one, shows the
// quest's complete screen; players whose hit points drop to nothing fail the quest and see the
// death screen once. The program's story event shows the story from the main menu once, and the
// trip to the hub loads the hub stage.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// The runs' window: small, as the software renderer's time grows with the pixels drawn, and
// nothing here reads the picture.
const char kWindow[] = "160x90";
const char kFirstStage[] = "stages/handmade/quest-first.xml";
const char kLastStage[] = "stages/handmade/quest-last.xml";

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

void PrepareContent(const RunDirectory& directory) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
}

// Waits until the log holds the awaited text and, after it, the window host's note that a top
// screen has stayed for 25 updates (at most a minute, scaled as WaitForLogText's wait).
bool WaitForTheTopScreenToStayAfter(const RunDirectory& directory, const std::string& awaited) {
    const std::string stayed = "has stayed for 25 updates.";
    const int tries_allowed = ScaledSeconds(60.0) * 100;
    for (int tries = 0; tries < tries_allowed; tries++) {
        const std::string log = ReadFile(directory.Log());
        const size_t at = log.find(awaited);
        if (at != std::string::npos && log.find(stayed, at) != std::string::npos) return true;
        usleep(10000);
    }
    return false;
}

ChildRun RunQuest(const RunDirectory& directory, const char* option, const char* awaited, bool* seen) {
    const std::string stages = std::string(kFirstStage) + "," + kLastStage;
    return RunProgram(GLOOMKIN_WINDOW_HOST, directory,
                      {"--frames", "100000", "--dt", "0.02", "--timeout", "90", "--size", kWindow, "--start-quest",
                       stages, option},
                      kChildEnvironment, [&](pid_t child) {
                          *seen = WaitForLogText(directory, awaited);
                          // Half a second of the program's updates longer, so a second push would show.
                          if (*seen) WaitForTheTopScreenToStayAfter(directory, awaited);
                          kill(child, SIGTERM);
                      });
}

TEST(QuestRunTest, TheExitsLeadThroughBothStagesToTheCompleteScreen) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareContent(directory);
    bool completed = false;
    const ChildRun run = RunQuest(directory, "--use-exits", "PushScreen: 'QuestComplete'", &completed);
    ASSERT_EQ(0, run.exit_code) << run.output;
    ASSERT_TRUE(completed) << run.log;
    const std::vector<std::string> in_order = {
        "Window host: the quest starts.",
        std::string("Loading stage '") + kFirstStage + "'...",
        "PushScreen: 'Stage'",
        "Window host: the players use the exit.",
        std::string("Loading stage '") + kLastStage + "'...",
        "Window host: the players use the exit.",
        "PushScreen: 'QuestComplete'",
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
    EXPECT_EQ(1, run.Count(std::string("Loading stage '") + kFirstStage + "'...")) << run.log;
    EXPECT_EQ(1, run.Count(std::string("Loading stage '") + kLastStage + "'...")) << run.log;
    EXPECT_EQ(1, run.Count("PushScreen: 'QuestComplete'")) << run.log;
    EXPECT_EQ(0, run.Count("PushScreen: 'Fail'")) << run.log;
    for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

TEST(QuestRunTest, PlayersWhoAllDieFailTheQuestOnce) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareContent(directory);
    bool failed = false;
    const ChildRun run = RunQuest(directory, "--kill-players", "PushScreen: 'Fail'", &failed);
    ASSERT_EQ(0, run.exit_code) << run.output;
    ASSERT_TRUE(failed) << run.log;
    EXPECT_EQ("", run.MissingInOrder({std::string("Loading stage '") + kFirstStage + "'...",
                                      "Window host: the players are down.", "PushScreen: 'Fail'"}))
        << run.log;
    EXPECT_EQ(1, run.Count("PushScreen: 'Fail'")) << run.log;
    EXPECT_EQ(0, run.Count("PushScreen: 'QuestComplete'")) << run.log;
    for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

// The log lines the window host writes about a generated level: the pasted objects' digest and
// where the players stand, in order.
std::vector<std::string> GeneratedLevelLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        for (const char* text : {"Window host: the stage holds", "Window host: player"}) {
            const size_t at = line.find(text);
            if (at != std::string::npos) lines.push_back(line.substr(at));
        }
        start = end + 1;
    }
    return lines;
}

// A quest of a procedural level and a level on a layout: both generate through the generation
// script, the players start in them and leave through their exits to the complete screen. A
// second run of the same quest builds the same levels: the same prefabs at the same places and
// the players at the same markers.
TEST(QuestRunTest, GeneratedLevelsPlayThroughAndTheSameInstructionsGiveTheSameLevels) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const std::string stages = "procedural:dungeon:1234,layout:dungeon:77";
    std::vector<std::string> first_levels;
    for (int run_index = 0; run_index < 2; run_index++) {
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        PrepareContent(directory);
        bool completed = false;
        const ChildRun run = RunProgram(
            GLOOMKIN_WINDOW_HOST, directory,
            {"--frames", "100000", "--dt", "0.02", "--timeout", "120", "--size", kWindow, "--start-quest", stages,
             "--use-exits", "--tutorials-done"},
            kChildEnvironment, [&](pid_t child) {
                completed = WaitForLogText(directory, "PushScreen: 'QuestComplete'");
                kill(child, SIGTERM);
            });
        ASSERT_EQ(0, run.exit_code) << run.output;
        ASSERT_TRUE(completed) << run.log;
        const std::string generation = std::string("Loading stage '") + "scripts/level-generation/gloomkin-stub.nut";
        EXPECT_EQ("", run.MissingInOrder({"Window host: the quest starts.", generation, "GenerateAndEnter()",
                                          "Window host: the stage holds", "Window host: player 0 stands at",
                                          "Window host: the players use the exit.", generation, "GenerateAndEnter()",
                                          "base layout stages/biomes/dungeon/layouts/", "Window host: the stage holds",
                                          "Window host: the players use the exit.", "PushScreen: 'QuestComplete'"}))
            << run.log;
        EXPECT_EQ(0, run.Count("Window host: the stage holds 0 pasted")) << run.log;
        for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]"}) {
            EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
        }
        const std::vector<std::string> levels = GeneratedLevelLines(run.log);
        if (run_index == 0) {
            first_levels = levels;
        } else {
            EXPECT_EQ(first_levels, levels);
        }
    }
    EXPECT_GE(first_levels.size(), 4u);
}

// The story event from the main menu shows the story; a second one while the story is shown (the
// screens loaded, no main menu in the stack) does nothing.
TEST(QuestRunTest, TheStoryEventShowsTheStoryFromTheMainMenuOnly) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareContent(directory);
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory,
                                    {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", kWindow,
                                     "--story-event", "2"},
                                    kChildEnvironment, [&](pid_t child) {
                                        // A hundred updates past the second event, so a second push would show.
                                        if (WaitForLogText(directory, "PushScreen: 'StoryBegin'")) {
                                            WaitForLogText(directory,
                                                           "Window host: the program runs on after the story events.");
                                        }
                                        kill(child, SIGTERM);
                                    });
    ASSERT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ("", run.MissingInOrder({"Window host: a story event.", "PushScreen: 'StoryBegin'",
                                      "Window host: a story event."}))
        << run.log;
    EXPECT_EQ(1, run.Count("PushScreen: 'StoryBegin'")) << run.log;
    EXPECT_EQ(0, run.Count("Loading stage")) << run.log;
    for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

TEST(QuestRunTest, TheTripToTheHubLoadsTheHubStage) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    PrepareContent(directory);
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory,
                                    {"--frames", "100000", "--dt", "0.02", "--timeout", "60", "--size", kWindow,
                                     "--return-to-hub"},
                                    kChildEnvironment, [&](pid_t child) {
                                        WaitForLogText(directory, "PushScreen: 'Stage'");
                                        kill(child, SIGTERM);
                                    });
    ASSERT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ("", run.MissingInOrder({"Window host: the players go to the hub.",
                                      "Loading stage 'stages/handmade/hub.xml'...", "PushScreen: 'Stage'"}))
        << run.log;
    for (const char* problem : {"[ERROR]", "[WARNING]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, run.CountProblems(problem)) << problem << "\n" << run.log;
    }
}

}  // namespace
