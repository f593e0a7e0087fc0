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

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

constexpr float kGateX = 300.0f;

// A corridor 12 cells long (x) and 3 wide inside its walls, the red gate across it at x 300,
// the player's start at x 190 (within the gate's reach) and, when asked, the red key there.
std::string CorridorStage(bool with_key) {
    std::string cells, walls;
    int puid = 10;
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 12; x++) cells += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                                              "\" type=\"dungeon-flagstones\" />\n";
    }
    auto wall = [&](int x, int y) {
        walls += " <node puid=\"" + std::to_string(puid++) + "\" type=\"actors/walls/stone-wall.xml\" x=\"" +
                 std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" />\n";
    };
    for (int x = 0; x < 12; x++) {
        wall(30 + 60 * x, 30);
        wall(30 + 60 * x, 270);
    }
    for (int y : {90, 150, 210}) {
        wall(30, y);
        wall(690, y);
    }
    const std::string key =
        with_key ? " <node id=\"red_key\" puid=\"5\" type=\"actors/keys/key-red.xml\" x=\"190\" y=\"150\" />\n" : "";
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
           " <node id=\"cells_width\" value=\"12\" />\n <node id=\"cells_height\" value=\"5\" />\n"
           " <node id=\"ambient_light\" r=\"0.42\" g=\"0.38\" b=\"0.36\" />\n <node id=\"name\" value=\"Red gate\" />\n"
           " <node id=\"next_puid\" value=\"" +
           std::to_string(puid) +
           "\" />\n <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n" + cells +
           "</array>\n<array id=\"LIGHT\">\n <node id=\"lamp\" puid=\"4\" x=\"300\" y=\"150\" z=\"-120\" type=\"POINT\" "
           "radius=\"400\" color_r=\"1.0\" color_g=\"0.72\" color_b=\"0.45\" intensity=\"1.0\" />\n</array>\n"
           "<array id=\"MARKER\">\n <node id=\"player_marker_0\" puid=\"2\" x=\"190\" y=\"150\" />\n</array>\n"
           "<array id=\"ACTOR\">\n <node id=\"red_gate\" puid=\"3\" "
           "type=\"actors/interactive/gate-catacomb-locked-red.xml\" x=\"300\" y=\"150\" />\n" +
           key + walls + "</array>\n</root>\n";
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
    const std::vector<std::string> arguments = {"--frames",
                                                "100000",
                                                "--timeout",
                                                "240",
                                                "--dt",
                                                "0.02",
                                                "--size",
                                                "640x360",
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
