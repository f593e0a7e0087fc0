// StageDefinition: whole-stage loading, placements, the object bookkeeping and the finishing
// steps shared by both forms, and the binary container form's reader.
#include "framework/services/particle_effect_service.h"
#include "framework/stage/forms/stage_definition.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/data/binary_container.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/forms/stage_byte_reader.h"
#include "framework/stage/forms/stage_file_actors.h"
#include "framework/stage/forms/stage_forms_common.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_light_index.h"

using namespace stage_forms;

namespace {

const uint8_t kRecordMarker = 234;
// A stage read from a file may hold at most this many cells a side and in all: the cells of a
// larger one could not be allocated, and a broken or hostile file must not try.
const int32_t kMaxStageSide = 4096;
const int64_t kMaxStageCells = 1 << 20;
// The smallest object record: marker, type, flags, empty id, PUID, parent, empty tags,
// position, angles, scale and an empty key-value count.
const int32_t kMinRecordSize = 3 + 1 + 4 + 4 + 1 + 12 + 12 + 4 + 2;

CobaltfernDelegate* ActiveDelegate() { return FrameworkServices::Instance().GetActiveDelegate(); }

int64_t NowNanoseconds() { return dr && dr->DR_GetTimeNanoseconds ? dr->DR_GetTimeNanoseconds() : 0; }

int ElapsedMilliseconds(int64_t start) { return static_cast<int>((NowNanoseconds() - start) / 1000000); }

void ConsoleMessage(const char* text) { FrameworkServices::Instance().PrintWarning("%s", text); }

bool EndsWith(const char* text, const char* ending, size_t minimum_length) {
    if (!text) return false;
    const size_t length = strlen(text), ending_length = strlen(ending);
    return length >= minimum_length && length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

void ParseVersion(const char* text, int32_t* version) {
    version[0] = version[1] = version[2] = 0;
    const char* part = text;
    for (int i = 0; i < 3 && part; i++) {
        version[i] = atoi(part);
        part = strchr(part, '.');
        if (part) part++;
    }
}

void ReportRefusedVersion(const int32_t* version) {
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, "Unsupported stage version (%d.%d.%d). Can't load the stage.", version[0], version[1], version[2]);
    }
}

void ResetSingleChunkCells(Stage* stage) {
    if (!stage || stage->IsMultichunk()) return;
    StageChunk* chunk = stage->GetChunk(0);
    if (!chunk || !chunk->cells) return;
    for (int32_t y = 0; y < chunk->height; y++) {
        for (int32_t x = 0; x < chunk->width; x++) {
            StageCell& cell = chunk->cells[x + y * chunk->width];
            cell.x = chunk->first_cell_x + x;
            cell.y = chunk->first_cell_y + y;
            cell.ResetVertices();
        }
    }
}

// A reference read from a payload: an empty string and a table index, or a name.
struct Reference {
    bool by_index = false;
    uint16_t index = 0;
    String name;
};

bool ReadReference(StageByteReader* reader, Reference* out) {
    if (!reader->ReadString(&out->name)) return false;
    out->by_index = out->name.IsEmpty();
    return !out->by_index || reader->ReadUInt16(&out->index);
}

// The command form of markers: the word's name and the key values.
bool ReadCommand(StageByteReader* reader, Command* command) {
    String name;
    if (!reader->ReadString(&name)) return false;
    KeyValueStore parameters;
    parameters.ReadBinary(reader->View());
    reader->SyncFromView();
    if (reader->Failed()) return false;
    if (command) {
        *command = Command();
        command->command_word = name.IsEmpty() ? 0 : GetCommandWordId(name.c_str());
        if (command->parameters) command->parameters->MergeFrom(&parameters);
    }
    return true;
}

bool SizeAccepted(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxStageSide && height <= kMaxStageSide &&
           static_cast<int64_t>(width) * height <= kMaxStageCells;
}

}  // namespace

StageDefinition::StageDefinition(Stage* target_stage) : stage(target_stage) {}

StageDefinition::~StageDefinition() {
    created.Clear();
    manifest.Clear();
}

void StageDefinition::BecomeEmptyStage(int32_t size) {
    if (stage) stage->Initialize(size, size, false, 2);
}

bool StageDefinition::IsVersionAccepted(int32_t major, int32_t minor) const {
    if (major < min_major || major > max_major) return false;
    if (major == 1) return minor >= min_minor && minor <= max_minor;
    return true;
}

// ---- Whole stages. ----

