// The token selector in-process on a real screen manager over the project's UI file and
// templates: the temporary check boxes it makes per token (ticked for the chosen ones, made
// again on every opening), the answer in the order the tokens were ticked, the filter and the
// shown-only "SelectAll" and "SelectNone", the answer as a message or to a callback, the ways
// that do not answer, the keys, and a missing template that leaves no boxes but still answers.
#include "framework/editor/screen_editor_token_selector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"

namespace screen_editor_token_selector_test {

using Names = std::vector<std::string>;

const Names kTokens = {"Damage_Fire", "poison", "DAMAGE_ice", "blunt", "fire_damage"};

class Caller : public Screen {
public:
    Caller() { SetName("TokenCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> messages;
};

struct CallbackRecord {
    std::vector<std::string> answers;
};
void RecordAnswer(const char* chosen, void* data) {
    static_cast<CallbackRecord*>(data)->answers.push_back(chosen ? chosen : "(null)");
}

Array<String> Texts(const Names& names) {
    Array<String> texts;
    for (const std::string& name : names) texts.Add(String(name.c_str()));
    return texts;
}

class TokenSelectorTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.developer_mode = true;
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        ScreenEditorTokenSelector::Close();
        caller_ = std::make_unique<Caller>();
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        selector_ = std::make_unique<ScreenEditorTokenSelector>();
        ASSERT_TRUE(Screen::Preload(selector_.get()));
        ASSERT_FALSE(selector_->disabled);
        ASSERT_NE(selector_->ui_set, nullptr) << "the UI file loads";
        manager().PushScreen(caller_.get());
    }
    void TearDown() override {
        PopScreens();
        ScreenEditorTokenSelector::Close();
        selector_.reset();
        caller_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/EditorTokenSelector.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/EditorTokenSelector.xml");
    }

    void Open(const Names& chosen = {}) {
        ScreenEditorTokenSelector::Show("Pick Tokens", nullptr, "Tokens", Texts(kTokens), Texts(chosen));
        ASSERT_EQ(manager().GetScreenFromTop(0), selector_.get());
        // Entering gives the filter the focus, as the stack does on its next update.
        selector_->OnEnter();
    }
    UICompCheckbox* Box(const std::string& token) const {
        return selector_->GetComp<UICompCheckbox>(("Token_" + token).c_str());
    }
    // The tokens whose boxes are ticked, and those shown, in list order.
    Names Ticked() const {
        Names ticked;
        for (const std::string& token : kTokens) {
            if (Box(token) && Box(token)->state != 0) ticked.push_back(token);
        }
        return ticked;
    }
    Names Shown() const {
        Names shown;
        for (const std::string& token : kTokens) {
            if (Box(token) && Box(token)->visible) shown.push_back(token);
        }
        return shown;
    }
    // A click on a token's box as the screen manager gives it: the box flips, then the screen.
    void Tick(const std::string& token) {
        UICompCheckbox* box = Box(token);
        ASSERT_NE(box, nullptr) << token;
        box->state = box->state ? 0 : 1;
        selector_->OnClick(box);
    }
    bool Click(const char* name) {
        UIComp* comp = selector_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp && selector_->OnClick(comp);
    }
    void TypeFilter(const char* text) {
        UICompEditbox* box = selector_->GetComp<UICompEditbox>("Filter");
        ASSERT_NE(box, nullptr);
        box->SetText("%s", text);
        selector_->OnUpdate(0.0f);
    }
    void Key(int key) {
        const dr_event_t event = test_support::PressKey({}, key);
        EXPECT_TRUE(selector_->OnEvent(&event));
        test_support::ReleaseKey({}, key);
    }
    bool Leaves() {
        for (int i = 0; i < 200 && manager().IsScreenInStack(selector_.get()); i++) manager().UpdateScreens(0.1f);
        return !manager().IsScreenInStack(selector_.get());
    }
    int TemporaryCount() const {
        int count = 0;
        for (int i = 0; i < selector_->ui_set->GetComponentCount(); i++) {
            if (!selector_->ui_set->GetComponent(i)->save_to_ui_xml) count++;
        }
        return count;
    }

