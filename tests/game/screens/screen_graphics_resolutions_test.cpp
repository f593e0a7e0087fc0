// The display screens in process, over an injected mode list and desktop size: the offered
// modes in windowed and full-screen mode with their markers, the Apply rule, the engine asked
// for the chosen mode, and the confirmation that keeps (stores and saves) the new mode or brings
// back the previous record on Revert or when its 13 seconds run out, with its flipping countdown.
#include "game/screens/screen_graphics_resolutions.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/saves/profile_manager.h"
#include "game/screens/screen_keep_display_settings.h"
#include "platform/platform.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

const char kModes[] = "600x480,640x480,800x600,1280x720,1880x1010,1900x1020,1920x1080,2560x1440";
const char kMarker[] = "|img src='editor/ui/gfx/checkbox-marker.png'| ";

// The engine's side: the mode list of every display, two displays, and the requests made.
struct FakeDisplay {
    std::string modes = kModes;
    std::vector<int> mode_list_displays;
    std::vector<dr_parameters_t> requests;
    bool accept = true;
};
FakeDisplay& Display() {
    static FakeDisplay display;
    return display;
}
const char* SupportedModes(int display_index) {
    Display().mode_list_displays.push_back(display_index);
    return Display().modes.empty() ? nullptr : Display().modes.c_str();
}
int TwoDisplays() { return 2; }
// An accepted request takes effect as the engine's would: the program runs at the new mode.
bool RecordRequest(const dr_parameters_t* parameters) {
    Display().requests.push_back(*parameters);
    if (!Display().accept) return false;
    DRI_Program->parameters.display_index = parameters->display_index;
    DRI_Program->parameters.width = parameters->width;
    DRI_Program->parameters.height = parameters->height;
    DRI_Program->parameters.windowed = parameters->windowed;
    return true;
}

bool SameRecord(const dr_parameters_t& a, const dr_parameters_t& b) {
    return a.command_line == b.command_line && a.locale == b.locale && a.display_index == b.display_index &&
           a.reference_width == b.reference_width && a.reference_height == b.reference_height &&
           a.width == b.width && a.height == b.height && a.console == b.console &&
           a.developer_mode == b.developer_mode && a.windowed == b.windowed &&
           memcmp(a.reserved, b.reserved, sizeof(a.reserved)) == 0;
}

class GraphicsResolutionsTest : public GameScreenTest {
protected:
    void SetUp() override {
        Display() = FakeDisplay();
        StartScreens({"GraphicsResolutions", "KeepDisplaySettings"});
        services_.graphics->DR_Graphics_GetSupportedResolutions = SupportedModes;
        services_.graphics->DR_Graphics_GetNumDisplays = TwoDisplays;
        services_.engine->Set(&dr_api_t::DR_ReinitializeWithParameters, RecordRequest);
        saved_desktop_ = {DRI_PlatformInfo.desktop_width, DRI_PlatformInfo.desktop_height};
        DRI_PlatformInfo.desktop_width = 1920;
        DRI_PlatformInfo.desktop_height = 1080;
        program_.parameters.locale = "en";
        program_.parameters.reference_width = 1280;
        program_.parameters.reference_height = 720;
        program_.parameters.width = 1280;
        program_.parameters.height = 720;
        program_.parameters.windowed = 1;
        program_.parameters.reserved[7] = 42;
        DRI_Program = &program_;
        UseProfileIndex();
        ASSERT_TRUE(Screen::Preload(&resolutions_));
        ASSERT_TRUE(Screen::Preload(&keep_));
    }
    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        // Kept settings were saved on the saver's thread.
        ProfileManager::Instance().saver.WaitForThread();
        DRI_PlatformInfo.desktop_width = saved_desktop_.first;
        DRI_PlatformInfo.desktop_height = saved_desktop_.second;
        DRI_Program = saved_program_;
        Display() = FakeDisplay();
        GameScreenTest::TearDown();
    }

    void Open() {
        ScreenManager::Instance().PushScreen(&resolutions_, 0);
        Frames(1);
    }
    // A pop at once; the stack lets the screen go at the next frame.
    static void Close(Screen* screen) {
        ScreenManager::Instance().PopScreen(screen, false);
        Frames(1);
    }

    UICompListbox* List() { return resolutions_.GetComp<UICompListbox>("Resolutions"); }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (int i = 0; List() && i < List()->GetLineCount(); i++) lines.push_back(List()->GetLine(i)->text.c_str());
        return lines;
    }
    std::string RightText(const char* mode) {
        const UICompListbox::Line* line = List()->GetLineById(mode);
        return line ? line->right_text.c_str() : "(no line)";
    }
    std::string Selected() {
        const char* id = List()->GetSelectedLineId();
        return id ? id : "(none)";
    }
    bool ApplyEnabled() {
        resolutions_.OnUpdate(0.0f);
        return Comp(&resolutions_, "Apply")->active;
    }
    void Select(const char* mode) { List()->SelectLineById(mode); }
    const char* Setting(const char* name) { return ProfileManager::Instance().GetSetting(name); }

    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    std::pair<int32_t, int32_t> saved_desktop_;
    ScreenGraphicsResolutions resolutions_;
    ScreenKeepDisplaySettings keep_;
};