bool StageDefinition::Load(const char* path) {
    if (!stage) return false;
    dr_file_t* file = path && dr && dr->fs ? dr->fs->DR_FileSystem_OpenFile(path, "rb") : nullptr;
    if (!file) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "StageDefinition::Load - file '%s' not found.", path ? path : "");
        BecomeEmptyStage(8);
        return false;
    }
    const int64_t size = file->size;
    if (EndsWith(path, "xml", 4)) {
        dr->fs->DR_FileSystem_CloseFile(file);
        DataManager& data = DataManager::GetProgramInstance();
        DMDatabase* database = data.GetDatabase(path);
        StageDefinition fresh(stage);
        const bool ok = fresh.LoadFromDatabase(database, path);
        stage->filename.Assign(path);
        data.UnloadDatabase(database);
        return ok;
    }
    if (EndsWith(path, "stage", 6)) {
        bool ok = false;
        dr_buffer_t* buffer = size > 0 && size < INT32_MAX ? DR_CreateBuffer(static_cast<int32_t>(size)) : nullptr;
        if (buffer && buffer->data &&
            dr->fs->DR_FileSystem_ReadFile(buffer->data, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
            buffer->length = static_cast<int32_t>(size);
            dr->fs->DR_FileSystem_CloseFile(file);
            file = nullptr;
            StageDefinition fresh(stage);
            ok = fresh.LoadFromContainerBuffer(buffer, path);
            stage->filename.Assign(path);
        } else {
            // A file that cannot be read whole is read as an empty buffer: the invalid-source path.
            dr->fs->DR_FileSystem_CloseFile(file);
            file = nullptr;
            dr_buffer_t empty{};
            StageDefinition fresh(stage);
            ok = fresh.LoadFromContainerBuffer(&empty, path);
        }
        DR_ReleaseBuffer(buffer);
        return ok;
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    return false;
}

bool StageDefinition::LoadFromContainerBuffer(dr_buffer_t* buffer, const char* path) {
    if (!stage) return false;
    BinaryContainer container;
    if (buffer) buffer->read_position = 0;
    if (!buffer || !buffer->data || !container.LoadFromBuffer(buffer, 0)) {
        ConsoleMessage("Invalid stage source buffer.");
        BecomeEmptyStage(5);
        return false;
    }
    BinaryContainerSegment* info = container.FindSegment("INFO");
    bool read = false;
    if (info) {
        StageByteReader reader(info->data, info->data_size);
        read = ReadInfoSegment(&reader);
    }
    if (!read) {
        ConsoleMessage("Invalid stage source buffer. No INFO segment or invalid contents.");
        BecomeEmptyStage(5);
        stage->filename.Assign(path ? path : "");
        return false;
    }
    ResetSingleChunkCells(stage);
    ReadContainerContent(&container, 0.0f, 0.0f, 0.0f);
    if (read_objects && !keep_puids) {
        // The file's counter, unless it would hand out ids the objects just read hold.
        const uint32_t current = stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT);
        const uint32_t stored = static_cast<uint32_t>(next_puid_read);
        stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, stored >= current ? stored : current);
    }
    if (!stage->IsMultichunk() && !target_chunk) {
        if (StageChunk* chunk = stage->GetChunk(0)) {
            chunk->loaded = true;
            chunk->state = CHUNK_STATE_LOADED;
            chunk->MarkDirty(CHUNK_DIRTY_CELLS);
        }
    }
    stage->filename.Assign(path ? path : "");
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageLoaded(stage);
    return true;
}

bool StageDefinition::ReadInfoSegment(StageByteReader* reader) {
    String version_text, creator_program, creator_version;
    if (!reader->ExpectString("format_version") || !reader->ReadString(&version_text)) return false;
    ParseVersion(version_text.c_str(), version_read);
    if (!IsVersionAccepted(version_read[0], version_read[1])) {
        ReportRefusedVersion(version_read);
        return false;
    }
    if (!reader->ExpectString("creator_program") || !reader->ReadString(&creator_program) ||
        !reader->ExpectString("creator_version") || !reader->ReadString(&creator_version)) {
        return false;
    }
    const bool has_release_mode = version_read[0] > 1 || version_read[1] >= 8;
    const bool has_fog = version_read[0] > 1 || version_read[1] >= 10;
    uint8_t release_mode = 1;
    if (has_release_mode && (!reader->ExpectString("release_mode") || !reader->ReadUInt8(&release_mode))) return false;
    int32_t width = 0, height = 0;
    if (!reader->ExpectString("cells_width") || !reader->ReadInt32(&width) || !reader->ExpectString("cells_height") ||
        !reader->ReadInt32(&height) || !SizeAccepted(width, height)) {
        return false;
    }
    float ambient[4];
    if (!reader->ExpectString("ambient_light") || !reader->ReadFloats(ambient, 4)) return false;
    StageFog fog;
    fog.enabled = false;
    fog.color[0] = fog.color[1] = fog.color[2] = fog.color[3] = 1.0f;
    fog.range_start = 100.0f;
    fog.range_end = 5000.0f;
    if (has_fog) {
        uint8_t enabled = 0;
        if (!reader->ExpectString("fog") || !reader->ReadUInt8(&enabled) || !reader->ReadFloats(fog.color, 4) ||
            !reader->ReadFloat(&fog.range_start) || !reader->ReadFloat(&fog.range_end)) {
            return false;
        }
        fog.enabled = enabled != 0;
    }
    String script, name, music;
    int32_t next_puid = 0;
    if (!reader->ExpectString("script") || !reader->ReadString(&script) || !reader->ExpectString("name") ||
        !reader->ReadString(&name) || !reader->ExpectString("next_puid") || !reader->ReadInt32(&next_puid) ||
        !reader->ExpectString("music_track") || !reader->ReadString(&music) || !reader->ExpectString("key_values")) {
        return false;
    }
    stage->Initialize(width, height, false, 2);
    if (has_release_mode && !target_chunk) stage->release_mode = release_mode != 0;
    stage->ambient_light[0] = ambient[0];
    stage->ambient_light[1] = ambient[1];
    stage->ambient_light[2] = ambient[2];
    stage->ambient_light[3] = ambient[3];
    stage->SetFog(fog);
    stage->SetStageScript(script.c_str());
    stage->name = name;
    next_puid_read = next_puid;
    stage->music_track = music;
    KeyValueStore loaded;
    loaded.ReadBinary(reader->View());
    reader->SyncFromView();
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageKeyValuesLoaded(stage, &loaded);
    loaded.Clear();
    return !reader->Failed();
}

