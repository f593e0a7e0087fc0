// Pointer input and screen messages of the screen manager: the click order on a press and
// release, double clicks, long presses, messages from a worker thread, delayed message order
// and screen pointers to a missing screen.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/features.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/screen_script_functions.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace screen_input_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kInputUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kInputScript =
    "function OnClick(name) { InputTestLog(\"hook.OnClick \" + name); }\n"
    "function OnDoubleClick(name) { InputTestLog(\"hook.OnDoubleClick \" + name); }\n"
    "function OnLongPress(name) { InputTestLog(\"hook.OnLongPress \" + name); }\n"
    "function OnScreenMessage(key, value) { InputTestLog(\"hook.OnScreenMessage \" + key + \"=\" + value); }\n";

using Lines = std::vector<std::string>;

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

SQInteger sqf_InputTestLog(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &text))) Log().push_back(text);
    return 0;
}

// The engine clock the double click reads, set by each test.
uint32_t g_now = 0;
uint32_t FakeTime() { return g_now; }

// A component covering a square of window pixels, centred on (cx, cy).
class SquareComp : public UIComp {
public:
    SquareComp(float x, float y, float half) : cx(x), cy(y), half_size(half) {
        type = UICOMP_BUTTON;
        name = "square";
        UpdateNameHash();
        on_click_script_call = "InputTestLog(\"on_click_script_call\");";
    }
    bool ContainsPoint(float x, float y) const override { return ContainsPointWithRadius(x, y, 0.0f); }
    bool ContainsPointWithRadius(float x, float y, float radius) const override {
        return x >= cx - half_size - radius && x <= cx + half_size + radius && y >= cy - half_size - radius &&
               y <= cy + half_size + radius;
    }
    void GetScreenPosition(float* x, float* y) const override { *x = cx, *y = cy; }
    void OnClick(void* sound) override {
        Log().push_back("comp.OnClick");
        sound_channels.push_back(SoundChannelOf(sound));
    }
    void OnDoubleClick(void* sound) override {
        Log().push_back("comp.OnDoubleClick");
        sound_channels.push_back(SoundChannelOf(sound));
    }
    bool OnLongPress() override {
        Log().push_back("comp.OnLongPress");
        return handles_long_press;
    }
    float cx, cy, half_size;
    bool handles_long_press = false;
    std::vector<uint64_t> sound_channels;  // of the sound instances the clicks were given
};

// The audio channel ids the fake audio hands out, from 41 on.
uint64_t g_next_channel = 41;
uint64_t FakePlaySound(dr_sound_t*, float, float, float) { return g_next_channel++; }

// A real button that notes its click before doing what a button does on a click.
class NotingButton : public UICompButton {
public:
    void OnClick(void* sound) override {
        Log().push_back("comp.OnClick");
        UICompButton::OnClick(sound);
    }
};

class InputScreen : public Screen {
public:
    explicit InputScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return LoadUIFromFile("ui/input.xml"); }
    bool OnClick(UIComp*) override {
        Log().push_back("screen.OnClick");
        return false;
    }
    bool OnDoubleClick(UIComp*) override {
        Log().push_back("screen.OnDoubleClick");
        return false;
    }
    bool OnLongPress(UIComp*) override {
        Log().push_back("screen.OnLongPress");
        return handles_long_press;
    }
    void OnScreenMessage(const char* key, const char* value) override {
        Log().push_back(std::string("screen.OnScreenMessage ") + key + "=" + value);
        lock_held_during_message = lock_depth.load() > 0;
    }
    void OnScreenPointer(const char* key, void* value) override {
        Log().push_back(std::string("screen.OnScreenPointer ") + key);
        last_pointer = value;
    }
    bool handles_long_press = false;
    bool lock_held_during_message = false;
    void* last_pointer = nullptr;
    static std::atomic<int> lock_depth;
};
std::atomic<int> InputScreen::lock_depth{0};

