// The Controls page of the options screen with its capture screen, over the project's UI file
// and a small set of game buttons: the lists built per control type and gamepad, the shown
// type, the keys a capture takes or ignores, the click guard, the same-settings and same-key
// rules with their swaps, and the bindings stored through the controller-button registry.
#include "game/screens/control_options_tab.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "game/saves/profile_manager.h"
#include "game/screens/screen_options_unified.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

using CB = ControllerButtons;

constexpr uint32_t kKeyboardAndMouse = (1u << PROGRAM_INTERFACE_MOUSE) | (1u << PROGRAM_INTERFACE_KEYBOARD);
constexpr uint32_t kGamepadOnly = 1u << PROGRAM_INTERFACE_GAMEPAD;

// The registry's settings, kept by the test instead of a profile.
std::map<std::string, std::string>& Settings() {
    static std::map<std::string, std::string> settings;
    return settings;
}
const char* GetSetting(const char* key) {
    auto it = Settings().find(key);
    return it == Settings().end() ? nullptr : it->second.c_str();
}
void SetSetting(const char* key, const char* text) { Settings()[key] = text; }
void RemoveSetting(const char* key) { Settings().erase(key); }

class ControlOptionsTabTest : public GameScreenTest {
protected:
    void SetUp() override {
        saved_buttons_ = CB::Global();
        Settings().clear();
        CB& buttons = CB::Global();
        buttons = CB();
        controller_buttons_hooks_t hooks{};
        hooks.GetSetting = GetSetting;
        hooks.SetSetting = SetSetting;
        hooks.RemoveSetting = RemoveSetting;
        buttons.SetHooks(hooks);
        buttons.Initialize(1);
        // As the game registers them: a keyboard-only move key, actions on both, one action
        // without a gamepad default.
        const int up = buttons.RegisterButton("UP", 87, -1);
        const int dash = buttons.RegisterButton("DASH", 32, 826);
        const int use = buttons.RegisterButton("USE", 69, 825);
        const int map = buttons.RegisterButton("MAP", 9, -1);
        buttons.RegisterButton("PAUSE", 27, 820);  // no options entry
        buttons.AddConfigurableEntry(CB::WASDMOUSE, up, "Move Up");
        buttons.AddConfigurableButton(dash, "Dash");
        buttons.AddConfigurableButton(use, "Use");
        buttons.AddConfigurableButton(map, "Map");

        StartScreens({"OptionsUnified"});
        UseProfileIndex();
        ProgramInfo::SetControlInterfacesForTesting(kKeyboardAndMouse);
        ASSERT_TRUE(Screen::Preload(&options_));
        ASSERT_TRUE(Screen::Preload(&bind_));
        tab_ = dynamic_cast<ControlOptionsTab*>(options_.FindTab("Controls"));
        ASSERT_NE(tab_, nullptr);
    }
    void TearDown() override {
        // Nothing the page did was refused or reported (a capture screen pushed twice would be).
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kPopup)) {
            if (text.find("Screen") != std::string::npos) ADD_FAILURE() << text;
        }
        ScreenManager::Instance().PopAllScreens(false);
        ProgramInfo::SetControlInterfacesForTesting(0);
        GameScreenTest::TearDown();
        CB::Global() = saved_buttons_;
        Settings().clear();
    }

    // Opens the options on the Controls page with the flags of the test.
    void Open(bool same_settings = true) {
        ScreenManager::Instance().SendScreenMessage(&options_, "UseSameSettingsForAllGamepads", same_settings ? "1" : "0");
        ScreenManager::Instance().PushScreen(&options_, 0);
        Frames(1);
        Click(&options_, "SetTab_Controls");
    }
    void Close() {
        ScreenManager::Instance().PopScreen(&options_, false);
        Frames(1);
    }
    // Every binding back to its default, none stored.
    static void ForgetBindings() {
        Settings().clear();
        CB::Global().ResetAllBindings();
    }
    // Shows a control type by the id the type list uses.
    void Show(const char* id) { tab_->SelectControllerType(id); }

    // Clicks the binding button of the shown type and lets the click's frame pass.
    void StartCapture(const char* button, const char* type, int slot) {
        const std::string name = std::string("Button.") + button + "." + type + "." + std::to_string(slot);
        ASSERT_NE(options_.GetComp(name.c_str()), nullptr) << name;
        Click(&options_, name.c_str());
        Frames(1);
    }
    void SendKey(int code) {
        ScreenManager::Instance().SendScreenMessage(&options_, "key", std::to_string(code).c_str());
    }
    // The capture screen is on top and not on its way out.
    bool Capturing() const { return ScreenManager::Instance().IsScreenInStack(&bind_) && !bind_.leaving; }

    static int Key(int type, const char* button, int slot) {
        return CB::Global().GetBindingKey(type, CB::Global().GetButtonIndex(button), slot);
    }
    std::string Label(const char* name) {
        UICompTextbox* label = options_.GetComp<UICompTextbox>(name);
        return label ? label->text.c_str() : "(no label)";
    }
    bool Visible(const char* name) {
        UIComp* comp = options_.GetComp(name);
        return comp && comp->visible;
    }
    // The names of the components whose parent is the named one, in UI-set order.
    std::vector<std::string> Children(const char* parent_name) {
        std::vector<std::string> names;
        UIComp* parent = options_.GetComp(parent_name);
        for (int i = 0; parent && i < options_.ui_set->GetComponentCount(); i++) {
            UIComp* comp = options_.ui_set->GetComponent(i);
            if (comp->parent == parent) names.push_back(comp->name.c_str());
        }
        return names;
    }
    std::vector<std::string> TypeLines() {
        std::vector<std::string> ids;
        UICompDropDownList* list = options_.GetComp<UICompDropDownList>("ControllerTypes");
        for (int i = 0; list && i < list->GetLineCount(); i++) ids.push_back(list->GetLine(i)->id.c_str());
        return ids;
    }
    static std::string StoredType() {
        const char* value = ProfileManager::Instance().GetGlobalValue(ControlOptionsTab::kControllerTypeValue);
        return value ? value : "(none)";
    }

    CB saved_buttons_;
    ScreenOptionsUnified options_;
    ScreenControlOptionsBind bind_;
    ControlOptionsTab* tab_ = nullptr;
};

