#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log_file.h"
#include "engine/core/threading.h"
#include "platform/platform.h"
#include "tests/support/memory_files.h"

namespace {

// An in-memory file system: path -> text.
std::map<std::string, std::string>& g_files = test_support::MemoryFiles().files;
std::set<std::string>& g_unopenable = test_support::MemoryFiles().unopenable;  // paths whose opening fails
std::set<std::string> g_features;
int& g_open_calls = test_support::MemoryFiles().open_calls;
bool g_log_on_failed_open = false;  // a failed open logs an error, as a file system may

dr_file_t* FakeOpenFile(const char* path, const char* mode) {
    dr_file_t* file = test_support::OpenMemoryFile(path, mode);
    if (!file && g_log_on_failed_open) DR_Log(2, "Cannot open '%s'.", path);
    return file;
}
bool FakeFeatureExists(const char* token) { return g_features.count(token) > 0; }

const char kLogPath[] = "logs://log-test.log";

size_t CountOccurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) count++;
    return count;
}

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

// A named engine thread running a function; Wait returns once the function has finished.
class EngineThread {
public:
    EngineThread(const char* name, std::function<void()> work) : work_(std::move(work)) {
        EXPECT_NE(DR_Threading_CreateThread(name, Run, this, 0), 0);
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return done_; });
    }

private:
    static void Run(void* data) {
        EngineThread* self = static_cast<EngineThread*>(data);
        self->work_();
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->done_ = true;
        self->condition_.notify_all();
    }
    std::function<void()> work_;
    std::mutex mutex_;
    std::condition_variable condition_;
    bool done_ = false;
};

// Runs with logging started on the engine's log state, the ring empty and numbered from 1,
// developer mode on, every level kept and the log file appended to kLogPath.
class LogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists);
        test_support::UseMemoryFiles(*engine_)->DR_FileSystem_OpenFile = FakeOpenFile;
        g_features.clear();
        g_log_on_failed_open = false;
        DRI_PlatformSetNoPopups(false);

        DRI_Engine.developer_mode = true;
        DRI_Engine.console = true;
        DRI_Engine.logging = false;
        DRI_Engine.logging_verbose_level = 0;
        testing::internal::CaptureStderr();
        StartLogging(&DRI_LogState);
        testing::internal::GetCapturedStderr();
    }

    void TearDown() override {
        StopLogging(&DRI_LogState);
        DRI_Engine.developer_mode = false;
        DRI_Engine.console = false;
        DRI_Engine.logging_verbose_level = 0;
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

    // Starts logging on a fresh-numbered state that appends to kLogPath.
    static void StartLogging(dr_log_state_t* state) {
        state->message_counter = 0;
        memset(state->level_counters, 0, sizeof state->level_counters);
        DRI_StartLogging(state);
        DRI_StopLogging(state);  // drops the start-up line
        state->message_counter = 0;
        memset(state->level_counters, 0, sizeof state->level_counters);
        state->enabled = 1;
        state->log_file = 1;
        strcpy(state->log_file_path, kLogPath);
        g_files.clear();
    }
    static void StopLogging(dr_log_state_t* state) {
        DRI_StopLogging(state);
        state->log_file = 0;
        state->scroll_offset = 0;
        state->stored_minimum = 0;
    }

    static const dr_log_entry_t& Entry(int index) { return DRI_LogState.entries[index]; }
    static int EntryCount() { return DRI_LogState.entries.Count(); }
    static std::vector<std::string> FileLines() { return Lines(g_files[kLogPath]); }

    std::optional<test_support::TestEngine> engine_;
};

