// The fly mode and the engine settings screen in the real program, started headless in a child
// process and driven through SDL's own event queue: the editor's W flies the stage camera and
// ESCAPE hands it back where the flight ended, the message fades, O opens the engine settings
// over the flight, whose filter list is rearranged and saved to the file; over the game alone the
// flight flies as well and ESCAPE gives the game back.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kFly[] = "EditorFlyMode";
constexpr char kSettings[] = "EngineSettings";

class StageEditorFlySettingsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float target_x = 0.0f, target_y = 0.0f, target_z = 0.0f;
};

// The camera line of a "log" read-back.
Point Camera(const ChildRun& run, const std::string& label) {
    Point p;
    const std::string text = Item(run, label, "camera");
    EXPECT_EQ(6,
              sscanf(text.c_str(), "%f,%f,%f target %f,%f,%f", &p.x, &p.y, &p.z, &p.target_x, &p.target_y, &p.target_z))
        << label << ": " << text;
    return p;
}

float Distance(const Point& a, const Point& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// W held in flight for a moment: the camera flies forward.
std::vector<std::string> FlyForward() { return {"key-down W", "wait 6", "key-up W", "wait 2"}; }

TEST_F(StageEditorFlySettingsRunTest, TheFlightIsHandedBackAndTheSettingsArrangeAndSaveTheFilters) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"log before"});
    Add(&script, Keys("W"));
    Add(&script, {"wait-top " + std::string(kFly), "comps entered MessageText"});
    Add(&script, FlyForward());
    Add(&script, {"log flown"});
    // O: the engine settings over the flight.
    Add(&script, Keys("O"));
    Add(&script, {"wait-top " + std::string(kSettings), "comps settings BOOLEAN_show_fps ScreenFilters"});
    // Bloom (line 1) up to the top and switched off, PlayerDamage (the last line) removed, Pixelated
    // added before the selected first line and an unknown name ignored; the first line cannot go up.
    Add(&script, {"click-comp ScreenFilters 1",
                  "wait 2",
                  "click-comp MoveUpScreenFilter",
                  "wait 2",
                  "click-comp MoveUpScreenFilter",
                  "wait 2",
                  "click-comp ToggleScreenFilter",
                  "wait 2",
                  "click-comp ScreenFilters 8",
                  "wait 2",
                  "click-comp MoveDownScreenFilter",
                  "wait 2",
                  "click-comp RemoveScreenFilter",
                  "wait 2",
                  "click-comp ScreenFilters 0",
                  "wait 2",
                  "message EngineSettings AddScreenFilter Pixelated",
                  "message EngineSettings AddScreenFilter Nothing",
                  "wait 2",
                  "click-comp SaveScreenFilters",
                  "wait 2",
                  "comps arranged ScreenFilters"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top " + std::string(kFly), "wait 2"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top StageEditor", "wait 4", "log after"});
    // Over the game alone.
    Add(&script, LeaveEditor());
    Add(&script, {"log game_before", "push " + std::string(kFly), "wait-top " + std::string(kFly), "wait 2"});
    Add(&script, FlyForward());
    Add(&script, {"log game_flown"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top Stage", "wait 2", "log game_after"});

    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, FullWindowRun());
    show_log.log = run.log;

    // The flight moved the camera; leaving over the editor keeps it there and the editor's camera
    // goes on from that point.
    const Point before = Camera(run, "before"), flown = Camera(run, "flown"), after = Camera(run, "after");
    EXPECT_GT(Distance(before, flown), 50.0f);
    EXPECT_LT(Distance(flown, after), 0.5f);
    EXPECT_NEAR(after.target_x, after.x, 0.5f);
    EXPECT_NEAR(after.target_y, after.y, 0.5f);
    EXPECT_NEAR(after.target_z, after.z, 0.5f);
    EXPECT_EQ("StageEditor", Item(run, "after", "top"));
    EXPECT_EQ(0u, Item(run, "entered", "comp MessageText").find("shown=1")) << "the message shows on entering";

    // Over the game alone the flight flies too, and ESCAPE gives the game back.
    EXPECT_GT(Distance(Camera(run, "game_before"), Camera(run, "game_flown")), 30.0f);
    EXPECT_EQ("Stage", Item(run, "game_after", "top"));

    // The list as arranged, and the file written from it.
    const std::vector<std::string> lines = Items(run, "arranged", "line ScreenFilters");
    EXPECT_EQ(lines, (std::vector<std::string>{"Pixelated", "Bloom", "ColorGrading", "FXAA", "Blur",
                                               "ChromaticAberration", "RadialBlur", "Noise", "Vignette"}))
        << run.log;
    const std::string saved = ReadFile(directory.Res() / "screen-filters.xml");
    // Bloom starts switched off by its setting, so the toggle turned it on; PlayerDamage is gone,
    // Pixelated first with its construction defaults; each filter keeps its parameters.
    const char* const expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n\t<array id=\"DEFAULT\">\n"
        "\t\t<node filter=\"Pixelated\" enabled=\"1\" />\n"
        "\t\t<node filter=\"Bloom\" enabled=\"1\" />\n"
        "\t\t<node filter=\"ColorGrading\" enabled=\"0\" key.FLOAT.t=\"0\""
        " key.BITMAP.lut_1=\"post-processing/color-grading/reference.png\""
        " key.BITMAP.lut_2=\"post-processing/color-grading/reference.png\" />\n"
        "\t\t<node filter=\"FXAA\" enabled=\"0\" />\n"
        "\t\t<node filter=\"Blur\"\n\t\t enabled=\"0\"\n\t\t key.FLOAT.alpha=\"1\"\n\t\t "
        "key.BOOLEAN.edge_blur=\"true\"\n"
        "\t\t key.FLOAT.edge_blur_range_top=\"0.2\"\n\t\t key.FLOAT.edge_blur_range_bottom=\"0.2\"\n\t\t/>\n\n"
        "\t\t<node filter=\"ChromaticAberration\" enabled=\"0\" key.FLOAT2.pixel_offset=\"2,0\" key.FLOAT.alpha=\"1\""
        " key.STRING.blend_mode=\"REPLACE\" />\n"
        "\t\t<node filter=\"RadialBlur\" enabled=\"0\" key.FLOAT.strength=\"0.075\" key.FLOAT.brightness=\"1\" />\n"
        "\t\t<node filter=\"Noise\" enabled=\"0\" key.BITMAP.bm=\"post-processing/noise-colored.png\""
        " key.COLOR.color=\"1,1,1,0.3\" key.FLOAT.scale=\"1.25\" />\n"
        "\t\t<node filter=\"Vignette\" enabled=\"1\" key.BITMAP.bm=\"post-processing/vignette.png\""
        " key.COLOR.color=\"1,1,1,0.3\" />\n"
        "\t</array>\n</root>\n";
    EXPECT_EQ(expected, saved);
    EXPECT_EQ(1, run.Count("Saved to file 'res://screen-filters.xml'...")) << run.log;
    EXPECT_FALSE(fs::exists(directory.Res() / "data-src" / "screen-filters.xml"));
}

}  // namespace
