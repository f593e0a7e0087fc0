// StageDefinition: the XML form's reader (a DataManager database), its node readers, and the
// header reading of stage files.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/forms/stage_byte_reader.h"
#include "framework/stage/forms/stage_definition.h"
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
#include "framework/stage/stage.h"

using namespace stage_forms;

namespace {

const int32_t kMaxStageSide = 4096;
const int64_t kMaxStageCells = 1 << 20;

CobaltfernDelegate* ActiveDelegate() { return FrameworkServices::Instance().GetActiveDelegate(); }

int64_t NowNanoseconds() { return dr && dr->DR_GetTimeNanoseconds ? dr->DR_GetTimeNanoseconds() : 0; }

int ElapsedMilliseconds(int64_t start) { return static_cast<int>((NowNanoseconds() - start) / 1000000); }

void DebugPrint(const char* format, int value) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, value);
}

bool EndsWith(const char* text, const char* ending, size_t minimum_length) {
    if (!text) return false;
    const size_t length = strlen(text), ending_length = strlen(ending);
    return length >= minimum_length && length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

const char* InfoValue(const DMArray* info, const char* node_id, const char* key = "value") {
    const DMNode* node = info ? info->FindNode(node_id) : nullptr;
    return node ? node->GetValue(key) : nullptr;
}

// A text value with the stage layer of its escaping undone (empty when missing); present
// tells whether the attribute was there.
std::string TextValue(const DMNode* node, const char* key, bool* present = nullptr) {
    const char* raw = node ? node->GetValue(key) : nullptr;
    if (present) *present = raw != nullptr;
    return stage_forms::UnescapeText(raw);
}

std::string InfoText(const DMArray* info, const char* node_id) {
    return TextValue(info ? info->FindNode(node_id) : nullptr, "value");
}

int32_t InfoInt(const DMArray* info, const char* node_id, int32_t default_value) {
    const char* text = InfoValue(info, node_id);
    return text ? atoi(text) : default_value;
}

float Radians(const DMNode* node, const char* key) {
    return static_cast<float>(ParseFloat(node, key, 0.0f) * kDegreesToRadians);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool SizeAccepted(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxStageSide && height <= kMaxStageSide &&
           static_cast<int64_t>(width) * height <= kMaxStageCells;
}

bool HasParent(const DMNode* node) { return ParseInt(node, "parent", 0) != 0; }

}  // namespace

// ---- Whole stages. ----

bool StageDefinition::LoadFromDatabase(DMDatabase* database, const char* path) {
    if (!stage) return false;
    DMArray* info = database ? database->FindArray("INFO") : nullptr;
    const int32_t width = InfoInt(info, "cells_width", 16);
    const int32_t height = InfoInt(info, "cells_height", 16);
    if (!info || !SizeAccepted(width, height)) {
        FrameworkServices::Instance().PrintWarning("Invalid stage source database.");
        stage->Initialize(5, 5, false, 2);
        return false;
    }
    const int64_t start = NowNanoseconds();
    const int32_t chunk_width = InfoInt(info, "one_chunk_width_in_cells", width);
    const int32_t chunk_height = InfoInt(info, "one_chunk_height_in_cells", height);
    stage->Initialize(width, height, chunk_width != width || chunk_height != height, 2);
    if (!target_chunk) stage->release_mode = ParseBoolean(InfoValue(info, "release_mode"), true);
    // Ambient light, fog and script.
    const DMNode* ambient = info->FindNode("ambient_light");
    stage->SetAmbientLight(ParseFloat(ambient, "r", 1.0f), ParseFloat(ambient, "g", 1.0f), ParseFloat(ambient, "b", 1.0f));
    stage->ambient_light[3] = 1.0f;
    StageFog fog;
    fog.color[0] = fog.color[1] = fog.color[2] = fog.color[3] = 1.0f;
    if (const DMNode* node = info->FindNode("fog")) {
        fog.enabled = ParseBoolean(node->GetValue("enabled"), false);
        if (const char* colour = node->GetValue("color")) {
            const char* part = colour;
            for (int i = 0; i < 4 && part && *part; i++) {
                const float value = static_cast<float>(atof(part));
                fog.color[i] = std::isfinite(value) ? value : 1.0f;
                part = strchr(part, ',');
                if (part) part++;
            }
        }
        fog.range_start = ParseFloat(node, "range_start", 100.0f);
        fog.range_end = ParseFloat(node, "range_end", 10000.0f);
    } else {
        fog.enabled = false;
        fog.range_start = 100.0f;
        fog.range_end = 5000.0f;
    }
    stage->SetFog(fog);
    const std::string script = InfoText(info, "script");
    if (!script.empty()) stage->SetStageScript(script.c_str());
    if (!stage->IsMultichunk()) {
        if (StageChunk* chunk = stage->GetChunk(0)) {
            for (int32_t i = 0; chunk->cells && i < chunk->width * chunk->height; i++) {
                chunk->cells[i].x = i % chunk->width;
                chunk->cells[i].y = i / chunk->width;
                chunk->cells[i].ResetVertices();
            }
        }
    }
    stage->music_track.Assign(InfoText(info, "music_track").c_str());
    stage->name.Assign(InfoText(info, "name").c_str());
    ReadDatabaseContent(database, 0.0f, 0.0f, 0.0f);
    if (!keep_puids) {
        const char* stored = InfoValue(info, "next_puid");
        const int64_t from_file = stored ? static_cast<int64_t>(strtoul(stored, nullptr, 10))
                                         : static_cast<int64_t>(stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT));
        const int64_t from_objects = static_cast<int64_t>(puid_base) + largest_puid_read + 1;
        stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT,
                                        static_cast<uint32_t>(from_file > from_objects ? from_file : from_objects));
    }
    if (!stage->IsMultichunk() && !target_chunk) {
        if (StageChunk* chunk = stage->GetChunk(0)) {
            chunk->loaded = true;
            chunk->state = CHUNK_STATE_LOADED;
        }
    }
    stage->filename.Assign(path ? path : "");
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageLoaded(stage);
    DebugPrint("StageImporter LoadFromDatabase took %d msecs.", ElapsedMilliseconds(start));
    return true;
}

