// The stage editor's keyboard transform modes in-process on a real stage and screen manager:
// scale, rotate (each about its own axis) and height with their CONTROL and SHIFT steps, SPACE,
// a mode ended by a click as one undo step, and the press on a palette's item button that
// creates its object and grabs it. Keys are held through the engine's input filter.
#include "framework/editor/screen_stage_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/editor_palette.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/keyboard_shortcuts.h"
#include "framework/screens/screen_manager.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace stage_editor_transform_test {

using test_support::PressKey;
using test_support::ReleaseKey;

const int kShift = SHORTCUT_KEY_SHIFT;
const int kControl = SHORTCUT_KEY_CONTROL;
const int kSpace = 32;
const int kWidth = 800;
const int kHeight = 600;
const float kPi = 3.14159265358979f;

// A palette whose every item button sits at the pointer and makes a marker.
class MarkerPalette : public EditorPalette {
public:
    explicit MarkerPalette(Stage* target) : stage(target) {}
    const char* GetName() const override { return "TransformTestPalette"; }
    int GetItemIndexAt(float, float) const override { return 0; }
    void SetSelectedIndex(int index) override { selected = index; }
    int GetSelectedIndex() const override { return selected; }
    StageObject* CreateStageObject() override {
        placed = stage_editor_test::AddObject(*stage, SO_TYPE_MARKER, "placed", 100.0f, 100.0f);
        return placed;
    }
    void SetPlacedObject(StageObject* object) override { placed = object; }
    StageObject* GetPlacedObject() const override { return placed; }
    Stage* stage;
    StageObject* placed = nullptr;
    int selected = -1;
};

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

class StageEditorTransformTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] =
            PROLOG
            "<root><array id=\"COMPONENTS\">"
            "<node type=\"RECTANGLE\" name=\"Editor\" position.x=\"0.75\" position.y=\"0.5\" "
            "rectangle.width=\"200\" rectangle.height=\"300\"/>"
            "</array></root>";
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        ScreenManager& sm = manager();
        const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
        sm.CaptureUIProjectionFrom(projection.m, 800, 600);

        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
    }
    void TearDown() override {
        editor_->palettes.Clear();
        CloseEditor();
    }

    // A whole key stroke through the editor's event handling; whether the transform keys took
    // it (the editor's handling takes every key that reaches its end).
    bool Stroke(int key) {
        const dr_event_t event = PressKey({}, key);
        const int32_t mode = editor_->GetSelection().mode;
        editor_->HandleEvent(&event);
        const int32_t after = editor_->GetSelection().mode;
        editor_->GetSelection().mode = mode;
        const bool consumed = editor_->HandleTransformKeys(&event);
        editor_->GetSelection().mode = after;
        ReleaseKey({}, key);
        return consumed;
    }
    static void PointAt(float x, float y) {
        manager().pointers[0].position[0] = x;
        manager().pointers[0].position[1] = y;
    }
    // The pointer over the stage point at the pivot's height, offset from the pivot.
    void PointAtPivotOffset(float dx, float dy) {
        const vec3_t pivot = editor_->GetSelectionCentre();
        const vec3_t screen = stage_.ProjectStagePointToScreen(vec3_t{pivot.x + dx, pivot.y + dy, pivot.z});
        PointAt(screen.x, screen.y);
    }
    bool Pointer(int type) {
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(manager().pointers[0].position[0]);
        event.pointer.y = static_cast<int32_t>(manager().pointers[0].position[1]);
        event.pointer.button_key = 510;
        return editor_->HandleEvent(&event);
    }
    StageObject* Marker(const char* id, float x, float y) {
        StageObject* object = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, id, x, y);
        editor_->GetSelection().Add(object);
        return object;
    }
    // Holds the keys through one frame of the mode, then lets go.
    void Frame(std::initializer_list<int> held) {
        for (int key : held) test_support::FilterKey(DR_EVENT_KEY_DOWN, key);
        editor_->ApplyTransformMode(0.016f);
        for (int key : held) test_support::FilterKey(DR_EVENT_KEY_UP, key);
    }
    // A window point on the panel, found by the panel's own hit test.
    bool PointOnPanel() {
        UIComp* panel = editor_->GetComp("Editor");
        for (float y = 10; panel && y < kHeight; y += 20) {
            for (float x = 10; x < kWidth; x += 20) {
                if (panel->ContainsPoint(x, y)) return PointAt(x, y), true;
            }
        }
        return false;
    }

};

