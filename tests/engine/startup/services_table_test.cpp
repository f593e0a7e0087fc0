#include "engine/startup/services_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/missing_service.h"
#include "tests/support/test_engine.h"

namespace {

class ServicesTableTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable);
        DRI_Engine.console = true;  // log lines are stored and echoed only while logging runs
        DRI_StartLogging(&DRI_LogState);
    }
    void TearDown() override {
        DRI_StopLogging(&DRI_LogState);
        engine_.reset();
    }

    std::optional<test_support::TestEngine> engine_;
};

// Counts the null entries of a table read as an array of pointers.
size_t CountNullSlots(const void* table, size_t size) {
    size_t nulls = 0;
    for (size_t offset = 0; offset < size; offset += sizeof(void*)) {
        uintptr_t slot;
        memcpy(&slot, static_cast<const uint8_t*>(table) + offset, sizeof slot);
        if (slot == 0) nulls++;
    }
    return nulls;
}

size_t CountOccurrences(const std::string& text, const std::string& pattern) {
    size_t count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) count++;
    return count;
}

TEST_F(ServicesTableTest, TablesHaveTheirSlotCounts) {
    struct Row {
        const char* table;
        size_t size;
        size_t slots;
    };
    const Row rows[] = {
        {"root", offsetof(dr_api_t, achievements), 37},
        {"achievements", sizeof(dr_achievements_api_t), 6},
        {"audio", sizeof(dr_audio_api_t), 25},
        {"cloud", sizeof(dr_cloud_api_t), 4},
        {"fs", sizeof(dr_file_system_api_t), 23},
        {"graphics", sizeof(dr_graphics_api_t), 141},
        {"leaderboards", sizeof(dr_leaderboards_api_t), 16},
        {"notifications", sizeof(dr_notifications_api_t), 4},
        {"social", sizeof(dr_social_api_t), 6},
        {"statistics", sizeof(dr_statistics_api_t), 1},
        {"threading", sizeof(dr_threading_api_t), 16},
        {"ugc", sizeof(dr_ugc_api_t), 9},
    };
    for (const Row& row : rows) EXPECT_EQ(row.size / sizeof(void*), row.slots) << row.table;
    EXPECT_EQ(sizeof(dr_api_t), (37 + 11) * sizeof(void*));
}

TEST_F(ServicesTableTest, NoSlotIsNullAfterFilling) {
    EXPECT_EQ(CountNullSlots(dr, sizeof(dr_api_t)), 0u);
    struct Row {
        const char* table;
        const void* slots;
        size_t size;
    };
    const Row rows[] = {
        {"achievements", dr->achievements, sizeof(*dr->achievements)},
        {"audio", dr->audio, sizeof(*dr->audio)},
        {"cloud", dr->cloud, sizeof(*dr->cloud)},
        {"fs", dr->fs, sizeof(*dr->fs)},
        {"graphics", dr->graphics, sizeof(*dr->graphics)},
        {"leaderboards", dr->leaderboards, sizeof(*dr->leaderboards)},
        {"notifications", dr->notifications, sizeof(*dr->notifications)},
        {"social", dr->social, sizeof(*dr->social)},
        {"statistics", dr->statistics, sizeof(*dr->statistics)},
        {"threading", dr->threading, sizeof(*dr->threading)},
        {"ugc", dr->ugc, sizeof(*dr->ugc)},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.slots, nullptr) << row.table;
        EXPECT_EQ(CountNullSlots(row.slots, row.size), 0u) << row.table;
    }
}

// Sub-tables of stand-in slots, as an area that is not built yet fills them.
struct MissingTables {
    dr_social_api_t social{};
    dr_notifications_api_t notifications{};
    dr_cloud_api_t cloud{};
    dr_leaderboards_api_t leaderboards{};
    dr_achievements_api_t achievements{};
    dr_ugc_api_t ugc{};
    MissingTables() {
        DRI_INSTALL_MISSING(&social, DR_Social_IsAvailable);
        DRI_INSTALL_MISSING(&social, DR_Social_Login);
        DRI_INSTALL_MISSING(&notifications, DR_Notifications_IsAvailable);
        DRI_INSTALL_MISSING(&cloud, DR_Cloud_GetData);
        DRI_INSTALL_MISSING(&cloud, DR_Cloud_IsAvailable);
        DRI_INSTALL_MISSING(&leaderboards, DR_Leaderboards_GetScoreRequestLimit);
        DRI_INSTALL_MISSING(&leaderboards, DR_Leaderboards_GetPlayerId);
        DRI_INSTALL_MISSING(&achievements, DR_Achievements_CanShowAchievements);
        DRI_INSTALL_MISSING(&achievements, DR_Achievements_ShowAchievements);
        DRI_INSTALL_MISSING(&ugc, DR_UGC_GetItemCount);
    }
};
MissingTables& Missing() {
    static MissingTables tables;
    return tables;
}

