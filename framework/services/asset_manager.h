// A bag of engine resources (bitmaps, sounds, fonts, models) that one owner acquires and
// releases together, with up to four worker threads that load bitmaps, models and sounds.
#pragma once

#include <atomic>

#include "engine/core/array.h"
#include "engine/graphics/models/model_manager.h"

struct dr_bitmap_t;
struct dr_font_t;
struct dr_mutex_t;
struct dr_sound_t;

// Reference rule: every entry of the bitmaps, sounds, fonts and models lists holds exactly one
// reference, dropped when the entry is released. A queued bitmap holds none: its handle was
// taken with cache mode 0, which the engine counts as no reference, and the loading thread's
// load with cache mode 4 takes the one reference that the filed entry then holds. So a queued
// bitmap removed from the queue (released or dropped by ReleaseAll) leaves its count untouched.
//
// Lock: the engine mutex "AssetManager", shared by every manager; it guards all the lists and the
// thread count. Engine locks (the bitmap table, the model manager) are only taken without it held
// or after it.
class AssetManager {
public:
    static constexpr int kMaxLoadingThreads = 4;

    AssetManager() = default;
    // Frees the lists' storage only; the resources are released by ReleaseAll. Loading threads
    // still running are stopped first (the queues are emptied and the call waits for them), so
    // that none of them touches a destroyed manager.
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // Loaded with cache mode 4 and recorded; a null name gives the engine's "!NONE" bitmap,
    // not recorded.
    dr_bitmap_t* GetBitmap(const char* name);
    // As GetBitmap, but "!NONE" (not recorded) when the name is null or the file does not exist.
    dr_bitmap_t* GetBitmapIfExists(const char* name);
    // Loaded and recorded.
    dr_font_t* GetFont(const char* name);
    // The bitmap's handle at once; its pixels are loaded by a loading thread, which records it.
    // While quitting the handle is returned without being queued.
    dr_bitmap_t* LoadBitmapAsync(const char* name);
    // The model's entry at once (no reference); a loading thread takes the reference and records it.
    Model* LoadModelAsync(const char* name);
    // True when the resource is in one of the lists or in the bitmap or model load queue.
    bool Owns(const void* resource);
    // True once the resource is loaded and recorded in one of the lists: an asynchronous load's
    // handle may be read (its size, its pixels) only then, as its loading thread writes them.
    bool HasLoaded(const void* resource);

    // Drops one entry and its reference; a queued bitmap only leaves the queue and is never
    // loaded. Null does nothing.
    void ReleaseBitmap(dr_bitmap_t* bitmap);
    void ReleaseSound(dr_sound_t* sound);
    // Empties the queues, waits for the entries being loaded, then releases every entry.
    void ReleaseAll();

    // The loading threads running now.
    int LoadingThreads();

private:
    static void LoadingThread(void* data);

    dr_mutex_t* Lock();
    void Unlock();
    // Under the lock: starts one more loading thread when fewer than four run.
    void StartLoadingThreadLocked();
    // Under the lock: waits (dropping the lock while it sleeps) until no thread loads the resource.
    void WaitWhileInProgressLocked(const void* resource);

    Array<dr_bitmap_t*> bitmaps_;
    Array<dr_sound_t*> sounds_;
    Array<dr_font_t*> fonts_;
    Array<Model*> models_;
    std::atomic<dr_mutex_t*> lock_{nullptr};
    Array<dr_bitmap_t*> bitmap_queue_;
    Array<Model*> model_queue_;
    Array<dr_sound_t*> sound_queue_;
    Array<const void*> in_progress_;
    std::atomic<int> loading_threads_{0};  // changed under the lock; read alone by the destructor
};
