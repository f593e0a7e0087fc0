#include "engine/core/log_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "tests/support/memory_files.h"

namespace {

// An in-memory file system: path -> text.
std::map<std::string, std::string>& g_files = test_support::MemoryFiles().files;
std::set<std::string>& g_unopenable = test_support::MemoryFiles().unopenable;  // paths whose opening fails
std::set<std::string> g_features;
int& g_open_calls = test_support::MemoryFiles().open_calls;
bool FakeFeatureExists(const char* token) { return g_features.count(token) > 0; }

// 2024-03-05 09:07:41 in the packed form of DR_GetLocalDateTime.
const uint64_t kDate = 2024 | (uint64_t(3) << 16) | (uint64_t(5) << 24) | (uint64_t(9) << 32) |
                       (uint64_t(7) << 40) | (uint64_t(41) << 48);

const char kBannerPattern[] =
    R"(Drabex DR \(API 15\.57\.03 \+ core 1000, built [A-Z][a-z]{2} [ 1-3]\d \d{4} \d\d:\d\d:\d\d\)\n)"
    R"(-{64}\n)";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class LogFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists);
        test_support::UseMemoryFiles(*engine_);
        g_features.clear();
        DRI_Program = nullptr;
        SetId("My Game");
        ResetLogState();
        DRI_Engine.developer_mode = true;
        DRI_Engine.console = true;
        DRI_Engine.logging = true;
        DRI_Engine.logging_verbose_level = 0;
        DRI_Engine.console_toggle_key = 9;
    }

    void TearDown() override {
        DRI_StopLogging(&DRI_LogState);
        ResetLogState();
        DRI_Engine.developer_mode = false;
        DRI_Engine.console = false;
        DRI_Engine.logging = false;
        DRI_Engine.logging_verbose_level = 0;
        DRI_Engine.console_toggle_key = 0;
        memset(DRI_ConfiguredProgram.id, 0, sizeof DRI_ConfiguredProgram.id);
        engine_.reset();
        ShutDownThreading();
    }

    // Lets finished engine threads leave the registry, then releases what
    // DRI_InitThreading and DRI_StartLogging made.
    static void ShutDownThreading() {
        while (DRI_GetThreadCount() > 0) DR_Threading_Sleep(1);
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        DRI_LogState.mutex = nullptr;
    }

    static void SetId(const char* id) {
        memset(DRI_ConfiguredProgram.id, 0, sizeof DRI_ConfiguredProgram.id);
        strncpy(DRI_ConfiguredProgram.id, id, sizeof DRI_ConfiguredProgram.id);
    }

    static void ResetLogState() {
        DRI_LogState.message_counter = 0;
        memset(DRI_LogState.level_counters, 0, sizeof DRI_LogState.level_counters);
        DRI_LogState.log_file = 0;
        DRI_LogState.log_file_path[0] = '\0';
        DRI_LogState.console_overlay = 0;
        DRI_LogState.console_toggle_key = 0;
        DRI_LogState.stored_minimum = 0;
    }

    // Starts logging; returns what reached stderr meanwhile.
    static std::string Start() {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DRI_StartLogging(&DRI_LogState), 1);
        return testing::internal::GetCapturedStderr();
    }

    static std::vector<std::string> RingTexts() {
        std::vector<std::string> texts;
        for (const dr_log_entry_t& entry : DRI_LogState.entries) texts.push_back(entry.text ? entry.text : "<null>");
        return texts;
    }

    std::optional<test_support::TestEngine> engine_;
};

TEST_F(LogFileTest, FileNamesByModeFeaturesAndRepeats) {
    const std::string dated = "logs://My-Game-2024-03-05-09-07";
    std::vector<std::string> all_taken = {dated + ".log"};
    for (int i = 1; i <= 99; i++) all_taken.push_back(dated + "-" + std::to_string(i) + ".log");
    struct Row {
        const char* name;
        bool developer_mode;
        std::set<std::string> features;
        std::vector<std::string> existing;
        std::string expected;
    } rows[] = {
        {"outside developer mode", false, {}, {}, "logs://My-Game.log"},
        {"outside developer mode, existing file", false, {}, {"logs://My-Game.log"}, "logs://My-Game.log"},
        {"outside developer mode, working dir", false, {"LOGS_IN_WORKING_DIR"}, {}, "res://My-Game.log"},
        {"fixed name", true, {"FIXED_LOGNAME"}, {}, "logs://My-Game.log"},
        {"fixed name, working dir", true, {"FIXED_LOGNAME", "LOGS_IN_WORKING_DIR"}, {}, "res://My-Game.log"},
        {"dated", true, {}, {}, dated + ".log"},
        {"dated, working dir", true, {"LOGS_IN_WORKING_DIR"}, {}, "res://My-Game-2024-03-05-09-07.log"},
        {"second run in the minute", true, {}, {dated + ".log"}, dated + "-1.log"},
        {"third run in the minute", true, {}, {dated + ".log", dated + "-1.log"}, dated + "-2.log"},
        {"gap in the repeats", true, {}, {dated + ".log", dated + "-2.log"}, dated + "-1.log"},
        {"all repeats taken", true, {}, all_taken, dated + "-99.log"},
    };
    for (const Row& row : rows) {
        DRI_Engine.developer_mode = row.developer_mode;
        g_features = row.features;
        g_files.clear();
        for (const std::string& path : row.existing) g_files[path] = "old";
        EXPECT_EQ(std::string(DRI_MakeLogFileNameForDate(kDate).c_str()), row.expected) << row.name;
    }
}

