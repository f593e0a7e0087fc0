#include "engine/core/threading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// --- Messages, caught through a services table of our own ---

using test_support::ClearMessages;
using test_support::CountMessages;
using test_support::CountMessagesOfKind;

constexpr test_support::MessageKind kLog = test_support::MessageKind::kLog;
constexpr test_support::MessageKind kDebugPrint = test_support::MessageKind::kDebugPrint;
constexpr test_support::MessageKind kPopup = test_support::MessageKind::kPopup;

bool developer_mode = true;  // changed only while no engine thread runs

// Debug prints reach the record in developer mode only, as the engine's own do.
int CatchDebugPrint(const char* format, ...) {
    if (!developer_mode) return 0;
    va_list args;
    va_start(args, format);
    test_support::RecordMessage(kDebugPrint, 0, format, args);
    va_end(args);
    return 0;
}

bool IsDeveloperMode() { return developer_mode; }

// The services table of the whole program: messages recorded, debug prints only in developer
// mode. Made by the suite and kept to its end.
test_support::TestEngine* catching_engine = nullptr;

// --- Knowing when a launched thread has really ended ---

// Counts launches and ends of every thread the engine launches, including the engine's own
// work after the thread function returns.
struct LaunchCounter {
    std::mutex mutex;
    std::condition_variable condition;
    int launched = 0;
    int ended = 0;
    bool fail_next = false;  // the next launch fails with EAGAIN

    void WaitUntilAllEnded() {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return ended == launched; });
    }
};
LaunchCounter launches;

struct Trampoline {
    void* (*entry)(void*);
    void* argument;
};

void* RunTrampoline(void* data) {
    Trampoline trampoline = *static_cast<Trampoline*>(data);
    delete static_cast<Trampoline*>(data);
    trampoline.entry(trampoline.argument);
    std::lock_guard<std::mutex> lock(launches.mutex);
    launches.ended++;
    launches.condition.notify_all();
    return nullptr;
}

int CountingLauncher(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                     void* argument) {
    {
        std::lock_guard<std::mutex> lock(launches.mutex);
        if (launches.fail_next) {
            launches.fail_next = false;
            return EAGAIN;
        }
        launches.launched++;
    }
    const int result = pthread_create(thread, attributes, RunTrampoline, new Trampoline{entry, argument});
    if (result != 0) {
        std::lock_guard<std::mutex> lock(launches.mutex);
        launches.launched--;
    }
    return result;
}

int LaunchCount() {
    std::lock_guard<std::mutex> lock(launches.mutex);
    return launches.launched;
}

// A gate threads wait at until the test opens it, and a count of threads that arrived.
class Gate {
public:
    void Arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_++;
        condition_.notify_all();
        condition_.wait(lock, [this] { return open_; });
    }
    void WaitForArrivals(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [&] { return arrived_ >= count; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        condition_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    int arrived_ = 0;
    bool open_ = false;
};

// A thread function running a std::function.
void RunFunction(void* data) { (*static_cast<std::function<void()>*>(data))(); }

void DoNothing(void*) {}

// The first two threads of the process, created before any test: the second after the first
// has ended.
int first_thread_number = 0;
int second_thread_number = 0;

// Every test starts and ends with no engine thread running and developer mode on. The suite
// starts the threading service and its first two threads (the process's first threads when
// the suite runs first in its process) and shuts it down at its end.
class ThreadingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        catching_engine = new test_support::TestEngine;
        catching_engine->RecordMessages()
            .Set(&dr_api_t::DR_DebugPrint, CatchDebugPrint)
            .Set(&dr_api_t::DR_IsDeveloperModeEnabled, IsDeveloperMode);
        DRI_SetThreadLauncher(CountingLauncher);
        ASSERT_TRUE(DRI_InitThreading());
        first_thread_number = DR_Threading_CreateThread("First", DoNothing, nullptr, 0);
        launches.WaitUntilAllEnded();
        second_thread_number = DR_Threading_CreateThread("Second", DoNothing, nullptr, 0);
        launches.WaitUntilAllEnded();
    }
    static void TearDownTestSuite() {
        launches.WaitUntilAllEnded();
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        DRI_SetThreadLauncher(nullptr);
        delete catching_engine;
        catching_engine = nullptr;
    }

    void SetUp() override {
        developer_mode = true;
        ClearMessages();
    }
    void TearDown() override {
        launches.WaitUntilAllEnded();
        EXPECT_EQ(DRI_GetThreadCount(), 0);
        developer_mode = true;
    }
};