TEST_F(StageEditorTransformTest, KeysStartNothingWithoutASelection) {
    PointAt(100, 100);
    for (int key : {'S', 'R', 'D', 'G'}) {
        EXPECT_FALSE(Stroke(key)) << static_cast<char>(key);
        EXPECT_EQ(editor_->GetSelection().mode, 0) << static_cast<char>(key);
    }
}

TEST_F(StageEditorTransformTest, ScaleFollowsThePointerNeverReachesZeroAndStepsByATenthWithControl) {
    struct Case {
        float to;
        std::initializer_list<int> held;
        float scale;
    } const cases[] = {
        {237.0f, {}, 2.37f},
        {237.0f, {kControl}, 2.3f},
        {0.0f, {}, 0.1f},  // the pointer at the pivot
        {100.0f, {kSpace}, 1.0f},
    };
    for (const Case& c : cases) {
        editor_->BeginTransform(0);
        editor_->GetSelection().Clear();
        StageObject* object = Marker("m", 480, 480);
        PointAtPivotOffset(100.0f, 0.0f);
        ASSERT_TRUE(Stroke('S'));
        ASSERT_EQ(editor_->GetSelection().mode, 5);
        PointAtPivotOffset(c.to, 0.0f);
        Frame(c.held);
        EXPECT_NEAR(object->transform.scale, c.scale, 0.02f) << c.to;
        EXPECT_GT(object->transform.scale, 0.0f);
        if (c.held.size() && *c.held.begin() == kSpace) {
            EXPECT_EQ(editor_->GetSelection().mode, 0);
        }
    }
}

TEST_F(StageEditorTransformTest, RotateTurnsAboutThePivotInFortyFiveDegreeStepsWithControl) {
    struct Case {
        float to_x, to_y;
        std::initializer_list<int> held;
        float angle;
    } const cases[] = {
        {0.0f, 100.0f, {}, kPi / 2.0f},
        {100.0f, 70.0f, {}, std::atan2(70.0f, 100.0f)},
        {100.0f, 70.0f, {kControl}, kPi / 4.0f},   // 35 degrees -> 45
        {100.0f, 30.0f, {kControl}, 0.0f},         // 17 degrees -> 0
    };
    for (const Case& c : cases) {
        editor_->BeginTransform(0);
        editor_->GetSelection().Clear();
        StageObject* object = Marker("m", 480, 480);
        PointAtPivotOffset(100.0f, 0.0f);
        ASSERT_TRUE(Stroke('R'));
        ASSERT_EQ(editor_->GetSelection().mode, 4);
        PointAtPivotOffset(c.to_x, c.to_y);
        Frame(c.held);
        EXPECT_NEAR(object->transform.angles[2], c.angle, 0.02f) << c.to_x << "," << c.to_y;
    }
}

TEST_F(StageEditorTransformTest, RotateAboutXOrYStartsFromThatAxisAngleNotTheHeading) {
    for (int axis_key : {'X', 'Y'}) {
        editor_->BeginTransform(0);
        editor_->GetSelection().Clear();
        StageObject* object = Marker("m", 480, 480);
        const int axis = axis_key == 'X' ? 0 : 1;
        object->transform.angles[2] = 1.0f;       // the heading
        object->transform.angles[axis] = 0.25f;   // the tilt
        PointAtPivotOffset(100.0f, 0.0f);
        ASSERT_TRUE(Stroke('R'));
        ASSERT_TRUE(Stroke(axis_key));
        ASSERT_EQ(editor_->GetSelection().mode, 2 + axis);
        PointAtPivotOffset(0.0f, 100.0f);
        Frame({});
        EXPECT_NEAR(object->transform.angles[axis], 0.25f + kPi / 2.0f, 0.02f) << static_cast<char>(axis_key);
        EXPECT_NEAR(object->transform.angles[2], 1.0f, 1e-5f) << "the heading stays";
        // SPACE zeroes all three angles and ends the mode.
        Frame({kSpace});
        EXPECT_EQ(object->transform.angles[0], 0.0f);
        EXPECT_EQ(object->transform.angles[1], 0.0f);
        EXPECT_EQ(object->transform.angles[2], 0.0f);
        EXPECT_EQ(editor_->GetSelection().mode, 0);
    }
}