bool StageDefinition::LoadFromXmlMemory(const void* text, size_t length, const char* path) {
    if (!stage) return false;
    DMDatabase database;
    if (!text || !database.LoadFromMemory(text, length)) {
        FrameworkServices::Instance().PrintWarning("Invalid stage source database.");
        stage->Initialize(5, 5, false, 2);
        return false;
    }
    // The nodes point into the database, which lives until the objects are finished.
    return LoadFromDatabase(&database, path);
}

bool StageDefinition::LoadFromXmlMemory(const dr_buffer_t* buffer, const char* path) {
    if (!buffer || !buffer->data) return LoadFromXmlMemory(nullptr, 0, path);
    const int32_t size = buffer->length > 0 ? buffer->length : buffer->capacity;
    return LoadFromXmlMemory(buffer->data, static_cast<size_t>(size > 0 ? size : 0), path);
}

// ---- Placements. ----

bool StageDefinition::ReadDatabaseContentAt(DMDatabase* database, bool centred, bool load_cells, float x, float y,
                                            float angle) {
    DMArray* info = database ? database->FindArray("INFO") : nullptr;
    if (!info || !stage) return false;
    const int32_t width = InfoInt(info, "cells_width", 16);
    const int32_t height = InfoInt(info, "cells_height", 16);
    if (!SizeAccepted(width, height)) return false;
    float matrix[16];
    BuildPlacement(matrix, width, height, x, y, angle, centred);
    ReadDatabaseObjects(database, matrix, centred ? load_cells : true);
    return true;
}

bool StageDefinition::ReadDatabaseContent(DMDatabase* database, float x, float y, float angle) {
    return ReadDatabaseContentAt(database, false, true, x, y, angle);
}

bool StageDefinition::ReadDatabaseContentCentred(DMDatabase* database, bool load_cells, float x, float y, float angle) {
    return ReadDatabaseContentAt(database, true, load_cells, x, y, angle);
}

bool StageDefinition::LoadChunkFromDatabase(DMDatabase* database, StageChunk* chunk) {
    if (!database || !chunk || !stage) return false;
    const int64_t start = NowNanoseconds();
    DMArray* info = database->FindArray("INFO");
    const int32_t width = InfoInt(info, "cells_width", 16);
    const int32_t height = InfoInt(info, "cells_height", 16);
    if (width != stage->chunk_width || height != stage->chunk_height) return false;
    if (!chunk->cells && !chunk->AllocateCells()) return false;
    target_chunk = chunk;
    float matrix[16];
    SetTranslation(matrix, static_cast<float>(chunk->first_cell_x * kStageCellSize),
                   static_cast<float>(chunk->first_cell_y * kStageCellSize), 0.0f);
    const bool counter_swapped = read_objects && !keep_puids;
    const uint32_t kept_next = stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT);
    if (counter_swapped) stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, 1);
    ReadDatabaseObjects(database, matrix, true);
    if (counter_swapped) stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, kept_next);
    DebugPrint("StageChunk xml loaded in %d msecs.", ElapsedMilliseconds(start));
    return true;
}

