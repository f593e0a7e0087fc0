// The PUID counters of a stage, chunk ranges, id changes and renumbering.
#include "framework/stage/puid_manager.h"

#include <vector>

#include "engine/core/dr_api.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"

namespace {

void Popup(const char* text) {
    if (dr && dr->DR_Popup) dr->DR_Popup(2, "%s", text);
}

}  // namespace

// The lock is named and shared by every stage's manager: it lives for the process.
PUIDManager::~PUIDManager() { lock = nullptr; }

void PUIDManager::Lock() const {
    if (lock && dr && dr->threading) dr->threading->DR_Threading_LockMutex(lock);
}

void PUIDManager::Unlock() const {
    if (lock && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(lock);
}

void PUIDManager::Attach(Stage* owner) {
    stage = owner;
    if (!lock && dr && dr->threading) lock = dr->threading->DR_Threading_CreateMutex("PUIDManager");
    ResetCounters();
}

void PUIDManager::ResetCounters() {
    Lock();
    next[PUID_RANGE_PERMANENT] = kFirstPermanentPUID;
    next[PUID_RANGE_TEMPORARY] = kFirstTemporaryPUID;
    Unlock();
}

bool PUIDManager::IsInUse(uint32_t puid) const { return stage && stage->GetStageObjectByPUID(puid) != nullptr; }

uint32_t PUIDManager::NewPUID(int32_t range) {
    if (range < 0 || range > PUID_RANGE_OTHER) return 0;
    Lock();
    uint32_t id;
    if (range == PUID_RANGE_OTHER) {
        id = next[range]++;
        Unlock();
        return id;
    }
    const uint32_t first = range == PUID_RANGE_PERMANENT ? kFirstPermanentPUID : kFirstTemporaryPUID;
    const uint32_t end = range == PUID_RANGE_PERMANENT ? kFirstTemporaryPUID : kTemporaryPUIDEnd;
    bool wrapped = false;
    for (;;) {
        if (next[range] >= end || next[range] < first) {
            if (!wrapped) Popup("SO PUID overflow.");
            // A second wrap means every id of the range is held: nothing is left to issue.
            if (wrapped) {
                Unlock();
                return 0;
            }
            wrapped = true;
            next[range] = first;
        }
        id = next[range]++;
        // After a wrap the counter runs through ids objects may still hold: skip those.
        if (!wrapped || !IsInUse(id)) break;
    }
    Unlock();
    return id;
}

uint32_t PUIDManager::GetNextPUID(int32_t range) const {
    if (range < 0 || range > PUID_RANGE_OTHER) return 0;
    Lock();
    const uint32_t value = next[range];
    Unlock();
    return value;
}

void PUIDManager::SetNextPUID(int32_t range, uint32_t value) {
    if (range < 0 || range > PUID_RANGE_OTHER) return;
    Lock();
    if (range == PUID_RANGE_TEMPORARY && value >= kTemporaryPUIDEnd) {
        Popup("SO PUID_RANGE_TEMPORARY overflow.");
        value = kFirstTemporaryPUID;
    } else if (range == PUID_RANGE_PERMANENT && value >= kFirstTemporaryPUID) {
        Popup("SO PUID_RANGE_PERMANENT overflow.");
        value = kFirstPermanentPUID;
    }
    next[range] = value;
    Unlock();
}

void PUIDManager::ReleasePUID(uint32_t puid) {
    int32_t range = -1;
    if (IsPUIDInRange(puid, PUID_RANGE_PERMANENT)) range = PUID_RANGE_PERMANENT;
    if (IsPUIDInRange(puid, PUID_RANGE_TEMPORARY)) range = PUID_RANGE_TEMPORARY;
    if (range < 0) return;
    Lock();
    if (next[range] == puid + 1) next[range] = puid;
    Unlock();
}

bool PUIDManager::IsPUIDInRange(uint32_t puid, int32_t range) {
    if (range == PUID_RANGE_PERMANENT) return puid >= kFirstPermanentPUID && puid < kFirstTemporaryPUID;
    if (range == PUID_RANGE_TEMPORARY) return puid >= kFirstTemporaryPUID && puid < kTemporaryPUIDEnd;
    return false;
}

bool PUIDManager::IsPUIDInChunkRange(uint32_t puid, int32_t chunk) {
    if (chunk < 0) return false;
    const uint64_t base = static_cast<uint64_t>(chunk) * kChunkPUIDRange;
    return puid >= base && puid < base + kChunkPUIDRange;
}

uint32_t PUIDManager::FindFreePUIDInChunk(int32_t chunk) const {
    StageChunk* owner = stage ? stage->GetChunk(chunk) : nullptr;
    const uint64_t base64 = static_cast<uint64_t>(chunk < 0 ? 0 : chunk) * kChunkPUIDRange;
    if (!owner || base64 + kChunkPUIDRange > kFirstTemporaryPUID) return 0;
    const uint32_t base = static_cast<uint32_t>(base64);
    std::vector<bool> used(kChunkPUIDRange, false);
    used[0] = true;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (StageObject* object : owner->objects[type]) {
            if (object && object->puid >= base && object->puid < base + kChunkPUIDRange) used[object->puid - base] = true;
        }
    }
    for (uint32_t offset = 1; offset < kChunkPUIDRange; offset++) {
        if (!used[offset]) return base + offset;
    }
    return 0;
}

