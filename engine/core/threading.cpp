// Engine threads, the thread registry, named and core mutexes and the main-thread access lock.
#include "engine/core/threading.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "engine/core/array.h"
#include "engine/core/engine_state.h"
#include "engine/core/job_queue.h"
#include "engine/core/log.h"
#include "engine/core/root_services.h"

namespace {

// --- Messages ---

// Messages go through the services table once it exists, so they reach the log it names.
int (*LogSlot())(int, const char*, ...) { return dr && dr->DR_Log ? dr->DR_Log : DR_Log; }
int (*DebugPrintSlot())(const char*, ...) {
    return dr && dr->DR_DebugPrint ? dr->DR_DebugPrint : DR_DebugPrint;
}
int (*PopupSlot())(int, const char*, ...) { return dr && dr->DR_Popup ? dr->DR_Popup : DR_Popup; }
bool DeveloperMode() {
    return dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled()
                                               : DR_IsDeveloperModeEnabled();
}

// --- Thread state and registry ---

// The calling thread's state; set for the main thread and for threads started here.
thread_local dr_thread_state_t* current_thread_state = nullptr;

char registry_lock_name[] = "DRT_TIM";
pthread_mutex_t registry_pthread_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// The registry's lock lives as long as the process: threads that outlive the registry's
// shutdown still take it when they end.
dr_mutex_t registry_lock = {registry_lock_name, &registry_pthread_mutex, 0};

// All guarded by registry_lock. The record list is never destroyed: threads still ending
// while the process exits may use it.
Array<dr_thread_record_t*>& thread_records = *new Array<dr_thread_record_t*>();
int thread_count = 0;        // engine threads started and not yet finished
int next_thread_number = 2;  // the main thread is 1; numbers are never reused
int registry_generation = 0;  // advanced by each shutdown of the registry
bool registry_closed = false;

std::atomic<dr_thread_launcher_t> thread_launcher{nullptr};

// Everything a new thread needs; owned by the thread once it is launched.
struct LaunchRecord {
    dr_thread_function_t function;
    char* name;
    void* data;
    int number;
};

class RegistryLock {
public:
    RegistryLock() { DR_Threading_LockMutex(&registry_lock); }
    ~RegistryLock() { DR_Threading_UnlockMutex(&registry_lock); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

dr_thread_state_t* NewThreadState(int number) {
    dr_thread_state_t* state = new dr_thread_state_t();
    state->number = number;
    state->text_scale_x = 1.0f;
    state->text_scale_y = 1.0f;
    return state;
}

// The registry record of a thread number, or null. Caller holds registry_lock.
dr_thread_record_t* FindThreadRecord(int number) {
    for (dr_thread_record_t* record : thread_records) {
        if (record->number == number) return record;
    }
    return nullptr;
}

void* ThreadEntry(void* argument) {
    LaunchRecord* launch = static_cast<LaunchRecord*>(argument);
    dr_thread_state_t* state = NewThreadState(launch->number);
    current_thread_state = state;

    dr_thread_record_t* record = nullptr;
    int generation = 0;
    {
        RegistryLock lock;
        if (!registry_closed) {
            thread_count++;
            record = new dr_thread_record_t{launch->name, pthread_self(), launch->number};
            launch->name = nullptr;  // the record owns it now
            thread_records.Add(record);
            generation = registry_generation;
        }
    }

    if (launch->function) launch->function(launch->data);

    bool counter_negative = false;
    int counter = 0;
    {
        RegistryLock lock;
        // After a shutdown of the registry this thread's record is gone and it is no longer
        // counted.
        if (record && generation == registry_generation) {
            counter = --thread_count;
            counter_negative = counter < 0;
            thread_records.Remove(record);
            free(record->name);
            delete record;
        }
    }
    if (counter_negative) LogSlot()(1, "Thread ref counter reporting %d", counter);

    current_thread_state = nullptr;
    delete state;
    free(launch->name);
    delete launch;
    return nullptr;
}

// --- Named and core mutexes ---

// The named-mutex registry, guarded by core mutex GET_MUTEX. Never destroyed, like the
// mutexes left in it at exit.
Array<dr_mutex_t*>& named_mutexes = *new Array<dr_mutex_t*>();
// Raised before a named mutex is freed (see NamedLockSite).
std::atomic<uint64_t> named_mutex_generation{1};

const char* const kCoreMutexNames[DRI_CORE_MUTEX_COUNT] = {
    "PRINT",      "GET_MUTEX",      "CREATE_DIR", "GET_PATH",      "GET_BITMAP", "GET_SOUND", "GET_FONT",
    "GET_SHADER", "RESOURCE_QUEUE", "CORE_IMP",   "CORE_VARIABLE", "UNKNOWN",    "UNKNOWN"};

// Written at start-up and shutdown on the main thread; read by every locker.
std::atomic<dr_mutex_t*> core_mutexes[DRI_CORE_MUTEX_COUNT];

dr_mutex_t* NewMutexRecord(const char* name) {
    dr_mutex_t* record = new (std::nothrow) dr_mutex_t();
    char* name_copy = strdup(name);
    pthread_mutex_t* mutex = static_cast<pthread_mutex_t*>(malloc(sizeof(pthread_mutex_t)));
    bool ready = record && name_copy && mutex;
    if (ready) {
        pthread_mutexattr_t attributes;
        ready = pthread_mutexattr_init(&attributes) == 0;
        if (ready) {
            ready = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutex_init(mutex, &attributes) == 0;
            pthread_mutexattr_destroy(&attributes);
        }
    }
    if (!ready) {
        free(mutex);
        free(name_copy);
        delete record;
        return nullptr;
    }
    record->name = name_copy;
    record->mutex = mutex;
    record->locked = 0;
    return record;
}

void FreeMutexRecord(dr_mutex_t* record) {
    pthread_mutex_destroy(record->mutex);
    free(record->mutex);
    free(record->name);
    delete record;
}

// --- Main-thread access ---

// Threads holding or waiting for the main-thread access lock; the frame reads it unlocked.
std::atomic<int32_t> main_thread_access_count{0};

}  // namespace

// --- Threads ---

int DR_Threading_CreateThread(const char* name, dr_thread_function_t function, void* data, int flags) {
    if (!name) {
        if (DeveloperMode()) PopupSlot()(1, "DR_Threading_CreateThread: creating a thread with null name.");
        name = "";
    }
    if (flags != 0) {
        PopupSlot()(1, "DR_Threading_CreateThread: 'flags' must be set to zero - reserved for future use.");
        return 0;
    }

    int number;
    {
        RegistryLock lock;
        number = next_thread_number++;
    }

    LaunchRecord* launch = new (std::nothrow) LaunchRecord{function, strdup(name), data, number};
    int result = EAGAIN;
    if (launch && launch->name) {
        pthread_attr_t attributes;
        result = pthread_attr_init(&attributes);
        if (result == 0) {
            result = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            if (result == 0) {
                pthread_t thread;
                dr_thread_launcher_t launcher = thread_launcher.load();
                result = launcher ? launcher(&thread, &attributes, ThreadEntry, launch)
                                  : pthread_create(&thread, &attributes, ThreadEntry, launch);
            }
            pthread_attr_destroy(&attributes);
        }
    }
    if (result != 0) {
        // Nothing runs: the caller must not wait for this thread.
        LogSlot()(2, "Error launching thread '%s'.", name);
        if (launch) free(launch->name);
        delete launch;
        return 0;
    }
    return number;
}

int DR_Threading_GetCurrentThreadId() {
    return current_thread_state ? current_thread_state->number : 0;
}

bool DR_Threading_IsMainThread() { return current_thread_state && current_thread_state->number == 1; }

void DR_Threading_Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    if (milliseconds >= 1000) {
        sleep(static_cast<unsigned>(milliseconds / 1000));
        milliseconds %= 1000;
    }
    if (milliseconds > 0) usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

void DR_Threading_SleepNanoseconds(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

void DR_Threading_Yield() { sched_yield(); }

// --- Mutexes ---

dr_mutex_t* DR_Threading_CreateMutex(const char* name) {
    if (!name) name = "";
    dr_mutex_t* found = nullptr;
    dr_mutex_t* created = nullptr;
    DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_MUTEX);
    if (name[0]) {
        for (dr_mutex_t* record : named_mutexes) {
            if (strcmp(record->name, name) == 0) {
                found = record;
                break;
            }
        }
    }
    if (!found) {
        created = NewMutexRecord(name);
        if (created) named_mutexes.Add(created);
    }
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_MUTEX);

