// The screen manager's update: virtual-screen size, scales and centring, the step cap, the
// skipped step, delayed messages, pending component deletions, the interval clock, the idle
// timer switch, removal of finished screens and the component screen quad.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_screen_quad.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"

namespace screen_update_test {

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"COMPONENTS\"></array></root>\n";

// A screen that writes what reaches it into a shared log.
class LoggingScreen : public Screen {
public:
    LoggingScreen(const char* screen_name, std::vector<std::string>* log) : log_(log) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        log_->push_back(std::string(GetName()) + " " + key + "=" + value);
    }
    void OnUpdate(float dt) override {
        last_update = dt;
        updates++;
    }
    void OnBecameTop() override { log_->push_back(std::string(GetName()) + " top"); }
    void OnCompRemoved(UIComp* comp) override { log_->push_back(std::string(GetName()) + " removed " + comp->name.c_str()); }
    void OnResolutionChanged(int width, int height) override {
        log_->push_back(std::string(GetName()) + " resolution " + std::to_string(width) + "x" + std::to_string(height));
    }
    float last_update = -1.0f;
    int updates = 0;

private:
    std::vector<std::string>* log_;
};

// Key states the update reads, set by each test.
std::map<int, int> g_keys;
int KeyState(int key) { return g_keys.count(key) ? g_keys[key] : 0; }
float KeyStateF(int key) { return static_cast<float>(KeyState(key)); }
std::vector<std::string> g_calls;
const char* RecordCall(const char* command, const char* parameter) {
    g_calls.push_back(std::string(command) + (parameter ? "(text)" : "(null)"));
    return "";
}

class ScreenUpdateTest : public testing::Test {
public:
    void SetUp() override {
        g_keys.clear();
        g_calls.clear();
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, KeyState)
            .Set(&dr_api_t::DR_GetKeyStatef, KeyStateF)
            .Set(&dr_api_t::DR_Call, RecordCall);
        services_.StartScreenManager(kTemplates);
    }
    void TearDown() override {
        ProgramInfo::SetControlInterfacesForTesting(0);
        services_.Stop();
        DRI_Program = saved_program_;
    }

    // The window the manager centres in, as the program descriptor gives it.
    void SetWindow(int width, int height) {
        program_ = dr_program_t{};
        program_.parameters.width = width;
        program_.parameters.height = height;
        DRI_Program = &program_;
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    std::vector<std::string> log_;
};

TEST_F(ScreenUpdateTest, VirtualScreenScalesAndCentresInAWindowOfAnotherShape) {
    struct Case {
        int width, height;
        bool centring;
        int expected_width, expected_height;
        float x_scale, y_scale, minimum_scale, ui_scale, offset_x, offset_y;
    };
    // Window 1280 x 720 (16:9) against the 800 x 600 (4:3) reference.
    const Case cases[] = {
        {800, 600, true, 800, 600, 1.0f, 1.0f, 1.0f, 1.0f, 240.0f, 60.0f},
        {960, 720, true, 960, 720, 1.2f, 1.2f, 1.2f, 722.0f / 600.0f, 160.0f, 0.0f},
        {1280, 720, true, 1280, 720, 1.6f, 1.2f, 1.2f, 1282.0f / 800.0f, 0.0f, 0.0f},
        // Odd leftovers halve toward zero, on both sides of the window.
        {801, 601, true, 801, 601, 801.0f / 800.0f, 601.0f / 600.0f, 1.00125f, 603.0f / 600.0f, 239.0f, 59.0f},
        {1281, 721, true, 1281, 721, 1281.0f / 800.0f, 721.0f / 600.0f, 721.0f / 600.0f, 1283.0f / 800.0f, 0.0f, 0.0f},
        // Never below 16 x 16.
        {10, 5000, true, 16, 5000, 0.02f, 5000.0f / 600.0f, 0.02f, 5002.0f / 600.0f, 632.0f, -2140.0f},
        {960, 720, false, 960, 720, 1.2f, 1.2f, 1.2f, 722.0f / 600.0f, 0.0f, 0.0f},
    };
    SetWindow(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        manager().centring = c.centring;
        manager().SetVirtualScreenSize(c.width, c.height);
        EXPECT_EQ(manager().virtual_width, c.expected_width);
        EXPECT_EQ(manager().virtual_height, c.expected_height);
        EXPECT_FLOAT_EQ(manager().minimum_dimension, static_cast<float>(std::min(c.expected_width, c.expected_height)));
        EXPECT_FLOAT_EQ(manager().x_scale, c.x_scale);
        EXPECT_FLOAT_EQ(manager().y_scale, c.y_scale);
        EXPECT_FLOAT_EQ(manager().minimum_scale, c.minimum_scale);
        EXPECT_FLOAT_EQ(manager().ui_scale, c.ui_scale);
        EXPECT_FLOAT_EQ(manager().offset_x, c.offset_x);
        EXPECT_FLOAT_EQ(manager().offset_y, c.offset_y);
    }
    manager().centring = true;
}

