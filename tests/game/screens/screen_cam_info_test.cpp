// The developer camera panel in process: CONTROL+2 (either CONTROL key) or the back action
// closes it while a plain 2 does not, and its text names the figures it shows.
#include "game/screens/screen_cam_info.h"

#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "engine/core/dr_event.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

std::set<int>& HeldKeys() {
    static std::set<int> keys;
    return keys;
}

int AnswerKeyState(int key) { return HeldKeys().count(key) ? 1 : 0; }

class CamInfoTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"CamInfo"});
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, AnswerKeyState);
        HeldKeys().clear();
        ASSERT_TRUE(Screen::Preload(&panel_));
    }
    void TearDown() override {
        HeldKeys().clear();
        GameScreenTest::TearDown();
    }

    void Open() {
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        ScreenManager::Instance().PushScreen(&panel_, 0);
        Frames(20);
    }
    bool Closing() const { return panel_.leaving || !ScreenManager::Instance().IsScreenInStack(&panel_); }

    ScreenCamInfo panel_;
};

TEST_F(CamInfoTest, ControlTwoOrBackClosesThePanel) {
    struct Case {
        const char* name;
        int held;  // 0: none
        int key;
        bool closes;
    } cases[] = {
        {"CONTROL+2", 17, '2', true},
        {"left CONTROL+2", 162, '2', true},
        {"right CONTROL+2", 163, '2', true},
        {"2 alone", 0, '2', false},
        {"CONTROL+3", 17, '3', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        HeldKeys().clear();
        if (c.held) HeldKeys().insert(c.held);
        dr_event_t event;
        memset(&event, 0, sizeof(event));
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = c.key;
        EXPECT_EQ(c.closes, panel_.OnEvent(&event));
        EXPECT_EQ(c.closes, Closing());
    }
    Open();
    panel_.OnBackAction();
    EXPECT_TRUE(Closing());
}

TEST_F(CamInfoTest, TheTextNamesEveryFigure) {
    const std::string text = ScreenCamInfo::Describe(nullptr, nullptr).c_str();
    EXPECT_NE(std::string::npos, text.find("No stage camera"));
    Open();
    UIComp* info = panel_.GetComp("info");
    ASSERT_NE(nullptr, info);
    const std::string shown = static_cast<UICompTextbox*>(info)->text.c_str();
    for (const char* figure : {"Target", "Game angles", "Distance", "Mode", "CONTROL+2 or Escape closes"}) {
        EXPECT_NE(std::string::npos, shown.find(figure)) << figure << "\n" << shown;
    }
}

}  // namespace
}  // namespace game_screens_test