TEST_F(StageEditorTransformTest, HeightMovesEveryObjectToOneHeightSnappingBySixtyOrThirty) {
    struct Case {
        std::initializer_list<int> held;
        float grid;
    } const cases[] = {{{}, 0.0f}, {{kControl}, 60.0f}, {{kControl, kShift}, 30.0f}};
    for (const Case& c : cases) {
        editor_->BeginTransform(0);
        editor_->GetSelection().Clear();
        StageObject* low = Marker("low", 400, 480);
        StageObject* high = Marker("high", 560, 480);
        stage_.SetStageObjectPosition(high, vec3_t{560.0f, 480.0f, 40.0f});
        PointAtPivotOffset(0.0f, 0.0f);
        ASSERT_TRUE(Stroke('D'));
        ASSERT_EQ(editor_->GetSelection().mode, 6);
        PointAtPivotOffset(0.0f, 13.0f);
        Frame(c.held);
        const float z = low->transform.position[2];
        EXPECT_EQ(high->transform.position[2], z);
        EXPECT_NE(z, 0.0f);
        if (c.grid > 0.0f) {
            EXPECT_NEAR(std::fmod(std::fabs(z), c.grid), 0.0f, 1e-3f) << z;
        } else {
            EXPECT_NEAR(z, 13.0f * 5.0f, 2.0f);
        }
        EXPECT_EQ(low->transform.position[0], 400.0f);
    }
}

TEST_F(StageEditorTransformTest, AModeEndedByAClickIsOneUndoStep) {
    StageObject* object = Marker("m", 480, 480);
    editor_->PushUndo();
    const int before = Undo().GetCount();
    PointAtPivotOffset(100.0f, 0.0f);
    ASSERT_TRUE(Stroke('S'));
    PointAtPivotOffset(200.0f, 0.0f);
    Frame({});
    EXPECT_NEAR(object->transform.scale, 2.0f, 0.02f);
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_DOWN));
    EXPECT_EQ(editor_->GetSelection().mode, 0);
    EXPECT_EQ(Undo().GetCount(), before) << "the press records nothing";
    Pointer(DR_EVENT_POINTER_UP);
    EXPECT_EQ(Undo().GetCount(), before + 1);
    // Keys other than the mode's own are taken while a mode runs; S and R end it.
    ASSERT_TRUE(Stroke('R'));
    EXPECT_TRUE(Stroke('Q'));
    EXPECT_EQ(editor_->GetSelection().mode, 4);
    EXPECT_TRUE(Stroke('S'));
    EXPECT_EQ(editor_->GetSelection().mode, 0);
}

// Each undo takes back one change, the latest first, also one that no step recorded; the
// restored object is selected again.
TEST_F(StageEditorTransformTest, AnUndoTakesBackTheLastChangeOnlyAndKeepsTheSelection) {
    StageObject* object = stage_editor_test::AddSavedMarker(stage_, "m", 480, 480);
    ASSERT_NE(object, nullptr);
    if (object->puid == 0) object->puid = stage_.puid_manager.NewPUID(PUID_RANGE_PERMANENT);
    const uint32_t puid = object->puid;
    editor_->GetSelection().Add(object);
    editor_->PushUndo();
    PointAtPivotOffset(100.0f, 0.0f);
    ASSERT_TRUE(Stroke('S'));
    PointAtPivotOffset(200.0f, 0.0f);
    Frame({});
    Pointer(DR_EVENT_POINTER_DOWN);
    Pointer(DR_EVENT_POINTER_UP);  // the scale, recorded by the release
    ASSERT_NEAR(object->transform.scale, 2.0f, 0.02f);
    stage_.SetStageObjectPosition(object, vec3_t{300.0f, 200.0f, 0.0f});  // a change no step recorded

    editor_->Undo();
    StageObject* restored = stage_.GetStageObjectByPUID(puid);
    ASSERT_NE(restored, nullptr);
    EXPECT_NEAR(restored->transform.position[0], 480.0f, 0.01f) << "the unrecorded move is undone";
    EXPECT_NEAR(restored->transform.scale, 2.0f, 0.02f) << "the scale before it stays";
    ASSERT_EQ(editor_->GetSelection().Count(), 1);
    EXPECT_EQ(editor_->GetSelection().Get(0), restored);

    editor_->Undo();
    restored = stage_.GetStageObjectByPUID(puid);
    ASSERT_NE(restored, nullptr);
    EXPECT_NEAR(restored->transform.scale, 1.0f, 0.01f);
    EXPECT_EQ(editor_->GetSelection().Get(0), restored);
    editor_->Redo();
    restored = stage_.GetStageObjectByPUID(puid);
    ASSERT_NE(restored, nullptr);
    EXPECT_NEAR(restored->transform.scale, 2.0f, 0.02f);
    EXPECT_EQ(editor_->GetSelection().Get(0), restored);
}

