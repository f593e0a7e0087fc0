// Typed handles of framework objects handed to scripts. A script never sees an address: it
// holds a user pointer whose value names a registry slot and the generation of the entry in
// it, and a native gets the object back only while the entry lives and has the kind it asks
// for. Owners forget their objects as they die; natives run on the script's thread while
// objects die on any thread, so one mutex guards the table, and a per-bucket count of live
// entries lets the destruction of an object that was never handed out skip the lock.
#include "framework/script/script_api_framework.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/data/destruction_hook.h"

static_assert(sizeof(void*) >= sizeof(uint64_t), "a handle value holds a slot and a 32-bit generation");

namespace {

const int kBucketCount = 1024;

struct HandleEntry {
    const void* object = nullptr;  // null: the slot is free
    uint32_t generation = 0;
    ScriptPointerKind kind = ScriptPointerKind::KeyValueStore;
};

class HandleRegistry {
public:
    void* Make(ScriptPointerKind kind, const void* object);
    void* Resolve(uint64_t value, ScriptPointerKind kind);
    void Forget(const void* object);
    int CountObjects();

    // Live entries per address bucket; read without the lock.
    static bool MayHold(const void* object) {
        return buckets[Bucket(object)].load(std::memory_order_relaxed) != 0;
    }

private:
    static int Bucket(const void* object) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(object);
        return static_cast<int>((address >> 4) ^ (address >> 14)) & (kBucketCount - 1);
    }
    static uint64_t Encode(uint32_t slot, uint32_t generation) {
        return (static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(slot) + 1);
    }

    static std::atomic<uint32_t> buckets[kBucketCount];

    std::mutex mutex;
    std::vector<HandleEntry> entries;
    std::vector<uint32_t> free_slots;
    std::unordered_multimap<const void*, uint32_t> slots_of_object;
    uint32_t next_generation = 1;
};

std::atomic<uint32_t> HandleRegistry::buckets[kBucketCount];

// Kept for the whole run: objects still die during static destruction and report themselves.
HandleRegistry& Registry() {
    static HandleRegistry* registry = new HandleRegistry();
    return *registry;
}

void ForgetDataObject(const void* object) { SquirrelAPI_ForgetPointer(object); }

void* HandleRegistry::Make(ScriptPointerKind kind, const void* object) {
    std::lock_guard<std::mutex> hold(mutex);
    auto range = slots_of_object.equal_range(object);
    for (auto it = range.first; it != range.second; ++it) {
        const HandleEntry& entry = entries[it->second];
        if (entry.kind == kind) return reinterpret_cast<void*>(Encode(it->second, entry.generation));
    }
    uint32_t slot;
    if (!free_slots.empty()) {
        slot = free_slots.back();
        free_slots.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries.size());
        entries.emplace_back();
    }
    HandleEntry& entry = entries[slot];
    entry.object = object;
    entry.kind = kind;
    entry.generation = next_generation++;
    if (next_generation == 0) next_generation = 1;
    slots_of_object.emplace(object, slot);
    buckets[Bucket(object)].fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<void*>(Encode(slot, entry.generation));
}

void* HandleRegistry::Resolve(uint64_t value, ScriptPointerKind kind) {
    const uint64_t slot_number = value & 0xFFFFFFFFu;
    const uint32_t generation = static_cast<uint32_t>(value >> 32);
    if (slot_number == 0 || generation == 0) return nullptr;
    std::lock_guard<std::mutex> hold(mutex);
    if (slot_number > entries.size()) return nullptr;
    const HandleEntry& entry = entries[slot_number - 1];
    if (!entry.object || entry.generation != generation || entry.kind != kind) return nullptr;
    return const_cast<void*>(entry.object);
}

void HandleRegistry::Forget(const void* object) {
    std::lock_guard<std::mutex> hold(mutex);
    auto range = slots_of_object.equal_range(object);
    for (auto it = range.first; it != range.second; ++it) {
        entries[it->second] = HandleEntry();
        free_slots.push_back(it->second);
        buckets[Bucket(object)].fetch_sub(1, std::memory_order_relaxed);
    }
    slots_of_object.erase(range.first, range.second);
}

int HandleRegistry::CountObjects() {
    std::lock_guard<std::mutex> hold(mutex);
    return static_cast<int>(entries.size() - free_slots.size());
}

}  // namespace

void* SquirrelAPI_MakePointerHandle(ScriptPointerKind kind, void* object) {
    if (!object) return nullptr;
    // From the first handle on, dying stores, tag sets, commands and paths report themselves.
    if (!g_on_data_object_destroyed.load(std::memory_order_acquire)) {
        g_on_data_object_destroyed.store(ForgetDataObject, std::memory_order_release);
    }
    return Registry().Make(kind, object);
}

SQInteger SquirrelAPI_PushPointer(HSQUIRRELVM vm, ScriptPointerKind kind, void* object) {
    if (!object) return 0;
    sq_pushuserpointer(vm, SquirrelAPI_MakePointerHandle(kind, object));
    return 1;
}

void* SquirrelAPI_ResolvePointer(void* handle, ScriptPointerKind kind) {
    if (!handle) return nullptr;
    return Registry().Resolve(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)), kind);
}

void* SquirrelAPI_GetPointer(HSQUIRRELVM vm, SQInteger index, ScriptPointerKind kind) {
    SQUserPointer p = nullptr;
    if (sq_gettype(vm, index) != OT_USERPOINTER || SQ_FAILED(sq_getuserpointer(vm, index, &p))) return nullptr;
    return SquirrelAPI_ResolvePointer(p, kind);
}

void SquirrelAPI_ForgetPointer(const void* object) {
    if (!object || !HandleRegistry::MayHold(object)) return;
    Registry().Forget(object);
}

int SquirrelAPI_CountPointerHandles() { return Registry().CountObjects(); }
