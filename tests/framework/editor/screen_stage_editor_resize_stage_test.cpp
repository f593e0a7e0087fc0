// The resize overlay in-process over the stage editor on a real stage: every side button with
// and without SHIFT (size and where the content goes), the shift buttons, the size shown, the
// two refusals of the stage, the camera held where it was, and one undo step per visit.
#include "framework/editor/screen_stage_editor_resize_stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"

namespace screen_stage_editor_resize_stage_test {

const int kShiftKey = 16;
const vec3_t kCameraAt = {330.0f, 210.0f, -900.0f};

class ScreenStageEditorResizeStageTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        overlay_ = std::make_unique<ScreenStageEditorResizeStage>();
        ASSERT_TRUE(Screen::Preload(overlay_.get()));
        ASSERT_FALSE(overlay_->disabled);
        ASSERT_NE(overlay_->ui_set, nullptr) << "the overlay's UI file loads";
    }
    void TearDown() override {
        DRI_Engine.key_states[kShiftKey] = 0;
        PopScreens();
        overlay_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditorResizeStage.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorResizeStage.xml");
    }

    // A stage of the size with one saved marker at (130, 190) and the camera at kCameraAt,
    // the overlay entered over the editor.
    void Enter(int width, int height, bool multichunk = false) {
        PopScreens();
        stage_.Initialize(width, height, multichunk, 2);
        ASSERT_NE(stage_editor_test::AddSavedObject(stage_, SO_TYPE_MARKER, "m", 130.0f, 190.0f), nullptr);
        ASSERT_NE(stage_.active_camera, nullptr);
        stage_.SetStageObjectPosition(stage_.active_camera, kCameraAt);
        manager().PushScreen(editor_.get());
        undo_before_ = Undo().GetCount();
        manager().PushScreen(overlay_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), overlay_.get());
        test_support::ClearMessages();
    }
    bool Click(const char* name, bool shift) {
        DRI_Engine.key_states[kShiftKey] = shift ? 1 : 0;
        // A button of the UI file, or a stand-in of that name for names the file does not have.
        UIComp* comp = overlay_->GetComp(name);
        if (comp) return overlay_->OnClick(comp);
        UIComp stand_in;
        stand_in.name = name;
        return overlay_->OnClick(&stand_in);
    }
    vec3_t MarkerAt() const {
        StageObject* marker = stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER) == 1
                                  ? stage_.GetStageObjectOfType(SO_TYPE_MARKER, 0)
                                  : nullptr;
        EXPECT_NE(marker, nullptr);
        return marker ? GetStagePosition(marker) : vec3_t{};
    }
    void ExpectCameraKept() const {
        ASSERT_NE(stage_.active_camera, nullptr);
        const vec3_t at = GetStagePosition(stage_.active_camera);
        EXPECT_FLOAT_EQ(at.x, kCameraAt.x);
        EXPECT_FLOAT_EQ(at.y, kCameraAt.y);
        EXPECT_FLOAT_EQ(at.z, kCameraAt.z);
    }
    std::vector<std::string> Popups() const {
        std::vector<std::string> texts;
        for (const auto& message : test_support::Messages()) {
            if (message.kind == test_support::MessageKind::kPopup) texts.push_back(message.text);
        }
        return texts;
    }
    std::string SizeShown() {
        overlay_->OnUpdate(0.0f);
        return manager().GetCompText(overlay_->GetComp("StageSize"), "").c_str();
    }

    std::unique_ptr<ScreenStageEditorResizeStage> overlay_;
    int undo_before_ = 0;  // the editor's undo steps before the overlay was entered
};

