// Tests of the stage script holder: loading into a fresh machine, the two callbacks,
// removal and reload, and missing or refused files.
#include "framework/stage/stage_script.h"

#include <gtest/gtest.h>

#include "engine/core/threading.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

namespace {

// The script records each call in globals of its own machine.
const char* kBothCallbacks =
    "starts <- 0; updates <- 0; total <- 0.0;\n"
    "function OnGameStart() { starts++; }\n"
    "function OnUpdate(dt) { updates++; total += dt; }\n";

class StageScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        script_test::Install(engine_);
    }
    void TearDown() override { SquirrelManager::Instance().Shutdown(); }

    // Reads a global of the script's machine through a probe script.
    float Global(StageScript& script, const char* name) {
        SquirrelManager& manager = SquirrelManager::Instance();
        manager.ExecString(script.GetVM(), (std::string("probe <- ") + name + ";").c_str());
        SQInteger top = sq_gettop(script.GetVM());
        sq_pushroottable(script.GetVM());
        sq_pushstring(script.GetVM(), "probe", -1);
        SQFloat value = -1;
        if (SQ_SUCCEEDED(sq_get(script.GetVM(), -2))) sq_getfloat(script.GetVM(), -1, &value);
        sq_settop(script.GetVM(), top);
        return value;
    }

    test_support::TestEngine engine_;
};

TEST_F(StageScriptTest, CallbacksReachTheScript) {
    script_test::Current().files["stages/one.nut"] = kBothCallbacks;
    StageScript script;
    script.SetScriptFile("stages/one.nut");
    ASSERT_NE(script.GetVM(), nullptr);
    EXPECT_STREQ(script.GetScriptFile(), "stages/one.nut");
    script.OnGameStart();
    script.OnUpdate(0.25f);
    script.OnUpdate(0.5f);
    EXPECT_EQ(Global(script, "starts"), 1);
    EXPECT_EQ(Global(script, "updates"), 2);
    EXPECT_FLOAT_EQ(Global(script, "total"), 0.75f);
}

TEST_F(StageScriptTest, OnlyDefinedCallbacksAreCalled) {
    script_test::Current().files["update_only.nut"] = "updates <- 0; function OnUpdate(dt) { updates++; }";
    StageScript script;
    script.SetScriptFile("update_only.nut");
    EXPECT_FALSE(script.HasOnGameStart());
    EXPECT_TRUE(script.HasOnUpdate());
    script.OnGameStart();
    script.OnUpdate(0.1f);
    EXPECT_EQ(Global(script, "updates"), 1);
    // Calling a missing function would have raised a script error popup.
    EXPECT_EQ(script_test::Current().CountPopupsContaining("Squirrel"), 0);
}

TEST_F(StageScriptTest, SameNameReloadsIntoAFreshMachine) {
    script_test::Current().files["s.nut"] = kBothCallbacks;
    StageScript script;
    script.SetScriptFile("s.nut");
    script.OnUpdate(1.0f);
    EXPECT_EQ(Global(script, "updates"), 1);
    script_test::Current().files["s.nut"] = "updates <- 40; function OnUpdate(dt) { updates++; }";
    script.SetScriptFile("s.nut");
    script.OnUpdate(1.0f);
    EXPECT_EQ(Global(script, "updates"), 41);
    EXPECT_EQ(script_test::Current().opens["s.nut"], 2);
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), 1);
}

TEST_F(StageScriptTest, EmptyNameAndReleaseRemoveTheMachine) {
    script_test::Current().files["s.nut"] = kBothCallbacks;
    StageScript script;
    script.SetScriptFile("s.nut");
    script.Release();
    EXPECT_EQ(script.GetVM(), nullptr);
    EXPECT_STREQ(script.GetScriptFile(), "s.nut");  // kept for the stage writers
    script.OnUpdate(1.0f);
    script.SetScriptFile("s.nut");
    script.SetScriptFile("");
    EXPECT_EQ(script.GetVM(), nullptr);
    EXPECT_STREQ(script.GetScriptFile(), "");
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), 0);
}

TEST_F(StageScriptTest, MissingAndRefusedFiles) {
    StageScript script;
    script.SetScriptFile("stages/none.nut");
    ASSERT_NE(script.GetVM(), nullptr);  // an empty machine, no callbacks
    EXPECT_FALSE(script.HasOnGameStart());
    EXPECT_FALSE(script.HasOnUpdate());
    EXPECT_EQ(script_test::Current().CountPopupsContaining("File 'stages/none.nut' not found."), 1);

    script_test::Current().files["/etc/passwd"] = kBothCallbacks;
    script.SetScriptFile("/etc/passwd");
    EXPECT_EQ(script.GetVM(), nullptr);
    EXPECT_EQ(script_test::Current().opens.count("/etc/passwd"), 0u);
    EXPECT_EQ(script_test::Current().CountPopupsContaining("/etc/passwd"), 1);
}

}  // namespace
