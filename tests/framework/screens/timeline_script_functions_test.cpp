// The timeline's script functions, run from the main VM: choosing the active timeline and
// starting events by id, with arguments of the wrong type.
#include <gtest/gtest.h>

#include <string>

#include "framework/screens/timeline.h"
#include "framework/script/squirrel_manager.h"
#include "framework/script/timeline_script_functions.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace timeline_script_functions_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

class TimelineScriptFunctionsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(PROLOG "<root/>\n");
        ui_test::UIServices::Files()["first.xml"] =
            PROLOG "<root><array id=\"timeline\"><node id=\"A\" type=\"MENU\" screens=\"Nowhere\" /></array></root>";
        ui_test::UIServices::Files()["second.xml"] =
            PROLOG "<root><array id=\"timeline\"><node id=\"B\" type=\"MENU\" screens=\"Nowhere\" /></array></root>";
        RegisterTimelineScriptFunctions();
        ASSERT_TRUE(Timeline::SetActiveTimeline("first.xml"));
        test_support::ClearMessages();
    }
    void TearDown() override {
        Timeline::Unload();
        services_.Stop();
    }

    bool Run(const char* statement) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        return scripts.ExecString(scripts.GetMainVM(), statement);
    }

    static bool HasPopup(const std::string& text) {
        for (const test_support::RecordedMessage& message : test_support::Messages(test_support::MessageKind::kPopup)) {
            if (message.text == text) return true;
        }
        return false;
    }

    ui_test::UIServices services_;
};

TEST_F(TimelineScriptFunctionsTest, ActiveTimelineAndEventStarts) {
    ASSERT_TRUE(Run("Timeline_SetActiveTimeline(5);"));
    EXPECT_EQ(std::string(Timeline::GetActiveTimelineName()), "first.xml");
    ASSERT_TRUE(Run("Timeline_SetActiveTimeline(\"second.xml\");"));
    EXPECT_EQ(std::string(Timeline::GetActiveTimelineName()), "second.xml");

    ASSERT_TRUE(Run("Timeline_StartEvent(\"A\");"));
    EXPECT_TRUE(HasPopup("Timeline::StartEvent error: timeline event with id 'A' doesn't exist."));
    // A start without an id starts the first event, which names no screen that exists here.
    ASSERT_TRUE(Run("Timeline_StartEvent(null);"));
    EXPECT_TRUE(HasPopup("Timeline::StartEvent error: timeline event 'B' names no screen that exists."));
    for (const char* statement : {"Timeline_RestartEvent();", "Timeline_EndEvent();", "Timeline_ResumeSavedEvent();"}) {
        EXPECT_TRUE(Run(statement)) << statement;
    }
}

}  // namespace timeline_script_functions_test
