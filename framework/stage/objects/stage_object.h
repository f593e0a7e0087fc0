// The base of everything placed in a stage: type, id, tags, key values, a transform with a
// parent chain, bounds, the chunk it is filed in, its persistent id and allocation serial,
// flags, and the virtual operations the stage calls at fixed moments of its life.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "framework/stage/objects/stage_object_transform.h"

class Stage;
class StageChunk;
class StageObject;
class StageRenderer;
class SpatialDatabaseLink;

// Stage object type ids, walked in this order wherever all types are visited.
enum StageObjectType : int32_t {
    SO_TYPE_NONE = 0,
    SO_TYPE_LIGHT = 1,
    SO_TYPE_MARKER = 2,
    SO_TYPE_ACTOR = 3,
    SO_TYPE_SOUND_SOURCE = 4,
    SO_TYPE_DECAL = 5,
    SO_TYPE_PARTICLE_EMITTER = 6,
    SO_TYPE_CAMERA = 7,
};
const int kStageObjectTypeCount = 7;

// Whether an object's persistent id was resolved after loading.
enum StageObjectPersistency : int32_t {
    SO_PERSISTENCY_NOT_RESOLVED = 0,
    SO_PERSISTENCY_RESOLVED_ALIVE = 1,
    SO_PERSISTENCY_RESOLVED_DESTROYED = 2,
    SO_PERSISTENCY_RESOLVED_WILL_BE_DELETED = 3,
};

// The object's flag bits.
enum StageObjectFlag : uint32_t {
    SO_FLAG_GLOBAL = 1u << 0,         // belongs to no chunk, never unloaded with one
    SO_FLAG_VISIBLE = 1u << 1,
    SO_FLAG_LOCKED = 1u << 2,         // locked in the editor
    SO_FLAG_ENABLED = 1u << 3,
    SO_FLAG_AWAKE = 1u << 4,          // an actor in the stage's awake list
    SO_FLAG_FINALIZED = 1u << 5,      // OnFinalizeCreation has run
    SO_FLAG_GAME_STARTED = 1u << 6,   // OnGameStart has run
    SO_FLAG_ACTIVE = 1u << 7,         // its chunk is loaded
    SO_FLAG_SAVED = 1u << 8,          // written to stage files
    SO_FLAG_DELETABLE = 1u << 9,      // Stage::DeleteStageObject may delete it
};

// The things drawn with an object (glow, health bar, text): stage_object_renderable.h.
class StageObjectRenderable;

// A command sent for later (Stage::SendStageObjectCommandDelayed): when it was made and when it
// is due (stage milliseconds), the receiver and a copy of the command with its key values.
struct DelayedCommand {
    int32_t creation_time = 0;
    uint32_t due_time = 0;
    StageObjectHandle receiver;
    Command command;
};

// The record actors fill with their AI's and props' information; the base only clears it.
struct StageObjectInfoRecord {
    uint64_t first;
    int32_t second;
    StageObjectHandle handle;
    uint8_t flag;
    uint64_t third;
    uint64_t fourth;
};

// The script-side reference: handle index + ((serial & 0x3FFF) << 17).
typedef uint32_t so_handle;

// The frame counter of the stage renderer that drew last.
extern uint32_t g_renderer_frame_number;

// Every stage object can own sounds: they play at its place and follow it as it moves.
class StageObject : public SoundStageObject {
public:
    StageObject();
    StageObject(const StageObject&) = delete;
    StageObject& operator=(const StageObject&) = delete;

    // "LIGHT" .. "CAMERA" for 1..7, "UNKNOWN" otherwise.
    static const char* TypeToString(int32_t type);
    // The id of a type name; 0 for null or a text that names no type.
    static int32_t TypeFromString(const char* text);
    static int GetTypeCount() { return kStageObjectTypeCount; }
    static int32_t TypeIdFromIndex(int index) { return index + 1; }
    // "NOT_RESOLVED" .. "RESOLVED_WILL_BE_DELETED", "ERROR" otherwise.
    static const char* PersistencyToString(int32_t state);

    // ---- Non-virtual operations. ----
    StageChunk* GetChunk() const;
    StageChunk* GetBirthChunk() const;
    // Stores the text trimmed of tabs, line feeds, carriage returns and spaces; an empty
    // result clears the id. An invalid identifier is stored too, with a console warning in
    // developer mode.
    void SetId(const char* text);
    const char* GetId() const { return id.c_str(); }
    so_handle GetHandle() const { return static_cast<so_handle>(handle_index) + ((serial & 0x3FFFu) << 17); }
    // A stable per-object value in [0, 1) from the PUID.
    float GetPUIDRandomValue() const;
    bool WasDrawnWithinFrames(uint32_t frames) const;
    bool IsType(int32_t t) const { return type == t; }
    // The object's "area_shape" (default "BOX") is anything but "BOX": a circle.
    bool HasCircleAreaShape() const;
    StageObject* GetParent() const { return parent; }
    bool HasRenderable() const { return renderable != nullptr; }
    StageObject* GetRoot();
    int CountChildrenOfType(int32_t t) const;
    // Links the object under parent (null for none). With apply, the chunks are marked
    // modified and the object moves through the stage so its world transform, chunk and
    // spatial entry follow. Refuses itself, an ancestor of the current parent and a cycle.
    void SetParent(StageObject* new_parent, bool apply);
    // SetParent keeping the stage position, the angle about z and the scale.
    void SetParentKeepingStageTransform(StageObject* new_parent, bool apply);
    // For a child outliving its parent: keeps its stage position and angle about z.
    void DetachFromParentKeepingStageTransform();
    // Sets the global bit here and on the direct children; rehome files them into the chunk
    // under the root's stage position.
    void SetGlobal(bool global, bool rehome);
    // Files the object into the chunk's list for its type (removing it from the old one).
    void SetChunk(int32_t new_chunk_index);
    bool IsInWorld() const;
    // The editor's object search.
    bool MatchesSearchText(const char* text) const;

