// What the stage editor lays over and under its stage view, and the game camera's editor side,
// in the real program (the editor bench, headless, in a child process): on a stage whose map
// image lies in "stages/textures", the editor shows that picture where the stage has no ground,
// and cells painted with rubble (ground the ground model leaves out) carry the rubble's editor
// mark; back in the game neither shows. During a flight over the running game (ALT+F), C offers
// the game camera's modes, and choosing "Static" keeps the view where the flight left it.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kMarksStage[] = "stages/editor-marks.xml";

// A 16 x 16 stage: grass on its columns 0 to 8, rubble on columns 9 and 10 of rows 6 to 9, no
// ground east of that; the players' marker in the grass, in the middle of the stage.
std::string MarksStageText() {
    std::string cells;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 11; x++) {
            const bool rubble = x >= 9 && y >= 6 && y <= 9;
            if (x >= 9 && !rubble) continue;
            cells += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"" +
                     (rubble ? "rubble" : "grass") + "\" />\n";
        }
    }
    return std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
                       " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
                       " <node id=\"ambient_light\" r=\"0.80\" g=\"0.80\" b=\"0.80\" />\n"
                       " <node id=\"name\" value=\"Editor marks run\" />\n"
                       " <node id=\"next_puid\" value=\"2\" />\n <node id=\"key_values\" />\n</array>\n"
                       "<array id=\"CELLS\">\n") +
           cells +
           "</array>\n<array id=\"LIGHT\">\n</array>\n<array id=\"MARKER\">\n"
           " <node id=\"player_marker_0\" puid=\"1\" x=\"480.000\" y=\"480.000\" />\n</array>\n"
           "<array id=\"ACTOR\">\n</array>\n<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
           "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";
}

// Stage points: the middle of a grass cell, of a rubble cell and of a cell without ground.
const std::string kGrass = "390,480,0";
const std::string kRubble = "570,480,0";
const std::string kBare = "750,480,0";

struct Pixels {
    bool read = false;
    float r = 0, g = 0, b = 0;
};

Pixels PixelsAt(const ChildRun& run, const std::string& label, const std::string& point) {
    Pixels pixels;
    long count = 0;
    float spread = 0;
    pixels.read = sscanf(Item(run, label, "pixels " + point).c_str(), "%ld mean %f,%f,%f spread %f", &count, &pixels.r,
                         &pixels.g, &pixels.b, &spread) == 5 &&
                  count > 0;
    return pixels;
}

float Distance(const Point& a, const Point& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::vector<std::string> LookAt(const std::string& label) {
    std::vector<std::string> lines;
    for (const std::string& point : {kGrass, kRubble, kBare}) {
        lines.push_back("pixels-at " + label + " " + point + " 3");
        lines.push_back("wait 2");
    }
    return lines;
}

class StageEditorMapMarksRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(StageEditorMapMarksRunTest, TheEditorShowsTheMapImageAndGroundMarksAndAFlightOffersTheCameraModes) {
    std::vector<std::string> script = GameUp();
    // The view over the ground points, from above the rubble.
    Add(&script, EnterEditor());
    Add(&script, {"focus-request pos=570,480,-900", "wait 12", "move 630,10", "wait 4"});
    Add(&script, LookAt("editor"));
    Add(&script, LeaveEditor());
    Add(&script, {"wait 10"});
    Add(&script, LookAt("game"));
    // The flight: a moment forward, then C; the popup's "Static" keeps the view there once the
    // flight ends.
    Add(&script, {"log before_flight", "keys Left Alt+F", "wait-top EditorFlyMode", "wait 4", "key-down W", "wait 12",
                  "key-up W", "wait 2", "log flown", "keys C", "wait-top PopupMessage", "wait 4",
                  "comps popup Title Button_0 Button_1", "click-comp Button_1", "wait-top EditorFlyMode", "wait 2",
                  "keys Escape", "wait-top Stage", "wait 30", "log static"});
    RunOptions options;
    options.stage = kMarksStage;
    options.files = {
        {kMarksStage, MarksStageText()},
        {"stages/textures/editor-marks.jpg", ReadFile(BuildDirectory() / "res/stages/textures/editor-run-map.jpg")}};
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    // The editor: the orange map image where no ground lies, the grass green, the rubble (drawn
    // with the grass picture) tinted by its orange mark.
    const Pixels grass = PixelsAt(run, "editor", kGrass);
    const Pixels rubble = PixelsAt(run, "editor", kRubble);
    const Pixels bare = PixelsAt(run, "editor", kBare);
    ASSERT_TRUE(grass.read && rubble.read && bare.read) << Item(run, "editor", "pixels " + kBare);
    EXPECT_GT(bare.r, 150.0f) << "the map image's orange";
    EXPECT_GT(bare.r, bare.b + 100.0f);
    EXPECT_GT(rubble.r, grass.r + 25.0f) << "the rubble's mark";
    EXPECT_GT(rubble.r - rubble.b, grass.r - grass.b + 25.0f);
    // The game: the bare cells are the cleared black, the rubble shows its grass picture
    // without the mark.
    const Pixels game_rubble = PixelsAt(run, "game", kRubble);
    const Pixels game_bare = PixelsAt(run, "game", kBare);
    ASSERT_TRUE(game_rubble.read && game_bare.read) << Item(run, "game", "pixels " + kBare);
    EXPECT_LT(game_bare.r, 40.0f);
    EXPECT_LT(game_rubble.r, game_rubble.g) << "green, not orange";
    EXPECT_GT(rubble.r - rubble.b, game_rubble.r - game_rubble.b + 60.0f);

    // The flight moved the view; the popup offered the camera's modes; "Static" kept the view
    // where the flight left it while the game ran on.
    const Point before = Camera(run, "before_flight");
    const Point flown = Camera(run, "flown");
    const Point kept = Camera(run, "static");
    ASSERT_TRUE(before.read && flown.read && kept.read);
    EXPECT_GT(Distance(before, flown), 50.0f);
    EXPECT_EQ("Camera Mode", ReadComp(run, "popup", "Title").text);
    EXPECT_EQ("Default Game Cam", ReadComp(run, "popup", "Button_0").text);
    EXPECT_EQ("Static", ReadComp(run, "popup", "Button_1").text);
    EXPECT_LT(Distance(flown, kept), 1.0f);
}

}  // namespace
