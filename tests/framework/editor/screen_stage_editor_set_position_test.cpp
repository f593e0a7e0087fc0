// The set-position screen in-process on a real stage and screen manager: "Value" in both modes,
// the fields, ground clicks with and without "UseGroundZ", both answer forms, a transform given
// relative to an object shown in stage coordinates and answered in the object's again,
// "SelectNone", Enter answering what was typed, and the pulsing square it draws.
#include "framework/editor/screen_stage_editor_set_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/geometry.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recorded_messages.h"

namespace screen_stage_editor_set_position_test {

using Messages = std::vector<std::string>;

const int kWidth = 800;
const int kHeight = 600;
const float kPi = 3.14159265358979f;

// The screen the answers go to: it keeps every message as "key=value".
class CallerScreen : public Screen {
public:
    CallerScreen() { SetName("SetPositionCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    }
    Messages messages;
};

// The numbers of a comma-separated answer.
std::vector<float> Numbers(const std::string& text) {
    std::vector<float> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        numbers.push_back(static_cast<float>(atof(text.substr(start, comma - start).c_str())));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return numbers;
}

void DrawLine3D(const dr_batch_vertex_t* line) {
    test_support::RecordGraphicsCall("DrawLine3D", {line[0].x, line[0].y, line[0].z, line[1].x, line[1].y, line[1].z});
}

class SetPositionTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        screen_ = std::make_unique<ScreenStageEditorSetPosition>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        ASSERT_NE(screen_->ui_set, nullptr) << "the UI file loads";
        caller_ = std::make_unique<CallerScreen>();
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        test_support::ClearMessages();
    }
    void TearDown() override {
        for (int key = 1; key < 256; key++) DRI_Engine.key_states[key] = 0;
        PopScreens();
        screen_.reset();
        caller_.reset();
        GroundTileType::DeleteAll();
        test_support::ClearGraphicsCalls();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditorSetPosition.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorSetPosition.xml");
    }

    // The messages an opener sends, then the screen pushed above the caller.
    void Open(const char* mode, const char* value, StageObject* relative_to = nullptr) {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        caller_->messages.clear();
        manager().PushScreen(caller_.get());
        Send("Mode", mode);
        Send("ReturnMessageKey", "Picked");
        Send("Message", "Where?");
        Send("Value", value);
        screen_->OnScreenPointer("StageObjectRelativeTo", relative_to);
        manager().PushScreen(screen_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), screen_.get());
    }
    void Send(const char* key, const char* value) { manager().SendScreenMessage(screen_.get(), key, value); }
    bool Leaves() const { return screen_->leaving || !manager().IsScreenInStack(screen_.get()); }
    std::string Text(const char* name) const {
        const UICompEditbox* field = screen_->GetComp<UICompEditbox>(name);
        return field ? field->text.c_str() : "(none)";
    }
    std::vector<std::string> Fields() const {
        return {Text("Position_x"), Text("Position_y"), Text("Position_z"), Text("Angle_z")};
    }
    void Type(const char* name, const char* text) {
        UICompEditbox* field = screen_->GetComp<UICompEditbox>(name);
        ASSERT_NE(field, nullptr) << name;
        manager().SetKeyboardFocusComp(field);
        field->SetText("%s", text);
    }
    bool Enter() {
        const dr_event_t event = test_support::PressKey({}, 13);
        const bool consumed = screen_->OnEvent(&event);
        test_support::ReleaseKey({}, 13);
        return consumed;
    }
    // The one answer the caller got, without its key.
    std::string Answer() const {
        if (caller_->messages.size() != 1) return "(" + std::to_string(caller_->messages.size()) + " answers)";
        const std::string& message = caller_->messages[0];
        EXPECT_EQ(message.substr(0, 7), "Picked=");
        return message.substr(7);
    }
    int Popups(int level) const {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages()) {
            if (message.kind == test_support::MessageKind::kPopup && message.level == level) count++;
        }
        return count;
    }

    std::unique_ptr<ScreenStageEditorSetPosition> screen_;
    std::unique_ptr<CallerScreen> caller_;
};