    std::unique_ptr<Caller> caller_;
    std::unique_ptr<ScreenEditorTokenSelector> selector_;
};

TEST_F(TokenSelectorTest, EveryTokenGetsATemporaryCheckboxTickedWhenChosenAndMadeAgainOnEveryOpening) {
    Open({"poison", "fire_damage"});
    UIComp* aligner = selector_->GetComp("aligner_values");
    ASSERT_NE(aligner, nullptr);
    EXPECT_STREQ(manager().GetCompText(selector_->GetComp("Title"), "").c_str(), "Pick Tokens");
    for (const std::string& token : kTokens) {
        UICompCheckbox* box = Box(token);
        ASSERT_NE(box, nullptr) << token;
        EXPECT_EQ(box->parent, aligner) << token;
        EXPECT_FALSE(box->save_to_ui_xml) << token;
        EXPECT_FALSE(box->localize) << token;
        EXPECT_TRUE(box->toggle_value_on_click) << token;
        EXPECT_EQ(box->align, UI_ALIGN_VCENTER) << token;
        EXPECT_STREQ(box->text.c_str(), token.c_str()) << token;
    }
    EXPECT_EQ(selector_->first_token_box, Box("Damage_Fire"));
    EXPECT_EQ(Ticked(), (Names{"poison", "fire_damage"}));
    EXPECT_EQ(TemporaryCount(), 5);
    EXPECT_EQ(manager().pointers[0].focus, selector_->GetComp("Filter")) << "the filter has the focus, no box";
    EXPECT_EQ(manager().designer_selected, nullptr);

    // A second opening with other tokens makes only its own boxes.
    Click("Cancel");
    ASSERT_TRUE(Leaves());
    ScreenEditorTokenSelector::Show("Again", caller_.get(), "Again", Texts({"one", "two"}), Texts({"two"}));
    EXPECT_EQ(TemporaryCount(), 2);
    EXPECT_EQ(Box("poison"), nullptr);
    ASSERT_NE(selector_->GetComp<UICompCheckbox>("Token_two"), nullptr);
    EXPECT_NE(selector_->GetComp<UICompCheckbox>("Token_two")->state, 0);
    EXPECT_EQ(selector_->GetComp<UICompCheckbox>("Token_one")->state, 0);
}

TEST_F(TokenSelectorTest, TheAnswerListsTheTokensInTheOrderTheyWereTicked) {
    const struct {
        Names chosen;
        Names ticks;
        const char* answer;
    } cases[] = {
        {{}, {}, "Tokens="},
        {{}, {"blunt", "poison", "Damage_Fire"}, "Tokens=blunt,poison,Damage_Fire"},
        {{"fire_damage", "poison"}, {"blunt"}, "Tokens=fire_damage,poison,blunt"},
        {{"fire_damage", "poison"},
         {"fire_damage", "DAMAGE_ice", "fire_damage"},
         "Tokens=poison,DAMAGE_ice,fire_damage"},
        {{"gone", "poison"}, {}, "Tokens=gone,poison"},
    };
    for (const auto& c : cases) {
        Open(c.chosen);
        for (const std::string& token : c.ticks) Tick(token);
        EXPECT_TRUE(Click("Select"));
        EXPECT_EQ(caller_->messages, Names{c.answer}) << c.answer;
        EXPECT_TRUE(Leaves()) << c.answer;
        EXPECT_FALSE(ScreenEditorTokenSelector::GetRequest().shown);
        caller_->messages.clear();
    }
}

TEST_F(TokenSelectorTest, SelectAllAndSelectNoneWorkOnTheShownTokensOnly) {
    Open({"blunt", "gone"});
    TypeFilter("d am");
    EXPECT_STREQ(manager().GetCompText(selector_->GetComp("Filter"), "").c_str(), "dam");
    EXPECT_EQ(Shown(), (Names{"Damage_Fire", "DAMAGE_ice", "fire_damage"})) << "any case";

    EXPECT_TRUE(Click("SelectAll"));
    EXPECT_EQ(Ticked(), (Names{"Damage_Fire", "DAMAGE_ice", "blunt", "fire_damage"})) << "the hidden tick stays";
    EXPECT_STREQ(selector_->GetSelectionText().c_str(), "Damage_Fire,DAMAGE_ice,blunt,fire_damage")
        << "list order, and a chosen token without a box is dropped";

    Tick("DAMAGE_ice");
    TypeFilter("FIRE");
    EXPECT_EQ(Shown(), (Names{"Damage_Fire", "fire_damage"}));
    EXPECT_TRUE(Click("SelectNone"));
    EXPECT_EQ(Ticked(), (Names{"blunt"}));
    EXPECT_STREQ(selector_->GetSelectionText().c_str(), "blunt");
    EXPECT_FALSE(selector_->leaving) << "the selector stays";
    EXPECT_TRUE(caller_->messages.empty());

    TypeFilter("");
    EXPECT_EQ(Shown(), kTokens);
    EXPECT_TRUE(Click("fader"));
    EXPECT_EQ(caller_->messages, Names{"Tokens=blunt"}) << "the backdrop accepts";
}

TEST_F(TokenSelectorTest, TheAnswerGoesToTheCallbackWithItsContextAndNoScreen) {
    CallbackRecord record;
    ScreenEditorTokenSelector::ShowWithCallback("With Callback", Texts(kTokens), Texts({"poison"}), RecordAnswer,
                                                &record);
    ASSERT_EQ(manager().GetScreenFromTop(0), selector_.get());
    const ScreenEditorTokenSelectorRequest& request = ScreenEditorTokenSelector::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_EQ(request.receiver, nullptr);
    EXPECT_EQ(request.callback, &RecordAnswer);
    EXPECT_EQ(request.callback_data, &record);
    Tick("blunt");
    Key(13);  // Enter does nothing here
    EXPECT_FALSE(selector_->leaving);
    EXPECT_TRUE(Click("Select"));
    EXPECT_EQ(record.answers, Names{"poison,blunt"});
    EXPECT_TRUE(caller_->messages.empty());
    EXPECT_TRUE(Leaves());

    // An opening by message forgets the callback.
    Open();
    EXPECT_TRUE(Click("Select"));
    EXPECT_EQ(record.answers.size(), 1u);
    EXPECT_EQ(caller_->messages, Names{"Tokens="});
}

TEST_F(TokenSelectorTest, EscapeAndCancelCloseWithoutAnAnswerAndKeysMoveTheFocus) {
    for (const char* how : {"escape", "Cancel"}) {
        Open({"poison"});
        Tick("blunt");
        if (std::string(how) == "escape") {
            Key(27);
        } else {
            EXPECT_TRUE(Click(how));
        }
        EXPECT_TRUE(Leaves()) << how;
        EXPECT_TRUE(caller_->messages.empty()) << how;
    }
    Open();
    Key(40);  // arrow down
    EXPECT_EQ(manager().pointers[0].focus, Box("Damage_Fire"));
    Key('A');
    EXPECT_EQ(manager().pointers[0].focus, selector_->GetComp("Filter"));
    const dr_event_t up = test_support::KeyEvent(DR_EVENT_KEY_UP, 27);
    EXPECT_TRUE(selector_->OnEvent(&up));
    EXPECT_FALSE(selector_->leaving);
}

TEST_F(TokenSelectorTest, ASecondOpeningWhileItIsUpLeavesTheFirstCallersTokens) {
    Open({"poison"});
    CallbackRecord record;
    ScreenEditorTokenSelector::ShowWithCallback("Other", Texts({"x"}), Texts({"x"}), RecordAnswer, &record);
    ScreenEditorTokenSelector::Show("Other", caller_.get(), "Other", Texts({"y"}), Texts({}));
    EXPECT_NE(Box("poison"), nullptr);
    EXPECT_EQ(selector_->GetComp("Token_x"), nullptr);
    EXPECT_STREQ(ScreenEditorTokenSelector::GetRequest().reply_key.c_str(), "Tokens");
    EXPECT_TRUE(Click("Select"));
    EXPECT_EQ(caller_->messages, Names{"Tokens=poison"});
    EXPECT_TRUE(record.answers.empty());
}

TEST_F(TokenSelectorTest, WithoutTheCheckboxTemplateThereAreNoBoxesButSelectStillAnswers) {
    UIComp* checkbox_template = manager().GetTemplate("EditorCheckbox");
    ASSERT_NE(checkbox_template, nullptr) << "the project's templates have the check box";
    checkbox_template->name = "EditorCheckboxAway";
    checkbox_template->UpdateNameHash();
    Open({"poison", "gone"});
    EXPECT_EQ(TemporaryCount(), 0);
    EXPECT_EQ(selector_->first_token_box, nullptr);
    Key(40);
    EXPECT_TRUE(Click("SelectNone"));
    EXPECT_TRUE(Click("Select"));
    EXPECT_EQ(caller_->messages, Names{"Tokens=gone"}) << "the shown tokens unticked, the box-less one kept";
    checkbox_template->name = "EditorCheckbox";
    checkbox_template->UpdateNameHash();
}

// The stand-in's requests still work where no selector screen exists.
TEST(TokenSelectorRequest, IsKeptWithoutTheScreen) {
    Array<String> tokens;
    tokens.Add(String("a"));
    ScreenEditorTokenSelector::Show("Title", nullptr, "Key", tokens, Array<String>());
    const ScreenEditorTokenSelectorRequest& request = ScreenEditorTokenSelector::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Title");
    EXPECT_STREQ(request.reply_key.c_str(), "Key");
    ASSERT_EQ(request.tokens.Count(), 1);
    EXPECT_EQ(request.preselected.Count(), 0);
    ScreenEditorTokenSelector::Close();
    EXPECT_FALSE(ScreenEditorTokenSelector::GetRequest().shown);
    EXPECT_EQ(ScreenEditorTokenSelector::GetRequest().tokens.Count(), 0);
}

}  // namespace screen_editor_token_selector_test
