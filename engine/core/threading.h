// Engine threads and locks: named detached threads with their per-thread state, the thread
// registry, named recursive mutexes, the core mutexes, the main-thread access lock and sleeps.
#pragma once

#include <atomic>
#include <mutex>

#include <pthread.h>

#include <cstdint>

#include "engine/core/dr_api.h"

// A named recursive mutex. Creators of one non-empty name share one record.
struct dr_mutex_t {
    char* name;              // own copy (malloc); "" for a nameless mutex
    pthread_mutex_t* mutex;  // recursive POSIX mutex (malloc)
    uint8_t locked;          // 1 right after each lock, 0 right before each unlock
};

// One engine thread's state, reached through thread-local storage. The text fields are the
// thread's text-drawing state, read and written by the graphics text services.
struct dr_thread_state_t {
    int32_t number;  // 1 for the main thread
    int32_t text_align_flags;
    float text_angle;
    float text_wrap_width;
    float text_scale_x;
    float text_scale_y;
    float character_spacing;
    float line_spacing;
    uint8_t markup_disabled;
    uint8_t justified;
};

// One running engine thread in the thread registry.
struct dr_thread_record_t {
    char* name;         // owned; null for the main thread
    pthread_t handle;   // zero for the main thread
    int32_t number;
};

// The core mutexes, in creation order. Lock orders: PRINT before "DR_CONSOLE"; GET_PATH, then
// SEARCH_PATHS, then a file-system back end's own lock. GET_MUTEX and the thread registry's
// lock are always taken last.
enum {
    DRI_CORE_MUTEX_PRINT = 0,
    DRI_CORE_MUTEX_GET_MUTEX = 1,
    DRI_CORE_MUTEX_CREATE_DIR = 2,
    DRI_CORE_MUTEX_GET_PATH = 3,
    DRI_CORE_MUTEX_GET_BITMAP = 4,
    DRI_CORE_MUTEX_GET_SOUND = 5,
    DRI_CORE_MUTEX_GET_FONT = 6,
    DRI_CORE_MUTEX_GET_SHADER = 7,
    DRI_CORE_MUTEX_RESOURCE_QUEUE = 8,
    DRI_CORE_MUTEX_CORE_IMP = 9,
    DRI_CORE_MUTEX_CORE_VARIABLE = 10,
    DRI_CORE_MUTEX_SEARCH_PATHS = 11,  // named "UNKNOWN"
    DRI_CORE_MUTEX_BUFFERS = 12,       // named "UNKNOWN"
    DRI_CORE_MUTEX_COUNT = 13
};

// --- Threading services (the threading sub-table) ---

// Starts a detached engine thread running function(data) and returns its number (2, 3, ...;
// numbers are never reused). Returns 0 and starts nothing when flags is not 0 or the thread
// cannot be launched. A null name runs the thread with the empty name.
int DR_Threading_CreateThread(const char* name, dr_thread_function_t function, void* data, int flags);
// The calling thread's number: 1 on the main thread, 0 on a thread the engine did not start.
int DR_Threading_GetCurrentThreadId();
// Finds the registered mutex of a non-empty name, or creates and registers a new one; a null or
// empty name always creates a new one. Null when the mutex cannot be created.
dr_mutex_t* DR_Threading_CreateMutex(const char* name);
bool DR_Threading_IsMainThread();
// True on the main thread, or while any thread holds or waits for the main-thread access lock.
bool DR_Threading_HasMainThreadAccess();
// Lock and unlock return the POSIX result (0 on success); a null mutex is ignored and gives 0.
int DR_Threading_LockMutex(dr_mutex_t* mutex);
int DR_Threading_UnlockMutex(dr_mutex_t* mutex);
// 1 when the mutex was taken (also when the caller already holds it), else 0; null gives 0.
int DR_Threading_TryLockMutex(dr_mutex_t* mutex);
// Unregisters and frees the mutex; every user of its name loses it. Null is ignored.
void DR_Threading_DestroyMutex(dr_mutex_t* mutex);
// 0 or a negative time returns at once.
void DR_Threading_Sleep(int milliseconds);
void DR_Threading_SleepNanoseconds(int64_t nanoseconds);
// Worker threads take the main-thread access lock to run main-thread work between frames;
// on the main thread both do nothing.
void DR_Threading_LockMainThreadAccess();
void DR_Threading_UnlockMainThreadAccess();
// Holds the main-thread access lock for a scope, so start-up work on a worker thread does not
// run while the main thread's frame walks the same records.
class MainThreadAccessScope {
public:
    MainThreadAccessScope() { DR_Threading_LockMainThreadAccess(); }
    ~MainThreadAccessScope() { DR_Threading_UnlockMainThreadAccess(); }
    MainThreadAccessScope(const MainThreadAccessScope&) = delete;
    MainThreadAccessScope& operator=(const MainThreadAccessScope&) = delete;
};
void DR_Threading_Yield();

