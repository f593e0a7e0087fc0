// The stage editor's shortcuts and commands in-process on a real stage and screen manager: the
// bindings and their texts, the help text, the key guards, copy and paste at the pointer,
// cloning, deleting, selecting all through the filters, decal sort layers, the paused-stage
// refusals, the pointer's undo steps, and reloading the stage without losing the edits.
// Keys are held through the engine's input filter, which fills the key table the editor reads.
#include "framework/editor/screen_stage_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/keyboard_shortcuts.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_commands_test {

using stage_editor_test::Ids;
using test_support::KeyEvent;
using test_support::PressKey;
using test_support::ReleaseKey;

const int kShift = SHORTCUT_KEY_SHIFT;
const int kControl = SHORTCUT_KEY_CONTROL;
const int kAlt = SHORTCUT_KEY_ALT;
const int kEscape = 27;
const int kDelete = 46;
const int kPageUp = 33;
const int kPageDown = 34;
const int kWidth = 800;
const int kHeight = 600;

const char* const kStageFile = "res://stages/commands.stage";

// A palette holding one object being placed.
class PlacingPalette : public EditorPalette {
public:
    const char* GetName() const override { return "PlacingPalette"; }
    void SetPlacedObject(StageObject* object) override { placed = object; }
    StageObject* GetPlacedObject() const override { return placed; }
    StageObject* placed = nullptr;
};

// A satellite screen that keeps the messages it is sent.
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* name) { SetName(name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + value);
    }
    std::vector<std::string> messages;
};

class StageEditorCommandsTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));

        stage_.Initialize(16, 16, false, 2);
        stage_.filename = kStageFile;
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        test_support::ClearMessages();
    }

    void TearDown() override {
        for (int key = 1; key < 256; key++) DRI_Engine.key_states[key] = 0;
        CloseEditor();
    }

    void AddFiles() override {
        if (const char* ui = EditorUI()) ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = ui;
    }
    // The editor's UI file, none by default.
    virtual const char* EditorUI() const { return nullptr; }

    // ---- Keys and pointer. ----
    // A whole key stroke handed to the editor; its answer.
    bool Stroke(std::initializer_list<int> held, int key) {
        const dr_event_t event = PressKey(held, key);
        const bool consumed = editor_->HandleEvent(&event);
        ReleaseKey(held, key);
        return consumed;
    }
    static void PointAt(float x, float y) {
        manager().pointers[0].position[0] = x;
        manager().pointers[0].position[1] = y;
    }
    bool Pointer(int type, float x, float y) {
        PointAt(x, y);
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = 510;
        return editor_->HandleEvent(&event);
    }
    vec3_t GroundAt(float x, float y) const { return stage_.ProjectScreenPointToGround(x, y, 0.0f); }

    // ---- Stage content. ----
    StageObject* Add(int32_t type, const char* id, float x, float y, StageObject* parent = nullptr) {
        StageObject* object = stage_editor_test::AddObject(stage_, type, id, x, y);
        if (object && parent) object->SetParent(parent, true);
        return object;
    }
    StageObject* AddMarker(const char* id, float x, float y, StageObject* parent = nullptr) {
        return Add(SO_TYPE_MARKER, id, x, y, parent);
    }
    Ids MarkerIds() const { return stage_editor_test::MarkerIds(stage_); }
    std::vector<StageObject*> Markers() const {
        std::vector<StageObject*> markers;
        for (int i = 0; i < stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER); i++) {
            markers.push_back(stage_.GetStageObjectOfType(SO_TYPE_MARKER, i));
        }
        return markers;
    }
    static std::vector<StageObject*> NotIn(const std::vector<StageObject*>& now,
                                           const std::vector<StageObject*>& before) {
        std::vector<StageObject*> added;
        for (StageObject* object : now) {
            if (std::find(before.begin(), before.end(), object) == before.end()) added.push_back(object);
        }
        return added;
    }
    void Select(std::initializer_list<StageObject*> objects) {
        stage_editor_test::SelectObjects(editor_->GetSelection(), objects);
    }
    Ids SelectedIds() const { return stage_editor_test::SelectedIds(editor_->GetSelection()); }
    static std::string CompText(Screen* screen, const char* name) {
        return manager().GetCompText(screen->GetComp(name), "").c_str();
    }
    static std::string Warnings() {
        std::string text;
        for (int i = 0; i < fw().console.messages.Count(); i++) {
            text += fw().console.messages[i]->text.c_str();
            text += "\n";
        }
        return text;
    }
    static int Popups() {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages()) {
            if (message.kind == test_support::MessageKind::kPopup) count++;
        }
        return count;
    }

};