using ThreadRegistryTest = ThreadingTest;
using MutexTest = ThreadingTest;
using MainThreadAccessTest = ThreadingTest;

// --- Thread numbers ---

TEST_F(ThreadingTest, FirstThreadsAreNumberedTwoAndThreeAndTheMainThreadOne) {
    // Numbers are never reused in a process, so the suite's threads are the first ones only in
    // a process of their own: a fresh copy of this program runs this test alone and reports.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fprintf(stderr, "first thread %d, second thread %d\n", first_thread_number, second_thread_number);
            _exit(0);
        },
        testing::ExitedWithCode(0), "first thread 2, second thread 3\n");
    EXPECT_EQ(DR_Threading_GetCurrentThreadId(), 1);
    EXPECT_TRUE(DR_Threading_IsMainThread());
    ASSERT_NE(DRI_GetThreadState(), nullptr);
    EXPECT_EQ(DRI_GetThreadState()->number, 1);
}

TEST_F(ThreadingTest, EachThreadSeesItsOwnNumberNameAndFreshTextState) {
    const char* const names[] = {"Loader", "TimelineLoader", "ProfileSaver", "StageCreator"};
    struct Seen {
        int number = -1;
        bool main = true;
        std::string name;
        dr_thread_state_t state{};
    };
    Seen seen[4];
    std::function<void()> work[4];
    int numbers[4];
    for (int i = 0; i < 4; i++) {
        Seen* out = &seen[i];
        work[i] = [out] {
            out->number = DR_Threading_GetCurrentThreadId();
            out->main = DR_Threading_IsMainThread();
            const dr_thread_record_t* record = DRI_GetCurrentThreadRecord();
            out->name = record && record->name ? record->name : "<none>";
            if (DRI_GetThreadState()) out->state = *DRI_GetThreadState();
        };
        numbers[i] = DR_Threading_CreateThread(names[i], RunFunction, &work[i], 0);
    }
    launches.WaitUntilAllEnded();
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(names[i]);
        if (i > 0) {
            EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
        }
        EXPECT_EQ(seen[i].number, numbers[i]);
        EXPECT_FALSE(seen[i].main);
        EXPECT_EQ(seen[i].name, names[i]);
        EXPECT_EQ(seen[i].state.number, numbers[i]);
        EXPECT_EQ(seen[i].state.text_align_flags, 0);
        EXPECT_EQ(seen[i].state.text_wrap_width, 0.0f);
        EXPECT_EQ(seen[i].state.text_scale_x, 1.0f);
        EXPECT_EQ(seen[i].state.text_scale_y, 1.0f);
        EXPECT_EQ(seen[i].state.markup_disabled, 0);
    }
}

TEST_F(ThreadingTest, NonZeroFlagsStartNothing) {
    const int flags[] = {1, 2, -1, 0x40000000};
    for (int flag : flags) {
        SCOPED_TRACE(flag);
        ClearMessages();
        const int launched = LaunchCount();
        EXPECT_EQ(DR_Threading_CreateThread("Loader", DoNothing, nullptr, flag), 0);
        EXPECT_EQ(LaunchCount(), launched);
        EXPECT_EQ(CountMessages(kPopup, 1,
                                "DR_Threading_CreateThread: 'flags' must be set to zero - reserved for future use."),
                  1);
    }
}

