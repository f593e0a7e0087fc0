#include "framework/actors/actor_type_cache.h"

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/services/framework_services.h"

namespace {

class CacheLock {
public:
    explicit CacheLock(dr_mutex_t* mutex) : mutex_(mutex) {
        if (mutex_) dr->threading->DR_Threading_LockMutex(mutex_);
    }
    ~CacheLock() {
        if (mutex_) dr->threading->DR_Threading_UnlockMutex(mutex_);
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

}  // namespace

ActorTypeCache::ActorTypeCache() { parked.SetCapacity(512); }

ActorTypeCache::~ActorTypeCache() = default;

ActorTypeCache& ActorTypeCache::Instance() {
    static ActorTypeCache cache;
    return cache;
}

void ActorTypeCache::CreateLock() {
    if (!lock) lock = dr->threading->DR_Threading_CreateMutex("CobaltfernCache");
}

void ActorTypeCache::DestroyLock() {
    if (lock) dr->threading->DR_Threading_DestroyMutex(lock);
    lock = nullptr;
}

int ActorTypeCache::GetLimit() {
    const KeyValue* value = FrameworkServices::Instance().GetSettingHandle(SETTING_actor_type_cache_size);
    if (!value || value->GetType() != KEY_VALUE_TYPE_INTEGER) return 16;
    return static_cast<const KeyValueInteger*>(value)->value;
}

void ActorTypeCache::AcquireActorType(ActorType* type) {
    if (!type) return;
    if (type->GetReferenceCount() == 1) {
        CacheLock hold(lock);
        for (int i = 0; i < parked.Count(); i++) {
            if (parked[i] != type) continue;
            // The cache's reference becomes the actor's.
            parked.RemoveAt(i);
            return;
        }
    }
    type->AddReference();
}

void ActorTypeCache::ReleaseActorType(ActorType* type) {
    if (!type) return;
    if (type->GetReferenceCount() != 1) {
        ActorType::ReleaseActorType(type);
        return;
    }
    EvictOldest();
    CacheLock hold(lock);
    parked.Add(type);
}

void ActorTypeCache::EvictOldest() {
    const int limit = GetLimit();
    if (limit < 1) return;
    CacheLock hold(lock);
    if (parked.Count() < limit || parked.Count() == 0) return;
    ActorType* oldest = parked[0];
    ActorType::ReleaseActorType(oldest);
    parked.RemoveAt(0);
}

void ActorTypeCache::Clear() {
    Array<ActorType*> copy;
    {
        CacheLock hold(lock);
        copy = parked;
        parked.Clear();
    }
    for (int i = 0; i < copy.Count(); i++) ActorType::ReleaseActorType(copy[i]);
}
