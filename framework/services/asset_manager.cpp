#include "framework/services/asset_manager.h"

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"

namespace {

enum { kCacheNothing = 0, kCacheTexture = 4 };

bool Quitting() { return dr->DR_IsShutdownSignalled(); }

void Sleep(int milliseconds) { dr->threading->DR_Threading_Sleep(milliseconds); }

template <typename T>
bool Contains(const Array<T>& list, const void* resource) {
    for (const T& entry : list)
        if (static_cast<const void*>(entry) == resource) return true;
    return false;
}

}  // namespace

AssetManager::~AssetManager() {
    // Without running threads nothing of the engine is touched (a static manager outlives it).
    if (loading_threads_.load() == 0) return;
    Lock();
    bitmap_queue_.Clear();
    model_queue_.Clear();
    sound_queue_.Clear();
    while (loading_threads_ > 0) {
        Unlock();
        Sleep(1);
        Lock();
    }
    Unlock();
}

dr_mutex_t* AssetManager::Lock() {
    dr_mutex_t* lock = lock_.load();
    if (!lock) {
        // Every manager shares the one registered mutex of this name, so two first users that
        // race here get the same mutex.
        lock = dr->threading->DR_Threading_CreateMutex("AssetManager");
        lock_.store(lock);
    }
    dr->threading->DR_Threading_LockMutex(lock);
    return lock;
}

void AssetManager::Unlock() { dr->threading->DR_Threading_UnlockMutex(lock_.load()); }

dr_bitmap_t* AssetManager::GetBitmap(const char* name) {
    if (!name) return dr->graphics->DR_Graphics_GetBitmap("!NONE");
    dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(name, kCacheTexture);
    if (!bitmap) return nullptr;
    Lock();
    bitmaps_.Add(bitmap);
    Unlock();
    return bitmap;
}

dr_bitmap_t* AssetManager::GetBitmapIfExists(const char* name) {
    if (!name || !dr->fs->DR_FileSystem_FileExists(name)) return dr->graphics->DR_Graphics_GetBitmap("!NONE");
    return GetBitmap(name);
}

dr_font_t* AssetManager::GetFont(const char* name) {
    dr_font_t* font = dr->graphics->DR_Graphics_LoadFont(name);
    if (!font) return nullptr;
    Lock();
    fonts_.Add(font);
    Unlock();
    return font;
}

void AssetManager::StartLoadingThreadLocked() {
    if (loading_threads_ >= kMaxLoadingThreads) return;
    // Counted before the thread runs, so that a second request cannot start a fifth thread and
    // ReleaseAll and the destructor see it at once.
    loading_threads_++;
    if (!dr->threading->DR_Threading_CreateThread("AssetManager_LoadingThread", LoadingThread, this, 0)) {
        loading_threads_--;
        dr->DR_Log(1, "AssetManager: could not start a loading thread.");
    }
}

dr_bitmap_t* AssetManager::LoadBitmapAsync(const char* name) {
    dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(name, kCacheNothing);
    if (!bitmap || Quitting()) return bitmap;
    Lock();
    bitmap_queue_.Add(bitmap);
    StartLoadingThreadLocked();
    Unlock();
    return bitmap;
}

Model* AssetManager::LoadModelAsync(const char* name) {
    Model* model = ModelManager::FindOrAddModel(name);
    if (!model || Quitting()) return model;
    Lock();
    model_queue_.Add(model);
    StartLoadingThreadLocked();
    Unlock();
    return model;
}

bool AssetManager::Owns(const void* resource) {
    Lock();
    const bool owned = Contains(bitmaps_, resource) || Contains(sounds_, resource) || Contains(fonts_, resource) ||
                       Contains(models_, resource) || Contains(bitmap_queue_, resource) ||
                       Contains(model_queue_, resource);
    Unlock();
    return owned;
}

bool AssetManager::HasLoaded(const void* resource) {
    Lock();
    const bool loaded = Contains(bitmaps_, resource) || Contains(sounds_, resource) || Contains(fonts_, resource) ||
                        Contains(models_, resource);
    Unlock();
    return loaded;
}

int AssetManager::LoadingThreads() {
    Lock();
    const int count = loading_threads_;
    Unlock();
    return count;
}

