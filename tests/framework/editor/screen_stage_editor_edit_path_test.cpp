// The path editor in-process on a real stage and screen manager, the stage camera looking down
// on the stage's middle: node lines, clicks that append or insert (and do nothing on camera
// paths), CONTROL-drag snapping, BACKSPACE and DELETE, rounded duplicates, undo back to the
// first snapshot and the redo note, the result sent below and written into the value (in the
// owner's space for relative paths), look-at nodes turned into rotations on entry, flying, and
// the curve drawn with the hovered segment in its colour.
#include "framework/editor/screen_stage_editor_edit_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recording_graphics.h"

namespace screen_stage_editor_edit_path_test {

using Messages = std::vector<std::string>;

const int kWidth = 800;
const int kHeight = 600;
const int kShift = 16, kControl = 17, kBackspace = 8, kEscape = 27, kSpace = 32, kDelete = 46, kW = 87, kZ = 90;

// The screen the path editor answers: it keeps every message as "key=value".
class CallerScreen : public Screen {
public:
    CallerScreen() { SetName("PathCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    }
    Messages messages;
};

// The 3D lines drawn: the two end points and the packed colour.
struct Line3D {
    vec3_t from, to;
    uint32_t colour;
};
std::vector<Line3D>& DrawnLines() {
    static std::vector<Line3D> lines;
    return lines;
}
void RecordLine3D(const dr_batch_vertex_t* line) {
    DrawnLines().push_back(Line3D{{line[0].x, line[0].y, line[0].z}, {line[1].x, line[1].y, line[1].z}, line[0].color});
}

class ScreenStageEditorEditPathTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        HoldEngineInput();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        screen_ = std::make_unique<ScreenStageEditorEditPath>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        ASSERT_NE(screen_->ui_set, nullptr) << "the path editor's UI file loads";
        caller_ = std::make_unique<CallerScreen>();
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        manager().pointers[0].active = true;
        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
    }

    void TearDown() override {
        for (int key = 1; key < 256; key++) DRI_Engine.key_states[key] = 0;
        PopScreens();
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        screen_.reset();
        caller_.reset();
        FreeEditor();
        ReleaseEngineInput();
        StopServices();
    }

    void AddFiles() override {
        const char* file = "editor/ui/StageEditorEditPath.xml";
        ui_test::UIServices::Files()[file] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorEditPath.xml");
    }

    // A marker at (x, y) owning the PATH value "route" with nodes at the given points.
    KeyValuePath* AddRoute(const std::vector<vec3_t>& points, float x = 480.0f, float y = 300.0f) {
        owner_ = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "route_owner", x, y);
        EXPECT_NE(owner_, nullptr);
        KeyValuePath* value = new KeyValuePath("route", nullptr);
        for (const vec3_t& p : points) {
            PathNode node;
            node.x = p.x;
            node.y = p.y;
            node.z = p.z;
            value->path.nodes.Add(node);
        }
        owner_->key_values.AddKeyValue(value);
        return value;
    }
    // The three-node route across the middle, 100 units apart.
    KeyValuePath* AddStraightRoute() {
        return AddRoute({{380.0f, 480.0f, 0.0f}, {480.0f, 480.0f, 0.0f}, {580.0f, 480.0f, 0.0f}});
    }