TEST_F(LogTest, LevelsAreStoredTaggedAndCountedByTheLevelRule) {
    struct Row {
        int level;
        int stored_level;
        const char* ring_text;
        const char* file_end;
    } rows[] = {
        {0, 0, "text", "] text"},
        {1, 1, "[WARNING] text", "] [WARNING] text"},
        {2, 2, "[ERROR] text", "] [ERROR] text"},
        {3, 3, "[SYSTEM] text", "] [SYSTEM] text"},
        {4, 4, "text", "] [UNKNOWN] text"},
        {7, 7, "text", "] [UNKNOWN] text"},
        {8, 2, "[ERROR] text", "] [ERROR] text"},
        {9, 2, "[ERROR] text", "] [ERROR] text"},
        {0x10001, 1, "[WARNING] text", "] [WARNING] text"},  // only the low 16 bits count
        {-1, 2, "[ERROR] text", "] [ERROR] text"},           // low bits 0xFFFF, above 7
    };
    for (const Row& row : rows) {
        int counters[DR_LOG_LEVEL_COUNT];
        memcpy(counters, DRI_LogState.level_counters, sizeof counters);
        testing::internal::CaptureStderr();
        DRI_WriteLogLine(&DRI_LogState, row.level, "text");
        const std::string echoed = testing::internal::GetCapturedStderr();
        ASSERT_GT(EntryCount(), 0);
        const dr_log_entry_t& entry = Entry(EntryCount() - 1);
        EXPECT_EQ(entry.level, row.stored_level) << row.level;
        EXPECT_STREQ(entry.text, row.ring_text) << row.level;
        EXPECT_STREQ(entry.thread_name, "MAIN") << row.level;
        EXPECT_EQ(DRI_LogState.level_counters[row.stored_level], counters[row.stored_level] + 1) << row.level;
        const std::string last_line = FileLines().back();
        EXPECT_EQ(last_line.substr(last_line.size() - strlen(row.file_end)), row.file_end) << row.level;
        EXPECT_EQ(echoed, last_line + "\n") << row.level;
    }
}

TEST_F(LogTest, LogLineFormatsWithAndWithoutThreadName) {
    const uint64_t at_14_03_07 = 2024 | (uint64_t(5) << 16) | (uint64_t(17) << 24) | (uint64_t(14) << 32) |
                                 (uint64_t(3) << 40) | (uint64_t(7) << 48);
    struct Row {
        int number;
        const char* thread_name;
        int level;
        const char* expected;
    } rows[] = {
        {42, "Loader", 1, "0042: [14:03.07] [Loader]> [WARNING] text"},
        {42, "Loader", 0, "0042: [14:03.07] [Loader]> text"},
        {42, nullptr, 1, "0042: [14:03.07] [WARNING] text"},
        {42, nullptr, 0, "0042: [14:03.07] text"},
        {7, nullptr, 5, "0007: [14:03.07] [UNKNOWN] text"},
        {12345, "", 3, "12345: [14:03.07] []> [SYSTEM] text"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(DRI_FormatLogLine(row.number, at_14_03_07, row.thread_name, row.level, "text").c_str(),
                     row.expected);
    }
}

TEST_F(LogTest, TwoLineTextStoresTwoEntriesAndTwoFileLines) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_Log(3, "first line\nsecond line\n"), 23);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(EntryCount(), 2);
    EXPECT_STREQ(Entry(0).text, "[SYSTEM] first line");
    EXPECT_STREQ(Entry(1).text, "[SYSTEM] second line");
    EXPECT_EQ(Entry(1).number, Entry(0).number + 1);
    const std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(0001: \[\d\d:\d\d\.\d\d\] \[SYSTEM\] first line)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(0002: \[\d\d:\d\d\.\d\d\] \[SYSTEM\] second line)")))
        << lines[1];
    EXPECT_EQ(g_files[kLogPath].back(), '\n');
}

TEST_F(LogTest, MultiLineTextSkipsEmptyAndOverlongPieces) {
    const std::string longest(DRI_LOG_MAX_LINE, 'x');
    const std::string too_long(DRI_LOG_MAX_LINE + 1, 'y');
    struct Row {
        std::string text;
        std::vector<std::string> stored;
    } rows[] = {
        {"a\n\nb\n", {"a", "b"}},
        {"\nonly\n\n", {"only"}},
        {"\n\n", {}},
        {longest + "\n" + too_long + "\nend", {longest, "end"}},
    };
    for (const Row& row : rows) {
        DRI_StopLogging(&DRI_LogState);
        DRI_LogState.enabled = 1;
        testing::internal::CaptureStderr();
        DRI_WriteLogLine(&DRI_LogState, 0, row.text.c_str());
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(EntryCount(), static_cast<int>(row.stored.size())) << row.text.substr(0, 20);
        for (int i = 0; i < EntryCount(); i++) EXPECT_EQ(Entry(i).text, row.stored[i]);
    }
}

TEST_F(LogTest, EmptyAndNullTextsAreCountedButNotStored) {
    const char* texts[] = {"", nullptr};
    for (const char* text : texts) {
        const int infos = DRI_LogState.level_counters[0];
        DRI_WriteLogLine(&DRI_LogState, 0, text);
        EXPECT_EQ(EntryCount(), 0);
        EXPECT_EQ(DRI_LogState.message_counter, 0);
        EXPECT_EQ(DRI_LogState.level_counters[0], infos + 1);
    }
    EXPECT_TRUE(g_files.empty());
}