    // Every writer of bounds or list_order calls this once they are written: the spatial index
    // files the object where its bounds now put it and takes them into the copy it keeps.
    void NoteSpatialFieldsChanged();

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    bool IsGlobal() const { return HasFlag(SO_FLAG_GLOBAL); }

    // ---- Virtual operations, in slot order. ----
    virtual ~StageObject();
    virtual String GetDescription() const;
    virtual String GetDebugDescription() const;
    virtual String GetDebugInfo(bool keep_newlines) const;
    virtual void CollectLocalizedStrings();
    // Called by the allocator when the object is taken from its pool.
    virtual void Reset();
    // Called by the allocator when the object goes back to its pool.
    virtual void Release();
    virtual void SetSaved(bool saved);
    virtual bool IsSaved() const;
    virtual void SetDeletable(bool deletable);
    virtual bool IsDeletable() const;
    virtual void CopyFrom(const StageObject* other);
    virtual void UpdateTransform();
    virtual void PrepareDraw();
    virtual void DrawRenderables(StageRenderer* renderer);
    virtual void UpdateVisuals(StageRenderer* renderer, float frame_time);
    virtual void OnTransformChanged();
    // Writes bounds, then calls NoteSpatialFieldsChanged.
    virtual void UpdateBounds();
    virtual void ReleaseGraphics();
    virtual void RetainGraphics();
    virtual void OnFinalizeCreation();
    virtual void OnGameStart();
    virtual void OnGameEnd();
    virtual void SetPaused(bool paused);
    virtual void Update(float frame_time);
    virtual void OnChunkChanged(int32_t previous_chunk_index);
    virtual void HandleCommand(Command* command);
    virtual void ClearInfoRecord(StageObjectInfoRecord* record);
    virtual void OnPersistencyResolved();
    virtual void DrawDebug(bool highlighted);
    virtual bool IsSelectable() const;
    // Whether the object is filed in its chunk's list for its type; one that is not (a prop)
    // only keeps the chunk index.
    virtual bool IsListedInChunk() const;
    // The editor's object search over the kind's own fields (light type, actor type, decal
    // type, effect); the base has none.
    virtual bool MatchesKindSearchText(const char* text) const;

    // ---- What the sounds it owns read of it. ----
    SoundStage* GetSoundStage() const override;
    const float* GetSoundWorldMatrix() const override { return transform.world_matrix; }
    const float* GetSoundInverseWorldMatrix() const override { return transform.GetInverseWorldMatrix(); }

    // ---- Fields. ----
    String id;
    float bounds[10];  // centre x y z, radius, box min x y z, box max x y z
    StageObjectTransform transform;
    void* renderable = nullptr;
    int32_t type = SO_TYPE_NONE;
    Tags tags;
    KeyValueStore key_values;
    float time_scale = 1.0f;
    uint32_t last_drawn_frame = 0;
    uint32_t puid = 0;
    uint32_t serial = 0;  // 0 = not allocated
    int32_t chunk_index = -1;
    int32_t birth_chunk_index = -1;
    int32_t handle_index = 0;
    int32_t chunk_list_index = -1;
    uint32_t creation_time = 0;
    Stage* stage = nullptr;
    StageObject* parent = nullptr;
    Array<StageObject*> children;
    Array<DelayedCommand*> delayed_commands;  // owned, ordered by due time
    Array<StageObjectRenderable*> renderables;  // not owned
    int32_t persistency_state = SO_PERSISTENCY_NOT_RESOLVED;
    uint32_t flags = 0;
    SpatialDatabaseLink* spatial_link = nullptr;  // written by the spatial database
    // Its entry's place in its grid tile's list (written by the spatial database), so finding
    // it there does not walk the tile.
    int32_t spatial_slot = -1;
    // The stage whose unlinked_counts hold this object (registered there, no spatial entry).
    Stage* counted_unlinked_in = nullptr;
    // Rises with each registration, so it orders a stage's type list (the order the spatial
    // database gives its answers in).
    uint64_t list_order = 0;

private:
    // Marks the chunk of the root's stage modified, when there is a stage.
    void MarkChunkModified(StageObject* object);
    // The chunk index under the root ancestor's stage position; -1 without a stage.
    int32_t ChunkUnderRoot();
};