TEST_F(LogFileTest, FileNameUsesTheWholeUnterminatedId) {
    DRI_Engine.developer_mode = false;
    memset(DRI_ConfiguredProgram.id, 'a', sizeof DRI_ConfiguredProgram.id);
    DRI_ConfiguredProgram.id[3] = ' ';
    const std::string expected = "logs://aaa-" + std::string(sizeof DRI_ConfiguredProgram.id - 4, 'a') + ".log";
    EXPECT_EQ(std::string(DRI_MakeLogFileNameForDate(kDate).c_str()), expected);
}

TEST_F(LogFileTest, FileNameFollowsTheLoadedProgram) {
    DRI_Engine.developer_mode = false;
    dr_program_t program{};
    strcpy(program.id, "loaded program");
    DRI_Program = &program;
    EXPECT_STREQ(DRI_MakeLogFileNameForDate(kDate).c_str(), "logs://loaded-program.log");
    DRI_Program = nullptr;
}

TEST_F(LogFileTest, FileNameOfThisRunCarriesTheLocalDate) {
    const std::string name = DRI_MakeLogFileName().c_str();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(logs://My-Game-\d{4}-\d\d-\d\d-\d\d-\d\d\.log)"))) << name;
}

TEST_F(LogFileTest, BannerNamesTheInterfaceCoreAndBuild) {
    const std::string banner = DRI_LogFileBanner().c_str();
    EXPECT_TRUE(std::regex_match(banner, std::regex(kBannerPattern))) << banner;
}

TEST_F(LogFileTest, StartingWritesTheBannerAndLinesFollowIt) {
    DRI_Engine.developer_mode = false;
    g_files["logs://My-Game.log"] = "previous run\n";
    Start();
    EXPECT_EQ(DRI_LogState.enabled.load(), 1);
    EXPECT_EQ(DRI_LogState.log_file, 1);
    EXPECT_STREQ(DRI_LogState.log_file_path, "logs://My-Game.log");
    const std::string& text = g_files["logs://My-Game.log"];
    EXPECT_TRUE(std::regex_match(text, std::regex(kBannerPattern))) << text;

    testing::internal::CaptureStderr();
    DR_Log(3, "first\nsecond\n");
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = Lines(g_files["logs://My-Game.log"]);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(0001: \[\d\d:\d\d\.\d\d\] \[SYSTEM\] first)"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(0002: \[\d\d:\d\d\.\d\d\] \[SYSTEM\] second)"))) << lines[3];
}

TEST_F(LogFileTest, DeveloperModeStartsWithTheStartLine) {
    Start();
    ASSERT_EQ(g_files.size(), 1u);
    const std::string path = g_files.begin()->first;
    EXPECT_STREQ(DRI_LogState.log_file_path, path.c_str());
    const std::vector<std::string> ring = RingTexts();
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_TRUE(std::regex_match(ring[0], std::regex(R"(Logging started on \d{4}-\d\d-\d\d\.)"))) << ring[0];
    const std::vector<std::string> lines = Lines(g_files[path]);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(lines[2].find(']') + 2), ring[0]);
}