// Every list holds a button for each action its type lets the player bind, each with its key
// label; only the shown type's list is visible.
TEST_F(ControlOptionsTabTest, EnterBuildsOneListPerDeviceWithAButtonPerBindableAction) {
    Open(false);
    EXPECT_EQ(Children("Aligner.Controls"),
              (std::vector<std::string>{"Aligner.WASDMOUSE.0", "Aligner.GAMEPAD.0", "Aligner.GAMEPAD.1",
                                        "Aligner.GAMEPAD.2", "Aligner.GAMEPAD.3", "Aligner.TOUCH.0"}));
    EXPECT_EQ(Children("Aligner.WASDMOUSE.0"),
              (std::vector<std::string>{"Button.UP.WASDMOUSE.0", "Button.DASH.WASDMOUSE.0", "Button.USE.WASDMOUSE.0",
                                        "Button.MAP.WASDMOUSE.0"}));
    EXPECT_EQ(Children("Aligner.GAMEPAD.2"),
              (std::vector<std::string>{"Button.DASH.GAMEPAD.2", "Button.USE.GAMEPAD.2", "Button.MAP.GAMEPAD.2"}));
    EXPECT_TRUE(Children("Aligner.TOUCH.0").empty());
    EXPECT_EQ(Children("Button.DASH.GAMEPAD.2"), (std::vector<std::string>{"ButtonLabel.DASH.GAMEPAD.2"}));
    EXPECT_STREQ(options_.GetComp<UICompButton>("Button.USE.WASDMOUSE.0")->text.c_str(), "Use");

    const struct {
        const char* label;
        int key;
    } labels[] = {{"ButtonLabel.DASH.WASDMOUSE.0", 32}, {"ButtonLabel.MAP.WASDMOUSE.0", 9},
                  {"ButtonLabel.DASH.GAMEPAD.2", 954}, {"ButtonLabel.MAP.GAMEPAD.2", -1}};
    for (const auto& row : labels) EXPECT_EQ(Label(row.label), CB::Global().GetKeyMarkup(row.key, 1.0f).c_str()) << row.label;
    EXPECT_EQ(Label("ButtonLabel.MAP.GAMEPAD.2"), "");

    EXPECT_TRUE(Visible("Aligner.WASDMOUSE.0"));
    for (const char* hidden : {"Aligner.GAMEPAD.0", "Aligner.GAMEPAD.3", "Aligner.TOUCH.0"}) EXPECT_FALSE(Visible(hidden)) << hidden;

    // The lists are made once per loaded UI file: entering again adds nothing.
    Close();
    Open(false);
    EXPECT_EQ(Children("Aligner.Controls").size(), 6u);
    EXPECT_EQ(Children("Aligner.WASDMOUSE.0").size(), 4u);
}

