// The scripting-API help in-process on a real screen manager over the project's UI file: the
// entries in registration order, functions first, collected anew on every entry; the filter that
// lowers both sides and drops spaces; the descriptions; the answers (a name, null or none).
#include "framework/editor/screen_code_help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_events.h"

namespace screen_code_help_test {

using Names = std::vector<std::string>;

SQInteger Native(HSQUIRRELVM) { return 0; }

class Receiver : public Screen {
public:
    Receiver() { SetName("CodeHelpTestReceiver"); }
    void OnScreenMessage(const char* key, const char* value) override {
        answers.push_back(std::string(key ? key : "") + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> answers;
};

class ScreenCodeHelpTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        help_ = std::make_unique<ScreenCodeHelp>();
        ASSERT_TRUE(Screen::Preload(help_.get()));
        ASSERT_FALSE(help_->disabled);
        ASSERT_NE(List(), nullptr) << "the UI file loads";
        SquirrelManager& scripts = SquirrelManager::Instance();
        // The program's own registrations come first; the test's follow in this order.
        scripts.AddFunction("Stage_GetKeyValueStore", Native, "KeyValueStore", "stage", "The stage's store.");
        scripts.AddFunction("Zeta_Last", Native, "void", "", "Registered second.");
        scripts.AddFunction("stage_get_lower", Native, "int", "a", "Lower case.");
        scripts.AddConstant("STAGE_GET_LIMIT", 42, "A constant.");
        scripts.AddConstant("ALPHA_FIRST", -3, "Registered second.");
        manager().PushScreen(&receiver_);
    }
    void TearDown() override {
        PopScreens();
        help_.reset();
        CloseEditor();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/CodeHelp.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/CodeHelp.xml");
    }
    UICompListbox* List() const { return help_->GetComp<UICompListbox>("Values"); }
    // The names the list shows of the test's entries, in order; each line's id is its entry.
    Names Lines() const {
        const Names ours = {"Stage_GetKeyValueStore", "Zeta_Last", "stage_get_lower", "STAGE_GET_LIMIT",
                            "ALPHA_FIRST", "Later_Added"};
        Names lines;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const std::string text = List()->GetLine(i)->text.c_str();
            const int index = atoi(List()->GetLine(i)->id.c_str());
            EXPECT_STREQ(help_->names[index].c_str(), text.c_str());
            if (std::find(ours.begin(), ours.end(), text) != ours.end()) lines.push_back(text);
        }
        return lines;
    }
    void TypeFilter(const char* text) {
        help_->GetComp<UICompEditbox>("Filter")->SetText("%s", text);
        help_->OnUpdate(0.016f);
    }
    void Click(const char* name) { help_->OnClick(help_->GetComp(name)); }
    bool Open() const { return manager().IsScreenInStack(help_.get()) && !help_->leaving; }
    void Select(const char* name) {
        for (int i = 0; i < List()->GetLineCount(); i++) {
            if (strcmp(List()->GetLine(i)->text.c_str(), name) == 0) List()->SetSelectedIndex(i);
        }
    }
    void Reopen(const char* filter) {
        PopScreens();
        manager().PushScreen(&receiver_);
        ScreenCodeHelp::Show(filter, 100.0f, 100.0f, nullptr, "Chosen");
        ASSERT_TRUE(Open());
    }
    std::string Description() const { return manager().GetCompText(help_->GetComp("ValueDescription"), "").c_str(); }

    std::unique_ptr<ScreenCodeHelp> help_;
    Receiver receiver_;
};

TEST_F(ScreenCodeHelpTest, FunctionsThenConstantsInRegistrationOrderCollectedOnEveryEntry) {
    ScreenCodeHelp::Show(nullptr, 100.0f, 100.0f, nullptr, "Chosen");
    ASSERT_TRUE(Open());
    EXPECT_EQ(help_->receiver, &receiver_) << "a null receiver is the caller on top";
    EXPECT_EQ(Lines(),
              (Names{"Stage_GetKeyValueStore", "Zeta_Last", "stage_get_lower", "STAGE_GET_LIMIT", "ALPHA_FIRST"}));
    const SquirrelManager& scripts = SquirrelManager::Instance();
    EXPECT_EQ(help_->names.Count(), scripts.GetFunctionCount() + scripts.GetConstantCount());
    EXPECT_EQ(List()->GetSelectedIndex(), -1);

    SquirrelManager::Instance().AddFunction("Later_Added", Native, "void", "", "After the first entry.");
    EXPECT_EQ(Lines().size(), 5u) << "the list is made on entry";
    Reopen("");
    EXPECT_EQ(Lines(), (Names{"Stage_GetKeyValueStore", "Zeta_Last", "stage_get_lower", "Later_Added",
                              "STAGE_GET_LIMIT", "ALPHA_FIRST"}));
}