TEST_F(ThreadingTest, NullNameRunsWithTheEmptyName) {
    struct Row {
        bool developer_mode;
        int popups;
    };
    const Row rows[] = {{true, 1}, {false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.developer_mode);
        developer_mode = row.developer_mode;
        ClearMessages();
        std::string name = "<not run>";
        std::function<void()> work = [&name] {
            const dr_thread_record_t* record = DRI_GetCurrentThreadRecord();
            name = record && record->name ? record->name : "<none>";
        };
        EXPECT_NE(DR_Threading_CreateThread(nullptr, RunFunction, &work, 0), 0);
        launches.WaitUntilAllEnded();
        EXPECT_EQ(name, "");
        EXPECT_EQ(CountMessages(kPopup, 1, "DR_Threading_CreateThread: creating a thread with null name."),
                  row.popups);
    }
}

TEST_F(ThreadingTest, FailedLaunchReturnsZeroAndLeavesNothingBehind) {
    {
        std::lock_guard<std::mutex> lock(launches.mutex);
        launches.fail_next = true;
    }
    bool ran = false;
    std::function<void()> work = [&ran] { ran = true; };
    EXPECT_EQ(DR_Threading_CreateThread("Doomed", RunFunction, &work, 0), 0);
    EXPECT_EQ(CountMessages(kLog, 2, "Error launching thread 'Doomed'."), 1);
    EXPECT_EQ(DRI_GetThreadCount(), 0);
    EXPECT_FALSE(ran);

    // The next launch works and gets a new number.
    const int number = DR_Threading_CreateThread("Loader", RunFunction, &work, 0);
    EXPECT_GT(number, 3);
    launches.WaitUntilAllEnded();
    EXPECT_TRUE(ran);
}

TEST_F(ThreadingTest, NullFunctionStartsAThreadThatEndsAtOnce) {
    EXPECT_NE(DR_Threading_CreateThread("Empty", nullptr, nullptr, 0), 0);
    launches.WaitUntilAllEnded();
}

// --- Registry ---

TEST_F(ThreadRegistryTest, ListsARunningThreadAndCountsIt) {
    Gate gate;
    int number = 0;
    std::function<void()> work = [&gate] { gate.Arrive(); };
    number = DR_Threading_CreateThread("Loader", RunFunction, &work, 0);
    gate.WaitForArrivals(1);

    EXPECT_EQ(DRI_GetThreadCount(), 1);
    ClearMessages();
    DRI_ListThreads();
    const std::vector<std::string> while_running = {
        "List of threads alive:", "#0. '<null>' (id 1)", "#1. 'Loader' (id " + std::to_string(number) + ")"};
    EXPECT_EQ(test_support::Texts(kDebugPrint), while_running);

    gate.Open();
    launches.WaitUntilAllEnded();
    EXPECT_EQ(DRI_GetThreadCount(), 0);
    ClearMessages();
    DRI_ListThreads();
    const std::vector<std::string> after = {"List of threads alive:", "#0. '<null>' (id 1)"};
    EXPECT_EQ(test_support::Texts(kDebugPrint), after);
}

TEST_F(ThreadRegistryTest, MainThreadHasARecordWithoutName) {
    const dr_thread_record_t* record = DRI_GetCurrentThreadRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, nullptr);
    EXPECT_EQ(record->number, 1);
}