TEST_F(ControlOptionsTabTest, HiddenUnboundButtonsAreLeftOutOfTheirList) {
    ScreenManager::Instance().SendScreenMessage(&options_, "HideUnboundButtons", "1");
    Open(true);
    EXPECT_EQ(Children("Aligner.GAMEPAD.0"), (std::vector<std::string>{"Button.DASH.GAMEPAD.0", "Button.USE.GAMEPAD.0"}));
    EXPECT_EQ(Children("Aligner.WASDMOUSE.0").size(), 4u);
    EXPECT_EQ(options_.GetComp("Aligner.GAMEPAD.1"), nullptr);
}

// The first shown type, the type list and the stepping button follow the program's control
// interfaces, the touch controls and the gamepad setting.
TEST_F(ControlOptionsTabTest, TheDevicesOfferedFollowTheProgram) {
    struct Case {
        const char* name;
        uint32_t interfaces;
        bool virtual_controls;
        bool same_settings;
        std::vector<std::string> lines;
        bool list_visible;
        bool change_visible;
        const char* shown;
    } cases[] = {
        {"keyboard", kKeyboardAndMouse, false, true, {"WASDMOUSE", "GAMEPAD"}, true, true, "Aligner.WASDMOUSE.0"},
        {"keyboard, pads apart", kKeyboardAndMouse, false, false,
         {"WASDMOUSE", "GAMEPAD_0", "GAMEPAD_1", "GAMEPAD_2", "GAMEPAD_3"}, true, true, "Aligner.WASDMOUSE.0"},
        {"gamepad only", kGamepadOnly, false, true, {"GAMEPAD"}, false, false, "Aligner.GAMEPAD.0"},
        {"gamepad only, pads apart", kGamepadOnly, false, false, {"GAMEPAD_0", "GAMEPAD_1", "GAMEPAD_2", "GAMEPAD_3"},
         true, true, "Aligner.GAMEPAD.0"},
        {"touch", kGamepadOnly, true, true, {"TOUCH", "GAMEPAD"}, true, true, "Aligner.TOUCH.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramInfo::SetControlInterfacesForTesting(c.interfaces);
        Features().clear();
        if (c.virtual_controls) Features().insert("VIRTUAL_CONTROLS");
        // A stored id no line has: the first line is chosen and stored.
        ProfileManager::Instance().SetGlobalValue(ControlOptionsTab::kControllerTypeValue, "none");
        Open(c.same_settings);
        EXPECT_EQ(TypeLines(), c.lines);
        EXPECT_EQ(Visible("ControllerTypes"), c.list_visible);
        EXPECT_EQ(Visible("ChangeController"), c.change_visible);
        EXPECT_TRUE(Visible(c.shown));
        EXPECT_EQ(StoredType(), c.lines[0]);
        Close();
    }
}

// Choosing a line shows its list and keeps the choice for the next visit; the stepping button
// walks the lists without touching either.
TEST_F(ControlOptionsTabTest, TheChosenTypeIsShownAndKeptAsAGlobalValue) {
    Open(false);
    options_.GetComp<UICompDropDownList>("ControllerTypes")->SelectLineById("GAMEPAD_2");
    Click(&options_, "ControllerTypes");
    EXPECT_TRUE(Visible("Aligner.GAMEPAD.2"));
    EXPECT_FALSE(Visible("Aligner.WASDMOUSE.0"));
    EXPECT_EQ(StoredType(), "GAMEPAD_2");
    Click(&options_, "ChangeController");
    EXPECT_TRUE(Visible("Aligner.GAMEPAD.3"));
    EXPECT_EQ(StoredType(), "GAMEPAD_2");
    Close();
    Open(false);
    EXPECT_TRUE(Visible("Aligner.GAMEPAD.2"));

    // Without the list, ids of a gamepad that does not exist or of an unknown type change
    // nothing shown.
    UIComp* list = options_.GetComp("ControllerTypes");
    list->name = "ControllerTypesAway";
    list->UpdateNameHash();
    for (const char* id : {"GAMEPAD_9", "GAMEPAD_-1", "GAMEPAD_123456789012345678901234567890", "KEYBOARD", ""}) {
        Show(id);
        EXPECT_TRUE(Visible("Aligner.GAMEPAD.2")) << id;
    }
}

TEST_F(ControlOptionsTabTest, TheSteppingButtonWalksTheDevices) {
    struct Case {
        const char* name;
        uint32_t interfaces;
        bool same_settings;
        const char* from;
        const char* to;
    } cases[] = {
        {"keyboard to gamepad", kKeyboardAndMouse, true, "WASDMOUSE", "Aligner.GAMEPAD.0"},
        {"gamepad back to keyboard", kKeyboardAndMouse, true, "GAMEPAD", "Aligner.WASDMOUSE.0"},
        {"next gamepad", kKeyboardAndMouse, false, "GAMEPAD_1", "Aligner.GAMEPAD.2"},
        {"last gamepad to keyboard", kKeyboardAndMouse, false, "GAMEPAD_3", "Aligner.WASDMOUSE.0"},
        {"gamepad stays without keyboard", kGamepadOnly, true, "GAMEPAD", "Aligner.GAMEPAD.0"},
        {"last gamepad to first without keyboard", kGamepadOnly, false, "GAMEPAD_3", "Aligner.GAMEPAD.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramInfo::SetControlInterfacesForTesting(c.interfaces);
        Open(c.same_settings);
        Show(c.from);
        Click(&options_, "ChangeController");
        EXPECT_TRUE(Visible(c.to));
        Close();
    }
}

// What a capture takes: keys of the shown device's family that have a name; ESCAPE ends it
// without a change; everything else is ignored and the capture goes on.
TEST_F(ControlOptionsTabTest, ACaptureTakesOnlyKeysOfTheShownDevice) {
    enum Outcome { kBound, kIgnored, kCancelled };
    struct Case {
        const char* shown;
        int code;
        Outcome outcome;
    } cases[] = {
        {"WASDMOUSE", 70, kBound},       {"WASDMOUSE", 511, kBound},     {"WASDMOUSE", 826, kIgnored},
        {"WASDMOUSE", 0, kIgnored},      {"WASDMOUSE", -3, kIgnored},    {"WASDMOUSE", 112, kIgnored},
        {"WASDMOUSE", 27, kCancelled},   {"GAMEPAD", 829, kBound},       {"GAMEPAD", 70, kIgnored},
        {"GAMEPAD", 845, kIgnored},      {"GAMEPAD", 1037, kIgnored},    {"GAMEPAD", 804, kIgnored},
        {"GAMEPAD", 807, kIgnored},      {"GAMEPAD", 800, kIgnored},     {"GAMEPAD", 27, kCancelled},
    };
    Open(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " " + std::to_string(c.code));
        CB::Global().ResetAllBindings();
        Show(c.shown);
        const int type = CB::GetControlTypeByName(c.shown);
        const int before = Key(type, "DASH", 0);
        StartCapture("DASH", c.shown, 0);
        ASSERT_TRUE(Capturing());
        SendKey(c.code);
        EXPECT_EQ(tab_->waiting, c.outcome == kIgnored);
        EXPECT_EQ(Capturing(), c.outcome == kIgnored);
        EXPECT_EQ(Key(type, "DASH", 0), c.outcome == kBound ? c.code : before);
        if (c.outcome == kIgnored) SendKey(27);
        Frames(20);
        EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&bind_));
    }
}