TEST_F(LogTest, MinimumLogLevelFiltersDebugPrintsAndLines) {
    struct Row {
        int minimum;
        bool developer_mode;
        bool debug_print_stored;
        bool info_stored;
        bool warning_stored;
    } rows[] = {
        {1, true, false, false, true},
        {0, false, false, true, true},
        {0, true, true, true, true},
        {-1, true, true, true, true},
        {2, true, false, false, false},
    };
    for (const Row& row : rows) {
        DRI_Engine.logging_verbose_level = row.minimum;
        DRI_Engine.developer_mode = row.developer_mode;
        testing::internal::CaptureStderr();
        const int debug_print = DR_DebugPrint("debug %d", 1);
        const int info = DR_Log(0, "info %d", 2);
        const int warning = DR_Log(1, "warning %d", 3);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(debug_print, row.debug_print_stored ? 7 : 0) << row.minimum << row.developer_mode;
        EXPECT_EQ(info, row.info_stored ? 6 : 0) << row.minimum << row.developer_mode;
        EXPECT_EQ(warning, row.warning_stored ? 9 : 0) << row.minimum << row.developer_mode;
        std::vector<std::string> stored;
        for (int i = 0; i < EntryCount(); i++) stored.push_back(Entry(i).text);
        std::vector<std::string> expected;
        if (row.debug_print_stored) expected.push_back("debug 1");
        if (row.info_stored) expected.push_back("info 2");
        if (row.warning_stored) expected.push_back("[WARNING] warning 3");
        EXPECT_EQ(stored, expected) << row.minimum << row.developer_mode;
        DRI_StopLogging(&DRI_LogState);
        DRI_LogState.enabled = 1;
    }
}

TEST_F(LogTest, LinesBelowTheStoredMinimumAreCountedOnly) {
    DRI_LogState.stored_minimum = 2;
    testing::internal::CaptureStderr();
    DRI_WriteLogLine(&DRI_LogState, 1, "counted");
    DRI_WriteLogLine(&DRI_LogState, 2, "stored");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_STREQ(Entry(0).text, "[ERROR] stored");
    EXPECT_EQ(Entry(0).number, 1);
    EXPECT_EQ(DRI_LogState.level_counters[1], 1);
    EXPECT_EQ(DRI_LogState.level_counters[2], 1);
}

TEST_F(LogTest, LogCutsTextAt4095CharactersAndReturnsTheFullLength) {
    const std::string text(5000, 'z');
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_Log(0, "%s", text.c_str()), 5000);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_EQ(strlen(Entry(0).text), 4095u);
}

TEST_F(LogTest, RingKeeps8192EntriesWithTheOverflowMarkerFirst) {
    DRI_LogState.log_file = 0;
    testing::internal::CaptureStderr();
    for (int i = 1; i <= DRI_LOG_RING_SIZE; i++) DR_Log(0, "line %d", i);
    ASSERT_EQ(EntryCount(), DRI_LOG_RING_SIZE);
    EXPECT_EQ(Entry(0).number, 1);

    DR_Log(0, "line %d", DRI_LOG_RING_SIZE + 1);
    ASSERT_EQ(EntryCount(), DRI_LOG_RING_SIZE);
    EXPECT_STREQ(Entry(0).text, "...");
    EXPECT_EQ(Entry(0).number, 0);
    EXPECT_EQ(Entry(0).level, 3);
    EXPECT_EQ(Entry(0).thread_name, nullptr);
    EXPECT_STREQ(Entry(1).text, "line 3");
    EXPECT_EQ(Entry(1).number, 3);
    EXPECT_STREQ(Entry(DRI_LOG_RING_SIZE - 1).text, "line 8193");

    DR_Log(0, "line %d", DRI_LOG_RING_SIZE + 2);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(EntryCount(), DRI_LOG_RING_SIZE);
    EXPECT_STREQ(Entry(0).text, "...");
    EXPECT_STREQ(Entry(1).text, "line 4");
    EXPECT_STREQ(Entry(DRI_LOG_RING_SIZE - 1).text, "line 8194");
    EXPECT_EQ(DRI_LogState.message_counter, DRI_LOG_RING_SIZE + 2);
}

