// The stage's objects: creation from the pools, registration in the handle table, the type
// lists and the PUID buckets, deletion, commands, lookups and the grid lookups they use.
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_light_index.h"
#include "framework/stage/stage_parts.h"

std::atomic<uint32_t> g_queued_actor_commands{0};

dr_mutex_t* Stage::object_lock = nullptr;

namespace {

// The registration order of stage objects (StageObject::list_order), over every stage.
std::atomic<uint64_t> g_next_list_order{0};

// The framework's stage-object lock "StageObjectPUIDs", when it exists.
dr_mutex_t* ObjectMutex() { return Stage::object_lock; }

class StageObjectLock {
public:
    StageObjectLock() : mutex_(ObjectMutex()) {
        if (mutex_ && dr && dr->threading) dr->threading->DR_Threading_LockMutex(mutex_);
    }
    ~StageObjectLock() {
        if (mutex_ && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(mutex_);
    }
    StageObjectLock(const StageObjectLock&) = delete;
    StageObjectLock& operator=(const StageObjectLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

bool ValidType(int32_t type) { return type >= 1 && type <= kStageObjectTypeCount; }

const char* const kDeathSlideCommand = "death_slide_body_underground";

// Whether the command is the one a dying actor still takes.
bool IsDeathSlide(const Command* command) {
    const char* name = GetCommandWordName(command->command_word);
    return name && strcmp(name, kDeathSlideCommand) == 0;
}

// Whether the actor takes a queued command now: a dying actor takes only the death slide,
// unless it processes commands after death. One that does is kept awake for it.
bool TakesQueuedCommand(StageActor* actor, bool death_slide) {
    if (!actor || actor->serial == 0) return false;
    if (actor->state == ACTOR_STATE_DYING && !(actor->attributes.actor_flags & ACTOR_FLAG_PROCESS_COMMANDS_AFTER_DEATH) &&
        !death_slide) {
        return false;
    }
    if (actor->awake_index < 0) actor->KeepAwake(1.0f);
    return true;
}

}  // namespace

void Stage::LockObjects() const {
    dr_mutex_t* mutex = ObjectMutex();
    if (mutex && dr && dr->threading) dr->threading->DR_Threading_LockMutex(mutex);
}

void Stage::UnlockObjects() const {
    dr_mutex_t* mutex = ObjectMutex();
    if (mutex && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(mutex);
}

StageChunk* Stage::GetChunk(int32_t index) const {
    if (!chunks || index < 0 || index >= chunks_x * chunks_y) return nullptr;
    return &chunks[index];
}

int32_t Stage::GetChunkIndexAtPosition(float x, float y) const {
    if (!chunks || chunk_width <= 0 || chunk_height <= 0) return -1;
    const float chunk_units_x = static_cast<float>(chunk_width * kStageCellSize);
    const float chunk_units_y = static_cast<float>(chunk_height * kStageCellSize);
    float fx = std::floor(x / chunk_units_x), fy = std::floor(y / chunk_units_y);
    if (!(fx >= 0.0f)) fx = 0.0f;
    if (!(fy >= 0.0f)) fy = 0.0f;
    const int32_t cx = fx >= static_cast<float>(chunks_x) ? chunks_x - 1 : static_cast<int32_t>(fx);
    const int32_t cy = fy >= static_cast<float>(chunks_y) ? chunks_y - 1 : static_cast<int32_t>(fy);
    return cx + cy * chunks_x;
}

// ---- Creation and registration. ----

StageObject* Stage::CreateStageObject(const StageObjectCreateInfo& info) {
    StageObjectAllocator* allocator = StageObjectAllocator::Instance();
    StageObject* object = allocator ? allocator->Allocate(info.type) : nullptr;
    if (!object) return nullptr;
    object->stage = this;
    object->puid = info.puid ? info.puid : puid_manager.NewPUID(info.puid_range);
    object->creation_time = stage_time;
    for (int i = 0; i < 3; i++) {
        object->transform.position[i] = info.position[i];
        object->transform.angles[i] = info.angles[i];
    }
    object->transform.scale = info.scale;
    object->transform.parent_transform = nullptr;
    if (info.parent) object->SetParent(info.parent, !info.unplaced);
    if (!info.unplaced && stage_editor_open) {
        object->transform.UpdateMatrices();
        StageChunk* chunk = GetChunkAtPosition(object->transform.stage_position[0], object->transform.stage_position[1]);
        if (chunk && chunk->IsLoaded()) chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    }
    return object;
}

void Stage::FinishStageObjectCreation(StageObject* object, bool start) {
    if (!object || object->serial == 0) return;
    object->OnTransformChanged();
    if (!object->HasFlag(SO_FLAG_FINALIZED)) {
        RegisterStageObject(object);
        // Live objects enter the spatial database.
        if (parts) parts->OnObjectFinalized(this, object);
        object->OnFinalizeCreation();
        object->SetFlag(SO_FLAG_FINALIZED, true);
        if (draw_counter > 0 && stage_editor_open && !game_started && assign_chunk_puid_ranges && IsMultichunk()) {
            puid_manager.EnsureChunkPUIDForEditor(object);
        }
    }
    if (object->birth_chunk_index < 0) object->birth_chunk_index = object->chunk_index;
    if (start) StartObjectIfGameStarted(object);
}

void Stage::RegisterStageObject(StageObject* object) {
    if (!object || !ValidType(object->type) || object->handle_index != 0) return;
    StageObjectLock hold;
    int32_t slot = 0;
    // The lowest free slot; the slots below the first free one are all taken.
    for (int32_t i = first_free_handle > 1 ? first_free_handle : 1; i < handle_table.Count(); i++) {
        if (!handle_table[i]) {
            slot = i;
            break;
        }
    }
    if (slot == 0) {
        if (handle_table.Count() == 0) handle_table.Add(nullptr);
        slot = handle_table.Count();
        handle_table.Add(object);
        if (handle_table.Count() <= slot) return;  // no memory: the object stays unregistered
    } else {
        handle_table[slot] = object;
    }
    object->handle_index = slot;
    first_free_handle = slot + 1;
    object->list_order = ++g_next_list_order;
    object->NoteSpatialFieldsChanged();
    if (object->type == SO_TYPE_LIGHT) NoteStageLightsChanged();
    type_lists[object->type].Add(object);
    AddToPuidBucket(object);
    NoteSpatialLinkChanged(object);
}

void Stage::NoteSpatialLinkChanged(StageObject* object) {
    if (!object) return;
    // A count elsewhere is brought up to date there first.
    Stage* const holder = object->counted_unlinked_in;
    if (holder && holder != this) holder->NoteSpatialLinkChanged(object);
    if (object->counted_unlinked_in && object->counted_unlinked_in != this) return;
    const bool registered = object->handle_index > 0 && object->handle_index < handle_table.Count() &&
                            handle_table[object->handle_index] == object;
    const bool unlinked = registered && ValidType(object->type) && !object->spatial_link;
    if (unlinked == (object->counted_unlinked_in == this)) return;
    unlinked_counts[object->type].fetch_add(unlinked ? 1 : -1, std::memory_order_relaxed);
    object->counted_unlinked_in = unlinked ? this : nullptr;
}

void NoteStageObjectSpatialLink(StageObject* object) {
    if (!object) return;
    Stage* stage = object->stage ? object->stage : object->counted_unlinked_in;
    if (stage) stage->NoteSpatialLinkChanged(object);
}

void Stage::AddToPuidBucket(StageObject* object) {
    if (!object || !ValidType(object->type)) return;
    puid_buckets[object->type][object->puid & 0x1FFu].Add(object);
}

void Stage::RemoveFromPuidBucket(StageObject* object) {
    if (!object || !ValidType(object->type)) return;
    puid_buckets[object->type][object->puid & 0x1FFu].Remove(object);
}

void Stage::UnregisterStageObject(StageObject* object) {
    if (!object || object->handle_index <= 0) return;
    {
        StageObjectLock hold;
        if (ValidType(object->type)) {
            // Whole stages are freed from the end of each list: that object is found at once.
            Array<StageObject*>& list = type_lists[object->type];
            if (object->type == SO_TYPE_LIGHT) NoteStageLightsChanged();
            if (list.Count() > 0 && list[list.Count() - 1] == object) {
                list.RemoveAt(list.Count() - 1);
            } else {
                list.Remove(object);
            }
            RemoveFromPuidBucket(object);
        }
        if (object->handle_index < handle_table.Count() && handle_table[object->handle_index] == object) {
            handle_table[object->handle_index] = nullptr;
            if (object->handle_index < first_free_handle) first_free_handle = object->handle_index;
        }
        NoteSpatialLinkChanged(object);
    }
    if (object->chunk_index >= 0) {
        if (StageChunk* chunk = object->GetChunk()) chunk->RemoveObject(object);
    }
    if (parts) parts->OnObjectUnregistered(this, object);
    object->handle_index = 0;
    object->stage = nullptr;
}

// ---- Deletion and commands. ----

void Stage::DeleteStageObject(StageObject* object) {
    if (!object || !object->IsDeletable() || object->serial == 0) return;
    StageChunk* home = object->GetChunk();
    if (home) home->MarkDirty(CHUNK_DIRTY_OBJECTS);
    const bool registered = object->handle_index != 0;
    // A decal lying in the ground is merged into the terrain's decal models.
    const bool ground_decal =
        object->type == SO_TYPE_DECAL && (!object->parent || static_cast<SODecal*>(object)->ground_following);
    if (registered && !game_ended) {
        if (object->type == SO_TYPE_ACTOR && !freeing) {
            // An actor the terrain built into its models (geometry, baked shadow or depth
            // geometry) has the terrain under it rebuilt without it.
            const StageActor* actor = static_cast<const StageActor*>(object);
            if (actor->merged_into_terrain || actor->terrain_shadow || actor->depth_terrain_chunk >= 0) {
                const float* p = object->transform.stage_position;
                MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], p[2]}, CHUNK_DIRTY_TERRAIN);
            }
        }
        if (object->type == SO_TYPE_LIGHT && static_cast<SOLight*>(object)->light_type == LIGHT_TYPE_DIRECTIONAL) {
            for (int i = shadow_lights.Count() - 1; i >= 0; i--) {
                if (shadow_lights[i].object == object) shadow_lights.RemoveAt(i);
            }
            // The light data follows the shorter list at the next refresh.
            light_data_count = -1;
        }
        if (object->type == SO_TYPE_DECAL && !object->parent && (!initialised || !game_started)) {
            decal_sweep_pending = true;
        }
    }
    if (object->HasFlag(SO_FLAG_GAME_STARTED)) object->OnGameEnd();
    if (object->parent) object->SetParent(nullptr, false);
    // Children go first, the newest first.
    for (int i = object->children.Count() - 1; i >= 0; i--) {
        if (i < object->children.Count()) DeleteStageObject(object->children[i]);
    }
    object->children.Clear();
    // The renderer lets go of the actor while it still knows its chunk (not while the stage is
    // freed, when no terrain is rebuilt any more).
    if (object->type == SO_TYPE_ACTOR && parts && registered && !freeing) parts->OnActorDeleted(this, object);
    if (registered) {
        UnregisterStageObject(object);
        object->stage = this;
    }
    if (object->chunk_index >= 0) {
        if (StageChunk* chunk = object->GetChunk()) chunk->RemoveObject(object);
    }
    if (registered && ground_decal && home && !freeing) home->MarkDirty(CHUNK_DIRTY_DECALS);
    if (object->type == SO_TYPE_ACTOR) {
        StageActor* actor = static_cast<StageActor*>(object);
        RemoveFromAwakeList(actor);
        for (int i = 0; i < command_queue.Count(); i++) {
            if (command_queue[i].target == actor) command_queue[i].target = nullptr;
        }
    }
    if (StageObjectAllocator* allocator = StageObjectAllocator::Instance()) allocator->Free(object);
}

void Stage::QueueStageObjectDelete(StageObject* object) {
    if (!object) return;
    StageObjectHandle handle;
    handle.Set(object);
    if (delete_queue_lock && dr && dr->threading) dr->threading->DR_Threading_LockMutex(delete_queue_lock);
    delete_queue.Add(handle);
    if (delete_queue_lock && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(delete_queue_lock);
}

void Stage::ProcessDeleteQueue() {
    Array<StageObjectHandle> queued;
    if (delete_queue_lock && dr && dr->threading) dr->threading->DR_Threading_LockMutex(delete_queue_lock);
    queued = delete_queue;
    delete_queue.Clear();
    if (delete_queue_lock && dr && dr->threading) dr->threading->DR_Threading_UnlockMutex(delete_queue_lock);
    for (int i = 0; i < queued.Count(); i++) {
        StageObject* object = static_cast<StageObject*>(queued[i].Get());
        if (object && object->serial != 0) DeleteStageObject(object);
    }
}

void Stage::SendStageObjectCommand(StageObject* object, Command* command) {
    if (!object || !command) return;
    if (object->type == SO_TYPE_ACTOR) {
        QueueActorCommand(static_cast<StageActor*>(object), command);
    } else {
        object->HandleCommand(command);
    }
}

void Stage::QueueActorCommand(StageActor* actor, const Command* command) {
    // The word's name is asked only of a dying actor's command.
    if (!actor || !command || !TakesQueuedCommand(actor, actor->state == ACTOR_STATE_DYING && IsDeathSlide(command))) {
        return;
    }
    if (command_queue.Capacity() == 0) command_queue.SetCapacity(512);
    const int slot = command_queue.Count();
    if (slot < command_queue.Capacity() && EmplaceQueueEntry(actor, *command, stage_time)) {
        // Room without growth (the command, even one read from this queue, stays where it is).
        command_queue[slot].command.queue_time = static_cast<int32_t>(stage_time);
    } else if (slot < command_queue.Capacity()) {
        // An empty entry goes in and the command is copied into it once.
        static const StageCommandQueueEntry kEmptyEntry;
        command_queue.Add(kEmptyEntry);
        StageCommandQueueEntry& entry = command_queue[slot];
        entry.target = actor;
        entry.command = *command;
        entry.queue_time = stage_time;
        entry.command.queue_time = static_cast<int32_t>(stage_time);
    } else {
        StageCommandQueueEntry entry;
        entry.target = actor;
        entry.command = *command;
        entry.queue_time = stage_time;
        entry.command.queue_time = static_cast<int32_t>(stage_time);
        command_queue.Add(entry);
    }
    g_queued_actor_commands.fetch_add(1);
}

bool Stage::PrepareActorCommand(const Command* command, StageCommandQueueEntry* prepared) const {
    prepared->target = nullptr;
    prepared->command = *command;
    prepared->queue_time = stage_time;
    prepared->command.queue_time = static_cast<int32_t>(stage_time);
    return IsDeathSlide(command);
}

void Stage::QueuePreparedActorCommand(StageActor* actor, bool death_slide, StageCommandQueueEntry* prepared) {
    if (!TakesQueuedCommand(actor, death_slide)) return;
    if (command_queue.Capacity() == 0) command_queue.SetCapacity(512);
    if (command_queue.Count() >= command_queue.Capacity() ||
        !EmplaceQueueEntry(actor, prepared->command, prepared->queue_time)) {
        prepared->target = actor;
        command_queue.Add(*prepared);
        prepared->target = nullptr;
    }
    g_queued_actor_commands.fetch_add(1);
}

bool Stage::EmplaceQueueEntry(StageActor* actor, const Command& command, uint32_t time) {
    Array<KeyValueStore*>& spares = spare_command_stores.stores;
    const int slot = command_queue.Count();
    if (spares.Count() == 0 || slot >= command_queue.Capacity()) return false;
    KeyValueStore* store = spares[spares.Count() - 1];
    spares.RemoveAt(spares.Count() - 1);
    new (command_queue.items + slot) StageCommandQueueEntry(actor, command, time, store);
    command_queue.count = slot + 1;
    return true;
}

SpareCommandStores::~SpareCommandStores() {
    for (KeyValueStore* store : stores) delete store;
}

void SpareCommandStores::KeepStoreOf(StageCommandQueueEntry* entry) {
    if (stores.Count() >= kMaxKept) return;
    if (KeyValueStore* store = entry->command.ReleaseParameters()) stores.Add(store);
}

void Stage::SendActorCommandWord(StageActor* actor, uint16_t command_word) {
    Command command;
    command.InitWithCommandWord(command_word);
    QueueActorCommand(actor, &command);
}

void Stage::ForwardToDelegate(Command* command) {
    if (CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate()) {
        delegate->OnStageCommand(command);
    }
}

void Stage::StartObjectIfGameStarted(StageObject* object) {
    if (!object || !game_started || object->HasFlag(SO_FLAG_GAME_STARTED)) return;
    object->OnGameStart();
    object->SetFlag(SO_FLAG_GAME_STARTED, true);
}

void Stage::ResolveStageObjectPersistency(StageObject* object) {
    if (!object || object->persistency_state != SO_PERSISTENCY_NOT_RESOLVED) return;
    object->persistency_state = SO_PERSISTENCY_RESOLVED_ALIVE;
    if (CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate()) {
        delegate->OnStageObjectBorn(object);
    }
    object->OnPersistencyResolved();
}

// ---- Lookups. ----

StageObject* Stage::GetStageObjectByHandle(so_handle handle) const {
    const uint32_t index = handle & 0x1FFFFu;
    StageObjectLock hold;
    if (index >= static_cast<uint32_t>(handle_table.Count())) return nullptr;
    StageObject* object = handle_table[static_cast<int>(index)];
    if (!object || ((object->serial ^ (handle >> 17)) & 0x3FFFu) != 0) return nullptr;
    return object;
}

StageObject* Stage::GetStageObjectByHandleIndex(int32_t index) const {
    StageObjectLock hold;
    if (index < 0 || index >= handle_table.Count()) return nullptr;
    return handle_table[index];
}

StageObject* Stage::GetStageObjectByPUID(uint32_t puid) const {
    if (puid == 0) return nullptr;
    StageObjectLock hold;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (StageObject* object : puid_buckets[type][puid & 0x1FFu]) {
            if (object && object->puid == puid) return object;
        }
    }
    return nullptr;
}

StageObject* Stage::GetStageObjectByTypeAndPUID(int32_t type, uint32_t puid) const {
    if (puid == 0 || !ValidType(type)) return nullptr;
    StageObjectLock hold;
    for (StageObject* object : puid_buckets[type][puid & 0x1FFu]) {
        if (object && object->puid == puid) return object;
    }
    return nullptr;
}

StageObject* Stage::GetStageObjectById(const char* text) const {
    if (!text) return nullptr;
    StageObjectLock hold;
    for (int i = 1; i < handle_table.Count(); i++) {
        StageObject* object = handle_table[i];
        if (object && strcmp(object->GetId(), text) == 0) return object;
    }
    return nullptr;
}

StageObject* Stage::GetStageObjectByTypeAndId(int32_t type, const char* text) const {
    if (!text || !ValidType(type)) return nullptr;
    StageObjectLock hold;
    for (StageObject* object : type_lists[type]) {
        if (object && strcmp(object->GetId(), text) == 0) return object;
    }
    return nullptr;
}

int Stage::GetNumStageObjects() const {
    int total = 0;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) total += type_lists[type].Count();
    return total;
}