TEST_F(ThreadRegistryTest, ThreadOutlivingTheRegistryEndsQuietly) {
    Gate gate;
    const dr_thread_record_t* record_after_shutdown = reinterpret_cast<const dr_thread_record_t*>(1);
    std::function<void()> work = [&] {
        gate.Arrive();
        record_after_shutdown = DRI_GetCurrentThreadRecord();
    };
    EXPECT_NE(DR_Threading_CreateThread("Survivor", RunFunction, &work, 0), 0);
    gate.WaitForArrivals(1);

    DRI_ShutdownThreadRegistry();
    EXPECT_EQ(DRI_GetThreadCount(), 0);
    EXPECT_EQ(DRI_GetCurrentThreadRecord(), nullptr);
    EXPECT_EQ(DRI_GetThreadState(), nullptr);
    EXPECT_EQ(DR_Threading_GetCurrentThreadId(), 0);
    EXPECT_FALSE(DR_Threading_IsMainThread());

    gate.Open();
    launches.WaitUntilAllEnded();
    EXPECT_EQ(record_after_shutdown, nullptr);
    EXPECT_EQ(DRI_GetThreadCount(), 0);
    EXPECT_EQ(CountMessagesOfKind(kLog), 0);  // no "Thread ref counter reporting" line

    // Start-up again gives the main thread back its state and record.
    ASSERT_TRUE(DRI_InitThreading());
    EXPECT_EQ(DR_Threading_GetCurrentThreadId(), 1);
    ASSERT_NE(DRI_GetCurrentThreadRecord(), nullptr);
}

// --- Named mutexes ---

TEST_F(MutexTest, OneRecordPerNonEmptyName) {
    struct Row {
        const char* first;
        const char* second;
        bool shared;
        int created_lines;  // "Created Mutex" lines for the first name
    };
    const Row rows[] = {
        {"DATAMAN", "DATAMAN", true, 1},
        {"", "", false, 2},
        {nullptr, nullptr, false, 2},
        {nullptr, "", false, 2},
        {"Loader", "loader", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first ? row.first : "<null>");
        ClearMessages();
        dr_mutex_t* a = DR_Threading_CreateMutex(row.first);
        dr_mutex_t* b = DR_Threading_CreateMutex(row.second);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a == b, row.shared);
        EXPECT_STREQ(a->name, row.first ? row.first : "");
        EXPECT_EQ(a->locked, 0);
        const std::string line = std::string("Created Mutex '") + (row.first ? row.first : "") + "'..";
        EXPECT_EQ(CountMessages(kDebugPrint, 0, line), row.created_lines);
        DR_Threading_DestroyMutex(a);
        if (b != a) DR_Threading_DestroyMutex(b);
    }
}

TEST_F(MutexTest, ThreadsCreatingOneNameShareOneRecord) {
    constexpr int kThreads = 6;
    dr_mutex_t* seen[kThreads] = {};
    std::function<void()> work[kThreads];
    for (int i = 0; i < kThreads; i++) {
        work[i] = [&seen, i] { seen[i] = DR_Threading_CreateMutex("AssetManager"); };
        EXPECT_NE(DR_Threading_CreateThread("Creator", RunFunction, &work[i], 0), 0);
    }
    launches.WaitUntilAllEnded();
    dr_mutex_t* main_record = DR_Threading_CreateMutex("AssetManager");
    for (dr_mutex_t* record : seen) EXPECT_EQ(record, main_record);
    EXPECT_EQ(CountMessages(kDebugPrint, 0, "Created Mutex 'AssetManager'.."), 1);
    DR_Threading_DestroyMutex(main_record);
}

TEST_F(MutexTest, DestroyEndsTheNameForEveryUser) {
    dr_mutex_t* mutex = DR_Threading_CreateMutex("ProfileSaver");
    DR_Threading_DestroyMutex(mutex);
    DR_Threading_DestroyMutex(nullptr);
    ClearMessages();
    dr_mutex_t* again = DR_Threading_CreateMutex("ProfileSaver");
    EXPECT_EQ(CountMessages(kDebugPrint, 0, "Created Mutex 'ProfileSaver'.."), 1);
    DR_Threading_DestroyMutex(again);
}

int site_lookups = 0;
dr_mutex_t* CountingCreateMutex(const char* name) {
    site_lookups++;
    return DR_Threading_CreateMutex(name);
}