// The input that started the capture is not the new key: a key before the next frame update
// of the options is ignored.
TEST_F(ControlOptionsTabTest, TheClickThatStartsACaptureIsNotTaken) {
    Open(true);
    Click(&options_, "Button.DASH.WASDMOUSE.0");
    EXPECT_TRUE(tab_->waiting);
    EXPECT_EQ(Label("ButtonLabel.DASH.WASDMOUSE.0"), "");
    EXPECT_EQ(Label("ButtonLabel.USE.WASDMOUSE.0"), CB::Global().GetKeyMarkup(69, 1.0f).c_str());
    SendKey(510);
    EXPECT_TRUE(tab_->waiting);
    EXPECT_EQ(Key(CB::WASDMOUSE, "DASH", 0), 32);
    Frames(1);
    SendKey(510);
    EXPECT_FALSE(tab_->waiting);
    EXPECT_EQ(Key(CB::WASDMOUSE, "DASH", 0), 510);
    EXPECT_EQ(Label("ButtonLabel.DASH.WASDMOUSE.0"), CB::Global().GetKeyMarkup(510, 1.0f).c_str());
}

// A gamepad button lands in every pad's block with the same settings for all pads, in the
// shown pad's block alone without.
TEST_F(ControlOptionsTabTest, GamepadKeysLandInThePadsTheSettingSays) {
    struct Case {
        bool same_settings;
        const char* shown;
        int slot;
        int code;
        std::vector<int> pads;
    } cases[] = {
        {true, "GAMEPAD", 0, 954, {826, 890, 954, 1018}},
        {true, "GAMEPAD", 0, 829, {829, 893, 957, 1021}},
        {false, "GAMEPAD_2", 2, 826, {826, 890, 954, 1018}},
        {false, "GAMEPAD_2", 2, 829, {826, 890, 957, 1018}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " " + std::to_string(c.code));
        ForgetBindings();
        Open(c.same_settings);
        Show(c.shown);
        StartCapture("DASH", "GAMEPAD", c.slot);
        SendKey(c.code);
        for (int pad = 0; pad < 4; pad++) EXPECT_EQ(Key(CB::GAMEPAD, "DASH", pad), c.pads[pad]) << pad;
        Close();
    }
}