// ---- Bindings, texts and help. ----

TEST_F(StageEditorCommandsTest, EachKeyStrokeMatchesTheBindingOfExactlyItsModifiers) {
    struct Case {
        std::initializer_list<int> held;
        int key;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {{kControl}, 'Z', "UNDO", true},
        {{kControl, kShift}, 'Z', "UNDO", false},
        {{kControl, kShift}, 'Z', "REDO", true},
        {{kControl}, 'Z', "REDO", false},
        {{kControl}, 'Y', "REDO_Y", true},
        {{kAlt}, 'Y', "REDO_Y", false},
        {{kAlt}, 'Y', "ENTER_EDITOR_AND_PAUSE_GAME", true},
        {{}, 'C', "CLONE", true},
        {{}, 'C', "COPY_TO_CLIPBOARD", false},
        {{kControl}, 'C', "COPY_TO_CLIPBOARD", true},
        {{kControl}, 'C', "CLONE", false},
        {{kControl, kAlt}, 'C', "COPY_TO_CLIPBOARD", false},
        {{kShift}, 'C', "CLONE", false},
        {{kControl, kShift}, 'S', "SAVE_STAGE_AS", true},
        {{kControl, kShift}, 'S', "SAVE_STAGE", false},
        {{kAlt}, 'E', "EXIT_AND_ENTER_EDITOR", true},
        {{}, kDelete, "DELETE_SELECTED_OBJECTS", true},
        {{}, kPageUp, "ADJUST_DECAL_SORT_LAYER_UP", true},
        {{}, kPageDown, "ADJUST_DECAL_SORT_LAYER_DOWN", true},
        {{}, 'N', "TOGGLE_SIDE_PANEL_VISIBILITY", true},
        {{kControl}, 'Z', "NOT_A_COMMAND", false},
    };
    for (const Case& c : cases) {
        const dr_event_t event = PressKey(c.held, c.key);
        EXPECT_EQ(ScreenStageEditor::IsShortcut(&event, c.name), c.expected)
            << c.name << " key " << c.key << " with " << c.held.size() << " held";
        ReleaseKey(c.held, c.key);
    }
    const dr_event_t up = KeyEvent(DR_EVENT_KEY_UP, 'C');
    EXPECT_FALSE(ScreenStageEditor::IsShortcut(&up, "CLONE"));
}

