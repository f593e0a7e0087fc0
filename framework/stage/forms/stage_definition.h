// StageDefinition: the reader state of one reading of a stage source into a Stage: a whole
// stage file (XML database or binary container), one chunk of a multichunk stage, another
// stage or prefab pasted at an offset and angle, or an object set copied in the editor. It
// holds the reading options, the accepted binary versions, the manifest tables of a binary
// source, the objects it created with their pending parents, and the PUID mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/stage/forms/stage_manifest.h"
#include "engine/data/key_value_kinds.h"

class BinaryContainer;
class DMDatabase;
class DMNode;
class Stage;
class StageChunk;
class StageObject;
struct StageObjectTransform;
class StageByteReader;

// What the header of a stage file says, read without loading the stage.
struct StageFileInfo {
    String name;
    int32_t width = 0;
    int32_t height = 0;
    float bounds_min[3] = {0, 0, 0};
    float bounds_max[3] = {0, 0, 0};
    KeyValueStore key_values;
    bool release_mode = true;
};

// One object made by a reading: the object, its serial when it was made (a different serial
// later means the object went back to its pool), its XML node, and its stored parent PUID.
struct StageDefinitionEntry {
    StageObject* object = nullptr;
    uint32_t serial = 0;
    const DMNode* node = nullptr;
    uint32_t parent_puid = 0;
};

class StageDefinition {
public:
    explicit StageDefinition(Stage* target_stage);
    // Frees the created list and clears the manifest (releasing its references).
    ~StageDefinition();
    StageDefinition(const StageDefinition&) = delete;
    StageDefinition& operator=(const StageDefinition&) = delete;

    // ---- Whole stages. ----
    // Reads a stage file by its extension ("xml" or "stage"). A file that does not open gives
    // the popup "StageDefinition::Load - file '%s' not found." and an empty 8 x 8 stage.
    bool Load(const char* path);
    // A whole stage from a parsed database; without "INFO" an empty 5 x 5 stage.
    bool LoadFromDatabase(DMDatabase* database, const char* path);
    // XML text in memory, parsed into a temporary database and read as LoadFromDatabase.
    bool LoadFromXmlMemory(const void* text, size_t length, const char* path);
    // The content of the buffer: length bytes, or capacity when length is 0 (a buffer handed
    // out with content).
    bool LoadFromXmlMemory(const dr_buffer_t* buffer, const char* path);
    // A whole stage from a buffer holding a binary container (plain or compressed).
    bool LoadFromContainerBuffer(dr_buffer_t* buffer, const char* path);

    // ---- Content at a placement (pastes, prefabs, object sets). ----
    // Corner placement: the rotated source's bounding box starts at (x, y); cells always read.
    bool ReadDatabaseContent(DMDatabase* database, float x, float y, float angle);
    bool ReadContainerContent(BinaryContainer* container, float x, float y, float angle);
    // Centred placement: the source's centre lands on (x, y); cells only with load_cells.
    bool ReadDatabaseContentCentred(DMDatabase* database, bool load_cells, float x, float y, float angle);
    bool ReadContainerContentCentred(BinaryContainer* container, bool load_cells, float x, float y, float angle);

    // ---- One chunk. ----
    // Nothing is read when the source's size differs from the stage's chunk size.
    bool LoadChunkFromDatabase(DMDatabase* database, StageChunk* chunk);
    bool LoadChunkFromContainer(BinaryContainer* container, StageChunk* chunk);

    // ---- Results. ----
    // The finishing steps: pending parents, references, positions, creation, PUID counters.
    void FinishObjects(const float* transform);
    // The created objects still alive with the serial they were made with, in creation order.
    Array<StageObject*> GetCreatedObjects() const;
    Array<StageObjectHandle> GetCreatedObjectHandles() const;
    int GetCreatedCount() const { return created.Count(); }
    // The header of a stage file without loading it; an empty info (release mode true) when
    // the file does not exist or is of another kind.
    static void ReadStageInfo(const char* path, StageFileInfo* info);
    // Detaches the object from its parent, discards its children the same way and returns it
    // to its pool without deletion hooks.
    void DiscardObject(StageObject* object);
    // Points the STAGE_OBJECT_REFERENCE values of the store at the created objects whose PUID
    // is the stored PUID + the PUID base; nothing when none.
    void RemapObjectReferences(KeyValueStore* store);

