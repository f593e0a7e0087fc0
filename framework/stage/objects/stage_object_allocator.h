// The typed pools stage objects come from: every object of a kind is built once, when a stage
// first takes an object of that kind (not at start-up, where 51 MB of objects would delay the
// first frame); taking one resets it and stamps a fresh serial, giving it back releases it and
// sets its serial to 0, which invalidates every handle to it.
#pragma once

#include <cstdint>
#include <new>

#include "engine/core/array.h"
#include "framework/stage/objects/stage_object.h"

class Stage;
struct dr_mutex_t;

// How a pool builds the objects of one kind: their size and a constructor of one in place (it
// may throw). The stage's own kinds are known to the allocator; a kind defined by a higher area
// (actors, cameras) is registered by the file that defines it, before any stage exists. A type
// nobody registered builds no pool and allocates nothing.
struct StageObjectKind {
    int32_t object_size = 0;
    void (*construct)(void* at) = nullptr;
};

template <typename Kind>
StageObjectKind StageObjectKindOf() {
    StageObjectKind kind;
    kind.object_size = static_cast<int32_t>(sizeof(Kind));
    kind.construct = [](void* at) { new (at) Kind(); };
    return kind;
}

// Registers the kind of a type in 1..7 for every allocator; other types are ignored.
void RegisterStageObjectKind(int32_t type, const StageObjectKind& kind);

// The objects of one type, constructed in place in one block.
struct StageObjectPool {
    int32_t type = 0;
    void* block = nullptr;  // capacity objects of object_size bytes
    int32_t capacity = 0;
    int32_t object_size = 0;
    int32_t storage_bytes = 0;
    Array<StageObject*> free_list;  // objects not in use

    StageObject* ObjectAt(int index) const {
        return reinterpret_cast<StageObject*>(static_cast<char*>(block) + static_cast<size_t>(index) * object_size);
    }
    // Whether the pointer is one of this pool's objects.
    bool Owns(const StageObject* object) const;
};

class StageObjectAllocator {
public:
    // Creates the lock "StageObjectAllocator". Each of the seven pools (lights 512, markers 512,
    // actors 16384, sound sources 128, decals 8192, particle emitters 256, cameras 32) is built
    // whole, under the lock, by the first Allocate of its type. A pool whose block or objects
    // cannot be made stays empty: its type allocates nothing.
    StageObjectAllocator();
    // Destroys every pool, last object first.
    ~StageObjectAllocator();
    StageObjectAllocator(const StageObjectAllocator&) = delete;
    StageObjectAllocator& operator=(const StageObjectAllocator&) = delete;

    // The allocator the stages take their objects from: the one built last and still alive.
    static StageObjectAllocator* Instance();

    static int32_t GetCapacity(int32_t type);

    // A reset object of the type with a new serial; null for a type outside 1..7 (silently)
    // or an exhausted pool ("Out of free Stage Objects of type %s. Maximum is %d." on the
    // console). Objects are reused last in, first out.
    StageObject* Allocate(int32_t type);
    // Releases the object and returns it to its pool with serial 0. Ignores null, types
    // outside 1..7, objects outside their pool, and objects already free (serial 0), so that
    // a second free never puts a slot on the free list twice.
    void Free(StageObject* object);
    // Takes and releases the lock once (the end of a stage's Free).
    void FreeStage(Stage* stage, bool flag);

    // The serial the next allocation receives.
    uint32_t GetNextSerial() const { return next_serial; }
    void SetNextSerial(uint32_t serial) { next_serial = serial; }
    // Free objects of the type; a pool not built yet counts its whole capacity.
    int GetFreeCount(int32_t type) const;
    // Whether the first Allocate of the type has built its pool.
    bool IsPoolBuilt(int32_t type) const;

    // For a process that keeps one allocator for many uses (the test programs, where building
    // the pools is most of a stage test's time). Reset puts every pool back as built: objects
    // still taken are destroyed and built again, the free lists hold every object in their
    // first order and the next serial is 1; the lock is looked up again by its name, and this
    // allocator becomes the instance. Withdraw
    // leaves the pools alone and stops being the instance, as if destroyed.
    void Reset();
    void Withdraw();

private:
    void Lock() const;
    void Unlock() const;
    // Builds the type's pool once, with the lock held.
    void BuildPoolLocked(int32_t type);
    bool BuildPool(int32_t type);
    void DestroyPool(int32_t type);

    dr_mutex_t* lock = nullptr;  // "StageObjectAllocator"
    uint32_t next_serial = 1;
    bool pool_built[8] = {};  // whether a pool was built (or tried) since construction
    StageObjectPool* pools[8] = {};
};
