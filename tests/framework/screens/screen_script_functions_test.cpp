// The screen-level UI natives added beside the stack functions: popups from scripts and the
// localisation natives, run in the main VM.
#include "framework/script/screen_script_functions.h"

#include <gtest/gtest.h>
#include <squirrel.h>

#include <string>

#include "framework/screens/popup_message.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace screen_script_functions_test {

class ScreenScriptFunctionsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root/>\n");
        test_support::ClearMessages();
    }
    void TearDown() override { services_.Stop(); }

    // The value of the expression as text ("null" for null).
    std::string Evaluate(const std::string& expression) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        HSQUIRRELVM vm = scripts.GetMainVM();
        if (!scripts.ExecString(
                vm, ("value <- " + expression + "; value = value == null ? \"null\" : \"\" + value;").c_str()))
            return "<error>";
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
};

TEST_F(ScreenScriptFunctionsTest, LocalisationNatives) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"LocalizeNumber(1234567)", "1,234,567"}, {"LocalizeNumber(-12)", "-12"},  {"LocalizeTime(61000)", "01:01"},
        {"LocalizeTime(3723000)", "01:02:03"},    {"LocalizeTime(\"x\")", "null"}, {"LocalizeText(5)", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
    // LOC_TEXT is LocalizeText under the collector's name.
    EXPECT_EQ(Evaluate("LOC_TEXT(\"Play\")"), Evaluate("LocalizeText(\"Play\")"));
}

TEST_F(ScreenScriptFunctionsTest, ShowPopupQueuesARequestUntilTheScreensArePreloaded) {
    ScreenPopupMessage popup;  // registered as "PopupMessage"
    ScreenManager& manager = ScreenManager::Instance();
    const int before = manager.popup_queue.Count();
    Evaluate("UI_ShowPopup(\"Title\", \"Text\", \"YES,NO\")");
    Evaluate("UI_ShowPopup(\"Other\", \"Text\", 5)");  // buttons not a string: the default
    ASSERT_EQ(manager.popup_queue.Count(), before + 2);
    const PopupMessageRequest* asked = manager.popup_queue[before];
    EXPECT_EQ(std::string(asked->title.c_str()), "Title");
    EXPECT_EQ(std::string(asked->text.c_str()), "Text");
    ASSERT_EQ(asked->buttons.Count(), 2);
    EXPECT_EQ(std::string(asked->buttons[1].id.c_str()), "NO");
    const PopupMessageRequest* defaulted = manager.popup_queue[before + 1];
    ASSERT_EQ(defaulted->buttons.Count(), 1);
    EXPECT_EQ(std::string(defaulted->buttons[0].id.c_str()), "OK");

    // A missing text is reported and nothing is queued.
    Evaluate("UI_ShowPopup(\"Third\")");
    EXPECT_EQ(manager.popup_queue.Count(), before + 2);
    EXPECT_FALSE(test_support::Messages(test_support::MessageKind::kPopup).empty());
}

}  // namespace screen_script_functions_test
