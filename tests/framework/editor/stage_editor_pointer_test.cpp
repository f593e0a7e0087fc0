// The stage editor's pointer in the stage view in-process on a real stage and
// screen manager: clicks, Shift-clicks, a click without dragging among several
// selected objects, rectangles with Shift and the filters, the right button,
// grabbing with its undo steps and the 0.25-unit threshold, re-parenting
// that refuses a parent under the object's own child, and the selection's count
// after every way of selecting.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/program.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/keyboard_shortcuts.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_pointer_test {

using stage_editor_test::Ids;
using stage_editor_test::SelectedIds;
using stage_editor_test::SelectObjects;
using test_support::FilterKey;

const int kShift = SHORTCUT_KEY_SHIFT;
const int kWidth = 800;
const int kHeight = 600;

class StageEditorPointerTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));

        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        // The editor is the top screen, as when it gets pointer events: only then does the
        // pointer pick.
        manager().screen_stack.Add(editor_.get());
        test_support::ClearMessages();
    }

    void TearDown() override {
        CloseEditor();
    }

    StageEditorSelection& Selection() { return editor_->GetSelection(); }

    // A pointer event at the screen point with the button, handed to the editor.
    bool Pointer(int type, float x, float y, int button = 510) {
        manager().pointers[0].position[0] = x;
        manager().pointers[0].position[1] = y;
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = static_cast<int16_t>(button);
        return editor_->HandleEvent(&event);
    }
    // The screen point of a stage point, whole pixels as the pointer events carry
    // them.
    vec3_t ScreenOf(const vec3_t& point) const {
        vec3_t screen = stage_.ProjectStagePointToScreen(point);
        screen.x = static_cast<float>(static_cast<int32_t>(screen.x));
        screen.y = static_cast<float>(static_cast<int32_t>(screen.y));
        return screen;
    }
    vec3_t ScreenOf(const StageObject* object) const { return ScreenOf(GetStagePosition(object)); }
    // Down and up at the same point, with the keys held meanwhile.
    void Click(const vec3_t& screen, std::initializer_list<int> held = {}, int button = 510) {
        for (int key : held) FilterKey(DR_EVENT_KEY_DOWN, key);
        Pointer(DR_EVENT_POINTER_DOWN, screen.x, screen.y, button);
        Pointer(DR_EVENT_POINTER_UP, screen.x, screen.y, button);
        for (int key : held) FilterKey(DR_EVENT_KEY_UP, key);
    }
    // A press at one stage point, a move to the other and the release there.
    void Drag(const vec3_t& from, const vec3_t& to, std::initializer_list<int> held = {}) {
        const vec3_t a = ScreenOf(from), b = ScreenOf(to);
        for (int key : held) FilterKey(DR_EVENT_KEY_DOWN, key);
        Pointer(DR_EVENT_POINTER_DOWN, a.x, a.y);
        Pointer(DR_EVENT_POINTER_MOVE, b.x, b.y);
        Pointer(DR_EVENT_POINTER_UP, b.x, b.y);
        for (int key : held) FilterKey(DR_EVENT_KEY_UP, key);
    }
    StageObject* Marker(const char* id, float x, float y) {
        return stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, id, x, y);
    }
    int TableIndex(const StageObject* object) const {
        for (int i = 0; i < stage_.handle_table.Count(); i++) {
            if (stage_.handle_table[i] == object) return i;
        }
        return 0;
    }

};

