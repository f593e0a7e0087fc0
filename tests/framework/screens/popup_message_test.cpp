// Popup messages: the button list of ShowPopup, the queue and its limits, showing a queued
// popup after a pop, the order of a click's effects, the back action and a language change
// while a popup is up.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/screens/popup_message.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace popup_message_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using test_support::MessageKind;
using Lines = std::vector<std::string>;

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

// Title, text and three of the eight buttons: the missing ones are passed over.
const char* const kPopupUI = PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node name=\"Title\" type=\"TEXTBOX\" localize=\"false\" />"
    "<node name=\"Text\" type=\"TEXTBOX\" localize=\"false\" />"
    "<node name=\"Button_0\" type=\"BUTTON\" localize=\"false\" position.x=\"-0.24\" position.y=\"0.2\" />"
    "<node name=\"Button_1\" type=\"BUTTON\" localize=\"false\" position.x=\"0\" position.y=\"0.2\" />"
    "<node name=\"Button_2\" type=\"BUTTON\" localize=\"false\" position.x=\"0.24\" position.y=\"0.2\" />"
    "</array></root>";

Lines& Log() {
    static Lines log;
    return log;
}

// Script native: PopupTestLog(text).
SQInteger sqf_PopupTestLog(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &text))) Log().push_back(text);
    return 0;
}

void RequestCallback(const char* id, void* user) {
    Log().push_back(std::string("callback:") + id + ":" + static_cast<const char*>(user));
}

void ButtonCallback(const char* id, void* user) {
    Log().push_back(std::string("button:") + id + ":" + static_cast<const char*>(user));
}

// Receives the popup's answer.
class TargetScreen : public Screen {
public:
    TargetScreen() { SetName("Asker"); }
    void OnScreenMessage(const char* key, const char* value) override {
        Log().push_back(std::string("message:") + key + "=" + value);
    }
};

class PopupMessageTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        Log().clear();
        SquirrelManager::Instance().AddFunction("PopupTestLog", sqf_PopupTestLog, "", "string text", "test log");
        ui_test::UIServices::Files()["ui/PopupMessage.xml"] = kPopupUI;
        services_.StartScreenManager(kTemplates);
        popup_ = std::make_unique<ScreenPopupMessage>();
        target_ = std::make_unique<TargetScreen>();
        ASSERT_TRUE(Screen::Preload(popup_.get()));
        ASSERT_TRUE(Screen::Preload(target_.get()));
        manager().all_screens_preloaded = true;
    }

    void TearDown() override {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        manager().all_screens_preloaded = false;
        // Shutdown (in Stop) frees whatever still waits in the queue.
        services_.Stop();
        popup_.reset();
        target_.reset();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    // The requests waiting, as their titles.
    static Lines QueuedTitles() {
        Lines titles;
        for (PopupMessageRequest* request : manager().popup_queue) titles.push_back(request->title.c_str());
        return titles;
    }

    UICompButton* Button(int i) {
        return popup_->GetComp<UICompButton>(String::Format("Button_%d", i).c_str());
    }

    std::string CompText(const char* component_name) {
        return manager().GetCompText(popup_->GetComp(component_name), "").c_str();
    }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenPopupMessage> popup_;
    std::unique_ptr<TargetScreen> target_;
};