TEST_F(SetPositionTest, ValueIsParsedByTheModeAndShownInTheFields) {
    const std::string long_number = "1" + std::string(63, '0');  // 64 characters
    const struct {
        const char* mode;
        std::string value;
        bool missing;
        std::vector<std::string> fields;  // x, y, z, angle in degrees
        bool relative;
    } cases[] = {
        {"SetPosition", "100,200", false, {"100", "200", "0", "0"}, false},
        {"SetPosition", "1.5,-2,3,9", false, {"1.5", "-2", "3", "0"}, false},
        {"SetPosition", "", true, {"0", "0", "0", "0"}, false},
        {"SetPosition", long_number + ",5,x", false, {"0", "5", "0", "0"}, false},
        {"SetTransform", "0,-1,0,10,1,0,0,20,0,0,1,30,0,0,0,1,1", false, {"10", "20", "30", "90"}, true},
        {"SetTransform", "1,0,0,4,0,1,0,5,0,0,1,6,0,0,0,1,true", false, {"4", "5", "6", "0"}, true},
        {"SetTransform", "1,0,0,4,0,1,0,5,0,0,1,6,0,0,0,1,TRUE", false, {"4", "5", "6", "0"}, true},
        {"SetTransform", "1,0,0,4,0,1,0,5,0,0,1,6,0,0,0,1,yes", false, {"4", "5", "6", "0"}, false},
        {"SetTransform", "1,0,0,4,0,1,0,5", false, {"4", "5", "0", "0"}, false},
        {"SetTransform", "", true, {"0", "0", "0", "0"}, false},
    };
    for (const auto& c : cases) {
        screen_->relative = !c.relative;
        Send("Mode", c.mode);
        Send("Value", c.missing ? nullptr : c.value.c_str());
        EXPECT_EQ(Fields(), c.fields) << c.mode << " '" << c.value << "'";
        EXPECT_EQ(screen_->relative, c.mode == std::string("SetPosition") ? !c.relative : c.relative) << c.value;
        EXPECT_EQ(manager().GetCheckboxValue(screen_->GetComp("RelativeCoordinates"), !screen_->relative),
                  screen_->relative)
            << c.value;
    }
    // A missing transform is all zeros; a position keeps the angle it had.
    for (float element : screen_->transform) EXPECT_EQ(element, 0.0f);
    Send("Mode", "SetTransform");
    Send("Value", "0,-1,0,0,1,0,0,0,0,0,1,0,0,0,0,1,0");
    Send("Mode", "SetPosition");
    Send("Value", "7,8,9");
    EXPECT_EQ(Fields(), (std::vector<std::string>{"7", "8", "9", "90"}));
    EXPECT_NEAR(screen_->transform[1], -1.0f, 1e-6f);
    EXPECT_EQ(screen_->transform[3], 7.0f);
    EXPECT_EQ(screen_->transform[11], 9.0f);

    // Another mode parses nothing and says so.
    Send("Mode", "SetColour");
    Send("Value", "1,2,3");
    EXPECT_EQ(Popups(2), 1);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"7", "8", "9", "90"}));
    ASSERT_FALSE(test_support::Messages().empty());
    EXPECT_EQ(test_support::Messages().back().text, "Unknown mode 'SetColour'.");
    Send("Message", "Put it here.");
    EXPECT_STREQ(screen_->GetComp<UICompTextbox>("Message")->text.c_str(), "Put it here.");
}