TEST_F(StageEditorPointerTest, ClicksSelectOnlyShiftClicksAddAndRemoveWithoutMoving) {
    StageObject* a = Marker("a", 400, 400);
    StageObject* b = Marker("b", 560, 400);
    StageObject* c = Marker("c", 480, 560);
    ASSERT_TRUE(a && b && c);
    struct Step {
        StageObject* object;
        bool shift;
        Ids selected;
    };
    const Step steps[] = {
        {a, false, {"a"}},     {b, false, {"b"}}, {a, true, {"a", "b"}}, {c, true, {"a", "b", "c"}},
        {b, true, {"a", "c"}}, {c, false, {"c"}},  // a click without drag among several selected keeps
                                                   // only the clicked one
    };
    for (const Step& step : steps) {
        const vec3_t before = GetStagePosition(step.object);
        if (step.shift) {
            Click(ScreenOf(step.object), {kShift});
        } else {
            Click(ScreenOf(step.object));
        }
        EXPECT_EQ(SelectedIds(Selection()), step.selected) << step.object->id.c_str() << " shift " << step.shift;
        // The inspector shows the object while it is the only one selected.
        EXPECT_EQ(editor_->inspector.GetObject(), step.selected.size() == 1 ? Selection().Get(0) : nullptr)
            << step.object->id.c_str() << " shift " << step.shift;
        EXPECT_EQ(Selection().mode, 0);
        const vec3_t after = GetStagePosition(step.object);
        EXPECT_EQ(before.x, after.x);
        EXPECT_EQ(before.y, after.y);
    }
}

TEST_F(StageEditorPointerTest, ClickingEmptyGroundClearsAndTheRightButtonEndsAGrabAndClears) {
    StageObject* a = Marker("a", 400, 400);
    StageObject* b = Marker("b", 560, 400);
    SelectObjects(Selection(), {a, b});
    Click(ScreenOf(vec3_t{480, 700, 0}));
    EXPECT_EQ(SelectedIds(Selection()), Ids{});

    SelectObjects(Selection(), {a, b});
    const vec3_t at = ScreenOf(a);
    Pointer(DR_EVENT_POINTER_DOWN, at.x, at.y);
    EXPECT_EQ(Selection().mode, 7) << "a press on a selected object starts a grab";
    EXPECT_EQ(SelectedIds(Selection()), (Ids{"a", "b"}));
    Pointer(DR_EVENT_POINTER_DOWN, at.x, at.y, 511);
    EXPECT_EQ(Selection().mode, 0);
    EXPECT_EQ(SelectedIds(Selection()), Ids{});
}

TEST_F(StageEditorPointerTest, RectanglesReplaceOrWithShiftAddAndFollowTheFilters) {
    Marker("a", 300, 300);
    Marker("b", 360, 340);
    StageObject* c = Marker("c", 700, 700);
    struct Case {
        bool shift;
        bool markers_on;
        const char* include;
        const char* exclude;
        Ids selected;
    };
    const Case cases[] = {
        {false, true, "", "", {"a", "b"}}, {true, true, "", "", {"a", "b", "c"}}, {false, false, "", "", {}},
        {false, true, "", "b", {"a"}},     {false, true, "b", "", {"b"}},
    };
    for (const Case& k : cases) {
        SelectObjects(Selection(), {c});
        Selection().type_filters[SO_TYPE_MARKER] = k.markers_on;
        Selection().include_filter = k.include;
        Selection().exclude_filter = k.exclude;
        if (k.shift) {
            Drag(vec3_t{250, 250, 0}, vec3_t{400, 400, 0}, {kShift});
        } else {
            Drag(vec3_t{250, 250, 0}, vec3_t{400, 400, 0});
        }
        EXPECT_EQ(SelectedIds(Selection()), k.selected)
            << "shift " << k.shift << " markers " << k.markers_on << " +" << k.include << " -" << k.exclude;
        EXPECT_EQ(Selection().mode, 0);
    }
    Selection().type_filters[SO_TYPE_MARKER] = true;
    Selection().include_filter = "";
    Selection().exclude_filter = "";
}

