// The key-value picker in process on the project's UI file over a caller screen: the keys in
// store order shown as typed, each way of answering or closing with what reaches the caller,
// the first value of a repeated name, and the test-facing choice through the open picker.
#include "framework/editor/screen_key_value_picker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_key_value_picker_test {

using Lines = std::vector<std::string>;

using editor_test::Development;
using editor_test::ReadProjectFile;

class Caller : public Screen {
public:
    Caller() { SetName("Caller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        replies.push_back(std::string(key) + "=" + (value ? value : "(null)"));
    }
    Lines replies;
};

class ScreenKeyValuePickerTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        ui_test::UIServices::Files()["editor/ui/KeyValuePicker.xml"] =
            ReadProjectFile("res/editor/ui/KeyValuePicker.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        picker_ = std::make_unique<ScreenKeyValuePicker>();
        caller_ = std::make_unique<Caller>();
        ASSERT_TRUE(Screen::Preload(picker_.get()));
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        ASSERT_NE(picker_->list, nullptr) << "the UI file loads";
        manager().PushScreen(caller_.get());
        store_.SetKeyValueString("weapon", "SWORD");
        store_.SetKeyValueInteger("count", 3);
        store_.SetKeyValueString("100%_%s", "odd");
        store_.SetKeyValueColor("tint", 1.0f, 0.5f, 0.0f, 1.0f);
    }
    void TearDown() override {
        ScreenKeyValuePicker::Close();
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        services_.Stop();
        picker_.reset();
        caller_.reset();
        store_.Clear();
    }
    static ScreenManager& manager() { return ScreenManager::Instance(); }

    void Open(const KeyValueStore* store) {
        ScreenKeyValuePicker::Show("Select Value For item_type", caller_.get(), "SelectedValue", store);
        ASSERT_EQ(manager().GetScreenFromTop(0), picker_.get());
        Frames(4);
    }
    void Frames(int count) {
        for (int i = 0; i < count; i++) manager().UpdateScreens(0.1f);
    }
    Lines Lines_() const {
        Lines lines;
        for (int i = 0; i < picker_->list->GetLineCount(); i++) {
            const UICompListbox::Line* line = picker_->list->GetLine(i);
            lines.push_back(std::string(line->id.c_str()) + "|" + line->text.c_str());
        }
        return lines;
    }
    void Click(const char* name) { picker_->OnClick(picker_->GetComp(name)); }
    bool Stacked() const { return manager().IsScreenInStack(picker_.get()) && !picker_->leaving; }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenKeyValuePicker> picker_;
    std::unique_ptr<Caller> caller_;
    KeyValueStore store_;
};

TEST_F(ScreenKeyValuePickerTest, TheKeysAreListedInStoreOrderAsTyped) {
    ASSERT_NO_FATAL_FAILURE(Open(&store_));
    EXPECT_EQ(Lines_(), (Lines{"weapon|weapon", "count|count", "100%_%s|100%_%s", "tint|tint"}));
    EXPECT_STREQ(manager().GetCompText(picker_->GetComp("Title"), "").c_str(), "Select Value For item_type");
    ScreenKeyValuePicker::Close();
    KeyValueStore empty;
    ASSERT_NO_FATAL_FAILURE(Open(&empty));
    EXPECT_TRUE(Lines_().empty());
    Click("Select");
    EXPECT_TRUE(caller_->replies.empty()) << "an empty store answers nothing";
    EXPECT_FALSE(Stacked());
}

TEST_F(ScreenKeyValuePickerTest, EachWayOfLeavingAnswersAsTheUserMeant) {
    enum Action { kSelect, kDoubleClick, kCancel, kBackdrop, kEscape };
    struct Case {
        Action action;
        int line;
        Lines replies;
        bool stays;
    };
    const Case cases[] = {
        {kSelect, 0, {"SelectedValue=SWORD"}, false},
        {kSelect, 3, {"SelectedValue=" + std::string(store_.FindKeyValue("tint")->ToString().c_str())}, false},
        {kSelect, 2, {"SelectedValue=odd"}, false},
        {kSelect, -1, {}, false},
        {kDoubleClick, 1, {"SelectedValue=3"}, false},
        {kDoubleClick, -1, {}, true},
        {kCancel, 0, {}, false},
        {kBackdrop, 0, {}, false},
        {kEscape, 0, {}, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.action)) + " line " + std::to_string(c.line);
        caller_->replies.clear();
        ASSERT_NO_FATAL_FAILURE(Open(&store_));
        picker_->list->SetSelectedIndex(c.line);
        switch (c.action) {
            case kSelect:
                Click("Select");
                break;
            case kDoubleClick:
                EXPECT_EQ(picker_->OnDoubleClick(picker_->list), !c.stays) << label;
                break;
            case kCancel:
                Click("Cancel");
                break;
            case kBackdrop:
                Click("fader");
                break;
            case kEscape: {
                dr_event_t event = {};
                event.key.type = DR_EVENT_KEY_DOWN;
                event.key.key = 27;
                manager().DeliverEventToScreen(&event, picker_.get());
                break;
            }
        }
        EXPECT_EQ(caller_->replies, c.replies) << label;
        EXPECT_EQ(Stacked(), c.stays) << label;
        Frames(4);
        ScreenKeyValuePicker::Close();
    }
}

TEST_F(ScreenKeyValuePickerTest, ARepeatedNameAnswersWithItsFirstValue) {
    KeyValueStore twice;
    twice.AddKeyValue(new KeyValueString("dup", "first"));
    twice.AddKeyValue(new KeyValueString("dup", "second"));
    ASSERT_NO_FATAL_FAILURE(Open(&twice));
    ASSERT_EQ(Lines_(), (Lines{"dup|dup", "dup|dup"}));
    picker_->list->SetSelectedIndex(1);
    Click("Select");
    EXPECT_EQ(caller_->replies, (Lines{"SelectedValue=first"}));
}

TEST_F(ScreenKeyValuePickerTest, ChooseActsAsTheUserThroughTheOpenPicker) {
    // No receiver: the screen on top while the opener runs.
    ScreenKeyValuePicker::Show("t", nullptr, "SelectedValue", &store_);
    const ScreenKeyValuePickerRequest& request = ScreenKeyValuePicker::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_EQ(request.receiver, caller_.get());
    EXPECT_FALSE(ScreenKeyValuePicker::Choose("missing"));
    EXPECT_FALSE(request.shown);
    EXPECT_FALSE(picker_->active);
    ScreenKeyValuePicker::Show("t", nullptr, "SelectedValue", &store_);
    EXPECT_TRUE(ScreenKeyValuePicker::Choose("count"));
    EXPECT_EQ(caller_->replies, (Lines{"SelectedValue=3"}));
    EXPECT_FALSE(picker_->active) << "the picker is gone at once";
    EXPECT_FALSE(ScreenKeyValuePicker::Choose("count")) << "nothing is asked any more";
}

}  // namespace screen_key_value_picker_test