// ---- Content. ----

void StageDefinition::ReadDatabaseObjects(DMDatabase* database, const float* transform, bool load_cells) {
    DMArray* info = database ? database->FindArray("INFO") : nullptr;
    if (!info || !stage) return;
    PrepareObjectBookkeeping();
    KeyValueStore loaded;
    if (const DMNode* node = info->FindNode("key_values")) loaded.ReadFromNode(node);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageKeyValuesLoaded(stage, &loaded);
    if (load_cells) {
        const int64_t start = NowNanoseconds();
        if (DMArray* cells = database->FindArray("CELLS")) {
            for (int i = 0; i < cells->GetNodeCount(); i++) ReadCellNode(cells->GetNodeAt(i), transform);
        }
        if (target_chunk) target_chunk->cells_ready = target_chunk->cells != nullptr;
        DebugPrint("StageImporter CELLS tool %d msecs.", ElapsedMilliseconds(start));
    }
    const int64_t start = NowNanoseconds();
    struct Reader {
        const char* array;
        StageObject* (StageDefinition::*read)(const DMNode*, const float*);
    };
    const char* decal_array = database->FindArray("DECAL") ? "DECAL" : "GROUND_DECAL";
    const Reader readers[] = {
        {"MARKER", &StageDefinition::ReadMarkerNode},
        {"SOUND_SOURCE", &StageDefinition::ReadSoundSourceNode},
        {"LIGHT", &StageDefinition::ReadLightNode},
        {decal_array, &StageDefinition::ReadDecalNode},
        {"PARTICLE_EMITTER", &StageDefinition::ReadParticleEmitterNode},
        {"CAMERA", &StageDefinition::ReadCameraNode},
        {"ACTOR", &StageDefinition::ReadActorNode},
    };
    if (read_objects) {
        for (const Reader& reader : readers) {
            DMArray* array = database->FindArray(reader.array);
            for (int i = 0; array && i < array->GetNodeCount(); i++) {
                const DMNode* node = array->GetNodeAt(i);
                StageObject* object = (this->*reader.read)(node, transform);
                if (!object) continue;
                StageDefinitionEntry entry;
                entry.object = object;
                entry.serial = object->serial;
                entry.node = node;
                created.Add(entry);
            }
        }
    }
    DebugPrint("StageImporter SOS tool %d msecs.", ElapsedMilliseconds(start));
    const bool global = !(place_on_terrain && stage->IsMultichunk());
    for (StageDefinitionEntry& entry : created) {
        StageObject* object = entry.object;
        object->SetGlobal(global, true);
        bool has_tags = false;
        const std::string tags = TextValue(entry.node, "tags", &has_tags);
        if (has_tags) object->tags.AddTags(tags.c_str());
        if (object->puid == 0) object->puid = stage->puid_manager.NewPUID(PUID_RANGE_PERMANENT);
        entry.parent_puid = static_cast<uint32_t>(ParseInt(entry.node, "parent", 0));
        object->key_values.ReadFromNode(entry.node);
    }
    FinishObjects(transform);
    // The nodes belong to the database, which may go after this reading.
    for (StageDefinitionEntry& entry : created) entry.node = nullptr;
    loaded.Clear();
}

void StageDefinition::ReadCellNode(const DMNode* node, const float* transform) {
    if (!node || !stage) return;
    const char* x_text = node->GetValue("x");
    const char* y_text = node->GetValue("y");
    const int32_t x = x_text ? TruncateToInt(atof(x_text)) : -1;
    const int32_t y = y_text ? TruncateToInt(atof(y_text)) : -1;
    float centre[3] = {(x + 0.5f) * kStageCellSize, (y + 0.5f) * kStageCellSize, 0.0f};
    TransformPoint(transform, centre, centre);
    if (centre[0] < 0.0f || centre[1] < 0.0f) return;
    const float cx = centre[0] / kStageCellSize, cy = centre[1] / kStageCellSize;
    if (cx >= static_cast<float>(stage->width) || cy >= static_cast<float>(stage->height)) return;
    StageCell* cell = stage->GetCell(TruncateToInt(cx), TruncateToInt(cy));
    bool has_type = false;
    const std::string type = TextValue(node, "type", &has_type);
    if (!cell || !has_type) return;
    cell->tile_type = GroundTileType::GetByName(type.c_str());
    cell->tile_angle = Radians(node, "a");
    cell->tile_scale = ParseFloat(node, "s", 1.0f);
    cell->colour[0] = ParseFloat(node, "r", 1.0f);
    cell->colour[1] = ParseFloat(node, "g", 1.0f);
    cell->colour[2] = ParseFloat(node, "b", 1.0f);
    cell->colour[3] = 1.0f;
    const char* hex = node->GetValue("vi");
    bool decoded = false;
    if (hex) {
        std::string bytes;
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
            bytes.push_back(static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
        }
        StageCellReader reader;
        reader.data = reinterpret_cast<const uint8_t*>(bytes.data());
        reader.size = bytes.size();
        decoded = cell->DecodeVertexInfo(&reader, false);
    }
    if (!decoded) cell->ResetVertices();
    cell->UpdateFlags();
    cell->present = true;
}