TEST_F(StageEditorTransformTest, EitherButtonEndsARotateOrScaleKeepingWhatWasDoneButTheRightOneLeavesAGrabToTheSelection) {
    StageObject* object = Marker("m", 480, 480);
    PointAtPivotOffset(100.0f, 0.0f);
    ASSERT_TRUE(Stroke('S'));
    PointAtPivotOffset(300.0f, 0.0f);
    Frame({});
    dr_event_t right;
    DR_InitEvent(&right, DR_EVENT_POINTER_DOWN);
    right.pointer.button_key = 511;
    EXPECT_TRUE(editor_->HandleTransformKeys(&right));
    EXPECT_EQ(editor_->GetSelection().mode, 0);
    EXPECT_NEAR(object->transform.scale, 3.0f, 0.03f);
    Stroke('G');
    ASSERT_EQ(editor_->GetSelection().mode, 7);
    EXPECT_FALSE(editor_->HandleTransformKeys(&right));
}

TEST_F(StageEditorTransformTest, GrabTakesAxisKeysWithoutConsumingThem) {
    Marker("m", 480, 480);
    PointAtPivotOffset(0.0f, 0.0f);
    EXPECT_FALSE(Stroke('G'));
    EXPECT_EQ(editor_->GetSelection().mode, 7);
    EXPECT_FALSE(Stroke('Y'));
    EXPECT_EQ(editor_->GetSelection().mode, 9);
    EXPECT_FALSE(Stroke('X'));
    EXPECT_EQ(editor_->GetSelection().mode, 8);
    EXPECT_FALSE(Stroke('Z'));
    EXPECT_EQ(editor_->GetSelection().mode, 10);
}

TEST_F(StageEditorTransformTest, MMovesEverySelectedObjectOntoTheGroundUnderThePointer) {
    StageObject* a = Marker("a", 100, 100);
    StageObject* b = Marker("b", 200, 150);
    PointAt(300, 250);
    const vec3_t ground = stage_.ProjectScreenPointToGroundPlane(300, 250);
    EXPECT_FALSE(Stroke('M'));
    EXPECT_EQ(editor_->GetSelection().mode, 0);
    for (StageObject* object : {a, b}) {
        EXPECT_NEAR(object->transform.position[0], ground.x, 0.01f);
        EXPECT_NEAR(object->transform.position[1], ground.y, 0.01f);
        EXPECT_EQ(object->transform.position[2], stage_.GetTerrainHeightAtPosition(ground, 10000.0f));
    }
}

TEST_F(StageEditorTransformTest, PressOnAPaletteItemCreatesAndGrabsItsObjectAndOneUndoRemovesIt) {
    MarkerPalette palette(&stage_);
    editor_->palettes.Add(&palette);
    editor_->current_tab = "AddStageObjects";
    editor_->current_palette = "TransformTestPalette";
    ASSERT_EQ(editor_->GetActivePalette(), &palette);
    editor_->PushUndo();
    ASSERT_TRUE(PointOnPanel());
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_DOWN));
    ASSERT_NE(palette.placed, nullptr);
    EXPECT_EQ(palette.selected, 0);
    EXPECT_FALSE(palette.placed->HasFlag(SO_FLAG_VISIBLE));
    EXPECT_EQ(editor_->GetSelection().Count(), 1);
    EXPECT_EQ(editor_->GetSelection().Get(0), palette.placed);
    EXPECT_EQ(editor_->GetSelection().mode, 7);
    EXPECT_EQ(editor_->GetSelection().grabbed.Get(), palette.placed);

    // Released over the view: it stays selected; one undo takes it away.
    PointAt(20, 20);
    Pointer(DR_EVENT_POINTER_UP);
    ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
    EXPECT_EQ(editor_->GetSelection().Count(), 1);
    editor_->Undo();
    EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 0);
}

