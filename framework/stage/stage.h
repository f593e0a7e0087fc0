// The running level: a rectangular grid of 60-unit cells grouped in chunks, the stage objects
// it holds in per-type lists and a handle table, and the level's own values (name, music,
// light, fog, listener, scripts). Initialise, free, resize and end the game here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/stage/spring_system.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/fps_measurement.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage_script.h"

class DMDatabase;
class SOCamera;
class SOActor;
class ActorType;
struct DamageInfo;
class GroundTileType;
struct StageFileInfo;
struct dr_buffer_t;
class CobaltfernDelegate;
class SpatialDatabase;
class BulletCollisionDetection;
class PhysicsImplementation;
class StageQueryService;
class RoadmapManager;
class StageRenderer;
class StageParts;
class ActorInteractionInstanceManager;
class TerrainChunk;
struct StageLightSet;
struct dr_bitmap_t;
struct dr_mutex_t;

// The cell edge in units.
const int kStageCellSize = 60;
// Chunks of a multichunk stage are this many cells square.
const int kMultichunkChunkCells = 20;

// The fog record, copied whole by Stage::SetFog.
struct StageFog {
    bool enabled = false;
    float color[4] = {0, 0, 0, 0};
    float range_start = 0;
    float range_end = 0;
};

// Where the stage's positional sounds are heard from.
struct StageSoundListener {
    float position[3];
    float forward[3];
    float up[3];
    float distance_offset;
    float inverted_matrix[16];
    // Position (0, 0, 0), forward (0, 0, 1), up (0, -1, 0), offset 100, matrix all zero.
    void Reset();
};

const int kPUIDBucketCount = 512;

// One actor command waiting for the next simulation step; a deleted actor leaves a null target.
struct StageCommandQueueEntry {
    StageActor* target = nullptr;
    Command command;
    uint32_t queue_time = 0;

    StageCommandQueueEntry() = default;
    // The entry of a copy of the command, its parameters in the given empty store.
    StageCommandQueueEntry(StageActor* actor, const Command& queued, uint32_t time, KeyValueStore* empty_parameters)
        : target(actor), command(queued, empty_parameters), queue_time(time) {}
};

// The parameter stores of handled queue entries, emptied, for the entries queued next: a step
// queues a copy of every broadcast command for each unit, and each copy would allocate a store.
// Owns the stores.
struct SpareCommandStores {
    // Most stores kept: about the longest queue a crowded step makes.
    static const int kMaxKept = 4096;
    Array<KeyValueStore*> stores;

    SpareCommandStores() = default;
    SpareCommandStores(const SpareCommandStores&) = delete;
    SpareCommandStores& operator=(const SpareCommandStores&) = delete;
    ~SpareCommandStores();
    // Keeps the entry's store, released from its command, while there is room.
    void KeepStoreOf(StageCommandQueueEntry* entry);
};

// One healing as the stage fills it for the delegate, which may change the amount.
struct HealInfo {
    int32_t time = 0;  // stage ms
    int32_t reserved = 0;
    float amount = 0.0f;
    StageObjectHandle target;
    StageObjectHandle healer;
};

// Whether two commands are the same for the delayed and queued command lookups: word,
// boolean, integer and float values, position and reserved field match, their object
// references resolve to the same object, and both have equal, non-empty texts (a command
// without text equals none). Key values and the queue stamp are not compared.
bool StageCommandsEqual(const Command& a, const Command& b);

// Commands queued for actors since the process started.
extern std::atomic<uint32_t> g_queued_actor_commands;

// What Stage::CreateStageObject makes.
struct StageObjectCreateInfo {
    int32_t type = SO_TYPE_NONE;
    float position[3] = {0, 0, 0};
    float angles[3] = {0, 0, 0};
    float scale = 1.0f;
    uint32_t puid = 0;          // 0: a new id of the range below
    int32_t puid_range = PUID_RANGE_PERMANENT;
    StageObject* parent = nullptr;
    bool unplaced = false;      // no placement update while parenting
};

// Whether a step from before_ms to now_ms crossed a multiple of the interval shifted by the
// offset: both are truncated to whole milliseconds and the two quotients, in integer division
// truncating toward zero, differ. Intervals under 1 ms never elapse. Stage times are compared
// as signed 64-bit numbers.
bool StageIntervalCrossed(int64_t before_ms, int64_t now_ms, float interval_seconds, float offset_seconds);

// ---- Stage queries: geometry, sight, spawn points and ground brushes. ----
// What the line-of-sight, path and ray queries read of an actor: its bounding sphere, its
// collision circle (XY), the height of its collider centre above its z, its vertical half
// extent and its type's collider kind.
struct StageQueryActorShape {
    vec3_t sphere_centre = {0, 0, 0};
    float sphere_radius = 0.0f;
    float circle_radius = 0.0f;
    float collider_centre_height = 0.0f;
    float half_height = 0.0f;
    int32_t collider_kind = 0;
};

// A hit of a ray query; the triangle index is -1 unless a mesh triangle was hit.
struct StageRayHit {
    bool hit = false;
    vec3_t point = {0, 0, 0};
    vec3_t normal = {1, 0, 0};
    StageObject* object = nullptr;
    int32_t triangle_index = -1;
};

// What the queries read of an actor and the precise collider tests. The defaults read the
// actor's collider bounds (its bounds sphere without a collision volume), its tags and hit
// points, and ask the stage's collision detection for actors with a collision object; a stage
// may install its own.
class StageQueryHooks {
public:
    virtual ~StageQueryHooks() = default;
    virtual StageQueryActorShape GetShape(StageActor* actor);
    virtual bool HasTag(StageActor* actor, int32_t tag);
    virtual float GetHitPoints(StageActor* actor);
    // Whether the actor has a physics collider (picking tests those by ray first).
    virtual bool HasCollider(StageActor* actor);
    // Whether a wall stands on the cell: a living actor with the WALL flag whose position lies
    // on the cell's square.
    virtual bool CellHasWall(Stage* stage, const StageCell* cell);
    // The segment against the collider: the entry point and its normal.
    virtual bool RayTest(StageActor* actor, const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal);
    // A circle of the radius at the point (XY) against the collider.
    virtual bool CircleTest(StageActor* actor, const vec3_t& point, float radius);
    virtual bool SphereTest(StageActor* actor, const vec3_t& centre, float radius);
    virtual bool SphereSweep(StageActor* actor, const vec3_t& from, const vec3_t& to, float radius);
};