bool StageDefinition::ReadContainerVersionAndSize(BinaryContainer* container, int32_t* out_width, int32_t* out_height) {
    BinaryContainerSegment* info = container ? container->FindSegment("INFO") : nullptr;
    if (!info) return false;
    StageByteReader reader(info->data, info->data_size);
    String text;
    if (!reader.ExpectString("format_version") || !reader.ReadString(&text)) return false;
    ParseVersion(text.c_str(), version_read);
    if (!IsVersionAccepted(version_read[0], version_read[1])) {
        ReportRefusedVersion(version_read);
        return false;
    }
    if (!reader.ExpectString("creator_program") || !reader.ReadString(&text) || !reader.ExpectString("creator_version") ||
        !reader.ReadString(&text)) {
        return false;
    }
    if ((version_read[0] > 1 || version_read[1] >= 8) && (!reader.ExpectString("release_mode") || !reader.Skip(1))) {
        return false;
    }
    int32_t width = 0, height = 0;
    if (!reader.ExpectString("cells_width") || !reader.ReadInt32(&width) || !reader.ExpectString("cells_height") ||
        !reader.ReadInt32(&height) || !SizeAccepted(width, height)) {
        return false;
    }
    if (out_width) *out_width = width;
    if (out_height) *out_height = height;
    return true;
}

// ---- Placements. ----

void StageDefinition::BuildPlacement(float* matrix, int32_t source_width, int32_t source_height, float x, float y,
                                     float angle, bool centred) const {
    const float w = static_cast<float>(source_width) * kStageCellSize;
    const float h = static_cast<float>(source_height) * kStageCellSize;
    float z = z_offset;
    if (place_on_terrain && terrain_placement_allowed && stage) {
        z = stage->GetTerrainHeightAtPosition(vec3_t{x, y, 0.0f}, 10000.0f);
    }
    float cx = x, cy = y;
    if (!centred) {
        const float c = std::cos(angle), s = std::sin(angle);
        cx = (std::fabs(c * w) + std::fabs(s * h)) / 2.0f + x;
        cy = (std::fabs(s * w) + std::fabs(c * h)) / 2.0f + y;
    }
    float to_centre[16], rotation[16], from_corner[16], partial[16];
    SetTranslation(to_centre, cx, cy, 0.0f);
    SetRotationZ(rotation, angle);
    SetTranslation(from_corner, -w / 2.0f, -h / 2.0f, z);
    Multiply(partial, to_centre, rotation);
    Multiply(matrix, partial, from_corner);
}

bool StageDefinition::ReadContainerContentAt(BinaryContainer* container, bool centred, bool load_cells, float x,
                                             float y, float angle) {
    if (!container || !stage) return false;
    int32_t width = 0, height = 0;
    if (!ReadContainerVersionAndSize(container, &width, &height)) {
        // An object set (no INFO) is read by the corner placement as an 8 x 8 source.
        if (centred || container->FindSegment("INFO") || !container->FindSegment("STAGE_OBJECTS")) return false;
        width = height = 8;
        version_read[0] = max_major;
        version_read[1] = max_minor;
        version_read[2] = 0;
    }
    float matrix[16];
    BuildPlacement(matrix, width, height, x, y, angle, centred);
    ReadContainerSegments(container, matrix, centred ? load_cells : true);
    return true;
}

bool StageDefinition::ReadContainerContent(BinaryContainer* container, float x, float y, float angle) {
    return ReadContainerContentAt(container, false, true, x, y, angle);
}

bool StageDefinition::ReadContainerContentCentred(BinaryContainer* container, bool load_cells, float x, float y,
                                                  float angle) {
    return ReadContainerContentAt(container, true, load_cells, x, y, angle);
}

bool StageDefinition::LoadChunkFromContainer(BinaryContainer* container, StageChunk* chunk) {
    if (!container || !chunk || !stage) return false;
    const int64_t start = NowNanoseconds();
    int32_t width = 0, height = 0;
    if (!ReadContainerVersionAndSize(container, &width, &height)) {
        if (container->FindSegment("INFO") || !container->FindSegment("STAGE_OBJECTS")) return false;
        width = height = 8;
        version_read[0] = max_major;
        version_read[1] = max_minor;
        version_read[2] = 0;
    }
    if (width != stage->chunk_width || height != stage->chunk_height) return false;
    // Allocation gives the chunk its default cells and terrain chunks; the reading fills them.
    if (!chunk->cells && !chunk->AllocateCells()) return false;
    target_chunk = chunk;
    float matrix[16];
    SetTranslation(matrix, static_cast<float>(chunk->first_cell_x * kStageCellSize),
                   static_cast<float>(chunk->first_cell_y * kStageCellSize), 0.0f);
    const bool counter_swapped = read_objects && !keep_puids;
    const uint32_t kept_next = stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT);
    if (counter_swapped) stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, 1);
    ReadContainerSegments(container, matrix, true);
    if (counter_swapped) stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, kept_next);
    const int elapsed = ElapsedMilliseconds(start);
    FrameworkServices& framework = FrameworkServices::Instance();
    const bool verbose = framework.GetSettingHandle(SETTING_verbose_debug_output) &&
                         framework.GetSettingBoolean(SETTING_verbose_debug_output);
    if ((elapsed > 2 || verbose) && dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("StageChunk %d-%d container loaded in %d msecs.", chunk->grid_x, chunk->grid_y, elapsed);
    }
    return true;
}

// ---- Object bookkeeping. ----

void StageDefinition::PrepareObjectBookkeeping() {
    puid_base = keep_puids ? 0 : static_cast<int32_t>(stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT)) - 1;
    stage->assign_chunk_puid_ranges = false;
    if (stage->IsMultichunk() && stage->read_count == 0 && stage->GetNumStageObjects() <= 1) puid_base = 0;
    created.Clear();
    smallest_puid_read = 0xFFFFFFFFu;
    largest_puid_read = 0;
    error = false;
}

