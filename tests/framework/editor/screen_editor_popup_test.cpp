// The editor popup on its own UI file: the buttons its labels give, a click's callback before
// the reply, back, a second showing replacing the first, showing from a worker thread, and the
// text entry.
#include "framework/editor/screen_editor_popup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_editor_popup_test {

using Lines = std::vector<std::string>;

using editor_test::ReadProjectFile;

Lines& Log() {
    static Lines log;
    return log;
}

// Receives the popup's reply.
class Receiver : public Screen {
public:
    Receiver() { SetName("Asker"); }
    void OnScreenMessage(const char* key, const char* value) override {
        Log().push_back(std::string("reply:") + key + "=" + value);
    }
};

void RecordChoice(const char* chosen, void* user) {
    Log().push_back(std::string("callback:") + chosen + ":" + static_cast<const char*>(user));
}

char g_user[] = "user";

class ScreenEditorPopupTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        Log().clear();
        // The project's own popup file over its own templates.
        ui_test::UIServices::Files()["editor/ui/EditorPopup.xml"] = ReadProjectFile("res/editor/ui/EditorPopup.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        popup_ = std::make_unique<ScreenEditorPopup>();
        receiver_ = std::make_unique<Receiver>();
        ASSERT_TRUE(Screen::Preload(popup_.get()));
        ASSERT_TRUE(Screen::Preload(receiver_.get()));
        manager().PushScreen(receiver_.get());
        test_support::ClearMessages();
    }

    void TearDown() override {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        services_.Stop();
        popup_.reset();
        receiver_.reset();
        Log().clear();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    UICompButton* Button(int i) { return popup_->GetComp<UICompButton>(String::Format("Button_%d", i).c_str()); }

    // The shown buttons' texts, read back from the components.
    Lines ShownLabels() {
        Lines labels;
        for (int i = 0; i < ScreenEditorPopup::kButtonCount; i++) {
            UICompButton* button = Button(i);
            if (button && button->IsVisible()) labels.push_back(button->text.c_str());
        }
        return labels;
    }

    std::string CompText(const char* name) { return manager().GetCompText(popup_->GetComp(name), "").c_str(); }

    // Frames until the popup has left the stack (bounded).
    void RunUntilGone() {
        for (int i = 0; i < 100 && manager().IsScreenInStack(popup_.get()); i++) manager().UpdateScreens(0.1f);
        ASSERT_FALSE(manager().IsScreenInStack(popup_.get()));
    }

    int CountInStack() {
        int count = 0;
        for (Screen* screen : manager().screen_stack) count += screen == popup_.get() ? 1 : 0;
        return count;
    }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenEditorPopup> popup_;
    std::unique_ptr<Receiver> receiver_;
};