void StageDefinition::ReadCommonAttributes(StageObject* object, const DMNode* node) {
    if (!object || !node) return;
    const std::string id = TextValue(node, "id");
    if (!id.empty()) object->SetId(id.c_str());
    object->SetFlag(SO_FLAG_ENABLED, ParseBoolean(node->GetValue("enabled"), true));
    object->SetFlag(SO_FLAG_LOCKED, ParseBoolean(node->GetValue("locked"), false));
    if (!keep_puids && object->puid != 0 && stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT) < object->puid + 1u) {
        stage->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, object->puid + 1u);
    }
}

void StageDefinition::ReadTransformAttributes(StageObjectTransform* transform, const DMNode* node) {
    if (!transform) return;
    transform->position[0] = ParseFloat(node, "x", 100.0f);
    transform->position[1] = ParseFloat(node, "y", 100.0f);
    transform->position[2] = ParseFloat(node, "z", 0.0f);
    transform->angles[0] = Radians(node, "angle_x");
    transform->angles[1] = Radians(node, "angle_y");
    transform->angles[2] = Radians(node, "angle_z");
    transform->scale = ParseFloat(node, "scale", 1.0f);
}

namespace {

// The object of one node: the type, the placement and the stored PUID mapped by the reading.
struct NodeObject {
    float position[3] = {0, 0, 0};
    float angles[3] = {0, 0, 0};
    float scale = 1.0f;
};

// The position, angles and scale a node stores, before any placement.
NodeObject StoredNodeValues(const DMNode* node) {
    StageObjectTransform scratch;
    StageDefinition::ReadTransformAttributes(&scratch, node);
    NodeObject values;
    for (int i = 0; i < 3; i++) {
        values.position[i] = scratch.position[i];
        values.angles[i] = scratch.angles[i];
    }
    values.scale = scratch.scale;
    return values;
}

}  // namespace

// Creates the object of a node with its id mapped, then the common attributes.
static StageObject* CreateNodeObject(StageDefinition* definition, int32_t type, const DMNode* node,
                                     const NodeObject& values) {
    uint32_t stored = static_cast<uint32_t>(strtoul(node->GetValue("puid") ? node->GetValue("puid") : "0", nullptr, 10));
    uint32_t puid = 0;
    if (stored != 0) {
        if (stored < definition->smallest_puid_read) definition->smallest_puid_read = stored;
        if (stored > definition->largest_puid_read) definition->largest_puid_read = stored;
        puid = definition->keep_puids ? stored : stored + static_cast<uint32_t>(definition->puid_base);
    }
    StageObjectCreateInfo info;
    info.type = type;
    for (int i = 0; i < 3; i++) {
        info.position[i] = values.position[i];
        info.angles[i] = values.angles[i];
    }
    info.scale = values.scale;
    info.puid = puid;
    info.unplaced = true;
    StageObject* object = definition->stage->CreateStageObject(info);
    if (!object) return nullptr;
    if (stored == 0) {
        // The new id is given once every stored id is known, so that it takes none of them.
        definition->stage->puid_manager.ReleasePUID(object->puid);
        object->puid = 0;
    }
    definition->ReadCommonAttributes(object, node);
    return object;
}

