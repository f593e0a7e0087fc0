// The binary container form of stages and chunks: INFO, MANIFEST, STAGE_OBJECTS and CELLS.
#include "framework/services/particle_effect_service.h"
#include "framework/stage/forms/stage_container_writer.h"

#include <cmath>
#include <cstdio>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/binary_container.h"
#include "engine/data/command_words.h"
#include "engine/data/file_system.h"
#include "engine/data/key_value.h"
#include "engine/data/path_rules.h"
#include "framework/services/program_info.h"
#include "framework/stage/chunks/ground_tile_type.h"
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

namespace {

const uint8_t kRecordMarker = 234;

bool W8(dr_buffer_t* b, uint32_t v) { return KeyValueWriteUInt8(b, static_cast<uint8_t>(v)); }
bool W16(dr_buffer_t* b, uint32_t v) { return KeyValueWriteUInt16(b, static_cast<uint16_t>(v)); }
bool W32(dr_buffer_t* b, uint32_t v) { return KeyValueWriteUInt32(b, v); }
bool WF(dr_buffer_t* b, float v) { return KeyValueWriteFloat(b, v); }
bool WS(dr_buffer_t* b, const char* text) { return KeyValueWriteText(b, text ? text : ""); }
bool WFloats(dr_buffer_t* b, const float* v, int n) {
    for (int i = 0; i < n; i++) {
        if (!WF(b, v[i])) return false;
    }
    return true;
}

// A resource reference: an empty string and the table index with a manifest, the name without.
bool WriteReference(dr_buffer_t* b, bool use_manifest, uint16_t index, const char* name) {
    if (use_manifest) return WS(b, "") && W16(b, index);
    return WS(b, name);
}

// A command: its word's name, then its key values.
bool WriteCommand(dr_buffer_t* b, const Command& command) {
    const char* name = command.command_word ? GetCommandWordName(command.command_word) : "";
    if (!WS(b, name ? name : "")) return false;
    if (command.parameters) {
        command.parameters->WriteBinary(b);
    } else {
        KeyValueStore::WriteEmptyBinary(b);
    }
    return true;
}

const char* ProgramId() { return DRI_Program ? DRI_Program->id : ""; }
const char* ProgramVersion() { return DRI_Program ? DRI_Program->version : ""; }

void RestoreHidden(Array<KeyValue*>* hidden) {
    for (KeyValue* value : *hidden) value->flags |= KEY_VALUE_FLAG_PERSISTENT;
    hidden->Clear();
}

}  // namespace

String StageObjectTagsToWrite(const StageObject* object) {
    if (object->type != SO_TYPE_ACTOR) return object->tags.ToString();
    return GetStageFileActors().GetOwnTags(object);
}

StageContainerWriter::StageContainerWriter(Stage* target_stage) : stage(target_stage) {}

bool StageContainerWriter::WriteInfo(dr_buffer_t* b) {
    char version[32];
    snprintf(version, sizeof version, "%d.%d", major, minor);
    const int32_t width = chunk ? chunk->width : stage->width;
    const int32_t height = chunk ? chunk->height : stage->height;
    bool ok = WS(b, "format_version") && WS(b, version) && WS(b, "creator_program") && WS(b, ProgramId()) &&
              WS(b, "creator_version") && WS(b, ProgramVersion()) && WS(b, "release_mode") &&
              W8(b, stage->release_mode ? 1 : 0) && WS(b, "cells_width") && W32(b, static_cast<uint32_t>(width)) &&
              WS(b, "cells_height") && W32(b, static_cast<uint32_t>(height)) && WS(b, "ambient_light") &&
              WFloats(b, stage->ambient_light, 4) && WS(b, "fog") && W8(b, stage->fog.enabled ? 1 : 0) &&
              WFloats(b, stage->fog.color, 4) && WF(b, stage->fog.range_start) && WF(b, stage->fog.range_end) &&
              WS(b, "script") && WS(b, stage->stage_script.GetScriptFile()) && WS(b, "name") &&
              WS(b, stage->name.c_str()) && WS(b, "next_puid") &&
              W32(b, stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT)) && WS(b, "music_track") &&
              WS(b, stage->music_track.c_str()) && WS(b, "key_values");
    if (ok) stage->key_values.WriteBinary(b);
    return ok;
}