TEST_F(StageEditorCommandsTest, ABindingsTextNamesItsModifiersThenItsKey) {
    struct Case {
        int key, modifier1, modifier2;
        const char* text;
    };
    const Case cases[] = {
        {'Z', kControl, kShift, "CONTROL+SHIFT+Z"},
        {'E', kAlt, 0, "ALT+E"},
        {kDelete, 0, 0, "DELETE"},
        {kPageDown, 0, 0, "PAGEDOWN"},
        {'7', 0, 0, "7"},
        {510, 0, 0, "MOUSE_LEFT"},
        {511, kShift, 0, "SHIFT+MOUSE_RIGHT"},
        {512, 0, 0, "MOUSE_MIDDLE"},
        {513, 0, 0, "MOUSE_3"},
        {517, kControl, 0, "CONTROL+MOUSE_7"},
        {509, 0, 0, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        KeyboardShortcut shortcut;
        shortcut.key = c.key;
        shortcut.modifier1 = c.modifier1;
        shortcut.modifier2 = c.modifier2;
        EXPECT_STREQ(ScreenStageEditor::GetShortcutText(shortcut).c_str(), c.text) << c.key;
    }
}

TEST_F(StageEditorCommandsTest, TheHelpListsEveryBindingInTableOrder) {
    editor_->ShowShortcutsHelp();
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_EQ(CompText(popup_.get(), "Title"), "Shortcuts");
    const std::string text = CompText(popup_.get(), "Text");
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(static_cast<int>(lines.size()), KeyboardShortcuts::Global().Count());
    EXPECT_EQ(lines[0], "CONTROL+Z: Undo operation.");
    EXPECT_EQ(lines[1], "CONTROL+SHIFT+Z: Redo operation.");
    EXPECT_EQ(lines[9], "DELETE: Delete selected stage objects.");
    EXPECT_EQ(lines[21], "F: Open filter menu.");
}

TEST_F(StageEditorCommandsTest, ASecondSetUpAppendsTheBindingsAgainAndTheFirstStillDecides) {
    KeyboardShortcuts& table = KeyboardShortcuts::Global();
    const int before = table.Count();
    ASSERT_GE(before, 22);
    ASSERT_EQ(before % 22, 0) << "only whole sets of the editor's bindings";
    ScreenStageEditor::RegisterShortcuts();
    EXPECT_EQ(table.Count(), before + 22);
    EXPECT_STREQ(table.At(before).name.c_str(), "UNDO");
    EXPECT_STREQ(table.At(before + 21).name.c_str(), "OPEN_FILTER_MENU");
    EXPECT_EQ(table.Find("REDO"), &table.At(1));
    const dr_event_t redo = PressKey({kControl, kShift}, 'Z');
    EXPECT_TRUE(ScreenStageEditor::IsShortcut(&redo, "REDO"));
    EXPECT_FALSE(ScreenStageEditor::IsShortcut(&redo, "UNDO"));
    ReleaseKey({kControl, kShift}, 'Z');
}

// ---- Key guards and the side panel. ----

TEST_F(StageEditorCommandsTest, EscapeAndKeysTypedIntoAnEditboxRunNothing) {
    StageObject* marker = AddMarker("kept", 100, 100);
    Select({marker});
    EXPECT_TRUE(Stroke({}, kEscape));
    EXPECT_EQ(MarkerIds(), (Ids{"kept"}));

    std::unique_ptr<UIComp> editbox(manager().NewComponent("Typing", UICOMP_EDITBOX));
    ASSERT_NE(editbox, nullptr);
    manager().pointers[0].focus = editbox.get();
    const bool panel_open = editor_->side_panel_open;
    for (int key : {kDelete, static_cast<int>('N'), static_cast<int>('C')}) {
        EXPECT_TRUE(Stroke({}, key)) << key;
    }
    EXPECT_TRUE(Stroke({kControl}, 'V'));
    EXPECT_EQ(MarkerIds(), (Ids{"kept"}));
    EXPECT_EQ(editor_->side_panel_open, panel_open);
    EXPECT_EQ(Warnings(), "") << "not even the empty clipboard's warning";
    manager().pointers[0].focus = nullptr;

    EXPECT_TRUE(Stroke({}, 'N'));
    EXPECT_EQ(editor_->side_panel_open, !panel_open);
}

// ---- Clipboard. ----

TEST_F(StageEditorCommandsTest, PastingTwiceAtTwoPointerPositionsPlacesTwoCopiesCentredThere) {
    StageObject* left = AddMarker("left", 100, 100);
    StageObject* right = AddMarker("right", 200, 160);
    Select({left, right});
    EXPECT_TRUE(Stroke({kControl}, 'C'));
    ASSERT_NE(editor_->GetClipboard().data, nullptr);
    EXPECT_FLOAT_EQ(editor_->GetClipboard().centre_x, 150.0f);
    EXPECT_FLOAT_EQ(editor_->GetClipboard().centre_y, 130.0f);
    editor_->PushUndo();

    const float points[2][2] = {{400.0f, 300.0f}, {250.0f, 420.0f}};
    std::vector<StageObject*> before = Markers();
    for (const auto& point : points) {
        const vec3_t target = GroundAt(point[0], point[1]);
        const int states = Undo().GetCount();
        PointAt(point[0], point[1]);
        EXPECT_TRUE(Stroke({kControl}, 'V'));
        const std::vector<StageObject*> pasted = NotIn(Markers(), before);
        ASSERT_EQ(pasted.size(), 2u);
        float sum_x = 0, sum_y = 0;
        for (StageObject* object : pasted) {
            sum_x += object->transform.stage_position[0];
            sum_y += object->transform.stage_position[1];
        }
        EXPECT_NEAR(sum_x / 2, target.x, 0.01f) << point[0];
        EXPECT_NEAR(sum_y / 2, target.y, 0.01f) << point[1];
        EXPECT_NEAR(std::fabs(pasted[0]->transform.stage_position[0] - pasted[1]->transform.stage_position[0]), 100.0f,
                    0.01f);
        EXPECT_EQ(SelectedIds(), (Ids{"left", "right"})) << "the pasted copies are the selection";
        EXPECT_NE(pasted[0]->puid, left->puid);
        EXPECT_NE(pasted[0]->puid, right->puid);
        EXPECT_EQ(Undo().GetCount(), states + 1) << "each paste is one undo step";
        before = Markers();
    }
    EXPECT_EQ(MarkerIds(), (Ids{"left", "left", "left", "right", "right", "right"}));
}

TEST_F(StageEditorCommandsTest, PastingAnEmptyClipboardWarnsAndChangesNothing) {
    AddMarker("alone", 100, 100);
    editor_->PushUndo();
    const int states = Undo().GetCount();
    PointAt(400, 300);
    EXPECT_TRUE(Stroke({kControl}, 'V'));
    EXPECT_EQ(Warnings(), "Nothing on clipboard.\n");
    EXPECT_EQ(MarkerIds(), (Ids{"alone"}));
    EXPECT_EQ(Undo().GetCount(), states);

    // Copying nothing keeps the clipboard empty; copying only unsaved objects leaves an empty set.
    EXPECT_TRUE(Stroke({kControl}, 'C'));
    EXPECT_EQ(editor_->GetClipboard().data, nullptr);
    StageObject* unsaved = AddMarker("unsaved", 50, 50);
    unsaved->SetSaved(false);
    Select({unsaved});
    EXPECT_TRUE(Stroke({kControl}, 'C'));
    ASSERT_NE(editor_->GetClipboard().data, nullptr);
    EXPECT_TRUE(Stroke({kControl}, 'V'));
    EXPECT_EQ(MarkerIds(), (Ids{"alone", "unsaved"}));
}

// ---- Clone and delete. ----

TEST_F(StageEditorCommandsTest, CloningPlacesTheRootsAtThePointerWithTheirSavedChildren) {
    StageObject* parent = AddMarker("parent", 100, 100);
    AddMarker("child", 30, 0, parent);
    StageObject* unsaved = AddMarker("unsaved_child", 0, 30, parent);
    unsaved->SetSaved(false);
    StageObject* other = AddMarker("other", 200, 160);
    StageObject* child = parent->children[0];
    Select({parent, child, other});
    editor_->PushUndo();
    const int states = Undo().GetCount();
    const std::vector<StageObject*> before = Markers();

    PointAt(300, 200);
    const vec3_t target = GroundAt(300, 200);
    EXPECT_TRUE(Stroke({}, 'C'));
    const std::vector<StageObject*> clones = NotIn(Markers(), before);
    ASSERT_EQ(clones.size(), 3u) << "two roots and the saved child";
    EXPECT_EQ(SelectedIds(), (Ids{"other", "parent"})) << "only the roots are selected";
    StageEditorSelection& selection = editor_->GetSelection();
    StageObject* parent_clone = selection.Get(0);
    StageObject* other_clone = selection.Get(1);
    ASSERT_NE(parent_clone, nullptr);
    ASSERT_NE(other_clone, nullptr);
    EXPECT_EQ(parent_clone->GetParent(), nullptr);
    EXPECT_NEAR(parent_clone->transform.stage_position[0], target.x, 0.01f);
    EXPECT_NEAR(parent_clone->transform.stage_position[1], target.y, 0.01f);
    EXPECT_NEAR(other_clone->transform.stage_position[0], target.x + 100.0f, 0.01f);
    EXPECT_NEAR(other_clone->transform.stage_position[1], target.y + 60.0f, 0.01f);
    ASSERT_EQ(parent_clone->children.Count(), 1);
    StageObject* child_clone = parent_clone->children[0];
    EXPECT_STREQ(child_clone->id.c_str(), "child");
    EXPECT_NEAR(child_clone->transform.stage_position[0], target.x + 30.0f, 0.01f);
    EXPECT_NEAR(child_clone->transform.stage_position[1], target.y, 0.01f);
    EXPECT_EQ(Undo().GetCount(), states + 1) << "the state before equals the last; the clone is one step";

    // A child cloned without its parent stands on its own where it stands now.
    Select({child});
    PointAt(400, 300);
    const vec3_t second = GroundAt(400, 300);
    const std::vector<StageObject*> before_second = Markers();
    EXPECT_TRUE(Stroke({}, 'C'));
    const std::vector<StageObject*> lone = NotIn(Markers(), before_second);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0]->GetParent(), nullptr);
    EXPECT_NEAR(lone[0]->transform.stage_position[0], second.x, 0.01f);
    EXPECT_NEAR(lone[0]->transform.stage_position[1], second.y, 0.01f);
    EXPECT_EQ(parent->children.Count(), 2) << "the original keeps its children only";
}