// The wall-tile assembler registry as the stage's wall-tile queries and the wall AI ask it;
// level generation installs it. Without one no tileset exists and no actor type belongs to a
// category.
class StageWallTileRegistry {
public:
    virtual ~StageWallTileRegistry() = default;
    // Whether an assembler exists for the tileset id (the registry reports unknown ids).
    virtual bool HasTileset(const char* tileset_id) = 0;
    virtual bool TilesetContainsActorType(const char* tileset_id, const ActorType* type) = 0;
    virtual bool ActorTypeBelongsToCategory(const ActorType* type, const char* category) = 0;
    // What the wall AI asks; a registry without caps or tile sizes keeps the answers below.
    // Whether the type is some tileset's destroyed-wall cap.
    virtual bool IsDestroyedCapType(const ActorType*) { return false; }
    // The tile size and category of the first tileset that holds the type; false for none.
    virtual bool FindActorTypeTileset(const ActorType*, int32_t*, String*) { return false; }
    // One of the destroyed-wall caps of that tileset, picked with rand(); null when it has none.
    virtual ActorType* PickDestroyedCap(const ActorType*) { return nullptr; }
    // What the stage editor's wall tool asks; a registry without tilesets keeps the answers below.
    // The tileset's tile size, category and first tile actor type (each out pointer may be null);
    // false for an id without a tileset, reported when asked to.
    virtual bool FindTileset(const char* tileset_id, bool report_unknown, int32_t* tile_size, String* category,
                             ActorType** first_tile_type) {
        (void)tileset_id, (void)report_unknown, (void)tile_size, (void)category, (void)first_tile_type;
        return false;
    }
    // Puts the tileset's fitting tile into the grid cell of the point at its height and re-shapes
    // the neighbours; an unknown id is reported and changes nothing.
    virtual void PlaceWallTileFromTileset(class Stage* stage, const vec3_t& point, const char* tileset_id) {
        (void)stage, (void)point, (void)tileset_id;
    }
    // Takes the tileset's tile (with a null id every tileset's tiles) out of the grid cell of the
    // point for the tile size at the point's height and re-shapes the neighbours.
    virtual void RemoveWallTileAtPoint(class Stage* stage, const vec3_t& point, int32_t tile_size,
                                       const char* tileset_id) {
        (void)stage, (void)point, (void)tile_size, (void)tileset_id;
    }
    // Reads every tileset file again.
    virtual void ReloadTilesets() {}
};
extern StageWallTileRegistry* g_stage_wall_tile_registry;

// The program's loading of the wall-tile assemblers, run by the framework start-up, and their
// release at shutdown (before the actor types go); level generation provides both and the
// program installs them. Without them no tileset loads.
struct WallTileAssemblerHooks {
    void (*load)() = nullptr;
    void (*release)() = nullptr;
};
WallTileAssemblerHooks& GetWallTileAssemblerHooks();

class Stage;
// The object exists and its z differs from the height by less than 1.
bool IsStageObjectAtHeight(const StageObject* object, float at_height);
// The first living wall-tile actor on the grid point whose z differs from height by less than
// 1 and whose actor type belongs to the tileset category; null without one.
SOActor* FindWallTileActorAtCell(Stage* stage, float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                 const char* category);
// Places the stage's sound listener at the object (normally the active camera), distance
// units along its x axis, facing along it with its negated z axis up.
void SetCameraViewFromStageObject(Stage* stage, StageObject* object, float distance, float offset);

// What Stage::GatherLighting fills: the ambient colour and the light entries the lights write.
struct StageLightingRecord : LightingRecord {
    float ambient[4] = {0, 0, 0, 0};
    // Counts 0 and the ambient colour (four floats).
    void Reset(const float* ambient_color);
};

// One shadow-list light's entry of the stage's light data: what it adds to a lighting record
// and its shadow bitmap (none while shadows are off).
struct StageLightData {
    bool valid = false;  // the entry resolved to an enabled light
    LightingRecord record;
    dr_bitmap_t* shadow_bitmap = nullptr;
};

