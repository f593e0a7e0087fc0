// The XML form of stages: the INFO settings, painted cells and objects with their attributes.
#include "framework/services/particle_effect_service.h"
#include "framework/stage/forms/stage_xml_writer.h"

#include <cmath>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/key_value.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/forms/stage_container_writer.h"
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

using stage_forms::Append;
using stage_forms::AppendAttribute;
using stage_forms::kRadiansToDegrees;

// The tags an object's files carry (an actor leaves out its type's own).
String StageObjectTagsToWrite(const StageObject* object);

namespace {

bool Differs(float value, float from) { return std::fabs(value - from) >= 1e-6f; }

double Degrees(float radians) { return radians * kRadiansToDegrees; }

const char* ProgramId() { return DRI_Program ? DRI_Program->id : ""; }
const char* ProgramVersion() { return DRI_Program ? DRI_Program->version : ""; }

bool WriteCommandAttribute(dr_buffer_t* b, const char* name, const Command& command) {
    if (!command.command_word) return true;
    return AppendAttribute(b, name, command.ToString().c_str());
}

}  // namespace

String HexEncode(const uint8_t* bytes, int count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; bytes && i < count; i++) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return String(text.c_str());
}

bool StageXmlWriter::WriteInfo(dr_buffer_t* b) {
    Stage* s = stage;
    bool ok = Append(b, " <node id=\"creator_program\" value=\"") && stage_forms::AppendEscaped(b, ProgramId()) &&
              Append(b, "\" />\n") && Append(b, " <node id=\"creator_version\" value=\"") &&
              stage_forms::AppendEscaped(b, ProgramVersion()) && Append(b, "\" />\n");
    if (ok && !s->release_mode) ok = Append(b, " <node id=\"release_mode\" value=\"0\" />\n");
    ok = ok && Append(b, " <node id=\"cells_width\" value=\"%d\" />\n", s->width) &&
         Append(b, " <node id=\"cells_height\" value=\"%d\" />\n", s->height);
    if (ok && s->chunk_width != s->width) ok = Append(b, " <node id=\"one_chunk_width_in_cells\" value=\"%d\" />\n", s->chunk_width);
    if (ok && s->chunk_height != s->height) {
        ok = Append(b, " <node id=\"one_chunk_height_in_cells\" value=\"%d\" />\n", s->chunk_height);
    }
    ok = ok && Append(b, " <node id=\"ambient_light\" r=\"%.2f\" g=\"%.2f\" b=\"%.2f\" />\n", s->ambient_light[0],
                      s->ambient_light[1], s->ambient_light[2]);
    const StageFog& fog = s->fog;
    const bool fog_written = fog.enabled || Differs(fog.color[0], 1) || Differs(fog.color[1], 1) ||
                             Differs(fog.color[2], 1) || Differs(fog.color[3], 1) || Differs(fog.range_start, 100) ||
                             Differs(fog.range_end, 5000);
    if (ok && fog_written) {
        ok = Append(b,
                    " <node id=\"fog\" enabled=\"%d\" color=\"%.3f,%.3f,%.3f,%.3f\" range_start=\"%.0f\" "
                    "range_end=\"%.0f\" />\n",
                    fog.enabled ? 1 : 0, fog.color[0], fog.color[1], fog.color[2], fog.color[3], fog.range_start,
                    fog.range_end);
    }
    const char* script = s->stage_script.GetScriptFile();
    if (ok && script && script[0]) {
        ok = Append(b, " <node id=\"script\" value=\"") && stage_forms::AppendEscaped(b, script) && Append(b, "\" />\n");
    }
    if (ok && !s->name.IsEmpty()) {
        ok = Append(b, " <node id=\"name\" value=\"") && stage_forms::AppendEscaped(b, s->name.c_str()) &&
             Append(b, "\" />\n");
    }
    ok = ok && Append(b, " <node id=\"next_puid\" value=\"%u\" />\n", s->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT));
    if (ok && !s->music_track.IsEmpty()) {
        ok = Append(b, " <node id=\"music_track\" value=\"") && stage_forms::AppendEscaped(b, s->music_track.c_str()) &&
             Append(b, "\" />\n");
    }
    ok = ok && Append(b, " <node id=\"key_values\" \n");
    if (ok) s->key_values.WriteAttributes(b);
    return ok && Append(b, " />\n");
}