TEST_F(ScreenCodeHelpTest, TheFilterLowersBothSidesAndDropsSpaces) {
    struct Case {
        const char* typed;
        const char* shown;
        Names lines;
    };
    const Case cases[] = {
        {"stage_get", "stage_get", {"Stage_GetKeyValueStore", "stage_get_lower", "STAGE_GET_LIMIT"}},
        {"STAGE_Get", "STAGE_Get", {"Stage_GetKeyValueStore", "stage_get_lower", "STAGE_GET_LIMIT"}},
        {" stage get ", "stageget", {}},
        {"zeta _ last", "zeta_last", {"Zeta_Last"}},
        {"", "", {"Stage_GetKeyValueStore", "Zeta_Last", "stage_get_lower", "STAGE_GET_LIMIT", "ALPHA_FIRST"}},
    };
    ScreenCodeHelp::Show("", 100.0f, 100.0f, &receiver_, "Chosen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeFilter(c.typed);
        EXPECT_STREQ(help_->GetComp<UICompEditbox>("Filter")->text.c_str(), c.shown);
        EXPECT_EQ(Lines(), c.lines);
    }
    // The opener's filter is applied at once.
    Reopen("limit");
    EXPECT_EQ(Lines(), (Names{"STAGE_GET_LIMIT"}));
}

TEST_F(ScreenCodeHelpTest, TheSelectedEntryShowsItsSignatureOrValueAndDescription) {
    ScreenCodeHelp::Show("", 100.0f, 100.0f, &receiver_, "Chosen");
    help_->fully_shown = true;
    struct Case {
        const char* name;
        std::string description;
    };
    const Case cases[] = {
        {"Stage_GetKeyValueStore", "|#11ff11|KeyValueStore Stage_GetKeyValueStore(stage)|#ffffff|\nThe stage's store."},
        {"ALPHA_FIRST", "|#11ff11|ALPHA_FIRST = -3|#ffffff|\nRegistered second."},
        {"STAGE_GET_LIMIT", "|#11ff11|STAGE_GET_LIMIT = 42|#ffffff|\nA constant."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        help_->OnUpdate(0.016f);
        EXPECT_EQ(Description(), c.description);
    }
    // A rebuild leaves no line selected; the description stays until another is chosen.
    TypeFilter("zeta");
    EXPECT_EQ(List()->GetSelectedIndex(), -1);
    EXPECT_EQ(Description(), cases[2].description);
}

TEST_F(ScreenCodeHelpTest, TheAnswersAreTheChosenNameNullOrNothing) {
    struct Case {
        const char* what;
        const char* select;  // null: no line selected
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"Select", "Zeta_Last", {"Chosen=Zeta_Last"}},
        {"Select", nullptr, {}},
        {"double click", "ALPHA_FIRST", {"Chosen=ALPHA_FIRST"}},
        {"Enter", "stage_get_lower", {"Chosen=stage_get_lower"}},
        // The screen manager hands a null value on as an empty text.
        {"SelectNone", "Zeta_Last", {"Chosen="}},
        {"Cancel", "Zeta_Last", {}},
        {"fader", "Zeta_Last", {}},
        {"Escape", "Zeta_Last", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + (c.select ? c.select : "(none)"));
        receiver_.answers.clear();
        Reopen("");
        EXPECT_TRUE(help_->GetComp("SelectNone")->IsVisible());
        if (c.select) Select(c.select);
        const std::string what = c.what;
        if (what == "double click") {
            EXPECT_TRUE(help_->OnDoubleClick(List()));
        } else if (what == "Enter" || what == "Escape") {
            const dr_event_t key = test_support::KeyEvent(DR_EVENT_KEY_DOWN, what == "Enter" ? 13 : 27);
            help_->OnEvent(&key);
        } else {
            Click(c.what);
        }
        EXPECT_FALSE(Open()) << "every answer closes the list";
        EXPECT_EQ(receiver_.answers, c.answers);
    }
    // Any other key moves the list's cursor, with the keyboard on the filter.
    Reopen("");
    const dr_event_t down = test_support::KeyEvent(DR_EVENT_KEY_DOWN, 40);
    help_->OnEvent(&down);
    EXPECT_TRUE(Open());
    EXPECT_EQ(manager().pointers[0].focus, help_->GetComp("Filter"));
    EXPECT_GE(List()->GetSelectedIndex(), 0);
}

}  // namespace screen_code_help_test