bool StageContainerWriter::WriteCells(dr_buffer_t* b) {
    const int32_t width = chunk ? chunk->width : stage->width;
    const int32_t height = chunk ? chunk->height : stage->height;
    const int32_t first_x = chunk ? chunk->first_cell_x : 0;
    const int32_t first_y = chunk ? chunk->first_cell_y : 0;
    const bool use_manifest = manifest.present;
    Array<uint8_t> vertex_bytes;
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            StageCell* cell = stage->GetCell(first_x + x, first_y + y);
            GroundTileType* tile = cell ? cell->tile_type : nullptr;
            if (use_manifest) {
                const uint16_t index = tile ? manifest.IndexOfGroundTileType(tile) : 0xFFFF;
                if (!W16(b, tile && index != 0xFFFF ? index + 1u : 0u)) return false;
                if (!tile || index == 0xFFFF) continue;
            } else {
                if (!WS(b, tile ? tile->id.c_str() : "")) return false;
                if (!tile) continue;
            }
            uint8_t flags = 4;
            if (std::fabs(cell->tile_angle) > 1e-6f || std::fabs(cell->tile_scale - 1.0f) > 1e-6f) flags |= 1;
            if (cell->colour[0] != 1.0f || cell->colour[1] != 1.0f || cell->colour[2] != 1.0f || cell->colour[3] != 1.0f) {
                flags |= 2;
            }
            if (!W8(b, flags)) return false;
            if ((flags & 1) && !(WF(b, cell->tile_angle) && WF(b, cell->tile_scale))) return false;
            if (flags & 2) {
                for (int i = 0; i < 3; i++) {
                    if (!W8(b, static_cast<uint32_t>(stage_forms::TruncateToInt(cell->colour[i] * 255.0f)) & 0xFF)) return false;
                }
            }
            vertex_bytes.Clear();
            cell->EncodeVertexInfo(&vertex_bytes);
            if (vertex_bytes.Count() > 0 && !KeyValueWriteBytes(b, &vertex_bytes[0], vertex_bytes.Count())) return false;
        }
    }
    return true;
}

bool StageContainerWriter::WritePayload(StageObject* object, dr_buffer_t* b, bool use_manifest) {
    switch (object->type) {
        case SO_TYPE_LIGHT: {
            SOLight* light = static_cast<SOLight*>(object);
            bool ok = W8(b, static_cast<uint32_t>(light->light_type)) && WFloats(b, light->color, 3) &&
                      WF(b, light->intensity) && WF(b, light->radius) &&
                      W8(b, static_cast<uint32_t>(light->shadow_method));
            if (ok && light->shadow_method == SHADOW_METHOD_SHADOW_MAP) {
                ok = W32(b, static_cast<uint32_t>(light->shadow_map_size)) && WF(b, light->shadow_intensity) &&
                     WF(b, light->shadow_softness);
            }
            const uint32_t flags = (light->affects_dynamic_actors ? 2u : 0u) | (light->affects_static_actors ? 4u : 0u) |
                                   (light->affects_ground_grid ? 8u : 0u) |
                                   (light->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE) ? 16u : 0u);
            return ok && W16(b, flags) && WS(b, "") && WS(b, light->projection_bitmap_name.c_str());
        }
        case SO_TYPE_MARKER: {
            SOMarker* marker = static_cast<SOMarker*>(object);
            bool ok = W8(b, static_cast<uint32_t>(marker->collider.kind));
            if (ok && marker->collider.kind == MarkerCollider::kCylinder) {
                ok = WF(b, marker->collider.radius) && WF(b, marker->collider.height);
            } else if (ok && marker->collider.kind == MarkerCollider::kBox) {
                ok = WFloats(b, marker->collider.box_size, 3);
            }
            return ok && WS(b, marker->script_file.c_str()) && WriteCommand(b, marker->enter_command) &&
                   WriteCommand(b, marker->leave_command) && W8(b, marker->only_players ? 1 : 0) &&
                   WS(b, marker->required_tags.IsEmpty() ? "" : marker->required_tags.ToString().c_str()) &&
                   WS(b, marker->enter_script.c_str()) && WS(b, marker->leave_script.c_str()) &&
                   WS(b, marker->marker_type.c_str());
        }
        case SO_TYPE_ACTOR: {
            StageFileActors& actors = GetStageFileActors();
            const ActorType* type = actors.GetActorType(object);
            // The type, then the actor's own interactions: a count byte, then one record each.
            return WriteReference(b, use_manifest, manifest.IndexOfActorType(type), actors.GetTypeName(type)) &&
                   actors.WriteBinaryInteractions(object, b);
        }
        case SO_TYPE_SOUND_SOURCE: {
            SOSoundSource* source = static_cast<SOSoundSource*>(object);
            bool ok = source->sound_scape
                          ? WriteReference(b, use_manifest, manifest.IndexOfSoundScape(source->sound_scape),
                                           source->sound_scape->name.c_str())
                          : WS(b, "!NONE");
            const uint32_t flags = (source->once_per_level ? 2u : 0u) | (source->on_game_start ? 4u : 0u) |
                                   (source->on_enter_radius ? 8u : 0u) | (source->end_on_leave_radius ? 16u : 0u);
            return ok && W16(b, flags);
        }
        case SO_TYPE_DECAL: {
            SODecal* decal = static_cast<SODecal*>(object);
            bool ok = WriteReference(b, use_manifest, manifest.IndexOfDecalType(decal->decal_type),
                                     decal->decal_type ? decal->decal_type->id.c_str() : "") &&
                      WFloats(b, decal->color, 4) && W8(b, static_cast<uint32_t>(decal->blend_mode)) &&
                      W8(b, static_cast<uint32_t>(decal->sort_layer)) && WS(b, decal->text.c_str());
            if (ok && decal->parent) ok = WFloats(b, decal->normal, 3) && WFloats(b, decal->right_vector, 3);
            return ok && W8(b, decal->wrap_along_surface ? 1 : 0);
        }
        case SO_TYPE_PARTICLE_EMITTER: {
            SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(object);
            return WF(b, emitter->emit_interval) && WS(b, ParticleEffects().GetEffectName(emitter->effect)) &&
                   WF(b, emitter->particle_spawn_alpha) && W32(b, static_cast<uint32_t>(emitter->number_of_times_to_emit));
        }
        case SO_TYPE_CAMERA: {
            SOCamera* camera = static_cast<SOCamera*>(object);
            const bool ortho = camera->projection_type == CAMERA_PROJECTION_ORTHOGRAPHIC;
            return WF(b, camera->near_z) && WF(b, camera->far_z) && W8(b, ortho ? 1 : 0) && WF(b, camera->aspect) &&
                   WF(b, ortho ? camera->ortho_height : camera->fov);
        }
        default:
            return true;
    }
}