TEST_F(SetPositionTest, BothAnswerFormsGoToTheScreenBelowOnceAndTheModeResets) {
    const struct {
        const char* mode;
        const char* value;
        const char* action;  // a button, "enter" or "back"
        const char* answer;  // null: none
    } cases[] = {
        {"SetPosition", "1.4,2.6,-3.5", "Select", "1,3,-4"},
        {"SetPosition", "1.4,2.6,-3.5", "enter", "1,3,-4"},
        {"SetPosition", "5,6,7", "SelectNone", "0,0,0"},
        {"SetPosition", "5,6,7", "Cancel", nullptr},
        {"SetPosition", "5,6,7", "back", nullptr},
        {"SetTransform", "1,0,0,4,0,1,0,5,0,0,1,6,0,0,0,1,0", "Select", "1,-0,0,4,0,1,0,5,0,0,1,6,0,0,0,1,0"},
        {"SetTransform", "0,-1,0,4,1,0,0,5,0,0,1,6,0,0,0,1,1", "enter", nullptr},
        {"SetTransform", "0,-1,0,4,1,0,0,5,0,0,1,6,0,0,0,1,0", "SelectNone", "1,-0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,0"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open(c.mode, c.value));
        for (int times = 0; times < 2; times++) {
            if (std::string(c.action) == "enter") {
                EXPECT_TRUE(Enter());
            } else if (std::string(c.action) == "back") {
                screen_->OnBackAction();
            } else {
                EXPECT_TRUE(screen_->OnClick(screen_->GetComp(c.action))) << c.action;
            }
        }
        EXPECT_TRUE(Leaves()) << c.mode << " " << c.action;
        if (!c.answer && std::string(c.mode) == "SetTransform") {
            // The 90-degree turn: 17 elements, the rotation to float precision.
            const std::vector<float> numbers = Numbers(Answer());
            ASSERT_EQ(numbers.size(), 17u);
            const float expected[17] = {0, -1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1, 1};
            for (int i = 0; i < 17; i++) EXPECT_NEAR(numbers[i], expected[i], 1e-5f) << i;
        } else if (c.answer) {
            EXPECT_EQ(Answer(), c.answer) << c.mode << " " << c.action;
        } else {
            EXPECT_TRUE(caller_->messages.empty()) << c.mode << " " << c.action;
        }
        PopScreens();
        EXPECT_STREQ(screen_->mode.c_str(), "SetPosition") << "leaving puts the mode back";
    }
    // A mode of neither kind: a popup, no answer, the screen still closes.
    ASSERT_NO_FATAL_FAILURE(Open("SetPosition", "1,2,3"));
    screen_->mode = "Other";
    EXPECT_TRUE(screen_->OnClick(screen_->GetComp("Select")));
    EXPECT_EQ(Popups(1), 1);
    EXPECT_TRUE(caller_->messages.empty());
    EXPECT_TRUE(Leaves());
}

TEST_F(SetPositionTest, EnterAnswersWhatWasTypedInBothModes) {
    const struct {
        const char* mode;
        const char* value;
        const char* answer;
    } cases[] = {
        {"SetPosition", "1,2,3", "50,2,3"},
        {"SetTransform", "1,0,0,1,0,1,0,2,0,0,1,3,0,0,0,1,0", "1,-0,0,50,0,1,0,2,0,0,1,3,0,0,0,1,0"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open(c.mode, c.value));
        // Typing into the field that keeps the focus: nothing has read it yet.
        ASSERT_NO_FATAL_FAILURE(Type("Position_x", "50"));
        EXPECT_EQ(screen_->position[0], 1.0f);
        EXPECT_TRUE(Enter());
        EXPECT_EQ(Answer(), c.answer) << c.mode;
        PopScreens();
    }
    // Losing the focus or a click on a field reads the fields too.
    ASSERT_NO_FATAL_FAILURE(Open("SetPosition", "1,2,3"));
    ASSERT_NO_FATAL_FAILURE(Type("Position_y", "-8"));
    screen_->OnCompFocusLost(&manager().pointers[0], screen_->GetComp("Position_y"));
    EXPECT_EQ(screen_->position[1], -8.0f);
    ASSERT_NO_FATAL_FAILURE(Type("Angle_z", "45"));
    EXPECT_TRUE(screen_->OnClick(screen_->GetComp("Position_z")));
    EXPECT_NEAR(screen_->angle, kPi / 4, 1e-6f);
    EXPECT_NEAR(screen_->transform[4], std::sqrt(0.5f), 1e-6f);
    ASSERT_NO_FATAL_FAILURE(Type("Position_z", "ground"));
    EXPECT_TRUE(screen_->OnClick(screen_->GetComp("Position_x")));
    EXPECT_EQ(screen_->position[2], 0.0f) << "not a number gives 0";
}