// Without the same key for several actions, the action that had the key takes the old key of
// the one being bound; with it, both keep the key.
TEST_F(ControlOptionsTabTest, TakingAnotherActionsKeySwapsUnlessSharingIsAllowed) {
    struct Case {
        bool allow_same;
        bool same_settings;
        const char* shown;
        const char* type;
        int slot;
        int code;
        int dash;
        std::vector<int> use_per_slot;  // USE in slots 0.. of the type
    } cases[] = {
        {false, true, "WASDMOUSE", "WASDMOUSE", 0, 69, 69, {32}},
        {true, true, "WASDMOUSE", "WASDMOUSE", 0, 69, 69, {69}},
        {false, true, "GAMEPAD", "GAMEPAD", 0, 825, 825, {826, 890, 954, 1018}},
        {true, true, "GAMEPAD", "GAMEPAD", 0, 825, 825, {825, 889, 953, 1017}},
        {false, false, "GAMEPAD_1", "GAMEPAD", 1, 825, 889, {825, 890, 953, 1017}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.allow_same ? " shared" : " swapped"));
        ForgetBindings();
        ScreenManager::Instance().SendScreenMessage(&options_, "AllowSameKeyMultipleTimes", c.allow_same ? "TRUE" : "no");
        Open(c.same_settings);
        Show(c.shown);
        const int type = CB::GetControlTypeByName(c.type);
        StartCapture("DASH", c.type, c.slot);
        SendKey(c.code);
        EXPECT_EQ(Key(type, "DASH", c.slot), c.dash);
        for (size_t slot = 0; slot < c.use_per_slot.size(); slot++) {
            EXPECT_EQ(Key(type, "USE", static_cast<int>(slot)), c.use_per_slot[slot]) << slot;
        }
        Close();
    }
}