TEST_F(StageEditorPointerTest, GrabbingMovesTheSelectionWithOneUndoStepAtEachEnd) {
    StageObject* a = Marker("a", 400, 400);
    StageObject* b = Marker("b", 560, 400);
    StageObject* child = Marker("child", 420, 400);
    child->SetParent(a, true);
    const vec3_t child_local = child->transform.GetPosition();
    SelectObjects(Selection(), {a, b, child});
    editor_->PushUndo();
    // A change after the last step, so that the press's step is not the state on
    // top already.
    Marker("later", 100, 100);
    const int states = Undo().GetCount();
    Drag(vec3_t{400, 400, 0}, vec3_t{520, 460, 0});
    EXPECT_EQ(Undo().GetCount(), states + 2) << "the press and the release each record a step";
    // One pixel is about three units at this height.
    EXPECT_NEAR(GetStagePosition(a).x, 520.0f, 4.0f);
    EXPECT_NEAR(GetStagePosition(a).y, 460.0f, 4.0f);
    EXPECT_NEAR(GetStagePosition(b).x - GetStagePosition(a).x, 160.0f, 0.01f) << "the selection moves as one";
    EXPECT_NEAR(GetStagePosition(b).y - GetStagePosition(a).y, 0.0f, 0.01f);
    const vec3_t local = child->transform.GetPosition();
    EXPECT_EQ(local.x, child_local.x) << "a child moves with its selected parent";
    EXPECT_EQ(local.y, child_local.y);
    EXPECT_EQ(SelectedIds(Selection()), (Ids{"a", "b", "child"}));
}

TEST_F(StageEditorPointerTest, GrabStepsUnderAQuarterUnitTouchNothingAndGridSnapsAwayFromZero) {
    StageObject* a = Marker("a", 400, 400);
    SelectObjects(Selection(), {a});
    StageEditorSelection& selection = Selection();
    struct Case {
        float target_x;  // where the grab takes the object; the pointer stays on the
                         // stage middle
        int32_t mode;
        bool snap;
        float expected_x;
    };
    const vec3_t middle = ScreenOf(vec3_t{480, 480, 0});
    const vec3_t ground = stage_.ProjectScreenPointToPlane(middle.x, middle.y, 0.0f);
    const Case cases[] = {
        {400.2f, 7, false, 400.0f},  // under 0.25 units: untouched
        {-45.0f, 7, true, -60.0f},   // -45 snaps half away from zero
        {-45.0f, 8, true, -30.0f},   // along x it truncates -1.5 + 0.5
    };
    for (const Case& k : cases) {
        stage_.SetStageObjectPosition(a, vec3_t{400, 400, 0});
        g_stage_editor_snap_to_grid = k.snap;
        selection.mode = k.mode;
        selection.grab_pivot.Set(a);
        // The target is the pointer's ground point plus the offset.
        selection.grab_offset[0] = k.target_x - ground.x;
        selection.grab_offset[1] = 400.0f - ground.y;
        selection.grab_offset[2] = 0.0f;
        if (k.snap) FilterKey(DR_EVENT_KEY_DOWN, kShift);
        selection.MoveSelectedObjects(middle.x, middle.y);
        if (k.snap) FilterKey(DR_EVENT_KEY_UP, kShift);
        EXPECT_NEAR(GetStagePosition(a).x, k.expected_x, 1e-3f) << "mode " << k.mode << " snap " << k.snap;
    }
    g_stage_editor_snap_to_grid = false;
    selection.mode = 0;
}

TEST_F(StageEditorPointerTest, AGrabbedGroundDecalFollowsTheTerrainHeight) {
    StageObject* decal = stage_editor_test::AddObject(stage_, SO_TYPE_DECAL, "decal", 400, 400);
    ASSERT_NE(decal, nullptr);
    stage_.SetStageObjectPosition(decal, vec3_t{400, 400, -50});
    SelectObjects(Selection(), {decal});
    StageEditorSelection& selection = Selection();
    selection.mode = 7;
    selection.grab_pivot.Set(decal);
    const vec3_t screen = ScreenOf(vec3_t{480, 480, -50});
    const vec3_t point = stage_.ProjectScreenPointToPlane(screen.x, screen.y, -50.0f);
    selection.grab_offset[0] = 400.0f - point.x + 100.0f;
    selection.grab_offset[1] = 400.0f - point.y;
    selection.grab_offset[2] = 0.0f;
    selection.MoveSelectedObjects(screen.x, screen.y);
    const vec3_t moved = GetStagePosition(decal);
    EXPECT_NEAR(moved.x, 500.0f, 1e-2f);
    EXPECT_EQ(moved.z, stage_.GetTerrainHeightAtPosition(moved, 10000.0f));
    selection.mode = 0;
}