TEST_F(SetPositionTest, AGroundClickPutsThePositionThereAndOnTheGroundWhileUseGroundZIsTicked) {
    // The cell under the point is raised but has no tile: the ground model is hit at its height
    // while the ground height there (of tiled cells only) is the default, 0.
    GroundTileType::Create("grass");
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) stage_.GetCell(x, y)->tile_type = GroundTileType::Find("grass");
    }
    stage_.SetGroundTileZ(8, 8, -40.0f);
    stage_.GetCell(8, 8)->tile_type = nullptr;
    const vec3_t at = stage_.ProjectStagePointToScreen(vec3_t{490.0f, 495.0f, -40.0f});
    const vec3_t hit = stage_.ProjectScreenPointToGround(at.x, at.y, 0.0f);
    const float ground_z = stage_.GetGroundZAtPosition(hit, 0.0f);
    ASSERT_NE(ground_z, hit.z) << "the hit height and the ground height differ there";
    const struct {
        const char* name;
        int button;
        bool over_component;
        int use_ground_z;  // 1 ticked, 0 unticked, -1 no such checkbox
        bool consumed;
        bool placed;
        float z;
    } cases[] = {
        {"ticked", 510, false, 1, true, true, ground_z},         {"unticked", 510, false, 0, true, true, hit.z},
        {"no checkbox", 510, false, -1, true, true, ground_z},   {"over a component", 510, true, 1, true, false, 0.0f},
        {"the right button", 511, false, 1, false, false, 0.0f},
    };
    UIComp* use_ground_z = screen_->GetComp("UseGroundZ");
    ASSERT_NE(use_ground_z, nullptr);
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open("SetPosition", "1,2,3"));
        manager().SetCheckboxValue(use_ground_z, c.use_ground_z != 0);
        use_ground_z->name = c.use_ground_z < 0 ? "UseGroundZ_gone" : "UseGroundZ";
        use_ground_z->UpdateNameHash();
        manager().pointers[0].position[0] = at.x;
        manager().pointers[0].position[1] = at.y;
        manager().pointers[0].hovered = c.over_component ? screen_->GetComp("Select") : &manager().placeholder_comp;
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_POINTER_DOWN);
        event.pointer.x = static_cast<int32_t>(at.x);
        event.pointer.y = static_cast<int32_t>(at.y);
        event.pointer.button_key = static_cast<int16_t>(c.button);
        EXPECT_EQ(screen_->OnEvent(&event), c.consumed) << c.name;
        manager().pointers[0].hovered = nullptr;
        if (c.placed) {
            EXPECT_EQ(screen_->position[0], hit.x) << c.name;
            EXPECT_EQ(screen_->position[1], hit.y) << c.name;
            EXPECT_NEAR(hit.x, 490.0f, 0.5f);
            EXPECT_NEAR(hit.y, 495.0f, 0.5f);
            EXPECT_EQ(screen_->position[2], c.z) << c.name;
            EXPECT_NEAR(atof(Text("Position_z").c_str()), c.z, 1e-3) << c.name;
        } else {
            EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "2", "3", "0"})) << c.name;
        }
        EXPECT_FALSE(Leaves()) << c.name;
        EXPECT_TRUE(caller_->messages.empty()) << c.name;
    }
    use_ground_z->name = "UseGroundZ";
    use_ground_z->UpdateNameHash();
}

TEST_F(SetPositionTest, ARelativeTransformIsShownInStageCoordinatesAndAnsweredInTheObjects) {
    StageObject* owner = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "owner", 300, 200);
    ASSERT_NE(owner, nullptr);
    owner->transform.SetAngle(kPi / 2);
    owner->transform.UpdateMatrices();
    // 30 degrees about z at (10, 20, 5) in the owner's space.
    const float c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    const float given[16] = {c30, -s30, 0, 10, s30, c30, 0, 20, 0, 0, 1, 5, 0, 0, 0, 1};
    auto value_of = [](const float* m, const char* flag) {
        std::string text;
        for (int i = 0; i < 16; i++) text += std::to_string(m[i]) + ",";
        return text + flag;
    };
    const struct {
        const char* name;
        float scale;  // applied to the given rotation's columns
        const char* flag;
        StageObject* object;
        float shown[4];  // x, y, z, degrees
    } cases[] = {
        // The owner turned 90 degrees: (10, 20) in its space is (300 - 20, 200 + 10) on the stage.
        {"relative", 1.0f, "1", owner, {280, 210, 5, 120}},
        {"scaled, relative", 2.0f, "1", owner, {280, 210, 5, 120}},
        {"flag off", 1.0f, "0", owner, {10, 20, 5, 30}},
        {"no object", 1.0f, "1", nullptr, {10, 20, 5, 30}},
    };
    for (const auto& c : cases) {
        float m[16];
        memcpy(m, given, sizeof m);
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) m[4 * row + column] *= c.scale;
        }
        ASSERT_NO_FATAL_FAILURE(Open("SetTransform", value_of(m, c.flag).c_str(), c.object));
        for (int i = 0; i < 4; i++) EXPECT_NEAR(atof(Fields()[i].c_str()), c.shown[i], 1e-3) << c.name << " " << i;
        EXPECT_TRUE(screen_->OnClick(screen_->GetComp("Select")));
        const std::vector<float> numbers = Numbers(Answer());
        ASSERT_EQ(numbers.size(), 17u) << c.name;
        // Back in the owner's space with the scale gone.
        for (int i = 0; i < 16; i++) EXPECT_NEAR(numbers[i], given[i], 1e-3f) << c.name << " element " << i;
        EXPECT_EQ(numbers[16], std::string(c.flag) == "1" ? 1.0f : 0.0f) << c.name;
        PopScreens();
    }
    // "RelativeCoordinates" toggles the flag; the object stays for the next opening.
    ASSERT_NO_FATAL_FAILURE(Open("SetTransform", value_of(given, "0").c_str(), owner));
    EXPECT_TRUE(screen_->OnClick(screen_->GetComp("RelativeCoordinates")));
    EXPECT_TRUE(screen_->relative);
    EXPECT_TRUE(manager().GetCheckboxValue(screen_->GetComp("RelativeCoordinates"), false));
    EXPECT_TRUE(screen_->OnClick(screen_->GetComp("SelectNone")));
    // "None" expressed in the owner's space: the inverse of its matrix.
    const std::vector<float> none = Numbers(Answer());
    ASSERT_EQ(none.size(), 17u);
    float inverse[16];
    owner->transform.ComputeWorldMatrix(inverse);
    InvertMatrix4(inverse);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(none[i], inverse[i], 1e-3f) << i;
    EXPECT_EQ(none[16], 1.0f);
}

