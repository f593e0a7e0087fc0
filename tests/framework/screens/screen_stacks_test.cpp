// The screen stacks and life cycle: notification order on push and pop, deferred pops, overlays,
// pausing when covered, refused pushes, queries, and the screen script functions in real VMs.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/root_services.h"
#include "engine/data/file_system.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/screen_script_functions.h"
#include "framework/screens/screen_template.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_stacks_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using test_support::MessageKind;

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

// Every virtual call, UI-set hook and component notification, in the order they happened.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

void Record(const std::string& line) { Log().push_back(line); }

// Script native: StackTestLog(text) appends the text to the log.
SQInteger sqf_StackTestLog(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &text))) Record(text);
    return 0;
}

bool HasPopup(const std::string& text, int level = 1) {
    for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kPopup)) {
        if (message.level == level && message.text == text) return true;
    }
    return false;
}

int PopupCount() { return static_cast<int>(test_support::Messages(MessageKind::kPopup).size()); }

bool HasDebugPrint(const std::string& text) {
    for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kDebugPrint)) {
        if (message.text == text) return true;
    }
    return false;
}

// A component that records being told of its screen's enter and leave.
class RecordingComp : public UIComp {
public:
    void OnScreenEnter(Screen* entered) override {
        Record("comp.OnScreenEnter(" + std::string(entered->GetName()) + ")");
    }
    void OnScreenLeave(Screen* left_screen) override {
        Record("comp.OnScreenLeave(" + std::string(left_screen->GetName()) + ")");
    }
};

// A screen that records its life-cycle operations; with a UI file it loads it when preloaded.
class RecordingScreen : public Screen {
public:
    RecordingScreen(const char* screen_name, const char* ui_file = nullptr) : file(ui_file ? ui_file : "") {
        SetName(screen_name);
    }
    bool OnLoad() override {
        if (file.empty()) return true;
        keep_script_vm = keep_vm;
        if (!LoadUIFromFile(file.c_str())) return false;
        // A component of a kind without a class of its own: the MODEL kind marks the screen.
        RecordingComp* comp = new RecordingComp;
        comp->type = UICOMP_MODEL;
        comp->name = "recorder";
        comp->UpdateNameHash();
        ui_set->AddComponent(comp);
        return true;
    }
    void OnBeforeEnter() override { Note("OnBeforeEnter"); }
    void OnEnter() override { Note("OnEnter"); }
    void OnEnterFinished() override { Note("OnEnterFinished"); }
    void OnBeforeLeave() override { Note("OnBeforeLeave"); }
    void OnLeave() override { Note("OnLeave"); }
    bool CanFinishLeaving() override {
        Note("CanFinishLeaving");
        return can_finish_leaving;
    }
    void OnBecameTop() override { Note("OnBecameTop"); }
    void OnBecomingTop() override { Note("OnBecomingTop"); }
    void OnScreenPushedAbove(Screen* above) override {
        Note("OnScreenPushedAbove(" + std::string(above->GetName()) + ")");
    }
    void OnUpdate(float dt) override {
        last_step = dt;
        if (record_updates) Note("OnUpdate");
    }

    void Note(const std::string& what) { Record(std::string(GetName()) + "." + what); }

    std::string file;
    bool keep_vm = false;
    bool can_finish_leaving = true;
    bool record_updates = true;
    float last_step = -1.0f;
};

// The UI file of the recorded screens: one rectangle; its script records the hooks under the
// name of the calling screen.
const char* const kRecordedUI =
    PROLOG "<root><array id=\"COMPONENTS\"><node name=\"box\" type=\"RECTANGLE\" /></array></root>";
const char* const kRecordedScript =
    "function OnEnter() { StackTestLog(UI_GetActiveScreenName() + \".hook.OnEnter\"); }\n"
    "function OnLeave() { StackTestLog(UI_GetActiveScreenName() + \".hook.OnLeave\"); }\n"
    "function OnUpdate(dt) { StackTestLog(UI_GetActiveScreenName() + \".hook.OnUpdate\"); }\n";

class ScreenStacksTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        Log().clear();
        SquirrelManager::Instance().AddFunction("StackTestLog", sqf_StackTestLog, "", "string text", "test log");
        ui_test::UIServices::Files()["ui/recorded.xml"] = kRecordedUI;
        ui_test::UIServices::Files()["ui/recorded.nut"] = kRecordedScript;
        services_.StartScreenManager(kTemplates);
    }

    void TearDown() override {
        ScreenManager& sm = manager();
        sm.PopAllScreens(false);
        for (int i = sm.overlay_stack.Count() - 1; i >= 0; i--) sm.PopScreen(sm.overlay_stack[i], false);
        sm.screen_stack.Clear();
        sm.overlay_stack.Clear();
        sm.designer_tool_screens.Clear();
        Screen::UnloadAllScreens();
        screens_.clear();
        services_.Stop();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    // A preloaded recording screen owned by the test.
    RecordingScreen* Make(const char* screen_name, const char* ui_file = nullptr, bool keep_vm = false) {
        screens_.push_back(std::make_unique<RecordingScreen>(screen_name, ui_file));
        RecordingScreen* screen = screens_.back().get();
        screen->keep_vm = keep_vm;
        EXPECT_TRUE(Screen::Preload(screen));
        return screen;
    }

    // The stack's names from the bottom up.
    static std::vector<std::string> StackNames(const Array<Screen*>& stack) {
        std::vector<std::string> names;
        for (int i = 0; i < stack.Count(); i++) names.push_back(stack[i]->GetName());
        return names;
    }

    ui_test::UIServices services_;
    std::vector<std::unique_ptr<RecordingScreen>> screens_;
};