TEST_F(StageEditorPointerTest, ThePivotIsTheMeanSavedPositionOfTheSelectedRoots) {
    StageObject* a = Marker("a", 100, 200);
    StageObject* b = Marker("b", 300, 400);
    StageObject* child = Marker("child", 900, 900);
    child->SetParentKeepingStageTransform(a, true);
    StageEditorSelection& selection = Selection();
    SelectObjects(selection, {a, b, child});
    selection.saved_transforms.Clear();
    for (StageObject* object : {a, b, child}) selection.saved_transforms.Add(object->transform);
    // The live objects move on; the pivot stays where the mode started.
    stage_.SetStageObjectPosition(a, vec3_t{0, 0, 0});
    vec3_t pivot = selection.GetPivot();
    EXPECT_NEAR(pivot.x, 200.0f, 1e-3f);
    EXPECT_NEAR(pivot.y, 300.0f, 1e-3f);
    SelectObjects(selection, {child});
    selection.saved_transforms.Clear();
    selection.saved_transforms.Add(child->transform);
    pivot = selection.GetPivot();
    EXPECT_NEAR(pivot.x, child->transform.stage_position[0], 1e-3f);
    EXPECT_NEAR(pivot.y, child->transform.stage_position[1], 1e-3f);
    selection.saved_transforms.Clear();
}

TEST_F(StageEditorPointerTest, AParentUnderItsOwnChildIsRefusedAndThePlacementStays) {
    StageObject* a = Marker("a", 400, 400);
    StageObject* child = Marker("child", 440, 420);
    child->SetParentKeepingStageTransform(a, true);
    ASSERT_EQ(child->GetParent(), a);
    SelectObjects(Selection(), {a});
    const vec3_t before = GetStagePosition(a);
    editor_->OnScreenMessage("SelectStageObjectParent", std::to_string(TableIndex(child)).c_str());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), a);
    EXPECT_NEAR(GetStagePosition(a).x, before.x, 1e-3f);
    EXPECT_NEAR(GetStagePosition(a).y, before.y, 1e-3f);

    // Under an unrelated object the stage placement is kept too.
    StageObject* other = Marker("other", 100, 100);
    SelectObjects(Selection(), {child});
    const vec3_t child_before = GetStagePosition(child);
    Selection().SetParentKeepingPlacement(other);
    EXPECT_EQ(child->GetParent(), other);
    EXPECT_NEAR(GetStagePosition(child).x, child_before.x, 1e-3f);
    EXPECT_NEAR(GetStagePosition(child).y, child_before.y, 1e-3f);
}

// ---- The count of the selection. ----

// The side panel's selection count, its list of the selected objects and the object list.
const char* const kSelectionUI =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\">"
    "<node type=\"TEXTBOX\" name=\"NumSelectedObjects\" localize=\"false\" textbox.text=\"0\"/>"
    "<node type=\"LISTBOX\" name=\"SelectedStageObjectsList\"/>"
    "<node type=\"LISTBOX\" name=\"StageObjectsList\"/>"
    "<node type=\"BUTTON\" name=\"ToolSelectAllObjects\" localize=\"false\"/>"
    "</array></root>";

class SelectionCountTest : public StageEditorPointerTest {
protected:
    void AddFiles() override { ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = kSelectionUI; }