StageObject* StageDefinition::FindCreatedByPUID(uint32_t puid) const {
    if (!created_index.empty()) {
        // The index holds the first entry that was live with the PUID when it was built; one
        // that is no longer so is looked for in the list.
        const auto found = created_index.find(puid);
        if (found == created_index.end()) return nullptr;
        const StageDefinitionEntry& entry = created[found->second];
        if (entry.object && entry.object->serial != 0 && entry.object->serial == entry.serial &&
            entry.object->puid == puid) {
            return entry.object;
        }
    }
    for (const StageDefinitionEntry& entry : created) {
        if (entry.object && entry.object->serial != 0 && entry.object->serial == entry.serial &&
            entry.object->puid == puid) {
            return entry.object;
        }
    }
    return nullptr;
}

StageObject* StageDefinition::FindManifestObject(uint32_t puid) const {
    if (manifest_index.empty()) return manifest.FindCreatedObject(puid);
    const auto found = manifest_index.find(puid);
    return found == manifest_index.end() ? nullptr : found->second->object;
}

void StageDefinition::DiscardObject(StageObject* object) {
    if (!object || object->serial == 0) return;
    if (object->parent) object->SetParent(nullptr, false);
    // Each discarded child leaves the list, so the first child is always the next one; a child
    // that cannot be detached ends the walk.
    while (object->children.Count() > 0) {
        StageObject* child = object->children[0];
        const int before = object->children.Count();
        DiscardObject(child);
        if (object->children.Count() == before) object->children.RemoveAt(0);
    }
    if (StageObjectAllocator* allocator = StageObjectAllocator::Instance()) allocator->Free(object);
}

void StageDefinition::RemapObjectReferences(KeyValueStore* store) {
    if (!store) return;
    for (KeyValue* value : store->key_values) {
        if (!value || value->GetType() != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) continue;
        KeyValueStageObjectReference* reference = static_cast<KeyValueStageObjectReference*>(value);
        const uint32_t stored = reference->handle.puid;
        StageObject* target = stored ? FindCreatedByPUID(stored + static_cast<uint32_t>(puid_base)) : nullptr;
        reference->SetStageObject(target);
    }
}

void StageDefinition::FinishObjects(const float* transform) {
    if (!read_objects || !stage) return;
    float identity[16];
    if (!transform) {
        SetIdentity(identity);
        transform = identity;
    }
    // 1. A streamed chunk keeps its ids: what the stage already holds is not made twice.
    if (target_chunk && keep_puids) {
        for (StageDefinitionEntry& entry : created) {
            StageObject* object = entry.object;
            if (!object || object->serial == 0 || object->serial != entry.serial) continue;
            if (stage->GetStageObjectByTypeAndPUID(object->type, object->puid)) DiscardObject(object);
        }
        for (int i = created.Count() - 1; i >= 0; i--) {
            StageObject* object = created[i].object;
            if (!object || object->serial == 0 || object->serial != created[i].serial) {
                created[i] = created[created.Count() - 1];
                created.RemoveAt(created.Count() - 1);
            }
        }
    }
    // 2. Parents. Until the ids are renumbered (5.), no entry changes its PUID or dies.
    created_index.clear();
    created_index.reserve(static_cast<size_t>(created.Count()));
    for (int i = 0; i < created.Count(); i++) {
        const StageObject* object = created[i].object;
        if (object && object->serial != 0 && object->serial == created[i].serial) created_index.emplace(object->puid, i);
    }
    for (StageDefinitionEntry& entry : created) {
        StageObject* object = entry.object;
        if (!object || object->serial != entry.serial || entry.parent_puid == 0) continue;
        StageObject* parent = FindCreatedByPUID(entry.parent_puid + static_cast<uint32_t>(puid_base));
        object->SetParent(parent == object ? nullptr : parent, true);
    }
    // 3. References and positions in the key values.
    for (StageDefinitionEntry& entry : created) {
        StageObject* object = entry.object;
        if (!object || object->serial != entry.serial) continue;
        RemapObjectReferences(&object->key_values);
        object->key_values.TransformKeyValues(transform);
        if (object->type == SO_TYPE_MARKER) {
            SOMarker* marker = static_cast<SOMarker*>(object);
            Command* commands[2] = {&marker->enter_command, &marker->leave_command};
            for (Command* command : commands) {
                if (!command->parameters) continue;
                RemapObjectReferences(command->parameters);
                command->parameters->TransformKeyValues(transform);
            }
        }
    }
    RemapObjectReferences(&stage->key_values);
    created_index.clear();
    stage->key_values.TransformKeyValues(transform);
    // 4. Placement and creation. The lit decals laid here take their light through the light
    // index: the lights come first in the stage forms, so it is built about once.
    StageLightIndexScope lights_indexed(stage);
    for (StageDefinitionEntry& entry : created) {
        StageObject* object = entry.object;
        if (!object || object->serial == 0 || object->serial != entry.serial) continue;
        object->persistency_state = SO_PERSISTENCY_NOT_RESOLVED;
        if (!finish_objects) continue;
        stage->SetStageObjectPosition(object, object->transform.GetPosition());
        stage->FinishStageObjectCreation(object, start_objects);
    }
    // 5. Fresh consecutive ids for pastes.
    if (renumber_puids) {
        const Array<StageObject*> objects = GetCreatedObjects();
        if (!stage->IsMultichunk()) {
            for (int i = 0; i < objects.Count(); i++) {
                const uint32_t wanted = static_cast<uint32_t>(i) + static_cast<uint32_t>(puid_base) + 1u;
                if (objects[i]->puid != wanted) stage->puid_manager.SetPersistentUniqueId(objects[i], wanted);
            }
            stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT,
                                            static_cast<uint32_t>(objects.Count()) + static_cast<uint32_t>(puid_base) + 1u);
        } else {
            for (StageObject* object : objects) stage->puid_manager.EnsureChunkPUID(object);
        }
    }
    // 6.
    if (!keep_puids) {
        const uint32_t floor = static_cast<uint32_t>(puid_base) + largest_puid_read + 1u;
        if (stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT) < floor) {
            stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, floor);
        }
    }
    // 7.
    stage->assign_chunk_puid_ranges = !stage->release_mode;
    // 8. The editor files a whole multichunk stage's objects into their chunks' id ranges.
    if (!target_chunk && stage->IsMultichunk() && stage->draw_counter > 0 && stage->stage_editor_open &&
        !stage->release_mode && (!stage->initialised || !stage->game_started)) {
        for (StageObject* object : GetCreatedObjects()) stage->puid_manager.EnsureChunkPUIDForEditor(object);
    }
    // 9.
    stage->read_count++;
}