    if (found) return found;
    if (!created) {
        LogSlot()(2, "Unable to create mutex '%s'.", name);
        return nullptr;
    }
    DebugPrintSlot()("Created Mutex '%s'..", name);
    return created;
}

void DR_Threading_DestroyMutex(dr_mutex_t* mutex) {
    if (!mutex) return;
    // A destroyed core mutex leaves its slot empty, so locking it by index does nothing.
    for (std::atomic<dr_mutex_t*>& slot : core_mutexes) {
        dr_mutex_t* expected = mutex;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // When this is GET_MUTEX itself, its slot is empty now and it does not lock itself.
    DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_MUTEX);
    named_mutexes.Remove(mutex);
    named_mutex_generation.fetch_add(1, std::memory_order_acq_rel);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_MUTEX);
    FreeMutexRecord(mutex);
}

int DR_Threading_LockMutex(dr_mutex_t* mutex) {
    if (!mutex) return 0;
    const int result = pthread_mutex_lock(mutex->mutex);
    if (result == 0) mutex->locked = 1;
    return result;
}

int DR_Threading_UnlockMutex(dr_mutex_t* mutex) {
    if (!mutex) return 0;
    mutex->locked = 0;
    return pthread_mutex_unlock(mutex->mutex);
}

int DR_Threading_TryLockMutex(dr_mutex_t* mutex) {
    if (!mutex) return 0;
    if (pthread_mutex_trylock(mutex->mutex) != 0) return 0;
    mutex->locked = 1;
    return 1;
}