TEST_F(PopupMessageTest, ShowPopupBuildsOneButtonPerItem) {
    const std::string long_item(2048, 'x');
    const std::string longest_item(2047, 'y');
    const std::string with_long = "A," + long_item + ",B";
    const std::string with_longest = longest_item + ",C";
    struct Case {
        const char* buttons;
        Lines ids;
    };
    const Case cases[] = {
        {nullptr, {"OK"}},
        {"Save,Exit,Cancel", {"Save", "Exit", "Cancel"}},
        {"Yes,No,", {"Yes", "No", ""}},
        {",", {"", ""}},
        {"", {}},
        {with_long.c_str(), {"A", "", "B"}},
        {with_longest.c_str(), {longest_item, "C"}},
    };
    // Queued (the screens are "still preloading"), so the built request can be read back.
    manager().all_screens_preloaded = false;
    for (const Case& c : cases) {
        manager().ShowPopup("Title", c.buttons ? c.buttons : "(null)", c.buttons, target_.get(), "key");
        ASSERT_EQ(manager().popup_queue.Count(), 1) << (c.buttons ? c.buttons : "(null)");
        const PopupMessageRequest& request = *manager().popup_queue[0];
        Lines ids, labels;
        for (const PopupMessageButton& button : request.buttons) {
            ids.push_back(button.id.c_str());
            labels.push_back(button.label.c_str());
            EXPECT_EQ(button.callback, nullptr);
        }
        EXPECT_EQ(ids, c.ids) << (c.buttons ? c.buttons : "(null)");
        // Without language files a label is its item's own translation.
        EXPECT_EQ(labels, c.ids);
        EXPECT_STREQ(request.title.c_str(), "Title");
        EXPECT_EQ(request.target_screen, target_.get());
        EXPECT_STREQ(request.message_key.c_str(), "key");
        EXPECT_TRUE(request.click_script.IsEmpty());
        EXPECT_EQ(request.callback, nullptr);
        delete manager().popup_queue[0];
        manager().popup_queue.Clear();
    }
}

// A notice of the start waits for the first menu and is put into words only then, in the
// language chosen by then; after that a notice is put into words and shown at once.
TEST_F(PopupMessageTest, AStartNoticeIsPutIntoWordsWhenTheMenuReleasesIt) {
    // Queued (the screens are "still preloading"), so the requests can be read back.
    manager().all_screens_preloaded = false;
    std::string language = "chosen before";
    int composed = 0;
    auto compose = [&language, &composed](String* title, String* text) {
        composed++;
        *title = String::Format("Notice %d", composed);
        *text = language.c_str();
    };
    manager().ShowStartNotice(compose);
    manager().ShowStartNotice("Plain", "as given");
    EXPECT_EQ(composed, 0);
    EXPECT_TRUE(QueuedTitles().empty());
    language = "chosen after";
    manager().ReleaseStartNotices();
    EXPECT_EQ(composed, 1);
    manager().ShowStartNotice(compose);
    EXPECT_EQ(composed, 2);
    ASSERT_EQ(QueuedTitles(), (Lines{"Notice 1", "Plain", "Notice 2"}));
    EXPECT_STREQ(manager().popup_queue[0]->text.c_str(), "chosen after");
    EXPECT_STREQ(manager().popup_queue[1]->text.c_str(), "as given");
    for (PopupMessageRequest* request : manager().popup_queue) delete request;
    manager().popup_queue.Clear();
}

TEST_F(PopupMessageTest, TheQueueHoldsSeventeenAndTheSameTitleAndTextOnce) {
    manager().PushScreen(popup_.get());
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    // Title and text both non-null and equal: one entry. A null on either side never matches.
    manager().ShowPopup("Same", "text", nullptr, nullptr, nullptr);
    manager().ShowPopup("Same", "text", "Other,Buttons", nullptr, nullptr);
    manager().ShowPopup("Same", "other text", nullptr, nullptr, nullptr);
    manager().ShowPopup(nullptr, "text", nullptr, nullptr, nullptr);
    manager().ShowPopup(nullptr, "text", nullptr, nullptr, nullptr);
    EXPECT_EQ(QueuedTitles(), (Lines{"Same", "Same", "", ""}));

    for (int i = 4; i < 17; i++) manager().ShowPopup(String::Format("T%d", i).c_str(), "x", nullptr, nullptr, nullptr);
    EXPECT_EQ(manager().popup_queue.Count(), 17);
    EXPECT_EQ(test_support::Messages(MessageKind::kLog).size(), 0u);
    manager().ShowPopup("T17", "x", nullptr, nullptr, nullptr);
    manager().ShowPopup("T18", "x", nullptr, nullptr, nullptr);
    EXPECT_EQ(manager().popup_queue.Count(), 17);
    EXPECT_EQ(test_support::CountMessages(MessageKind::kLog, 1,
                                          "ScreenManager::ShowPopupMessage - already 17 popups in queue, not "
                                          "queueing 'T17'."),
              1);
    EXPECT_EQ(test_support::CountMessages(MessageKind::kLog, 1,
                                          "ScreenManager::ShowPopupMessage - already 17 popups in queue, not "
                                          "queueing 'T18'."),
              1);
}

