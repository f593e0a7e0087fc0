// The tutorial stage's lessons asked for by name: each shows once, also during the tutorial
// quest, and a lesson for one kind of controls only when the first player last used those.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/tutorial_manager_module.h"

namespace {

class TutorialLessonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ControllerButtons::Global() = ControllerButtons();
        ControllerButtons::Global().Initialize(1);
        game_.level_flow.tutorial = true;
        const struct {
            const char* name;
            const char* requirements;
            bool done;
        } kEntries[] = {
            {"CONTROLS_KEYBOARD", "WASD_MOUSE", false},
            {"CONTROLS_GAMEPAD", "GAMEPAD", false},
            {"CONTROLS_TOUCH", "VIRTUAL_CONTROLS,TOUCH", false},
            {"TUTORIAL_DASH", "", false},
            {"TUTORIAL_SEEN", "", true},
        };
        for (const auto& e : kEntries) {
            TutorialEntry* entry = new TutorialEntry;
            entry->name = e.name;
            entry->requirements = e.requirements;
            entry->done = e.done;
            manager_.tutorials.Add(entry);
        }
    }
    void TearDown() override {
        game_.level_flow.tutorial = false;
        ControllerButtons::Global() = ControllerButtons();
    }
    // Asks for every entry by name and gives the queued names, in order.
    std::string AskAll() {
        for (const char* name : {"CONTROLS_KEYBOARD", "CONTROLS_GAMEPAD", "CONTROLS_TOUCH", "TUTORIAL_DASH",
                                 "TUTORIAL_SEEN", "NO_SUCH_LESSON"}) {
            manager_.TriggerByName(name);
        }
        std::string names;
        for (const TutorialEntry* entry : manager_.queue) {
            names += (names.empty() ? "" : " ") + std::string(entry->name.c_str());
        }
        return names;
    }

    GloomkinGame& game_ = GloomkinGame::Instance();
    GloomkinModuleTutorialManager manager_{&GloomkinGame::Instance()};
};

TEST_F(TutorialLessonsTest, TheControlsOfTheLastUsedDeviceAndEveryLessonNotYetShownQueue) {
    const struct {
        int device;
        const char* queued;
    } kCases[] = {
        {ControllerButtons::WASDMOUSE, "CONTROLS_KEYBOARD TUTORIAL_DASH"},
        {ControllerButtons::GAMEPAD, "CONTROLS_GAMEPAD TUTORIAL_DASH"},
        {ControllerButtons::TOUCH, "CONTROLS_TOUCH TUTORIAL_DASH"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.device);
        manager_.queue.Clear();
        ControllerButtons::Global().SetPlayerDevices(0, c.device, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
        ASSERT_EQ(c.device, ControllerButtons::Global().GetLastControlType(0));
        EXPECT_EQ(c.queued, AskAll());
        // Asked again while queued, nothing is queued twice.
        EXPECT_EQ(c.queued, AskAll());
    }
}

TEST_F(TutorialLessonsTest, AShownLessonIsNotShownAgain) {
    ControllerButtons::Global().SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0,
                                                 ControllerButtons::CONTROL_TYPE_NONE, 0);
    EXPECT_TRUE(manager_.TriggerByName("TUTORIAL_DASH"));
    manager_.queue.Clear();
    manager_.tutorials[3]->done = true;
    EXPECT_FALSE(manager_.TriggerByName("TUTORIAL_DASH"));
    EXPECT_FALSE(manager_.TriggerByName(nullptr));
    EXPECT_EQ(0, manager_.queue.Count());
}

}  // namespace