// A lock site takes the engine's record for its name and keeps it; once a named mutex is
// destroyed it looks the name up again and gets a live record (a kept one would be used after
// it was freed). Under a threading service other than the engine's, it asks by name each time.
TEST_F(MutexTest, LockSitesKeepTheirMutexUntilOneIsDestroyed) {
    ASSERT_TRUE(dr && dr->threading);
    ASSERT_EQ(dr->threading->DR_Threading_CreateMutex, DR_Threading_CreateMutex);
    NamedLockSite site("SiteLock");
    dr_mutex_t* first = DR_Threading_CreateMutex("SiteLock");
    for (int i = 0; i < 3; i++) {
        ScopedNamedLock lock(site);
        EXPECT_EQ(first->locked, 1);
        EXPECT_EQ(site.found.load(), first);
    }
    EXPECT_EQ(first->locked, 0);
    DR_Threading_DestroyMutex(first);
    ClearMessages();
    {
        ScopedNamedLock lock(site);
        ASSERT_NE(site.found.load(), nullptr);
        EXPECT_EQ(site.found.load()->locked, 1);
    }
    EXPECT_EQ(CountMessages(kDebugPrint, 0, "Created Mutex 'SiteLock'.."), 1);
    dr_mutex_t* second = DR_Threading_CreateMutex("SiteLock");
    EXPECT_EQ(site.found.load(), second);

    dr_threading_api_t* engine_threading = dr->threading;
    dr_threading_api_t counting = *engine_threading;
    counting.DR_Threading_CreateMutex = CountingCreateMutex;
    dr->threading = &counting;
    site_lookups = 0;
    for (int i = 0; i < 3; i++) ScopedNamedLock lock(site);
    dr->threading = engine_threading;
    EXPECT_EQ(site_lookups, 3);
    DR_Threading_DestroyMutex(second);
}

TEST_F(MutexTest, NullMutexIsIgnored) {
    EXPECT_EQ(DR_Threading_LockMutex(nullptr), 0);
    EXPECT_EQ(DR_Threading_UnlockMutex(nullptr), 0);
    EXPECT_EQ(DR_Threading_TryLockMutex(nullptr), 0);
}

// Try-locks the mutex on another engine thread; 1 when it was taken there (and released).
int TryLockElsewhere(dr_mutex_t* mutex) {
    int result = -1;
    std::function<void()> work = [&] {
        result = DR_Threading_TryLockMutex(mutex);
        if (result == 1) DR_Threading_UnlockMutex(mutex);
    };
    EXPECT_NE(DR_Threading_CreateThread("TryLocker", RunFunction, &work, 0), 0);
    launches.WaitUntilAllEnded();
    return result;
}

TEST_F(MutexTest, RecursiveLockingAndTryLockFromAnotherThread) {
    dr_mutex_t* mutex = DR_Threading_CreateMutex("Recursive");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(TryLockElsewhere(mutex), 1);

    EXPECT_EQ(DR_Threading_LockMutex(mutex), 0);
    EXPECT_EQ(mutex->locked, 1);
    EXPECT_EQ(DR_Threading_LockMutex(mutex), 0);    // again, on the same thread
    EXPECT_EQ(DR_Threading_TryLockMutex(mutex), 1);  // and a third time
    EXPECT_EQ(TryLockElsewhere(mutex), 0);

    EXPECT_EQ(DR_Threading_UnlockMutex(mutex), 0);
    EXPECT_EQ(mutex->locked, 0);
    EXPECT_EQ(DR_Threading_UnlockMutex(mutex), 0);
    EXPECT_EQ(TryLockElsewhere(mutex), 0);  // still held once
    EXPECT_EQ(DR_Threading_UnlockMutex(mutex), 0);
    EXPECT_EQ(TryLockElsewhere(mutex), 1);
    DR_Threading_DestroyMutex(mutex);
}

// --- Core mutexes ---