using Lines = std::vector<std::string>;

TEST_F(ScreenStacksTest, PushAtTheTopFollowsTheLifeCycleOrder) {
    RecordingScreen* below = Make("Below");
    RecordingScreen* top = Make("Top", "ui/recorded.xml");
    manager().PushScreen(below, 0);
    Log().clear();

    manager().PushScreen(top, 0);
    const Lines expected = {
        "Below.OnScreenPushedAbove(Top)",
        "Top.OnBeforeEnter",
        "Top.OnEnter",
        "comp.OnScreenEnter(Top)",
        "Top.hook.OnEnter",
        // The enter procedure ends with a zero step, so the components are placed.
        "Top.hook.OnUpdate",
        "Top.OnUpdate",
        "Top.OnBecomingTop",
        "Top.OnBecameTop",
    };
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"Below", "Top"}));
    EXPECT_TRUE(top->active);
    EXPECT_TRUE(top->entered);
    EXPECT_FALSE(top->leaving);
    EXPECT_FALSE(top->fully_shown);
    EXPECT_TRUE(top->has_model_components);
    EXPECT_TRUE(top->ui_set->resources_loaded);
    EXPECT_TRUE(HasDebugPrint("PushScreen: 'Top'"));

    // The phase rises at the enter speed (3 per second) and the end is told once.
    top->record_updates = false;
    Log().clear();
    const float steps[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    const float phases[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (int i = 0; i < 5; i++) {
        manager().UpdateScreen(top, steps[i]);
        EXPECT_NEAR(top->transition_phase, phases[i], 1e-5f) << i;
        EXPECT_EQ(top->fully_shown, i >= 3) << i;
    }
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "Top.OnEnterFinished"), 1);
}

TEST_F(ScreenStacksTest, PushBelowTheTopTellsTheSecondScreenAndSkipsTheTopCalls) {
    RecordingScreen* a = Make("A");
    RecordingScreen* b = Make("B");
    RecordingScreen* c = Make("C");
    RecordingScreen* d = Make("D");
    manager().PushScreen(a, 0);
    manager().PushScreen(b, 0);
    Log().clear();

    // At depth 1 the second from the top of the new stack is the pushed screen itself.
    manager().PushScreen(c, 1);
    EXPECT_EQ(Log(), (Lines{"C.OnScreenPushedAbove(C)", "C.OnBeforeEnter", "C.OnEnter", "C.OnUpdate"}));
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"A", "C", "B"}));

    // At depth equal to the count it goes to the bottom; the screen below the top is told.
    Log().clear();
    manager().PushScreen(d, 3);
    EXPECT_EQ(Log(), (Lines{"C.OnScreenPushedAbove(D)", "D.OnBeforeEnter", "D.OnEnter", "D.OnUpdate"}));
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"D", "A", "C", "B"}));
}

TEST_F(ScreenStacksTest, DeferredPopFollowsTheLifeCycleOrderAndCompletesAfterItsFade) {
    RecordingScreen* below = Make("Below");
    RecordingScreen* top = Make("Top", "ui/recorded.xml");
    manager().PushScreen(below, 0);
    manager().PushScreen(top, 0);
    top->record_updates = false;
    for (int i = 0; i < 4; i++) manager().UpdateScreen(top, 0.1f);
    ASSERT_TRUE(top->fully_shown);

    Log().clear();
    EXPECT_TRUE(manager().PopScreen(top, true));
    EXPECT_EQ(Log(), (Lines{"Top.OnBeforeLeave", "Below.OnBecomingTop"}));
    EXPECT_TRUE(top->leaving);
    EXPECT_TRUE(top->active);

    // The phase falls at the leave speed; the pop completes on the update after it reached 0.
    struct Step {
        float phase_after;
        bool active_after;
    };
    const Step steps[] = {{0.7f, true}, {0.4f, true}, {0.1f, true}, {0.0f, true}, {0.0f, false}};
    Log().clear();
    for (int i = 0; i < 5; i++) {
        manager().UpdateScreen(top, 0.1f);
        EXPECT_NEAR(top->transition_phase, steps[i].phase_after, 1e-5f) << i;
        EXPECT_EQ(top->active, steps[i].active_after) << i;
    }
    const Lines leave = {"Top.hook.OnUpdate", "Top.hook.OnUpdate", "Top.hook.OnUpdate", "Top.hook.OnUpdate",
                         "Top.hook.OnUpdate", "Top.CanFinishLeaving", "Top.OnLeave", "Top.hook.OnLeave",
                         "comp.OnScreenLeave(Top)"};
    EXPECT_EQ(Log(), leave);
    EXPECT_TRUE(top->left);
    EXPECT_FALSE(top->entered);
    EXPECT_FALSE(top->fully_shown);
    EXPECT_FALSE(top->ui_set->resources_loaded);
    // Inactive screens stay in the stack until the manager's update removes them.
    EXPECT_TRUE(manager().IsScreenInStack(top));
    // A further update of the inactive screen does nothing.
    Log().clear();
    manager().UpdateScreen(top, 0.1f);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ScreenStacksTest, DeferredPopThroughTheManagersUpdateEndsWithTheNewTopTold) {
    RecordingScreen* below = Make("Below");
    RecordingScreen* top = Make("Top");
    manager().PushScreen(below, 0);
    manager().PushScreen(top, 0);
    below->record_updates = false;
    top->record_updates = false;
    for (int i = 0; i < 4; i++) manager().UpdateScreens(0.1f);
    ASSERT_TRUE(top->fully_shown);
    manager().PopScreen(top, true);
    Log().clear();
    // Four steps fade it out, the fifth completes the pop and removes it.
    int steps = 0;
    while (steps < 20 && manager().screen_stack.Count() > 1) {
        manager().UpdateScreens(0.1f);
        steps++;
    }
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(Log(), (Lines{"Top.CanFinishLeaving", "Top.OnLeave", "Below.OnBecameTop"}));
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"Below"}));
    EXPECT_TRUE(HasDebugPrint("Removing 'Top' from Screen Stack."));
}

