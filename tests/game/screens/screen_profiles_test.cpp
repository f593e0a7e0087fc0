// The save slot screen on its own UI file with the real profile manager over in-memory files: each
// slot's text and delete button, the marker under the current slot, picking a used or an empty
// slot, deleting through the popup (and a stray answer deleting nothing), the error for missing
// buttons, the slot drawn into a custom-drawn button, and the main menu's button that opens it.
#include "game/screens/screen_profiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/popup_message.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/ui/ui_comp_button.h"
#include "game/flow/gloomkin_app_delegate.h"
#include "game/saves/profile_manager.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/recording_graphics.h"

namespace game_screens_test {
namespace {

const char kMissingButtons[] = "Profiles UI is missing or doesn't have enough slots, 4 profiles is required.";

ProfileManager& Profiles() { return ProfileManager::Instance(); }

// Every slot emptied with no profile current.
void EmptyAllSlots() {
    Profiles().current = nullptr;
    for (int32_t slot = 0; slot < ScreenProfiles::kSlotCount; slot++) Profiles().DeleteProfile(slot);
    Profiles().current = nullptr;
    Profile::SetCurrent(nullptr);
}

// A screen that only loads its UI file: the main menu's buttons.
class MenuFile : public Screen {
public:
    MenuFile() { SetName("MainMenu"); }
    bool OnLoad() override {
        LoadUI("ui");
        return true;
    }
};

class ProfilesTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Profiles", "PopupMessage", "MainMenu"});
        texts_.Start();
        LocalizationManager::Instance().Init();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        EmptyAllSlots();
        // The popup is shown at once rather than queued until the start-up preload ends.
        saved_preloaded_ = ScreenManager::Instance().all_screens_preloaded;
        ScreenManager::Instance().all_screens_preloaded = true;
        ASSERT_TRUE(Screen::Preload(&popup_));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        for (PopupMessageRequest* waiting : screens.popup_queue) delete waiting;
        screens.popup_queue.Clear();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        Profiles().saver.WaitForThread();
        EmptyAllSlots();
        Profiles().saver.WaitForThread();
        screens.all_screens_preloaded = saved_preloaded_;
        LocalizationManager::Instance().Shutdown();
        texts_.Stop();
        GameScreenTest::TearDown();
    }

    // A profile in the slot that has been played for the milliseconds.
    static void UseSlot(int32_t slot, uint32_t played) {
        Profiles().CreateProfile(slot);
        ASSERT_NE(nullptr, Profiles().GetProfile(slot));
        Profiles().GetProfile(slot)->time_active = played;
    }

    void Enter() {
        ASSERT_TRUE(Screen::Preload(&screen_));
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }

    std::string SelectText(int32_t slot) {
        UIComp* button = Comp(&screen_, ("SelectSlot_" + std::to_string(slot)).c_str());
        return button ? static_cast<UICompButton*>(button)->text.c_str() : "";
    }

    bool DeleteShown(int32_t slot) {
        UIComp* button = Comp(&screen_, ("DeleteSlot_" + std::to_string(slot)).c_str());
        return button && button->visible;
    }

    static int32_t CurrentSlot() { return Profiles().GetProfileIndex(Profiles().GetCurrentProfile()); }

    bool PopupShown() const { return ScreenManager::Instance().IsScreenInStack(&popup_); }

    ProjectEnglishTexts texts_;
    bool saved_preloaded_ = false;
    ScreenPopupMessage popup_;
    ScreenProfiles screen_;
};