// The capture screen reports released keys (gamepad keys as pad 0's) and released pointer
// buttons to the options, and takes every event.
TEST_F(ControlOptionsTabTest, TheCaptureScreenReportsReleasedInputsAndTakesEveryEvent) {
    StubScreen* options = nullptr;
    struct Case {
        int32_t type;
        int key;
        const char* message;  // null: none
    } cases[] = {
        {DR_EVENT_KEY_UP, 70, "key=70"},       {DR_EVENT_KEY_UP, 954, "key=826"}, {DR_EVENT_KEY_UP, 1055, "key=863"},
        {DR_EVENT_KEY_UP, 27, "key=27"},       {DR_EVENT_POINTER_UP, 511, "key=511"},
        {DR_EVENT_KEY_DOWN, 70, nullptr},      {DR_EVENT_POINTER_DOWN, 510, nullptr},
        {DR_EVENT_POINTER_MOVE, 0, nullptr},   {DR_EVENT_CHARACTER, 0, nullptr},
    };
    // The options are a stub here, so only the messages are seen.
    ScreenManager::Instance().PopAllScreens(false);
    options_.SetName("OptionsUnifiedAway");
    options = Stub("OptionsUnified");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.key));
        options->messages.clear();
        dr_event_t event{};
        event.type = c.type;
        if (c.type == DR_EVENT_KEY_UP || c.type == DR_EVENT_KEY_DOWN) event.key.key = c.key;
        if (c.type == DR_EVENT_POINTER_UP || c.type == DR_EVENT_POINTER_DOWN) event.pointer.button_key = static_cast<int16_t>(c.key);
        EXPECT_TRUE(bind_.OnEvent(&event));
        EXPECT_EQ(options->messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    options_.SetName(ScreenOptionsUnified::kScreenName);
}

// The whole way of a binding: the click pushes the capture screen, the released gamepad button
// reaches it as an event and the options as a message, and leaving the options stores it.
TEST_F(ControlOptionsTabTest, ABindingFromClickToStoredSetting) {
    ScreenManager& screens = ScreenManager::Instance();
    const bool saved_preloaded = screens.all_screens_preloaded;
    screens.all_screens_preloaded = true;
    Open(true);
    Show("GAMEPAD");
    StartCapture("USE", "GAMEPAD", 0);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"OptionsUnified", "ControlOptionsBind"}));

    // Back and clicks on the options wait for the capture.
    options_.OnBackAction();
    Click(&options_, "Ok");
    EXPECT_FALSE(options_.leaving);
    EXPECT_FALSE(tab_->CanSelectComponent(nullptr));

    dr_event_t event{};
    event.type = DR_EVENT_KEY_UP;
    event.key.key = 1018;  // GAMEPAD_3_BUTTON_A
    EXPECT_TRUE(screens.DeliverEventToScreens(&event));
    for (int pad = 0; pad < 4; pad++) EXPECT_EQ(Key(CB::GAMEPAD, "USE", pad), 826 + 64 * pad) << pad;
    EXPECT_EQ(Key(CB::GAMEPAD, "DASH", 0), 825);
    Frames(20);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"OptionsUnified"}));
    EXPECT_TRUE(tab_->CanSelectComponent(nullptr));

    Close();
    EXPECT_EQ(Settings()["KEYS_USE_GAMEPAD_0"], "826");
    EXPECT_EQ(Settings()["KEYS_USE_GAMEPAD_3"], "1018");
    EXPECT_EQ(Settings()["KEYS_DASH_GAMEPAD_0"], "825");
    EXPECT_EQ(Settings().count("KEYS_USE_WASDMOUSE_0"), 0u);  // the default is not stored
    EXPECT_EQ(Settings().count("GAMEPAD_DEADZONE"), 1u);

    // The next visit loads them back.
    CB::Global().ResetAllBindings();
    Open(true);
    EXPECT_EQ(Key(CB::GAMEPAD, "USE", 2), 954);
    screens.all_screens_preloaded = saved_preloaded;
}

TEST_F(ControlOptionsTabTest, ResetAndTheClosingButtons) {
    Open(true);
    StartCapture("DASH", "WASDMOUSE", 0);
    SendKey(70);
    Frames(20);
    EXPECT_EQ(Label("ButtonLabel.DASH.WASDMOUSE.0"), CB::Global().GetKeyMarkup(70, 1.0f).c_str());
    Click(&options_, "Reset");
    EXPECT_EQ(Key(CB::WASDMOUSE, "DASH", 0), 32);
    EXPECT_EQ(Label("ButtonLabel.DASH.WASDMOUSE.0"), CB::Global().GetKeyMarkup(32, 1.0f).c_str());

    for (const char* name : {"Ok", "Close", "fader"}) {
        SCOPED_TRACE(name);
        Click(&options_, name);
        EXPECT_TRUE(options_.leaving);
        Frames(20);
        EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&options_));
        Open(true);
    }
    options_.OnBackAction();
    EXPECT_TRUE(options_.leaving);
}