TEST_F(ScreenStacksTest, ScreenThatCannotFinishLeavingWaitsAtPhaseZero) {
    RecordingScreen* screen = Make("Slow");
    manager().PushScreen(screen, 0);
    screen->record_updates = false;
    screen->can_finish_leaving = false;
    manager().PopScreen(screen, true);
    for (int i = 0; i < 10; i++) manager().UpdateScreen(screen, 0.5f);
    EXPECT_TRUE(screen->active);
    EXPECT_EQ(screen->transition_phase, 0.0f);
    screen->can_finish_leaving = true;
    manager().UpdateScreen(screen, 0.5f);
    EXPECT_FALSE(screen->active);
    EXPECT_TRUE(screen->left);
}

TEST_F(ScreenStacksTest, ImmediatePopLeavesAtOnce) {
    RecordingScreen* below = Make("Below");
    RecordingScreen* top = Make("Top");
    manager().PushScreen(below, 0);
    manager().PushScreen(top, 0);
    Log().clear();
    EXPECT_TRUE(manager().PopScreen(top, false));
    EXPECT_EQ(Log(), (Lines{"Top.OnBeforeLeave", "Below.OnBecomingTop", "Top.OnLeave"}));
    EXPECT_FALSE(top->active);
    EXPECT_TRUE(top->left);
    // Popping it again runs no second leave.
    Log().clear();
    EXPECT_TRUE(manager().PopScreen(top, false));
    EXPECT_TRUE(Log().empty());
}

// The installed application delegate is told of each screen's enter and leave, between the
// screen's own notifications, and gets every manager update first.
class RecordingAppDelegate : public AppDelegate {
public:
    void Update(float dt) override { Record("delegate.Update(" + std::to_string(dt).substr(0, 3) + ")"); }
    void OnScreenEntered(Screen* screen) override { Record("delegate.OnScreenEntered(" + Name(screen) + ")"); }
    void OnScreenPopped(Screen* screen) override { Record("delegate.OnScreenPopped(" + Name(screen) + ")"); }

private:
    static std::string Name(Screen* screen) { return screen ? screen->GetName() : "null"; }
};

TEST_F(ScreenStacksTest, ApplicationDelegateIsToldOfEnterLeaveAndEveryUpdate) {
    RecordingAppDelegate app_delegate;
    SetAppDelegate(&app_delegate);
    struct Uninstall {
        ~Uninstall() { SetAppDelegate(nullptr); }
    } uninstall;
    RecordingScreen* below = Make("Below");
    RecordingScreen* top = Make("Top");
    manager().PushScreen(below, 0);
    below->record_updates = false;
    Log().clear();
    manager().PushScreen(top, 0);
    top->record_updates = false;
    EXPECT_EQ(Log(), (Lines{"Below.OnScreenPushedAbove(Top)", "Top.OnBeforeEnter", "delegate.OnScreenEntered(Top)",
                            "Top.OnEnter", "Top.OnUpdate", "Top.OnBecomingTop", "Top.OnBecameTop"}));

    Log().clear();
    manager().Update(0.5f);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front(), "delegate.Update(0.5)");

    Log().clear();
    EXPECT_TRUE(manager().PopScreen(top, false));
    EXPECT_EQ(Log(), (Lines{"Top.OnBeforeLeave", "Below.OnBecomingTop", "delegate.OnScreenPopped(Top)", "Top.OnLeave"}));
}

TEST_F(ScreenStacksTest, PopOfAScreenOnNoStackIsRefusedBeforeAnythingRuns) {
    struct Case {
        bool deferred;
    };
    const Case cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        test_support::ClearMessages();
        Log().clear();
        RecordingScreen* loose = Make(c.deferred ? "LooseDeferred" : "LooseNow");
        const bool leaving_before = loose->leaving;
        EXPECT_FALSE(manager().PopScreen(loose, c.deferred)) << c.deferred;
        EXPECT_TRUE(Log().empty()) << c.deferred;
        EXPECT_EQ(loose->leaving, leaving_before) << c.deferred;
        EXPECT_FALSE(loose->left) << c.deferred;
        EXPECT_TRUE(HasPopup(std::string("Screen '") + loose->GetName() +
                             "' is not in screen stack or overlay stack."))
            << c.deferred;
    }
    EXPECT_FALSE(manager().PopScreen(nullptr, true));
    EXPECT_FALSE(manager().PopScreenByName("NoSuchScreenAnywhere", true));
}