    // ---- The binary form's steps. ----
    bool ReadInfoSegment(StageByteReader* reader);
    // "format_version" (checked), the creator texts, "release_mode" by version and the size.
    bool ReadContainerVersionAndSize(BinaryContainer* container, int32_t* out_width, int32_t* out_height);
    void ReadContainerSegments(BinaryContainer* container, const float* transform, bool load_cells);
    StageObject* ReadObjectRecord(StageByteReader* reader, const float* transform, StageDefinitionEntry* entry);
    // Whether a version is accepted (the patch is not checked).
    bool IsVersionAccepted(int32_t major, int32_t minor) const;

    // ---- The XML form's steps. ----
    void ReadDatabaseObjects(DMDatabase* database, const float* transform, bool load_cells);
    void ReadCellNode(const DMNode* node, const float* transform);
    void ReadCommonAttributes(StageObject* object, const DMNode* node);
    static void ReadTransformAttributes(StageObjectTransform* transform, const DMNode* node);
    StageObject* ReadLightNode(const DMNode* node, const float* transform);
    StageObject* ReadMarkerNode(const DMNode* node, const float* transform);
    StageObject* ReadActorNode(const DMNode* node, const float* transform);
    StageObject* ReadSoundSourceNode(const DMNode* node, const float* transform);
    StageObject* ReadDecalNode(const DMNode* node, const float* transform);
    StageObject* ReadParticleEmitterNode(const DMNode* node, const float* transform);
    StageObject* ReadCameraNode(const DMNode* node, const float* transform);

    // ---- Options (standard values). ----
    int32_t min_major = 1, min_minor = 6, max_major = 1, max_minor = 12;
    bool read_manifest = true;
    bool read_objects = true;
    bool read_cells = true;
    bool keep_puids = false;
    bool renumber_puids = false;
    bool finish_objects = true;
    bool start_objects = true;
    bool terrain_placement_allowed = true;
    bool ground_heights = true;
    float z_offset = 0.0f;

    // ---- State. ----
    StageManifest manifest;
    Array<StageDefinitionEntry> created;
    int32_t version_read[3] = {0, 0, 0};
    Stage* stage = nullptr;
    StageChunk* target_chunk = nullptr;
    int32_t puid_base = 0;
    uint32_t smallest_puid_read = 0;
    uint32_t largest_puid_read = 0;
    int32_t next_puid_read = 0;
    bool error = false;
    bool place_on_terrain = false;

private:
    void PrepareObjectBookkeeping();
    // The placement matrix (row-major 4 x 4) of a source of width x height cells.
    void BuildPlacement(float* matrix, int32_t source_width, int32_t source_height, float x, float y, float angle,
                        bool centred) const;
    bool ReadContainerContentAt(BinaryContainer* container, bool centred, bool load_cells, float x, float y,
                                float angle);
    bool ReadDatabaseContentAt(DMDatabase* database, bool centred, bool load_cells, float x, float y, float angle);
    void ReadCellRecords(StageByteReader* reader, const float* transform, int32_t area_width, int32_t area_height,
                         bool legacy);
    bool ReadObjectPayload(StageByteReader* reader, StageObject* object, int32_t type, bool kept);
    StageObject* FindCreatedByPUID(uint32_t puid) const;
    // The object of the manifest's first entry with the PUID, through the index while the
    // records are read.
    StageObject* FindManifestObject(uint32_t puid) const;
    void BecomeEmptyStage(int32_t size);

    // While the records of a manifest are read: each PUID's first manifest entry (the lists do
    // not change meanwhile). While parents and references are resolved: each PUID's first
    // live entry in created. Lookups through an empty index search the lists.
    std::unordered_map<uint32_t, const StageManifestEntry*> manifest_index;
    std::unordered_map<uint32_t, int> created_index;
};
