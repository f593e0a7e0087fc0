// The fly mode in-process on a real stage and screen manager: entering switches the game's
// update off and SPACE switches it, the message's fade over time, the roll keys and the console,
// the screens its keys open, and where the stage camera is left when the screen is popped, by
// what lies below and what the active delegate answers.
#include "framework/editor/screen_editor_fly_mode.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/dr_event.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace screen_editor_fly_mode_test {

const float kFrame = 1.0f / 60.0f;

// A delegate giving the fly-mode answer it is made with.
class AnsweringDelegate : public CobaltfernDelegate {
public:
    explicit AnsweringDelegate(bool answer) : answer_(answer) {}
    const char* GetName() override { return "Answering"; }
    bool OnFlyModeInput(Stage*, const dr_event_t*) override { return answer_; }

private:
    bool answer_;
};

// A delegate keeping the framework's own answers.
class BaseDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Base"; }
};

class NamedScreen : public Screen {
public:
    explicit NamedScreen(const char* name) { SetName(name); }
};

class ScreenEditorFlyModeTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        fly_ = std::make_unique<ScreenEditorFlyMode>();
        ASSERT_TRUE(Screen::Preload(fly_.get()));
        ASSERT_FALSE(fly_->disabled);
        ASSERT_NE(fly_->GetComp("MessageText"), nullptr) << "the UI file loads";
        game_ = std::make_unique<NamedScreen>("Game");
        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(800.0f / 600.0f));
        settings_.SetBoolean(SETTING_update_game_in_fly_mode, true);
    }
    void TearDown() override {
        for (int key = 1; key < 256; key++) DRI_Engine.key_states[key] = 0;
        PopScreens();
        fly_.reset();
        game_.reset();
        fw().DeleteDelegates();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/EditorFlyMode.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/EditorFlyMode.xml");
    }

    // The fly mode pushed over the screen below (which goes on the stack without entering).
    void Fly(Screen* below) {
        manager().screen_stack.Add(below);
        manager().PushScreen(fly_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), fly_.get());
    }
    void Leave() { manager().PopScreen(fly_.get(), false); }
    bool Send(const dr_event_t& event) { return fly_->OnEvent(&event); }
    bool GameUpdates() const { return fw().GetSettingBoolean(SETTING_update_game_in_fly_mode); }
    UIComp* Message() const { return fly_->GetComp("MessageText"); }
    SOCamera* Camera() const { return stage_.active_camera; }

    std::unique_ptr<ScreenEditorFlyMode> fly_;
    std::unique_ptr<NamedScreen> game_;
};

dr_event_t Wheel(int delta) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_MOUSE_WHEEL);
    event.pointer.wheel_delta = static_cast<int16_t>(delta);
    return event;
}

TEST_F(ScreenEditorFlyModeTest, EnteringSwitchesTheGameOffAndSpaceSwitchesItWhileTheMessageHides) {
    ASSERT_TRUE(GameUpdates());
    ASSERT_NO_FATAL_FAILURE(Fly(game_.get()));
    EXPECT_FALSE(GameUpdates()) << "entering";
    EXPECT_TRUE(fly_->fly_camera.active);
    fly_->OnUpdate(kFrame);
    EXPECT_TRUE(Message()->IsVisible());

    EXPECT_TRUE(Send(test_support::PressKey({}, ' ')));
    test_support::ReleaseKey({}, ' ');
    EXPECT_TRUE(GameUpdates()) << "SPACE";
    fly_->OnUpdate(kFrame);
    EXPECT_FALSE(Message()->IsVisible()) << "hidden at once while the game updates";
    fly_->OnUpdate(kFrame);
    EXPECT_FALSE(Message()->IsVisible());

    Send(test_support::PressKey({}, ' '));
    test_support::ReleaseKey({}, ' ');
    EXPECT_FALSE(GameUpdates()) << "SPACE again";
}

TEST_F(ScreenEditorFlyModeTest, TheMessageIsOpaqueForASecondAndGoneHalfASecondLater) {
    ASSERT_NO_FATAL_FAILURE(Fly(game_.get()));
    const struct {
        float at;  // seconds since entering
        float alpha;
    } rows[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.25f, 0.5f}, {1.5f, 0.0f}, {4.0f, 0.0f}};
    float shown = 0.0f;
    for (const auto& row : rows) {
        fly_->OnUpdate(row.at - shown);
        shown = row.at;
        EXPECT_NEAR(Message()->alpha, row.alpha, 1e-4f) << row.at << " s";
    }
    // Entering again starts the moment over.
    Leave();
    manager().screen_stack.Clear();
    ASSERT_NO_FATAL_FAILURE(Fly(game_.get()));
    fly_->OnUpdate(0.5f);
    EXPECT_FLOAT_EQ(Message()->alpha, 1.0f);
    EXPECT_TRUE(Message()->IsVisible());
}