bool StageContainerWriter::WriteObjectRecord(StageObject* object, dr_buffer_t* b, bool use_manifest) {
    if (!object || !b) return false;
    const uint32_t flags = (object->HasFlag(SO_FLAG_ENABLED) ? 1u : 0u) | (object->HasFlag(SO_FLAG_LOCKED) ? 2u : 0u);
    float position[3] = {object->transform.position[0], object->transform.position[1], object->transform.position[2]};
    if (chunk && !object->parent) {
        position[0] -= chunk->origin[0];
        position[1] -= chunk->origin[1];
    }
    float scale = object->transform.scale;
    StageFileActors& actors = GetStageFileActors();
    const bool actor = object->type == SO_TYPE_ACTOR;
    if (actor) {
        const ActorType* type = actors.GetActorType(object);
        const float initial_scale = type ? actors.GetTypeInitialScale(type) : 0.0f;
        if (initial_scale != 0.0f) scale /= initial_scale;
    }
    const String tags = StageObjectTagsToWrite(object);
    bool ok = W8(b, kRecordMarker) && W8(b, static_cast<uint32_t>(object->type)) && W8(b, flags) &&
              WS(b, object->GetId()) && W32(b, object->puid) && W32(b, object->parent ? object->parent->puid : 0u) &&
              WS(b, tags.c_str()) && WFloats(b, position, 3) && WFloats(b, object->transform.angles, 3) &&
              WF(b, scale) && WritePayload(object, b, use_manifest);
    if (!ok) return false;
    Array<KeyValue*> hidden;
    // The values an actor shares with its type are left out: PERSISTENT is cleared while writing.
    if (actor) actors.HideTypeValues(object, &hidden);
    float to_chunk[16], back[16];
    if (chunk) {
        stage_forms::SetTranslation(to_chunk, -chunk->origin[0], -chunk->origin[1], 0.0f);
        stage_forms::SetTranslation(back, chunk->origin[0], chunk->origin[1], 0.0f);
        object->key_values.TransformKeyValues(to_chunk);
    }
    object->key_values.WriteBinary(b);
    if (chunk) object->key_values.TransformKeyValues(back);
    RestoreHidden(&hidden);
    return true;
}