// The stage is also what positional sounds play in: the active stage export hands it to them.
class Stage : public SoundStage {
public:
    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The stage being played or edited (the framework's main stage), or null.
    static Stage* GetActive();
    static void SetActive(Stage* stage);
    // Set while any stage is being freed.
    static bool IsAnyStageFreeing();

    // Frees the stage, then builds a width x height grid (multichunk: rounded up to chunks of
    // 20 x 20 cells) with its chunks and the base camera. Mode is stored unchanged.
    void Initialize(int32_t new_width, int32_t new_height, bool multichunk, int32_t mode);
    // Ends the game, deletes every object (the base camera first, then type by type, each list
    // last to first) and releases the chunks. Nothing on a stage that is not initialised.
    void Free();
    // Rebuilds a single-chunk stage at a new size, its content moved by the offset (cells).
    // Refuses multichunk stages and sizes below one cell with a level-1 popup.
    void Resize(int32_t offset_x, int32_t offset_y, int32_t new_width, int32_t new_height);
    // Once per game: the delegate's OnEndGame, then OnGameEnd on every started object.
    void EndGame();

    void SetOwnerThread();
    void SetFog(const StageFog& new_fog) { fog = new_fog; }
    void SetAmbientLight(float r, float g, float b);
    void SetStageScript(const char* file) { stage_script.SetScriptFile(file); }
    uint32_t GetTimeMilliseconds() const { return stage_time; }
    String GetResolvedFilename() const;
    // Clamped to 0..10.
    void SetTimeScale(float value);
    // The localisation export of the stage's texts.
    void CollectLocalizedStrings(bool all_chunks);
    static int GetCellSize() { return kStageCellSize; }

    // ---- Stage files (stage_load_save.cpp). ----
    // Loads by extension: ".xml" and ".stage" through a StageDefinition, ".nut" runs a script
    // that builds the stage (only a path the script path check accepts: the game's own
    // content); any other path gives a popup. False when nothing could be loaded.
    bool Load(const char* path);
    // Writes a single-chunk stage as ".xml" or ".stage", a multichunk stage as an ".xml" index;
    // unless skip_hook, the first delegate's OnBeforeSaveStage may cancel. True when written.
    bool Save(const char* path, bool skip_hook);
    // Reads a prefab (".xml"/"xml" database or ".stage" container) centred at (x, y) turned by
    // angle (radians); the root of the first created object, or null.
    StageObject* LoadPrefab(const char* file, float x, float y, float angle);
    // Pastes another stage file with its bounding box starting at (x, y): switches are the
    // reader's eight options from read-manifest to terrain-placement-allowed (in that order),
    // extra its place-on-terrain option. A multichunk "/index.xml" is ignored.
    void PasteStageFile(const char* file, const bool switches[8], bool extra, float x, float y, float angle);
    // Pastes from a database or a container buffer in memory, with fresh consecutive PUIDs.
    void PasteStageDatabase(DMDatabase* database, float x, float y, float angle);
    void PasteStageContainer(dr_buffer_t* buffer, float x, float y, float angle);
    // Whole-stage readings from memory with the standard options.
    bool LoadFromDatabase(DMDatabase* database, const char* name);
    bool LoadFromContainer(dr_buffer_t* buffer, const char* name);
    bool LoadFromXMLBuffer(const char* text, size_t length, const char* name);
    // Whether scripts carried by this stage's data (marker scripts, run_script commands) may
    // run: only for a stage of the game's own content (a path the script path check accepts)
    // or one built in memory (no file name).
    bool MayRunStageScripts() const;
    // The header of another stage file.
    static void GetExternalStageInfo(const char* file, StageFileInfo* info);
    // The stage in the XML or the binary form in a new buffer (release with DR_ReleaseBuffer);
    // null when it cannot be built.
    dr_buffer_t* WriteXMLToBuffer();
    dr_buffer_t* WriteBinaryToBuffer();

    // ---- Grid. ----
    bool IsMultichunk() const { return chunks_x * chunks_y > 1 || multichunk; }
    int32_t GetChunkCount() const { return chunks_x * chunks_y; }
    StageChunk* GetChunk(int32_t index) const;
    // The chunk at chunk coordinates; null outside the chunk grid.
    StageChunk* GetChunk(int32_t chunk_x, int32_t chunk_y) const;
    // The chunk index under a stage position (clamped to the grid); -1 without chunks.
    int32_t GetChunkIndexAtPosition(float x, float y) const;
    StageChunk* GetChunkAtPosition(float x, float y) const { return GetChunk(GetChunkIndexAtPosition(x, y)); }
    // Whether GetChunkAtPosition finds a chunk: the position is clamped to the grid, so it does
    // for every position as soon as the grid has a chunk.
    bool HasChunkGrid() const {
        return chunks && chunk_width > 0 && chunk_height > 0 && chunks_x > 0 && chunks_y > 0;
    }
    // The cell at grid coordinates, or null outside the grid or in a chunk without cells.
    StageCell* GetCell(int32_t x, int32_t y) const;

    // ---- Objects. ----
    // Takes an object of the info's type from the pools, binds it, gives it its PUID and
    // places it; null when the pool is exhausted. It is not registered yet.
    StageObject* CreateStageObject(const StageObjectCreateInfo& info);
    // Transform, registration, OnFinalizeCreation (once), the editor's chunk id range, birth
    // chunk and, with start while the game runs, OnGameStart.
    void FinishStageObjectCreation(StageObject* object, bool start);
    // Type list, handle-table slot (the first free one from 1) and PUID bucket.
    void RegisterStageObject(StageObject* object);
    void UnregisterStageObject(StageObject* object);
    // Brings unlinked_counts up to date for the object after its registration or its spatial
    // entry changed: it counts while it is registered here without a spatial entry.
    void NoteSpatialLinkChanged(StageObject* object);
    // Deletes a deletable, living object: its game end, its parent link, its children (newest
    // first), its registration, then back to its pool.
    void DeleteStageObject(StageObject* object);
    // Queues a handle of the object for deletion in the next simulation step (any thread).
    void QueueStageObjectDelete(StageObject* object);
    // Deletes every queued object still alive and empties the queue.
    void ProcessDeleteQueue();
    // Actors queue the command; other kinds handle it at once.
    void SendStageObjectCommand(StageObject* object, Command* command);
    // Queues a copy for the next step. A dying actor takes only "death_slide_body_underground"
    // unless it processes commands after death.
    void QueueActorCommand(StageActor* actor, const Command* command);
    // Queues a copy for each of the actors in turn, as QueueActorCommand for each one would: the
    // command is copied and stamped once, and each actor's entry is copied from that copy.
    template <typename Actor>
    void QueueActorCommandToEach(Actor* const* actors, int count, const Command* command) {
        if (!actors || !command) return;
        StageCommandQueueEntry prepared;
        const bool death_slide = PrepareActorCommand(command, &prepared);
        for (int i = 0; i < count; i++) QueuePreparedActorCommand(actors[i], death_slide, &prepared);
    }
    // The entry QueueActorCommandToEach copies for each actor, stamped now; whether the command
    // is the one a dying actor still takes.
    bool PrepareActorCommand(const Command* command, StageCommandQueueEntry* prepared) const;
    // The prepared entry queued for the actor with the tests QueueActorCommand makes.
    void QueuePreparedActorCommand(StageActor* actor, bool death_slide, StageCommandQueueEntry* prepared);
    // Puts an entry for a copy of the command in the queue's next free slot with a spare
    // parameter store; false (nothing queued) without a spare store or a free slot.
    bool EmplaceQueueEntry(StageActor* actor, const Command& command, uint32_t time);
    void SendActorCommandWord(StageActor* actor, uint16_t command_word);
    // Hands the value to the active delegate's OnStageCommand.
    void ForwardToDelegate(Command* command);
    // Gives the started bit and OnGameStart to an object once the game runs.
    void StartObjectIfGameStarted(StageObject* object);
    void ResolveStageObjectPersistency(StageObject* object);

    // Lookups. Handles: index in bits 0..16, low 14 serial bits in 17..30; bit 31 is ignored.
    StageObject* GetStageObjectByHandle(so_handle handle) const;
    StageObject* GetStageObjectByHandleIndex(int32_t index) const;
    StageObject* GetStageObjectByPUID(uint32_t puid) const;
    StageObject* GetStageObjectByTypeAndPUID(int32_t type, uint32_t puid) const;
    StageObject* GetStageObjectById(const char* text) const;
    StageObject* GetStageObjectByTypeAndId(int32_t type, const char* text) const;
    int GetNumStageObjects() const;
    // Counting through the type lists in type order; null past the end.
    StageObject* GetStageObjectByIndex(int index) const;
    Array<StageObject*> GetAllStageObjects() const;
    int GetNumStageObjectsOfType(int32_t type) const { return GetStageObjectCount(type); }
    StageObject* GetStageObjectOfType(int32_t type, int index) const { return GetStageObject(type, index); }
    int GetNumActors() const { return GetStageObjectCount(SO_TYPE_ACTOR); }
    // Defined with the actors' class (framework/actors/stage_actor_lookup.cpp).
    SOActor* GetActorByIndex(int index) const;
    int GetStageObjectCount(int32_t type) const;
    StageObject* GetStageObject(int32_t type, int index) const;

    // Placement. Every change of position, angle about z or scale goes through here; an
    // unchanged transform marks nothing. Scale is kept at 0.00001 or more.
    void SetStageObjectTransform(StageObject* object, const vec3_t& position, float angle, float scale);
    void SetStageObjectPosition(StageObject* object, const vec3_t& position);
    void SetStageObjectAngle(StageObject* object, float angle);
    void SetStageObjectScale(StageObject* object, float scale);
    // Puts the object at stage x, y on whatever is highest there (up is -z): the ground, or an
    // actor hit by a vertical ray from 2000 above to 2000 below the object's height; the
    // stage point is carried into the parent's space, angle and scale are kept.
    void PlaceStageObjectOnGround(StageObject* object, float x, float y);
    // Marks the chunk of the root modified (objects), unless global or while the game runs.
    void MarkStageObjectChunkModified(StageObject* object);

    // Ground queries by position; a coordinate rounds half away from zero, then cells are
    // clamped to the grid.
    StageCell* GetCellByCoordinates(float x, float y) const;
    float GetGroundZAtPosition(const vec3_t& position, float default_z) const;
    float GetTerrainHeightAtPosition(const vec3_t& position, float default_z) const;
    vec3_t GetGroundNormalAtPosition(const vec3_t& position) const;
    // The same two queries on the cell GetCellByCoordinates gives for the position, for a
    // caller asking both at one place.
    static float GetGroundZInCell(const StageCell* cell, const vec3_t& position, float default_z);
    static vec3_t GetGroundNormalInCell(const StageCell* cell, const vec3_t& position);
    vec3_t GetGroundPointUnderObject(StageObject* object) const;
    float GetCellHeight(int32_t cell_x, int32_t cell_y) const;
    float GetTemperatureModifierAtPosition(const vec3_t& position, float radius) const;

    // Repairs duplicate ids (setting data_structure_validation and enabled): the later object
    // takes a new temporary id, with a warning naming both.
    void ValidatePUIDs(bool enabled);

    // ---- Chunk scheduling and the terrain update queue (chunks/chunk_scheduling.cpp). ----
    int GetNumChunksToKeepInMemory() const;
    void MarkChunkToBeLoaded(StageChunk* chunk, float distance);
    void RequestChunksForView(SOCamera* camera, bool wait);
    void RequestChunksForViewAndWait(SOCamera* camera);
    // True when every chunk within the radius (in chunks) of the position's chunk is loaded.
    bool RequestChunksAroundPosition(const vec3_t& position, int radius, bool wait, float distance);
    void RequestChunksInRectangle(const float* box, bool wait, float distance);
    // Loads every queued chunk requested at or below the distance now, finishing any load in
    // progress first (pumping the task queue for a streamed one).
    void LoadQueuedChunksNow(float maximum_distance);
    void UpdateChunkStreaming(SOCamera* camera);
    int PickNextChunkToLoad();
    void AdvanceChunkLoad();
    bool IsChunkLoading(StageChunk* chunk) const;
    void MarkChunkToBeFreed(StageChunk* chunk);
    void FreeChunksBeyondLimit(int count);
    bool IsAnyLoadedChunkModified() const;
    void SaveModifiedChunks();
    bool RemoveLoadedChunk(StageChunk* chunk);
    // Any thread, under "StageTerrainChunkQueue".
    void QueueTerrainChunkUpdate(TerrainChunk* terrain_chunk);
    void RemoveTerrainChunkUpdate(TerrainChunk* terrain_chunk);
    void ProcessTerrainChunkUpdateQueue(bool all);
    // The renderer's frame counter as chunk keep frames count it.
    uint32_t GetRenderFrame() const { return static_cast<uint32_t>(draw_counter); }

    // ---- Simulation step (stage_step.cpp). ----
    // Once per frame: equal steps no longer than the maximum step length, then the per-frame
    // services with the time actually simulated.
    void Update(float delta);
    void Step(float step_length);
    void UpdateFrame(float simulated_time);
    void ThinkActors(float step_length);
    // Before the handling of the command queue's entry at the index, the same for the targets
    // of the entries after it (StageActor::PrefetchForCommand).
    static constexpr int kCommandPrefetchLevels = 3;
    void PrefetchCommandsAhead(int index);
    // The awake list: an actor joins at the end and records its index; leaving, the last
    // entry moves into the gap and takes the index. Only the list and the index change.
    void AddToAwakeList(StageActor* actor);
    void RemoveFromAwakeList(StageActor* actor);
    // True when the latest step crossed a multiple of the interval shifted by the offset
    // (StageIntervalCrossed over the clock before and after the step).
    bool HasIntervalElapsed(float interval_seconds, float offset_seconds) const;
    float GetCyclicTime(float period_seconds) const;
    void SetPaused(bool new_paused);
    void SetActiveCamera(SOCamera* camera);
    void UpdateVisibleParticleEmitters(float time);
    void ApplyEnvironmentKeyValues();

    // ---- Actor life (framework/actors/stage_actor_life.cpp, the actors' part of the stage) and
    // delayed commands (stage_delayed_commands.cpp). ----
    // The actor's update of a step, which the actor runs (StageActor::StepLife).
    void UpdateActor(StageActor* actor, float step_length);
    // An actor's step: its due delayed commands, its animations by the scaled step, then birth,
    // alive or dying (death animation, sinking, particle fade, removal); an actor still there,
    // not static and without parent joins the physics move list.
    void StepActorLife(SOActor* actor, float step_length);
    void KillActor(SOActor* actor) { KillActorAndStartDeathAnimation(actor, nullptr); }
    // Nothing for null or a dying actor. Child actors die too; the death animation is the
    // named one of the type, else the delegate's.
    void KillActorAndStartDeathAnimation(SOActor* actor, const char* animation_id);
    // A kill without death effect whose death animation is shown at its end at once.
    void KillActorQuietly(SOActor* actor);
    // Follows the damage-redirect handles (stopping at an actor already visited, which takes
    // the damage) and applies the damage; true when hit points were taken.
    bool DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
    // The delegate and both AIs may change the amount; a positive rest becomes the target's
    // last damage and is taken from its hit points, killing it at 0. True when applied.
    bool ApplyDamage(DamageInfo* damage);
    // Adds to living hit points, never above the maximum; the delegate may change the amount.
    void HealActor(SOActor* healer, SOActor* target, float amount);
    // A copy of the command for the object, due after delay seconds; equal due times keep
    // their order of sending.
    DelayedCommand* SendStageObjectCommandDelayed(StageObject* object, const Command* command, float delay);
    // Queues the actor's delayed commands due before now for their receivers (a command due
    // exactly now waits for the next step); receivers that are no actor any more drop theirs.
    void RunDueDelayedCommands(StageActor* actor);
    DelayedCommand* FindDelayedCommandByWord(StageObject* object, uint16_t word) const;
    DelayedCommand* FindDelayedCommand(StageObject* object, const Command* command) const;
    void RemoveDelayedCommands(StageObject* object, const Command* command);
    bool IsCommandQueued(const StageObject* object, uint16_t word) const;
    bool IsEqualCommandQueued(const StageObject* object, const Command* command) const;
    void ForgetQueuedCommandsOf(const StageObject* object);

    // ---- Game start, sounds and lighting queries (stage_start.cpp). ----
    void StartGame();
    void PrepareParticleEmitters();
    // Runs the sweep of unsaved, unparented decals now on the main thread, else leaves it
    // pending for the next draw.
    void RequestDecalSweep();
    // The channel or 0. Frequency is scaled by the time scale and kept within 0.4..1.5.
    uint64_t PlaySoundAtPosition(dr_sound_t* sound, const vec3_t& position, int32_t mode, StageObject* source,
                                 bool loop, int32_t channel, float volume, float frequency, float delay,
                                 float maximum_distance, float minimum_distance);
    uint64_t PlaySoundWithoutPosition(dr_sound_t* sound, StageObject* source, bool loop, bool scale_by_time,
                                      float volume, float pan, float frequency, float delay);
    void GatherLighting(StageLightingRecord* record, const float* box, bool for_static, bool for_dynamic,
                        bool for_ground);
    void AddShadowLights(StageLightingRecord* record);
    void InitLighting(StageLightingRecord* record);
    // Orders the first min(count, 16) lights by how close the point is to their reach.
    static void SortLightsByReach(SOLight** lights, int count, const vec3_t& point, float margin);
    // An object of the same kind with the new persistent id, copying the old one's settings
    // and key values; null when the pool is exhausted.
    StageObject* DuplicateStageObject(StageObject* object, uint32_t new_puid);
    void RestoreFogHead(const StageFog& saved);

    // ---- Drawing and lighting upkeep (stage_draw.cpp). ----
    void Draw(SOCamera* camera);
    void DrawToRenderTarget(SOCamera* camera, dr_bitmap_t* color_target, dr_bitmap_t* depth_target);
    // Deletes every decal without a parent that is not saved, last to first.
    void SweepDecals();
    SOLight* GetFirstShadowLight() const;
    SOLight* GetSecondShadowLight() const;
    bool HasShadowMapLight() const;
    void RefreshAllLighting();
    void RelightAroundLight(SOLight* light);
    // ---- Light sets for the renderers (stage_draw.cpp). ----
    // Fills the set with the ambient colour and the lights that reach the box (min x y z, max
    // x y z) with the asked influences (static actors, dynamic actors, ground grid), as
    // GatherLighting finds them.
    void CollectLightsForBounds(StageLightSet* lights, const float* box, bool for_static, bool for_dynamic,
                                bool for_ground);
    // The light data of the shadow-list lights, recomputed when the list's length changed;
    // otherwise only their shadow bitmaps are refreshed.
    const Array<StageLightData>& RefreshLightData();
    void RelightLightsOf(StageObject* object);
    void MarkSpaceChanged(const float* box);

    // ---- Stage map image (stage_map_image.cpp). ----
    // The one top-down view of an area: the camera looks straight down from z -1500 on the
    // centre (up the ground's -y), orthographic over view_width x view_height units with
    // depths 200..10000. The map image uses it; the minimap renders the same picture into its
    // own targets through it. Nothing without a camera or with an empty area.
    static void SetupTopDownCamera(SOCamera* camera, float centre_x, float centre_y, float view_width,
                                   float view_height);
    // Draws the area from straight above into the targets through the active camera, which is
    // put back afterwards: the top-down view above, the chunks it sees loaded first (with room for
    // more on a multichunk stage), the objects brought up to date by a zero step (a full stage
    // step with full_step; without it no game rule runs) and the delegate's map-image hooks with
    // the chunk around the drawing. False (nothing drawn) without an active camera.
    bool DrawTopDownIntoTargets(StageChunk* chunk, float centre_x, float centre_y, float view_width,
                                float view_height, dr_bitmap_t* colour_target, dr_bitmap_t* depth_target,
                                bool full_step);
    // The filename with ".xml"/".stage" made ".jpg": "<folder>/textures/<name>.jpg" when that
    // file exists, else the ".jpg" path itself; empty without a filename.
    String GetMapImageFilePath() const;
    // The cached map image; when none is held, its file (cache mode 4) when it exists, else
    // the placeholder "!NONE". Null without a file name.
    dr_bitmap_t* GetMapImage();
    // Releases the cached image (the placeholder is only forgotten) and clears the cache.
    void ReleaseMapImage();
    // The chunk (the whole stage when single-chunk) rendered from above into a new colour
    // target of the size, each side above 4 and at most 16383 (a warning otherwise); fog and
    // the active camera are as before afterwards. Null when refused; the caller releases it.
    dr_bitmap_t* RenderMapImage(StageChunk* chunk, int32_t image_width, int32_t image_height);
    // Single-chunk stages: the picture at scale (sides rounded half away from zero) written as
    // an image at path, which must start with "res://" (a popup otherwise, and nothing is
    // written). True when the file was written.
    bool CreateStageMapImageFile(const char* path, int quality, float scale);

    // ---- Stage queries (stage_queries.cpp, stage_sight.cpp, stage_spawn_points.cpp,
    // stage_brushes.cpp). ----
    bool IsPositionInsideStage(float x, float y) const;
    bool IsCellOutsideStage(int32_t cell_x, int32_t cell_y) const;
    // The cell under a position, coordinates clamped to the grid; null without loaded cells.
    StageCell* GetCellAtPosition(float x, float y) const { return GetCellByCoordinates(x, y); }
    bool AreCellsPresentAround(const vec3_t& position, float half_width, float half_height) const;
    // Single-chunk stages: every cell back to the default ground cell at its coordinates.
    void ResetAllCells();
    // Through the active camera; (0, 0, 0) when the screen ray misses the plane z = height.
    vec3_t ProjectScreenPointToPlane(float screen_x, float screen_y, float plane_z) const;
    vec3_t ProjectScreenPointToGroundPlane(float screen_x, float screen_y) const {
        return ProjectScreenPointToPlane(screen_x, screen_y, 0.0f);
    }
    vec3_t ProjectScreenCoordinatesToPlane(float screen_x, float screen_y, float plane_z) const {
        return ProjectScreenPointToPlane(screen_x, screen_y, plane_z);
    }
    // The nearest ground-model hit of loaded chunks, else the plane at the fallback height.
    vec3_t ProjectScreenPointToGround(float screen_x, float screen_y, float fallback_z) const;
    vec3_t ProjectStagePointToScreen(const vec3_t& point) const;
    // The object under the screen point (mask bit t for type id t), or null.
    StageObject* PickStageObject(float screen_x, float screen_y, uint32_t type_mask, float pick_radius);
    // The ambient colour plus the lights reaching the point, each channel within 0..1.
    void GetLightColorAtPoint(const vec3_t& point, bool for_actors, bool for_ground, float radius, float* rgba);
    void GetLightColorAtSurface(const vec3_t& point, const vec3_t& normal, bool for_actors, bool for_ground,
                                float radius, float* rgba);
    void SetListener(const vec3_t& eye, const vec3_t& forward, const vec3_t& up, float distance_offset);

    bool HasLineOfSightBetweenActors(StageActor* a, StageActor* b, uint32_t excluded_flags);
    bool IsSegmentClearOfActors(const vec3_t& from, const vec3_t& to, uint32_t required_flags,
                                uint32_t excluded_flags);
    bool IsPathClearOfActors(const vec3_t& from, const vec3_t& to, uint32_t options, bool* passable_met,
                             int32_t excluded_tag, int32_t required_tag, float radius, float z);
    bool IsSweepClearOfActors(const vec3_t& from, const vec3_t& to, int32_t excluded_tag, int32_t required_tag,
                              const Array<SOActor*>* candidates, float radius);
    StageRayHit RayCastActors(const vec3_t& from, const vec3_t& to, uint32_t query_flags, uint32_t excluded_flags);
    StageRayHit RayCastActorsExcluding(const vec3_t& from, const vec3_t& to, uint32_t query_flags,
                                       const Array<StageObjectHandle>* excluded);
    StageRayHit RayCastStageObjectMeshes(const vec3_t& from, const vec3_t& to, uint32_t type_mask,
                                         uint32_t excluded_flags);

    bool IsSpawnPointFree(float x, float y, float z);
    StageCell* FindNearestCellWithGroundTile(StageCell* cell) const;
    // Living actors standing on the grid point (cell x x size, cell y x size); dead ones.
    Array<SOActor*> QueryWallTileActors(float cell_size, int32_t cell_x, int32_t cell_y);
    Array<SOActor*> QueryDeadWallTileActors(float cell_size, int32_t cell_x, int32_t cell_y);
    // Lookups take actors whose z differs from height by less than 1.
    SOActor* GetFirstWallTileActor(float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                   uint32_t required_flags);
    // The first queried actor within height 1 of a type the tileset's assembler holds; null
    // when the tileset has no assembler.
    SOActor* GetWallTileActorInTileset(float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                       const char* tileset_id);
    // Deletes the queried actors whose z differs from height by at most 1 (of the category).
    void DeleteWallTileActors(float cell_size, int32_t cell_x, int32_t cell_y, float at_height);
    void DeleteWallTileActorsOfCategory(float cell_size, int32_t cell_x, int32_t cell_y, float at_height,
                                        const char* category);
    // A static, permanent actor of the type on the grid point at the height, turned by angle
    // and scaled; null without type or when it cannot be made.
    SOActor* CreateWallTileActor(float cell_size, int32_t cell_x, int32_t cell_y, float at_height, ActorType* type,
                                 float scale, float angle);
    // A new living actor of the type at the stage position, turned by angle (radians) about the
    // vertical axis and started while the game runs; null without a type, when the pools are
    // exhausted or when the actor is gone again as soon as it is made.
    SOActor* CreateActor(ActorType* type, const vec3_t& position, float angle);

    void SetGroundTile(int32_t cell_x, int32_t cell_y, GroundTileType* type, float angle, float scale,
                       const float* colour);
    void SetGroundTileZ(int32_t cell_x, int32_t cell_y, float z);
    void MarkCellChanged(int32_t cell_x, int32_t cell_y);
    void MarkCellChanged(StageCell* cell) { MarkCellChanged(cell->x, cell->y); }
    void MarkTerrainDirtyAtPosition(const vec3_t& position, uint32_t bits);
    void RelayDecalsAround(const vec3_t& point, float radius);
    void RelayDecalsAroundGround(const vec3_t& position, float radius);
    void AdjustGroundHeightAtPosition(const vec3_t& position, float radius, float adjustment);
    void SmoothenGroundHeightAtPosition(const vec3_t& position, float radius, float factor);
    void SetGroundHeightAtPosition(const vec3_t& position, float radius, float z);
    void PaintGroundVertexColorAtPosition(const vec3_t& position, const float* colour, float radius);
    void WeldGroundVerticesOfCell(int32_t cell_x, int32_t cell_y);
    StageCellVertex* FindGroundVertexNear(const vec3_t& position);
    Array<StageCell*> CollectGroundCells(const vec3_t& position, float radius) const;
    Array<StageCellVertex*> FindCoincidentVertices(const vec3_t& point) const;
    float GetAverageGroundHeight(const vec3_t& position, float radius) const;
    void RecomputeGroundNormals(const Array<StageCell*>& cells);
    void RecomputeGroundNormalsAround(const vec3_t& point, float radius);
    StageQueryHooks* query_hooks = nullptr;  // null: the default hooks
    int32_t spawn_blocking_tag = 0;          // the tag of actors that block spawn points; 0: none
    // ---- End of the stage queries. ----

    // The framework's stage-object lock ("StageObjectPUIDs"), one for every stage; the framework
    // start-up makes and destroys it. While it is null nothing is locked.
    static dr_mutex_t* object_lock;
    // Takes and gives back the stage-object lock; taken after "PUIDManager".
    void LockObjects() const;
    void UnlockObjects() const;
    // Under the stage-object lock (callers hold it).
    void RemoveFromPuidBucket(StageObject* object);
    void AddToPuidBucket(StageObject* object);

    // ---- Fields. ----
    // The maker of the parts the areas above the stage provide (the renderer, the particles,
    // the physics and queries, the interactions, the scripts' machine), taken at construction;
    // null: the stage has none of them.
    StageParts* parts = nullptr;
    int32_t update_phase = 0;
    StageChunk* chunks = nullptr;  // chunks_x x chunks_y, row-major
    std::atomic<int32_t> allocated_chunk_count{0};
    int32_t chunks_x = 0, chunks_y = 0;
    int32_t chunk_width = 0, chunk_height = 0;
    int32_t initialise_mode = 2;
    bool multichunk = false;
    Array<StageChunk*> chunk_load_queue;
    StageChunk* loading_chunk = nullptr;
    Array<StageChunk*> loaded_chunks;
    Array<StageObjectHandle> delete_queue;
    dr_mutex_t* delete_queue_lock = nullptr;     // "StageObjectDeleteQueue"
    dr_mutex_t* terrain_update_lock = nullptr;   // "StageTerrainChunkQueue"
    Array<TerrainChunk*> terrain_update_queue;
    int32_t width = 0, height = 0;
    int32_t width_units = 0, height_units = 0;
    KeyValueStore key_values;
    SOCamera* active_camera = nullptr;
    PUIDManager puid_manager;
    bool decal_sweep_pending = false;
    int32_t stage_number = 0;
    float random_value = 0.0f;
    String filename;
    String name;
    float ambient_light[4] = {1, 1, 1, 1};
    StageFog fog;
    String music_track;
    SOCamera* base_camera = nullptr;
    SpatialDatabase* spatial_database = nullptr;  // built by Initialize, deleted by Free
    PhysicsImplementation* physics = nullptr;     // built by Initialize, deleted by Free
    // The pull on actors affected by gravity, units/s^2 (z points down).
    vec3_t gravity = {0.0f, 0.0f, 2520.0f};
    BulletCollisionDetection* collision_detection = nullptr;  // built by Initialize, deleted by Free
    StageQueryService* query_service = nullptr;   // lives as long as the stage
    // ---- Roadmaps. ----
    RoadmapManager* roadmaps = nullptr;  // lives as long as the stage; cleared by Free
    // ---- End of the roadmaps. ----
    // ---- Grid path finding: the navigation grid of one-chunk stages; lives as long as the
    // stage, cleared by Free. ----
    class GridPathfinder* grid_pathfinder = nullptr;
    // ---- Interactions: the running interaction instances, owned; lives as long as the stage. ----
    ActorInteractionInstanceManager* interaction_instances = nullptr;
    ActorInteractionInstanceManager* GetInteractionInstances() const { return interaction_instances; }
    // ---- The timed debug shapes, drawn near the end of the draw pass; cleared by Free. ----
    DebugHelperList debug_helpers;
    // ---- The performance tests' frame-rate measurement, advanced once per stage update. ----
    FpsMeasurement fps_measurement;
    StageSoundListener sound_listener;
    float world_bounds[6] = {0, 0, 0, 0, 0, 0};
    StageScript stage_script;
    // Point masses joined by springs; made by Initialize, advanced by every step, deleted by Free.
    SpringSystem* spring_system = nullptr;
    HSQUIRRELVM misc_script_vm = nullptr;  // "Stage_misc_scripts"
    int32_t step_counter = 0;
    int32_t draw_counter = 0;
    uint32_t update_time = 0;
    int32_t lighting_stamps[8];
    int32_t owner_thread = 0;
    Array<StageObject*> handle_table;       // entry 0 always null
    int32_t first_free_handle = 1;          // every handle slot below it is taken
    Array<StageObject*> type_lists[8];      // by type id; 0 unused
    // By type id, the registered objects without a spatial entry (NoteSpatialLinkChanged keeps
    // it): the box queries walk a type list for such objects only while it is above 0.
    std::atomic<int32_t> unlinked_counts[8] = {};
    Array<StageActor*> awake_actors;
    Array<StageCommandQueueEntry> command_queue;  // actor commands until the next step
    SpareCommandStores spare_command_stores;        // for command_queue's next entries
    Array<StageObject*> puid_buckets[8][kPUIDBucketCount];  // by type id, then PUID & 0x1FF
    Array<StageObjectHandle> shadow_lights;
    // The stage's global particle system (4096 bitmap, 256 model, 64 text particles); made by
    // the stage's parts.
    class ParticleSystem* particle_system = nullptr;
    uint32_t stage_time = 0;
    float time_scale = 1.0f;
    // State flags.
    bool decal_sweep_done = false;
    bool initialised = false;
    bool stage_editor_open = false;
    // The stage editor's undo stack holds a state of this stage (set by the editor; the stage
    // never clears it): entering the editor again restores that state instead of the file.
    bool editor_state_held = false;
    // The game runs on a stage the editor handed over: chunk loads read the chunks the editor's
    // current snapshot keeps. Cleared by Free, so another stage never reads them.
    bool started_from_editor = false;
    // The editor cursor: the ground point the stage editor's status line last put under the
    // pointer (with CONTROL held); scripts read and set it.
    vec3_t editor_cursor = {0.0f, 0.0f, 0.0f};
    // Played by the game (set by its level start, cleared by Free), not only edited; with
    // game_started, camera path node callbacks run.
    bool game_mode = false;
    bool ai_off = false;
    // A stage a screen builds to show a single actor type: its actors stand still (their AI
    // does not think). Set by whoever builds such a stage, before it starts its game.
    bool preview = false;
    bool rendering_map_image = false;
    bool freeing = false;
    bool game_started = false;
    bool game_ended = false;
    // Set by chunk loads on the loading threads; read by object moves on the main thread.
    std::atomic<bool> assign_chunk_puid_ranges{false};
    bool paused = false;
    bool suspended = false;
    bool prebuilt = false;
    dr_bitmap_t* map_image = nullptr;
    // Stage files: whether the stage is in release mode (no editor PUID ranges) and how many
    // readings (StageDefinition) were made into it since it was initialised.
    bool release_mode = true;
    int32_t read_count = 0;

    // ---- Simulation step. ----
    float maximum_step_length = 0.033333335f;
    uint32_t clock_before = 0;       // stage_time at the start of the latest step
    float clock_fraction = 0.0f;     // seconds below one millisecond carried between steps
    int32_t frame_clock = 0;         // stage_time at the latest frame update
    uint32_t frame_time = 0;         // DR_GetTime at the latest frame update
    Array<StageActor*> awake_snapshot;  // the awake list as the step's think and actor passes see it
    // The step's think pass: the clock (DR_GetTimeNanoseconds) at the end of the think just run,
    // which the next think takes as its start; -1 within the pass with no reading to hand on,
    // 0 outside the pass (a think reads its own start and hands nothing on).
    int64_t think_clock_ns = 0;
    Array<SOActor*> physics_move_list;
    int32_t steps_in_latest_update = 0;
    // The stage's sky reflection; the environment step also makes it the shader effects'
    // global environment map, and copies the fog into their global fog values.
    dr_bitmap_t* sky_reflection = nullptr;
    // ---- Drawing and lighting. ----
    StageRenderer* renderer = nullptr;  // built with the stage by its parts
    // Nanoseconds the renderer spent preparing this stage's frames (gather and preparation, up
    // to the delegate's before-passes hook); the renderer adds each frame's share.
    int64_t preparation_time_ns = 0;
    StageLightingRecord lighting_cache[8];
    float changed_space[6] = {0, 0, 0, 0, 0, 0};
    bool changed_space_valid = false;
    int32_t light_data_count = -1;
    Array<StageLightData> light_data;  // one per shadow-list entry

private:
    // The writers of the two forms into a file; true when written.
    bool WriteStageXml(const char* path);
    bool WriteStageBinary(const char* path);
    void BuildChunks();
    void CreateBaseCamera();
    void FreeChunks();
};

// For the spatial databases after they gave or took an object's entry: the count of its stage
// (the one it is registered in, else the one counting it) follows.
void NoteStageObjectSpatialLink(StageObject* object);
