// clang-format off
#include <squirrel.h>  // before the standard library headers, which need its types
// clang-format on
#include "framework/script/script_key_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_store.h"
#include "engine/startup/services_table.h"
#include "framework/script/squirrel_manager.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// A store reads script tables through the data exports, which the scripts fill.
class KeyValueStoreScriptTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.table()->DR_Popup = test_support::RecordPopup;
        engine_.table()->DR_Log = test_support::IgnoreLog;
        FillScriptDataExports(&DRI_DataExports);
        vm_ = sq_open(1024);
    }
    void TearDown() override {
        sq_close(vm_);
        ClearScriptDataExports(&DRI_DataExports);
    }

    // Runs a script and leaves what it returns on top of the stack.
    void Run(const char* script) {
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(vm_, script, static_cast<SQInteger>(strlen(script)), "test", SQFalse)));
        sq_pushroottable(vm_);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm_, 1, SQTrue, SQFalse)));
    }

    test_support::TestEngine engine_;
    HSQUIRRELVM vm_ = nullptr;
};

TEST_F(KeyValueStoreScriptTableTest, ReadsEachKindOfValue) {
    Run("return { yes = true, no = false, count = 5, big = 4294967297, ratio = 1.5, name = \"bob\","
        " inner = { depth = 2 }, list = [1, 2], func = function() {} };");
    SQInteger top = sq_gettop(vm_);
    KeyValueStore store;
    store.ReadFromScriptTable(vm_, false);
    EXPECT_EQ(top, sq_gettop(vm_));

    EXPECT_TRUE(store.GetKeyValueBoolean("yes", false));
    EXPECT_FALSE(store.GetKeyValueBoolean("no", true));
    EXPECT_EQ(5, store.GetKeyValueInteger("count", 0));
    EXPECT_EQ(1, store.GetKeyValueInteger("big", 0));  // the low 32 bits
    EXPECT_EQ(1.5f, store.GetKeyValueFloat("ratio", 0));
    EXPECT_STREQ("bob", store.GetKeyValueString("name", nullptr));
    KeyValue* inner = store.FindKeyValue("inner");
    ASSERT_NE(nullptr, inner);
    ASSERT_EQ(KEY_VALUE_TYPE_KEY_VALUE_STORE, inner->GetType());
    EXPECT_EQ(2, static_cast<KeyValueKeyValueStore*>(inner)->store->GetKeyValueInteger("depth", 0));
    EXPECT_EQ(nullptr, store.FindKeyValue("list"));
    EXPECT_EQ(nullptr, store.FindKeyValue("func"));
    EXPECT_EQ(7, store.GetCount());
}

TEST_F(KeyValueStoreScriptTableTest, IntegersCanBeReadAsFloatsAndNonTextKeysAreSkipped) {
    Run("local t = { count = 5 }; t[1] <- \"one\"; return t;");
    KeyValueStore store;
    store.ReadFromScriptTable(vm_, true);
    EXPECT_EQ(5.0f, store.GetKeyValueFloat("count", 0));
    EXPECT_EQ(1, store.GetCount());
}

TEST_F(KeyValueStoreScriptTableTest, ATableHoldingItselfIsReadToALimitedDepth) {
    Run("local t = { n = 1 }; t.self <- t; return t;");
    SQInteger top = sq_gettop(vm_);
    KeyValueStore store;
    store.ReadFromScriptTable(vm_, false);
    EXPECT_EQ(top, sq_gettop(vm_));
    int depth = 0;
    const KeyValueStore* level = &store;
    for (;;) {
        EXPECT_EQ(1, level->GetKeyValueInteger("n", 0));
        KeyValue* self = level->FindKeyValue("self");
        if (!self) break;
        level = static_cast<KeyValueKeyValueStore*>(self)->store;
        depth++;
    }
    EXPECT_EQ(32, depth);
}


TEST_F(KeyValueStoreScriptTableTest, AnythingButATableOnTopReadsNothing) {
    const char* const kScripts[] = {"return 5;", "return \"text\";", "return [1, 2];", "return null;"};
    for (const char* script : kScripts) {
        SCOPED_TRACE(script);
        Run(script);
        SQInteger top = sq_gettop(vm_);
        KeyValueStore store;
        store.ReadFromScriptTable(vm_, false);
        EXPECT_EQ(0, store.GetCount());
        EXPECT_EQ(top, sq_gettop(vm_));
        sq_pop(vm_, 1);
    }
    KeyValueStore store;
    sq_settop(vm_, 0);
    store.ReadFromScriptTable(vm_, false);  // an empty stack
    store.ReadFromScriptTable(nullptr, false);
    EXPECT_EQ(0, store.GetCount());
}

// The scripts hold their slot of the data exports from start-up to shutdown.
TEST(ScriptDataExportsTest, TheManagerFillsTheSlotWhileItRuns) {
    DRI_InitThreading();
    test_support::TestEngine engine;
    engine.Fill(DRI_FillServicesTable);
    engine.table()->DR_Popup = test_support::RecordPopup;
    EXPECT_EQ(nullptr, DRI_DataExports.ReadScriptTable);
    ASSERT_TRUE(SquirrelManager::Instance().Initialize());
    EXPECT_EQ(&ReadKeyValueStoreFromScriptTable, DRI_DataExports.ReadScriptTable);
    SquirrelManager::Instance().Shutdown();
    EXPECT_EQ(nullptr, DRI_DataExports.ReadScriptTable);
}

}  // namespace