Array<StageObject*> StageDefinition::GetCreatedObjects() const {
    Array<StageObject*> objects;
    for (const StageDefinitionEntry& entry : created) {
        if (entry.object && entry.object->serial != 0 && entry.object->serial == entry.serial) objects.Add(entry.object);
    }
    return objects;
}

Array<StageObjectHandle> StageDefinition::GetCreatedObjectHandles() const {
    Array<StageObjectHandle> handles;
    for (const StageDefinitionEntry& entry : created) {
        if (!entry.object || entry.object->serial == 0 || entry.object->serial != entry.serial) continue;
        StageObjectHandle handle;
        handle.Set(entry.object);
        handles.Add(handle);
    }
    return handles;
}

// ---- Binary segments. ----

void StageDefinition::ReadContainerSegments(BinaryContainer* container, const float* transform, bool load_cells) {
    if (!container || !stage) return;
    PrepareObjectBookkeeping();
    BinaryContainerSegment* objects_segment = container->FindSegment("STAGE_OBJECTS");
    if (!container->FindSegment("INFO") && !objects_segment) return;
    if (read_manifest) {
        if (BinaryContainerSegment* segment = container->FindSegment("MANIFEST")) {
            StageByteReader reader(segment->data, segment->data_size);
            // A manifest that does not read whole keeps the tables read so far; the records'
            // indices are checked against them.
            manifest.Read(&reader);
        }
    } else if (!manifest.present) {
        return;
    }
    if (read_cells && load_cells) {
        if (BinaryContainerSegment* segment = container->FindSegment("CELLS")) {
            int32_t width = 8, height = 8;
            if (!ReadContainerVersionAndSize(container, &width, &height)) width = height = 8;
            const bool legacy = version_read[0] == 1 && version_read[1] < 12;
            StageByteReader reader(segment->data, segment->data_size);
            ReadCellRecords(&reader, transform, width, height, legacy);
        }
    }
    if (read_objects && objects_segment) {
        StageByteReader reader(objects_segment->data, objects_segment->data_size);
        int32_t count = 0;
        if (!reader.ReadInt32(&count) || count < 0) count = 0;
        // The count comes from the file: no more records than the bytes left could hold.
        const int32_t possible = reader.Remaining() / kMinRecordSize;
        if (count > possible) count = possible;
        created.SetCapacity(count);
        FrameworkServices& framework = FrameworkServices::Instance();
        if (manifest.CountPUIDs() > 0) {
            manifest.CreateObjects(stage);
            manifest_index.clear();
            manifest_index.reserve(static_cast<size_t>(manifest.CountPUIDs()));
            for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
                for (const StageManifestEntry& listed : manifest.puids[type]) manifest_index.emplace(listed.puid, &listed);
            }
            bool stopped = false;
            for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
                for (StageManifestEntry& listed : manifest.puids[type]) {
                    if (stopped) {
                        // Objects made for records that were never read go back to their pools.
                        if (listed.object) DiscardObject(listed.object);
                        listed.object = nullptr;
                        continue;
                    }
                    StageDefinitionEntry entry;
                    entry.object = listed.object;
                    StageObject* object = ReadObjectRecord(&reader, transform, &entry);
                    listed.object = object;
                    if (object) {
                        entry.object = object;
                        entry.serial = object->serial;
                        created.Add(entry);
                    } else if (error) {
                        framework.PrintWarning("Error in STAGE_OBJECTS segment.");
                        stopped = true;
                    }
                }
            }
            manifest_index.clear();
        } else {
            for (int32_t i = 0; i < count; i++) {
                StageDefinitionEntry entry;
                StageObject* object = ReadObjectRecord(&reader, transform, &entry);
                if (object) {
                    entry.object = object;
                    entry.serial = object->serial;
                    created.Add(entry);
                } else if (error) {
                    framework.PrintWarning("Error in STAGE_OBJECTS segment.");
                    break;
                }
            }
        }
    }
    // A chunk streaming in during play lets the game decide about each object.
    if (stage->initialised && stage->game_started && keep_puids) {
        for (StageDefinitionEntry& entry : created) {
            StageObject* object = entry.object;
            if (!object || object->serial == 0 || object->serial != entry.serial) continue;
            if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageObjectLoaded(object);
            if (object->persistency_state == SO_PERSISTENCY_RESOLVED_DESTROYED) stage->DeleteStageObject(object);
        }
        for (int i = created.Count() - 1; i >= 0; i--) {
            StageObject* object = created[i].object;
            if (!object || object->serial == 0 || object->serial != created[i].serial) created.RemoveAt(i);
        }
    }
    FinishObjects(transform);
}