TEST_F(StageEditorCommandsTest, DeletingAParentAndItsSelectedChildDeletesEachOnce) {
    for (bool child_first : {false, true}) {
        StageObject* parent = AddMarker("parent", 100, 100);
        StageObject* child = AddMarker("child", 30, 0, parent);
        AddMarker("other", 200, 160);
        if (child_first) {
            Select({child, parent});
        } else {
            Select({parent, child});
        }
        editor_->PushUndo();
        test_support::ClearMessages();
        EXPECT_TRUE(Stroke({}, kDelete));
        EXPECT_EQ(MarkerIds(), (Ids{"other"})) << child_first;
        EXPECT_TRUE(editor_->GetSelection().IsEmpty());
        EXPECT_EQ(Popups(), 0) << child_first;
        // One undo brings both back.
        EXPECT_TRUE(Stroke({kControl}, 'Z'));
        EXPECT_EQ(MarkerIds(), (Ids{"child", "other", "parent"})) << child_first;
        stage_.Initialize(16, 16, false, 2);
        Undo().Clear();
    }
}

// ---- Select all and deselect. ----

TEST_F(StageEditorCommandsTest, SelectAllTakesEveryObjectThatPassesTheSelectionFilters) {
    AddMarker("keep_a", 100, 100);
    AddMarker("keep_b", 160, 100);
    AddMarker("drop_c", 220, 100);
    Add(SO_TYPE_LIGHT, "keep_light", 280, 100);
    struct Case {
        bool markers_on;
        const char* include;
        const char* exclude;
        Ids selected;
    };
    const Case cases[] = {
        {true, "", "", {"drop_c", "keep_a", "keep_b", "keep_light"}},
        {false, "", "", {"keep_light"}},
        {true, "keep", "", {"keep_a", "keep_b", "keep_light"}},
        {true, "", "drop", {"keep_a", "keep_b", "keep_light"}},
        {true, "keep", "_b", {"keep_a", "keep_light"}},
        {false, "drop", "", {}},
    };
    StageEditorSelection& selection = editor_->GetSelection();
    for (const Case& c : cases) {
        selection.type_filters[SO_TYPE_MARKER] = c.markers_on;
        selection.include_filter = c.include;
        selection.exclude_filter = c.exclude;
        EXPECT_TRUE(Stroke({kControl}, 'A'));
        EXPECT_EQ(SelectedIds(), c.selected) << c.markers_on << " '" << c.include << "' '" << c.exclude << "'";
    }
    EXPECT_TRUE(Stroke({kControl}, 'D'));
    EXPECT_TRUE(selection.IsEmpty());
}

