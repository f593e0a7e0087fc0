// The running level: a rectangular grid of 60-unit cells grouped in chunks, the stage objects
// it holds in per-type lists and a handle table, and the level's own values (name, music,
// light, fog, listener, scripts). Initialise, free, resize and end the game here.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/script/stage_script.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"

class SOCamera;
class SOActor;
class SpatialDatabase;
class TerrainChunk;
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
    SOActor* target = nullptr;
    Command command;
    uint32_t queue_time = 0;
};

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

    // ---- Grid. ----
    bool IsMultichunk() const { return chunks_x * chunks_y > 1 || multichunk; }
    int32_t GetChunkCount() const { return chunks_x * chunks_y; }
    StageChunk* GetChunk(int32_t index) const;
    // The chunk index under a stage position (clamped to the grid); -1 without chunks.
    int32_t GetChunkIndexAtPosition(float x, float y) const;
    StageChunk* GetChunkAtPosition(float x, float y) const { return GetChunk(GetChunkIndexAtPosition(x, y)); }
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
    void QueueActorCommand(SOActor* actor, const Command* command);
    void SendActorCommandWord(SOActor* actor, uint16_t command_word);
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
    SOActor* GetActorByIndex(int index) const;
    int GetStageObjectCount(int32_t type) const;
    StageObject* GetStageObject(int32_t type, int index) const;

    // Placement. Every change of position, angle about z or scale goes through here; an
    // unchanged transform marks nothing. Scale is kept at 0.00001 or more.
    void SetStageObjectTransform(StageObject* object, const vec3_t& position, float angle, float scale);
    void SetStageObjectPosition(StageObject* object, const vec3_t& position);
    void SetStageObjectAngle(StageObject* object, float angle);
    void SetStageObjectScale(StageObject* object, float scale);
    // Marks the chunk of the root modified (objects), unless global or while the game runs.
    void MarkStageObjectChunkModified(StageObject* object);

    // Ground queries by position; a coordinate rounds half away from zero, then cells are
    // clamped to the grid.
    StageCell* GetCellByCoordinates(float x, float y) const;
    float GetGroundZAtPosition(const vec3_t& position, float default_z) const;
    float GetTerrainHeightAtPosition(const vec3_t& position, float default_z) const;
    vec3_t GetGroundNormalAtPosition(const vec3_t& position) const;
    vec3_t GetGroundPointUnderObject(StageObject* object) const;
    float GetCellHeight(int32_t cell_x, int32_t cell_y) const;
    float GetTemperatureModifierAtPosition(const vec3_t& position, float radius) const;

    // Repairs duplicate ids (setting data_structure_validation and enabled): the later object
    // takes a new temporary id, with a warning naming both.
    void ValidatePUIDs(bool enabled);

    // The framework's stage-object lock ("StageObjectPUIDs"); taken after "PUIDManager".
    void LockObjects() const;
    void UnlockObjects() const;
    // Under the stage-object lock (callers hold it).
    void RemoveFromPuidBucket(StageObject* object);
    void AddToPuidBucket(StageObject* object);

    // ---- Fields. ----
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
    StageSoundListener sound_listener;
    float world_bounds[6] = {0, 0, 0, 0, 0, 0};
    StageScript stage_script;
    HSQUIRRELVM misc_script_vm = nullptr;  // "Stage_misc_scripts"
    int32_t step_counter = 0;
    int32_t draw_counter = 0;
    uint32_t update_time = 0;
    int32_t lighting_stamps[8];
    int32_t owner_thread = 0;
    Array<StageObject*> handle_table;       // entry 0 always null
    Array<StageObject*> type_lists[8];      // by type id; 0 unused
    Array<SOActor*> awake_actors;
    Array<StageCommandQueueEntry> command_queue;  // actor commands until the next step
    Array<StageObject*> puid_buckets[8][kPUIDBucketCount];  // by type id, then PUID & 0x1FF
    Array<StageObjectHandle> shadow_lights;
    uint32_t stage_time = 0;
    float time_scale = 1.0f;
    // State flags.
    bool decal_sweep_done = false;
    bool initialised = false;
    bool stage_editor_open = false;
    bool ai_off = false;
    bool rendering_map_image = false;
    bool freeing = false;
    bool game_started = false;
    bool game_ended = false;
    bool assign_chunk_puid_ranges = false;
    bool paused = false;
    bool suspended = false;
    bool prebuilt = false;
    dr_bitmap_t* map_image = nullptr;

private:
    void BuildChunks();
    void CreateBaseCamera();
    void FreeChunks();
};