void AssetManager::WaitWhileInProgressLocked(const void* resource) {
    while (Contains(in_progress_, resource)) {
        Unlock();
        Sleep(1);
        Lock();
    }
}

void AssetManager::ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (!bitmap) return;
    Lock();
    // A queued handle holds no reference (see the header): leaving the queue is all.
    if (bitmap_queue_.Remove(bitmap)) {
        Unlock();
        return;
    }
    WaitWhileInProgressLocked(bitmap);
    if (bitmaps_.Remove(bitmap)) {
        Unlock();
        dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
        return;
    }
    Unlock();
    if (bitmap->name && bitmap->name[0] != '!')
        dr->DR_Log(1, "AssetManager::ReleaseBitmap bitmap '%s' not found in this AM resource list.", bitmap->name);
}

void AssetManager::ReleaseSound(dr_sound_t* sound) {
    if (!sound) return;
    Lock();
    if (sound_queue_.Remove(sound)) {
        Unlock();
        return;
    }
    WaitWhileInProgressLocked(sound);
    if (sounds_.Remove(sound)) {
        Unlock();
        dr->audio->DR_Audio_ReleaseSound(sound);
        return;
    }
    Unlock();
    if (sound->name && sound->name[0] != '!')
        dr->DR_Log(1, "AssetManager::ReleaseSound sound '%s' not found in this AM resource list.", sound->name);
}

void AssetManager::ReleaseAll() {
    Lock();
    bitmap_queue_.Clear();
    model_queue_.Clear();
    sound_queue_.Clear();
    while (in_progress_.Count() > 0) {
        Unlock();
        Sleep(1);
        Lock();
        bitmap_queue_.Clear();
        model_queue_.Clear();
        sound_queue_.Clear();
    }
    for (dr_bitmap_t* bitmap : bitmaps_) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
    for (dr_sound_t* sound : sounds_) dr->audio->DR_Audio_ReleaseSound(sound);
    for (dr_font_t* font : fonts_) dr->graphics->DR_Graphics_ReleaseFont(font);
    for (Model* model : models_) ModelManager::ReleaseModel(model);
    bitmaps_.Clear();
    sounds_.Clear();
    fonts_.Clear();
    models_.Clear();
    Unlock();
}

void AssetManager::LoadingThread(void* data) {
    AssetManager* manager = static_cast<AssetManager*>(data);
    if (!manager) return;
    Sleep(5);
    for (;;) {
        manager->Lock();
        if (Quitting()) break;
        dr_bitmap_t* bitmap = nullptr;
        Model* model = nullptr;
        dr_sound_t* sound = nullptr;
        if (manager->bitmap_queue_.Count() > 0) {
            bitmap = manager->bitmap_queue_[0];
            manager->bitmap_queue_.RemoveAt(0);
            manager->in_progress_.Add(bitmap);
        }
        if (manager->model_queue_.Count() > 0) {
            model = manager->model_queue_[0];
            manager->model_queue_.RemoveAt(0);
            manager->in_progress_.Add(model);
        }
        if (manager->sound_queue_.Count() > 0) {
            sound = manager->sound_queue_[0];
            manager->sound_queue_.RemoveAt(0);
            manager->in_progress_.Add(sound);
        }
        if (!bitmap && !model && !sound) break;
        manager->Unlock();

        // The loads take the one reference each filed entry holds.
        dr_bitmap_t* loaded_bitmap = bitmap ? dr->graphics->DR_Graphics_LoadBitmap(bitmap->name, kCacheTexture) : nullptr;
        if (model) ModelManager::AddModelReference(model);
        dr_sound_t* loaded_sound = sound ? dr->audio->DR_Audio_LoadSound(sound->name) : nullptr;

        manager->Lock();
        if (loaded_bitmap) manager->bitmaps_.Add(loaded_bitmap);
        if (model) manager->models_.Add(model);
        if (loaded_sound) manager->sounds_.Add(loaded_sound);
        if (bitmap) manager->in_progress_.Remove(bitmap);
        if (model) manager->in_progress_.Remove(model);
        if (sound) manager->in_progress_.Remove(sound);
        manager->Unlock();
        Sleep(5);
    }
    // The manager may be destroyed as soon as the count drops: unlock through a local.
    dr_mutex_t* lock = manager->lock_.load();
    manager->loading_threads_--;
    dr->threading->DR_Threading_UnlockMutex(lock);
}