bool StageXmlWriter::WriteCells(dr_buffer_t* b) {
    Array<uint8_t> bytes;
    for (int32_t y = 0; y < stage->height; y++) {
        for (int32_t x = 0; x < stage->width; x++) {
            StageCell* cell = stage->GetCell(x, y);
            if (!cell || !cell->tile_type) continue;
            bool ok = Append(b, " <node x=\"%d\" y=\"%d\" ", x, y) && AppendAttribute(b, "type", cell->tile_type->id.c_str());
            if (ok && std::fabs(cell->tile_angle) >= 1e-6f) ok = Append(b, "a=\"%.2f\" ", Degrees(cell->tile_angle));
            if (ok && Differs(cell->tile_scale, 1)) ok = Append(b, "s=\"%.2f\" ", cell->tile_scale);
            static const char* const kChannels[3] = {"r", "g", "b"};
            for (int i = 0; ok && i < 3; i++) {
                if (Differs(cell->colour[i], 1)) ok = Append(b, "%s=\"%.2f\" ", kChannels[i], cell->colour[i]);
            }
            cell->UpdateFlags();
            if (ok && !(cell->flat && std::fabs(cell->GetCentreHeight()) < 1e-6f)) {
                bytes.Clear();
                cell->EncodeVertexInfo(&bytes);
                const String hex = HexEncode(bytes.Count() ? &bytes[0] : nullptr, bytes.Count());
                ok = Append(b, "vi=\"%s\" ", hex.c_str());
            }
            if (!ok || !Append(b, "/>\n")) return false;
        }
    }
    return true;
}

bool StageXmlWriter::WriteCommonAttributes(StageObject* object, dr_buffer_t* b) {
    bool ok = true;
    if (object->GetId()[0]) ok = AppendAttribute(b, "id", object->GetId());
    if (ok && !object->HasFlag(SO_FLAG_ENABLED)) ok = Append(b, "enabled=\"0\" ");
    if (ok && object->HasFlag(SO_FLAG_LOCKED)) ok = Append(b, "locked=\"1\" ");
    ok = ok && Append(b, "puid=\"%u\" ", object->puid);
    if (ok && object->parent) ok = Append(b, "parent=\"%u\" ", object->parent->puid);
    if (ok && !object->tags.IsEmpty()) {
        const String tags = StageObjectTagsToWrite(object);
        if (!tags.IsEmpty()) ok = AppendAttribute(b, "tags", tags.c_str());
    }
    const StageObjectTransform& t = object->transform;
    ok = ok && Append(b, "x=\"%.3f\" y=\"%.3f\" ", t.position[0], t.position[1]);
    if (ok && std::fabs(t.position[2]) >= 1e-6f) ok = Append(b, "z=\"%.3f\" ", t.position[2]);
    static const char* const kAngles[3] = {"angle_x", "angle_y", "angle_z"};
    for (int i = 0; ok && i < 3; i++) {
        if (std::fabs(t.angles[i]) >= 1e-6f) ok = Append(b, "%s=\"%.2f\" ", kAngles[i], Degrees(t.angles[i]));
    }
    float scale = t.scale;
    if (object->type == SO_TYPE_ACTOR) {
        StageFileActors& actors = GetStageFileActors();
        const ActorType* type = actors.GetActorType(object);
        const float initial_scale = type ? actors.GetTypeInitialScale(type) : 0.0f;
        if (initial_scale != 0.0f) scale /= initial_scale;
    }
    if (ok && Differs(scale, 1)) ok = Append(b, "scale=\"%.2f\" ", scale);
    return ok;
}