// The main-thread access lock as the engine gives it, wrapped so a test sees it held.
void (*g_real_lock)() = nullptr;
void (*g_real_unlock)() = nullptr;
std::atomic<int> g_locks_off_main{0};
void RecordingLock() {
    if (g_real_lock) g_real_lock();
    if (!DR_Threading_IsMainThread()) g_locks_off_main++;
    InputScreen::lock_depth++;
}
void RecordingUnlock() {
    InputScreen::lock_depth--;
    if (g_real_unlock) g_real_unlock();
}

class ScreenInputTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        Log().clear();
        g_now = 1000;
        services_.engine->Set(&dr_api_t::DR_GetTime, FakeTime);
        dr_threading_api_t* threading = services_.engine->Patch(&dr_api_t::threading);
        g_real_lock = threading->DR_Threading_LockMainThreadAccess;
        g_real_unlock = threading->DR_Threading_UnlockMainThreadAccess;
        threading->DR_Threading_LockMainThreadAccess = RecordingLock;
        threading->DR_Threading_UnlockMainThreadAccess = RecordingUnlock;
        g_locks_off_main = 0;
        SquirrelManager::Instance().AddFunction("InputTestLog", sqf_InputTestLog, "", "string text", "test log");
        ui_test::UIServices::Files()["ui/input.xml"] = kInputUI;
        ui_test::UIServices::Files()["ui/input.nut"] = kInputScript;
        services_.StartScreenManager(kTemplates);

        ScreenManager& sm = manager();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        for (bool& flag : sm.active_interface) flag = false;
        sm.active_interface[5] = sm.active_interface[7] = sm.active_interface[8] = true;  // mouse groups
        sm.has_touch_interface = sm.has_keyboard_interface = sm.has_gamepad_interface = false;
        sm.ui_scale = 1.0f;
        sm.edit_mode = false;
        sm.skip_next_time_step = false;

        screen_ = std::make_unique<InputScreen>("InputScreen");
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        comp_ = new SquareComp(200.0f, 100.0f, 20.0f);
        screen_->ui_set->AddComponent(comp_);
        comp_->screen = screen_.get();
        sm.PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
        Log().clear();
    }

    void TearDown() override {
        ScreenManager& sm = manager();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.last_pressed_comp = nullptr;
        for (int i = sm.delayed_messages.Count() - 1; i >= 0; i--) sm.RemoveDelayedMessage(i);
        Screen::UnloadAllScreens();
        screen_.reset();
        services_.Stop();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    // A pointer event of mouse button 0 at (x, y) through the manager's event entry.
    static int Pointer(int32_t type, float x, float y) {
        dr_event_t event = {};
        event.pointer.type = type;
        event.pointer.pointer_index = 0;
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = 510;
        return manager().HandleEvent(&event);
    }
    static void Press(float x, float y) { Pointer(DR_EVENT_POINTER_DOWN, x, y); }
    static void Release(float x, float y) { Pointer(DR_EVENT_POINTER_UP, x, y); }
    static void ClickAt(float x, float y) {
        Press(x, y);
        Release(x, y);
    }

    ui_test::UIServices services_;
    std::unique_ptr<InputScreen> screen_;
    SquareComp* comp_ = nullptr;  // owned by the screen's UI set
};

TEST_F(ScreenInputTest, PressAndReleaseOnTheCentreClickInOrder) {
    ClickAt(200.0f, 100.0f);
    EXPECT_EQ(Log(), (Lines{"comp.OnClick", "on_click_script_call", "hook.OnClick square", "screen.OnClick"}));
    EXPECT_EQ(manager().pointers[0].pressed, nullptr);
    EXPECT_EQ(manager().pointers[0].last_clicked, comp_);
}