StageObject* StageDefinition::ReadLightNode(const DMNode* node, const float* transform) {
    if (!node) return nullptr;
    NodeObject values = StoredNodeValues(node);
    if (!HasParent(node)) TransformPoint(transform, values.position, values.position);
    values.angles[2] -= std::atan2(transform[1], transform[0]);
    StageObject* object = CreateNodeObject(this, SO_TYPE_LIGHT, node, values);
    if (!object) return nullptr;
    SOLight* light = static_cast<SOLight*>(object);
    light->light_type = SOLight::TypeFromString(node->GetValue("type"));
    float colour[3];
    static const char* const kColour[3] = {"color_r", "color_g", "color_b"};
    for (int i = 0; i < 3; i++) {
        const float c = ParseFloat(node, kColour[i], 1.0f);
        colour[i] = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    }
    light->SetColor(colour[0], colour[1], colour[2]);
    light->SetRadius(ParseFloat(node, "radius", 256.0f));
    if (const char* method = node->GetValue("shadow_method")) {
        light->shadow_method = SOLight::ShadowMethodFromString(method);
    } else {
        light->shadow_method = ParseBoolean(node->GetValue("cast_shadows"), false) ? SHADOW_METHOD_VERTEX_BAKED
                                                                                   : SHADOW_METHOD_NO_SHADOWS;
    }
    light->shadow_map_size = ParseInt(node, "shadow_map_size", 2048);
    light->shadow_intensity = ParseFloat(node, "shadow_intensity", 1.0f);
    light->shadow_softness = ParseFloat(node, "shadow_softness", 1.0f);
    light->affects_dynamic_actors = ParseBoolean(node->GetValue("affects_dynamic_actors"), true) ? 1 : 0;
    light->affects_static_actors = ParseBoolean(node->GetValue("affects_static_actors"), true) ? 1 : 0;
    light->affects_ground_grid = ParseBoolean(node->GetValue("affects_ground_grid"), true) ? 1 : 0;
    light->SetIntensity(ParseFloat(node, "intensity", 1.0f));
    light->SetFlag(SO_FLAG_OFF_IN_MAP_IMAGE, ParseBoolean(node->GetValue("off_in_map_image"), false));
    // The projection bitmap the writer stores is read back.
    bool has_bitmap = false;
    const std::string bitmap = TextValue(node, "bm_projection", &has_bitmap);
    light->SetProjectionBitmap(has_bitmap ? bitmap.c_str() : nullptr);
    if (light->light_type == LIGHT_TYPE_DIRECTIONAL) {
        for (StageObjectHandle& entry : stage->shadow_lights) {
            if (entry.object == light) entry.puid = light->puid;
        }
    }
    return light;
}

StageObject* StageDefinition::ReadMarkerNode(const DMNode* node, const float* transform) {
    if (!node) return nullptr;
    NodeObject values;
    values.position[0] = ParseFloat(node, "x", 200.0f);
    values.position[1] = ParseFloat(node, "y", 200.0f);
    values.position[2] = ParseFloat(node, "z", 0.0f);
    values.angles[2] = node->GetValue("angle_z") ? Radians(node, "angle_z") : Radians(node, "angle");
    if (!HasParent(node)) {
        TransformPoint(transform, values.position, values.position);
        values.angles[2] -= std::atan2(transform[1], transform[0]);
    }
    StageObject* object = CreateNodeObject(this, SO_TYPE_MARKER, node, values);
    if (!object) return nullptr;
    SOMarker* marker = static_cast<SOMarker*>(object);
    const char* collider = node->GetValue("collider_type");
    if (collider && strcmp(collider, "CYLINDER") == 0) {
        marker->collider.kind = MarkerCollider::kCylinder;
        marker->collider.radius = ParseFloat(node, "radius", 160.0f);
        marker->collider.height = ParseFloat(node, "height", 10.0f);
    } else if (collider && strcmp(collider, "BOX") == 0) {
        marker->collider.kind = MarkerCollider::kBox;
        marker->collider.box_size[0] = ParseFloat(node, "size_x", 10.0f);
        marker->collider.box_size[1] = ParseFloat(node, "size_y", 10.0f);
        marker->collider.box_size[2] = ParseFloat(node, "size_z", 10.0f);
    }
    bool present = false;
    std::string text = TextValue(node, "marker_type", &present);
    if (present) marker->marker_type.Assign(text.c_str());
    text = TextValue(node, "script", &present);
    if (present) marker->SetScriptFile(text.c_str());
    text = TextValue(node, "command_word_to_send_on_actor_enter", &present);
    if (present) marker->enter_command.SetFromString(text.c_str());
    text = TextValue(node, "command_word_to_send_on_actor_leave", &present);
    if (present) marker->leave_command.SetFromString(text.c_str());
    marker->only_players = ParseBoolean(node->GetValue("only_trigger_actors_with_input_controllers"), false) ? 1 : 0;
    text = TextValue(node, "only_trigger_actors_with_tags", &present);
    if (present) {
        marker->required_tags.Clear();
        marker->required_tags.AddTags(text.c_str());
    }
    // The script texts have their own escaping ("&gt;" is '<', "&apos;" a backslash).
    if (const char* raw = node->GetValue("script_to_run_on_actor_enter")) {
        marker->enter_script.Assign(stage_forms::UnescapeScript(raw).c_str());
    }
    if (const char* raw = node->GetValue("script_to_run_on_actor_leave")) {
        marker->leave_script.Assign(stage_forms::UnescapeScript(raw).c_str());
    }
    return marker;
}