TEST_F(PopupMessageTest, APopupAskedBeforePreloadingShowsAfterTheFirstPop) {
    manager().PushScreen(target_.get());
    manager().all_screens_preloaded = false;
    manager().ShowPopup("Early", "first", "OK", nullptr, nullptr);
    manager().ShowPopup("Later", "second", "OK", nullptr, nullptr);
    EXPECT_FALSE(manager().IsScreenInStack(popup_.get()));

    // A pop while preloading goes on shows nothing.
    Screen other;
    other.SetName("Other");
    ASSERT_TRUE(Screen::Preload(&other));
    manager().PushScreen(&other);
    manager().PopScreen(&other, false);
    EXPECT_FALSE(manager().IsScreenInStack(popup_.get()));

    // Preloaded: the next pop shows the first request, and only that one.
    manager().all_screens_preloaded = true;
    manager().PopScreen(&other, false);
    manager().UpdateScreens(0.0f);
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_STREQ(popup_->request.title.c_str(), "Early");
    EXPECT_EQ(CompText("Title"), "Early");
    EXPECT_EQ(QueuedTitles(), (Lines{"Later"}));

    // The second waits until the first has left.
    manager().PopScreen(popup_.get(), false);
    EXPECT_EQ(QueuedTitles(), (Lines{"Later"}));
    manager().UpdateScreens(0.0f);
    EXPECT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_STREQ(popup_->request.title.c_str(), "Later");
    EXPECT_EQ(manager().popup_queue.Count(), 0);
    manager().PopScreen(popup_.get(), false);
    manager().UpdateScreens(0.0f);
    manager().PopScreen(target_.get(), false);
    manager().UpdateScreens(0.0f);
}

TEST_F(PopupMessageTest, EnteringFillsTheComponentsFromTheRequest) {
    manager().ShowPopup(nullptr, "Body", "Save,Exit", nullptr, nullptr);
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    EXPECT_FALSE(popup_->GetComp("Title")->IsVisible());
    EXPECT_TRUE(popup_->GetComp("Text")->IsVisible());
    EXPECT_EQ(CompText("Text"), "Body");
    const bool visible[] = {true, true, false};
    const char* texts[] = {"Save", "Exit", nullptr};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Button(i)->IsVisible(), visible[i]) << i;
        if (texts[i]) {
            EXPECT_STREQ(Button(i)->text.c_str(), texts[i]);
            EXPECT_STREQ(Button(i)->user_string.c_str(), texts[i]);
        }
    }
}

// A row of slots holding fewer buttons than it has slots shows them centred, not from its left.
TEST_F(PopupMessageTest, TheShownButtonsOfARowStandCentredInIt) {
    struct Case {
        const char* buttons;
        std::vector<float> shown_at;  // each shown button's place across the frame
    } cases[] = {
        {"Ok", {0.0f}},
        {"Yes,No", {-0.12f, 0.12f}},
        {"Save,Load,Quit", {-0.24f, 0.0f, 0.24f}},
        {"Ok", {0.0f}},  // after a fuller request, the lone button is centred again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        manager().ShowPopup(nullptr, "Body", c.buttons, nullptr, nullptr);
        ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
        for (size_t i = 0; i < c.shown_at.size(); i++) {
            EXPECT_TRUE(Button(static_cast<int>(i))->IsVisible()) << i;
            EXPECT_NEAR(Button(static_cast<int>(i))->position_x + Button(static_cast<int>(i))->position_offset_x,
                        c.shown_at[i], 1e-4f)
                << i;
        }
        manager().PopScreen(popup_.get(), false);
        manager().UpdateScreens(0.0f);
    }
}