TEST_F(ScreenInputTest, PressAndReleaseOnARealButtonsCentreClickInOrder) {
    ScreenManager& sm = manager();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
    sm.CaptureUIProjectionFrom(projection.m, 800, 600);
    comp_->active = false;  // the stand-in square steps aside
    NotingButton* button = new NotingButton;
    button->name = "real_button";
    button->UpdateNameHash();
    button->on_click_script_call = "InputTestLog(\"on_click_script_call\");";
    button->position_x = button->position_y = 0.5f;
    button->scale_type = UI_SCALE_ACTUAL_SIZE;
    button->scale = 2.0f;
    button->width_before_scaling = button->height_before_scaling = 10.0f;  // 400..420 x 300..320
    screen_->ui_set->AddComponent(button);
    button->screen = screen_.get();
    button->UpdateScale();
    button->UpdatePlacement();
    button->UpdateTransform();
    ASSERT_TRUE(button->ContainsPoint(410.0f, 310.0f));
    ClickAt(410.0f, 310.0f);
    EXPECT_EQ(Log(), (Lines{"comp.OnClick", "on_click_script_call", "hook.OnClick real_button", "screen.OnClick"}));
}

TEST_F(ScreenInputTest, ATouchClicksAndThenDoesNotHover) {
    manager().has_touch_interface = true;
    ClickAt(200.0f, 100.0f);
    EXPECT_EQ(Log(), (Lines{"comp.OnClick", "on_click_script_call", "hook.OnClick square", "screen.OnClick"}));
    EXPECT_EQ(manager().pointers[0].still_time, 96.0f);
    EXPECT_FALSE(manager().IsCompHoveredByPointer(comp_));
}

TEST_F(ScreenInputTest, QuitRequestIsAnsweredByTheExitConfirmationUnlessLoading) {
    InputScreen exit_confirmation("ExitConfirmation");
    InputScreen loading("Loading");
    ASSERT_TRUE(Screen::Preload(&exit_confirmation));
    ASSERT_TRUE(Screen::Preload(&loading));
    ScreenManager& sm = manager();
    dr_event_t quit = {};
    quit.type = 13;
    EXPECT_EQ(sm.HandleEvent(&quit), 2);
    EXPECT_EQ(sm.GetScreenFromTop(0), &exit_confirmation);
    const int count = sm.screen_stack.Count();
    EXPECT_EQ(sm.HandleEvent(&quit), 2);
    EXPECT_EQ(sm.screen_stack.Count(), count);
    sm.PopScreen(&exit_confirmation, false);
    sm.PushScreen(&loading);
    const int with_loading = sm.screen_stack.Count();
    EXPECT_EQ(sm.HandleEvent(&quit), 0);
    EXPECT_EQ(sm.screen_stack.Count(), with_loading);
    EXPECT_EQ(sm.GetScreenFromTop(0), &loading);
    sm.PopAllScreens(false);
    sm.screen_stack.Clear();
}

// Before the window opens, with FREE_RESOLUTION the run takes the display size the player kept
// in the profile settings; without the feature, or without both settings, the size asked for.
TEST_F(ScreenInputTest, TheParametersCheckTakesTheKeptDisplaySizeWithFreeResolution) {
    static std::map<std::string, std::string> settings;
    ProfileServices& services = GetProfileServices();
    const ProfileServices saved = services;
    services.get_setting = [](const char* name) -> const char* {
        auto found = settings.find(name);
        return found == settings.end() ? nullptr : found->second.c_str();
    };
    const struct {
        const char* features;
        const char* width;
        const char* height;
        int32_t expected_width, expected_height;
    } rows[] = {
        {"--features FREE_RESOLUTION", "1600", "900", 1600, 900},
        {"--features START_FULLSCREEN,FREE_RESOLUTION", "1024", "768", 1024, 768},
        {"--features ", "1600", "900", 1280, 720},
        {"--features FREE_RESOLUTION", nullptr, "900", 1280, 720},
        {"--features FREE_RESOLUTION", "wide", "900", 1280, 720},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.features) + " " + (row.width ? row.width : "none"));
        DRI_ReadCommandLineOptions(row.features);
        settings.clear();
        if (row.width) settings["DISPLAY_WIDTH"] = row.width;
        settings["DISPLAY_HEIGHT"] = row.height;
        dr_parameters_t parameters = {};
        parameters.width = 1280;
        parameters.height = 720;
        dr_event_t check = {};
        check.type = DR_EVENT_PARAMETERS_CHECK;
        check.parameters_check.parameters = &parameters;
        manager().HandleEvent(&check);
        EXPECT_EQ(parameters.width, row.expected_width);
        EXPECT_EQ(parameters.height, row.expected_height);
    }
    DRI_ReadCommandLineOptions("--features ");
    services = saved;
}