    // The caller below, the owner and the value sent, the editor pushed.
    void Open(KeyValuePath* value) {
        manager().PushScreen(caller_.get());
        manager().SendScreenPointer(screen_.get(), "Owner", owner_);
        manager().SendScreenPointer(screen_.get(), "KeyValuePath", value);
        manager().PushScreen(screen_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), screen_.get());
    }

    void PointAt(const vec3_t& stage_point) {
        const vec3_t at = stage_.ProjectStagePointToScreen(stage_point);
        manager().pointers[0].position[0] = at.x;
        manager().pointers[0].position[1] = at.y;
    }
    bool Pointer(int type, int button = 510) {
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(manager().pointers[0].position[0]);
        event.pointer.y = static_cast<int32_t>(manager().pointers[0].position[1]);
        event.pointer.button_key = static_cast<int16_t>(button);
        manager().pointers[0].button_down = type == DR_EVENT_POINTER_DOWN;
        return screen_->OnEvent(&event);
    }
    bool ClickStage(const vec3_t& stage_point) {
        PointAt(stage_point);
        return Pointer(DR_EVENT_POINTER_DOWN);
    }
    void Key(std::initializer_list<int> held, int key) {
        dr_event_t event = test_support::PressKey(held, key);
        screen_->OnEvent(&event);
        test_support::ReleaseKey(held, key);
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }

    std::vector<float> Xs() const {
        std::vector<float> xs;
        for (const PathNode& node : screen_->path.nodes) xs.push_back(node.x);
        return xs;
    }
    std::vector<std::string> NodeLines() const {
        std::vector<std::string> lines;
        UICompListbox* list = screen_->GetComp<UICompListbox>("NodesList");
        for (int i = 0; list && i < list->GetLineCount(); i++) lines.push_back(list->GetLine(i)->text.c_str());
        return lines;
    }

    StageObject* owner_ = nullptr;
    std::unique_ptr<ScreenStageEditorEditPath> screen_;
    std::unique_ptr<CallerScreen> caller_;
};

TEST_F(ScreenStageEditorEditPathTest, TheUIFileHasEveryComponentTheScreenUses) {
    for (const char* name : {"Path",
                             "panel",
                             "PanelCameraTools",
                             "PanelPathTools",
                             "FreeFlyText",
                             "Message",
                             "OwnerPaths",
                             "NodesList",
                             "Tension",
                             "TensionSlider",
                             "SplineType",
                             "Looping",
                             "RelativeCoordinates",
                             "PlaybackSpeed",
                             "CameraFOV",
                             "CameraNearZ",
                             "CameraFarZ",
                             "RecordFOVNearFarZ",
                             "UseGroundZPosition",
                             "PlaybackCameraPath",
                             "CameraPathAnimationKey",
                             "NodeProperties",
                             "Node_title",
                             "Node_pos_x",
                             "Node_pos_y",
                             "Node_pos_z",
                             "aligner_node_values",
                             "Node_BOOLEAN.ease_in",
                             "Node_BOOLEAN.ease_out",
                             "Node_FLOAT.pause_in_seconds",
                             "NodeScript",
                             "NodeKeyValues",
                             "Select",
                             "Cancel",
                             "NodeNext",
                             "NodePrev",
                             "NodeDuplicate",
                             "NodeMoveForward",
                             "NodeMoveBack",
                             "NodeDelete",
                             "AddNodeFromCamera",
                             "RecordCameraToNode",
                             "NodeCameraToNode",
                             "EnterFreeFlyMode"}) {
        EXPECT_NE(screen_->GetComp(name), nullptr) << name;
    }
    EXPECT_TRUE(screen_->GetComp("Path")->custom_draw) << "the path is drawn with the component";
    EXPECT_TRUE(manager().GetCheckboxValue(screen_->GetComp("UseGroundZPosition"), false));
}

TEST_F(ScreenStageEditorEditPathTest, OpeningListsOneLinePerNodeAndFillsTheNodeFields) {
    ASSERT_NO_FATAL_FAILURE(Open(AddRoute({{10.4f, -20.0f, 3.0f}, {100.0f, 200.0f, 0.0f}})));
    EXPECT_EQ(NodeLines(), (std::vector<std::string>{"#0: (10, -20, 3)", "#1: (100, 200, 0)"}));
    EXPECT_EQ(screen_->selected_node, 0) << "refreshing makes the selection valid";
    EXPECT_STREQ(manager().GetCompText(screen_->GetComp("Node_title"), "").c_str(), "1/2");
    EXPECT_STREQ(manager().GetCompText(screen_->GetComp("Node_pos_x"), "").c_str(), "10.4");
    EXPECT_STREQ(manager().GetCompText(screen_->GetComp("Tension"), "").c_str(), "1");
    EXPECT_EQ(screen_->undo_snapshots.size(), 1u) << "the push adds nothing to the first snapshot";
}

