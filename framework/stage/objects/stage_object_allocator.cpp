// The stage object pools.
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object_allocator.h"

#include <cstdlib>
#include <new>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"

namespace {

// Serials run 1 .. kLastSerial, then start at 1 again.
const uint32_t kLastSerial = 0x40000000u;

const int32_t kCapacities[8] = {0, 512, 512, 16384, 128, 8192, 256, 32};

StageObjectAllocator* g_allocator = nullptr;

// The kinds registered by the areas that define them, by type.
StageObjectKind g_registered_kinds[8];

// The kind a pool of the type builds; false for a type without one.
bool KindOfType(int32_t type, StageObjectKind* out) {
    switch (type) {
        case SO_TYPE_LIGHT: *out = StageObjectKindOf<SOLight>(); return true;
        case SO_TYPE_MARKER: *out = StageObjectKindOf<SOMarker>(); return true;
        case SO_TYPE_SOUND_SOURCE: *out = StageObjectKindOf<SOSoundSource>(); return true;
        case SO_TYPE_DECAL: *out = StageObjectKindOf<SODecal>(); return true;
        case SO_TYPE_PARTICLE_EMITTER: *out = StageObjectKindOf<SOParticleEmitter>(); return true;
        default:
            if (type < 1 || type > 7) return false;
            *out = g_registered_kinds[type];
            return out->construct != nullptr;
    }
}

// Constructs capacity objects of the pool's kind in place; on a failing constructor (or a type
// without a kind) the ones built are destroyed in reverse order and false is returned.
bool ConstructPool(StageObjectPool* pool) {
    StageObjectKind kind;
    if (!KindOfType(pool->type, &kind)) return false;
    pool->object_size = kind.object_size;
    pool->storage_bytes = pool->capacity * pool->object_size;
    pool->block = malloc(static_cast<size_t>(pool->storage_bytes));
    if (!pool->block) return false;
    int built = 0;
    try {
        for (; built < pool->capacity; built++) kind.construct(pool->ObjectAt(built));
    } catch (...) {
        while (built > 0) pool->ObjectAt(--built)->~StageObject();
        free(pool->block);
        pool->block = nullptr;
        return false;
    }
    return true;
}

// Destroys the object at index and builds a new one of the pool's kind in its place.
void RebuildPoolObject(StageObjectPool* pool, int index) {
    StageObjectKind kind;
    if (!KindOfType(pool->type, &kind)) return;
    pool->ObjectAt(index)->~StageObject();
    kind.construct(pool->ObjectAt(index));
}

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

}  // namespace

bool StageObjectPool::Owns(const StageObject* object) const {
    if (!block) return false;
    const char* at = reinterpret_cast<const char*>(object);
    const char* first = static_cast<const char*>(block);
    if (at < first || at >= first + storage_bytes) return false;
    return (at - first) % object_size == 0;
}

void RegisterStageObjectKind(int32_t type, const StageObjectKind& kind) {
    if (type >= 1 && type <= 7) g_registered_kinds[type] = kind;
}

StageObjectAllocator* StageObjectAllocator::Instance() { return g_allocator; }

int32_t StageObjectAllocator::GetCapacity(int32_t type) { return type >= 1 && type <= 7 ? kCapacities[type] : 0; }

StageObjectAllocator::StageObjectAllocator() {
    if (dr && dr->threading) lock = dr->threading->DR_Threading_CreateMutex("StageObjectAllocator");
    Lock();
    next_serial = 1;
    Unlock();
    g_allocator = this;
}

void StageObjectAllocator::BuildPoolLocked(int32_t type) {
    if (pool_built[type]) return;
    pool_built[type] = true;
    const uint32_t start = dr && dr->DR_GetTime ? dr->DR_GetTime() : 0;
    if (!BuildPool(type)) return;
    if (DeveloperMode() && dr && dr->DR_DebugPrint) {
        const uint32_t elapsed = dr->DR_GetTime ? dr->DR_GetTime() - start : 0;
        dr->DR_DebugPrint("Initializing Stage Object pools (%dMB) took %d msec.",
                          static_cast<int>(pools[type]->storage_bytes / 1048576), static_cast<int>(elapsed));
    }
}

bool StageObjectAllocator::IsPoolBuilt(int32_t type) const {
    if (type < 1 || type > 7) return false;
    Lock();
    const bool built = pool_built[type];
    Unlock();
    return built;
}