TEST_F(ScreenInputTest, ReleaseAwayFromTheComponentGivesNoClick) {
    struct Case {
        float release_x;
        bool clicks;
    };
    // The square's edge is at x 220; a release within 16 pixels of it still clicks.
    const Case cases[] = {{236.0f, true}, {237.0f, false}, {400.0f, false}};
    for (const Case& c : cases) {
        Log().clear();
        g_now += 1000;
        Press(200.0f, 100.0f);
        Release(c.release_x, 100.0f);
        EXPECT_EQ(!Log().empty(), c.clicks) << c.release_x;
    }
}

TEST_F(ScreenInputTest, DoubleClickNeedsAtMost399MillisecondsAndLessThanFiveScaledPixels) {
    struct Case {
        uint32_t gap_ms;
        float second_x;
        float ui_scale;
        bool double_click;
    };
    const Case cases[] = {
        {399, 200.0f, 1.0f, true},  {400, 200.0f, 1.0f, false}, {0, 204.0f, 1.0f, true},
        {0, 205.0f, 1.0f, false},   {0, 209.0f, 2.0f, true},    {0, 210.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        manager().pointers[0].last_clicked = nullptr;
        manager().ui_scale = c.ui_scale;
        manager().click_clock_seconds += 10.0;
        ClickAt(200.0f, 100.0f);
        Log().clear();
        manager().click_clock_seconds += c.gap_ms / 1000.0;
        ClickAt(c.second_x, 100.0f);
        const Lines single = {"comp.OnClick", "on_click_script_call", "hook.OnClick square", "screen.OnClick"};
        Lines expected = single;
        if (c.double_click) {
            expected.insert(expected.end(), {"comp.OnDoubleClick", "hook.OnDoubleClick square", "screen.OnDoubleClick"});
        }
        EXPECT_EQ(Log(), expected) << c.gap_ms << " ms, x " << c.second_x << ", scale " << c.ui_scale;
    }
}

// A click and a double click hand the component the sound instance of the release sound they
// started; without a release sound the instance is null.
TEST_F(ScreenInputTest, ClicksHandTheReleaseSoundsInstanceToTheComponent) {
    services_.engine->Patch(&dr_api_t::audio)->DR_Audio_PlaySound = FakePlaySound;
    dr_sound_t release = {};
    struct Case {
        const char* what;
        dr_sound_t* sound;
        std::vector<uint64_t> channels;
    } cases[] = {
        {"with a release sound", &release, {41, 42, 43}},
        {"without one", nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_next_channel = 41;
        comp_->snd_release = c.sound;
        comp_->sound_channels.clear();
        manager().pointers[0].last_clicked = nullptr;
        g_now += 10000;
        manager().click_clock_seconds += 10.0;
        ClickAt(200.0f, 100.0f);
        ClickAt(200.0f, 100.0f);
        // The second click is a double click as well, which plays the release sound again.
        EXPECT_EQ(c.channels, comp_->sound_channels);
    }
    comp_->snd_release = nullptr;
}

TEST_F(ScreenInputTest, LongPressFiresAtThreeQuartersOfASecond) {
    struct Case {
        bool comp_handles, screen_handles;
        Lines at_long_press;
        bool release_clicks;
    };
    const Case cases[] = {
        {false, false, {"comp.OnLongPress", "hook.OnLongPress square", "screen.OnLongPress"}, true},
        {false, true, {"comp.OnLongPress", "hook.OnLongPress square", "screen.OnLongPress"}, false},
        {true, false, {"comp.OnLongPress", "hook.OnLongPress square"}, false},
    };
    for (const Case& c : cases) {
        comp_->handles_long_press = c.comp_handles;
        screen_->handles_long_press = c.screen_handles;
        g_now += 10000;
        manager().click_clock_seconds += 10.0;
        Log().clear();
        Press(200.0f, 100.0f);
        manager().UpdatePointers(0.5f);
        EXPECT_TRUE(Log().empty()) << "before 0.75 s";
        manager().UpdatePointers(0.25f);
        EXPECT_EQ(Log(), c.at_long_press);
        Log().clear();
        // No second long press for the same press.
        manager().UpdatePointers(1.0f);
        EXPECT_TRUE(Log().empty());
        Release(200.0f, 100.0f);
        EXPECT_EQ(!Log().empty(), c.release_clicks) << c.comp_handles << c.screen_handles;
    }
}

// A list that stayed locked after a long press would claim the pointer everywhere (a locked
// list contains every point) until it was clicked again.
TEST_F(ScreenInputTest, AListIsLeftUnlockedByAHandledLongPressAsByAClick) {
    ScreenManager& sm = manager();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
    sm.CaptureUIProjectionFrom(projection.m, 800, 600);
    comp_->active = false;
    UICompListbox* list = new UICompListbox;
    list->name = "list";
    list->UpdateNameHash();
    list->position_x = list->position_y = 0.5f;
    list->scale_type = UI_SCALE_ACTUAL_SIZE;
    list->SetSize(100.0f, 100.0f);
    screen_->ui_set->AddComponent(list);
    list->screen = screen_.get();
    list->UpdateScale();
    list->UpdatePlacement();
    list->UpdateTransform();
    ASSERT_TRUE(list->ContainsPoint(410.0f, 310.0f));
    ASSERT_FALSE(list->ContainsPoint(20.0f, 20.0f));
    for (bool screen_handles : {true, false}) {
        screen_->handles_long_press = screen_handles;
        g_now += 10000;
        manager().click_clock_seconds += 10.0;
        Press(410.0f, 310.0f);
        manager().UpdatePointers(1.0f);
        Release(410.0f, 310.0f);
        EXPECT_FALSE(list->locked) << screen_handles;
        EXPECT_FALSE(list->ContainsPoint(20.0f, 20.0f)) << screen_handles;
    }
    g_now += 10000;
    manager().click_clock_seconds += 10.0;
    ClickAt(410.0f, 310.0f);
    EXPECT_FALSE(list->locked);
}

TEST_F(ScreenInputTest, ImmediateMessagesComeAtOnceAndDueDelayedOnesNewestFirst) {
    ScreenManager& sm = manager();
    sm.SendScreenMessage(screen_.get(), "later", "a", 0.1f);
    sm.SendScreenMessage(screen_.get(), "later", "b", 0.1f);
    sm.SendScreenMessage(screen_.get(), "much_later", "c", 0.3f);
    sm.SendScreenMessage(screen_.get(), "now", "d");
    EXPECT_EQ(Log(), (Lines{"screen.OnScreenMessage now=d", "hook.OnScreenMessage now=d"}));
    Log().clear();
    sm.UpdateScreens(0.05f);
    EXPECT_TRUE(Log().empty());
    sm.UpdateScreens(0.05f);
    EXPECT_EQ(Log(), (Lines{"screen.OnScreenMessage later=b", "hook.OnScreenMessage later=b",
                            "screen.OnScreenMessage later=a", "hook.OnScreenMessage later=a"}));
    Log().clear();
    sm.UpdateScreens(0.2f);
    EXPECT_EQ(Log(), (Lines{"screen.OnScreenMessage much_later=c", "hook.OnScreenMessage much_later=c"}));
    EXPECT_EQ(sm.delayed_messages.Count(), 0);
}

TEST_F(ScreenInputTest, FormattedAndNamedMessagesReachTheScreen) {
    ScreenManager& sm = manager();
    sm.SendScreenMessageFormat(screen_.get(), "score", "%d/%s", 7, "ten");
    sm.SendScreenMessageByName("InputScreen", "by_name", "x");
    sm.SendScreenMessageByName("NoSuchScreen", "lost", "y");
    sm.SendScreenMessageFormat(screen_.get(), "empty", nullptr);
    EXPECT_EQ(Log(), (Lines{"screen.OnScreenMessage score=7/ten", "hook.OnScreenMessage score=7/ten",
                            "screen.OnScreenMessage by_name=x", "hook.OnScreenMessage by_name=x",
                            "screen.OnScreenMessage empty=", "hook.OnScreenMessage empty="}));
}

struct WorkerMessage {
    Screen* screen;
    std::atomic<bool> done{false};
};

void SendFromWorker(void* data) {
    WorkerMessage* message = static_cast<WorkerMessage*>(data);
    ScreenManager::Instance().SendScreenMessage(message->screen, "from", "worker");
    message->done = true;
}

TEST_F(ScreenInputTest, MessageFromAWorkerThreadIsDeliveredUnderTheMainThreadLock) {
    WorkerMessage message;
    message.screen = screen_.get();
    ASSERT_NE(0, dr->threading->DR_Threading_CreateThread("ScreenMessageSender", SendFromWorker, &message, 0));
    for (int i = 0; i < 5000 && !message.done; i++) dr->threading->DR_Threading_Sleep(1);
    ASSERT_TRUE(message.done);
    EXPECT_EQ(g_locks_off_main.load(), 1);
    EXPECT_TRUE(screen_->lock_held_during_message);
    EXPECT_EQ(InputScreen::lock_depth.load(), 0);
    EXPECT_EQ(Log(), (Lines{"screen.OnScreenMessage from=worker", "hook.OnScreenMessage from=worker"}));
}

TEST_F(ScreenInputTest, ScreenPointerToAMissingScreenDoesNothing) {
    int value = 5;
    ScreenManager& sm = manager();
    sm.SendScreenPointer(nullptr, "key", &value);
    EXPECT_TRUE(Log().empty());
    // A script naming an unknown screen reaches the same case.
    RegisterScreenScriptFunctions();
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    EXPECT_TRUE(SquirrelManager::Instance().ExecString(vm, "UI_SendScreenPointer(\"NoSuchScreen\", \"key\", null);"));
    EXPECT_TRUE(Log().empty());
    sm.SendScreenPointer(screen_.get(), "key", &value);
    EXPECT_EQ(Log(), (Lines{"screen.OnScreenPointer key"}));
    EXPECT_EQ(screen_->last_pointer, &value);
}

TEST_F(ScreenInputTest, DisabledScreensRefuseMessagesAndPointersWithAPopup) {
    screen_->disabled = true;
    manager().SendScreenMessage(screen_.get(), "k", "v");
    manager().SendScreenPointer(screen_.get(), "k", nullptr);
    screen_->disabled = false;
    EXPECT_TRUE(Log().empty());
    const auto& popups = test_support::Messages(test_support::MessageKind::kPopup);
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].text,
              "ScreenManager::SendScreenMessage Trying to send message to screen 'InputScreen' which is disabled. Not allowed!");
    EXPECT_EQ(popups[1].text,
              "ScreenManager::SendScreenPointer Trying to send screen pointer to screen 'InputScreen' which is disabled. Not allowed!");
}

}  // namespace screen_input_test