TEST_F(ScreenStacksTest, RefusedPushesReportAndChangeNothing) {
    RecordingScreen* a = Make("A");
    RecordingScreen* b = Make("B");
    RecordingScreen* fresh = Make("Fresh");
    RecordingScreen* off = Make("Off");
    off->disabled = true;
    manager().PushScreen(a, 0);
    manager().PushScreen(b, 0);

    struct Case {
        Screen* screen;
        int at_depth;
        const char* popup;
    };
    const Case cases[] = {
        {fresh, -1, "ScreenManager::PushScreen at_depth (-1) out of range (0..2) for screen 'Fresh'"},
        {fresh, 3, "ScreenManager::PushScreen at_depth (3) out of range (0..2) for screen 'Fresh'"},
        {nullptr, 7, "ScreenManager::PushScreen at_depth (7) out of range (0..2) for screen 'null'"},
        {off, 0, "ScreenManager::PushScreen Trying to push screen 'Off' which is disabled. Not allowed!"},
        {a, 0,
         "ScreenManager::PushScreen Screen 'A' already in stack (leaving=FALSE). Not doing anything. Current "
         "Stack: B, A"},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        Log().clear();
        manager().PushScreen(c.screen, c.at_depth);
        EXPECT_TRUE(HasPopup(c.popup)) << c.popup;
        EXPECT_EQ(PopupCount(), 1) << c.popup;
        EXPECT_TRUE(Log().empty()) << c.popup;
        EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"A", "B"})) << c.popup;
    }

    // A null screen in range does nothing and says nothing.
    test_support::ClearMessages();
    manager().PushScreen(nullptr, 0);
    EXPECT_EQ(PopupCount(), 0);

    // A screen fading out is still in the stack and cannot be pushed again.
    manager().PopScreen(b, true);
    test_support::ClearMessages();
    manager().PushScreen(b, 0);
    EXPECT_TRUE(HasPopup("ScreenManager::PushScreen Screen 'B' already in stack (leaving=TRUE). Not doing anything. "
                         "Current Stack: B, A"));
}

TEST_F(ScreenStacksTest, EnterProcedureRefusesDisabledAndPreloadsLateScreens) {
    RecordingScreen late("Late");
    ASSERT_FALSE(late.preloaded);
    late.active = true;
    manager().DoScreenEnterProcedure(&late);
    EXPECT_TRUE(HasPopup("ScreenManager::DoScreenEnterProcedure Trying to do enter procedure for a screen 'Late' "
                         "which has not been preloaded yet. Preloading screen."));
    EXPECT_TRUE(late.preloaded);
    EXPECT_TRUE(late.entered);

    // A second enter procedure while entered is skipped.
    Log().clear();
    manager().DoScreenEnterProcedure(&late);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(HasDebugPrint("Skipping Screen 'Late' Enter Procedure."));

    RecordingScreen* off = Make("OffScreen");
    off->disabled = true;
    Log().clear();
    manager().DoScreenEnterProcedure(off);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(off->entered);
    EXPECT_TRUE(HasPopup("ScreenManager::DoScreenEnterProcedure Trying to do enter procedure for a screen "
                         "'OffScreen' which is disabled. Not allowed!"));
}

TEST_F(ScreenStacksTest, OverlaysAreNotModalAndLeaveLikeADeferredPop) {
    RecordingScreen* base = Make("Base");
    RecordingScreen* first = Make("FirstOverlay");
    RecordingScreen* second = Make("SecondOverlay");
    manager().PushScreen(base, 0);
    ASSERT_TRUE(first->modal);
    Log().clear();

    manager().AddOverlayScreen(first);
    EXPECT_FALSE(first->modal);
    EXPECT_TRUE(first->active);
    EXPECT_EQ(Log(), (Lines{"FirstOverlay.OnBeforeEnter", "FirstOverlay.OnEnter", "FirstOverlay.OnUpdate",
                            "FirstOverlay.OnBecomingTop", "FirstOverlay.OnBecameTop"}));
    Log().clear();
    manager().AddOverlayScreen(second);
    EXPECT_EQ(Log().front(), "FirstOverlay.OnScreenPushedAbove(SecondOverlay)");
    EXPECT_EQ(StackNames(manager().overlay_stack), (Lines{"FirstOverlay", "SecondOverlay"}));
    // The screen stack and its top are untouched.
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"Base"}));
    EXPECT_EQ(manager().GetScreenFromTop(0), base);
    EXPECT_TRUE(manager().IsScreenInOverlayStack(first));
    EXPECT_FALSE(manager().IsScreenInStack(first));
    EXPECT_TRUE(manager().IsNamedScreenInOverlayStack("SecondOverlay"));
    EXPECT_FALSE(manager().IsNamedScreenInStack("SecondOverlay"));

    test_support::ClearMessages();
    manager().AddOverlayScreen(first);
    EXPECT_TRUE(HasPopup("ScreenManager::AddOverlayScreen Screen 'FirstOverlay' already in stack (leaving=FALSE). "
                         "Not doing anything."));
    EXPECT_EQ(manager().overlay_stack.Count(), 2);

    // Removing acts only on overlays; it is always deferred.
    Log().clear();
    manager().RemoveOverlayScreen(base);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(base->leaving);
    manager().RemoveOverlayScreenByName("FirstOverlay");
    EXPECT_EQ(Log(), (Lines{"FirstOverlay.OnBeforeLeave"}));
    EXPECT_TRUE(first->leaving);
    EXPECT_TRUE(first->active);
    first->record_updates = false;
    for (int i = 0; i < 10 && first->active; i++) manager().UpdateScreen(first, 0.1f);
    EXPECT_FALSE(first->active);
    EXPECT_TRUE(first->left);
}

