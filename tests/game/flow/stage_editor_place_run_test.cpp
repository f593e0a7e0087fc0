// Selecting, moving, transforming and placing stage objects as a user does it in the stage
// editor: the real program, started headless in a child process on the runs' hand-made stage,
// driven by pointer presses, drags and releases, held keys and the wheel through SDL's own
// event queue. The host reads back the selection, every object's transform (stage position,
// angles, scale and the window point it shows at), the undo position and the palette's item
// buttons and the object it places.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

constexpr float kPi = 3.14159265358979f;

// The stage's objects by puid.
constexpr unsigned kLampA = 1, kLampB = 2, kCrate = 6;

class StageEditorPlaceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// A side-panel tab shown (the panel slides for a moment first).
// The Exit tab is reached through another tab.
std::vector<std::string> ShowTab(const std::string& tab) {
    if (tab == "Exit") {
        return {"wait-until settled 14", "unless-tab ObjectList", "click-comp Tab_ObjectList", "wait-until settled 14",
                "click-comp Tab_Exit", "wait-until settled 14"};
    }
    // Selecting an object brings the Inspect tab forward; a tab already shown is not clicked.
    return {"wait-until settled 14", "unless-tab " + tab, "click-comp Tab_" + tab, "wait-until settled 14"};
}

struct Transform {
    bool read = false;
    float x = 0.0f, y = 0.0f, z = 0.0f, angle_x = 0.0f, angle_y = 0.0f, angle_z = 0.0f, scale = 0.0f;
    int screen_x = 0, screen_y = 0;
};

// The transform read back for the object of that puid.
Transform ReadTransform(const ChildRun& run, const std::string& label, unsigned puid) {
    for (const std::string& text : Items(run, label, "transform")) {
        Transform transform;
        unsigned read_puid = 0;
        if (sscanf(text.c_str(), "%u %f,%f,%f angles %f,%f,%f scale %f screen %d,%d", &read_puid, &transform.x,
                   &transform.y, &transform.z, &transform.angle_x, &transform.angle_y, &transform.angle_z,
                   &transform.scale, &transform.screen_x, &transform.screen_y) == 10 &&
            read_puid == puid) {
            transform.read = true;
            return transform;
        }
    }
    return Transform();
}

int SelectionMode(const ChildRun& run, const std::string& label) {
    int mode = -1;
    return sscanf(Item(run, label, "selection").c_str(), "mode=%d", &mode) == 1 ? mode : -1;
}

std::vector<std::string> Selected(const ChildRun& run, const std::string& label) {
    return SelectedIds(ReadObjects(run, label));
}

using Ids = std::vector<std::string>;

// Whether v is a whole multiple of the step (within the read-back's rounding).
bool MultipleOf(float v, float step) { return std::fabs(v / step - std::round(v / step)) < 1e-3f; }

// The editor up on the run's stage, and the objects' start read back under "start".
std::vector<std::string> EditorUp() {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    // The wheel draws the camera back until the whole stage shows.
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12", "log start"});
    return script;
}

// A left click on the object with nothing held; the pointer stays there.
std::vector<std::string> ClickObject(const std::string& id) { return {"click-object " + id, "wait 4"}; }
std::vector<std::string> ShiftClickObject(const std::string& id) {
    return {"key-down Left Shift", "wait 2", "click-object " + id, "wait 3", "key-up Left Shift", "wait 3"};
}
// A left press and release at the ground point, which ends a transform mode.
std::vector<std::string> ClickGround(const std::string& point) {
    return {"press-ground " + point, "wait 3", "release", "wait 4"};
}

// ---- Selection. ----