// A release on the pressed tile is a click on it: the object stays, following the pointer; the
// next release over the panel deletes it.
TEST_F(StageEditorTransformTest, AReleaseOverThePanelDeletesThePlacedObject) {
    MarkerPalette palette(&stage_);
    editor_->palettes.Add(&palette);
    editor_->current_tab = "AddStageObjects";
    editor_->current_palette = "TransformTestPalette";
    ASSERT_TRUE(PointOnPanel());
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_DOWN));
    ASSERT_NE(palette.placed, nullptr);
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_UP));
    EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
    EXPECT_NE(palette.placed, nullptr);
    Pointer(DR_EVENT_POINTER_DOWN);
    Pointer(DR_EVENT_POINTER_UP);
    EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 0);
    EXPECT_EQ(palette.placed, nullptr);
}

// A single selected decal dragged with the left button sticks to the actor under the pointer:
// only once the pointer has held the decal itself, not with CONTROL unless it is carried
// already, and it lets go of the button's end.
TEST_F(StageEditorTransformTest, ADraggedDecalSticksToTheActorUnderThePointer) {
    settings_.SetBoolean(SETTING_editor_decals_stick_to_actors, true);
    StageObject* actor = stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "post", 480, 480);
    ASSERT_NE(actor, nullptr);
    SetActorFlags(actor, ActorFlags::ALIVE);
    actor->StageObject::UpdateBounds();
    SODecal* decal = static_cast<SODecal*>(stage_editor_test::AddObject(stage_, SO_TYPE_DECAL, "sticker", 300, 300));
    ASSERT_NE(decal, nullptr);
    decal->decal_type = DecalType::Find("sticker") ? DecalType::Find("sticker") : DecalType::Create("sticker");
    editor_->GetSelection().Add(decal);
    const vec3_t over_actor = stage_.ProjectStagePointToScreen(vec3_t{480, 480, 0});
    PointAt(over_actor.x, over_actor.y);
    auto button = [](int type) {
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(manager().pointers[0].position[0]);
        event.pointer.y = static_cast<int32_t>(manager().pointers[0].position[1]);
        event.pointer.button_key = 510;
        DRI_HandleInputEvent(&event);
    };

    // Held, but the pointer did not take the decal: nothing.
    button(DR_EVENT_POINTER_DOWN);
    editor_->StickDraggedDecal();
    EXPECT_EQ(decal->GetParent(), nullptr);
    // With CONTROL held a free decal stays free.
    editor_->GetSelection().hovered.Set(decal);
    test_support::FilterKey(DR_EVENT_KEY_DOWN, kControl);
    editor_->StickDraggedDecal();
    EXPECT_EQ(decal->GetParent(), nullptr);
    test_support::FilterKey(DR_EVENT_KEY_UP, kControl);
    // Nor does it with the setting off.
    settings_.SetBoolean(SETTING_editor_decals_stick_to_actors, false);
    editor_->StickDraggedDecal();
    EXPECT_EQ(decal->GetParent(), nullptr);
    settings_.SetBoolean(SETTING_editor_decals_stick_to_actors, true);
    // Without it the decal goes onto the actor, slightly inside its surface, facing the ray.
    editor_->StickDraggedDecal();
    ASSERT_EQ(decal->GetParent(), actor);
    EXPECT_TRUE(editor_->decal_sticking);
    EXPECT_GT(decal->transform.stage_position[2], actor->bounds[6]);
    EXPECT_LT(decal->transform.stage_position[2], 0.0f);
    // Once sticking, it follows without being under the pointer; a carried decal follows even
    // with CONTROL held.
    editor_->GetSelection().hovered.Set(nullptr);
    test_support::FilterKey(DR_EVENT_KEY_DOWN, kControl);
    editor_->StickDraggedDecal();
    EXPECT_EQ(decal->GetParent(), actor);
    test_support::FilterKey(DR_EVENT_KEY_UP, kControl);
    // Off the actor a carried decal is let go.
    PointAt(20, 20);
    editor_->StickDraggedDecal();
    EXPECT_EQ(decal->GetParent(), nullptr);
    button(DR_EVENT_POINTER_UP);
    editor_->StickDraggedDecal();
    EXPECT_FALSE(editor_->decal_sticking);
}

}  // namespace stage_editor_transform_test