void StageDefinition::ReadCellRecords(StageByteReader* reader, const float* transform, int32_t area_width,
                                      int32_t area_height, bool legacy) {
    StageCell scratch;
    FrameworkServices& framework = FrameworkServices::Instance();
    for (int32_t y = 0; y < area_height; y++) {
        for (int32_t x = 0; x < area_width; x++) {
            float centre[3] = {(x + 0.5f) * kStageCellSize, (y + 0.5f) * kStageCellSize, 0.0f};
            TransformPoint(transform, centre, centre);
            const int32_t tx = TruncateToInt(centre[0] / kStageCellSize);
            const int32_t ty = TruncateToInt(centre[1] / kStageCellSize);
            StageCell* cell = (centre[0] < 0.0f || centre[1] < 0.0f) ? nullptr : stage->GetCell(tx, ty);
            if (!cell) {
                scratch = StageCell();
                cell = &scratch;
            }
            GroundTileType* tile = nullptr;
            if (manifest.present) {
                uint16_t index = 0;
                if (!reader->ReadUInt16(&index)) {
                    framework.PrintWarning("Error in CELLS segment.");
                    return;
                }
                if (index == 0) {
                    cell->tile_type = nullptr;
                    cell->present = true;
                    continue;
                }
                if (index - 1 >= manifest.ground_tile_types.Count()) {
                    framework.PrintWarning("Error in CELLS segment.");
                    return;
                }
                tile = manifest.ground_tile_types[index - 1];
            } else {
                String name;
                if (!reader->ReadString(&name)) {
                    framework.PrintWarning("Error in CELLS segment.");
                    return;
                }
                if (name.IsEmpty()) continue;
                tile = GroundTileType::GetByName(name.c_str());
            }
            uint8_t flags = 0;
            float angle = 0.0f, scale = 1.0f;
            uint8_t rgb[3] = {255, 255, 255};
            bool ok = reader->ReadUInt8(&flags);
            if (ok && (flags & 1)) ok = reader->ReadFloat(&angle) && reader->ReadFloat(&scale);
            if (ok && (flags & 2)) ok = reader->ReadUInt8(&rgb[0]) && reader->ReadUInt8(&rgb[1]) && reader->ReadUInt8(&rgb[2]);
            if (!ok) {
                framework.PrintWarning("Error in CELLS segment.");
                return;
            }
            cell->tile_type = tile;
            cell->tile_angle = angle;
            cell->tile_scale = scale;
            if (flags & 2) {
                for (int i = 0; i < 3; i++) cell->colour[i] = rgb[i] / 255.0f;
                cell->colour[3] = 1.0f;
            } else {
                cell->colour[0] = cell->colour[1] = cell->colour[2] = cell->colour[3] = 1.0f;
            }
            if ((flags & 4) && flags != 255) {
                StageCellReader cell_reader;
                dr_buffer_t* view = reader->View();
                cell_reader.data = view->data;
                cell_reader.size = static_cast<size_t>(view->length);
                cell_reader.position = static_cast<size_t>(view->read_position);
                if (!cell->DecodeVertexInfo(&cell_reader, legacy)) {
                    framework.PrintWarning("Error in CELLS segment.");
                    return;
                }
                view->read_position = static_cast<int32_t>(cell_reader.position);
                reader->SyncFromView();
                cell->UpdateFlags();
                cell->present = true;
            } else {
                cell->present = false;
            }
        }
    }
}

StageObject* StageDefinition::ReadObjectRecord(StageByteReader* reader, const float* transform,
                                               StageDefinitionEntry* entry) {
    StageDefinitionEntry scratch_entry;
    if (!entry) entry = &scratch_entry;
    StageObject* object = entry->object;
    // Any failure returns the object made for this record to its pool and stops the records.
    auto fail = [&]() -> StageObject* {
        if (object) DiscardObject(object);
        entry->object = nullptr;
        error = true;
        return nullptr;
    };
    uint8_t marker = 0, type = 0, flags = 0;
    if (!reader->ReadUInt8(&marker) || marker != kRecordMarker) return fail();
    String id;
    uint32_t puid = 0;
    if (!reader->ReadUInt8(&type) || !reader->ReadUInt8(&flags) || !reader->ReadString(&id) ||
        !reader->ReadUInt32(&puid)) {
        return fail();
    }
    if (type < 1 || type > kStageObjectTypeCount) {
        // The payload of an unknown type cannot be measured, so nothing after it can be read.
        FrameworkServices::Instance().PrintWarning("Unhandled Stage Object type!");
        return fail();
    }
    // A record must be of the type the manifest listed its object under.
    if (object && object->type != type) return fail();
    bool skipped = false;
    if (stage->IsMultichunk() && !renumber_puids && !keep_puids && stage->GetStageObjectByTypeAndPUID(type, puid)) {
        skipped = true;
    }
    if (stage->initialised && stage->game_started && keep_puids) {
        if (CobaltfernDelegate* delegate = ActiveDelegate()) {
            if (!delegate->AdjustLoadedObjectPuid(type, &puid)) skipped = true;
        }
    }
    if (puid < smallest_puid_read) smallest_puid_read = puid;
    if (puid > largest_puid_read) largest_puid_read = puid;
    if (!keep_puids) {
        puid += static_cast<uint32_t>(puid_base);
        if (stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT) < puid + 1u) {
            stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, puid + 1u);
        }
    }
    String tags;
    float position[3], angles[3], scale = 1.0f;
    if (!reader->ReadUInt32(&entry->parent_puid) || !reader->ReadString(&tags) || !reader->ReadFloats(position, 3) ||
        !reader->ReadFloats(angles, 3) || !reader->ReadFloat(&scale)) {
        return fail();
    }
    if (entry->parent_puid == 0) TransformPoint(transform, position, position);
    if (object) {
        StageObject* parent = nullptr;
        if (entry->parent_puid != 0 && !skipped) {
            parent = FindManifestObject(entry->parent_puid);
            if (!parent || parent->serial == 0) skipped = true;
        }
        if (skipped) {
            DiscardObject(object);
            object = nullptr;
            entry->object = nullptr;
        } else {
            if (parent && parent != object) object->SetParent(parent, false);
            // The object was made with the stored id; it takes the id of this reading.
            object->puid = puid;
        }
    } else if (!skipped) {
        StageObjectCreateInfo info;
        info.type = type;
        info.puid = puid;
        info.scale = 1.0f;
        info.unplaced = true;
        object = stage->CreateStageObject(info);
        if (!object) skipped = true;
        entry->object = object;
    }
    if (object) {
        object->SetFlag(SO_FLAG_ENABLED, (flags & 1) != 0);
        object->SetFlag(SO_FLAG_LOCKED, (flags & 2) != 0);
        if (!id.IsEmpty()) object->SetId(id.c_str());
        for (int i = 0; i < 3; i++) {
            object->transform.position[i] = position[i];
            object->transform.angles[i] = angles[i];
        }
        object->transform.scale = scale;
        object->SetFlag(SO_FLAG_GLOBAL, target_chunk == nullptr);
        if (target_chunk) object->birth_chunk_index = target_chunk->index;
    }
    if (!ReadObjectPayload(reader, object, type, entry->parent_puid != 0)) return fail();
    KeyValueStore* store = object ? &object->key_values : nullptr;
    KeyValueStore dropped;
    (store ? store : &dropped)->ReadBinary(reader->View());
    reader->SyncFromView();
    if (reader->Failed()) return fail();
    if (!object) return nullptr;
    object->tags.AddTags(tags.c_str());
    return object;
}