TEST_F(LogFileTest, SettingsDecideWhetherLinesAreStoredAndFiled) {
    struct Row {
        const char* name;
        bool console;
        bool logging;
        bool unopenable;
        bool enabled;
        size_t files;
        const char* stderr_part;
    } rows[] = {
        {"console off", false, true, false, false, 0, ""},
        {"console on, logging off", true, false, false, true, 0, "Logging started on"},
        {"console and logging on", true, true, false, true, 1, "Logging started on"},
        {"log file cannot be created", true, true, true, false, 0, "Unable to allocate file for the logs.\n"},
    };
    for (const Row& row : rows) {
        DRI_Engine.console = row.console;
        DRI_Engine.logging = row.logging;
        g_features = {"FIXED_LOGNAME"};
        g_files.clear();
        g_unopenable.clear();
        if (row.unopenable) g_unopenable.insert("logs://My-Game.log");
        const std::string echoed = Start();
        EXPECT_EQ(DRI_LogState.enabled.load(), row.enabled ? 1 : 0) << row.name;
        EXPECT_EQ(g_files.size(), row.files) << row.name;
        if (row.stderr_part[0]) {
            EXPECT_NE(echoed.find(row.stderr_part), std::string::npos) << row.name << "\n" << echoed;
        } else {
            EXPECT_EQ(echoed, "") << row.name;
        }

        testing::internal::CaptureStderr();
        DR_Log(2, "after start");
        testing::internal::GetCapturedStderr();
        const std::vector<std::string> ring = RingTexts();
        EXPECT_EQ(!ring.empty() && ring.back() == "[ERROR] after start", row.enabled) << row.name;
        EXPECT_EQ(g_files.size(), row.files) << row.name;
        DRI_StopLogging(&DRI_LogState);
        ResetLogState();
    }
}

TEST_F(LogFileTest, StartTakesOverTheConsoleSettings) {
    struct Row {
        bool developer_mode;
        bool overlay_feature;
        int verbose_level;
        int toggle_key;
        uint8_t overlay;
    } rows[] = {
        {true, true, 1, 192, 1},
        {true, false, 3, 9, 0},
        {false, true, 2, 0, 0},  // outside developer mode the console keeps its values
    };
    for (const Row& row : rows) {
        DRI_Engine.developer_mode = row.developer_mode;
        DRI_Engine.console_toggle_key = 192;
        if (row.toggle_key) DRI_Engine.console_toggle_key = row.toggle_key;
        DRI_Engine.logging_verbose_level = row.verbose_level;
        g_features = {"FIXED_LOGNAME"};
        if (row.overlay_feature) g_features.insert("CONSOLE_OVERLAY");
        DRI_LogState.scroll_offset = 4;
        DRI_LogState.console_open = 1;
        strcpy(DRI_LogState.console_input, "typed");
        Start();
        EXPECT_EQ(DRI_LogState.console_toggle_key, row.toggle_key) << row.toggle_key;
        EXPECT_EQ(DRI_LogState.console_overlay, row.overlay) << row.toggle_key;
        EXPECT_EQ(DRI_LogState.stored_minimum, row.verbose_level);
        EXPECT_EQ(DRI_LogState.scroll_offset, 0);
        EXPECT_EQ(DRI_LogState.console_open, 0);
        EXPECT_STREQ(DRI_LogState.console_input, "");
        EXPECT_NE(DRI_LogState.mutex, nullptr);
        DRI_StopLogging(&DRI_LogState);
        ResetLogState();
    }
}

TEST_F(LogFileTest, SummaryCountsErrorsWarningsAndInfos) {
    g_features = {"FIXED_LOGNAME"};
    Start();  // stores one info: the start line
    testing::internal::CaptureStderr();
    DR_Log(0, "info");
    DR_Log(1, "warning");
    DR_Log(2, "error");
    DR_Log(9, "level nine");
    DR_Log(3, "system");
    DRI_WriteLogSummary(&DRI_LogState);
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> ring = RingTexts();
    ASSERT_GE(ring.size(), 2u);
    EXPECT_EQ(ring[ring.size() - 2], "ORMEL log: 2 errors, 1 warnings, 2 infos.");
    EXPECT_EQ(ring.back(), "0 files left open..");
    const std::vector<std::string> lines = Lines(g_files["logs://My-Game.log"]);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("] 0 files left open.."), std::string::npos) << lines.back();
}

TEST_F(LogFileTest, SummaryNeedsLoggingAndDeveloperPrints) {
    struct Row {
        const char* name;
        bool console;
        bool developer_mode;
    } rows[] = {
        {"logging off", false, true},
        {"outside developer mode", true, false},
    };
    for (const Row& row : rows) {
        DRI_Engine.console = row.console;
        DRI_Engine.developer_mode = row.developer_mode;
        g_features = {"FIXED_LOGNAME"};
        Start();
        const size_t before = RingTexts().size();
        testing::internal::CaptureStderr();
        DRI_WriteLogSummary(&DRI_LogState);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << row.name;
        EXPECT_EQ(RingTexts().size(), before) << row.name;
        DRI_StopLogging(&DRI_LogState);
        ResetLogState();
    }
}

TEST_F(LogFileTest, StoppingLeavesTheFileAsItWas) {
    g_features = {"FIXED_LOGNAME"};
    Start();
    const std::string before = g_files["logs://My-Game.log"];
    DRI_StopLogging(&DRI_LogState);
    testing::internal::CaptureStderr();
    DR_Log(2, "after stop");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_files["logs://My-Game.log"], before);
    EXPECT_TRUE(RingTexts().empty());
}

}  // namespace