TEST_F(ScreenEditorPopupTest, TheLabelsGiveTheButtons) {
    const std::string longest(1022, 'x');
    const std::string too_long(1023, 'y');
    const std::string with_longest = longest + ",B";
    const std::string with_too_long = "A," + too_long;
    struct Case {
        const char* buttons;
        Lines shown;
    };
    const Case cases[] = {
        {"Continue,Cancel", {"Continue", "Cancel"}},
        {nullptr, {"OK"}},
        {"Note,", {"Note", ""}},
        {"Save,Exit,Cancel,Later", {"Save", "Exit", "Cancel"}},
        {"", {}},
        {",,", {"", "", ""}},
        {with_longest.c_str(), {longest, "B"}},
        {with_too_long.c_str(), {"A", ""}},
    };
    for (const Case& c : cases) {
        ScreenEditorPopup::Show("Title", "Text", c.buttons, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
        EXPECT_EQ(ShownLabels(), c.shown) << (c.buttons ? c.buttons : "(null)");
    }
    EXPECT_EQ(CompText("Title"), "Title");
    EXPECT_EQ(CompText("Text"), "Text");
    EXPECT_TRUE(test_support::Messages(test_support::MessageKind::kPopup).empty());
}

TEST_F(ScreenEditorPopupTest, AClickCallsBackWhileUpThenRepliesAsItLeaves) {
    ScreenEditorPopup::Show("Exit Pause Mode?", "", "Continue,Cancel", receiver_.get(), "answer", RecordChoice,
                            g_user);
    EXPECT_TRUE(popup_->OnClick(Button(1)));
    EXPECT_EQ(Log(), (Lines{"callback:Cancel:user"})) << "no reply before the popup leaves";
    EXPECT_TRUE(manager().IsScreenInStack(popup_.get()));
    // Another click before it has gone answers nothing more; a click beside the buttons neither.
    EXPECT_TRUE(popup_->OnClick(Button(0)));
    EXPECT_TRUE(popup_->OnClick(popup_->GetComp("Text")));
    RunUntilGone();
    EXPECT_EQ(Log(), (Lines{"callback:Cancel:user", "reply:answer=Cancel"}));
}

TEST_F(ScreenEditorPopupTest, BackRepliesNullWithoutTheCallback) {
    ScreenEditorPopup::Show("Note", "", "Continue,Cancel", receiver_.get(), "answer", RecordChoice, g_user);
    popup_->OnBackAction();
    RunUntilGone();
    EXPECT_EQ(Log(), (Lines{"reply:answer="}));
    EXPECT_EQ(popup_->chosen.text, nullptr);
}

TEST_F(ScreenEditorPopupTest, AReplyNeedsBothAReceiverAndAKey) {
    struct Case {
        bool receiver;
        const char* key;
        Lines log;
    };
    const Case cases[] = {
        {true, "answer", {"callback:OK:user", "reply:answer=OK"}},
        {false, "answer", {"callback:OK:user"}},
        {true, "", {"callback:OK:user"}},
        {true, nullptr, {"callback:OK:user"}},
    };
    for (const Case& c : cases) {
        Log().clear();
        ScreenEditorPopup::Show("Note", "", nullptr, c.receiver ? receiver_.get() : nullptr, c.key, RecordChoice,
                                g_user);
        popup_->OnClick(Button(0));
        RunUntilGone();
        EXPECT_EQ(Log(), c.log) << c.receiver << " " << (c.key ? c.key : "(null)");
    }
}

TEST_F(ScreenEditorPopupTest, ASecondShowRepliesForTheFirstAtOnce) {
    // A label clicked on an earlier popup is not the answer of a later one left unanswered.
    ScreenEditorPopup::Show("Earlier", "", "Continue", nullptr, nullptr, nullptr, nullptr);
    popup_->OnClick(Button(0));
    RunUntilGone();

    ScreenEditorPopup::Show("First", "", "Save,Exit,Cancel", receiver_.get(), "first", RecordChoice, g_user);
    ScreenEditorPopup::Show("Second", "", "OK", receiver_.get(), "second", RecordChoice, g_user);
    EXPECT_EQ(Log(), (Lines{"reply:first="}));
    EXPECT_EQ(CountInStack(), 1);
    EXPECT_TRUE(popup_->entered);
    EXPECT_EQ(CompText("Title"), "Second");
    EXPECT_EQ(ShownLabels(), (Lines{"OK"}));

    // A clicked popup replaced before it has gone replies with its own choice, once.
    Log().clear();
    popup_->OnClick(Button(0));
    ScreenEditorPopup::Show("Third", "", "OK", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Log(), (Lines{"callback:OK:user", "reply:second=OK"}));
    for (int i = 0; i < 20; i++) manager().UpdateScreens(0.1f);
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_EQ(CountInStack(), 1);
    EXPECT_EQ(CompText("Title"), "Third");
}

TEST_F(ScreenEditorPopupTest, DatasEditorPopupShowsHereWithOneOK) {
    const dr_data_exports_t saved = DRI_DataExports;
    ScreenEditorPopup::FillDataExports(&DRI_DataExports);
    ASSERT_NE(DRI_DataExports.ShowEditorPopup, nullptr);
    DRI_DataExports.ShowEditorPopup("Cross-linking", "Values refer to each other.");
    DRI_DataExports = saved;
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_EQ(CompText("Title"), "Cross-linking");
    EXPECT_EQ(CompText("Text"), "Values refer to each other.");
    EXPECT_EQ(ShownLabels(), (Lines{"OK"}));
}

TEST_F(ScreenEditorPopupTest, ShowFromAWorkerThreadWaitsForTheMainThreadsAccess) {
    std::atomic<bool> done{false};
    struct Job {
        std::atomic<bool>* done;
        Screen* receiver;
    } job{&done, receiver_.get()};
    // The main thread holds its access as a frame does, and opens it between frames.
    DRI_LockMainThreadAccess();
    const int thread = DR_Threading_CreateThread(
        "EditorPopupTest",
        [](void* data) {
            Job* job = static_cast<Job*>(data);
            ScreenEditorPopup::Show("Replaced", "", "OK", job->receiver, "replaced", RecordChoice, g_user);
            // The replaced popup's reply goes out here, on the worker.
            ScreenEditorPopup::Show("From a worker", "", "Yes,No", job->receiver, "answer", RecordChoice, g_user);
            job->done->store(true);
        },
        &job, 0);
    ASSERT_NE(thread, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < until) {
        DRI_OpenMainThreadAccess();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    DRI_UnlockMainThreadAccess();
    ASSERT_TRUE(done.load());
    for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_EQ(ShownLabels(), (Lines{"Yes", "No"}));
    popup_->OnClick(Button(0));
    RunUntilGone();
    EXPECT_EQ(Log(), (Lines{"reply:replaced=", "callback:Yes:user", "reply:answer=Yes"}));
}

}  // namespace screen_editor_popup_test

namespace screen_editor_popup_test {

// The text entry: the question as the title, the current text in the shown edit box, the typed
// text answered by "OK" and by Enter, nothing by "Cancel", back or a newer popup.
TEST_F(ScreenEditorPopupTest, ATextEntryAnswersTheTypedTextOnlyWhenAccepted) {
    enum class Finish { kOk, kEnter, kCancel, kBack, kReplaced };
    const struct {
        Finish finish;
        Lines answers;
    } cases[] = {
        {Finish::kOk, {"typed:7,9"}}, {Finish::kEnter, {"typed:7,9"}}, {Finish::kCancel, {}},
        {Finish::kBack, {}},          {Finish::kReplaced, {}},
    };
    for (const auto& c : cases) {
        Lines answers;
        ASSERT_TRUE(ScreenEditorPopup::ShowTextEntry("Jump to coordinate", "600,500", [&answers](const char* text) {
            answers.push_back(std::string("typed:") + text);
        }));
        ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
        UICompEditbox* box = popup_->GetComp<UICompEditbox>("Value");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsVisible());
        EXPECT_FALSE(popup_->GetComp("Text")->IsVisible());
        EXPECT_EQ(CompText("Title"), "Jump to coordinate");
        EXPECT_STREQ(box->text.c_str(), "600,500");
        EXPECT_EQ(ShownLabels(), (Lines{"OK", "Cancel"}));
        box->SetText("%s", "7,9");
        dr_event_t enter = {};
        enter.type = DR_EVENT_KEY_DOWN;
        enter.key.key = 13;
        switch (c.finish) {
            case Finish::kOk: popup_->OnClick(Button(0)); break;
            case Finish::kEnter: popup_->OnEvent(&enter); break;
            case Finish::kCancel: popup_->OnClick(Button(1)); break;
            case Finish::kBack: popup_->OnBackAction(); break;
            case Finish::kReplaced:
                ScreenEditorPopup::Show("Other", "", nullptr, nullptr, nullptr, nullptr, nullptr);
                popup_->OnBackAction();
                break;
        }
        RunUntilGone();
        EXPECT_EQ(answers, c.answers) << static_cast<int>(c.finish);
    }
    // A plain popup afterwards shows its text and no edit box.
    ScreenEditorPopup::Show("Title", "Text", nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(popup_->GetComp("Value")->IsVisible());
    EXPECT_TRUE(popup_->GetComp("Text")->IsVisible());
}

}  // namespace screen_editor_popup_test