TEST_F(ScreenUpdateTest, ResolutionChangeReachesStackedScreens) {
    LoggingScreen screen("UpdateTestResolution", &log_);
    manager().PushScreen(&screen);
    log_.clear();
    manager().SetVirtualScreenSize(1024, 768);
    EXPECT_EQ(log_, std::vector<std::string>({"UpdateTestResolution resolution 1024x768"}));
    manager().PopScreen(&screen, false);
    manager().UpdateScreens(0.0f);
}

TEST_F(ScreenUpdateTest, UIScaleModifierIsClampedAndIgnoresTinyChanges) {
    struct Case {
        float value, expected;
    };
    const Case cases[] = {{0.5f, 0.5f}, {0.505f, 0.5f}, {0.52f, 0.52f}, {3.0f, 1.0f}, {-7.0f, -1.0f}, {-0.995f, -1.0f}};
    for (const Case& c : cases) {
        manager().SetUIScaleModifier(c.value);
        EXPECT_FLOAT_EQ(manager().ui_scale_modifier, c.expected) << c.value;
    }
    manager().SetUIScaleModifier(0.0f);
}

TEST_F(ScreenUpdateTest, AStepOfAHundredSecondsPassesWholeAndLongerStepsStopAtTwoHundred) {
    LoggingScreen screen("UpdateTestStep", &log_);
    manager().PushScreen(&screen);
    struct Case {
        float dt, expected;
    };
    const Case cases[] = {{100.0f, 100.0f}, {500.0f, 200.0f}, {0.25f, 0.25f}, {NAN, 0.0f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        const int32_t clock = manager().ui_clock;
        const float seconds = manager().total_seconds;
        manager().UpdateScreens(c.dt);
        EXPECT_FLOAT_EQ(manager().last_time_step, c.expected) << c.dt;
        EXPECT_EQ(manager().ui_clock - clock, static_cast<int32_t>(c.expected * 1000.0f)) << c.dt;
        EXPECT_FLOAT_EQ(manager().total_seconds - seconds, c.expected) << c.dt;
        EXPECT_FLOAT_EQ(screen.last_update, c.expected) << c.dt;
    }
    // The frame update hands its step on as it is: no frame clamp below the cap.
    const int64_t ui_time = manager().ui_time;
    manager().Update(100.0f);
    EXPECT_EQ(manager().ui_time - ui_time, 100000);
    EXPECT_FLOAT_EQ(screen.last_update, 100.0f);
    manager().PopScreen(&screen, false);
    manager().UpdateScreens(0.0f);
}

TEST_F(ScreenUpdateTest, SkipNextTimeStepGivesOneZeroStep) {
    LoggingScreen screen("UpdateTestSkip", &log_);
    manager().PushScreen(&screen);
    manager().SkipNextTimeStep();
    const float steps[] = {0.5f, 0.5f};
    const float expected[] = {0.0f, 0.5f};
    for (int i = 0; i < 2; i++) {
        const int32_t clock = manager().ui_clock;
        manager().UpdateScreens(steps[i]);
        EXPECT_FLOAT_EQ(screen.last_update, expected[i]) << i;
        EXPECT_EQ(manager().ui_clock - clock, static_cast<int32_t>(expected[i] * 1000.0f)) << i;
    }
    EXPECT_FALSE(manager().skip_next_time_step);
    manager().PopScreen(&screen, false);
    manager().UpdateScreens(0.0f);
}

TEST_F(ScreenUpdateTest, DelayedMessagesArriveNewestFirstWhenDue) {
    LoggingScreen first("UpdateTestFirst", &log_);
    LoggingScreen second("UpdateTestSecond", &log_);
    struct Queued {
        Screen* screen;
        const char* key;
        float delay;
    };
    const Queued queued[] = {{&first, "a", 0.1f}, {&second, "b", 0.05f}, {&first, "c", 0.1f}, {&second, "d", 1.0f}};
    for (const Queued& q : queued) manager().SendScreenMessage(q.screen, q.key, "v", q.delay);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(manager().delayed_messages.Count(), 4);

    manager().UpdateScreens(0.04f);
    EXPECT_TRUE(log_.empty());
    manager().UpdateScreens(0.07f);
    EXPECT_EQ(log_, std::vector<std::string>({"UpdateTestFirst c=v", "UpdateTestSecond b=v", "UpdateTestFirst a=v"}));
    log_.clear();
    manager().UpdateScreens(1.0f);
    EXPECT_EQ(log_, std::vector<std::string>({"UpdateTestSecond d=v"}));
    EXPECT_EQ(manager().delayed_messages.Count(), 0);

    // A screen disabled meanwhile gets nothing; the entry goes either way.
    test_support::ClearMessages();
    log_.clear();
    manager().SendScreenMessage(&first, "late", "v", 0.01f);
    first.disabled = true;
    manager().UpdateScreens(0.02f);
    first.disabled = false;
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(manager().delayed_messages.Count(), 0);
    bool reported = false;
    for (const auto& message : test_support::Messages(test_support::MessageKind::kPopup)) {
        if (message.level == 1 && message.text == "ScreenManager::SendScreenMessage Trying to send message to screen "
                                                   "'UpdateTestFirst' which is disabled. Not allowed!") {
            reported = true;
        }
    }
    EXPECT_TRUE(reported);
}

TEST_F(ScreenUpdateTest, PendingDeletionsWaitUntilTheTopScreenIsFullyShown) {
    LoggingScreen screen("UpdateTestDeletions", &log_);
    manager().PushScreen(&screen);
    manager().UpdateScreens(1.0f);
    ASSERT_GE(screen.transition_phase, 1.0f);

    // A new top starts fading in; components queued meanwhile stay until it is shown.
    LoggingScreen top("UpdateTestDeletionsTop", &log_);
    manager().PushScreen(&top);
    UIComp* comp = new UIComp;
    comp->name = "doomed";
    comp->screen = &screen;
    manager().designer_selected = comp;
    manager().pending_deletion.Add(comp);
    log_.clear();

    const float steps[] = {0.1f, 0.1f, 0.1f, 0.1f};
    int deleted_after = -1;
    for (int i = 0; i < 4 && deleted_after < 0; i++) {
        const bool shown_before = top.transition_phase >= 1.0f;
        manager().UpdateScreens(steps[i]);
        if (manager().pending_deletion.Count() == 0) {
            deleted_after = i;
            EXPECT_FALSE(shown_before);
            EXPECT_GE(top.transition_phase, 1.0f);
        } else {
            EXPECT_LT(top.transition_phase, 1.0f) << i;
            EXPECT_EQ(manager().designer_selected, comp);
        }
    }
    EXPECT_GE(deleted_after, 1);
    EXPECT_EQ(log_, std::vector<std::string>({"UpdateTestDeletions removed doomed"}));
    EXPECT_EQ(manager().designer_selected, nullptr);
    manager().PopScreen(&top, false);
    manager().PopScreen(&screen, false);
    manager().UpdateScreens(0.0f);
}

TEST_F(ScreenUpdateTest, FinishedScreensAreRemovedAndTheNewTopToldOnce) {
    LoggingScreen bottom("UpdateTestBottom", &log_);
    LoggingScreen middle("UpdateTestMiddle", &log_);
    LoggingScreen top("UpdateTestTop", &log_);
    manager().PushScreen(&bottom);
    manager().PushScreen(&middle);
    manager().PushScreen(&top);
    manager().UpdateScreens(1.0f);
    log_.clear();
    test_support::ClearMessages();
    // Both upper screens finished leaving in the same frame.
    top.active = false;
    middle.active = false;
    manager().UpdateScreens(0.0f);
    ASSERT_EQ(manager().screen_stack.Count(), 1);
    EXPECT_EQ(manager().screen_stack[0], &bottom);
    EXPECT_EQ(log_, std::vector<std::string>({"UpdateTestBottom top"}));
    manager().PopScreen(&bottom, false);
    manager().UpdateScreens(0.0f);
    EXPECT_EQ(manager().screen_stack.Count(), 0);
}

TEST_F(ScreenUpdateTest, IsIntervalElapsedAcrossUpdateSteps) {
    manager().ui_time = 0;
    // Half-second interval, frames of 0.2 s: multiples of 500 ms are crossed at 600 and 1000.
    const bool expected[] = {false, false, true, false, true, false, false, true};
    for (int i = 0; i < 8; i++) {
        manager().Update(0.2f);
        EXPECT_EQ(manager().ui_time, 200 * (i + 1));
        EXPECT_EQ(manager().IsIntervalElapsed(0.5f), expected[i]) << "frame " << i;
    }
    // Below a millisecond the interval never elapses.
    EXPECT_FALSE(manager().IsIntervalElapsed(0.0009f));
}

TEST_F(ScreenUpdateTest, IdleTimerSwitchesOnlyWhenTheGamepadConnectionChanges) {
    // Mouse, gamepad and keyboard offered.
    ProgramInfo::SetControlInterfacesForTesting((1u << 1) | (1u << 3) | (1u << 4));
    g_calls.clear();  // the start-up's own commands (the loader's product value) are not counted
    const int frames[] = {0, 1, 1, 1, 0, 0};
    for (int connected : frames) {
        g_keys[928] = connected;  // gamepad 2
        manager().UpdateControlInterfaces(0.1f);
    }
    EXPECT_EQ(g_calls, std::vector<std::string>({"DisableIdleTimer(null)", "EnableIdleTimer(null)"}));

    // Without the gamepad interface nothing is ever sent.
    g_calls.clear();
    ProgramInfo::SetControlInterfacesForTesting((1u << 1) | (1u << 4));
    for (int connected : frames) {
        g_keys[928] = connected;
        manager().UpdateControlInterfaces(0.1f);
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ScreenUpdateTest, CursorShowsWhatSlotZerosHoveredComponentTakes) {
    UIComp button;
    UICompEditbox editbox;
    UIComp inert;
    inert.interactive = false;
    struct Case {
        const char* what;
        UIComp* hovered;
        bool with_mouse;
        const char* cursor;
    } cases[] = {
        {"nothing hovered", nullptr, true, "ARROW"},
        {"a button", &button, true, "FINGER_POINT"},
        {"an edit box", &editbox, true, "IBEAM"},
        {"a component that takes no input", &inert, true, "ARROW"},
        {"no mouse or keyboard interface", &button, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().SetActiveControlInterface(c.with_mouse ? UI_CONTROL_MOUSE : UI_CONTROL_GAMEPAD);
        ScreenPointer& slot = manager().pointers[0];
        slot.hovered = c.hovered;
        manager().Update(0.01f);
        EXPECT_EQ(std::string(c.cursor), manager().cursor_name.c_str());
        slot.hovered = nullptr;
    }
}

TEST_F(ScreenUpdateTest, FocusHighlightFadesInWithASelectorAndOutSlower) {
    manager().active_interface[6] = true;  // GROUP_SELECTOR_BASED; the keyboard is offered
    manager().focus_highlight_alpha = 0.0f;
    manager().UpdateControlInterfaces(0.1f);
    EXPECT_NEAR(manager().focus_highlight_alpha, 0.3f, 1e-6f);
    manager().UpdateControlInterfaces(1.0f);
    EXPECT_FLOAT_EQ(manager().focus_highlight_alpha, 1.0f);
    manager().active_interface[6] = false;
    manager().UpdateControlInterfaces(0.2f);
    EXPECT_NEAR(manager().focus_highlight_alpha, 0.7f, 1e-6f);
}

// Row-major rotation about z by angle (degrees) followed by a translation.
void RotationTranslation(float degrees, float tx, float ty, float* m) {
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float values[16] = {c, -s, 0, tx, s, c, 0, ty, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) m[i] = values[i];
}

TEST_F(ScreenUpdateTest, ScreenQuadOfARotatedComponent) {
    // A projection sending window pixels (y down) of an 800 x 600 window to clip space, so
    // window pixels come back unchanged.
    const float projection[16] = {2.0f / 800.0f, 0, 0, -1, 0, -2.0f / 600.0f, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        float degrees, width, height;
        float corners[4][2];
        float normals[4][2];
    };
    const Case cases[] = {
        {0.0f, 40.0f, 20.0f, {{100, 50}, {140, 50}, {140, 70}, {100, 70}}, {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}},
        {90.0f, 40.0f, 20.0f, {{100, 50}, {100, 90}, {80, 90}, {80, 50}}, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {180.0f, 40.0f, 20.0f, {{100, 50}, {60, 50}, {60, 30}, {100, 30}}, {{0, 1}, {-1, 0}, {0, -1}, {1, 0}}},
        // A component without width: the two zero-length edges keep a zero normal.
        {90.0f, 0.0f, 20.0f, {{100, 50}, {100, 50}, {80, 50}, {80, 50}}, {{0, 0}, {0, 1}, {0, 0}, {0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        UIComp comp;
        comp.width = c.width;
        comp.height = c.height;
        RotationTranslation(c.degrees, 100.0f, 50.0f, comp.transform);
        UICompScreenQuad quad;
        quad.FromComponentWith(&comp, projection, 800.0f, 600.0f);
        EXPECT_EQ(quad.comp, &comp);
        EXPECT_NEAR(quad.origin[0], 100.0f, 1e-3f);
        EXPECT_NEAR(quad.origin[1], 50.0f, 1e-3f);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(quad.corners[i][0], c.corners[i][0], 1e-3f) << "corner " << i;
            EXPECT_NEAR(quad.corners[i][1], c.corners[i][1], 1e-3f) << "corner " << i;
            EXPECT_NEAR(quad.normals[i][0], c.normals[i][0], 1e-3f) << "normal " << i;
            EXPECT_NEAR(quad.normals[i][1], c.normals[i][1], 1e-3f) << "normal " << i;
        }
    }
}

}  // namespace screen_update_test