TEST_F(ScreenEditorFlyModeTest, RollKeysActOnlyWithTheConsoleClosedWhileTheOtherKeysAlwaysAct) {
    NamedScreen settings("EngineSettings"), filters("EditorStageObjectSelectionFilters");
    ASSERT_TRUE(Screen::Preload(&settings));
    ASSERT_TRUE(Screen::Preload(&filters));
    ASSERT_NO_FATAL_FAILURE(Fly(game_.get()));
    for (const bool console : {false, true}) {
        SCOPED_TRACE(console ? "console open" : "console closed");
        program_.parameters.console = console ? 1 : 0;
        fly_->fly_camera.roll = 0.0f;
        EXPECT_TRUE(Send(Wheel(240)));
        EXPECT_NEAR(fly_->fly_camera.roll, console ? 0.0f : 0.05f, 1e-6f) << "two notches";
        test_support::FilterKey(DR_EVENT_KEY_DOWN, 16);
        EXPECT_TRUE(Send(Wheel(-120)));
        test_support::FilterKey(DR_EVENT_KEY_UP, 16);
        EXPECT_NEAR(fly_->fly_camera.roll, console ? 0.0f : -0.05f, 1e-6f) << "a notch back with SHIFT";
        fly_->fly_camera.roll = 0.3f;
        EXPECT_TRUE(Send(test_support::PressKey({}, 'R')));
        test_support::ReleaseKey({}, 'R');
        EXPECT_FLOAT_EQ(fly_->fly_camera.roll, console ? 0.3f : 0.0f);

        const struct {
            int key;
            Screen* opened;
        } keys[] = {{'O', &settings}, {'F', &filters}};
        for (const auto& k : keys) {
            Send(test_support::PressKey({}, k.key));
            test_support::ReleaseKey({}, k.key);
            EXPECT_EQ(manager().GetScreenFromTop(0), k.opened) << static_cast<char>(k.key);
            manager().PopScreen(k.opened, false);
            manager().screen_stack.Remove(k.opened);
        }
        fly_->OnUpdate(kFrame);
        Send(test_support::PressKey({}, 'H'));
        test_support::ReleaseKey({}, 'H');
        EXPECT_EQ(Message()->visibility_animation_state, 2) << "H fades the message out";
        for (int i = 0; i < 10; i++) fly_->OnUpdate(kFrame);
        EXPECT_EQ(Message()->visibility_animation_state, 2) << "and the frames leave the fade going";
        manager().SetCompVisible(Message(), true);
    }
    program_.parameters.console = 0;
    // Events of every other kind are consumed too.
    dr_event_t move;
    DR_InitEvent(&move, DR_EVENT_POINTER_MOVE);
    EXPECT_TRUE(Send(move));
    EXPECT_TRUE(fly_->OnClick(nullptr));
    manager().PopAllScreens(false);
    manager().screen_stack.Clear();
}

TEST_F(ScreenEditorFlyModeTest, TheCameraIsHandedBackByWhatLiesBelowAndTheDelegatesAnswer) {
    enum Delegate { kNone, kBase, kGame };
    const struct {
        const char* name;
        bool editor_below;
        Delegate delegate;
        bool back_at_start;  // else where the flight ended
    } rows[] = {
        {"editor, base delegate", true, kBase, false}, {"editor, game delegate", true, kGame, false},
        {"game, base delegate", false, kBase, true},   {"game, game delegate", false, kGame, false},
        {"game, no delegate", false, kNone, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fw().DeleteDelegates();
        if (row.delegate == kBase) fw().AddDelegate(new BaseDelegate());
        if (row.delegate == kGame) fw().AddDelegate(new AnsweringDelegate(false));
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(800.0f / 600.0f));
        const vec3_t start = Camera()->GetPosition();
        const vec3_t start_forward = Camera()->GetForwardAxis();
        editor_->GetCameraController().target = vec3_t{1.0f, 2.0f, 3.0f};
        ASSERT_NO_FATAL_FAILURE(Fly(row.editor_below ? static_cast<Screen*>(editor_.get()) : game_.get()));
        fly_->OnUpdate(kFrame);
        // The flight: 300 units along x and a turn to look along y.
        fly_->fly_camera.fly_transform.position[0] += 300.0f;
        fly_->fly_camera.yaw = 1.5707963f;
        fly_->fly_camera.pitch = 0.0f;
        fly_->OnUpdate(kFrame);
        const vec3_t end = Camera()->GetPosition();
        const vec3_t end_forward = Camera()->GetForwardAxis();
        ASSERT_NEAR(end.x, start.x + 300.0f, 0.01f);
        Leave();
        EXPECT_FALSE(fly_->fly_camera.active);
        const vec3_t at = Camera()->GetPosition();
        const vec3_t forward = Camera()->GetForwardAxis();
        const vec3_t want = row.back_at_start ? start : end;
        const vec3_t want_forward = row.back_at_start ? start_forward : end_forward;
        EXPECT_NEAR(at.x, want.x, 0.01f);
        EXPECT_NEAR(at.y, want.y, 0.01f);
        EXPECT_NEAR(at.z, want.z, 0.01f);
        EXPECT_NEAR(forward.x, want_forward.x, 1e-3f);
        EXPECT_NEAR(forward.y, want_forward.y, 1e-3f);
        EXPECT_NEAR(forward.z, want_forward.z, 1e-3f);
        const vec3_t target = editor_->GetCameraController().target;
        if (row.editor_below) {
            EXPECT_NEAR(target.x, end.x, 0.01f) << "the editor goes on from the flight's end";
            EXPECT_NEAR(target.y, end.y, 0.01f);
            EXPECT_NEAR(target.z, end.z, 0.01f);
        } else {
            EXPECT_FLOAT_EQ(target.x, 1.0f) << "no editor: its target is left alone";
        }
        manager().screen_stack.Clear();
    }
}

}  // namespace screen_editor_fly_mode_test