TEST_F(LogTest, ScrolledBackConsoleKeepsShowingTheSameLines) {
    struct Row {
        int before;
        int after;
    } rows[] = {{0, 0}, {1, 2}, {5, 6}};
    for (const Row& row : rows) {
        DRI_LogState.scroll_offset = row.before;
        testing::internal::CaptureStderr();
        DR_Log(0, "line");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(DRI_LogState.scroll_offset, row.after) << row.before;
    }
}

TEST_F(LogTest, ThreadNamesInTheRingAndInTheFile) {
    testing::internal::CaptureStderr();
    DR_Log(1, "from main");
    EngineThread loader("Loader", [] { DR_Log(1, "from loader"); });
    loader.Wait();
    std::thread foreign([] { DR_Log(1, "from a thread without a record"); });
    foreign.join();
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(EntryCount(), 3);
    EXPECT_STREQ(Entry(0).thread_name, "MAIN");
    EXPECT_STREQ(Entry(1).thread_name, "Loader");
    EXPECT_STREQ(Entry(2).thread_name, "UNKNOWN");
    const std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(0001: \[\d\d:\d\d\.\d\d\] \[WARNING\] from main)")))
        << lines[0];
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(0002: \[\d\d:\d\d\.\d\d\] \[Loader\]> \[WARNING\] from loader)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(R"(0003: \[\d\d:\d\d\.\d\d\] \[WARNING\] from a thread without a record)")))
        << lines[2];
}

TEST_F(LogTest, LinesFromSeveralThreadsGetDistinctNumbers) {
    const int kThreads = 4;
    const int kLines = 200;
    DRI_LogState.log_file = 0;
    testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<EngineThread>> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back(new EngineThread("Worker", [t] {
            for (int i = 0; i < kLines; i++) DR_Log(0, "thread %d line %d", t, i);
        }));
    }
    for (auto& thread : threads) thread->Wait();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(EntryCount(), kThreads * kLines);
    std::set<int> numbers;
    for (int i = 0; i < EntryCount(); i++) numbers.insert(Entry(i).number);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kThreads * kLines);
    EXPECT_EQ(DRI_LogState.level_counters[0], kThreads * kLines);
}

// The thread listing logs while it holds the registry's lock; a logging thread must not take
// that lock while it holds the log's own (ThreadSanitizer reports the inversion).
TEST_F(LogTest, ThreadListingAndLoggingTakeTheirLocksInOneOrder) {
    testing::internal::CaptureStderr();
    DRI_ListThreads();
    EngineThread loader("Loader", [] { DR_Log(0, "while listed"); });
    loader.Wait();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(EntryCount(), 3);
    EXPECT_STREQ(Entry(0).text, "List of threads alive:");
    EXPECT_STREQ(Entry(1).text, "#0. '<null>' (id 1)");
    EXPECT_STREQ(Entry(2).text, "while listed");
}

TEST_F(LogTest, UnopenableLogFileLosesTheLineInTheFileOnly) {
    g_unopenable.insert(kLogPath);
    g_log_on_failed_open = true;
    testing::internal::CaptureStderr();
    DR_Log(1, "kept in the ring");
    testing::internal::GetCapturedStderr();
    // The file system's own complaint is stored but not appended again.
    ASSERT_EQ(EntryCount(), 2);
    EXPECT_STREQ(Entry(0).text, "[WARNING] kept in the ring");
    EXPECT_STREQ(Entry(1).text, "[ERROR] Cannot open 'logs://log-test.log'.");
    EXPECT_EQ(g_open_calls, 1);
    EXPECT_TRUE(g_files.empty());
}

TEST_F(LogTest, NothingIsStoredBeforeLoggingStartsOrAfterItStops) {
    DRI_StopLogging(&DRI_LogState);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_Log(2, "dropped"), 7);
    DRI_WriteLogLine(&DRI_LogState, 2, "dropped too");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_EQ(DRI_LogState.level_counters[2], 0);
    EXPECT_TRUE(g_files.empty());
}

TEST_F(LogTest, StopLoggingEmptiesTheRingAndClosesTheConsole) {
    testing::internal::CaptureStderr();
    DR_Log(0, "one");
    DR_Log(0, "two");
    testing::internal::GetCapturedStderr();
    DRI_LogState.console_open = 1;
    DRI_StopLogging(&DRI_LogState);
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_EQ(DRI_LogState.enabled.load(), 0);
    EXPECT_EQ(DRI_LogState.console_open, 0);
}