StageObject* StageDefinition::ReadActorNode(const DMNode* node, const float* transform) {
    const std::string type_name = TextValue(node, "type");
    if (type_name.empty()) return nullptr;
    StageFileActors& actors = GetStageFileActors();
    ActorType* actor_type = actors.LoadType(type_name.c_str());
    if (!actors.IsPlaceableType(actor_type)) {
        actors.ReleaseType(actor_type);
        return nullptr;
    }
    NodeObject values = StoredNodeValues(node);
    values.scale *= actors.GetTypeInitialScale(actor_type);
    if (!HasParent(node)) {
        TransformPoint(transform, values.position, values.position);
        values.angles[2] -= std::atan2(transform[1], transform[0]);
        // An actor standing just off its cell's centre is put exactly on it.
        const float cx = (std::floor(values.position[0] / kStageCellSize) + 0.5f) * kStageCellSize;
        const float cy = (std::floor(values.position[1] / kStageCellSize) + 0.5f) * kStageCellSize;
        const float dx = values.position[0] - cx, dy = values.position[1] - cy;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance > 0.0f && distance < 1.0f) {
            values.position[0] = cx;
            values.position[1] = cy;
        }
    }
    StageObject* object = CreateNodeObject(this, SO_TYPE_ACTOR, node, values);
    if (object) {
        // The node's scale already holds the type's initial scale.
        const float scale = object->transform.scale;
        actors.ApplyType(object, actor_type);
        object->transform.scale = scale;
        object->transform.UpdateMatrices();
        // The actor's own interactions, from the element's "interaction_<n>_..." attributes.
        Array<ActorInteraction*> own;
        actors.ReadXmlInteractions(node, &own);
        actors.AddOwnInteractions(object, &own);
    }
    actors.ReleaseType(actor_type);
    return object;
}

StageObject* StageDefinition::ReadSoundSourceNode(const DMNode* node, const float* transform) {
    if (!node) return nullptr;
    NodeObject values;
    values.position[0] = ParseFloat(node, "x", 200.0f);
    values.position[1] = ParseFloat(node, "y", 200.0f);
    // The z the writer stores is read back.
    values.position[2] = ParseFloat(node, "z", 0.0f);
    values.angles[2] = Radians(node, "angle_z");
    if (!HasParent(node)) TransformPoint(transform, values.position, values.position);
    StageObject* object = CreateNodeObject(this, SO_TYPE_SOUND_SOURCE, node, values);
    if (!object) return nullptr;
    SOSoundSource* source = static_cast<SOSoundSource*>(object);
    bool has_scape = false;
    const std::string scape = TextValue(node, "sound_scape", &has_scape);
    source->SetSoundScapePointer(SoundScape::Get(has_scape ? scape.c_str() : nullptr));
    source->once_per_level = ParseBoolean(node->GetValue("trigger_playing_once_per_level"), false) ? 1 : 0;
    source->on_game_start = ParseBoolean(node->GetValue("trigger_on_game_start"), false) ? 1 : 0;
    source->on_enter_radius = ParseBoolean(node->GetValue("trigger_on_enter_radius"), true) ? 1 : 0;
    source->end_on_leave_radius = ParseBoolean(node->GetValue("trigger_end_on_leave_radius"), true) ? 1 : 0;
    return source;
}

