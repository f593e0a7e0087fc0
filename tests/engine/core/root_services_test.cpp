#include "engine/core/root_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"

namespace {

class RootServicesTest : public testing::Test {
protected:
    void SetUp() override {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        DRI_Engine.developer_mode = false;
        DRI_Engine.shutdown_signalled = false;
        DRI_Program = nullptr;
        DRI_Engine.console = true;  // log lines are stored and echoed only while logging runs
        DRI_StartLogging(&DRI_LogState);
    }
    void TearDown() override {
        DRI_StopLogging(&DRI_LogState);
        DRI_Engine.developer_mode = false;
        DRI_Engine.shutdown_signalled = false;
        DRI_Program = nullptr;
    }
};

TEST_F(RootServicesTest, IntegerKeyStates) {
    struct Row {
        int key;
        int stored;
        int first_read;
        int second_read;
    };
    const Row rows[] = {
        {0, 5, 0, 0},         // key 0 is never used
        {2048, 5, 0, 0},      // past the table
        {-1, 5, 0, 0},
        {65, 3, 3, 1},        // pressed since last read: the bit goes on the first read
        {1, 2, 2, 0},
        {255, 3, 3, 1},
        {256, 3, 3, 3},       // keys above 255 keep their state on every read
        {300, 3, 3, 3},
        {2047, 7, 7, 7},
    };
    for (const Row& row : rows) {
        DR_SetKeyStatei(row.key, row.stored);
        EXPECT_EQ(DR_GetKeyStatei(row.key), row.first_read) << "key " << row.key;
        EXPECT_EQ(DR_GetKeyStatei(row.key), row.second_read) << "key " << row.key;
    }
}

TEST_F(RootServicesTest, OutOfRangeKeyWritesChangeNothing) {
    DR_SetKeyStatei(2048, 99);
    DR_SetKeyStatei(-1, 99);
    DR_SetKeyStatef(2048, 99.0f);
    DR_SetKeyStatef(0, 99.0f);
    for (int key = 0; key < DR_KEY_STATE_COUNT; key++) {
        ASSERT_EQ(DRI_Engine.key_states[key], 0) << "key " << key;
        ASSERT_EQ(DRI_Engine.key_values[key], 0.0f) << "key " << key;
    }
}

TEST_F(RootServicesTest, FloatKeyStates) {
    struct Row {
        int key;
        float stored;
        float read;
    };
    const Row rows[] = {
        {0, 1.5f, 0.0f}, {2048, 1.5f, 0.0f}, {-7, 1.5f, 0.0f}, {1, -2.25f, -2.25f}, {100, 1.5f, 1.5f},
        {2047, 3.0f, 3.0f},
    };
    for (const Row& row : rows) {
        DR_SetKeyStatef(row.key, row.stored);
        EXPECT_EQ(DR_GetKeyStatef(row.key), row.read) << "key " << row.key;
        EXPECT_EQ(DR_GetKeyStatef(row.key), row.read) << "key " << row.key;  // reads never change it
    }
}

TEST_F(RootServicesTest, MousePositionReadsPointerZeroKeys) {
    DR_SetKeyStatef(504, 320.0f);
    DR_SetKeyStatef(505, 240.5f);
    struct Row {
        int pointer;
        float x;
        float y;
    };
    const Row rows[] = {{0, 320.0f, 240.5f}, {1, 0.0f, 0.0f}, {9, 0.0f, 0.0f}, {-1, 0.0f, 0.0f}};
    for (const Row& row : rows) {
        const dr_vector2_t position = DR_GetMousePosition(row.pointer);
        EXPECT_EQ(position.x, row.x) << "pointer " << row.pointer;
        EXPECT_EQ(position.y, row.y) << "pointer " << row.pointer;
    }
}

TEST_F(RootServicesTest, AllocRefusesSizesAbove4GiB) {
    const size_t sizes[] = {(size_t(4) << 30) + 1, size_t(1) << 40, SIZE_MAX};
    for (size_t size : sizes) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DR_Alloc(size), nullptr) << size;
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string message = "[ERROR] Failed to allocate " + std::to_string(size) + " bytes of memory.\n";
        EXPECT_NE(log.find(message), std::string::npos) << log;
    }
}

TEST_F(RootServicesTest, AllocGivesUsableMemoryForSmallSizes) {
    const size_t sizes[] = {1, 64, 4096, 1 << 20};
    for (size_t size : sizes) {
        testing::internal::CaptureStderr();
        uint8_t* memory = static_cast<uint8_t*>(DR_Alloc(size));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(memory, nullptr) << size;
        memset(memory, 0x5A, size);
        EXPECT_EQ(memory[size - 1], 0x5A);
        DR_Free(memory);
    }
    DR_Free(nullptr);
}

// Builds a list the way the file system hands one out.
dr_string_list_t* MakeStringList(const char* const* texts, int count) {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = count;
    list->items = count > 0 ? new char*[count] : nullptr;
    for (int i = 0; i < count; i++) list->items[i] = strdup(texts[i]);
    return list;
}

TEST_F(RootServicesTest, ReleaseStringListFreesEveryPart) {
    const char* texts[] = {"res://data/a.xml", "", "res://data/b/c.xml"};
    DR_ReleaseStringList(MakeStringList(texts, 3));  // the leak checker sees anything left
    DR_ReleaseStringList(MakeStringList(texts, 0));
    DR_ReleaseStringList(nullptr);
}

TEST_F(RootServicesTest, SignalShutdownLogsOnceAndSetsQuitEveryTime) {
    dr_program_t program{};
    DRI_Program = &program;
    EXPECT_FALSE(DR_IsShutdownSignalled());

    testing::internal::CaptureStderr();
    DR_SignalShutdown();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(DR_IsShutdownSignalled());
    EXPECT_EQ(program.parameters.quit, 1);
    EXPECT_TRUE(std::regex_match(
        log, std::regex(R"(\d{4,}: \[\d\d:\d\d\.\d\d\] \[SYSTEM\] Signalling shutdown at \d{4}-\d{1,2}-\d{1,2} )"
                        R"(\d\d:\d\d\.[ \d]\d\n)")))
        << log;

    program.parameters.quit = 0;
    testing::internal::CaptureStderr();
    DR_SignalShutdown();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "");
    EXPECT_TRUE(DR_IsShutdownSignalled());
    EXPECT_EQ(program.parameters.quit, 1);

    DRI_Program = nullptr;  // without a descriptor only the flag remains
    DR_SignalShutdown();
    EXPECT_TRUE(DR_IsShutdownSignalled());
}

TEST_F(RootServicesTest, DebugPrintsAndPopupsFollowDeveloperMode) {
    EXPECT_FALSE(DR_IsDeveloperModeEnabled());
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_DebugPrint("hidden %d", 1), 0);
    EXPECT_EQ(DR_Popup(2, "disk %s", "full"), 4);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] [POPUP] disk full\n"), std::string::npos) << log;

    DRI_Engine.developer_mode = true;
    EXPECT_TRUE(DR_IsDeveloperModeEnabled());
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_DebugPrint("shown %d", 2), 7);
    log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d{4,}: \[\d\d:\d\d\.\d\d\] shown 2\n)"))) << log;
}

}  // namespace
