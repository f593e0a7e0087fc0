// Placing cameras and decals from the editor's palettes as a user does it: the real program,
// started headless in a child process on the runs' hand-made stage, its palettes chosen with
// their "Add_" buttons and their item buttons pressed and dragged into the view through SDL's
// own event queue. The host reads back every object's transform and kind-specific fields.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr float kTwoPi = 6.2831855f;

class StageEditorPalettesDecalsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The press that chooses a palette. The host's press check finds no point of the camera and decal
// palettes' "Add_" buttons (the third row of the tab; their middles are reported covered by the
// tab's group), while a click at those middles of the run's window reaches them: those clicks
// are made directly, and the palette read back after each placing shows which one was chosen.
std::vector<std::string> ChoosePalette(const std::string& palette) {
    if (palette == "CameraPalette") return {"click 1069,136", "wait 3"};
    if (palette == "DecalPalette") return {"click 1204,136", "wait 3"};
    return {"click-comp Add_" + palette, "wait 3"};
}

// A press on the palette's item button (with SHIFT held at the press when asked), a drag to the
// ground point, the read-back under the label while dragging, and the release there.
std::vector<std::string> PlaceFrom(const std::string& palette, int button, const std::string& point,
                                   const std::string& label, bool shift) {
    std::vector<std::string> steps = ChoosePalette(palette);
    if (shift) Add(&steps, {"key-down Left Shift", "wait 2"});
    Add(&steps, {"press-comp ObjectPalette_" + std::to_string(button), "wait 3"});
    if (shift) Add(&steps, {"key-up Left Shift", "wait 2"});
    Add(&steps, {"move-ground " + point, "wait 4", "log " + label, "release", "wait 4"});
    return steps;
}

// The puid of the object the palette was placing at the read-back; 0 for none.
unsigned PlacedPuid(const ChildRun& run, const std::string& label) {
    const std::string text = Item(run, label, "palette");
    const size_t at = text.find("placed=yes ");
    unsigned puid = 0;
    return at != std::string::npos && sscanf(text.c_str() + at, "placed=yes %u", &puid) == 1 ? puid : 0u;
}

// The angle about z of the object of that puid; -1 when it is not read back.
float AngleZ(const ChildRun& run, const std::string& label, unsigned puid) {
    for (const std::string& text : Items(run, label, "transform")) {
        unsigned read_puid = 0;
        float x, y, z, ax, ay, az;
        if (sscanf(text.c_str(), "%u %f,%f,%f angles %f,%f,%f", &read_puid, &x, &y, &z, &ax, &ay, &az) == 7 &&
            read_puid == puid) {
            return az;
        }
    }
    return -1.0f;
}

// The project's camera templates dropped into the stage keep their lens within its limits and
// their ids; decals are laid flat, at angle 0 with SHIFT held at the press and turned within a
// full turn without it; one undo takes the last placed decal away again.
TEST_F(StageEditorPalettesDecalsRunTest, CamerasAndDecalsArePlacedWithTheirSettings) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    Add(&script, {"wait-until settled 14", "click-comp Tab_AddStageObjects", "wait-until settled 14",
                  "details before"});
    Add(&script, PlaceFrom("CameraPalette", 0, "480,250", "closeup", false));
    Add(&script, PlaceFrom("CameraPalette", 2, "420,300", "fisheye", false));
    Add(&script, PlaceFrom("DecalPalette", 0, "360,300", "straight", true));
    Add(&script, PlaceFrom("DecalPalette", 1, "300,300", "turned", false));
    Add(&script, {"details placed", "log placed"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 3", "details undone", "log undone"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, FullWindowRun());
    show_log.log = run.log;

    // "Close-up": 45 degrees, planes 10 and 4000.
    const std::vector<std::string> closeup = DetailsWith(run, "placed", "closeup_camera: ");
    ASSERT_EQ(1u, closeup.size()) << run.log;
    EXPECT_NE(std::string::npos, closeup[0].find("fov=0.7854 near=10.000 far=4000.0")) << closeup[0];
    // "Fish-eye": 179 degrees kept at 170, far 2000000 at 1000000; its near plane 0 becomes 0.1,
    // which the projection then raises to its own floor of 1.
    const std::vector<std::string> fisheye = DetailsWith(run, "placed", "fisheye_camera: ");
    ASSERT_EQ(1u, fisheye.size()) << run.log;
    EXPECT_NE(std::string::npos, fisheye[0].find("fov=2.9671 near=1.000 far=1000000.0")) << fisheye[0];
    EXPECT_NE(std::string::npos, Item(run, "closeup", "palette").find("CameraPalette selected=0")) << run.log;
    EXPECT_NE(std::string::npos, Item(run, "fisheye", "palette").find("CameraPalette selected=2")) << run.log;

    const unsigned straight = PlacedPuid(run, "straight"), turned = PlacedPuid(run, "turned");
    ASSERT_NE(0u, straight) << run.log;
    ASSERT_NE(0u, turned) << run.log;
    EXPECT_NE(std::string::npos, Item(run, "straight", "palette").find("DecalPalette selected=0")) << run.log;
    EXPECT_NE(std::string::npos, Item(run, "turned", "palette").find("DecalPalette selected=1")) << run.log;
    EXPECT_EQ(0.0f, AngleZ(run, "placed", straight));
    const float angle = AngleZ(run, "placed", turned);
    EXPECT_GE(angle, 0.0f);
    EXPECT_LE(angle, kTwoPi);
    EXPECT_NE(0.0f, angle);  // rand() is 0 only by chance
    const std::vector<std::string> decal = DetailsWith(run, "placed", "puid=" + std::to_string(turned) + " ");
    ASSERT_EQ(1u, decal.size()) << run.log;
    EXPECT_NE(std::string::npos, decal[0].find("sort_layer=0")) << decal[0];
    // One undo takes the second decal away; the first and the cameras stay.
    EXPECT_EQ(ReadStage(run, "placed").objects - 1, ReadStage(run, "undone").objects);
    EXPECT_TRUE(DetailsWith(run, "undone", "puid=" + std::to_string(turned) + " ").empty());
    EXPECT_EQ(1u, DetailsWith(run, "undone", "puid=" + std::to_string(straight) + " ").size());
    EXPECT_EQ(1u, DetailsWith(run, "undone", "fisheye_camera: ").size());
}

}  // namespace
