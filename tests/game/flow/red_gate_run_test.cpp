// The red gate in the real program (the window host): a corridor closed by the red gate, the
// player starting just before it and walking on against it with USE held. Without the red key
// the gate stands solid and the player stops at it; with the key (lying where the player starts,
// so that it is on the key ring at once) the held USE unlocks it, the portcullis rises and the
// player walks through to the corridor's far end.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/corridor_stage.h"
#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

constexpr float kGateX = 300.0f;

// The corridor with the red gate across it at x 300, the player's start at x 190 (within the
// gate's reach) and, when asked, the red key there.
std::string CorridorStage(bool with_key) {
    const std::string key =
        with_key ? " <node id=\"red_key\" puid=\"5\" type=\"actors/keys/key-red.xml\" x=\"190\" y=\"150\" />\n" : "";
    return corridor_stage::CorridorStage(
        "Red gate", " <node id=\"red_gate\" puid=\"3\" type=\"actors/interactive/gate-catacomb-locked-red.xml\" "
                    "x=\"300\" y=\"150\" />\n" + key);
}

// Where the first player stands (x) at the last of the stage shots, after USE and the key that
// walks towards the gate (+x) have been held five seconds; below zero when the log has no shot.
float WalkAgainstTheGate(bool with_key, ChildRun* run) {
    RunDirectory directory;
    if (!directory.Valid()) {
        ADD_FAILURE() << "no run directory";
        return -1.0f;
    }
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "stages" / "red-gate-corridor.xml", CorridorStage(with_key));
    const fs::path base = directory.Res().parent_path();
    const std::string stage = "stages/red-gate-corridor.xml";
    // A small window: only where the player stands is read, and the software renderer's time
    // grows with the pixels drawn.
    const std::vector<std::string> arguments = {"--frames",
                                                "100000",
                                                "--timeout",
                                                "240",
                                                "--dt",
                                                "0.02",
                                                "--size",
                                                "160x90",
                                                "--tutorials-done",
                                                "--start-quest",
                                                stage + "," + stage,
                                                "--stage-keys",
                                                "E+D",
                                                "--hold-stage-keys",
                                                "250",
                                                "--stage-screenshots",
                                                (base / "down.png").string() + "," + (base / "held.png").string()};
    const std::string last_shot = "Window host: wrote the stage shot '" + (base / "held.png").string() + "'.";
    *run = RunProgram(GLOOMKIN_WINDOW_HOST, directory, arguments, kChildEnvironment,
                      [&](pid_t child) {
                          WaitForLogText(directory, last_shot);
                          kill(child, SIGTERM);
                      },
                      280);
    const std::string marker = "Window host: at the stage shot player 0 stands at ";
    const size_t at = run->log.rfind(marker);
    if (at == std::string::npos || run->log.find(last_shot) == std::string::npos) return -1.0f;
    float x = -1.0f, y = -1.0f;
    if (sscanf(run->log.c_str() + at + marker.size(), "%f, %f", &x, &y) != 2) return -1.0f;
    return x;
}

struct GateCase {
    const char* name;
    bool with_key;
    bool passes;
};

TEST(RedGateRunTest, TheGateBarsThePlayerUntilTheRedKeyUnlocksIt) {
    const GateCase cases[] = {
        {"without the red key", false, false},
        {"with the red key", true, true},
    };
    for (const GateCase& row : cases) {
        SCOPED_TRACE(row.name);
        ChildRun run;
        const float x = WalkAgainstTheGate(row.with_key, &run);
        ASSERT_GE(x, 0.0f) << run.log;
        if (row.passes) {
            // Through the gate and on to the corridor's far wall.
            EXPECT_GT(x, kGateX + 200.0f) << run.log;
        } else {
            // Held before the gate by its bars (10 thick) and the player's own 16.
            EXPECT_LT(x, kGateX) << run.log;
            EXPECT_GT(x, kGateX - 60.0f) << "the player walked up to the gate";
        }
    }
}

}  // namespace