// ---- Decal sort layers. ----

TEST_F(StageEditorCommandsTest, DecalSortLayersStayWithinZeroToTwo) {
    SODecal* decal = static_cast<SODecal*>(Add(SO_TYPE_DECAL, "decal", 100, 100));
    ASSERT_NE(decal, nullptr);
    StageObject* marker = AddMarker("marker", 200, 100);
    struct Case {
        int key;
        int presses;
        int32_t layer;
    };
    const Case cases[] = {{kPageUp, 1, 2}, {kPageUp, 3, 2}, {kPageDown, 1, 1}, {kPageDown, 5, 0}, {kPageUp, 1, 1}};
    Select({decal});
    for (const Case& c : cases) {
        for (int i = 0; i < c.presses; i++) EXPECT_TRUE(Stroke({}, c.key));
        EXPECT_EQ(decal->sort_layer, c.layer) << c.key << " x" << c.presses;
    }
    // Only while the first selected object is a decal.
    Select({marker, decal});
    Stroke({}, kPageUp);
    EXPECT_EQ(decal->sort_layer, 1);
}

// ---- Paused stage, pointer undo steps. ----

TEST_F(StageEditorCommandsTest, UndoAndRedoAreRefusedWithAPopupWhileAPausedStageIsEdited) {
    AddMarker("a", 100, 100);
    editor_->PushUndo();
    AddMarker("b", 160, 100);
    editor_->PushUndo();
    editor_->mode = ScreenStageEditor::kModeEditCurrentStage;
    struct Case {
        std::initializer_list<int> held;
        int key;
        const char* title;
    };
    const Case cases[] = {{{kControl}, 'Z', "Undo"}, {{kControl, kShift}, 'Z', "Redo"}, {{kControl}, 'Y', "Redo"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Stroke(c.held, c.key));
        ASSERT_TRUE(manager().IsScreenInStack(popup_.get())) << c.title;
        EXPECT_EQ(CompText(popup_.get(), "Title"), c.title);
        EXPECT_EQ(CompText(popup_.get(), "Text"), ScreenStageEditor::kPausedStageText);
        EXPECT_EQ(MarkerIds(), (Ids{"a", "b"}));
        EXPECT_EQ(Undo().GetIndex(), 2);
    }
    editor_->mode = ScreenStageEditor::kModeRestartStage;
    EXPECT_TRUE(Stroke({kControl}, 'Z'));
    EXPECT_EQ(MarkerIds(), (Ids{"a"}));
    EXPECT_TRUE(Stroke({kControl}, 'Y'));
    EXPECT_EQ(MarkerIds(), (Ids{"a", "b"}));
}