// Each row calls one missing service twice and tells whether both results were zero.
TEST_F(ServicesTableTest, MissingServiceReportsOncePerSlotAndReturnsZero) {
    struct Row {
        const char* slot;
        std::function<bool()> call_returns_zero;
    };
    const Row rows[] = {
        {"DR_Social_IsAvailable", [] { return !Missing().social.DR_Social_IsAvailable(); }},
        {"DR_Notifications_IsAvailable", [] { return !Missing().notifications.DR_Notifications_IsAvailable(); }},
        {"DR_Cloud_GetData", [] { return Missing().cloud.DR_Cloud_GetData("key") == nullptr; }},
        {"DR_Leaderboards_GetScoreRequestLimit",
         [] { return Missing().leaderboards.DR_Leaderboards_GetScoreRequestLimit() == 0; }},
        {"DR_Achievements_CanShowAchievements", [] { return !Missing().achievements.DR_Achievements_CanShowAchievements(); }},
        {"DR_UGC_GetItemCount", [] { return Missing().ugc.DR_UGC_GetItemCount() == 0; }},
        {"DR_Leaderboards_GetPlayerId", [] { return Missing().leaderboards.DR_Leaderboards_GetPlayerId(0) == nullptr; }},
        {"DR_Achievements_ShowAchievements",
         [] {
             Missing().achievements.DR_Achievements_ShowAchievements(0);
             return true;  // a missing service with no result only reports itself
         }},
        {"DR_Cloud_IsAvailable", [] { return !Missing().cloud.DR_Cloud_IsAvailable(); }},
    };
    for (const Row& row : rows) {
        testing::internal::CaptureStderr();
        const bool first = row.call_returns_zero();
        const bool second = row.call_returns_zero();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(first && second) << row.slot;
        const std::string message = std::string("[WARNING] Engine service '") + row.slot + "' is not available.\n";
        EXPECT_EQ(CountOccurrences(log, message), 1u) << row.slot << " logged:\n" << log;
        EXPECT_EQ(CountOccurrences(log, "\n"), 1u) << row.slot << " logged:\n" << log;
    }
}

TEST_F(ServicesTableTest, MissingServiceLineIsNumberedAndTimeStamped) {
    testing::internal::CaptureStderr();
    Missing().social.DR_Social_Login();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(
        log, std::regex(R"(\d{4,}: \[\d\d:\d\d\.\d\d\] \[WARNING\] Engine service 'DR_Social_Login' is not available\.\n)")))
        << log;
}

TEST_F(ServicesTableTest, GraphicsNoOperationSlotsReturnZeroAndLogNothing) {
    const dr_graphics_api_t* g = dr->graphics;
    testing::internal::CaptureStderr();
    EXPECT_EQ(g->DR_Graphics_NoOperationA(), 0);
    EXPECT_EQ(g->DR_Graphics_NoOperationE(), 0);
    EXPECT_EQ(g->DR_Graphics_NoOperationF(), 0);
    EXPECT_EQ(g->DR_Graphics_NoOperationK(), 0);
    EXPECT_EQ(g->DR_Graphics_NoOperationN(), 0);
    const dr_vector4_t zeros = g->DR_Graphics_NoOperationJ();
    EXPECT_EQ(zeros.x, 0.0f);
    EXPECT_EQ(zeros.y, 0.0f);
    EXPECT_EQ(zeros.z, 0.0f);
    EXPECT_EQ(zeros.w, 0.0f);
    g->DR_Graphics_NoOperationB();
    g->DR_Graphics_NoOperationC();
    g->DR_Graphics_NoOperationD();
    g->DR_Graphics_NoOperationG();
    g->DR_Graphics_NoOperationH();
    g->DR_Graphics_NoOperationI();
    g->DR_Graphics_NoOperationL();
    g->DR_Graphics_NoOperationM();
    g->DR_Graphics_NoOperationO();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ServicesTableTest, SecondGraphicsFillStoresTheSameFunctions) {
    dr_graphics_api_t before;
    memcpy(&before, dr->graphics, sizeof before);
    dr_graphics_api_t* table_before = dr->graphics;
    DRI_FillGraphicsTable(dr);
    EXPECT_EQ(dr->graphics, table_before);
    EXPECT_EQ(memcmp(&before, dr->graphics, sizeof before), 0);
}

TEST_F(ServicesTableTest, RootServicesWorkThroughTheTable) {
    dr->DR_SetKeyStatei(65, 3);
    EXPECT_EQ(dr->DR_GetKeyStatei(65), 3);
    EXPECT_EQ(dr->DR_GetKeyStatei(65), 1);
    dr->DR_SetKeyStatef(504, 12.5f);
    EXPECT_EQ(dr->DR_GetMousePosition(0).x, 12.5f);

    void* memory = dr->DR_Alloc(32);
    ASSERT_NE(memory, nullptr);
    memset(memory, 0xAB, 32);
    dr->DR_Free(memory);

    dr_buffer_t* buffer = dr->DR_CreateBuffer(8);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, 8);
    dr->DR_ReleaseBuffer(buffer);

    ASSERT_NE(dr->DR_GetPlatformInfoText(), nullptr);
    EXPECT_STREQ(dr->DR_GetPlatformInfoText(), DRI_SystemInfoText.c_str());

    testing::internal::CaptureStderr();
    EXPECT_EQ(dr->DR_Log(0, "%s-%d", "abc", 7), 5);
    EXPECT_EQ(dr->DR_Log(3, "ends in a line break\n"), 21);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d{4,}: \[\d\d:\d\d\.\d\d\] abc-7\n)"
                                                 R"(\d{4,}: \[\d\d:\d\d\.\d\d\] \[SYSTEM\] ends in a line break\n)")))
        << log;
}

}  // namespace