TEST_F(MutexTest, CoreMutexesInIndexOrder) {
    const char* const names[DRI_CORE_MUTEX_COUNT] = {
        "PRINT",      "GET_MUTEX",      "CREATE_DIR", "GET_PATH",      "GET_BITMAP", "GET_SOUND", "GET_FONT",
        "GET_SHADER", "RESOURCE_QUEUE", "CORE_IMP",   "CORE_VARIABLE", "UNKNOWN",    "UNKNOWN"};
    for (int i = 0; i < DRI_CORE_MUTEX_COUNT; i++) {
        SCOPED_TRACE(i);
        ASSERT_NE(DRI_GetCoreMutex(i), nullptr);
        EXPECT_STREQ(DRI_GetCoreMutex(i)->name, names[i]);
    }
    EXPECT_EQ(DRI_GetCoreMutex(-1), nullptr);
    EXPECT_EQ(DRI_GetCoreMutex(DRI_CORE_MUTEX_COUNT), nullptr);
    EXPECT_NE(DRI_GetCoreMutex(DRI_CORE_MUTEX_SEARCH_PATHS), DRI_GetCoreMutex(DRI_CORE_MUTEX_BUFFERS));
}

TEST_F(MutexTest, CoreMutexesAreNotFoundByName) {
    dr_mutex_t* print = DR_Threading_CreateMutex("PRINT");
    EXPECT_NE(print, DRI_GetCoreMutex(DRI_CORE_MUTEX_PRINT));
    EXPECT_EQ(CountMessages(kDebugPrint, 0, "Created Mutex 'PRINT'.."), 1);
    DR_Threading_DestroyMutex(print);
}

TEST_F(MutexTest, LockCoreMutexByIndex) {
    DRI_LockCoreMutex(DRI_CORE_MUTEX_CORE_IMP);
    EXPECT_EQ(DRI_GetCoreMutex(DRI_CORE_MUTEX_CORE_IMP)->locked, 1);
    EXPECT_EQ(TryLockElsewhere(DRI_GetCoreMutex(DRI_CORE_MUTEX_CORE_IMP)), 0);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_CORE_IMP);
    EXPECT_EQ(DRI_GetCoreMutex(DRI_CORE_MUTEX_CORE_IMP)->locked, 0);
    EXPECT_EQ(TryLockElsewhere(DRI_GetCoreMutex(DRI_CORE_MUTEX_CORE_IMP)), 1);
    // Indices outside the table do nothing.
    DRI_LockCoreMutex(-1);
    DRI_UnlockCoreMutex(-1);
    DRI_LockCoreMutex(DRI_CORE_MUTEX_COUNT);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_COUNT);
}

TEST_F(MutexTest, DestroyedCoreMutexLeavesItsSlotEmpty) {
    DR_Threading_DestroyMutex(DRI_GetCoreMutex(DRI_CORE_MUTEX_CREATE_DIR));
    EXPECT_EQ(DRI_GetCoreMutex(DRI_CORE_MUTEX_CREATE_DIR), nullptr);
    DRI_LockCoreMutex(DRI_CORE_MUTEX_CREATE_DIR);  // nothing to lock
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_CREATE_DIR);
    ASSERT_TRUE(DRI_InitThreading());
    ASSERT_NE(DRI_GetCoreMutex(DRI_CORE_MUTEX_CREATE_DIR), nullptr);
    EXPECT_STREQ(DRI_GetCoreMutex(DRI_CORE_MUTEX_CREATE_DIR)->name, "CREATE_DIR");
}

TEST_F(MutexTest, DestroyMutexesKeepsThemWhileThreadsRun) {
    Gate gate;
    std::function<void()> work = [&gate] { gate.Arrive(); };
    dr_mutex_t* named = DR_Threading_CreateMutex("DATAMAN");
    EXPECT_NE(DR_Threading_CreateThread("Straggler", RunFunction, &work, 0), 0);
    gate.WaitForArrivals(1);

    DRI_DestroyMutexes();
    EXPECT_NE(DRI_GetCoreMutex(DRI_CORE_MUTEX_PRINT), nullptr);
    ClearMessages();
    EXPECT_EQ(DR_Threading_CreateMutex("DATAMAN"), named);
    EXPECT_EQ(CountMessagesOfKind(kDebugPrint), 0);

    gate.Open();
    launches.WaitUntilAllEnded();
    DRI_DestroyMutexes();
    for (int i = 0; i < DRI_CORE_MUTEX_COUNT; i++) EXPECT_EQ(DRI_GetCoreMutex(i), nullptr);
    dr_mutex_t* fresh = DR_Threading_CreateMutex("DATAMAN");
    EXPECT_EQ(CountMessages(kDebugPrint, 0, "Created Mutex 'DATAMAN'.."), 1);
    DR_Threading_DestroyMutex(fresh);
    ASSERT_TRUE(DRI_InitThreading());
}