TEST_F(ScreenStacksTest, ScreenPausedWhenCoveredGetsAZeroStep) {
    RecordingScreen* lower = Make("Lower");
    RecordingScreen* upper = Make("Upper");
    lower->pause_when_covered = true;
    manager().PushScreen(lower, 0);
    manager().PushScreen(upper, 0);

    struct Case {
        RecordingScreen* screen;
        bool pause_when_covered;
        float expected_step;
    };
    const Case cases[] = {
        {lower, true, 0.0f},   // covered by Upper
        {lower, false, 0.25f}, // covered, but does not pause
        {upper, true, 0.25f},  // the top never pauses
    };
    for (const Case& c : cases) {
        c.screen->pause_when_covered = c.pause_when_covered;
        c.screen->transition_phase = 0.0f;
        c.screen->fully_shown = false;
        const float since_enter = c.screen->time_since_enter;
        manager().UpdateScreen(c.screen, 0.25f);
        EXPECT_EQ(c.screen->last_step, c.expected_step) << c.screen->GetName() << c.pause_when_covered;
        EXPECT_NEAR(c.screen->transition_phase, c.expected_step * 3.0f, 1e-6f) << c.screen->GetName();
        // The time since enter counts unscaled time either way.
        EXPECT_NEAR(c.screen->time_since_enter - since_enter, 0.25f, 1e-6f);
    }

    // The time scale multiplies the step.
    upper->time_scale = 0.5f;
    upper->time_scale_target = 0.5f;
    manager().UpdateScreen(upper, 0.25f);
    EXPECT_EQ(upper->last_step, 0.125f);
}

TEST_F(ScreenStacksTest, ScreenFromTopAndStackIndex) {
    EXPECT_EQ(manager().GetScreenFromTop(0), nullptr);
    RecordingScreen* a = Make("A");
    RecordingScreen* b = Make("B");
    RecordingScreen* c = Make("C");
    for (RecordingScreen* s : {a, b, c}) manager().PushScreen(s, 0);
    struct Case {
        int depth;
        Screen* expected;
    };
    const Case cases[] = {{0, c}, {1, b}, {2, a}, {3, a}, {100, a}, {-1, nullptr}, {-100, nullptr}};
    for (const Case& k : cases) EXPECT_EQ(manager().GetScreenFromTop(k.depth), k.expected) << k.depth;
    EXPECT_EQ(manager().GetScreenStackIndex(a), 0);
    EXPECT_EQ(manager().GetScreenStackIndex(c), 2);
    EXPECT_EQ(manager().GetScreenStackIndex(nullptr), -1);
    RecordingScreen* loose = Make("Loose");
    EXPECT_EQ(manager().GetScreenStackIndex(loose), -1);
    EXPECT_FALSE(manager().IsNamedScreenInStack("NeverMadeScreen"));
    EXPECT_EQ(Screen::FindScreen("NeverMadeScreen"), nullptr);
}

TEST_F(ScreenStacksTest, SelectorActiveFlag) {
    manager().active_interface[UI_CONTROL_GROUP_SELECTOR_BASED] = true;
    manager().SetSelectorActive(true);
    EXPECT_TRUE(manager().selector_active);
    EXPECT_TRUE(manager().active_interface[UI_CONTROL_GROUP_SELECTOR_BASED]);
    manager().SetSelectorActive(false);
    EXPECT_FALSE(manager().selector_active);
    EXPECT_FALSE(manager().active_interface[UI_CONTROL_GROUP_SELECTOR_BASED]);
    // Entering a screen whose focus does not start on a capturing component turns it on.
    RecordingScreen* screen = Make("Focus");
    manager().PushScreen(screen, 0);
    EXPECT_TRUE(manager().selector_active);
}

TEST_F(ScreenStacksTest, ComponentsShownForOneControlInterface) {
    RecordingScreen* screen = Make("Interfaces");
    UIComp mouse_only, gamepad_only, always;
    mouse_only.visible_for_control_interface = UI_CONTROL_MOUSE;
    gamepad_only.visible_for_control_interface = UI_CONTROL_GAMEPAD;
    manager().active_interface[UI_CONTROL_MOUSE] = true;
    manager().active_interface[UI_CONTROL_GAMEPAD] = true;  // active, but the program has no gamepad
    ProgramInfo::SetControlInterfacesForTesting((1u << UI_CONTROL_MOUSE) | (1u << UI_CONTROL_KEYBOARD));

    struct Case {
        UIComp* comp;
        bool entered;
        bool visible;
        int32_t animation_state;
    };
    const Case cases[] = {
        {&mouse_only, false, true, 0},    // shown at once while the screen is not entered
        {&gamepad_only, false, false, 0},
        {&always, false, true, 0},        // no interface kind: left alone
        {&gamepad_only, true, true, 2},   // entered: fades out (visible until the fade ends)
    };
    for (const Case& c : cases) {
        c.comp->screen = screen;
        screen->entered = c.entered;
        c.comp->SetVisible(true);
        manager().UpdateComponent(c.comp, 0.0f);
        EXPECT_EQ(c.comp->visible, c.visible);
        EXPECT_EQ(c.comp->visibility_animation_state, c.animation_state);
    }
    screen->entered = false;
    ProgramInfo::SetControlInterfacesForTesting(0);
}