TEST_F(ScreenStageEditorResizeStageTest, EachButtonResizesOrShiftsByOneCellOrFiveWithShift) {
    const struct {
        const char* name;
        bool shift;
        int width, height;     // from 20 x 10
        int moved_x, moved_y;  // cells the content moves
    } cases[] = {
        {"Right-", false, 19, 10, 0, 0},
        {"Right-", true, 15, 10, 0, 0},
        {"Right+", false, 21, 10, 0, 0},
        {"Right+", true, 25, 10, 0, 0},
        {"Left-", false, 19, 10, -1, 0},
        {"Left-", true, 15, 10, -5, 0},
        {"Left+", false, 21, 10, 1, 0},
        {"Left+", true, 25, 10, 5, 0},
        {"Top-", false, 20, 9, 0, -1},
        {"Top-", true, 20, 5, 0, -5},
        {"Top+", false, 20, 11, 0, 1},
        {"Top+", true, 20, 15, 0, 5},
        {"Bottom-", false, 20, 9, 0, 0},
        {"Bottom-", true, 20, 5, 0, 0},
        {"Bottom+", false, 20, 11, 0, 0},
        {"Bottom+", true, 20, 15, 0, 0},
        {"MoveLeft", false, 20, 10, -1, 0},
        {"MoveRight", true, 20, 10, 5, 0},
        {"MoveUp", false, 20, 10, 0, -1},
        {"MoveDown", true, 20, 10, 0, 5},
        {"MoveDownRight", false, 20, 10, 1, 1},
        // Contradicting directions cancel; an unknown name and "Move" alone change nothing.
        {"MoveLeftRight", false, 20, 10, 0, 0},
        {"MoveUpDownLeft", true, 20, 10, -5, 0},
        {"Move", false, 20, 10, 0, 0},
        {"Middle+", false, 20, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.shift ? " with SHIFT" : ""));
        ASSERT_NO_FATAL_FAILURE(Enter(20, 10));
        EXPECT_TRUE(Click(c.name, c.shift)) << "every click is handled";
        EXPECT_EQ(stage_.width, c.width);
        EXPECT_EQ(stage_.height, c.height);
        const vec3_t at = MarkerAt();
        EXPECT_FLOAT_EQ(at.x, 130.0f + 60.0f * c.moved_x);
        EXPECT_FLOAT_EQ(at.y, 190.0f + 60.0f * c.moved_y);
        EXPECT_EQ(SizeShown(), std::to_string(c.width) + "x" + std::to_string(c.height));
        ExpectCameraKept();
        EXPECT_TRUE(Popups().empty());
    }
    // Clicks add up within one visit.
    ASSERT_NO_FATAL_FAILURE(Enter(20, 10));
    Click("Left+", true);
    Click("Top-", false);
    EXPECT_EQ(SizeShown(), "25x9");
    EXPECT_FLOAT_EQ(MarkerAt().x, 430.0f);
    EXPECT_FLOAT_EQ(MarkerAt().y, 130.0f);
}

TEST_F(ScreenStageEditorResizeStageTest, RefusedResizesLeaveTheStageAndStillHoldTheCamera) {
    const struct {
        int width, height;
        bool multichunk;
        const char* name;
        const char* popup;
    } cases[] = {
        {20, 1, false, "Bottom-", "Can't resize stage to dimensions 20 x 0."},
        {3, 8, false, "Left-", "Can't resize stage to dimensions -2 x 8."},
        {40, 20, true, "Right+", "Stage::Resize: Multichunk stages can't be resized after creation."},
        {40, 20, true, "Top-", "Stage::Resize: Multichunk stages can't be resized after creation."},
        {40, 20, true, "MoveLeft", "Stage::Resize: Multichunk stages can't be resized after creation."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Enter(c.width, c.height, c.multichunk));
        // A camera that drifted since entering goes back to where the view was.
        stage_.SetStageObjectPosition(stage_.active_camera, vec3_t{0.0f, 0.0f, -100.0f});
        EXPECT_TRUE(Click(c.name, c.width == 3));
        EXPECT_EQ(Popups(), std::vector<std::string>{c.popup});
        EXPECT_EQ(stage_.width, c.width);
        EXPECT_EQ(stage_.height, c.height);
        EXPECT_FLOAT_EQ(MarkerAt().x, 130.0f);
        ExpectCameraKept();
    }
}

TEST_F(ScreenStageEditorResizeStageTest, AVisitIsOneUndoStepHowEverItEnds) {
    for (bool by_button : {true, false}) {
        SCOPED_TRACE(by_button ? "Back" : "back action");
        ASSERT_NO_FATAL_FAILURE(Enter(20, 10));
        // Entering recorded the stage as it was.
        const int after_enter = Undo().GetCount();
        EXPECT_EQ(after_enter, undo_before_ + 1);
        Click("Right+", false);
        Click("Top+", true);
        EXPECT_EQ(Undo().GetCount(), after_enter) << "resizes are not recorded one by one";
        if (by_button) {
            EXPECT_TRUE(Click("Back", false));
        } else {
            overlay_->OnBackAction();
        }
        for (int i = 0; i < 200 && manager().IsScreenInStack(overlay_.get()); i++) manager().UpdateScreens(0.1f);
        ASSERT_FALSE(manager().IsScreenInStack(overlay_.get()));
        EXPECT_EQ(Undo().GetCount(), after_enter + 1) << "leaving records the resized stage once";
        EXPECT_EQ(stage_.width, 21);
        EXPECT_EQ(stage_.height, 15);
    }
}

}  // namespace screen_stage_editor_resize_stage_test