// Fills the 16 threading slots (the two job slots come from the job queue).
void DRI_FillThreadingTable(dr_threading_api_t* table);

// --- Start-up and shutdown ---

// Gives the calling (main) thread its state (number 1) and its registry record (no name), and
// creates the 13 core mutexes. Calling it again keeps what exists. False when a core mutex
// cannot be created.
bool DRI_InitThreading();
// A mutex record outside the named-mutex registry; null when it cannot be created.
dr_mutex_t* DRI_CreateCoreMutex(const char* name);
// The core mutex of that index; null outside 0..12 or while the core mutexes do not exist.
dr_mutex_t* DRI_GetCoreMutex(int index);
// Lock and unlock a core mutex by index; they do nothing while it does not exist.
void DRI_LockCoreMutex(int index);
void DRI_UnlockCoreMutex(int index);

// Number of engine threads started and not yet finished.
int DRI_GetThreadCount();
// Debug prints "List of threads alive:" and one line per registered thread, holding the
// registry's lock.
void DRI_ListThreads();
// Destroys the core mutexes, then every registered named mutex (the log state forgets its
// own). While engine threads still run, the mutexes are left in place: those threads may
// still hold them.
void DRI_DestroyMutexes();
// Frees every registry record and the calling thread's state. Threads still running are no
// longer counted, and skip the registry when they end.
void DRI_ShutdownThreadRegistry();

// The calling thread's registry record; null when it has none (threads the engine did not
// start, and every thread after the registry was shut down).
dr_thread_record_t* DRI_GetCurrentThreadRecord();
// The calling thread's state; null on a thread the engine did not start.
dr_thread_state_t* DRI_GetThreadState();

// --- The frame's side of the main-thread access lock (main thread only) ---

void DRI_LockMainThreadAccess();
void DRI_UnlockMainThreadAccess();
// Opens the lock once: releases it, sleeps 1 ms when a worker holds or waits for it, and
// takes it again.
void DRI_OpenMainThreadAccess();
// Threads holding or waiting for the lock through DR_Threading_LockMainThreadAccess.
int DRI_GetMainThreadAccessCount();

// Replaces how threads are launched (same contract as pthread_create); null restores
// pthread_create. Lets tests make a launch fail.
typedef int (*dr_thread_launcher_t)(pthread_t* thread, const pthread_attr_t* attributes,
                                    void* (*entry)(void*), void* argument);
void DRI_SetThreadLauncher(dr_thread_launcher_t launcher);

// --- Scoped helpers for engine code ---

// Holds a core mutex for one scope.
class CoreMutexLock {
public:
    explicit CoreMutexLock(int index) : index_(index) { DRI_LockCoreMutex(index_); }
    ~CoreMutexLock() { DRI_UnlockCoreMutex(index_); }
    CoreMutexLock(const CoreMutexLock&) = delete;
    CoreMutexLock& operator=(const CoreMutexLock&) = delete;

private:
    int index_;
};

// One named engine mutex as code declares it, once, at namespace scope: its name, the
// process-wide lock that stands in for it before the threading service exists, and the
// engine's own mutex last found for the name with the named mutexes' generation it was found
// in, so that the name is looked up again only once a named mutex was destroyed. A threading
// service other than the engine's own is asked by name on every use.
struct NamedLockSite {
    explicit NamedLockSite(const char* lock_name) : name(lock_name) {}
    const char* name;
    std::recursive_mutex fallback;
    std::atomic<dr_mutex_t*> found{nullptr};
    std::atomic<uint64_t> found_in{0};  // 0: not looked up yet
};

// A named engine mutex, usable with std::lock_guard, std::unique_lock and
// std::condition_variable_any, obtained through the threading service: by name on every use,
// or once per site. Before the threading service exists (early start-up, tests without it)
// the given process-wide lock stands in.
class NamedMutexLock {
public:
    NamedMutexLock(const char* name, std::recursive_mutex* fallback);
    explicit NamedMutexLock(NamedLockSite& site);
    void lock();
    void unlock();

private:
    dr_mutex_t* mutex_;
    std::recursive_mutex* fallback_;
};

// Holds a named engine mutex (see NamedMutexLock) for one scope.
class ScopedNamedLock {
public:
    explicit ScopedNamedLock(NamedLockSite& site) : lock_(site) { lock_.lock(); }
    ~ScopedNamedLock() { lock_.unlock(); }
    ScopedNamedLock(const ScopedNamedLock&) = delete;
    ScopedNamedLock& operator=(const ScopedNamedLock&) = delete;

private:
    NamedMutexLock lock_;
};
