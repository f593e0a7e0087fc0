// The list natives of the UI script API on drop-down lists and list boxes loaded from a UI
// file, and on components of other kinds; the report of the old "name:property" form.
#include <gtest/gtest.h>
#include <squirrel.h>

#include <string>

#include "framework/screens/screen.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace ui_list_script_functions_test {

bool DeveloperMode() { return true; }

class ListScriptFunctionsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start(DeveloperMode);
        services_.StartScreenManager("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root/>\n");
        set_ = new UISet("ui/lists.xml");
        ASSERT_TRUE(set_->LoadFromMemory(
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\">"
            "<node name=\"drop\" type=\"DROPDOWNLIST\" /><node name=\"list\" type=\"LISTBOX\" />"
            "<node name=\"box\" type=\"RECTANGLE\" /></array></root>"));
    }
    void TearDown() override {
        delete set_;
        services_.Stop();
    }

    // The value of the expression in the set's VM as text ("null" for null).
    std::string Evaluate(const std::string& expression) {
        HSQUIRRELVM vm = set_->GetVM();
        const std::string statement = "value <- " + expression + "; value = value == null ? \"null\" : \"\" + value;";
        if (!SquirrelManager::Instance().ExecString(vm, statement.c_str())) return "<error>";
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, "value", -1);
        std::string text = "<missing>";
        const SQChar* value = nullptr;
        if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &value))) text = value;
        sq_settop(vm, top);
        return text;
    }

    ui_test::UIServices services_;
    UISet* set_ = nullptr;
};

TEST_F(ListScriptFunctionsTest, LinesAreAddedReadAndRemoved) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"UI_AddDropDownListLine(\"drop\", \"easy\", \"Easy\")", "null"},
        {"UI_AddDropDownListLine(\"drop\", \"hard\", \"Hard\")", "null"},
        {"UI_AddDropDownListLine(\"box\", \"x\", \"X\")", "null"},
        {"UI_GetDropDownListLineIdByIndex(\"drop\", 1)", "hard"},
        {"UI_GetDropDownListLineIdByIndex(\"drop\", 2)", "null"},
        {"UI_GetDropDownListLineIdByIndex(\"drop\", -1)", "null"},
        {"UI_IsDropDownListOpen(\"drop\")", "false"},
        {"UI_IsDropDownListOpen(\"box\")", "null"},
        {"UI_AddListboxLine(\"list\", \"first\")", "0"},
        {"UI_AddListboxLine(\"list\", \"100% sure\")", "1"},
        {"UI_AddListboxLine(\"box\", \"x\")", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
    UICompListbox* list = dynamic_cast<UICompListbox*>(set_->FindComponent("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLineCount(), 2);
    UICompDropDownList* drop = dynamic_cast<UICompDropDownList*>(set_->FindComponent("drop"));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(std::string(drop->GetLine(0)->text.c_str()), "Easy");

    Evaluate("UI_RemoveAllDropDownListLines(\"drop\")");
    Evaluate("UI_RemoveAllListboxLines(\"list\")");
    EXPECT_EQ(drop->GetLineCount(), 0);
    EXPECT_EQ(list->GetLineCount(), 0);
}

// In developer mode the old "name:property" form is reported; the name then finds nothing.
TEST_F(ListScriptFunctionsTest, OldNamePropertyFormIsReported) {
    test_support::ClearMessages();
    Evaluate("UI_SetProperty(\"box:alpha\", \"alpha\", 0.5)");
    Evaluate("UI_GetProperty(\"box:alpha\", \"alpha\")");
    int reports = 0;
    for (const test_support::RecordedMessage& message : test_support::Messages(test_support::MessageKind::kPopup)) {
        if (message.text.find("name:property notation is not supported anymore.") != std::string::npos) reports++;
    }
    EXPECT_EQ(reports, 2);
    EXPECT_FLOAT_EQ(set_->FindComponent("box")->alpha, 1.0f);
}

}  // namespace ui_list_script_functions_test