TEST_F(SetPositionTest, TheSquarePulsesAtThePositionWithItsCoordinatesAndTheTransformsAxis) {
    test_support::InstallGraphicsRecorder(services_.graphics);
    services_.graphics->DR_Graphics_DrawLine3D = DrawLine3D;
    const struct {
        const char* mode;
        const char* value;
        float phase;
        float side;
        bool axis;
    } cases[] = {
        {"SetPosition", "100,200,-30", 0.0f, 13.0f, false},
        {"SetPosition", "100,200,-30", 0.5f, 5.0f, false},
        {"SetPosition", "100,200,-30", 0.25f, 9.0f, false},
        {"SetTransform", "0,-1,0,100,1,0,0,200,0,0,1,-30,0,0,0,1,0", 0.0f, 13.0f, true},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open(c.mode, c.value));
        manager().phase = c.phase;
        test_support::ClearGraphicsCalls();
        screen_->OnDraw();
        const std::vector<test_support::GraphicsCall> rects = test_support::GraphicsCalls("DrawRect");
        ASSERT_FALSE(rects.empty()) << c.mode;
        const std::vector<float>& square = rects.back().values;
        ASSERT_EQ(square.size(), 4u);
        EXPECT_NEAR(square[2], c.side, 1e-4f) << c.phase;
        EXPECT_NEAR(square[3], c.side, 1e-4f) << c.phase;
        EXPECT_NEAR(square[0] + square[2] / 2, 100.0f, 1e-4f);
        EXPECT_NEAR(square[1] + square[3] / 2, 200.0f, 1e-4f);
        // The square lies at the point's height; the depth the screen drew at before comes back.
        const float depth_before = services_.graphics->DR_Graphics_GetDepthDefault();
        float depth_at_square = 1e9f, depth_after = 1e9f;
        bool square_seen = false;
        for (const test_support::GraphicsCall& call : test_support::GraphicsCalls()) {
            if (call.name == "DrawRect" && call.values == square) square_seen = true;
            if (call.name != "SetDepthDefault") continue;
            (square_seen ? depth_after : depth_at_square) = call.values[0];
        }
        EXPECT_EQ(depth_at_square, -30.0f);
        EXPECT_EQ(depth_after, depth_before);
        const std::vector<std::string> texts = test_support::DrawnTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "(100,200,-30)");
        const std::vector<test_support::GraphicsCall> lines = test_support::GraphicsCalls("DrawLine3D");
        ASSERT_EQ(lines.size(), c.axis ? 1u : 0u) << c.mode;
        if (c.axis) {
            // The turned x axis points along y: 60 units towards +y.
            const std::vector<float> expected = {100, 200, -30, 100, 260, -30};
            for (int i = 0; i < 6; i++) EXPECT_NEAR(lines[0].values[i], expected[i], 1e-4f) << i;
        }
        PopScreens();
    }
}

}  // namespace screen_stage_editor_set_position_test