// --- Main-thread access ---

TEST_F(MainThreadAccessTest, MainThreadAlwaysHasAccessAndNeverCounts) {
    EXPECT_TRUE(DR_Threading_HasMainThreadAccess());
    DR_Threading_LockMainThreadAccess();
    EXPECT_EQ(DRI_GetMainThreadAccessCount(), 0);
    DR_Threading_UnlockMainThreadAccess();
    EXPECT_EQ(DRI_GetMainThreadAccessCount(), 0);
}

TEST_F(MainThreadAccessTest, WorkerRunsBetweenFrames) {
    // The main thread plays the frame: it holds the lock for its work and opens it once per
    // frame. in_frame_work is written only while the main thread holds the lock.
    bool in_frame_work = false;
    std::atomic<bool> worker_done{false};
    bool access_before = true;
    bool access_inside = false;
    bool overlapped_frame_work = true;
    std::function<void()> work = [&] {
        access_before = DR_Threading_HasMainThreadAccess();
        DR_Threading_LockMainThreadAccess();
        access_inside = DR_Threading_HasMainThreadAccess();
        overlapped_frame_work = in_frame_work;
        DR_Threading_UnlockMainThreadAccess();
        worker_done = true;
    };

    DRI_LockMainThreadAccess();
    in_frame_work = true;
    EXPECT_NE(DR_Threading_CreateThread("Loader", RunFunction, &work, 0), 0);
    while (!worker_done) {
        in_frame_work = false;
        DRI_OpenMainThreadAccess();
        in_frame_work = true;
    }
    in_frame_work = false;
    DRI_UnlockMainThreadAccess();
    launches.WaitUntilAllEnded();

    EXPECT_FALSE(access_before);
    EXPECT_TRUE(access_inside);
    EXPECT_FALSE(overlapped_frame_work);
    EXPECT_EQ(DRI_GetMainThreadAccessCount(), 0);
}

TEST_F(MainThreadAccessTest, AnyHolderGivesEveryThreadAccess) {
    Gate holding;
    Gate observed;
    bool seen_by_other = false;
    std::function<void()> holder = [&] {
        DR_Threading_LockMainThreadAccess();
        holding.Arrive();  // returns once the test opens the gate
        DR_Threading_UnlockMainThreadAccess();
    };
    std::function<void()> observer = [&] {
        seen_by_other = DR_Threading_HasMainThreadAccess();
        observed.Arrive();
    };
    EXPECT_NE(DR_Threading_CreateThread("Holder", RunFunction, &holder, 0), 0);
    holding.WaitForArrivals(1);
    EXPECT_EQ(DRI_GetMainThreadAccessCount(), 1);
    EXPECT_NE(DR_Threading_CreateThread("Observer", RunFunction, &observer, 0), 0);
    observed.WaitForArrivals(1);
    observed.Open();
    holding.Open();
    launches.WaitUntilAllEnded();
    EXPECT_TRUE(seen_by_other);
    EXPECT_EQ(DRI_GetMainThreadAccessCount(), 0);
}

// --- Table ---

TEST_F(ThreadingTest, TableCarriesEverySlot) {
    dr_threading_api_t table{};
    DRI_FillThreadingTable(&table);
    void* const* slots = reinterpret_cast<void* const*>(&table);
    for (size_t i = 0; i < sizeof table / sizeof(void*); i++) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

}  // namespace