// The check boxes carry the flags; turning the shared gamepad settings off on a shown page
// offers each pad at once.
TEST_F(ControlOptionsTabTest, TheCheckBoxesSetTheFlags) {
    Open(true);
    Frames(10);  // fully shown, so the page takes clicks
    ScreenManager& screens = ScreenManager::Instance();
    auto box = [this](const char* name) { return options_.GetComp<UICompCheckbox>(name); };
    EXPECT_NE(box("UseSameSettingsForAllGamepads")->state, 0);
    EXPECT_EQ(box("AllowSameKeyMultipleTimes")->state, 0);
    screens.ClickComp(box("AllowSameKeyMultipleTimes"), options_.ui_set);
    EXPECT_TRUE(tab_->allow_same_key_multiple_times);
    Show("GAMEPAD");
    screens.ClickComp(box("UseSameSettingsForAllGamepads"), options_.ui_set);
    EXPECT_FALSE(tab_->same_settings_for_all_gamepads);
    EXPECT_EQ(TypeLines(), (std::vector<std::string>{"WASDMOUSE", "GAMEPAD_0", "GAMEPAD_1", "GAMEPAD_2", "GAMEPAD_3"}));
    EXPECT_EQ(StoredType(), "GAMEPAD_0");
    Click(&options_, "ChangeController");
    EXPECT_TRUE(Visible("Aligner.GAMEPAD.1"));
    EXPECT_EQ(Children("Aligner.GAMEPAD.1").size(), 3u);
    // Back to one setting for all pads: the shown pad becomes the shared one.
    screens.ClickComp(box("UseSameSettingsForAllGamepads"), options_.ui_set);
    EXPECT_TRUE(Visible("Aligner.GAMEPAD.0"));
    EXPECT_EQ(StoredType(), "GAMEPAD");
    // The next visit shows what the flags are.
    Close();
    Open(true);
    EXPECT_NE(box("AllowSameKeyMultipleTimes")->state, 0);

    const struct {
        const char* value;
        bool on;
    } flags[] = {{nullptr, true}, {"1", true}, {"true", true}, {"TRUE", true},
                 {"0", false},    {"True", false}, {"", false}, {"yes", false}};
    for (const auto& row : flags) {
        tab_->OnMessage("AllowSameKeyMultipleTimes", row.value);
        EXPECT_EQ(tab_->allow_same_key_multiple_times, row.on) << (row.value ? row.value : "null");
    }
}

// A screen rectangle of a component: left, top, right, bottom.
struct Box {
    float left, top, right, bottom;
};
Box ScreenBox(const UIComp* comp) {
    float x, y;
    comp->GetTopLeft(&x, &y);
    return {x, y, x + comp->width, y + comp->height};
}

