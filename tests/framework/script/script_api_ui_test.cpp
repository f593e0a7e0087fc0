// Tests of the UI script API: the animation key over the UI clock, the localisation
// markers and the natives' registration.
#include "framework/script/script_api_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

namespace {

test_support::TestEngine* g_engine = nullptr;  // the suite's services

// The real services; one SquirrelManager with the UI API for the suite, as the screen
// manager's start-up leaves it. Each test runs in its own process under CTest.
class ScriptEnvironment : public testing::Test {
protected:
    static void SetUpTestSuite() {
        DRI_InitThreading();
        g_engine = new test_support::TestEngine;
        g_engine->Fill(DRI_FillServicesTable);
        DRI_LogState.enabled = 1;
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        RegisterUIScriptAPI();
    }
    static void TearDownTestSuite() {
        SetScriptUITimeSource(nullptr);
        SquirrelManager::Instance().Shutdown();
        DRI_LogState.enabled = 0;
        delete g_engine;
        g_engine = nullptr;
    }
};

int64_t g_ui_time = 0;
int64_t FakeUITime() { return g_ui_time; }

class ScriptUITest : public ScriptEnvironment {
protected:
    void SetUp() override {
        vm = SquirrelManager::Instance().CreateVM("ScriptUITest");
        ASSERT_NE(nullptr, vm);
        mark = DRI_LogState.message_counter;
        g_ui_time = 0;
        SetScriptUITimeSource(FakeUITime);
    }
    void TearDown() override {
        SetScriptUITimeSource(nullptr);
        SquirrelManager::Instance().DestroyVM(vm);
    }

    // Evaluates the expression and describes the value: "null", "integer 7", "float 0.5",
    // "string abc", "bool true"; "string <error>" when it threw.
    std::string Eval(const std::string& expression) { return script_test::Eval(vm, expression); }

    bool PopupsSinceMark() const { return !script_test::LoggedPopups(mark).empty(); }

    HSQUIRRELVM vm = nullptr;
    int32_t mark = 0;
};

TEST(AnimationKeyTest, RisesFromZeroTowardsOneOncePerCycle) {
    const struct {
        int64_t time;
        float cycle;
        float expected;
    } cases[] = {
        {0, 1.0f, 0.0f},
        {250, 1.0f, 0.25f},
        {999, 1.0f, 0.999f},
        {1000, 1.0f, 0.0f},
        {1500, 1.0f, 0.5f},
        {2250, 1.5f, 0.5f},
        {123456, 0.25f, 0.824f},  // 123456 mod 250 = 206
        {7, 0.001f, 0.0f},        // a one-millisecond cycle is always at its start
        {1, 0.0015f, 0.0f},       // 1 ms cycle (truncated); 1 mod 1 = 0
        {5000000000LL, 2.0f, 0.0f},
        {5000001000LL, 2.0f, 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.expected, GetAnimationKeyWithCycleLength(c.time, c.cycle), 1e-4)
            << c.time << " ms, cycle " << c.cycle;
    }
}

TEST(AnimationKeyTest, CyclesTooShortToMeasureGiveZero) {
    // A cycle under one millisecond would be a modulo by zero.
    const float cycles[] = {0.0009f, 0.0005f, 0.0f, -0.0f, -1.0f, -1000.0f, NAN, -INFINITY};
    for (float cycle : cycles) {
        EXPECT_EQ(0.0f, GetAnimationKeyWithCycleLength(1234, cycle)) << cycle;
    }
}

TEST(AnimationKeyTest, HugeCyclesStayFinite) {
    float key = GetAnimationKeyWithCycleLength(1000, INFINITY);
    EXPECT_TRUE(std::isfinite(key));
    EXPECT_NEAR(0.0f, GetAnimationKeyWithCycleLength(1000, 1e30f), 1e-6);
}

TEST_F(ScriptUITest, AnimationKeyFollowsTheInstalledUIClock) {
    const struct {
        int64_t time;
        const char* expression;
        const char* expected;
    } cases[] = {
        {2250, "UI_GetAnimationKeyWithCycleLength(1.5)", "float 0.5"},
        {2250, "UI_GetAnimationKeyWithCycleLength(1)", "float 0.25"},  // integers are read as floats
        {2250, "UI_GetAnimationKeyWithCycleLength(0)", "float 0"},
        {2250, "UI_GetAnimationKeyWithCycleLength(0.0001)", "float 0"},
        {2250, "UI_GetAnimationKeyWithCycleLength(\"1\")", "null"},
        {2250, "UI_GetAnimationKeyWithCycleLength()", "null"},
        {750, "UI_GetAnimationKeyWithCycleLength(1.0)", "float 0.75"},
    };
    for (const auto& c : cases) {
        g_ui_time = c.time;
        EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression << " at " << c.time;
    }
    EXPECT_FALSE(PopupsSinceMark());
}

TEST_F(ScriptUITest, WithoutAUIClockTheTimeIsZero) {
    SetScriptUITimeSource(nullptr);
    EXPECT_EQ(0, GetScriptUITime());
    EXPECT_EQ("float 0", Eval("UI_GetAnimationKeyWithCycleLength(1.0)"));
    g_ui_time = 300;
    SetScriptUITimeSource(FakeUITime);
    EXPECT_EQ(300, GetScriptUITime());
}

TEST_F(ScriptUITest, LocalisationMarkersDoNothingWhenRun) {
    const char* calls[] = {"LOC_COMMENT(\"for the translators\")", "LOC_COMMENT()", "LOC_COMMENT(5)",
                           "LOC_NEW_LINE()", "LOC_NEW_LINE(1, 2)"};
    for (const char* call : calls) EXPECT_EQ("null", Eval(call)) << call;
    EXPECT_FALSE(PopupsSinceMark());
}

TEST_F(ScriptUITest, NativesAreRegisteredInTheirOrderWithTheirTexts) {
    const struct {
        const char* name;
        const char* return_type;
        const char* parameters;
    } cases[] = {
        {"UI_GetAnimationKeyWithCycleLength", "float", "float cycle_length"},
        {"LOC_COMMENT", "void", "string comment_text"},
        {"LOC_NEW_LINE", "void", ""},
    };
    SquirrelManager& manager = SquirrelManager::Instance();
    int previous_index = -1;
    for (const auto& c : cases) {
        const ScriptFunctionRecord* record = manager.FindFunction(c.name);
        ASSERT_NE(nullptr, record) << c.name;
        EXPECT_STREQ(c.return_type, record->returnType) << c.name;
        EXPECT_STREQ(c.parameters, record->parameters) << c.name;
        const int index = script_test::RegistryIndex(c.name);
        EXPECT_GT(index, previous_index) << c.name;
        previous_index = index;
    }
    // Registered after the main machine existed, the natives reached it too.
    EXPECT_TRUE(manager.HasFunction(manager.GetMainVM(), "UI_GetAnimationKeyWithCycleLength"));
}

}  // namespace