StageObject* Stage::GetStageObjectByIndex(int index) const {
    if (index < 0) return nullptr;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        if (index < type_lists[type].Count()) return type_lists[type][index];
        index -= type_lists[type].Count();
    }
    return nullptr;
}

Array<StageObject*> Stage::GetAllStageObjects() const {
    Array<StageObject*> all;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (StageObject* object : type_lists[type]) all.Add(object);
    }
    return all;
}

int Stage::GetStageObjectCount(int32_t type) const { return ValidType(type) ? type_lists[type].Count() : 0; }

StageObject* Stage::GetStageObject(int32_t type, int index) const {
    if (!ValidType(type) || index < 0 || index >= type_lists[type].Count()) return nullptr;
    return type_lists[type][index];
}

// ---- Placement. ----

void Stage::SetStageObjectTransform(StageObject* object, const vec3_t& position, float angle, float scale) {
    if (!object) return;
    StageObjectTransform& t = object->transform;
    const bool changed = t.position[0] != position.x || t.position[1] != position.y || t.position[2] != position.z ||
                         t.angles[2] != angle || t.scale != scale;
    uint32_t terrain_bits = 0;  // the terrain models the object is part of
    if (stage_editor_open && changed) {
        if (!object->IsGlobal() && !(game_started && initialised)) {
            StageChunk* chunk = object->GetChunk();
            if (chunk && chunk->IsLoaded()) chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
        }
        // Static geometry and ground decals leave the terrain models at their old place and join
        // them at the new one; until then a static actor draws itself.
        if (object->type == SO_TYPE_ACTOR && (static_cast<StageActor*>(object)->attributes.actor_flags & ACTOR_FLAG_STATIC)) {
            terrain_bits = CHUNK_DIRTY_TERRAIN;
            static_cast<StageActor*>(object)->merged_into_terrain = false;
        } else if (object->type == SO_TYPE_DECAL &&
                   (!object->parent || static_cast<SODecal*>(object)->ground_following)) {
            terrain_bits = CHUNK_DIRTY_DECALS;
        }
        const float* p = object->transform.stage_position;
        if (terrain_bits) MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], p[2]}, terrain_bits);
    }
    // The light reach of the object (a light, or lights it carries) is relit before and after
    // the move.
    RelightLightsOf(object);
    for (StageObject* child : object->children) {
        if (child && child->type == SO_TYPE_LIGHT) {
            const vec3_t at = {child->transform.position[0], child->transform.position[1], child->transform.position[2]};
            SetStageObjectTransform(child, at, child->transform.angles[2], child->transform.scale);
        }
    }
    t.position[0] = position.x;
    t.position[1] = position.y;
    t.position[2] = position.z;
    t.angles[2] = angle;
    t.scale = scale >= 0.00001f ? scale : 0.00001f;
    bool transform_changed = false;
    if (object->IsInWorld() && !freeing) {
        object->OnTransformChanged();
        transform_changed = true;
    }
    if (terrain_bits) {
        const float* p = object->transform.stage_position;
        MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], p[2]}, terrain_bits);
    }
    // The spatial database entry follows.
    if (parts) parts->OnObjectMoved(this, object);
    for (StageObject* child : object->children) {
        if (!child) continue;
        const vec3_t at = {child->transform.position[0], child->transform.position[1], child->transform.position[2]};
        SetStageObjectTransform(child, at, child->transform.angles[2], child->transform.scale);
    }
    if (transform_changed) RelightLightsOf(object);
    if (transform_changed && draw_counter > 0 && stage_editor_open && !game_started && assign_chunk_puid_ranges &&
        GetChunkCount() > 1) {
        puid_manager.EnsureChunkPUIDForEditor(object);
    }
}