TEST_F(ScreenStacksTest, ReloadStepsLeaveAndEnterAgainFullyShown) {
    RecordingScreen* screen = Make("Reloaded", "ui/recorded.xml");
    manager().PushScreen(screen, 0);
    screen->record_updates = false;
    Log().clear();
    manager().ReloadScreenStep(screen, 3);
    EXPECT_EQ(Log(), (Lines{"Reloaded.OnLeave", "Reloaded.hook.OnLeave", "comp.OnScreenLeave(Reloaded)"}));
    EXPECT_TRUE(screen->active);
    EXPECT_TRUE(screen->left);
    Log().clear();
    manager().ReloadScreenStep(screen, 2);
    EXPECT_EQ(Log().front(), "Reloaded.OnBeforeEnter");
    EXPECT_TRUE(screen->entered);
    EXPECT_EQ(screen->transition_phase, 1.0f);

    // Screens not stacked, or without a UI file, are left alone.
    RecordingScreen* plain = Make("Plain");
    manager().PushScreen(plain, 0);
    Log().clear();
    manager().ReloadScreenStep(plain, 3);
    RecordingScreen* loose = Make("LooseReload", "ui/recorded.xml");
    manager().ReloadScreenStep(loose, 3);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ScreenStacksTest, ToolScreenLeavesAtOnceAndIsForgotten) {
    RecordingScreen* tool = Make("Tool");
    manager().designer_tool_screens.Add(tool);
    manager().DoScreenEnterProcedure(tool);
    manager().selector_active = false;
    Log().clear();
    manager().LeaveToolScreen(tool);
    EXPECT_EQ(Log(), (Lines{"Tool.OnLeave"}));
    EXPECT_EQ(manager().designer_tool_screens.Count(), 0);
    EXPECT_TRUE(manager().selector_active);
}

// ---- Script functions. ----

// Runs a statement in a VM; the value of a global named "result" afterwards, as text.
std::string Evaluate(HSQUIRRELVM vm, const std::string& expression) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    const std::string code = "local v = (" + expression +
                             ");\n"
                             "result <- (v == null) ? \"null\" : (typeof v + \" \" + v);";
    if (!scripts.ExecString(vm, code.c_str())) return "<error>";
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, "result", -1);
    std::string text = "<missing>";
    if (SQ_SUCCEEDED(sq_get(vm, -2))) {
        const SQChar* value = nullptr;
        if (SQ_SUCCEEDED(sq_getstring(vm, -1, &value))) text = value;
    }
    sq_settop(vm, top);
    return text;
}

TEST_F(ScreenStacksTest, ScriptFunctionsDriveTheStacksFromTheMainVM) {
    RecordingScreen* a = Make("ScriptA");
    RecordingScreen* b = Make("ScriptB");
    RecordingScreen* o = Make("ScriptOverlay");
    (void)a, (void)o;
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    SquirrelManager& scripts = SquirrelManager::Instance();
    ASSERT_TRUE(scripts.ExecString(vm, "UI_PushScreen(\"ScriptA\"); UI_PushScreen(\"ScriptB\");"));
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"ScriptA", "ScriptB"}));

    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"UI_PeekScreen()", "string ScriptB"},
        {"UI_PeekScreen(0)", "string ScriptB"},
        {"UI_PeekScreen(1)", "string ScriptA"},
        {"UI_PeekScreen(5)", "string ScriptA"},  // past the bottom: the bottom
        {"UI_PeekScreen(-1)", "null"},           // a negative depth names no screen
        {"UI_PeekScreen(-2147483649)", "null"},
        {"UI_PeekScreen(1, 2)", "string ScriptB"},  // depth read only when it is the only argument
        {"UI_GetNumberOfScreensInStack()", "integer 2"},
        {"UI_IsScreenInStack(\"ScriptA\")", "bool true"},
        {"UI_IsScreenInStack(\"ScriptOverlay\")", "bool false"},
        {"UI_IsScreenInStack(\"NoSuchScreen\")", "bool false"},
        {"UI_IsScreenInOverlayStack(\"ScriptOverlay\")", "bool false"},
        {"UI_GetActiveScreenName()", "null"},  // the main VM has no screen
        {"UI_GetScreenTransitionPhase()", "null"},
        {"UI_GetScreenTransitionPhase(\"ScriptB\")", "float 0"},
        {"UI_GetVirtualScreenWidth()", "float 800"},
        {"UI_GetVirtualScreenHeight()", "float 600"},
        {"UI_IsIntervalElapsed(0.0009)", "bool false"},
    };
    for (const Case& c : cases) EXPECT_EQ(Evaluate(vm, c.expression), c.expected) << c.expression;

    ASSERT_TRUE(scripts.ExecString(vm, "UI_AddOverlayScreen(\"ScriptOverlay\");"));
    EXPECT_EQ(Evaluate(vm, "UI_IsScreenInOverlayStack(\"ScriptOverlay\")"), "bool true");
    ASSERT_TRUE(scripts.ExecString(vm, "UI_RemoveOverlayScreen(\"ScriptOverlay\");"));
    EXPECT_TRUE(o->leaving);

    // Without a name, the main VM pops the top screen (deferred).
    ASSERT_TRUE(scripts.ExecString(vm, "UI_PopScreen();"));
    EXPECT_TRUE(b->leaving);
    EXPECT_TRUE(b->active);
    EXPECT_FALSE(a->leaving);
    ASSERT_TRUE(scripts.ExecString(vm, "UI_PopScreen(\"ScriptA\");"));
    EXPECT_TRUE(a->leaving);
}