dr_buffer_t* StageContainerWriter::BuildContainer(StageChunk* target) {
    if (!stage) return nullptr;
    chunk = target;
    BinaryContainer container;
    dr_buffer_t* part = stage_forms::NewBuffer(4096, 64);
    if (!part) return nullptr;
    bool ok = WriteInfo(part) && container.AddSegment("INFO", part->data, part->length, true);
    if (chunk) {
        manifest.BuildFromChunk(chunk);
    } else {
        manifest.BuildFromStage(stage);
    }
    dr_buffer_t* manifest_data = ok ? manifest.Write() : nullptr;
    if (manifest_data) {
        BinaryContainerSegment* segment = container.AddSegment("MANIFEST", manifest_data->data, manifest_data->length, false);
        if (segment) {
            // The segment takes the written data over.
            segment->owns_data = true;
            container.allocation_mode = BinaryContainer::kAllocateMalloc;
            manifest_data->data = nullptr;
        } else {
            ok = false;
        }
        DR_ReleaseBuffer(manifest_data);
    } else {
        ok = false;
    }
    part->length = 0;
    ok = ok && W32(part, static_cast<uint32_t>(manifest.CountPUIDs()));
    for (int32_t type = 1; ok && type <= kStageObjectTypeCount; type++) {
        for (int i = 0; ok && i < manifest.puids[type].Count(); i++) {
            ok = WriteObjectRecord(manifest.puids[type][i].object, part, true);
        }
    }
    ok = ok && container.AddSegment("STAGE_OBJECTS", part->data, part->length, true);
    part->length = 0;
    ok = ok && WriteCells(part) && container.AddSegment("CELLS", part->data, part->length, true);
    DR_ReleaseBuffer(part);
    if (!ok) return nullptr;
    return container.SaveToBuffer(false);
}

bool StageWriteBufferToFile(const dr_buffer_t* buffer, const char* path) {
    if (!buffer || !path || !dr || !dr->fs) return false;
    const int32_t size = buffer->length > 0 ? buffer->length : buffer->capacity;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "wb");
    if (!file) {
        // The project's content is read-only to the file system; in a development environment
        // the stage editor saves its stages there all the same, replacing the file beside its
        // source so the old content stays whole until the new one is complete.
        const int scheme = DRI_GetPathScheme(path);
        if ((scheme == DRI_SCHEME_RELATIVE || scheme == DRI_SCHEME_RES) &&
            ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
            return DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), buffer->data, static_cast<size_t>(size));
        }
        return false;
    }
    const size_t written = dr->fs->DR_FileSystem_WriteFile(buffer->data, size, file);
    dr->fs->DR_FileSystem_CloseFile(file);
    return written == static_cast<size_t>(size);
}

bool StageContainerWriter::SaveContainer(const char* path) {
    dr_buffer_t* buffer = BuildContainer(nullptr);
    if (!buffer) return false;
    const bool ok = StageWriteBufferToFile(buffer, path);
    DR_ReleaseBuffer(buffer);
    return ok;
}

bool StageContainerWriter::SaveChunk(StageChunk* target, const char* path) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Saving chunk '%s'", path ? path : "");
    dr_buffer_t* buffer = BuildContainer(target);
    if (!buffer) return false;
    const bool ok = StageWriteBufferToFile(buffer, path);
    DR_ReleaseBuffer(buffer);
    return ok;
}

dr_buffer_t* StageContainerWriter::BuildObjectsContainer(const Array<StageObject*>& objects) {
    chunk = nullptr;
    manifest.Clear();
    dr_buffer_t* part = stage_forms::NewBuffer(4096, 64);
    if (!part) return nullptr;
    bool ok = W32(part, 0);
    int32_t written = 0;
    for (StageObject* object : objects) {
        if (!ok) break;
        if (!object || !object->IsSaved()) continue;
        ok = WriteObjectRecord(object, part, false);
        written++;
    }
    if (ok) DRI_WriteLittleEndian32(part->data, static_cast<uint32_t>(written));
    BinaryContainer container;
    ok = ok && container.AddSegment("STAGE_OBJECTS", part->data, part->length, true);
    DR_ReleaseBuffer(part);
    return ok ? container.SaveToBuffer(false) : nullptr;
}