void Stage::SetStageObjectPosition(StageObject* object, const vec3_t& position) {
    if (object) SetStageObjectTransform(object, position, object->transform.angles[2], object->transform.scale);
}

void Stage::SetStageObjectAngle(StageObject* object, float angle) {
    if (!object) return;
    const vec3_t at = {object->transform.position[0], object->transform.position[1], object->transform.position[2]};
    SetStageObjectTransform(object, at, angle, object->transform.scale);
}

void Stage::SetStageObjectScale(StageObject* object, float scale) {
    if (!object) return;
    const vec3_t at = {object->transform.position[0], object->transform.position[1], object->transform.position[2]};
    SetStageObjectTransform(object, at, object->transform.angles[2], scale);
}

void Stage::PlaceStageObjectOnGround(StageObject* object, float x, float y) {
    if (!object) return;
    const float height = object->transform.stage_position[2];
    vec3_t at = {x, y, GetTerrainHeightAtPosition(vec3_t{x, y, height}, height)};
    // The object itself is never what it lands on.
    Array<StageObjectHandle> excluded;
    StageObjectHandle self;
    self.Set(object);
    excluded.Add(self);
    const StageRayHit hit =
        RayCastActorsExcluding(vec3_t{x, y, height - 2000.0f}, vec3_t{x, y, height + 2000.0f}, 0, &excluded);
    if (hit.hit && hit.point.z < at.z) at.z = hit.point.z;
    if (StageObject* parent = object->GetParent()) at = TransformPoint(parent->transform.GetInverseWorldMatrix(), at);
    SetStageObjectPosition(object, at);
}