// --- Popups ---

TEST_F(LogTest, SamePlainPopupTwiceShowsOneAlert) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_Popup(1, "Missing file %s.", "a.xml"), DR_POPUP_CONTINUE);
    EXPECT_EQ(DR_Popup(1, "Missing file %s.", "a.xml"), DR_POPUP_OK);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOccurrences(shown, "[Warning] Missing file a.xml.\n"), 1u) << shown;
    // Both popups are logged.
    ASSERT_EQ(EntryCount(), 2);
    EXPECT_STREQ(Entry(0).text, "[WARNING] [POPUP] Missing file a.xml.");
    EXPECT_STREQ(Entry(1).text, "[WARNING] [POPUP] Missing file a.xml.");
}

TEST_F(LogTest, PopupRulesByModeFlagsButtonSetAndLevel) {
    struct Row {
        const char* name;
        bool developer_mode;
        bool no_popups;
        int minimum;
        int level;
        int button_set;
        int flags;
        int first_result;
        int second_result;
        size_t alerts;
        int log_lines;
    } rows[] = {
        {"developer mode, plain", true, false, 0, 2, 0, 0, 4, 1, 1, 2},
        {"developer mode, OK_CANCEL is not remembered", true, false, 0, 0, 2, 0, 4, 4, 2, 2},
        {"outside developer mode", false, false, 0, 1, 0, 0, 4, 4, 0, 2},
        {"outside developer mode, forced", false, false, 0, 2, 0, DRI_POPUP_FLAG_ALWAYS_SHOW, 4, 1, 1, 2},
        {"NO_POPUPS", true, true, 0, 1, 0, 0, 4, 4, 0, 2},
        {"below the minimum level", true, false, 2, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        DRI_Engine.developer_mode = row.developer_mode;
        DRI_Engine.logging_verbose_level = row.minimum;
        g_features.clear();
        if (row.no_popups) g_features.insert("NO_POPUPS");
        const std::string text = std::string("rule: ") + row.name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(DRI_Popup(row.level, row.button_set, text.c_str(), row.flags), row.first_result) << row.name;
        EXPECT_EQ(DRI_Popup(row.level, row.button_set, text.c_str(), row.flags), row.second_result) << row.name;
        const std::string shown = testing::internal::GetCapturedStderr();
        const char* title = row.level == 1 ? "[Warning] " : row.level == 2 ? "[Error] " : "[Info] ";
        EXPECT_EQ(CountOccurrences(shown, title + text + "\n"), row.alerts) << row.name << "\n" << shown;
        EXPECT_EQ(EntryCount(), row.log_lines) << row.name;
        DRI_StopLogging(&DRI_LogState);
        DRI_LogState.enabled = 1;
    }
}

TEST_F(LogTest, PopupSuppressedOutsideDeveloperModeIsShownLaterInDeveloperMode) {
    DRI_Engine.developer_mode = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DR_Popup(0, "not remembered while hidden"), DR_POPUP_CONTINUE);
    DRI_Engine.developer_mode = true;
    EXPECT_EQ(DR_Popup(0, "not remembered while hidden"), DR_POPUP_CONTINUE);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOccurrences(shown, "[Info] not remembered while hidden\n"), 1u) << shown;
}

TEST_F(LogTest, WorkerPopupReturnsAtOnceAndIsShownByTheNextFrame) {
    testing::internal::CaptureStderr();
    int results[2] = {-1, -1};
    EngineThread worker("Loader", [&results] {
        results[0] = DR_Popup(2, "raised on a worker");
        results[1] = DRI_Popup(0, 1, "second from a worker", 0);
    });
    worker.Wait();
    const std::string before = testing::internal::GetCapturedStderr();
    EXPECT_EQ(results[0], DR_POPUP_CONTINUE);
    EXPECT_EQ(results[1], DR_POPUP_CONTINUE);
    EXPECT_EQ(CountOccurrences(before, "[Error] raised on a worker\n"), 0u) << before;

    testing::internal::CaptureStderr();
    DRI_ShowQueuedPopups();
    DRI_ShowQueuedPopups();
    const std::string after = testing::internal::GetCapturedStderr();
    EXPECT_EQ(after, "[Error] raised on a worker\n[Info] second from a worker\n");
}

}  // namespace