uint32_t PUIDManager::AssignChunkPUID(StageObject* object, bool editor) {
    const uint32_t found = FindFreePUIDInChunk(object->chunk_index);
    if (found == 0) {
        // A full range keeps the id the object has rather than giving it the invalid id.
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(2, "No free persistent unique id left in chunk %d; the object keeps #%u.", object->chunk_index,
                         object->puid);
        }
        return 0;
    }
    if (found != object->puid) {
        if (editor) ReleasePUID(object->puid);
        SetPersistentUniqueId(object, found);
    }
    return found;
}

bool PUIDManager::EnsureChunkPUID(StageObject* object) {
    if (!object || IsPUIDInChunkRange(object->puid, object->chunk_index)) return false;
    const uint32_t old = object->puid;
    AssignChunkPUID(object, false);
    return object->puid != old;
}

bool PUIDManager::EnsureChunkPUIDForEditor(StageObject* object) {
    if (!object || !IsPUIDInRange(object->puid, PUID_RANGE_PERMANENT)) return false;
    if (IsPUIDInChunkRange(object->puid, object->chunk_index)) return false;
    AssignChunkPUID(object, true);
    return true;
}

void PUIDManager::ReserveChunkRanges() {
    if (!stage || !stage->IsMultichunk()) return;
    const uint64_t value = static_cast<uint64_t>(stage->GetChunkCount()) * kChunkPUIDRange + kChunkPUIDRange;
    Lock();
    if (value >= kFirstTemporaryPUID) {
        Popup("SO PUID_RANGE_PERMANENT overflow.");
        next[PUID_RANGE_PERMANENT] = kFirstPermanentPUID;
    } else {
        next[PUID_RANGE_PERMANENT] = static_cast<uint32_t>(value);
    }
    Unlock();
}

void PUIDManager::SetPersistentUniqueId(StageObject* object, uint32_t puid) {
    if (!object) return;
    Lock();
    if (stage) {
        stage->LockObjects();
        stage->RemoveFromPuidBucket(object);
        object->puid = puid;
        stage->AddToPuidBucket(object);
        stage->UnlockObjects();
    } else {
        object->puid = puid;
    }
    Unlock();
}

void PUIDManager::RenumberForSave() {
    if (!stage || stage->IsMultichunk()) return;
    Array<StageObject*> objects;
    stage->LockObjects();
    for (int i = 1; i < stage->handle_table.Count(); i++) {
        if (stage->handle_table[i]) objects.Add(stage->handle_table[i]);
    }
    stage->UnlockObjects();

    // Props keep their ids; an index a prop holds goes to nobody else.
    std::vector<uint32_t> kept;
    for (StageObject* object : objects) {
        if (object->type == SO_TYPE_ACTOR && (static_cast<StageActor*>(object)->attributes.actor_flags & ACTOR_FLAG_PROP) != 0) {
            kept.push_back(object->puid);
        }
    }
    auto is_kept = [&kept](uint32_t id) {
        for (uint32_t k : kept) {
            if (k == id) return true;
        }
        return false;
    };
    std::vector<bool> taken(static_cast<size_t>(stage->handle_table.Count()) + 1, false);
    for (StageObject* object : objects) {
        if (!is_kept(static_cast<uint32_t>(object->handle_index))) taken[object->handle_index] = true;
    }
    uint32_t spare = static_cast<uint32_t>(stage->handle_table.Count());
    uint32_t highest = 0;
    for (StageObject* object : objects) {
        const bool prop = object->type == SO_TYPE_ACTOR && (static_cast<StageActor*>(object)->attributes.actor_flags & ACTOR_FLAG_PROP) != 0;
        uint32_t id = object->puid;
        if (!prop) {
            id = static_cast<uint32_t>(object->handle_index);
            if (is_kept(id)) {
                // The index belongs to a prop's kept id: take the next id nobody holds.
                while (is_kept(spare) || (spare < taken.size() && taken[spare])) spare++;
                id = spare++;
            }
            SetPersistentUniqueId(object, id);
        }
        if (IsPUIDInRange(id, PUID_RANGE_PERMANENT) && id > highest) highest = id;
        if (static_cast<uint32_t>(object->handle_index) > highest) highest = static_cast<uint32_t>(object->handle_index);
    }

    // References follow the objects' new ids.
    for (StageObject* object : objects) object->key_values.RefreshStageObjectReferences();
    stage->key_values.RefreshStageObjectReferences();
    for (int i = 0; i < stage->shadow_lights.Count(); i++) {
        StageObjectHandle& handle = stage->shadow_lights[i];
        if (handle.object && handle.puid != 0) handle.puid = static_cast<StageObject*>(handle.object)->puid;
    }

    SetNextPUID(PUID_RANGE_PERMANENT, highest + 1 >= kFirstTemporaryPUID ? kFirstTemporaryPUID : highest + 1);
    if (objects.Count() == 0) SetNextPUID(PUID_RANGE_PERMANENT, kFirstPermanentPUID);
}