TEST_F(StageEditorCommandsTest, APointerReleaseRecordsTheStrokeAndAPressRecordsOnlyBeforeAMove) {
    editor_->PushUndo();
    struct Case {
        int type;
        int32_t selection_mode;
        int pushed;
    };
    const Case cases[] = {
        {DR_EVENT_POINTER_DOWN, 0, 1},  // a press on empty ground starts a rectangle selection
        {DR_EVENT_POINTER_DOWN, 1, 1},
        {DR_EVENT_POINTER_UP, 0, 1},
        {DR_EVENT_POINTER_MOVE, 0, 0},
    };
    int marker = 0;
    for (const Case& c : cases) {
        // Each case follows a change, so that a push is not the state already on top.
        marker++;
        AddMarker(("m" + std::to_string(marker)).c_str(), 60.0f * marker, 100);
        editor_->GetSelection().mode = c.selection_mode;
        const int states = Undo().GetCount();
        EXPECT_TRUE(Pointer(c.type, 400, 300));
        EXPECT_EQ(Undo().GetCount(), states + c.pushed) << c.type << " mode " << c.selection_mode;
    }
    editor_->GetSelection().mode = 0;
}

TEST_F(StageEditorCommandsTest, ReleasingForgetsThePalettesPlacementAndMovesShowIt) {
    PlacingPalette palette;
    palette.placed = AddMarker("placed", 100, 100);
    palette.placed->SetFlag(SO_FLAG_VISIBLE, false);
    editor_->palettes.Add(&palette);
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_MOVE, 400, 300));
    EXPECT_TRUE(palette.placed->HasFlag(SO_FLAG_VISIBLE)) << "over the stage view it shows";
    StageObject* placed = palette.placed;
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_UP, 400, 300));
    EXPECT_EQ(palette.placed, nullptr);
    EXPECT_EQ(MarkerIds(), (Ids{"placed"})) << "dropped into the stage view it stays";
    EXPECT_NE(placed->serial, 0u);
    editor_->palettes.Clear();
}

// ---- Reloading. ----

TEST_F(StageEditorCommandsTest, ReloadingKeepsTheEditsOneUndoAway) {
    AddMarker("saved", 100, 100);
    ASSERT_TRUE(stage_.Save(kStageFile, true));
    stage_.filename = kStageFile;
    editor_->mode = ScreenStageEditor::kModeRestartStage;
    editor_->PushUndo();
    StageObject* edited = AddMarker("edited", 160, 100);
    editor_->PushUndo();
    Select({edited});

    EXPECT_TRUE(Stroke({kControl}, 'L'));
    EXPECT_EQ(MarkerIds(), (Ids{"saved"}));
    EXPECT_TRUE(editor_->GetSelection().IsEmpty());
    EXPECT_EQ(Undo().GetCount(), 3) << "the reloaded stage goes on top of the edits";

    EXPECT_TRUE(Stroke({kControl}, 'Z'));
    EXPECT_EQ(MarkerIds(), (Ids{"edited", "saved"})) << "the unsaved edit comes back";
    EXPECT_TRUE(Stroke({kControl}, 'Y'));
    EXPECT_EQ(MarkerIds(), (Ids{"saved"}));
}