TEST_F(GraphicsResolutionsTest, WindowedModeOffersOnlyModesThatFitTheDesktop) {
    struct Case {
        const char* name;
        uint8_t windowed;
        std::vector<std::string> lines;
    } cases[] = {
        {"windowed", 1, {"640x480", "800x600", "1280x720", "1880x1010", "1920x1080"}},
        {"full screen", 0, {"640x480", "800x600", "1280x720", "1880x1010", "1900x1020", "1920x1080", "2560x1440"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program_.parameters.windowed = c.windowed;
        Open();
        EXPECT_EQ(c.lines, Lines());
        EXPECT_EQ(c.windowed != 0, resolutions_.GetComp<UICompCheckbox>("Windowed")->state != 0);
        EXPECT_EQ("1280x720", Selected());
        // The mode in use says so; the modes of the desktop's shape carry the marker.
        EXPECT_EQ(std::string("(active) ") + kMarker, RightText("1280x720"));
        EXPECT_EQ(kMarker, RightText("1920x1080"));
        EXPECT_EQ("", RightText("800x600"));
        EXPECT_EQ("", RightText("1880x1010"));
        Close(&resolutions_);
    }
}

TEST_F(GraphicsResolutionsTest, TheWindowedSwitchRefillsTheListAndKeepsTheChoice) {
    program_.parameters.windowed = 0;
    Open();
    Select("2560x1440");
    EXPECT_TRUE(Click(&resolutions_, "Windowed"));
    EXPECT_NE(0, resolutions_.GetComp<UICompCheckbox>("Windowed")->state);
    EXPECT_EQ(5u, Lines().size());
    // The chosen mode is gone: the mode in use is selected again.
    EXPECT_EQ("1280x720", Selected());
    Select("800x600");
    EXPECT_TRUE(Click(&resolutions_, "Windowed"));
    EXPECT_EQ(7u, Lines().size());
    EXPECT_EQ("800x600", Selected());
    // An empty list from the engine leaves the listbox empty.
    Display().modes.clear();
    ScreenManager::Instance().SendScreenMessage(&resolutions_, "Refresh", "");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GraphicsResolutionsTest, ApplyIsEnabledOnlyForAChoiceThatDiffersFromTheModeInUse) {
    struct Case {
        const char* name;
        const char* selected;  // null: no line
        bool windowed;
        int display;
        bool enabled;
    } cases[] = {
        {"the mode in use", "1280x720", true, 0, false},
        {"another size", "1920x1080", true, 0, true},
        {"full screen", "1280x720", false, 0, true},
        {"another display", "1280x720", true, 1, true},
        {"no line, same windowing", nullptr, true, 0, false},
        {"no line, other windowing", nullptr, false, 0, true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selected) {
            Select(c.selected);
        } else {
            List()->ClearSelection();
        }
        resolutions_.GetComp<UICompCheckbox>("Windowed")->state = c.windowed ? 1 : 0;
        resolutions_.GetComp<UICompDropDownList>("Displays")->SetSelectedIndex(c.display);
        EXPECT_EQ(c.enabled, ApplyEnabled());
    }
}

TEST_F(GraphicsResolutionsTest, KeepStoresTheNewModeAndSavesRevertAndTimeOutRestoreThePrevious) {
    enum Answer { kKeep, kRevert, kTimeOut };
    struct Case {
        const char* name;
        Answer answer;
    } cases[] = {{"keep", kKeep}, {"revert", kRevert}, {"time-out", kTimeOut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        program_.parameters.width = 1280;
        program_.parameters.height = 720;
        program_.parameters.windowed = 1;
        const dr_parameters_t before = program_.parameters;
        Open();
        Select("1920x1080");
        EXPECT_TRUE(Click(&resolutions_, "Windowed"));
        test_support::ClearMessages();
        Display().requests.clear();
        EXPECT_TRUE(Click(&resolutions_, "Apply"));
        // The engine is asked for the copy with the new size and windowing, the rest untouched.
        ASSERT_EQ(1u, Display().requests.size());
        dr_parameters_t expected = before;
        expected.width = 1920;
        expected.height = 1080;
        expected.windowed = 0;
        EXPECT_TRUE(SameRecord(expected, Display().requests[0]));
        Frames(1);
        EXPECT_EQ((std::vector<std::string>{"GraphicsResolutions", "KeepDisplaySettings"}), StackNames());
        EXPECT_EQ(nullptr, Setting("DISPLAY_WIDTH"));

        if (c.answer == kKeep) {
            EXPECT_TRUE(Click(&keep_, "Keep"));
        }
        if (c.answer == kRevert) {
            EXPECT_TRUE(Click(&keep_, "Revert"));
        }
        if (c.answer == kTimeOut) {
            Frames(25, 0.5f);
            EXPECT_EQ(1u, Display().requests.size()) << "still counting down at 0.5 s";
        }
        Frames(c.answer == kTimeOut ? 4 : 10, 0.5f);
        EXPECT_EQ(std::vector<std::string>{"GraphicsResolutions"}, StackNames());
        if (c.answer == kKeep) {
            EXPECT_EQ(1u, Display().requests.size());
            EXPECT_STREQ("1920", Setting("DISPLAY_WIDTH"));
            EXPECT_STREQ("1080", Setting("DISPLAY_HEIGHT"));
            EXPECT_STREQ("0", Setting("WINDOWED"));
            EXPECT_TRUE(Recorded(test_support::MessageKind::kDebugPrint, "Saving global values."));
        } else {
            ASSERT_EQ(2u, Display().requests.size());
            EXPECT_TRUE(SameRecord(before, Display().requests[1]));
            EXPECT_EQ(nullptr, Setting("DISPLAY_WIDTH"));
            EXPECT_EQ(nullptr, Setting("WINDOWED"));
        }
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        for (const char* name : {"DISPLAY_WIDTH", "DISPLAY_HEIGHT", "WINDOWED"}) {
            ProfileManager::Instance().RemoveSetting(name);
        }
    }
}

TEST_F(GraphicsResolutionsTest, WithoutResolutionOptionsTheModeIsStoredAtOnce) {
    Features().insert("DISPLAY_OPTIONS_NO_RESOLUTION");
    Open();
    Select("800x600");
    EXPECT_TRUE(Click(&resolutions_, "Apply"));
    Frames(1);
    EXPECT_EQ(std::vector<std::string>{"GraphicsResolutions"}, StackNames());
    EXPECT_STREQ("800", Setting("DISPLAY_WIDTH"));
    EXPECT_STREQ("600", Setting("DISPLAY_HEIGHT"));
    EXPECT_STREQ("1", Setting("WINDOWED"));
}

TEST_F(GraphicsResolutionsTest, ARefusedRequestIsNeitherConfirmedNorStored) {
    Display().accept = false;
    Open();
    Select("800x600");
    EXPECT_TRUE(Click(&resolutions_, "Apply"));
    Frames(1);
    EXPECT_EQ(1u, Display().requests.size());
    EXPECT_EQ(std::vector<std::string>{"GraphicsResolutions"}, StackNames());
    EXPECT_EQ(nullptr, Setting("DISPLAY_WIDTH"));
}

TEST_F(GraphicsResolutionsTest, TheRecreatedDisplayAndAnotherDisplayChoiceRefillTheScreen) {
    Open();
    program_.parameters.width = 1920;
    program_.parameters.height = 1080;
    dr_event_t event{};
    event.reinitialize.type = DR_EVENT_REINITIALIZE;
    event.reinitialize.phase = 0;  // before the change: nothing yet
    EXPECT_FALSE(resolutions_.OnEvent(&event));
    EXPECT_EQ("1280x720", Selected());
    event.reinitialize.phase = 1;
    EXPECT_FALSE(resolutions_.OnEvent(&event));
    EXPECT_EQ("1920x1080", Selected());
    EXPECT_EQ(std::string("(active) ") + kMarker, RightText("1920x1080"));
    EXPECT_EQ(kMarker, RightText("1280x720"));

    // The second display's modes are listed while the program's display stays the first.
    Display().mode_list_displays.clear();
    resolutions_.GetComp<UICompDropDownList>("Displays")->SetSelectedIndex(1);
    EXPECT_TRUE(Click(&resolutions_, "Displays"));
    EXPECT_EQ(std::vector<int>{1}, Display().mode_list_displays);
    EXPECT_EQ(1, resolutions_.GetComp<UICompDropDownList>("Displays")->GetSelectedIndex());
    EXPECT_EQ(0, program_.parameters.display_index);
    EXPECT_EQ(2, resolutions_.GetComp<UICompDropDownList>("Displays")->GetLineCount());
}

TEST_F(GraphicsResolutionsTest, TheCountdownShowsWholeSecondsAndFlipsAtEachSecond) {
    const float kPi = 3.14159265f;
    struct Case {
        float elapsed;
        const char* text;
        float angle;
    } cases[] = {
        {0.05f, "12", 0.75f * kPi * 0.5f},   // 12.95 s: turning out
        {0.5f, "12", 0.0f},                  // 12.5 s: facing
        {0.9f, "12", -0.5f * kPi * 0.5f},    // 12.1 s: turning in
        {1.0f, "12", -kPi * 0.5f},           // 12.0 s: edge on
        {12.7f, "0", 0.0f},                  // below half a second: still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        keep_.OnEnter();
        EXPECT_STREQ("13", keep_.GetComp<UICompTextbox>("Countdown")->text.c_str());
        keep_.OnUpdate(c.elapsed);
        UICompTextbox* countdown = keep_.GetComp<UICompTextbox>("Countdown");
        EXPECT_STREQ(c.text, countdown->text.c_str());
        EXPECT_NEAR(c.angle, countdown->angle_x, 1e-3f);
    }
}

}  // namespace
}  // namespace game_screens_test