    // A saved object with a permanent puid, so that an undo brings it back as itself.
    StageObject* Saved(int32_t type, const char* id, float x, float y) {
        StageObject* object = stage_editor_test::AddSavedObject(stage_, type, id, x, y);
        if (object && object->puid == 0) object->puid = stage_.puid_manager.NewPUID(PUID_RANGE_PERMANENT);
        return object;
    }
    std::string Count() { return manager().GetCompText(editor_->GetComp("NumSelectedObjects"), "?").c_str(); }
    int ListedCount() {
        const UICompListbox* list = editor_->GetComp<UICompListbox>("SelectedStageObjectsList");
        return list ? list->GetLineCount() : -1;
    }
    std::string Inspected() {
        const StageObject* object = editor_->inspector.GetObject();
        return object ? object->id.c_str() : "(none)";
    }
    // A click on the object list's line of the object with the keys held meanwhile.
    void ClickListLine(const char* id, std::initializer_list<int> held = {}) {
        UICompListbox* list = editor_->GetComp<UICompListbox>("StageObjectsList");
        ASSERT_NE(list, nullptr);
        int row = -1;
        for (int i = 0; i < list->GetLineCount(); i++) {
            const StageObject* object = static_cast<const StageObject*>(list->GetLine(i)->user_pointer);
            if (object && strcmp(object->id.c_str(), id) == 0) row = i;
        }
        ASSERT_GE(row, 0) << id;
        list->SetSelectedIndex(row);
        for (int key : held) FilterKey(DR_EVENT_KEY_DOWN, key);
        editor_->OnClick(list);
        for (int key : held) FilterKey(DR_EVENT_KEY_UP, key);
    }
    StageObject* Object(const char* id) {
        for (StageObject* object : stage_.GetAllStageObjects()) {
            if (strcmp(object->id.c_str(), id) == 0) return object;
        }
        ADD_FAILURE() << id;
        return nullptr;
    }
};

// Whichever way the selection changes, the count and the list of the selected objects are the
// selection's, and the inspector shows the one selected object or none.
TEST_F(SelectionCountTest, EveryWayOfSelectingShowsTheTrueCount) {
    ASSERT_NE(Saved(SO_TYPE_LIGHT, "lamp", 400, 400), nullptr);
    ASSERT_NE(Saved(SO_TYPE_MARKER, "door", 560, 400), nullptr);
    editor_->RefreshStageObjectList();
    const int kControl = SHORTCUT_KEY_CONTROL;
    const struct {
        const char* way;
        std::function<void()> act;
        const char* count;
        const char* inspected;
    } cases[] = {
        {"a click on the lamp in the view", [&] { Click(ScreenOf(Object("lamp"))); }, "1", "lamp"},
        {"Shift-click adding the door", [&] { Click(ScreenOf(Object("door")), {kShift}); }, "2", "(none)"},
        {"a click on empty ground", [&] { Click(ScreenOf(vec3_t{150, 700, 0})); }, "0", "(none)"},
        {"a box over both", [&] { Drag(vec3_t{300, 300, 0}, vec3_t{650, 500, 0}); }, "2", "(none)"},
        {"Shift-click taking the lamp out", [&] { Click(ScreenOf(Object("lamp")), {kShift}); }, "1", "door"},
        {"the object list's lamp line", [&] { ClickListLine("lamp"); }, "1", "lamp"},
        {"Ctrl-click adding the door's line", [&] { ClickListLine("door", {kControl}); }, "2", "(none)"},
        {"Ctrl-click taking the lamp's line out", [&] { ClickListLine("lamp", {kControl}); }, "1", "door"},
        {"the select-all button", [&] { editor_->OnClick(editor_->GetComp("ToolSelectAllObjects")); }, "2",
         "(none)"},
        {"the object picker's choice", [&] { editor_->OnScreenPointer("SelectStageObject", Object("lamp")); }, "1",
         "lamp"},
        {"an undo restoring the lamp", [&] {
             editor_->PushUndo();
             Object("door")->transform.scale = 2.0f;
             editor_->PushUndo();
             editor_->Undo();
         }, "1", "lamp"},
        {"a redo restoring the lamp", [&] { editor_->Redo(); }, "1", "lamp"},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(Count(), c.count) << c.way;
        EXPECT_EQ(std::to_string(ListedCount()), c.count) << c.way;
        EXPECT_EQ(std::to_string(Selection().Count()), c.count) << c.way;
        EXPECT_EQ(Inspected(), c.inspected) << c.way;
    }
}

}  // namespace stage_editor_pointer_test