void Stage::MarkStageObjectChunkModified(StageObject* object) {
    if (!object || object->IsGlobal() || (game_started && initialised)) return;
    StageObject* root = object->GetRoot();
    const int32_t index = root->IsGlobal() ? root->chunk_index
                                           : GetChunkIndexAtPosition(root->transform.stage_position[0],
                                                                     root->transform.stage_position[1]);
    StageChunk* chunk = GetChunk(index);
    if (chunk && chunk->IsLoaded()) chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
}

// ---- PUID validation. ----

void Stage::ValidatePUIDs(bool enabled) {
    if (!enabled || !FrameworkServices::Instance().GetSettingBoolean(SETTING_data_structure_validation)) return;
    FrameworkServices& framework = FrameworkServices::Instance();
    // Each repair changes one id; a walk without a duplicate ends it. The number of objects
    // bounds the repairs.
    for (int pass = 0; pass <= GetNumStageObjects(); pass++) {
        std::map<uint32_t, StageObject*> seen;
        bool repaired = false;
        Array<StageObject*> all = GetAllStageObjects();
        for (StageObject* object : all) {
            if (object->puid == 0) framework.PrintWarning("Stage object has an invalid persistent unique id (#0)");
            auto found = seen.find(object->puid);
            if (found == seen.end()) {
                seen[object->puid] = object;
                continue;
            }
            const uint32_t old = object->puid;
            const uint32_t fresh = puid_manager.NewPUID(PUID_RANGE_TEMPORARY);
            framework.PrintWarning(
                "Two stage objects have the same persistent unique id (#%u): '%s' and '%s'. Assigning new puid %d "
                "from temporary range to the latter.",
                old, found->second->GetDebugDescription().c_str(), object->GetDebugDescription().c_str(),
                static_cast<int>(fresh));
            puid_manager.SetPersistentUniqueId(object, fresh);
            repaired = true;
            break;
        }
        if (!repaired) return;
    }
}