TEST_F(ScreenStacksTest, ScriptFunctionsActOnTheCallingScreen) {
    RecordingScreen* screen = Make("Caller", "ui/recorded.xml", true);
    RecordingScreen* other = Make("Other");
    manager().PushScreen(other, 0);
    manager().PushScreen(screen, 0);
    ASSERT_NE(screen->ui_set, nullptr);
    HSQUIRRELVM vm = screen->ui_set->GetVM();
    ASSERT_NE(vm, nullptr);
    SquirrelManager& scripts = SquirrelManager::Instance();

    EXPECT_EQ(Evaluate(vm, "UI_GetActiveScreenName()"), "string Caller");
    screen->transition_phase = 0.5f;
    EXPECT_EQ(Evaluate(vm, "UI_GetScreenTransitionPhase()"), "float 0.5");

    struct Case {
        const char* statement;
        float enter_speed;
        float leave_speed;
    };
    const Case cases[] = {
        {"UI_SetActiveScreenProperty(\"enter_duration\", 0.5);", 2.0f, 3.0f},
        {"UI_SetActiveScreenProperty(\"enter_duration\", 0);", 1000.0f, 3.0f},
        {"UI_SetActiveScreenProperty(\"leave_duration\", 4);", 1000.0f, 0.25f},
        {"UI_SetActiveScreenProperty(\"leave_duration\", -1.0);", 1000.0f, 1000.0f},
        {"UI_SetActiveScreenProperty(\"enter_duration\", \"slow\");", 1000.0f, 1000.0f},
        {"UI_SetActiveScreenProperty(\"unknown_property\", 1);", 1000.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(scripts.ExecString(vm, c.statement)) << c.statement;
        EXPECT_FLOAT_EQ(screen->enter_speed, c.enter_speed) << c.statement;
        EXPECT_FLOAT_EQ(screen->leave_speed, c.leave_speed) << c.statement;
    }

    ASSERT_TRUE(scripts.ExecString(vm, "UI_SetActiveScreenProperty(\"selector_on_enter\", \"box\");"));
    EXPECT_EQ(screen->selector_on_enter_comp, screen->GetComp("box"));
    test_support::ClearMessages();
    ASSERT_TRUE(scripts.ExecString(vm, "UI_SetActiveScreenProperty(\"selector_on_enter\", \"nothing\");"));
    EXPECT_EQ(screen->selector_on_enter_comp, nullptr);
    EXPECT_TRUE(HasPopup("Component 'nothing' not found in screen 'Caller'"));

    // Keep-VM: a boolean sets it; a missing or non-boolean argument counts as true.
    const std::pair<const char*, bool> keeps[] = {{"UI_SetKeepVirtualMachineInMemory(false);", false},
                                                  {"UI_SetKeepVirtualMachineInMemory();", true},
                                                  {"UI_SetKeepVirtualMachineInMemory(false);", false},
                                                  {"UI_SetKeepVirtualMachineInMemory(0);", true}};
    for (const auto& k : keeps) {
        ASSERT_TRUE(scripts.ExecString(vm, k.first));
        EXPECT_EQ(screen->keep_script_vm, k.second) << k.first;
    }

    // Without a name the calling screen is popped, not the top.
    manager().PushScreen(Make("AboveCaller"), 0);
    ASSERT_TRUE(scripts.ExecString(vm, "UI_PopScreen();"));
    EXPECT_TRUE(screen->leaving);
    EXPECT_FALSE(manager().GetScreenFromTop(0)->leaving);
}

TEST_F(ScreenStacksTest, ScriptListsTheStackAndTheRegisteredScreens) {
    RecordingScreen* listed = Make("Listed", "ui/recorded.xml");
    manager().PushScreen(Make("Bare"), 0);
    manager().PushScreen(listed, 0);
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    test_support::ClearMessages();
    ASSERT_TRUE(SquirrelManager::Instance().ExecString(vm, "UI_ListScreensInStack(); UI_ListRegisteredScreens();"));
    EXPECT_TRUE(HasDebugPrint("Screen stack:"));
    EXPECT_TRUE(HasDebugPrint("0. 'Bare' from NO UI SET"));
    EXPECT_TRUE(HasDebugPrint("1. 'Listed' from ui/recorded.xml"));
    EXPECT_TRUE(HasDebugPrint("Registered screens:"));
    EXPECT_TRUE(HasDebugPrint("Total " + std::to_string(Screen::GetScreenCount()) + " screens registered."));
}

// The memory files under a folder, as the file system lists them.
dr_string_list_t* ListMemoryFiles(const char* path, const char* wildcards, bool recursive) {
    (void)wildcards, (void)recursive;
    Array<String> found;
    found.Add(String("elsewhere/stray.xml"));  // listed although outside the folder
    for (const auto& file : ui_test::UIServices::Files()) {
        if (file.first.rfind(path, 0) == 0) found.Add(String(file.first.c_str()));
    }
    return DRI_MakeStringList(found);
}

TEST_F(ScreenStacksTest, ScriptCreatesScreensFromAFolder) {
    auto& files = ui_test::UIServices::Files();
    files["ui/menus/main.xml"] = kRecordedUI;
    files["ui/menus/sub/deep.xml"] = kRecordedUI;
    files["ui/menus/notes.txt"] = "not a UI file";
    RecordingScreen* clash = Make("clash", "ui/recorded.xml");
    (void)clash;
    files["ui/menus/clash.xml"] = kRecordedUI;
    services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_FindFiles = ListMemoryFiles;

    test_support::ClearMessages();
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    ASSERT_TRUE(SquirrelManager::Instance().ExecString(vm, "UI_CreateScreensFromFolder(\"ui/menus\");"));

    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {{"main", "ui/menus/main.xml"}, {"sub/deep", "ui/menus/sub/deep.xml"}};
    for (const Case& c : cases) {
        Screen* screen = Screen::FindScreen(c.name);
        ASSERT_NE(screen, nullptr) << c.name;
        ASSERT_TRUE(screen->created_from_ui_file) << c.name;
        EXPECT_STREQ(static_cast<ScreenTemplate*>(screen)->GetUIFile(), c.file);
    }
    EXPECT_EQ(Screen::FindScreen("notes"), nullptr);
    EXPECT_EQ(Screen::FindScreen("stray"), nullptr);
    EXPECT_TRUE(HasDebugPrint("File 'elsewhere/stray.xml' does not reside in folder 'ui/menus'"));
    EXPECT_TRUE(HasPopup("UI_CreateScreensFromFolder: Screen 'clash' already exists with other UI definition than "
                         "'ui/menus/clash.xml'"));
    // The registered screen keeps its own UI file.
    EXPECT_EQ(Screen::FindScreen("clash"), clash);
}

TEST_F(ScreenStacksTest, ScriptAddsTemplatesAndSetsTheDefaultEventScript) {
    ui_test::UIServices::Files()["ui/more_templates.xml"] =
        PROLOG "<root><array id=\"COMPONENTS\"><node name=\"ExtraBox\" type=\"RECTANGLE\" /></array></root>";
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    ASSERT_TRUE(SquirrelManager::Instance().ExecString(
        vm, "UI_AddTemplatesFromFile(\"ui/more_templates.xml\"); UI_SetDefaultEventScript(\"ui/fallback.nut\");"));
    ASSERT_NE(manager().GetTemplate("ExtraBox"), nullptr);
    EXPECT_EQ(manager().GetTemplate("ExtraBox")->type, UICOMP_RECTANGLE);
    EXPECT_STREQ(manager().default_event_script.c_str(), "ui/fallback.nut");
    manager().default_event_script = "";
}

TEST_F(ScreenStacksTest, ScriptFunctionsAreRegisteredWithTheirTexts) {
    struct Case {
        const char* name;
        const char* returns;
        const char* parameters;
    };
    const Case cases[] = {
        {"UI_PeekScreen", "string", "(integer at_stack_depth)"},
        // The registry records an empty return type as "void".
        {"UI_PopScreen", "void", "(string screen_name)"},
        {"UI_SetActiveScreenProperty", "void", "string property_id, <value>"},
        {"UI_IsIntervalElapsed", "boolean", "float interval_secs"},
        {"UI_GetScreenTransitionPhase", "float", ""},
    };
    for (const Case& c : cases) {
        const ScriptFunctionRecord* record = SquirrelManager::Instance().FindFunction(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_STREQ(record->returnType, c.returns) << c.name;
        EXPECT_STREQ(record->parameters, c.parameters) << c.name;
    }
    EXPECT_STREQ(SquirrelManager::Instance().FindFunction("UI_PeekScreen")->help,
                 "Returns the name of the screen at given stack depth (depth 0 being the top). If no parameter is "
                 "given, top screen is returned instead.");
}

TEST_F(ScreenStacksTest, SwitchScreenPopsTheOthersAndPushesTheNamedScreens) {
    RecordingScreen* old_screen = Make("OldScreen");
    RecordingScreen* kept = Make("KeptScreen");
    RecordingScreen* added = Make("AddedScreen");
    manager().PushScreen(old_screen, 0);
    manager().PushScreen(kept, 0);
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    ASSERT_TRUE(SquirrelManager::Instance().ExecString(vm, "UI_SwitchScreen(\"KeptScreen,AddedScreen\");"));
    // The transition screen covers the switch and leaves once the new screens are below it.
    for (int i = 0; i < 10000 && manager().IsNamedScreenInStack("TimelineTransition"); i++) {
        manager().UpdateScreens(0.1f);
        DR_Threading_Sleep(1);
    }
    EXPECT_EQ(StackNames(manager().screen_stack), (Lines{"KeptScreen", "AddedScreen"}));
    EXPECT_FALSE(old_screen->active);
    EXPECT_TRUE(added->entered);
    for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
}

}  // namespace screen_stacks_test