// --- Main-thread access ---

bool DR_Threading_HasMainThreadAccess() {
    return DR_Threading_IsMainThread() || main_thread_access_count.load() > 0;
}

void DR_Threading_LockMainThreadAccess() {
    if (DR_Threading_IsMainThread()) return;
    main_thread_access_count.fetch_add(1);
    DRI_Engine.main_thread_access.lock();
}

void DR_Threading_UnlockMainThreadAccess() {
    if (DR_Threading_IsMainThread()) return;
    DRI_Engine.main_thread_access.unlock();
    main_thread_access_count.fetch_sub(1);
}

void DRI_LockMainThreadAccess() { DRI_Engine.main_thread_access.lock(); }

void DRI_UnlockMainThreadAccess() { DRI_Engine.main_thread_access.unlock(); }

void DRI_OpenMainThreadAccess() {
    DRI_Engine.main_thread_access.unlock();
    if (main_thread_access_count.load() >= 1) DR_Threading_Sleep(1);
    DRI_Engine.main_thread_access.lock();
}

int DRI_GetMainThreadAccessCount() { return main_thread_access_count.load(); }

// --- Table ---

void DRI_FillThreadingTable(dr_threading_api_t* table) {
    table->DR_Threading_CreateThread = DR_Threading_CreateThread;
    table->DR_Threading_GetCurrentThreadId = DR_Threading_GetCurrentThreadId;
    table->DR_Threading_CreateMutex = DR_Threading_CreateMutex;
    table->DR_Threading_IsMainThread = DR_Threading_IsMainThread;
    table->DR_Threading_HasMainThreadAccess = DR_Threading_HasMainThreadAccess;
    table->DR_Threading_LockMutex = DR_Threading_LockMutex;
    table->DR_Threading_DestroyMutex = DR_Threading_DestroyMutex;
    table->DR_Threading_QueueJob = DR_Threading_QueueJob;
    table->DR_Threading_Sleep = DR_Threading_Sleep;
    table->DR_Threading_SleepNanoseconds = DR_Threading_SleepNanoseconds;
    table->DR_Threading_LockMainThreadAccess = DR_Threading_LockMainThreadAccess;
    table->DR_Threading_UnlockMainThreadAccess = DR_Threading_UnlockMainThreadAccess;
    table->DR_Threading_TryLockMutex = DR_Threading_TryLockMutex;
    table->DR_Threading_UnlockMutex = DR_Threading_UnlockMutex;
    table->DR_Threading_FinishJobs = DR_Threading_FinishJobs;
    table->DR_Threading_Yield = DR_Threading_Yield;
}

// --- Start-up and shutdown ---

dr_mutex_t* DRI_CreateCoreMutex(const char* name) { return NewMutexRecord(name ? name : ""); }

bool DRI_InitThreading() {
    if (!current_thread_state) current_thread_state = NewThreadState(1);
    {
        RegistryLock lock;
        registry_closed = false;
        if (!FindThreadRecord(current_thread_state->number)) {
            thread_records.Add(new dr_thread_record_t{nullptr, pthread_t(), current_thread_state->number});
        }
    }
    bool all_created = true;
    for (int i = 0; i < DRI_CORE_MUTEX_COUNT; i++) {
        if (core_mutexes[i].load()) continue;
        dr_mutex_t* mutex = DRI_CreateCoreMutex(kCoreMutexNames[i]);
        if (!mutex) {
            LogSlot()(2, "Unable to create mutex '%s'.", kCoreMutexNames[i]);
            all_created = false;
        }
        core_mutexes[i].store(mutex);
    }
    return all_created;
}