// A long key list starts right below the page's check boxes, lies inside the page and is
// brought down to its last binding by END, by PAGE DOWN and by the mouse wheel; HOME goes back.
TEST_F(ControlOptionsTabTest, ALongKeyListStartsAtTheTopAndScrollsToItsLastBinding) {
    CB& buttons = CB::Global();
    std::vector<std::string> names;
    for (int i = 0; i < 16; i++) names.push_back("EXTRA" + std::to_string(i));
    for (int i = 0; i < 16; i++) buttons.AddConfigurableButton(buttons.RegisterButton(names[i].c_str(), 65 + i, -1), names[i].c_str());
    Open(true);
    // Frames as the program runs them: an update, then the draw that lays the lists out.
    auto frames = [this](int count) {
        for (int i = 0; i < count; i++) {
            Frames(1, 0.02f);
            options_.OnDraw();
        }
    };
    frames(10);
    UICompTouchField* field = options_.GetComp<UICompTouchField>("tf_main");
    UIComp* first = options_.GetComp("Button.UP.WASDMOUSE.0");
    UIComp* last = options_.GetComp("Button.EXTRA15.WASDMOUSE.0");
    UIComp* boxes = options_.GetComp("UseSameSettingsForAllGamepads");
    ASSERT_TRUE(field && first && last && boxes);
    const Box page = ScreenBox(field);
    const float row = first->height;
    ASSERT_GT(row, 0.0f);

    // From the top: the first row is within one row below the check boxes.
    const Box top_row = ScreenBox(first);
    EXPECT_GE(top_row.top, ScreenBox(boxes).bottom);
    EXPECT_LT(top_row.top, ScreenBox(boxes).bottom + row) << "the list starts " << top_row.top - ScreenBox(boxes).bottom << " below the check boxes";
    for (const char* name : {"Button.UP.WASDMOUSE.0", "Button.EXTRA15.WASDMOUSE.0"}) {
        const Box box = ScreenBox(options_.GetComp(name));
        EXPECT_GE(box.left, page.left) << name;
        EXPECT_LE(box.right, page.right) << name;
    }
    ASSERT_GT(ScreenBox(last).bottom, page.bottom) << "the list must be longer than the page for this test";

    auto press = [this](int code) {
        dr_event_t event{};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = code;
        options_.OnEvent(&event);
    };
    auto settle = [&]() {
        for (int i = 0; i < 200 && (field->axis[1].animating || field->scroll_to_animating); i++) frames(1);
        frames(1);
    };
    // The selector (arrow keys, a gamepad's stick and pad) steps down from the check boxes and
    // takes the field along with the focus.
    ScreenManager& manager = ScreenManager::Instance();
    ScreenPointer* selector = &manager.pointers[1];
    UIComp* focus = nullptr;
    std::vector<std::string> visited;
    auto step_down = [&]() {
        selector->selector = selector->active = true;
        selector->source = 3;
        UIComp* next = manager.NavigateInDirection(selector, options_.ui_set, focus ? focus : boxes, 0, 0.0f, 1.0f);
        if (next) {
            manager.SetHoverComp(selector, next);
            focus = next;
            visited.push_back(next->name.c_str());
        }
    };
    auto last_shown = [&]() {
        const Box box = ScreenBox(last);
        return box.top >= page.top && box.bottom <= page.bottom + 1.0f;
    };
    const struct {
        const char* way;
        std::function<void()> step;
    } ways[] = {
        {"END", [&]() { press(35); }},
        {"PAGE DOWN", [&]() { press(34); }},
        {"wheel", [&]() { field->OnMouseWheel(page.left + 10.0f, page.top + 10.0f, -120); }},
        {"selector", step_down},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        press(36);  // HOME
        settle();
        EXPECT_FLOAT_EQ(field->GetValueY(), 0.0f);
        EXPECT_GE(ScreenBox(first).top, page.top);
        EXPECT_FALSE(last_shown());
        focus = nullptr;
        const bool selecting = std::string(way.way) == "selector";
        for (int tries = 0; tries < 40 && (selecting ? focus != last : !last_shown()); tries++) {
            way.step();
            settle();
        }
        EXPECT_TRUE(last_shown());
        if (selecting) {
            EXPECT_EQ(focus, last) << "the selector stopped on " << (focus ? focus->name.c_str() : "nothing");
            // Row by row from the first binding, passing over nothing else.
            ASSERT_FALSE(visited.empty());
            EXPECT_EQ(visited.front(), "Button.UP.WASDMOUSE.0");
            EXPECT_EQ(visited.size(), Children("Aligner.WASDMOUSE.0").size());
            for (const std::string& name : visited) EXPECT_EQ(name.rfind("Button.", 0), 0u) << name;
            manager.SetHoverComp(selector, nullptr);
            *selector = ScreenPointer();
        }
        // The binding at the bottom can be chosen: a click on it starts its capture.
        StartCapture("EXTRA15", "WASDMOUSE", 0);
        EXPECT_TRUE(Capturing());
        SendKey(27);
        Frames(20);
        EXPECT_FALSE(Capturing());
    }
}

}  // namespace
}  // namespace game_screens_test