StageObjectAllocator::~StageObjectAllocator() {
    if (g_allocator == this) g_allocator = nullptr;
    Lock();
    for (int32_t type = 1; type <= 7; type++) {
        DestroyPool(type);
        pool_built[type] = false;
    }
    Unlock();
    // The lock is named, so another allocator may share it: it lives for the process.
    lock = nullptr;
}

void StageObjectAllocator::Lock() const {
    if (lock && dr && dr->threading) dr->threading->DR_Threading_LockMutex(lock);
}

void StageObjectAllocator::Unlock() const {
    if (lock && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(lock);
}

bool StageObjectAllocator::BuildPool(int32_t type) {
    StageObjectPool* pool = new (std::nothrow) StageObjectPool();
    if (!pool) return false;
    pool->type = type;
    pool->capacity = kCapacities[type];
    if (!ConstructPool(pool)) {
        delete pool;
        if (dr && dr->DR_Log) {
            dr->DR_Log(2, "StageObjectAllocator: the pool of %s could not be built.", StageObject::TypeToString(type));
        }
        return false;
    }
    pool->free_list.SetCapacity(pool->capacity);
    for (int i = 0; i < pool->capacity; i++) pool->free_list.Add(pool->ObjectAt(i));
    pools[type] = pool;
    return true;
}

void StageObjectAllocator::DestroyPool(int32_t type) {
    StageObjectPool* pool = pools[type];
    if (!pool) return;
    for (int i = pool->capacity - 1; i >= 0; i--) pool->ObjectAt(i)->~StageObject();
    free(pool->block);
    delete pool;
    pools[type] = nullptr;
}

void StageObjectAllocator::Reset() {
    // The named lock may have been destroyed with every other mutex since it was taken
    // (DRI_DestroyMutexes): it is looked up again by its name.
    lock = dr && dr->threading ? dr->threading->DR_Threading_CreateMutex("StageObjectAllocator") : nullptr;
    Lock();
    for (int32_t type = 1; type <= 7; type++) {
        StageObjectPool* pool = pools[type];
        if (!pool) continue;
        for (int i = 0; i < pool->capacity; i++) {
            if (pool->ObjectAt(i)->serial != 0) RebuildPoolObject(pool, i);
        }
        pool->free_list.Clear();
        pool->free_list.SetCapacity(pool->capacity);
        for (int i = 0; i < pool->capacity; i++) pool->free_list.Add(pool->ObjectAt(i));
    }
    next_serial = 1;
    Unlock();
    g_allocator = this;
}

void StageObjectAllocator::Withdraw() {
    if (g_allocator == this) g_allocator = nullptr;
}

int StageObjectAllocator::GetFreeCount(int32_t type) const {
    if (type < 1 || type > 7) return 0;
    Lock();
    // A pool not built yet holds its whole capacity, free, as soon as it is.
    const int n = !pool_built[type] ? kCapacities[type] : pools[type] ? pools[type]->free_list.Count() : 0;
    Unlock();
    return n;
}

StageObject* StageObjectAllocator::Allocate(int32_t type) {
    if (type < 1 || type > 7) return nullptr;
    Lock();
    BuildPoolLocked(type);
    StageObjectPool* pool = pools[type];
    StageObject* object = nullptr;
    if (pool && pool->free_list.Count() > 0) {
        const int last = pool->free_list.Count() - 1;
        object = pool->free_list[last];
        pool->free_list.RemoveAt(last);
    }
    if (!object) {
        Unlock();
        FrameworkServices::Instance().PrintWarning("Out of free Stage Objects of type %s. Maximum is %d.",
                                                     StageObject::TypeToString(type), kCapacities[type]);
        return nullptr;
    }
    if (next_serial > kLastSerial) next_serial = 1;
    const uint32_t serial = next_serial++;
    Unlock();
    try {
        object->Reset();
    } catch (...) {
        // The slot goes back as it came, still free (serial 0).
        object->serial = 0;
        Lock();
        pool->free_list.Add(object);
        Unlock();
        return nullptr;
    }
    object->serial = serial;
    return object;
}

void StageObjectAllocator::Free(StageObject* object) {
    if (!object || object->type < 1 || object->type > 7) return;
    StageObjectPool* pool = pools[object->type];
    if (!pool || !pool->Owns(object)) return;
    // A slot already free is on the free list: a second free would hand it out twice.
    if (object->serial == 0) return;
    try {
        object->Release();
    } catch (...) {
        // Given back regardless: the slot must not stay taken for ever.
    }
    object->serial = 0;
    Lock();
    pool->free_list.Add(object);
    Unlock();
}

void StageObjectAllocator::FreeStage(Stage*, bool) {
    Lock();
    Unlock();
}