StageObject* StageDefinition::ReadDecalNode(const DMNode* node, const float* transform) {
    if (!node) return nullptr;
    std::string type_name = TextValue(node, "type");
    if (type_name.empty()) {
        // Older decals name their picture or font instead of a type.
        auto remove_all = [](std::string* text, const char* what) {
            for (size_t at; (at = text->find(what)) != std::string::npos;) text->erase(at, strlen(what));
        };
        bool has_bitmap = false, has_font = false;
        const std::string bm = TextValue(node, "bm", &has_bitmap);
        const std::string fnt = TextValue(node, "fnt", &has_font);
        if (has_bitmap) {
            type_name = bm;
            remove_all(&type_name, "-diffuse.png");
            remove_all(&type_name, ".png");
            remove_all(&type_name, "decals/");
            FrameworkServices::Instance().PrintWarning("Converting decal bm to decal type '%s'.", type_name.c_str());
        } else if (has_font) {
            type_name = fnt;
            for (size_t at; (at = type_name.find("fonts/")) != std::string::npos;) type_name.replace(at, 6, "text-");
            remove_all(&type_name, ".mft");
            FrameworkServices::Instance().PrintWarning("Converting decal fnt to decal type '%s'.", type_name.c_str());
        }
    }
    DecalType* decal_type = type_name.empty() ? nullptr : DecalType::GetTypeById(type_name.c_str());
    if (!decal_type) return nullptr;
    NodeObject values = StoredNodeValues(node);
    const bool has_parent = HasParent(node);
    if (!has_parent) TransformPoint(transform, values.position, values.position);
    values.angles[2] -= std::atan2(transform[1], transform[0]);
    StageObject* object = CreateNodeObject(this, SO_TYPE_DECAL, node, values);
    if (!object) return nullptr;
    SODecal* decal = static_cast<SODecal*>(object);
    decal->decal_type = decal_type;
    static const char* const kColour[4] = {"color_r", "color_g", "color_b", "color_a"};
    for (int i = 0; i < 4; i++) decal->color[i] = ParseFloat(node, kColour[i], 1.0f);
    if (const char* blend = node->GetValue("blend_mode")) decal->blend_mode = BlendModeFromString(blend);
    int32_t layer = ParseInt(node, "sort_layer", 1);
    decal->sort_layer = layer < 0 ? 0 : (layer > 2 ? 2 : layer);
    bool has_text = false;
    const std::string text = TextValue(node, "text", &has_text);
    if (has_text) decal->SetText(text.c_str());
    if (has_parent) {
        float vector[3];
        if (ParseVector(node->GetValue("normal"), vector)) {
            const bool short_vector = vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2] < 0.001f;
            for (int i = 0; i < 3; i++) decal->normal[i] = short_vector ? (i == 0 ? 1.0f : 0.0f) : vector[i];
        }
        if (ParseVector(node->GetValue("right_vector"), vector)) {
            const bool short_vector = vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2] < 0.001f;
            for (int i = 0; i < 3; i++) decal->right_vector[i] = short_vector ? (i == 0 ? 1.0f : 0.0f) : vector[i];
        }
    }
    decal->wrap_along_surface = ParseBoolean(node->GetValue("wrap"), true) ? 1 : 0;
    return decal;
}

StageObject* StageDefinition::ReadParticleEmitterNode(const DMNode* node, const float* transform) {
    if (!node) return nullptr;
    NodeObject values;
    values.position[0] = ParseFloat(node, "x", 200.0f);
    values.position[1] = ParseFloat(node, "y", 200.0f);
    values.position[2] = ParseFloat(node, "z", 0.0f);
    values.angles[0] = Radians(node, "angle_x");
    values.angles[1] = Radians(node, "angle_y");
    values.angles[2] = Radians(node, "angle_z") - std::atan2(transform[1], transform[0]);
    values.scale = ParseFloat(node, "scale", 1.0f);
    if (!HasParent(node)) TransformPoint(transform, values.position, values.position);
    StageObject* object = CreateNodeObject(this, SO_TYPE_PARTICLE_EMITTER, node, values);
    if (!object) return nullptr;
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(object);
    emitter->SetEmitInterval(ParseFloat(node, "emit_interval", 0.5f));
    const std::string effect = TextValue(node, "effect");
    emitter->SetEffect(!effect.empty() ? ParticleEffects().GetEffect(effect.c_str()) : nullptr);
    emitter->particle_spawn_alpha = ParseFloat(node, "particle_spawn_alpha", 1.0f);
    emitter->number_of_times_to_emit = ParseInt(node, "number_of_times_to_emit", -1);
    return emitter;
}

StageObject* StageDefinition::ReadCameraNode(const DMNode* node, const float* transform) {
    if (!node) return nullptr;
    NodeObject values = StoredNodeValues(node);
    if (!HasParent(node)) TransformPoint(transform, values.position, values.position);
    StageObject* object = CreateNodeObject(this, SO_TYPE_CAMERA, node, values);
    if (!object) return nullptr;
    SOCamera* camera = static_cast<SOCamera*>(object);
    // The stored angles give the direction the camera looks in. They are read off first: setting
    // the projection rewrites the angles from the camera's (still unset) rotation.
    camera->transform.UpdateMatrices();
    const vec3_t axis = camera->transform.GetXAxis();
    const float near_value = ParseFloat(node, "near_z", camera->near_z);
    const float far_value = ParseFloat(node, "far_z", camera->far_z);
    float aspect = ParseFloat(node, "aspect_ratio", 1.7777778f);
    const char* projection = node->GetValue("projection");
    if (projection && strcmp(projection, "ORTHOGONAL") == 0) {
        const float view_height = ParseFloat(node, "view_height", 100.0f);
        // The camera's width is its height times its aspect; a node that gives the width but no
        // aspect has its aspect from the two.
        const float view_width = ParseFloat(node, "view_width", 0.0f);
        if (!node->GetValue("aspect_ratio") && view_width > 0.0f && view_height > 0.0f) aspect = view_width / view_height;
        camera->SetOrthographic(near_value, far_value, view_height, aspect);
    } else {
        const float fov = node->GetValue("fov") ? Radians(node, "fov") : camera->fov;
        camera->SetPerspective(near_value, far_value, fov, aspect);
    }
    camera->UpdateProjection(0.0f);
    const vec3_t eye = camera->GetPosition();
    camera->LookAt(eye, vec3_t{eye.x + axis.x * 10.0f, eye.y + axis.y * 10.0f, eye.z + axis.z * 10.0f},
                   vec3_t{0.0f, 0.0f, -1.0f});
    return camera;
}