TEST_F(StageEditorCommandsTest, ReloadingIsIgnoredForAPausedStageAndForAStageWithoutAFile) {
    AddMarker("saved", 100, 100);
    ASSERT_TRUE(stage_.Save(kStageFile, true));
    AddMarker("edited", 160, 100);
    struct Case {
        uint32_t mode;
        const char* file;
    };
    const Case cases[] = {
        {ScreenStageEditor::kModeEditCurrentStage, kStageFile},
        {ScreenStageEditor::kModeRestartStage, ""},
    };
    for (const Case& c : cases) {
        editor_->mode = c.mode;
        stage_.filename = c.file;
        const int states = Undo().GetCount();
        EXPECT_TRUE(Stroke({kControl}, 'L'));
        EXPECT_EQ(MarkerIds(), (Ids{"edited", "saved"})) << c.mode << " '" << c.file << "'";
        EXPECT_EQ(Undo().GetCount(), states);
    }
}

// ---- Satellite screens. ----

TEST_F(StageEditorCommandsTest, TheScreenKeysPushTheirScreensByNameAndMissingOnesAreLeftAlone) {
    struct Case {
        std::initializer_list<int> held;
        int key;
        const char* screen;
    };
    const Case cases[] = {
        {{}, 'O', "EngineSettings"},
        {{}, 'M', "StageEditorMap"},
        {{}, 'W', "EditorFlyMode"},
        {{}, 'F', "EditorStageObjectSelectionFilters"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Stroke(c.held, c.key)) << c.screen;
        EXPECT_EQ(Popups(), 0) << c.screen << " does not exist: nothing happens";
        RecordingScreen screen(c.screen);
        ASSERT_TRUE(Screen::Preload(&screen));
        EXPECT_TRUE(Stroke(c.held, c.key));
        EXPECT_TRUE(manager().IsScreenInStack(&screen)) << c.screen;
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
    }
}

TEST_F(StageEditorCommandsTest, TheParentKeyAsksThePickerOnlyWithASelection) {
    RecordingScreen picker("StageEditorSelectStageObject");
    ASSERT_TRUE(Screen::Preload(&picker));
    EXPECT_TRUE(Stroke({}, 'P'));
    EXPECT_TRUE(picker.messages.empty());
    EXPECT_FALSE(manager().IsScreenInStack(&picker));

    Select({AddMarker("child", 100, 100)});
    EXPECT_TRUE(Stroke({}, 'P'));
    EXPECT_EQ(picker.messages, (std::vector<std::string>{"ReturnMessageKey=SelectStageObjectParent",
                                                         "Message=Select parent for selected stage object(s)."}));
    EXPECT_TRUE(manager().IsScreenInStack(&picker));
    manager().PopAllScreens(false);
    manager().screen_stack.Clear();
}

// ---- Multichunk stages. ----