bool StageDefinition::ReadObjectPayload(StageByteReader* reader, StageObject* object, int32_t type, bool has_parent) {
    switch (type) {
        case SO_TYPE_LIGHT: {
            uint8_t light_type = 0, method = 0;
            float colour[3], intensity = 1.0f, radius = 0.0f, shadow_intensity = 1.0f, shadow_softness = 1.0f;
            int32_t map_size = 2048;
            uint16_t light_flags = 0;
            String reserved, bitmap;
            if (!reader->ReadUInt8(&light_type) || !reader->ReadFloats(colour, 3) || !reader->ReadFloat(&intensity) ||
                !reader->ReadFloat(&radius) || !reader->ReadUInt8(&method)) {
                return false;
            }
            if (method == SHADOW_METHOD_SHADOW_MAP &&
                !(reader->ReadInt32(&map_size) && reader->ReadFloat(&shadow_intensity) && reader->ReadFloat(&shadow_softness))) {
                return false;
            }
            if (!reader->ReadUInt16(&light_flags) || !reader->ReadString(&reserved) || !reader->ReadString(&bitmap)) {
                return false;
            }
            if (!object) return true;
            SOLight* light = static_cast<SOLight*>(object);
            light->light_type = light_type;
            light->SetColor(colour[0], colour[1], colour[2]);
            light->SetIntensity(intensity);
            light->SetRadius(radius);
            light->shadow_method = method;
            light->shadow_map_size = map_size;
            light->shadow_intensity = shadow_intensity;
            light->shadow_softness = shadow_softness;
            light->affects_dynamic_actors = (light_flags & 2) ? 1 : 0;
            light->affects_static_actors = (light_flags & 4) ? 1 : 0;
            light->affects_ground_grid = (light_flags & 8) ? 1 : 0;
            light->SetFlag(SO_FLAG_OFF_IN_MAP_IMAGE, (light_flags & 16) != 0);
            light->SetProjectionBitmap(bitmap.c_str());
            if (light_type == LIGHT_TYPE_DIRECTIONAL) {
                for (StageObjectHandle& entry : stage->shadow_lights) {
                    if (entry.object == light) entry.puid = light->puid;
                }
            }
            return true;
        }
        case SO_TYPE_MARKER: {
            uint8_t kind = 0, only_players = 0;
            float parameters[3] = {0, 0, 0};
            if (!reader->ReadUInt8(&kind)) return false;
            if ((kind == 3 || kind == 5) && !reader->ReadFloats(parameters, 2)) return false;
            if (kind == MarkerCollider::kBox && !reader->ReadFloats(parameters, 3)) return false;
            String script, only_tags, enter_script, leave_script, marker_type;
            SOMarker* marker = object ? static_cast<SOMarker*>(object) : nullptr;
            if (!reader->ReadString(&script) || !ReadCommand(reader, marker ? &marker->enter_command : nullptr) ||
                !ReadCommand(reader, marker ? &marker->leave_command : nullptr) || !reader->ReadUInt8(&only_players) ||
                !reader->ReadString(&only_tags) || !reader->ReadString(&enter_script) ||
                !reader->ReadString(&leave_script)) {
                return false;
            }
            if ((version_read[0] > 1 || version_read[1] >= 9) && !reader->ReadString(&marker_type)) return false;
            if (!marker) return true;
            if (kind == 3 || kind == 5) {
                marker->collider.kind = MarkerCollider::kCylinder;
                marker->collider.radius = parameters[0];
                marker->collider.height = parameters[1];
            } else if (kind == MarkerCollider::kBox) {
                marker->collider.kind = MarkerCollider::kBox;
                for (int i = 0; i < 3; i++) marker->collider.box_size[i] = parameters[i];
            }
            marker->SetScriptFile(script.c_str());
            marker->only_players = only_players ? 1 : 0;
            marker->required_tags.Clear();
            marker->required_tags.AddTags(only_tags.c_str());
            marker->enter_script = enter_script;
            marker->leave_script = leave_script;
            marker->marker_type = marker_type;
            return true;
        }
        case SO_TYPE_ACTOR: {
            Reference reference;
            uint8_t interactions = 0;
            if (!ReadReference(reader, &reference)) return false;
            StageFileActors& actors = GetStageFileActors();
            ActorType* actor_type = nullptr;
            bool referenced = false;
            if (reference.by_index) {
                if (reference.index >= manifest.actor_types.Count()) return false;
                actor_type = manifest.actor_types[reference.index];
            } else if (object) {
                actor_type = actors.LoadType(reference.name.c_str());
                referenced = true;
            }
            if (!reader->ReadUInt8(&interactions)) {
                if (referenced) actors.ReleaseType(actor_type);
                return false;
            }
            // The actor's own interaction records, read within the segment's bytes.
            Array<ActorInteraction*> own;
            bool read = true;
            for (int i = 0; read && i < interactions; i++) {
                dr_buffer_t* view = reader->View();
                read = actors.ReadBinaryInteraction(view, &own);
                reader->SyncFromView();
            }
            if (read && object) {
                actors.ApplyType(object, actor_type);
                actors.AddOwnInteractions(object, &own);
            } else {
                actors.DeleteInteractions(&own);
            }
            if (referenced) actors.ReleaseType(actor_type);
            return read;
        }
        case SO_TYPE_SOUND_SOURCE: {
            Reference reference;
            uint16_t sound_flags = 0;
            if (!ReadReference(reader, &reference) || !reader->ReadUInt16(&sound_flags)) return false;
            SoundScape* scape = nullptr;
            if (reference.by_index) {
                if (reference.index >= manifest.sound_scapes.Count()) return false;
                scape = manifest.sound_scapes[reference.index];
            } else if (object) {
                scape = SoundScape::Get(reference.name.c_str());
            }
            if (!object) return true;
            SOSoundSource* source = static_cast<SOSoundSource*>(object);
            source->SetSoundScapePointer(scape);
            source->once_per_level = (sound_flags & 2) ? 1 : 0;
            source->on_game_start = (sound_flags & 4) ? 1 : 0;
            source->on_enter_radius = (sound_flags & 8) ? 1 : 0;
            source->end_on_leave_radius = (sound_flags & 16) ? 1 : 0;
            return true;
        }
        case SO_TYPE_DECAL: {
            Reference reference;
            float colour[4], normal[3] = {1, 0, 0}, right[3] = {1, 0, 0};
            uint8_t blend = 1, layer = 1, decal_flags = 0;
            String text;
            if (!ReadReference(reader, &reference) || !reader->ReadFloats(colour, 4) || !reader->ReadUInt8(&blend) ||
                !reader->ReadUInt8(&layer) || !reader->ReadString(&text)) {
                return false;
            }
            if (has_parent && !(reader->ReadFloats(normal, 3) && reader->ReadFloats(right, 3))) return false;
            if (!reader->ReadUInt8(&decal_flags)) return false;
            DecalType* decal_type = nullptr;
            if (reference.by_index) {
                if (reference.index >= manifest.decal_types.Count()) return false;
                decal_type = manifest.decal_types[reference.index];
            } else if (object) {
                decal_type = DecalType::Find(reference.name.c_str());
                if (!decal_type) {
                    FrameworkServices::Instance().PrintWarning(
                        "Unknown decal type '%s' in stage container! Creating temporary decal type with same id.",
                        reference.name.c_str());
                    decal_type = DecalType::Create(reference.name.c_str());
                }
            }
            if (!object) return true;
            SODecal* decal = static_cast<SODecal*>(object);
            decal->decal_type = decal_type;
            for (int i = 0; i < 4; i++) decal->color[i] = colour[i];
            decal->blend_mode = blend;
            decal->sort_layer = layer > 2 ? 2 : layer;
            decal->SetText(text.IsEmpty() ? nullptr : text.c_str());
            if (has_parent) {
                for (int i = 0; i < 3; i++) {
                    decal->normal[i] = normal[i];
                    decal->right_vector[i] = right[i];
                }
            }
            decal->wrap_along_surface = (decal_flags & 1) ? 1 : 0;
            return true;
        }
        case SO_TYPE_PARTICLE_EMITTER: {
            float interval = 0.5f, alpha = 1.0f;
            int32_t times = -1;
            String effect;
            if (!reader->ReadFloat(&interval) || !reader->ReadString(&effect) || !reader->ReadFloat(&alpha) ||
                !reader->ReadInt32(&times)) {
                return false;
            }
            if (!object) return true;
            SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(object);
            emitter->SetEffectAndInterval(effect.IsEmpty() ? nullptr : ParticleEffects().GetEffect(effect.c_str()),
                                          interval);
            emitter->particle_spawn_alpha = alpha;
            emitter->number_of_times_to_emit = times;
            return true;
        }
        case SO_TYPE_CAMERA: {
            float near_value = 100.0f, far_value = 3000.0f, aspect = 1.7777778f, last = 0.0f;
            uint8_t projection = 0;
            if (!reader->ReadFloat(&near_value) || !reader->ReadFloat(&far_value) || !reader->ReadUInt8(&projection)) {
                return false;
            }
            // Another projection value reads no further fields and sets no projection.
            if (projection > 1) return true;
            if (!reader->ReadFloat(&aspect) || !reader->ReadFloat(&last)) return false;
            if (!object) return true;
            SOCamera* camera = static_cast<SOCamera*>(object);
            if (projection == 0) {
                camera->SetPerspective(near_value, far_value, last, aspect);
            } else {
                camera->SetOrthographic(near_value, far_value, last, aspect);
            }
            camera->UpdateProjection(0.0f);
            camera->transform.UpdateMatrices();
            const vec3_t eye = camera->GetPosition();
            const vec3_t axis = camera->transform.GetXAxis();
            camera->LookAt(eye, vec3_t{eye.x + axis.x * 10.0f, eye.y + axis.y * 10.0f, eye.z + axis.z * 10.0f},
                           vec3_t{0.0f, 0.0f, -1.0f});
            return true;
        }
        default:
            return false;
    }
}