// ---- Stage file headers. ----

void StageDefinition::ReadStageInfo(const char* path, StageFileInfo* info) {
    if (!info) return;
    info->name.Assign("");
    info->width = info->height = 0;
    info->key_values.Clear();
    info->release_mode = true;
    for (int i = 0; i < 3; i++) info->bounds_min[i] = info->bounds_max[i] = 0.0f;
    if (!path || !dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists(path)) return;
    if (EndsWith(path, "xml", 4)) {
        DataManager& data = DataManager::GetProgramInstance();
        DMDatabase* database = data.GetDatabase(path);
        if (database && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) database->Reload();
        DMArray* array = database ? database->FindArray("INFO") : nullptr;
        if (array) {
            info->name.Assign(InfoText(array, "name").c_str());
            info->width = InfoInt(array, "cells_width", 0);
            info->height = InfoInt(array, "cells_height", 0);
            info->release_mode = ParseBoolean(InfoValue(array, "release_mode"), true);
            if (const DMNode* node = array->FindNode("key_values")) info->key_values.ReadFromNode(node);
        }
        if (database) data.UnloadDatabase(database);
    } else if (EndsWith(path, "stage", 6)) {
        BinaryContainer container;
        BinaryContainerSegment* segment = container.LoadFromFile(path) ? container.FindSegment("INFO") : nullptr;
        if (segment) {
            StageByteReader reader(segment->data, segment->data_size);
            String text;
            int32_t version[3] = {0, 0, 0};
            StageDefinition checker(nullptr);
            auto read = [&]() -> void {
                if (!reader.ExpectString("format_version") || !reader.ReadString(&text)) return;
                const char* part = text.c_str();
                for (int i = 0; i < 3 && part; i++) {
                    version[i] = atoi(part);
                    part = strchr(part, '.');
                    if (part) part++;
                }
                if (!checker.IsVersionAccepted(version[0], version[1])) {
                    if (dr->DR_Popup) {
                        dr->DR_Popup(1, "Unsupported stage version (%d.%d.%d). Can't load the stage.", version[0],
                                     version[1], version[2]);
                    }
                    return;
                }
                if (!reader.ExpectString("creator_program") || !reader.ReadString(&text) ||
                    !reader.ExpectString("creator_version") || !reader.ReadString(&text)) {
                    return;
                }
                const bool newer_than_1_7 = version[0] > 1 || version[1] >= 8;
                const bool newer_than_1_9 = version[0] > 1 || version[1] >= 10;
                uint8_t release = 1;
                if (newer_than_1_7) {
                    if (!reader.ExpectString("release_mode") || !reader.ReadUInt8(&release)) return;
                    info->release_mode = release != 0;
                }
                if (!reader.ExpectString("cells_width") || !reader.ReadInt32(&info->width)) return;
                if (!reader.ExpectString("cells_height") || !reader.ReadInt32(&info->height)) return;
                if (!reader.ExpectString("ambient_light") || !reader.Skip(16)) return;
                if (newer_than_1_9 && (!reader.ExpectString("fog") || !reader.Skip(25))) return;
                if (!reader.ExpectString("script") || !reader.ReadString(&text)) return;
                if (!reader.ExpectString("name") || !reader.ReadString(&info->name)) return;
                if (!reader.ExpectString("next_puid") || !reader.Skip(4)) return;
                if (!reader.ExpectString("music_track") || !reader.ReadString(&text)) return;
                if (!reader.ExpectString("key_values")) return;
                info->key_values.ReadBinary(reader.View());
            };
            read();
        }
    } else {
        return;
    }
    info->bounds_min[2] = -120.0f;
    info->bounds_max[0] = static_cast<float>(info->width * kStageCellSize);
    info->bounds_max[1] = static_cast<float>(info->height * kStageCellSize);
    info->bounds_max[2] = 120.0f;
}