TEST_F(StageEditorCommandsTest, PastingIntoAMultichunkStageFilesTheCopiesInTheChunkUnderThemWithItsIds) {
    stage_.Initialize(40, 40, true, 2);
    ASSERT_TRUE(stage_.IsMultichunk());
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    camera->SetPerspective(100.0f, 5000.0f, 1.0f, static_cast<float>(kWidth) / kHeight);
    const vec3_t eye = {1800.0f, 1800.0f, -1600.0f};
    camera->LookAt(eye, vec3_t{1800.0f, 1801.6f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
    stage_.SetStageObjectPosition(camera, eye);

    StageObject* original = AddMarker("original", 100, 100);
    ASSERT_EQ(original->chunk_index, 0);
    Select({original});
    EXPECT_TRUE(Stroke({kControl}, 'C'));
    const std::vector<StageObject*> before = Markers();
    PointAt(kWidth / 2.0f, kHeight / 2.0f);
    const vec3_t target = GroundAt(kWidth / 2.0f, kHeight / 2.0f);
    const int32_t chunk = stage_.GetChunkIndexAtPosition(target.x, target.y);
    ASSERT_NE(chunk, 0) << "the pointer is over another chunk";
    EXPECT_TRUE(Stroke({kControl}, 'V'));
    const std::vector<StageObject*> pasted = NotIn(Markers(), before);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->chunk_index, chunk);
    EXPECT_FALSE(pasted[0]->IsGlobal());
    EXPECT_TRUE(PUIDManager::IsPUIDInChunkRange(pasted[0]->puid, chunk)) << pasted[0]->puid;
}

// ---- With the editor's panel and object list. ----

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

class StageEditorCommandsPanelTest : public StageEditorCommandsTest {
protected:
    const char* EditorUI() const override {
        return PROLOG
            "<root><array id=\"COMPONENTS\">"
            "<node type=\"RECTANGLE\" name=\"Editor\" position.x=\"0.75\" position.y=\"0.5\" "
            "rectangle.width=\"200\" rectangle.height=\"300\"/>"
            "<node type=\"LISTBOX\" name=\"StageObjectsList\"/>"
            "</array></root>";
    }
    void SetUp() override {
        StageEditorCommandsTest::SetUp();
        ScreenManager& sm = manager();
        const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
        sm.CaptureUIProjectionFrom(projection.m, 800, 600);
    }
    // A window point on the panel and one off it, found by the panel's own hit test.
    bool FindPoints(float* on, float* off) {
        UIComp* panel = editor_->GetComp("Editor");
        if (!panel) return false;
        bool found_on = false, found_off = false;
        for (float y = 10; y < kHeight; y += 20) {
            for (float x = 10; x < kWidth; x += 20) {
                const bool inside = panel->ContainsPoint(x, y);
                if (inside && !found_on) on[0] = x, on[1] = y, found_on = true;
                if (!inside && !found_off) off[0] = x, off[1] = y, found_off = true;
            }
        }
        return found_on && found_off;
    }
};

TEST_F(StageEditorCommandsPanelTest, DroppingAPlacementOntoThePanelDeletesWhatWasBeingPlaced) {
    float on[2] = {0.0f, 0.0f}, off[2] = {0.0f, 0.0f};
    ASSERT_TRUE(FindPoints(on, off));
    PointAt(on[0], on[1]);
    EXPECT_TRUE(editor_->IsPointerOverEditorUI());
    PointAt(off[0], off[1]);
    EXPECT_FALSE(editor_->IsPointerOverEditorUI());

    PlacingPalette palette;
    palette.placed = AddMarker("placed", 100, 100);
    StageObject* group_root = AddMarker("group_root", 200, 100);
    StageObject* group_child = AddMarker("group_child", 30, 0, group_root);
    Array<StageObject*> group;
    group.Add(group_child);  // a child listed before its root goes with the root
    group.Add(group_root);
    palette.SetPlacedObjects(group);
    AddMarker("stays", 300, 100);
    editor_->palettes.Add(&palette);

    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_MOVE, on[0], on[1]));
    for (StageObject* object : {palette.placed, group_root, group_child}) {
        EXPECT_FALSE(object->HasFlag(SO_FLAG_VISIBLE)) << object->id.c_str() << ": shown in the palette's panel";
    }
    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_MOVE, off[0], off[1]));
    EXPECT_TRUE(palette.placed->HasFlag(SO_FLAG_VISIBLE));

    EXPECT_TRUE(Pointer(DR_EVENT_POINTER_UP, on[0], on[1]));
    EXPECT_EQ(MarkerIds(), (Ids{"stays"}));
    EXPECT_EQ(palette.placed, nullptr);
    EXPECT_EQ(palette.GetPlacedObjects().Count(), 0);
    EXPECT_EQ(Popups(), 0);
    editor_->palettes.Clear();
}

TEST_F(StageEditorCommandsPanelTest, SelectAllOverTheObjectListTakesTheListedObjectsInLineOrder) {
    StageObject* a = AddMarker("a", 100, 100);
    AddMarker("b", 160, 100);
    StageObject* c = AddMarker("c", 220, 100);
    StageObject* gone = AddMarker("gone", 280, 100);
    stage_.DeleteStageObject(gone);  // its line outlives it
    UICompListbox* list = editor_->GetComp<UICompListbox>("StageObjectsList");
    ASSERT_NE(list, nullptr);
    list->RemoveAllLines();
    for (StageObject* object : {c, gone, a}) {
        const int line = list->AddLine(nullptr, "%s", object == gone ? "gone" : object->id.c_str());
        list->GetLine(line)->user_pointer = object;
    }
    ScreenPointer& pointer = manager().pointers[0];
    pointer.hovered = list;
    pointer.still_time = 0.0f;

    EXPECT_TRUE(Stroke({kControl}, 'A'));
    StageEditorSelection& selection = editor_->GetSelection();
    ASSERT_EQ(selection.Count(), 2);
    EXPECT_EQ(selection.Get(0), c);
    EXPECT_EQ(selection.Get(1), a);

    pointer.hovered = nullptr;
    EXPECT_TRUE(Stroke({kControl}, 'A'));
    EXPECT_EQ(SelectedIds(), (Ids{"a", "b", "c"}));
}

}  // namespace stage_editor_commands_test