TEST_F(ProfilesTest, EachSlotShowsItsPlayTimeOrEmptyAndOnlyUsedSlotsCanBeDeleted) {
    UseSlot(0, 59000);
    UseSlot(2, 3725000);
    Profiles().SelectProfile(2);
    Enter();
    struct Row {
        int32_t slot;
        std::string text;
        bool delete_shown;
    } rows[] = {
        {0, "Time played: 00:59", true},
        {1, "Empty", false},
        {2, "Time played: 01:02:05", true},
        {3, "Empty", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(row.text, SelectText(row.slot));
        EXPECT_EQ(row.delete_shown, DeleteShown(row.slot));
    }
    // The marker hangs under the current slot's button, and follows the next current slot.
    UIComp* marker = Comp(&screen_, "active_profile_marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(screen_.GetComp("SelectSlot_2"), marker->parent);
    Profiles().SelectProfile(0);
    screen_.RefreshSlots();
    EXPECT_EQ(screen_.GetComp("SelectSlot_0"), marker->parent);
    EXPECT_FALSE(Recorded(test_support::MessageKind::kLog, kMissingButtons));
}

TEST_F(ProfilesTest, PickingASlotMakesItCurrentCreatingAProfileInAnEmptyOne) {
    struct Case {
        const char* name;
        int32_t picked;
        bool created;
    } cases[] = {{"a used slot", 0, false}, {"an empty slot", 1, true}, {"the last empty slot", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyAllSlots();
        UseSlot(0, 1000);
        Profiles().SelectProfile(0);
        Enter();
        EXPECT_TRUE(Click(&screen_, ("SelectSlot_" + std::to_string(c.picked)).c_str()));
        EXPECT_EQ(c.picked, CurrentSlot());
        ASSERT_NE(nullptr, Profiles().GetProfile(c.picked));
        EXPECT_EQ(c.created, Profiles().GetProfile(c.picked)->time_active == 0);
        if (c.created) {
            // Created with its creation values.
            EXPECT_NE(0, Profiles().GetProfile(c.picked)->GetTimeCreated());
        }
        // Saved: nothing of it is left unwritten.
        EXPECT_FALSE(Profiles().GetProfile(c.picked)->modified);
        Frames(20);
        EXPECT_EQ(std::vector<std::string>{}, StackNames());
    }
}

TEST_F(ProfilesTest, DeletingAsksInAPopupThatRepeatsThePlayTime) {
    UseSlot(0, 59000);
    UseSlot(1, 2000);
    Profiles().SelectProfile(1);
    Enter();
    // An empty slot's delete button asks nothing.
    EXPECT_TRUE(Click(&screen_, "DeleteSlot_3"));
    EXPECT_FALSE(PopupShown());

    EXPECT_TRUE(Click(&screen_, "DeleteSlot_0"));
    ASSERT_TRUE(PopupShown());
    const PopupMessageRequest& request = popup_.request;
    EXPECT_STREQ("DeleteProfile", request.message_key.c_str());
    EXPECT_EQ(&screen_, request.target_screen);
    EXPECT_STREQ("Delete Save?", request.title.c_str());
    EXPECT_STREQ("Time played: 00:59", request.text.c_str());
    ASSERT_EQ(2, request.buttons.Count());
    EXPECT_STREQ("Delete", request.buttons[0].id.c_str());
    EXPECT_STREQ("Yes, Delete", request.buttons[0].label.c_str());
    EXPECT_STREQ("Cancel", request.buttons[1].id.c_str());
    EXPECT_STREQ("Cancel", request.buttons[1].label.c_str());

    // "Cancel" keeps the slot.
    EXPECT_TRUE(Click(&popup_, "Button_1"));
    Frames(20);
    EXPECT_FALSE(PopupShown());
    EXPECT_NE(nullptr, Profiles().GetProfile(0));
    EXPECT_TRUE(DeleteShown(0));

    // "Delete" removes it and hides its delete button; the current slot stays current.
    EXPECT_TRUE(Click(&screen_, "DeleteSlot_0"));
    ASSERT_TRUE(PopupShown());
    EXPECT_TRUE(Click(&popup_, "Button_0"));
    Frames(20);
    EXPECT_EQ(nullptr, Profiles().GetProfile(0));
    EXPECT_FALSE(DeleteShown(0));
    EXPECT_EQ("Empty", SelectText(0));
    EXPECT_EQ(1, CurrentSlot());
}

// A "Delete" answer that no delete button asked for (none pending since the entry) deletes nothing.
TEST_F(ProfilesTest, ADeleteAnswerWithNoSlotAskedAboutDeletesNothing) {
    UseSlot(0, 1000);
    Profiles().SelectProfile(0);
    Enter();
    ASSERT_EQ(-1, screen_.pending_deletion);
    ScreenManager::Instance().SendScreenMessage(&screen_, "DeleteProfile", "Delete");
    EXPECT_NE(nullptr, Profiles().GetProfile(0));
    EXPECT_EQ(0, CurrentSlot());
}

TEST_F(ProfilesTest, MissingSlotButtonsAreReportedOncePerSlotAndRefresh) {
    struct Case {
        const char* name;
        bool file;
        std::string ui;  // the UI file when there is one
        int errors;
    } cases[] = {
        {"no UI file", false, "", 4},
        {"two slots only", true,
         "<root><array id=\"COMPONENTS\">"
         "<node name=\"SelectSlot_0\" type=\"BUTTON\"/><node name=\"DeleteSlot_0\" type=\"BUTTON\"/>"
         "<node name=\"SelectSlot_1\" type=\"BUTTON\"/><node name=\"DeleteSlot_1\" type=\"BUTTON\"/>"
         "<node name=\"SelectSlot_2\" type=\"BUTTON\"/>"
         "</array></root>",
         2},
    };
    UseSlot(1, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            ui_test::UIServices::Files()["ui/Profiles.xml"] = c.ui;
        } else {
            ui_test::UIServices::Files().erase("ui/Profiles.xml");
        }
        ScreenProfiles screen;
        ASSERT_TRUE(Screen::Preload(&screen));
        test_support::ClearMessages();
        screen.RefreshSlots();
        EXPECT_EQ(c.errors, test_support::CountMessages(test_support::MessageKind::kLog, 1, kMissingButtons));
        if (c.file) {
            // The slots that are there still work.
            const auto text = [&screen](const char* name) {
                return std::string(static_cast<UICompButton*>(screen.GetComp(name))->text.c_str());
            };
            EXPECT_EQ("Time played: 00:01", text("SelectSlot_1"));
            EXPECT_EQ("Empty", text("SelectSlot_0"));
        }
    }
}

// A custom-drawn select button keeps its own text; the slot is drawn into it instead.
TEST_F(ProfilesTest, ACustomDrawnSlotKeepsItsTextAndIsDrawnInstead) {
    UseSlot(1, 59000);
    ASSERT_TRUE(Screen::Preload(&screen_));
    // The game's application delegate draws the slot.
    AppDelegate* saved_delegate = GetAppDelegate();
    SetAppDelegate(&GloomkinAppDelegate::Instance());
    struct Case {
        int32_t slot;
        const char* drawn;
    } cases[] = {{1, "Time played: 00:59"}, {3, "Empty"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        UICompButton* button =
            static_cast<UICompButton*>(Comp(&screen_, ("SelectSlot_" + std::to_string(c.slot)).c_str()));
        ASSERT_NE(button, nullptr);
        button->custom_draw = true;
        button->SetText("%s", "designed");
        screen_.RefreshSlots();
        EXPECT_STREQ("designed", button->text.c_str());
        DRI_ResetRecordingGraphics();
        screen_.OnDrawComp(button);
        std::vector<std::string> texts;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string(call->name) == "DrawText") texts.push_back(call->text);
        }
        EXPECT_EQ(std::vector<std::string>{c.drawn}, texts);
    }
    SetAppDelegate(saved_delegate);
}

TEST_F(ProfilesTest, TheMainMenusSavesButtonOpensTheScreen) {
    MenuFile menu;
    ASSERT_TRUE(Screen::Preload(&menu));
    ASSERT_TRUE(Screen::Preload(&screen_));
    UIComp* button = Comp(&menu, "profiles");
    ASSERT_NE(button, nullptr);
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.CreateVM("MenuButton");
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(scripts.ExecString(vm, button->on_click_script_call.c_str()));
    scripts.DestroyVM(vm);
    EXPECT_EQ(std::vector<std::string>{"Profiles"}, StackNames());
}

}  // namespace
}  // namespace game_screens_test