TEST_F(ScreenStageEditorEditPathTest, AClickAppendsOrInsertsIntoAMoveRouteAndDoesNothingOnACameraPath) {
    struct Case {
        const char* what;
        bool rotation_node;  // a node carries a "rotation": a camera path
        bool camera_owner;
        bool over_button;  // the pointer rests on one of the screen's buttons
        float t;           // where on segment 0 the click lands; negative: far from the route
        std::vector<float> xs;
    };
    const Case cases[] = {
        {"append far away", false, false, false, -1.0f, {380.0f, 480.0f, 580.0f, 480.0f}},
        {"insert into segment 0", false, false, false, 0.5f, {380.0f, 430.0f, 480.0f, 580.0f}},
        {"camera path", true, false, false, 0.5f, {380.0f, 480.0f, 580.0f}},
        {"camera owner", false, true, false, -1.0f, {380.0f, 480.0f, 580.0f}},
        {"over a button", false, false, true, -1.0f, {380.0f, 480.0f, 580.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyValuePath* value = AddStraightRoute();
        if (c.rotation_node) {
            value->path.nodes[0].values = new KeyValueStore();
            value->path.nodes[0].values->SetKeyValueQuaternion("rotation", 1.0f, 0.0f, 0.0f, 0.0f);
        }
        StageObject* marker = owner_;
        if (c.camera_owner) {
            owner_ = stage_editor_test::AddObject(stage_, SO_TYPE_CAMERA, "path_camera", 0.0f, 0.0f);
            ASSERT_NE(owner_, nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(Open(value));
        const vec3_t at = c.t < 0.0f ? vec3_t{480.0f, 700.0f, 0.0f} : screen_->preview.EvaluateSegmentByIndex(0, c.t);
        manager().pointers[0].hovered = c.over_button ? screen_->GetComp("Select") : nullptr;
        EXPECT_TRUE(ClickStage(at));
        manager().pointers[0].hovered = nullptr;
        std::vector<float> xs = Xs();
        for (float& x : xs) x = std::round(x);
        EXPECT_EQ(xs, c.xs);
        if (xs.size() == 4) {
            const int expected = c.t < 0.0f ? 3 : 1;
            EXPECT_EQ(screen_->selected_node, expected);
            EXPECT_EQ(NodeLines().size(), 4u);
        }
        PopScreens();
        if (owner_ != marker) stage_.DeleteStageObject(owner_);
        stage_.DeleteStageObject(marker);
    }
}

TEST_F(ScreenStageEditorEditPathTest, DraggingANodeWithControlSnapsToTheGrid) {
    struct Case {
        float to_x;
        bool shift;
        float snapped;
    };
    // Sixty units, thirty with SHIFT, halves away from zero.
    const Case cases[] = {{-30.5f, false, -60.0f}, {29.5f, false, 0.0f},   {30.5f, false, 60.0f},
                          {44.0f, true, 30.0f},    {-46.0f, true, -60.0f}, {89.0f, true, 90.0f}};
    ASSERT_NO_FATAL_FAILURE(Open(AddRoute({{480.0f, 480.0f, 0.0f}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to_x);
        screen_->path.nodes[0].x = 480.0f;
        screen_->path.nodes[0].y = 480.0f;
        PointAt({480.0f, 480.0f, 0.0f});
        manager().pointers[0].button_down = false;
        Pointer(DR_EVENT_POINTER_MOVE);
        ASSERT_EQ(screen_->hovered_node, 0);
        test_support::FilterKey(DR_EVENT_KEY_DOWN, kControl);
        if (c.shift) test_support::FilterKey(DR_EVENT_KEY_DOWN, kShift);
        PointAt({480.0f + c.to_x, 480.0f, 0.0f});
        manager().pointers[0].button_down = true;
        dr_event_t move;
        DR_InitEvent(&move, DR_EVENT_POINTER_MOVE);
        EXPECT_TRUE(screen_->OnEvent(&move));
        if (c.shift) test_support::FilterKey(DR_EVENT_KEY_UP, kShift);
        test_support::FilterKey(DR_EVENT_KEY_UP, kControl);
        EXPECT_FLOAT_EQ(screen_->path.nodes[0].x, 480.0f + c.snapped);
        EXPECT_FLOAT_EQ(screen_->path.nodes[0].y, 480.0f);
        Pointer(DR_EVENT_POINTER_UP);
    }
}

TEST_F(ScreenStageEditorEditPathTest, BackspaceRemovesTheLastNodeAndDeleteTheHoveredOne) {
    struct Case {
        const char* what;
        int key;
        int hovered;
        int selected;
        bool typing;
        std::vector<float> xs;
        int selected_after;
    };
    const Case cases[] = {
        {"backspace", kBackspace, -1, 0, false, {380.0f, 480.0f}, 0},
        {"backspace while typing", kBackspace, -1, 0, true, {380.0f, 480.0f, 580.0f}, 0},
        {"delete the hovered node before the selection", kDelete, 0, 2, false, {480.0f, 580.0f}, 1},
        {"delete the selected node", kDelete, 1, 1, false, {380.0f, 580.0f}, 0},
        {"delete with nothing hovered", kDelete, -1, 1, false, {380.0f, 480.0f, 580.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Open(AddStraightRoute()));
        screen_->hovered_node = c.hovered;
        screen_->selected_node = c.selected;
        if (c.typing) manager().pointers[0].focus = screen_->GetComp("Tension");
        Key({}, c.key);
        manager().pointers[0].focus = nullptr;
        EXPECT_EQ(Xs(), c.xs);
        EXPECT_EQ(screen_->selected_node, c.selected_after);
        EXPECT_EQ(NodeLines().size(), c.xs.size());
        EXPECT_EQ(screen_->undo_snapshots.size(), c.xs.size() == 3 ? 1u : 2u) << "a change is a snapshot";
        PopScreens();
        stage_.DeleteStageObject(owner_);
    }
}

TEST_F(ScreenStageEditorEditPathTest, ADuplicateHasWholeNumberCoordinatesAndTheCopiedNodeStaysSelected) {
    KeyValuePath* value = AddRoute({{0.0f, 0.0f, 0.0f}, {10.6f, 0.0f, 0.0f}});
    value->path.nodes[1].values = new KeyValueStore();
    value->path.nodes[1].values->SetKeyValueFloat("speed_mul", 2.0f);
    ASSERT_NO_FATAL_FAILURE(Open(value));
    screen_->selected_node = 1;
    Click("NodeDuplicate");
    ASSERT_EQ(Xs(), (std::vector<float>{0.0f, 11.0f, 10.6f}));
    EXPECT_EQ(screen_->selected_node, 2);
    ASSERT_NE(screen_->path.nodes[1].values, nullptr);
    EXPECT_NE(screen_->path.nodes[1].values, screen_->path.nodes[2].values) << "the copy has its own store";
    EXPECT_FLOAT_EQ(screen_->path.nodes[1].values->GetKeyValueFloat("speed_mul", 0.0f), 2.0f);
}

TEST_F(ScreenStageEditorEditPathTest, ControlZGoesBackToTheFirstSnapshotAndShiftAnswersWithTheRedoNote) {
    ASSERT_NO_FATAL_FAILURE(Open(AddStraightRoute()));
    Key({kControl}, kZ);
    EXPECT_EQ(Xs(), (std::vector<float>{380.0f, 480.0f, 580.0f})) << "right after opening nothing changes";

    // A drag and its release, then a click that appends: two snapshots more.
    PointAt({480.0f, 480.0f, 0.0f});
    Pointer(DR_EVENT_POINTER_MOVE);
    ASSERT_EQ(screen_->hovered_node, 1);
    PointAt({480.0f, 600.0f, 0.0f});
    manager().pointers[0].button_down = true;
    dr_event_t move;
    DR_InitEvent(&move, DR_EVENT_POINTER_MOVE);
    screen_->OnEvent(&move);
    Pointer(DR_EVENT_POINTER_UP);
    ASSERT_NEAR(screen_->path.nodes[1].y, 600.0f, 0.5f);
    ClickStage({900.0f, 900.0f, 0.0f});
    Pointer(DR_EVENT_POINTER_UP);
    ASSERT_EQ(screen_->path.nodes.Count(), 4);

    Key({kControl}, kZ);
    EXPECT_EQ(screen_->path.nodes.Count(), 3);
    EXPECT_NEAR(screen_->path.nodes[1].y, 600.0f, 0.5f);
    Key({kControl}, kZ);
    EXPECT_FLOAT_EQ(screen_->path.nodes[1].y, 480.0f) << "back where it was";
    Key({kControl}, kZ);
    EXPECT_EQ(Xs(), (std::vector<float>{380.0f, 480.0f, 580.0f})) << "the first snapshot stays";
    EXPECT_EQ(NodeLines()[1], "#1: (480, 480, 0)");

    Key({kControl, kShift}, kZ);
    ASSERT_EQ(manager().GetScreenFromTop(0), popup_.get()) << "the note is shown";
    EXPECT_STREQ(manager().GetCompText(popup_->GetComp("Text"), "").c_str(), "Redo not implemented");
    EXPECT_STREQ(manager().GetCompText(popup_->GetComp("Title"), "").c_str(), "Note");
    EXPECT_EQ(screen_->path.nodes.Count(), 3);
}

TEST_F(ScreenStageEditorEditPathTest, SelectAnswersTheScreenBelowAndWritesTheValueInTheOwnersSpace) {
    struct Case {
        bool relative;
        float node_x;   // as stored in the value
        float stage_x;  // as edited
        const char* written;
    };
    // The owner stands at x 100; coordinates are written as whole numbers.
    const Case cases[] = {{true, 50.4f, 150.4f, "50,0,0"}, {false, 50.4f, 50.4f, "50,0,0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        KeyValuePath* value = AddRoute({{c.node_x, 0.0f, 0.0f}}, 100.0f, 0.0f);
        value->path.relative_coordinates = c.relative;
        ASSERT_NO_FATAL_FAILURE(Open(value));
        EXPECT_NEAR(screen_->path.nodes[0].x, c.stage_x, 0.01f) << "edited in stage space";
        Click("Select");
        ASSERT_EQ(caller_->messages.size(), 1u);
        const std::string& message = caller_->messages[0];
        EXPECT_EQ(message.rfind("EditPath=", 0), 0u) << message;
        EXPECT_NE(message.find(c.written), std::string::npos) << message;
        EXPECT_EQ(message, "EditPath=" + std::string(value->ToString().c_str())) << "the value holds the same text";
        EXPECT_FLOAT_EQ(value->path.nodes[0].x, 50.0f);
        EXPECT_TRUE(screen_->leaving || !manager().IsScreenInStack(screen_.get()));
        PopScreens();
        caller_->messages.clear();
        stage_.DeleteStageObject(owner_);
    }
}

TEST_F(ScreenStageEditorEditPathTest, CancelAnswersNothingAndLeavesTheValueAlone) {
    KeyValuePath* value = AddStraightRoute();
    const std::string before = value->ToString().c_str();
    ASSERT_NO_FATAL_FAILURE(Open(value));
    ClickStage({900.0f, 900.0f, 0.0f});
    Click("Cancel");
    EXPECT_TRUE(caller_->messages.empty());
    EXPECT_EQ(std::string(value->ToString().c_str()), before);
}

TEST_F(ScreenStageEditorEditPathTest, TheLensFieldsAndTheTensionSliderClampWhatTheyStore) {
    ASSERT_NO_FATAL_FAILURE(Open(AddStraightRoute()));
    SOCamera* camera = stage_.active_camera;
    struct Case {
        const char* field;
        const char* text;
        float near_before, far_before;
        float fov_degrees, near_z, far_z;  // 0: not checked
    };
    const Case cases[] = {
        {"CameraNearZ", "5000", 60.0f, 3000.0f, 0.0f, 3000.0f, 0.0f},
        {"CameraNearZ", "0", 60.0f, 3000.0f, 0.0f, 1.0f, 3000.0f},
        {"CameraFarZ", "5", 60.0f, 3000.0f, 0.0f, 60.0f, 70.0f},
        {"CameraFarZ", "", 60.0f, 3000.0f, 0.0f, 60.0f, 10000.0f},
        {"CameraFOV", "200", 60.0f, 3000.0f, 170.0f, 0.0f, 0.0f},
        {"CameraFOV", "", 60.0f, 3000.0f, 60.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        camera->near_z = c.near_before;
        camera->far_z = c.far_before;
        manager().SetCompText(screen_->GetComp(c.field), "%s", c.text);
        Click(c.field);
        if (c.fov_degrees > 0.0f) {
            EXPECT_NEAR(camera->fov * 57.29578f, c.fov_degrees, 0.001f);
        }
        if (c.near_z > 0.0f) {
            EXPECT_FLOAT_EQ(camera->near_z, c.near_z);
        }
        if (c.far_z > 0.0f) {
            EXPECT_FLOAT_EQ(camera->far_z, c.far_z);
        }
    }
    manager().SetSliderValue(screen_->GetComp("TensionSlider"), 0.456f);
    Click("TensionSlider");
    EXPECT_FLOAT_EQ(screen_->path.tension, 0.46f);
    EXPECT_STREQ(manager().GetCompText(screen_->GetComp("Tension"), "").c_str(), "0.46");
    EXPECT_EQ(screen_->undo_snapshots.size(), 2u);
}

TEST_F(ScreenStageEditorEditPathTest, TheNodeScriptOpensInTheCodeEditorAndItsReplyIsSummedUpOnTheButton) {
    ASSERT_NO_FATAL_FAILURE(Open(AddStraightRoute()));
    screen_->selected_node = 1;
    Click("NodeScript");
    const ScreenCodeEditorRequest& request = ScreenCodeEditor::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Key Value 'script' Script");
    EXPECT_STREQ(request.text.c_str(), ScreenStageEditorEditPath::kDefaultNodeScript);
    EXPECT_EQ(request.receiver, screen_.get());
    EXPECT_STREQ(request.reply_key.c_str(), "EditNodeScript");
    ScreenCodeEditor::Close();

    struct Case {
        const char* script;
        const char* button;
    };
    const Case cases[] = {
        {"function OnNode(so, nkvs)\n{\n\tWait(2);\n}\n", "Script: { \tWait(2); } "},
        {"function OnNode(so, nkvs)\n{\n\tLongerCall(1, 2, 3, 4, 5);\n}\n",
         "Script: { \tLongerCall(1, 2, 3, 4, 5); |11ff11|..."},
        {" \n\t", "Edit Node Script..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        manager().SendScreenMessage(screen_.get(), "EditNodeScript", c.script);
        EXPECT_STREQ(manager().GetCompText(screen_->GetComp("NodeScript"), "").c_str(), c.button);
    }
    EXPECT_EQ(screen_->path.nodes[1].values->FindKeyValue("script"), nullptr) << "a blank script is dropped";
}

TEST_F(ScreenStageEditorEditPathTest, LookAtNodesBecomeRotationsOnEntry) {
    struct Case {
        vec3_t look_at, up;
        float q[4];
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 100.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
        {{100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        KeyValuePath* value = AddRoute({{0.0f, 0.0f, 0.0f}});
        value->path.nodes[0].values = new KeyValueStore();
        value->path.nodes[0].values->SetKeyValuePosition("look_at", c.look_at.x, c.look_at.y, c.look_at.z);
        value->path.nodes[0].values->SetKeyValueFloat3("up", c.up.x, c.up.y, c.up.z);
        ASSERT_NO_FATAL_FAILURE(Open(value));
        const KeyValueStore* store = screen_->path.nodes[0].values;
        ASSERT_NE(store, nullptr);
        const KeyValueQuaternion* q = store->FindKeyValueQuaternion("rotation");
        ASSERT_NE(q, nullptr);
        EXPECT_NEAR(q->w, c.q[0], 1e-5f);
        EXPECT_NEAR(q->x, c.q[1], 1e-5f);
        EXPECT_NEAR(q->y, c.q[2], 1e-5f);
        EXPECT_NEAR(q->z, c.q[3], 1e-5f);
        EXPECT_EQ(store->FindKeyValue("look_at"), nullptr);
        EXPECT_EQ(store->FindKeyValue("up"), nullptr);
        PopScreens();
        stage_.DeleteStageObject(owner_);
    }
}

TEST_F(ScreenStageEditorEditPathTest, FlyingSpaceAddsACameraNodeEscapeLeavesAndBackWaitsForAnUpdate) {
    ASSERT_NO_FATAL_FAILURE(Open(AddStraightRoute()));
    Key({}, kW);
    ASSERT_TRUE(screen_->fly_camera.active);
    screen_->OnUpdate(0.0f);
    screen_->OnBackAction();
    EXPECT_TRUE(caller_->messages.empty()) << "back is refused while flying";

    const int before = fw().console.messages.Count();
    Key({}, kSpace);
    ASSERT_EQ(screen_->path.nodes.Count(), 4);
    const PathNode& node = screen_->path.nodes[3];
    EXPECT_NEAR(node.x, 480.0f, 0.5f);
    EXPECT_NEAR(node.z, -1600.0f, 0.5f);
    ASSERT_NE(node.values, nullptr);
    EXPECT_NE(node.values->FindKeyValueQuaternion("rotation"), nullptr) << "the camera's orientation is recorded";
    ASSERT_EQ(fw().console.messages.Count(), before + 1);
    EXPECT_STREQ(fw().console.messages[before]->text.c_str(), "Added node (480, 480, -1600)");

    Key({}, kEscape);
    EXPECT_FALSE(screen_->fly_camera.active);
    screen_->OnBackAction();
    EXPECT_TRUE(caller_->messages.empty()) << "still refused until the next update";
    screen_->OnUpdate(0.0f);
    screen_->OnBackAction();
    ASSERT_EQ(caller_->messages.size(), 1u);
    EXPECT_EQ(caller_->messages[0].rfind("EditPath=", 0), 0u);
}

TEST_F(ScreenStageEditorEditPathTest, TheCurveIsDrawnWithTheHoveredSegmentInItsColour) {
    ASSERT_NO_FATAL_FAILURE(Open(AddStraightRoute()));
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    auto* const previous_line_3d = services_.graphics->DR_Graphics_DrawLine3D;
    services_.graphics->DR_Graphics_DrawLine3D = RecordLine3D;
    screen_->transition_phase = 1.0f;
    PointAt(screen_->preview.EvaluateSegmentByIndex(1, 0.5f));
    DrawnLines().clear();
    screen_->OnDraw();
    int white = 0, hovered = 0;
    for (const Line3D& line : DrawnLines()) {
        if (line.colour == 0xFFFFFFFFu) {
            white++;
            EXPECT_LE(line.to.x, 480.01f) << "segment 0 is white";
        } else if (line.colour == 0xFF33CCFFu) {
            hovered++;
            EXPECT_GE(line.from.x, 479.99f) << "segment 1 is the hovered one";
        }
    }
    EXPECT_EQ(white, 10) << "ten pieces per short segment";
    EXPECT_EQ(hovered, 10);

    // Over a node no segment counts as hovered.
    PointAt({480.0f, 480.0f, 0.0f});
    Pointer(DR_EVENT_POINTER_MOVE);
    DrawnLines().clear();
    screen_->OnDrawComp(screen_->GetComp("Path"));
    for (const Line3D& line : DrawnLines()) EXPECT_NE(line.colour, 0xFF33CCFFu);
    services_.graphics->DR_Graphics_DrawLine3D = previous_line_3d;
}

}  // namespace screen_stage_editor_edit_path_test