dr_mutex_t* DRI_GetCoreMutex(int index) {
    if (index < 0 || index >= DRI_CORE_MUTEX_COUNT) return nullptr;
    return core_mutexes[index].load();
}

void DRI_LockCoreMutex(int index) { DR_Threading_LockMutex(DRI_GetCoreMutex(index)); }

void DRI_UnlockCoreMutex(int index) { DR_Threading_UnlockMutex(DRI_GetCoreMutex(index)); }

int DRI_GetThreadCount() {
    RegistryLock lock;
    return thread_count;
}

void DRI_ListThreads() {
    RegistryLock lock;
    DebugPrintSlot()("List of threads alive:");
    for (int i = 0; i < thread_records.Count(); i++) {
        const dr_thread_record_t* record = thread_records[i];
        DebugPrintSlot()("#%d. '%s' (id %u)", i, record->name ? record->name : "<null>",
                         static_cast<unsigned>(record->number));
    }
}

void DRI_DestroyMutexes() {
    if (DRI_GetThreadCount() > 0) return;
    for (std::atomic<dr_mutex_t*>& slot : core_mutexes) {
        dr_mutex_t* mutex = slot.exchange(nullptr);
        if (mutex) FreeMutexRecord(mutex);
    }
    // The core mutexes are gone, so nothing guards the named registry any more: only the
    // main thread is left.
    while (named_mutexes.Count() > 0) DR_Threading_DestroyMutex(named_mutexes[0]);
    // The log's mutex was one of them: a later log line must not lock freed memory.
    DRI_LogState.mutex = nullptr;
}

void DRI_ShutdownThreadRegistry() {
    {
        RegistryLock lock;
        for (dr_thread_record_t* record : thread_records) {
            free(record->name);
            delete record;
        }
        thread_records.Clear();
        thread_count = 0;
        registry_generation++;
        registry_closed = true;
    }
    delete current_thread_state;
    current_thread_state = nullptr;
}

dr_thread_record_t* DRI_GetCurrentThreadRecord() {
    if (!current_thread_state) return nullptr;
    RegistryLock lock;
    if (registry_closed) return nullptr;
    return FindThreadRecord(current_thread_state->number);
}

dr_thread_state_t* DRI_GetThreadState() { return current_thread_state; }

void DRI_SetThreadLauncher(dr_thread_launcher_t launcher) { thread_launcher.store(launcher); }

NamedMutexLock::NamedMutexLock(const char* name, std::recursive_mutex* fallback) : mutex_(nullptr), fallback_(fallback) {
    if (dr && dr->threading && dr->threading->DR_Threading_CreateMutex) {
        mutex_ = dr->threading->DR_Threading_CreateMutex(name);
    }
}

NamedMutexLock::NamedMutexLock(NamedLockSite& site) : mutex_(nullptr), fallback_(&site.fallback) {
    if (!dr || !dr->threading || !dr->threading->DR_Threading_CreateMutex) return;
    if (dr->threading->DR_Threading_CreateMutex != DR_Threading_CreateMutex) {
        mutex_ = dr->threading->DR_Threading_CreateMutex(site.name);
        return;
    }
    // The engine's records are freed only by DR_Threading_DestroyMutex, which raises the
    // generation first: a record found in the present generation is still alive.
    const uint64_t generation = named_mutex_generation.load(std::memory_order_acquire);
    if (site.found_in.load(std::memory_order_acquire) == generation) {
        mutex_ = site.found.load(std::memory_order_relaxed);
        if (mutex_) return;
    }
    mutex_ = DR_Threading_CreateMutex(site.name);
    if (!mutex_) return;
    site.found.store(mutex_, std::memory_order_relaxed);
    site.found_in.store(generation, std::memory_order_release);
}

void NamedMutexLock::lock() {
    if (mutex_) {
        dr->threading->DR_Threading_LockMutex(mutex_);
    } else {
        fallback_->lock();
    }
}

void NamedMutexLock::unlock() {
    if (mutex_) {
        dr->threading->DR_Threading_UnlockMutex(mutex_);
    } else {
        fallback_->unlock();
    }
}
