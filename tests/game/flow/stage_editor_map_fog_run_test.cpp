// The stage map and fog screens over the stage editor: the real program, started headless in a
// child process on the run's 16 x 16 stage (given a map image in "stages/textures"), driven
// through SDL's own event queue. M opens the map, which shows the stage's picture over its black
// field; a click on it, the wheel and typed coordinates move the stage camera. The fog screen
// shows the stage's fog, "Cancel" puts it back, "OK" keeps the edit as one undo step.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr char kMap[] = "StageEditorMap";
constexpr char kFog[] = "StageEditorFog";

class StageEditorMapFogRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

struct Pixels {
    bool read = false;
    float r = 0, g = 0, b = 0, spread = 0;
};

Pixels MeanPixels(const ChildRun& run, const std::string& label, const std::string& name) {
    Pixels pixels;
    long count = 0;
    pixels.read = sscanf(Item(run, label, "pixels " + name).c_str(), "%ld mean %f,%f,%f spread %f", &count, &pixels.r,
                         &pixels.g, &pixels.b, &pixels.spread) == 5 &&
                  count > 0;
    return pixels;
}

TEST_F(StageEditorMapFogRunTest, TheMapJumpsTheCameraAndTheFogIsEditedWithATrueCancel) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2"});
    // The map: its picture, then a click in its middle, a wheel notch and three typed positions.
    Add(&script, Keys("M"));
    Add(&script, {"wait-top " + std::string(kMap), "wait 10", "log map_up", "pixels map_up Map"});
    Add(&script, {"click-comp Map", "wait 4", "log clicked"});
    Add(&script, {"wheel 1", "wait 4", "log wheeled"});
    for (const char* label : {"typed_both", "typed_x", "typed_comma"}) {
        Add(&script, Keys("G"));
        Add(&script, {"wait 4", std::string("log ") + label});
    }
    Add(&script, Keys("M"));
    Add(&script, {"wait-top StageEditor", "wait 4", "log map_left"});
    // The fog: switched on and cancelled, then switched on and kept.
    Add(&script,
        {"push " + std::string(kFog), "wait-top " + std::string(kFog), "wait 4",
         "comps fog_up Fog_is_enabled HexCode Fog_range_start Fog_range_end", "click-comp Fog_is_enabled", "wait 4",
         "comps fog_on Fog_is_enabled", "click-comp Cancel", "wait-top StageEditor", "wait 4", "log cancelled"});
    Add(&script, {"push " + std::string(kFog), "wait-top " + std::string(kFog), "wait 4",
                  "comps fog_again Fog_is_enabled", "click-comp Fog_is_enabled", "wait 4", "click-comp OK",
                  "wait-top StageEditor", "wait 4", "log kept", "push " + std::string(kFog),
                  "wait-top " + std::string(kFog), "wait 4", "comps fog_kept Fog_is_enabled HexCode"});
    RunOptions options;
    options.answers = {"100 200", "300", "250,"};
    options.files = {
        {"stages/textures/editor-run.jpg", ReadFile(BuildDirectory() / "res/stages/textures/editor-run-map.jpg")}};
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    // The picture: the stage's orange map image at 0.75 of its colour and 0.85 alpha over the
    // black field, which hides the stage behind it; the lines over it change little.
    EXPECT_EQ(kMap, Item(run, "map_up", "top"));
    const Pixels map = MeanPixels(run, "map_up", "Map");
    ASSERT_TRUE(map.read) << Item(run, "map_up", "pixels Map");
    EXPECT_NEAR(map.r, 0.6375f * 226.0f, 10.0f);
    EXPECT_NEAR(map.g, 0.6375f * 136.0f, 10.0f);
    EXPECT_NEAR(map.b, 0.6375f * 40.0f, 10.0f);

    // Entering takes the camera's height, at least 1400; the click on the middle of the map puts
    // the camera over the middle of the stage at that height above its flat ground.
    const Point entered = Camera(run, "map_up");
    ASSERT_TRUE(entered.read);
    const float height = std::fmax(1400.0f, -entered.z);
    const Point clicked = Camera(run, "clicked");
    ASSERT_TRUE(clicked.read);
    EXPECT_NEAR(clicked.x, 480.0f, 4.0f);
    EXPECT_NEAR(clicked.y, 480.0f, 4.0f);
    EXPECT_NEAR(clicked.z, -height, 1.0f);
    // One notch: a tenth of the height, up or down as the wheel turned; the camera stays over
    // the same point.
    const Point wheeled = Camera(run, "wheeled");
    ASSERT_TRUE(wheeled.read);
    EXPECT_NEAR(std::fabs(-wheeled.z - height), height * 0.1f, 1.0f);
    EXPECT_NEAR(wheeled.x, clicked.x, 0.5f);
    EXPECT_NEAR(wheeled.y, clicked.y, 0.5f);
    // "100 200"; "300" keeps y; "250," reads an empty y as 0.
    const Point both = Camera(run, "typed_both");
    const Point x_only = Camera(run, "typed_x");
    const Point comma = Camera(run, "typed_comma");
    ASSERT_TRUE(both.read && x_only.read && comma.read);
    EXPECT_FLOAT_EQ(both.x, 100.0f);
    EXPECT_FLOAT_EQ(both.y, 200.0f);
    EXPECT_FLOAT_EQ(x_only.x, 300.0f);
    EXPECT_FLOAT_EQ(x_only.y, 200.0f);
    EXPECT_FLOAT_EQ(comma.x, 250.0f);
    EXPECT_FLOAT_EQ(comma.y, 0.0f);
    EXPECT_EQ("StageEditor", Item(run, "map_left", "top"));

    // The stage has no fog: the screen shows it off; the click switches it on.
    EXPECT_EQ("0", Item(run, "fog_up", "check Fog_is_enabled"));
    EXPECT_EQ("1", Item(run, "fog_on", "check Fog_is_enabled"));
    // "Cancel" put the fog back: the next visit shows it off again.
    EXPECT_EQ("0", Item(run, "fog_again", "check Fog_is_enabled"));
    // "OK" kept it.
    EXPECT_EQ("1", Item(run, "fog_kept", "check Fog_is_enabled"));
    EXPECT_EQ(Item(run, "fog_up", "text HexCode"), Item(run, "fog_kept", "text HexCode"));
    // Each visit asks the editor for an undo step: after "Cancel" the stage is the one of the
    // last step, which the editor does not store twice; the kept fog is one step.
    const EditorState before = ReadEditor(run, "map_left");
    const EditorState cancelled = ReadEditor(run, "cancelled");
    const EditorState kept = ReadEditor(run, "kept");
    ASSERT_TRUE(before.read && cancelled.read && kept.read);
    EXPECT_EQ(before.undo_count, cancelled.undo_count);
    EXPECT_EQ(cancelled.undo_count + 1, kept.undo_count);
}

}  // namespace
