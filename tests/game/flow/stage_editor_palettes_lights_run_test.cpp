// Placing lights, sound sources and markers from the editor's templates as a user does it: the
// real program, started headless in a child process on the runs' hand-made stage, its palettes
// chosen with their "Add_" buttons and their item buttons pressed and dragged into the view
// through SDL's own event queue. The host reads back every object's kind-specific fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorPalettesLightsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// A press on the palette's item button (of the items the filter, when given, leaves), a drag to
// the ground point and the release there.
std::vector<std::string> PlaceFrom(const std::string& palette, int button, const std::string& point,
                                   const std::string& filter = "") {
    std::vector<std::string> steps = {"click-comp Add_" + palette, "wait 3"};
    if (!filter.empty()) Add(&steps, {"click-comp ObjectPaletteFilter", "wait 2", "type " + filter, "wait 10"});
    Add(&steps, {"press-comp ObjectPalette_" + std::to_string(button), "wait 3", "move-ground " + point, "wait 4",
                 "release", "wait 4"});
    return steps;
}

// The project's templates dropped into the stage: the light keeps its radius and intensity, the
// sound source its scape, the marker its type, collider, decoded scripts and no running script
// of the template; one undo takes the last placed object away again.
TEST_F(StageEditorPalettesLightsRunTest, TemplatesArePlacedWithTheirSettings) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    Add(&script, {"wait-until settled 14", "click-comp Tab_AddStageObjects", "wait-until settled 14",
                  "details before"});
    Add(&script, PlaceFrom("LightPalette", 2, "480,250"));
    Add(&script, {"log light"});
    // The scape picked by name: the palette lists every scape file, in name order.
    Add(&script, PlaceFrom("SoundSourcePalette", 0, "420,300", "dripping-cave"));
    Add(&script, PlaceFrom("MarkerPalette", 0, "360,300"));
    Add(&script, {"details placed", "log placed"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 3", "details undone"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    // The directional "Sunlight" template: radius 2000, intensity 0.8.
    EXPECT_TRUE(DetailsWith(run, "before", "radius=2000.00 intensity=0.80").empty());
    EXPECT_EQ(1u, DetailsWith(run, "placed", "radius=2000.00 intensity=0.80").size());
    EXPECT_NE(std::string::npos, Item(run, "light", "palette").find("LightPalette selected=2"));
    EXPECT_EQ(1u, DetailsWith(run, "placed", "sound_scape=sound-scapes/dripping-cave.xml").size());
    const std::vector<std::string> markers = DetailsWith(run, "placed", "marker_type='EXIT'");
    ASSERT_EQ(1u, markers.size());
    const std::string& marker = markers[0];
    EXPECT_EQ(0u, marker.find("exit_zone: ")) << marker;
    EXPECT_NE(std::string::npos, marker.find("collider=4 ")) << marker;
    EXPECT_NE(std::string::npos, marker.find("size=120.00,60.00,40.00")) << marker;
    // The script as the XML reader gives it, its backslash escapes resolved once.
    EXPECT_NE(std::string::npos, marker.find("if (marker > 0 && actor > 0) print(\"Exit reached")) << marker;
    // One undo takes the marker away; the light and the sound source stay.
    EXPECT_TRUE(DetailsWith(run, "undone", "marker_type='EXIT'").empty());
    EXPECT_EQ(1u, DetailsWith(run, "undone", "radius=2000.00 intensity=0.80").size());
}

}  // namespace