bool StageXmlWriter::WriteTypeAttributes(StageObject* object, dr_buffer_t* b) {
    switch (object->type) {
        case SO_TYPE_LIGHT: {
            SOLight* light = static_cast<SOLight*>(object);
            bool ok = AppendAttribute(b, "type", SOLight::TypeNameOf(light->light_type));
            static const char* const kColour[3] = {"color_r", "color_g", "color_b"};
            for (int i = 0; ok && i < 3; i++) {
                if (light->color[i] < 1.0f) ok = Append(b, "%s=\"%.2f\" ", kColour[i], light->color[i]);
            }
            if (ok && Differs(light->intensity, 1)) ok = Append(b, "intensity=\"%.2f\" ", light->intensity);
            ok = ok && Append(b, "radius=\"%.2f\" ", light->radius);
            if (ok && light->shadow_method != 0) {
                ok = AppendAttribute(b, "shadow_method", SOLight::ShadowMethodToString(light->shadow_method));
            }
            if (ok && light->shadow_map_size != 2048) ok = Append(b, "shadow_map_size=\"%d\" ", light->shadow_map_size);
            if (ok && Differs(light->shadow_intensity, 1)) ok = Append(b, "shadow_intensity=\"%g\" ", light->shadow_intensity);
            if (ok && Differs(light->shadow_softness, 1)) ok = Append(b, "shadow_softness=\"%g\" ", light->shadow_softness);
            if (ok && !light->affects_dynamic_actors) ok = Append(b, "affects_dynamic_actors=\"false\" ");
            if (ok && !light->affects_static_actors) ok = Append(b, "affects_static_actors=\"false\" ");
            if (ok && !light->affects_ground_grid) ok = Append(b, "affects_ground_grid=\"false\" ");
            if (ok && light->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE)) ok = Append(b, "off_in_map_image=\"1\" ");
            if (ok && !light->projection_bitmap_name.IsEmpty()) {
                ok = AppendAttribute(b, "bm_projection", light->projection_bitmap_name.c_str());
            }
            return ok;
        }
        case SO_TYPE_MARKER: {
            SOMarker* marker = static_cast<SOMarker*>(object);
            bool ok = true;
            if (marker->collider.kind == MarkerCollider::kCylinder) {
                ok = Append(b, "collider_type=\"CYLINDER\" radius=\"%d\" height=\"%d\" ",
                            stage_forms::TruncateToInt(marker->collider.radius), stage_forms::TruncateToInt(marker->collider.height));
            } else if (marker->collider.kind == MarkerCollider::kBox) {
                ok = Append(b, "collider_type=\"BOX\" size_x=\"%d\" size_y=\"%d\" size_z=\"%d\" ",
                            stage_forms::TruncateToInt(marker->collider.box_size[0]),
                            stage_forms::TruncateToInt(marker->collider.box_size[1]),
                            stage_forms::TruncateToInt(marker->collider.box_size[2]));
            }
            if (ok && !marker->marker_type.IsEmpty()) ok = AppendAttribute(b, "marker_type", marker->marker_type.c_str());
            if (ok && !marker->script_file.IsEmpty()) ok = AppendAttribute(b, "script", marker->script_file.c_str());
            ok = ok && WriteCommandAttribute(b, "command_word_to_send_on_actor_enter", marker->enter_command) &&
                 WriteCommandAttribute(b, "command_word_to_send_on_actor_leave", marker->leave_command);
            if (ok && marker->only_players) ok = Append(b, "only_trigger_actors_with_input_controllers=\"1\" ");
            if (ok && !marker->required_tags.IsEmpty()) {
                ok = AppendAttribute(b, "only_trigger_actors_with_tags", marker->required_tags.ToString().c_str());
            }
            if (ok && !marker->enter_script.IsEmpty()) {
                ok = stage_forms::AppendScriptAttribute(b, "script_to_run_on_actor_enter", marker->enter_script.c_str());
            }
            if (ok && !marker->leave_script.IsEmpty()) {
                ok = stage_forms::AppendScriptAttribute(b, "script_to_run_on_actor_leave", marker->leave_script.c_str());
            }
            return ok;
        }
        case SO_TYPE_ACTOR: {
            StageFileActors& actors = GetStageFileActors();
            // The type, then the actor's own interactions (not those copied from its type).
            return AppendAttribute(b, "type", actors.GetTypeName(actors.GetActorType(object))) &&
                   actors.WriteXmlInteractions(object, b);
        }
        case SO_TYPE_SOUND_SOURCE: {
            SOSoundSource* source = static_cast<SOSoundSource*>(object);
            bool ok = true;
            if (source->sound_scape) ok = AppendAttribute(b, "sound_scape", source->sound_scape->name.c_str());
            if (ok && source->once_per_level) ok = Append(b, "trigger_playing_once_per_level=\"true\" ");
            if (ok && source->on_game_start) ok = Append(b, "trigger_on_game_start=\"true\" ");
            if (ok && !source->on_enter_radius) ok = Append(b, "trigger_on_enter_radius=\"false\" ");
            if (ok && !source->end_on_leave_radius) ok = Append(b, "trigger_end_on_leave_radius=\"false\" ");
            return ok;
        }
        case SO_TYPE_DECAL: {
            SODecal* decal = static_cast<SODecal*>(object);
            bool ok = AppendAttribute(b, "type", decal->decal_type ? decal->decal_type->id.c_str() : "");
            static const char* const kColour[4] = {"color_r", "color_g", "color_b", "color_a"};
            for (int i = 0; ok && i < 4; i++) {
                if (std::fabs(decal->color[i] - 1.0f) > 0.01f) ok = Append(b, "%s=\"%.2f\" ", kColour[i], decal->color[i]);
            }
            if (ok && decal->blend_mode != 1) {
                ok = AppendAttribute(b, "blend_mode", stage_forms::BlendModeToString(decal->blend_mode));
            }
            if (ok && decal->sort_layer != 1) ok = Append(b, "sort_layer=\"%d\" ", decal->sort_layer);
            if (ok && decal->decal_type && decal->decal_type->kind == DECAL_KIND_TEXT) {
                ok = AppendAttribute(b, "text", decal->text.c_str());
            }
            if (ok && decal->parent) {
                ok = Append(b, "normal=\"%.2f,%.2f,%.2f\" right_vector=\"%.2f,%.2f,%.2f\" ", decal->normal[0],
                            decal->normal[1], decal->normal[2], decal->right_vector[0], decal->right_vector[1],
                            decal->right_vector[2]);
            }
            if (ok && !decal->wrap_along_surface) ok = Append(b, "wrap=\"0\" ");
            return ok;
        }
        case SO_TYPE_PARTICLE_EMITTER: {
            SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(object);
            bool ok = Append(b, "emit_interval=\"%.2f\" ", emitter->emit_interval);
            if (ok && emitter->effect) ok = AppendAttribute(b, "effect", ParticleEffects().GetEffectName(emitter->effect));
            if (ok && Differs(emitter->particle_spawn_alpha, 1)) {
                ok = Append(b, "particle_spawn_alpha=\"%.2f\" ", emitter->particle_spawn_alpha);
            }
            if (ok && emitter->number_of_times_to_emit >= 0) {
                ok = Append(b, "number_of_times_to_emit=\"%d\" ", emitter->number_of_times_to_emit);
            }
            return ok;
        }
        case SO_TYPE_CAMERA: {
            SOCamera* camera = static_cast<SOCamera*>(object);
            const bool ortho = camera->projection_type == CAMERA_PROJECTION_ORTHOGRAPHIC;
            bool ok = Append(b, "near_z=\"%g\" far_z=\"%g\" projection=\"%s\" aspect_ratio=\"%.3f\" ", camera->near_z,
                             camera->far_z, ortho ? "ORTHOGONAL" : "PERSPECTIVE", camera->aspect);
            if (ortho) {
                return ok && Append(b, "view_width=\"%.0f\" view_height=\"%.0f\" ", camera->ortho_width, camera->ortho_height);
            }
            return ok && Append(b, "fov=\"%.0f\" ", Degrees(camera->fov));
        }
        default:
            return true;
    }
}