TEST_F(PopupMessageTest, AClickRunsScriptCallbacksThenPopsAndAnswersTheTarget) {
    static char user[] = "user";
    PopupMessageRequest request;
    request.title = "Quit?";
    request.text = "Unsaved changes";
    request.message_key = "answer";
    request.target_screen = target_.get();
    request.click_script = "function OnClick(id) { PopupTestLog(\"script:\" + id); }";
    request.callback = RequestCallback;
    request.user_pointer = user;
    const char* ids[] = {"save", "quit", "save"};  // the second "save" is never reached
    for (const char* id : ids) {
        PopupMessageButton button;
        button.id = id;
        button.label = id;
        button.callback = ButtonCallback;
        request.buttons.Add(button);
    }
    manager().PushScreen(target_.get());
    manager().ShowPopupMessage(request);
    ASSERT_TRUE(manager().IsScreenInStack(popup_.get()));
    const int vms = SquirrelManager::Instance().GetVMCount();

    EXPECT_TRUE(popup_->OnClick(Button(2)));
    EXPECT_EQ(Log(), (Lines{"script:save", "callback:save:user", "button:save:user"}));
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), vms);
    EXPECT_TRUE(popup_->leaving);
    EXPECT_STREQ(popup_->chosen_id.c_str(), "save");

    // The answer goes out when the popup leaves.
    Log().clear();
    manager().PopScreen(popup_.get(), false);
    EXPECT_EQ(Log(), (Lines{"message:answer=save"}));
}

TEST_F(PopupMessageTest, AClickOnANonButtonDoesNothingButIsHandled) {
    static char user[] = "user";
    PopupMessageRequest request;
    request.callback = RequestCallback;
    request.user_pointer = user;
    manager().ShowPopupMessage(request);
    EXPECT_TRUE(popup_->OnClick(popup_->GetComp("Text")));
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(popup_->leaving);
}

TEST_F(PopupMessageTest, BackSendsTheKeyWithAnEmptyValueAndRunsNoCallback) {
    static char user[] = "user";
    PopupMessageRequest request;
    request.message_key = "answer";
    request.target_screen = target_.get();
    request.click_script = "function OnClick(id) { PopupTestLog(\"script:\" + id); }";
    request.callback = RequestCallback;
    request.user_pointer = user;
    PopupMessageButton button;
    button.id = "save";
    button.callback = ButtonCallback;
    request.buttons.Add(button);
    manager().ShowPopupMessage(request);
    // A chosen id from an earlier showing does not leak into this answer.
    popup_->chosen_id = "stale";

    popup_->OnBackAction();
    EXPECT_TRUE(popup_->leaving);
    EXPECT_TRUE(Log().empty());
    manager().PopScreen(popup_.get(), false);
    EXPECT_EQ(Log(), (Lines{"message:answer="}));
}

TEST_F(PopupMessageTest, ALanguageChangeWhileUpKeepsTheTextsAndLocalisesTheLabelsAgain) {
    manager().ShowPopup("Title", "Body", "Save,Exit", nullptr, nullptr);
    ASSERT_TRUE(popup_->entered);
    // A label from the previous language: the change localises the item again.
    popup_->request.buttons[0].label = "Speichern";

    manager().RefreshScreenLocalizations(popup_.get());
    EXPECT_EQ(CompText("Title"), "Title");
    EXPECT_EQ(CompText("Text"), "Body");
    EXPECT_STREQ(Button(0)->text.c_str(), "Save");
    EXPECT_STREQ(Button(1)->text.c_str(), "Exit");
    EXPECT_STREQ(Button(0)->user_string.c_str(), "Save");
    EXPECT_FALSE(Button(2)->IsVisible());

    // A label the asker gave finished (no source) is kept as it is.
    popup_->request.buttons[1].label_source = "";
    popup_->request.buttons[1].label = "Given";
    manager().RefreshScreenLocalizations(popup_.get());
    EXPECT_STREQ(Button(1)->text.c_str(), "Given");
}

}  // namespace popup_message_test