// A click selects only the clicked object; Shift-click adds an unselected one and removes a
// selected one without moving anything; a click without dragging among several selected keeps
// only the clicked one; the right button clears the selection, and in the middle of a grab ends
// it where the drag left the object.
TEST_F(StageEditorPlaceRunTest, ClicksShiftClicksAndTheRightButtonSelect) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ClickObject("lamp_a"));
    Add(&script, {"log one", "comps one NumSelectedObjects StageObject_type"});
    Add(&script, ShiftClickObject("lamp_b"));
    Add(&script, ShiftClickObject("door"));
    Add(&script, {"log three", "comps three NumSelectedObjects"});
    Add(&script, ClickObject("lamp_b"));
    Add(&script, {"log only_b", "comps only_b NumSelectedObjects"});
    Add(&script, ShiftClickObject("lamp_a"));
    Add(&script, ShiftClickObject("lamp_b"));
    Add(&script, {"log shift_removed", "comps shift_removed NumSelectedObjects"});
    Add(&script, {"click-object crate right", "wait 4", "log right", "comps right NumSelectedObjects"});
    // A grab of the crate, ended by the right button: the crate stays where the drag left it.
    Add(&script, {"press-object crate", "wait 2", "move-ground 260,760", "wait 3", "log grabbing"});
    Add(&script, {"press-ground 260,760 right", "wait 3", "release right", "wait 2", "log right_in_grab"});
    Add(&script, {"move-ground 400,400", "wait 3", "release", "wait 3", "log after_grab"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    EXPECT_EQ(Ids{}, Selected(run, "start"));
    EXPECT_EQ(Ids{"lamp_a"}, Selected(run, "one"));
    EXPECT_EQ((Ids{"lamp_a", "lamp_b", "door"}), Selected(run, "three"));
    EXPECT_EQ(Ids{"lamp_b"}, Selected(run, "only_b"));
    EXPECT_EQ(Ids{"lamp_a"}, Selected(run, "shift_removed"));
    // The inspector's count of the selected objects is the selection's after every click; a
    // clicked lamp is counted while the inspector shows it.
    EXPECT_EQ("LIGHT", ReadComp(run, "one", "StageObject_type").text);
    const std::pair<const char*, const char*> counts[] = {
        {"one", "1"}, {"three", "3"}, {"only_b", "1"}, {"shift_removed", "1"}, {"right", "0"}};
    for (const auto& count : counts) {
        EXPECT_EQ(count.second, ReadComp(run, count.first, "NumSelectedObjects").text) << count.first;
    }
    // No click moved anything.
    for (unsigned puid : {kLampA, kLampB}) {
        const Transform before = ReadTransform(run, "start", puid), after = ReadTransform(run, "shift_removed", puid);
        ASSERT_TRUE(before.read && after.read) << puid;
        EXPECT_FLOAT_EQ(before.x, after.x) << puid;
        EXPECT_FLOAT_EQ(before.y, after.y) << puid;
        EXPECT_FLOAT_EQ(before.z, after.z) << puid;
    }
    EXPECT_EQ(Ids{}, Selected(run, "right"));
    EXPECT_EQ(Ids{"crate"}, Selected(run, "grabbing"));
    EXPECT_EQ(7, SelectionMode(run, "grabbing"));
    const Transform grabbed = ReadTransform(run, "grabbing", kCrate);
    EXPECT_NEAR(260.0f, grabbed.x, 3.0f);
    EXPECT_NEAR(760.0f, grabbed.y, 3.0f);
    // The transform keys take a press of any button in a grab first: it ends the grab.
    EXPECT_EQ(0, SelectionMode(run, "right_in_grab"));
    const Transform after = ReadTransform(run, "after_grab", kCrate);
    EXPECT_FLOAT_EQ(grabbed.x, after.x);
    EXPECT_FLOAT_EQ(grabbed.y, after.y);
}

// A press on empty ground draws a rectangle that selects what it covers on every move and
// replaces the selection; with Shift it adds to it.
TEST_F(StageEditorPlaceRunTest, RectanglesSelectWhatTheyCoverAndAddWithShift) {
    std::vector<std::string> script = EditorUp();
    Add(&script, {"press-ground 150,150", "wait 2", "move-ground 400,250", "wait 2", "move-ground 650,350",
                  "wait 3", "log drawing", "release", "wait 3", "log rectangle"});
    Add(&script, ClickObject("crate"));
    Add(&script, {"log crate"});
    Add(&script, {"key-down Left Shift", "wait 2", "press-ground 150,150", "wait 2", "move-ground 650,350", "wait 3",
                  "release", "wait 3", "key-up Left Shift", "wait 2", "log added"});
    Add(&script, {"press-ground 150,150", "wait 2", "move-ground 650,350", "wait 2", "move-ground 350,350", "wait 3",
                  "release", "wait 3", "log replaced"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    EXPECT_EQ(1, SelectionMode(run, "drawing"));
    EXPECT_EQ((Ids{"lamp_a", "lamp_b"}), Selected(run, "drawing"));
    EXPECT_EQ(0, SelectionMode(run, "rectangle"));
    EXPECT_EQ((Ids{"lamp_a", "lamp_b"}), Selected(run, "rectangle"));
    EXPECT_EQ(Ids{"crate"}, Selected(run, "crate"));
    EXPECT_EQ((Ids{"lamp_a", "lamp_b", "crate"}), Selected(run, "added"));
    // The rectangle shrank back over lamp_a alone while it was drawn.
    EXPECT_EQ(Ids{"lamp_a"}, Selected(run, "replaced"));
    // Nothing moved.
    const Transform before = ReadTransform(run, "start", kCrate), after = ReadTransform(run, "replaced", kCrate);
    EXPECT_FLOAT_EQ(before.x, after.x);
    EXPECT_FLOAT_EQ(before.y, after.y);
}

// ---- Transform modes. ----

// S scales by the pointer's distance from the pivot over its distance when the mode began:
// never below 0.1, cut down to steps of 0.1 with CONTROL; the click that ends the mode makes it
// one undo step; SPACE puts the scale back to 1 and ends the mode.
TEST_F(StageEditorPlaceRunTest, ScaleNeverReachesZeroStepsWithControlAndIsOneUndoStep) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ClickObject("crate"));
    Add(&script, {"move-ground 260,700", "wait 3", "log before"});
    Add(&script, Keys("S"));
    Add(&script, {"log scaling"});
    Add(&script, {"move-ground 200,700", "wait 3", "log at_pivot"});
    Add(&script, {"move-ground 320,700", "wait 3", "log double"});
    Add(&script, {"key-down Left Ctrl", "wait 2", "move-ground 287,700", "wait 3", "log stepped", "key-up Left Ctrl",
                  "wait 3", "log released"});
    Add(&script, ClickGround("287,700"));
    Add(&script, {"log ended"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"move-ground 260,700", "wait 3", "log undone"});
    Add(&script, Keys("S"));
    Add(&script, {"move-ground 320,700", "wait 3", "key-down Space", "wait 3", "key-up Space", "wait 3",
                  "log space"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    EXPECT_EQ(Ids{"crate"}, Selected(run, "before"));
    EXPECT_EQ(5, SelectionMode(run, "scaling"));
    EXPECT_NEAR(0.1f, ReadTransform(run, "at_pivot", kCrate).scale, 1e-3f);
    EXPECT_NEAR(2.0f, ReadTransform(run, "double", kCrate).scale, 0.06f);
    const float stepped = ReadTransform(run, "stepped", kCrate).scale;
    EXPECT_TRUE(MultipleOf(stepped, 0.1f)) << stepped;
    EXPECT_NEAR(1.4f, stepped, 1e-3f);
    // The ending click: one undo step, the scale kept; undone, back to 1.
    const EditorState before = ReadEditor(run, "before"), ended = ReadEditor(run, "ended");
    EXPECT_EQ(0, SelectionMode(run, "ended"));
    EXPECT_EQ(before.undo_count + 1, ended.undo_count);
    // Without CONTROL the factor is no longer cut down; the click keeps what it had.
    EXPECT_NEAR(ReadTransform(run, "released", kCrate).scale, ReadTransform(run, "ended", kCrate).scale, 1e-4f);
    EXPECT_NEAR(1.0f, ReadTransform(run, "undone", kCrate).scale, 1e-4f);
    EXPECT_EQ(before.undo_count + 1, ReadEditor(run, "undone").undo_count);
    EXPECT_EQ(ended.undo_index - 1, ReadEditor(run, "undone").undo_index);
    EXPECT_NEAR(1.0f, ReadTransform(run, "space", kCrate).scale, 1e-4f);
    EXPECT_EQ(0, SelectionMode(run, "space"));
}

// R turns by the pointer's angle about the pivot, in 45-degree steps with CONTROL; X turns
// about x starting from the angle about x (the heading does not leak into the tilt); SPACE
// zeroes the angles and ends the mode, and so does ESCAPE end it.
TEST_F(StageEditorPlaceRunTest, RotationTurnsWithThePointerInFortyFiveDegreeSteps) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ClickObject("crate"));
    Add(&script, {"move-ground 260,700", "wait 3"});
    Add(&script, Keys("R"));
    Add(&script, {"log rotating", "move-ground 200,760", "wait 3", "log quarter"});
    Add(&script, {"key-down Left Ctrl", "wait 2", "move-ground 238.6,746", "wait 3", "log stepped", "key-up Left Ctrl",
                  "wait 3", "log released"});
    Add(&script, ClickGround("238.6,746"));
    Add(&script, {"log ended"});
    // About x, from the heading left by the first turn: a quarter turn of the pointer.
    Add(&script, {"move-ground 260,700", "wait 3"});
    Add(&script, Keys("R"));
    Add(&script, Keys("X"));
    Add(&script, {"log about_x", "move-ground 200,760", "wait 3", "log tilted"});
    Add(&script, {"key-down Space", "wait 3", "key-up Space", "wait 3", "log space"});
    // ESCAPE ends a mode as well.
    Add(&script, Keys("R"));
    Add(&script, {"log again"});
    Add(&script, Keys("Escape"));
    Add(&script, {"log escaped"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    EXPECT_EQ(4, SelectionMode(run, "rotating"));
    EXPECT_NEAR(kPi / 2, ReadTransform(run, "quarter", kCrate).angle_z, 0.03f);
    EXPECT_NEAR(kPi / 4, ReadTransform(run, "stepped", kCrate).angle_z, 1e-3f);
    EXPECT_EQ(0, SelectionMode(run, "ended"));
    // Without CONTROL the turn is no longer stepped; the click keeps what it had.
    const float ended_angle = ReadTransform(run, "ended", kCrate).angle_z;
    EXPECT_NEAR(ReadTransform(run, "released", kCrate).angle_z, ended_angle, 1e-4f);
    EXPECT_EQ(2, SelectionMode(run, "about_x"));
    const Transform tilted = ReadTransform(run, "tilted", kCrate);
    EXPECT_NEAR(kPi / 2, tilted.angle_x, 0.03f);
    EXPECT_NEAR(ended_angle, tilted.angle_z, 1e-4f);
    const Transform space = ReadTransform(run, "space", kCrate);
    EXPECT_NEAR(0.0f, space.angle_x, 1e-4f);
    EXPECT_NEAR(0.0f, space.angle_y, 1e-4f);
    EXPECT_NEAR(0.0f, space.angle_z, 1e-4f);
    EXPECT_EQ(0, SelectionMode(run, "space"));
    EXPECT_EQ(4, SelectionMode(run, "again"));
    EXPECT_EQ(0, SelectionMode(run, "escaped"));
}

// D lifts by the pointer's travel, snapped to 60 with CONTROL and to 30 with CONTROL and SHIFT;
// a grab with A held puts the object back onto the ground and goes on from there.
TEST_F(StageEditorPlaceRunTest, HeightSnapsBySixtyOrThirtyAndAPutsOntoTheGround) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ClickObject("crate"));
    Add(&script, {"move-ground 200,700", "wait 3"});
    Add(&script, Keys("D"));
    Add(&script, {"log lifting", "key-down Left Ctrl", "wait 2", "move-ground 200,720", "wait 3", "log sixty"});
    Add(&script, {"key-down Left Shift", "wait 2", "move-ground 200,717.5", "wait 3", "log thirty"});
    // The ending click while both keys are still held keeps the snapped height.
    Add(&script, ClickGround("200,717.5"));
    Add(&script, {"log lifted", "key-up Left Shift", "wait 2", "key-up Left Ctrl", "wait 2"});
    Add(&script, {"press-object crate", "wait 2", "key-down A", "wait 2", "move-ground 260,700", "wait 3",
                  "log grounded", "move-ground 300,700", "wait 3", "key-up A", "wait 2", "release", "wait 3",
                  "log dragged_on"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    EXPECT_EQ(6, SelectionMode(run, "lifting"));
    const float sixty = ReadTransform(run, "sixty", kCrate).z, thirty = ReadTransform(run, "thirty", kCrate).z;
    EXPECT_TRUE(MultipleOf(sixty, 60.0f) && std::fabs(sixty) >= 60.0f) << sixty;
    EXPECT_TRUE(MultipleOf(thirty, 30.0f) && !MultipleOf(thirty, 60.0f)) << thirty;
    EXPECT_EQ(0, SelectionMode(run, "lifted"));
    EXPECT_FLOAT_EQ(thirty, ReadTransform(run, "lifted", kCrate).z);
    // On the ground at once; the drag then goes on from there, with the pointer.
    const Transform start = ReadTransform(run, "start", kCrate), grounded = ReadTransform(run, "grounded", kCrate);
    const Transform dragged_on = ReadTransform(run, "dragged_on", kCrate);
    EXPECT_NEAR(start.z, grounded.z, 1e-3f);
    EXPECT_NEAR(start.z, dragged_on.z, 1e-3f);
    EXPECT_NEAR(grounded.x + 40.0f, dragged_on.x, 3.0f);
}

// G grabs the selection; X and Y keep it on one axis, Z lifts it by twice the pointer's travel
// down the screen; the ending click is one undo step, which puts it back.
TEST_F(StageEditorPlaceRunTest, GrabFollowsThePointerAlongEachAxis) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ClickObject("crate"));
    Add(&script, {"move-object crate", "wait 3", "log before"});
    Add(&script, Keys("G"));
    Add(&script, {"log grab"});
    Add(&script, Keys("X"));
    Add(&script, {"move-ground 300,740", "wait 3", "log along_x"});
    Add(&script, Keys("Y"));
    Add(&script, {"move-ground 240,780", "wait 3", "log along_y"});
    Add(&script, Keys("Z"));
    Add(&script, {"log along_z_start", "move-ground 240,800", "wait 3", "log along_z"});
    Add(&script, ClickGround("240,800"));
    Add(&script, {"log ended"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const Transform before = ReadTransform(run, "before", kCrate);
    ASSERT_TRUE(before.read);
    EXPECT_EQ(7, SelectionMode(run, "grab"));
    const Transform along_x = ReadTransform(run, "along_x", kCrate);
    EXPECT_EQ(8, SelectionMode(run, "along_x"));
    EXPECT_NEAR(before.x + 100.0f, along_x.x, 3.0f);
    EXPECT_FLOAT_EQ(before.y, along_x.y);
    const Transform along_y = ReadTransform(run, "along_y", kCrate);
    EXPECT_EQ(9, SelectionMode(run, "along_y"));
    EXPECT_FLOAT_EQ(along_x.x, along_y.x);
    EXPECT_NE(before.y, along_y.y);
    const Transform z_start = ReadTransform(run, "along_z_start", kCrate), along_z = ReadTransform(run, "along_z", kCrate);
    EXPECT_EQ(10, SelectionMode(run, "along_z"));
    EXPECT_FLOAT_EQ(z_start.x, along_z.x);
    EXPECT_FLOAT_EQ(z_start.y, along_z.y);
    int pointer_start = 0, pointer_end = 0, ignored = 0;
    ASSERT_EQ(2, sscanf(Item(run, "along_z_start", "pointer").c_str(), "%d,%d", &ignored, &pointer_start));
    ASSERT_EQ(2, sscanf(Item(run, "along_z", "pointer").c_str(), "%d,%d", &ignored, &pointer_end));
    EXPECT_NE(pointer_start, pointer_end);
    EXPECT_NEAR(z_start.z + 2.0f * static_cast<float>(pointer_end - pointer_start), along_z.z, 1e-2f);
    // One undo step, which puts the crate back.
    EXPECT_EQ(0, SelectionMode(run, "ended"));
    EXPECT_EQ(ReadEditor(run, "before").undo_count + 1, ReadEditor(run, "ended").undo_count);
    const Transform undone = ReadTransform(run, "undone", kCrate);
    EXPECT_FLOAT_EQ(before.x, undone.x);
    EXPECT_FLOAT_EQ(before.y, undone.y);
    EXPECT_FLOAT_EQ(before.z, undone.z);
}

// A drag snaps x and y to 60 while CONTROL is held, to 30 with SHIFT too, and to 60 while the
// side panel's snap-to-grid setting is on.
TEST_F(StageEditorPlaceRunTest, GrabSnapsToTheGridByControlOrTheSetting) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ClickObject("crate"));
    Add(&script, {"press-object crate", "wait 2", "key-down Left Ctrl", "wait 2", "move-ground 243,757", "wait 3",
                  "log sixty", "key-down Left Shift", "wait 2", "move-ground 283,769", "wait 3", "log thirty",
                  "release", "wait 3", "key-up Left Shift", "wait 2", "key-up Left Ctrl", "wait 2"});
    Add(&script, {"press-object crate", "wait 2", "move-ground 333,611", "wait 3", "release", "wait 3", "log free"});
    Add(&script, ShowTab("Exit"));
    Add(&script, {"click-comp Setting_SnapToGrid", "wait 4"});
    Add(&script, {"press-object crate", "wait 2", "move-ground 391,523", "wait 3", "release", "wait 3",
                  "log setting"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const Transform sixty = ReadTransform(run, "sixty", kCrate), thirty = ReadTransform(run, "thirty", kCrate);
    EXPECT_TRUE(MultipleOf(sixty.x, 60.0f) && MultipleOf(sixty.y, 60.0f)) << sixty.x << "," << sixty.y;
    EXPECT_NEAR(243.0f, sixty.x, 31.0f);
    EXPECT_NEAR(757.0f, sixty.y, 31.0f);
    EXPECT_TRUE(MultipleOf(thirty.x, 30.0f) && MultipleOf(thirty.y, 30.0f)) << thirty.x << "," << thirty.y;
    EXPECT_FALSE(MultipleOf(thirty.x, 60.0f) && MultipleOf(thirty.y, 60.0f)) << thirty.x << "," << thirty.y;
    const Transform free = ReadTransform(run, "free", kCrate);
    EXPECT_FALSE(MultipleOf(free.x, 30.0f) && MultipleOf(free.y, 30.0f)) << free.x << "," << free.y;
    const Transform setting = ReadTransform(run, "setting", kCrate);
    EXPECT_TRUE(MultipleOf(setting.x, 60.0f) && MultipleOf(setting.y, 60.0f)) << setting.x << "," << setting.y;
    EXPECT_NEAR(free.x + 58.0f, setting.x, 31.0f);
}

// ---- Placing from the actor palette. ----

// A press on an item button records an undo step and drags a new actor, hidden while the
// pointer is over the panel and following it in the view; released over the view it is
// selected, and one undo takes it away; released over the panel it is deleted.
TEST_F(StageEditorPlaceRunTest, PlacingFromThePaletteDragsSelectsAndUndoes) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ShowTab("AddStageObjects"));
    Add(&script, {"log palette", "press-comp ObjectPalette_0", "wait 3", "log pressed"});
    Add(&script, {"move-ground 480,250", "wait 4", "log dragged", "release", "wait 4", "log dropped",
                  "comps dropped StageObjectProperties StageObjectMultiple StageObject_type NumSelectedObjects"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 3", "log undone"});
    Add(&script, {"press-comp ObjectPalette_0", "wait 3", "move-ground 480,250", "wait 4", "move-comp ObjectPalette_2",
                  "wait 4", "log back_over_panel", "release", "wait 4", "log cancelled"});
    // With SHIFT held at the press the new actor gets a random angle; without, angle 0.
    Add(&script, {"key-down Left Shift", "wait 2", "press-comp ObjectPalette_0", "wait 3", "key-up Left Shift", "wait 2",
                  "move-ground 480,250", "wait 4", "release", "wait 4", "log turned"});
    // The Inspect tab shows the last dropped actor's fields.
    Add(&script, ShowTab("Inspect"));
    Add(&script, {"log inspect", "comps inspect StageObjectProperties StageObjectMultiple StageObject_type"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const int objects = ReadStage(run, "palette").objects;
    const EditorState palette = ReadEditor(run, "palette");
    EXPECT_EQ("AddStageObjects", palette.tab);
    EXPECT_EQ("0 shown", Item(run, "palette", "palette button").substr(0, 7));
    // The press records the state before the placing (already the top state, which is not
    // stored twice); a new selected object in grab mode, hidden over the panel.
    const EditorState pressed = ReadEditor(run, "pressed");
    EXPECT_EQ(palette.undo_count, pressed.undo_count);
    EXPECT_EQ(objects + 1, ReadStage(run, "pressed").objects);
    EXPECT_EQ(1, pressed.selected);
    EXPECT_EQ(7, SelectionMode(run, "pressed"));
    const std::string pressed_palette = Item(run, "pressed", "palette");
    EXPECT_NE(std::string::npos, pressed_palette.find("selected=0 placed=yes")) << pressed_palette;
    EXPECT_NE(std::string::npos, pressed_palette.find(" invisible ")) << pressed_palette;
    // In the view it shows, under the pointer.
    const std::string dragged = Item(run, "dragged", "palette");
    EXPECT_NE(std::string::npos, dragged.find(" visible ")) << dragged;
    int placed_x = 0, placed_y = 0, pointer_x = 0, pointer_y = 0;
    ASSERT_EQ(2, sscanf(dragged.substr(dragged.find("screen ")).c_str(), "screen %d,%d", &placed_x, &placed_y))
        << dragged;
    ASSERT_EQ(2, sscanf(Item(run, "dragged", "pointer").c_str(), "%d,%d", &pointer_x, &pointer_y));
    EXPECT_NEAR(pointer_x, placed_x, 3);
    EXPECT_NEAR(pointer_y, placed_y, 3);
    // Released over the view: placed and selected, one new undo step; one undo takes it away.
    const EditorState dropped = ReadEditor(run, "dropped");
    EXPECT_EQ(palette.undo_count + 1, dropped.undo_count);
    EXPECT_EQ(objects + 1, ReadStage(run, "dropped").objects);
    EXPECT_EQ(1, dropped.selected);
    EXPECT_EQ(0, SelectionMode(run, "dropped"));
    // The inspector holds the dropped actor's fields at once, not the "select one object" text
    // (its tab stays the palette's for the next placement).
    EXPECT_TRUE(ReadComp(run, "dropped", "StageObjectProperties").own);
    EXPECT_FALSE(ReadComp(run, "dropped", "StageObjectMultiple").own);
    EXPECT_EQ("ACTOR", ReadComp(run, "dropped", "StageObject_type").text);
    EXPECT_EQ("1", ReadComp(run, "dropped", "NumSelectedObjects").text);
    EXPECT_EQ("Inspect", ReadEditor(run, "inspect").tab);
    EXPECT_TRUE(ReadComp(run, "inspect", "StageObjectProperties").shown);
    EXPECT_FALSE(ReadComp(run, "inspect", "StageObjectMultiple").shown);
    EXPECT_EQ("ACTOR", ReadComp(run, "inspect", "StageObject_type").text);
    EXPECT_EQ(objects, ReadStage(run, "undone").objects);
    EXPECT_EQ(StageIds(ReadObjects(run, "palette")), StageIds(ReadObjects(run, "undone")));
    // Released over the panel: deleted.
    EXPECT_NE(std::string::npos, Item(run, "back_over_panel", "palette").find(" invisible ")) << run.log;
    EXPECT_EQ(objects, ReadStage(run, "cancelled").objects);
    EXPECT_EQ(0, ReadEditor(run, "cancelled").selected);
    // The angles of the two placed actors: 0 without SHIFT, a random one with it.
    for (const char* label : {"dropped", "turned"}) {
        SCOPED_TRACE(label);
        unsigned placed_puid = 0;
        for (const ObjectLine& object : ReadObjects(run, label)) {
            if (object.selected) placed_puid = object.puid;
        }
        ASSERT_NE(0u, placed_puid);
        const float angle = ReadTransform(run, label, placed_puid).angle_z;
        if (std::string(label) == "dropped") EXPECT_EQ(0.0f, angle);
        else EXPECT_NE(0.0f, angle);
    }
}

// An actor dragged from the palette onto a stage point and dropped there.
std::vector<std::string> DropFirstItemAt(const std::string& point) {
    return {"press-comp ObjectPalette_0", "wait 3", "move-ground " + point, "wait 4", "release", "wait 20"};
}

// A barrel placed where no cell of the stage has a ground tile (as beyond a generated level's
// rooms) is lit as the same barrel standing on a tile is: dropped from the palette by the red
// lamp it draws in about the colours it draws in once a tile is painted under it, nowhere near
// black. The inspector shows it as soon as it is dropped.
TEST_F(StageEditorPlaceRunTest, APlacedActorIsLitWithOrWithoutAGroundTileUnderIt) {
    const std::string point = "400,500";
    std::vector<std::string> script = EditorUp();
    Add(&script, ShowTab("AddStageObjects"));
    Add(&script, {"click-comp ObjectPaletteFilter", "wait 2", "type destroyables/barrel", "wait 6"});
    Add(&script, DropFirstItemAt(point));
    Add(&script, {"pixels-at tileless " + point + ",-20 2", "wait 3", "log tileless",
                  "comps tileless StageObjectProperties StageObjectMultiple StageObject_type"});
    Add(&script, ShowTab("Ground"));
    Add(&script, {"click-comp GroundTilePalette_1", "wait 3", "press-ground " + point, "wait 2", "release", "wait 20"});
    Add(&script, {"pixels-at tiled " + point + ",-20 2", "wait 3", "log tiled"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    struct Colour {
        float r = -1, g = -1, b = -1, spread = -1;
    };
    auto read = [&](const std::string& label) {
        Colour c;
        long count = 0;
        const std::string text = Item(run, label, "pixels " + point + ",-20");
        EXPECT_EQ(5, sscanf(text.c_str(), "%ld mean %f,%f,%f spread %f", &count, &c.r, &c.g, &c.b, &c.spread))
            << label << ": " << text;
        EXPECT_GT(count, 0) << label;
        return c;
    };
    const Colour tileless = read("tileless"), tiled = read("tiled");
    // The barrel is the one new actor, selected under the pointer.
    const std::vector<ObjectLine> objects = ReadObjects(run, "tileless");
    EXPECT_EQ(1, std::count_if(objects.begin(), objects.end(), [](const ObjectLine& o) { return o.selected; }));
    EXPECT_EQ(ReadStage(run, "start").objects + 1, ReadStage(run, "tileless").objects);
    EXPECT_GT(tiled.r + tiled.g + tiled.b, 60.0f) << "the barrel on its tile is lit";
    EXPECT_GT(tileless.r + tileless.g + tileless.b, 60.0f) << "the barrel without a tile under it is not black";
    EXPECT_NEAR(tiled.r, tileless.r, 25.0f);
    EXPECT_NEAR(tiled.g, tileless.g, 25.0f);
    EXPECT_NEAR(tiled.b, tileless.b, 25.0f);
    EXPECT_TRUE(ReadComp(run, "tileless", "StageObjectProperties").own);
    EXPECT_FALSE(ReadComp(run, "tileless", "StageObjectMultiple").own);
    EXPECT_EQ("ACTOR", ReadComp(run, "tileless", "StageObject_type").text);
}

// The page buttons wrap both ways: previous from the first page shows the last, next from the
// last shows the first.
TEST_F(StageEditorPlaceRunTest, PalettePagesWrapBothWays) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ShowTab("AddStageObjects"));
    Add(&script, {"log first"});
    Add(&script, {"click-comp ObjectPalette_PagePrev", "wait 4", "log last"});
    Add(&script, {"click-comp ObjectPalette_PageNext", "wait 4", "log wrapped"});
    // The editor keeps the page keys for itself: they do not turn the palette's pages.
    Add(&script, {"move-comp ObjectPalette_0", "wait 2"});
    Add(&script, Keys("PageDown"));
    Add(&script, {"log key_next"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    int page = 0, pages = 0;
    ASSERT_EQ(2, sscanf(Item(run, "first", "palette page").c_str(), "%d/%d", &page, &pages));
    EXPECT_EQ(1, page);
    EXPECT_GE(pages, 1);
    const std::string last = std::to_string(pages) + "/" + std::to_string(pages);
    EXPECT_EQ(last, Item(run, "last", "palette page"));
    EXPECT_EQ("1/" + std::to_string(pages), Item(run, "wrapped", "palette page"));
    EXPECT_EQ("1/" + std::to_string(pages), Item(run, "key_next", "palette page"));
}

// What the item buttons draw, read back from the frame: a button shows its item, one past the
// page's items stays faint, and the picture of an item being dragged over the panel leaves its
// button to follow the pointer.
TEST_F(StageEditorPlaceRunTest, ItemButtonsShowTheirItemsEmptyOnesStayFaint) {
    std::vector<std::string> script = EditorUp();
    Add(&script, ShowTab("AddStageObjects"));
    Add(&script, {"pixels filled ObjectPalette_0", "wait 3", "pixels neighbour ObjectPalette_1", "wait 3"});
    // Dragged over the panel, the button's picture follows the pointer and leaves the button.
    Add(&script, {"press-comp ObjectPalette_0", "wait 3", "log pressed", "move-comp ObjectPalette_2", "wait 4",
                  "pixels dragging ObjectPalette_0", "wait 3", "release", "wait 4", "pixels dropped ObjectPalette_0",
                  "wait 3"});
    Add(&script, {"click-comp ObjectPalette_PagePrev", "wait 4", "pixels empty ObjectPalette_7", "wait 3"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, FullWindowRun());
    show_log.log = run.log;

    struct Pixels {
        float r = -1, g = -1, b = -1, spread = -1;
    };
    auto read = [&](const char* label, const char* name) {
        Pixels p;
        long count = 0;
        const std::string text = Item(run, label, std::string("pixels ") + name);
        EXPECT_EQ(5, sscanf(text.c_str(), "%ld mean %f,%f,%f spread %f", &count, &p.r, &p.g, &p.b, &p.spread))
            << label << ": " << text;
        EXPECT_GT(count, 0) << label;
        return p;
    };
    const Pixels filled = read("filled", "ObjectPalette_0"), neighbour = read("neighbour", "ObjectPalette_1");
    const Pixels empty = read("empty", "ObjectPalette_7"), dragging = read("dragging", "ObjectPalette_0");
    const Pixels dropped = read("dropped", "ObjectPalette_0");
    auto difference = [](const Pixels& a, const Pixels& b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.spread - b.spread);
    };
    // Items show a picture over their grey; an empty button is a flat faint square.
    EXPECT_GT(filled.spread, 10.0f);
    EXPECT_GT(neighbour.spread, 10.0f);
    EXPECT_LT(empty.spread, 1.0f);
    EXPECT_GT(difference(filled, empty), 10.0f);
    EXPECT_GT(difference(filled, dragging), 10.0f);
    // Released over the panel the placement is cancelled and the button shows its item again.
    EXPECT_LT(difference(filled, dropped), 3.0f);
}

}  // namespace