bool StageXmlWriter::WriteObjectKeyValuesText(StageObject* object, dr_buffer_t* b) {
    Array<KeyValue*> hidden;
    // The values an actor shares with its type are left out: PERSISTENT is cleared while writing.
    if (object->type == SO_TYPE_ACTOR) GetStageFileActors().HideTypeValues(object, &hidden);
    object->key_values.WriteAttributes(b);
    for (KeyValue* value : hidden) value->flags |= KEY_VALUE_FLAG_PERSISTENT;
    return true;
}

bool StageXmlWriter::WriteObjectXml(StageObject* object, dr_buffer_t* b) {
    if (!object || !b) return false;
    return Append(b, " <node ") && WriteCommonAttributes(object, b) && WriteTypeAttributes(object, b) &&
           WriteObjectKeyValuesText(object, b) && Append(b, "/>\n");
}

dr_buffer_t* StageXmlWriter::BuildXml() {
    if (!stage) return nullptr;
    dr_buffer_t* b = stage_forms::NewBuffer(128 * 1024, 88);
    if (!b) return nullptr;
    bool ok = Append(b, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n") &&
              Append(b, "<array id=\"INFO\">\n") && WriteInfo(b) && Append(b, "</array>\n\n");
    if (ok && !stage->IsMultichunk()) ok = Append(b, "<array id=\"CELLS\">\n") && WriteCells(b) && Append(b, "</array>\n\n");
    for (int32_t type = 1; ok && type <= kStageObjectTypeCount; type++) {
        ok = Append(b, "<array id=\"%s\">\n", StageObject::TypeToString(type));
        const int count = stage->GetNumStageObjectsOfType(type);
        for (int i = 0; ok && i < count; i++) {
            StageObject* object = stage->GetStageObjectOfType(type, i);
            if (object && object->IsSaved() && object->IsGlobal()) ok = WriteObjectXml(object, b);
        }
        ok = ok && Append(b, "</array>\n\n");
    }
    ok = ok && Append(b, "</root>\n");
    if (!ok) {
        DR_ReleaseBuffer(b);
        return nullptr;
    }
    return b;
}

bool StageXmlWriter::SaveXml(const char* path) {
    dr_buffer_t* buffer = BuildXml();
    if (!buffer) return false;
    const bool ok = StageWriteBufferToFile(buffer, path);
    DR_ReleaseBuffer(buffer);
    return ok;
}

dr_buffer_t* StageXmlWriter::BuildObjectsXml(const Array<StageObject*>& objects) {
    Array<StageObject*> sorted;
    for (StageObject* object : objects) {
        if (object) sorted.Add(object);
    }
    // Selection sort by type id, swapping whenever a later object has a smaller type.
    for (int i = 0; i < sorted.Count(); i++) {
        for (int j = i + 1; j < sorted.Count(); j++) {
            if (sorted[j]->type < sorted[i]->type) {
                StageObject* swap = sorted[i];
                sorted[i] = sorted[j];
                sorted[j] = swap;
            }
        }
    }
    dr_buffer_t* b = stage_forms::NewBuffer(128 * 1024, 88);
    if (!b) return nullptr;
    bool ok = Append(b, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n") &&
              Append(b, "<array id=\"INFO\">\n</array>\n\n");
    for (int i = 0; ok && i < sorted.Count();) {
        const int32_t type = sorted[i]->type;
        ok = Append(b, "<array id=\"%s\">\n", StageObject::TypeToString(type));
        for (; ok && i < sorted.Count() && sorted[i]->type == type; i++) {
            if (sorted[i]->IsSaved()) ok = WriteObjectXml(sorted[i], b);
        }
        ok = ok && Append(b, "</array>\n\n");
    }
    ok = ok && Append(b, "</root>\n");
    if (!ok) {
        DR_ReleaseBuffer(b);
        return nullptr;
    }
    return b;
}
