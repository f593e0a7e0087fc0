// The stage editor inspector's panels: the fields every object has, one panel per object kind,
// and the stage-wide fields of the side panel (stage camera, ambient light and fog, the selected
// ground tile's effect). Everything here only shows: each refresh reads the object again, and a
// component the UI file leaves out is skipped. Also the choice of the inspected object.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_ground_tile_palette.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/physics/collider_model.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/shader_effect.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_arguments.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_touchfield.h"

namespace {

const double kDegreesPerRadian = 57.29577951308232;

// The decal blend modes offered (the stored 0, "NULL", is not) and the sort layers.
const char* const kBlendModeList = "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";
const char* const kSortLayerList = "BACK,MIDDLE,FORE";

ScreenManager& Screens() { return ScreenManager::Instance(); }

SOCamera* StageCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

// The items of a comma list, empty items kept.
Array<String> SplitCommaList(const char* list) {
    Array<String> items;
    const char* start = list;
    for (const char* c = list;; c++) {
        if (*c == ',' || *c == '\0') {
            items.Add(String(start).Substring(0, static_cast<int>(c - start)));
            if (*c == '\0') break;
            start = c + 1;
        }
    }
    return items;
}

// A line text as the drop-down lists show names: every '_' as a space.
String WithSpaces(const char* name) {
    String text = name ? name : "";
    text.Replace("_", " ");
    return text;
}

// True while one of the screen manager's pointers presses the component.
bool IsHeldByPointer(const UIComp* comp) {
    if (!comp) return false;
    const ScreenManager& screens = Screens();
    for (const ScreenPointer& pointer : screens.pointers) {
        if (pointer.active && pointer.pressed == comp) return true;
    }
    return false;
}

// The field shows the value unless a pointer presses it or it is being typed into (rewritten
// every frame, a field with the keyboard focus could never be typed into; leaving it applies it).
void SetFieldUnlessHeld(Screen* screen, const char* name, const char* format, double value) {
    UIComp* comp = screen->GetComp(name);
    if (!comp || IsHeldByPointer(comp) || Screens().pointers[0].focus == comp) return;
    Screens().SetCompText(comp, format, value);
}

// The field's number, or the fallback when the UI has no such field.
float ReadNumberField(const Screen* screen, const char* name, float fallback) {
    const UIComp* comp = screen->GetComp(name);
    if (!comp) return fallback;
    return static_cast<float>(atof(Screens().GetCompText(comp, "").c_str()));
}

}  // namespace

// ---- The inspected object. ----

StageObject* StageEditorInspector::GetObject() const { return static_cast<StageObject*>(object.Get()); }

void ScreenStageEditor::InspectStageObject(StageObject* target) {
    // The count and the list of the selection follow it whatever ends up inspected: this runs
    // after every change of the selection, a single selected object as well as none or many.
    RefreshSelectedObjectsList();
    // Objects a palette makes or places belong to it and are never inspected.
    if (target) {
        for (EditorPalette* palette : palettes) {
            if (!palette) continue;
            if (palette->GetPlacedObject() == target) return;
            for (StageObject* owned : palette->GetPlacedObjects()) {
                if (owned == target) return;
            }
        }
    }
    inspector.object.Set(target);
    inspector.screen = this;
    FrameworkServices& framework = FrameworkServices::Instance();
    if (target && framework.GetSettingBoolean(SETTING_validate_stage_objects)) {
        if (CobaltfernDelegate* delegate = framework.GetActiveDelegate()) delegate->ValidateStageObject(target);
    }
    inspector.Refresh();
    if (UICompTouchField* field = GetComp<UICompTouchField>("InspectorTouchField")) {
        field->SetValueX(0.0f);
        field->SetValueY(0.0f);
    }
    // Only an inspected object brings the tab forward. The selection is also emptied while
    // another tab is being chosen (the painting tabs empty it), and that tab must stay the one
    // shown and titled.
    if (target) SelectTab("Inspect");
    inspector.Refresh();
}

void ScreenStageEditor::RebuildInspector() {
    if (!inspector.screen) inspector.screen = this;
    if (inspector.object.object && !inspector.object.Get()) inspector.object.Set(nullptr);
    inspector.Refresh();
}

// ---- The panels. ----

void StageEditorInspector::Refresh() {
    if (!screen) return;
    ScreenManager& screens = Screens();
    StageObject* target = GetObject();
    screens.SetCompVisible(screen->GetComp("StageObjectProperties"), target != nullptr);
    screens.SetCompVisible(screen->GetComp("StageObjectMultiple"), target == nullptr);
    if (!target) return;
    ShowCommonFields(target);
    ShowActorFields(target->IsType(SO_TYPE_ACTOR) ? static_cast<SOActor*>(target) : nullptr);
    ShowLightFields(target->IsType(SO_TYPE_LIGHT) ? static_cast<SOLight*>(target) : nullptr);
    ShowMarkerFields(target->IsType(SO_TYPE_MARKER) ? static_cast<SOMarker*>(target) : nullptr);
    ShowSoundSourceFields(target->IsType(SO_TYPE_SOUND_SOURCE) ? static_cast<SOSoundSource*>(target) : nullptr);
    ShowParticleEmitterFields(target->IsType(SO_TYPE_PARTICLE_EMITTER) ? static_cast<SOParticleEmitter*>(target)
                                                                       : nullptr);
    ShowDecalFields(target->IsType(SO_TYPE_DECAL) ? static_cast<SODecal*>(target) : nullptr);
    ShowCameraFields(target->IsType(SO_TYPE_CAMERA) ? static_cast<SOCamera*>(target) : nullptr);
}

void StageEditorInspector::ShowCommonFields(StageObject* target) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("StageObjectProperties"), target != nullptr);
    if (!target) return;
    Screen* s = screen;
    screens.SetCompText(s->GetComp("StageObject_id"), "%s", target->id.c_str());
    screens.SetCompText(s->GetComp("StageObject_KeyValues"), "Edit Key Values.. (%d)", target->key_values.GetCount());
    String reference = String::Format("PUID #%u", target->puid);
    if (target->chunk_index >= 0) reference.AppendFormat(" (chunk %d)", static_cast<int>(target->chunk_index));
    screens.SetCompText(s->GetComp("StageObject_reference"), "%s", reference.c_str());
    if (const StageObject* parent = target->GetParent()) {
        screens.SetCompText(s->GetComp("StageObject_parent"), "Parent: #%d", static_cast<int>(parent->puid));
    } else {
        screens.SetCompText(s->GetComp("StageObject_parent"), "%s", "");
    }
    static const char* const kPosition[3] = {"StageObject_position_x", "StageObject_position_y",
                                             "StageObject_position_z"};
    static const char* const kAngle[3] = {"StageObject_angle_x", "StageObject_angle_y", "StageObject_angle_z"};
    for (int i = 0; i < 3; i++) {
        screens.SetCompText(s->GetComp(kPosition[i]), "%.0f", static_cast<double>(target->transform.position[i]));
        screens.SetCompText(s->GetComp(kAngle[i]), "%.1f", target->transform.angles[i] * kDegreesPerRadian);
    }
    screens.SetCompText(s->GetComp("StageObject_scale"), "%.2f", static_cast<double>(target->transform.scale));
    screens.SetCheckboxValue(s->GetComp("StageObject_enabled"), target->HasFlag(SO_FLAG_ENABLED));
    screens.SetCheckboxValue(s->GetComp("StageObject_locked"), target->HasFlag(SO_FLAG_LOCKED));
    UIComp* global = s->GetComp("StageObject_global");
    screens.SetCheckboxValue(global, target->IsGlobal());
    const Stage* stage = Stage::GetActive();
    screens.SetCompEnabled(global, stage && (stage->chunks_x > 1 || stage->chunks_y > 1));
    const String tags = target->tags.ToString();
    screens.SetCompText(s->GetComp("StageObject_tags"), "%s", tags.IsEmpty() ? "(NO TAGS)" : tags.c_str());
    const char* type_name = StageObject::TypeToString(target->type);
    screens.SetCompText(s->GetComp("StageObject_type"), "%s", type_name ? type_name : "");
}

String StageEditorInspector::GetInteractionsSummary(const SOActor* actor) {
    String summary = "Interactions";
    if (!actor || actor->interactions.Count() == 0) return summary + "...";
    summary.AppendFormat("%s", " (");
    for (int i = 0; i < actor->interactions.Count(); i++) {
        const ActorInteraction* interaction = actor->interactions[i];
        if (i > 0) summary.AppendFormat("%s", ",");
        summary.AppendFormat("%s", interaction ? interaction->id.c_str() : "");
    }
    summary.AppendFormat("%s", ")");
    return summary;
}

void StageEditorInspector::ShowActorFields(SOActor* actor) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("ActorProperties"), actor != nullptr);
    if (!actor || !actor->actor_type) return;
    String type = actor->actor_type->GetFileName();
    type.Replace("actors/", "");
    type.Replace(".xml", "");
    screens.SetCompText(screen->GetComp("Actor_type"), "%s", type.c_str());
    screens.SetCompText(screen->GetComp("Actor_Interactions"), "%s", GetInteractionsSummary(actor).c_str());
    // The shader effect of each surface record of the actor's model; no model, no lines. The
    // actor keeps no list of shadow-cast effects of its own, so only the surface effects show.
    String details;
    if (actor->model_renderable.model) {
        const ModelInstance& instance = actor->model_renderable.instance;
        for (int i = 0; i < instance.record_count; i++) {
            const SurfaceShaderEffect* effect = instance.records[i].effect;
            details.AppendFormat("ShaderEffect #%d:\n-%s\n", i, effect ? effect->name.c_str() : "");
        }
    }
    screens.SetCompText(screen->GetComp("Actor_details_text"), "%s", details.c_str());
}

void StageEditorInspector::ShowLightFields(SOLight* light) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("LightProperties"), light != nullptr);
    if (!light) return;
    Screen* s = screen;
    static const char* const kValues[3] = {"Light_colorvalue_r", "Light_colorvalue_g", "Light_colorvalue_b"};
    static const char* const kSliders[3] = {"Light_color_r", "Light_color_g", "Light_color_b"};
    for (int i = 0; i < 3; i++) {
        screens.SetCompText(s->GetComp(kValues[i]), "%.2f", static_cast<double>(light->color[i]));
        screens.SetSliderValue(s->GetComp(kSliders[i]), light->color[i]);
    }
    screens.SetCompText(s->GetComp("Light_bm_projection"), "%s",
                        light->projection_bitmap_name.IsEmpty() ? "(none)" : light->projection_bitmap_name.c_str());
    screens.SetCompText(s->GetComp("Light_radius"), "%d", static_cast<int>(light->radius));
    const char* type_name = SOLight::TypeNameOf(light->light_type);
    screens.SetCompText(s->GetComp("Light_type"), "%s", type_name);
    if (UICompDropDownList* types = s->GetComp<UICompDropDownList>("Light_type_dropdown")) {
        types->RemoveAllLines();
        types->AddLine(type_name, WithSpaces(type_name).c_str());
        types->SelectLineById(type_name);
    }
    screens.SetCheckboxValue(s->GetComp("Light_affects_dynamic_actors"), light->affects_dynamic_actors != 0);
    screens.SetCheckboxValue(s->GetComp("Light_affects_static_actors"), light->affects_static_actors != 0);
    screens.SetCheckboxValue(s->GetComp("Light_affects_ground_grid"), light->affects_ground_grid != 0);
    screens.SetCheckboxValue(s->GetComp("Light_off_in_map_image"), light->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE));
    screens.SetCompText(s->GetComp("Light_intensity"), "%.2f", static_cast<double>(light->intensity));
    screens.SetCompText(s->GetComp("Light_shadow_map_size"), "%d", static_cast<int>(light->shadow_map_size));
    screens.SetCompText(s->GetComp("Light_shadow_intensity"), "%g", static_cast<double>(light->shadow_intensity));
    screens.SetCompText(s->GetComp("Light_shadow_softness"), "%g", static_cast<double>(light->shadow_softness));
    if (UICompDropDownList* methods = s->GetComp<UICompDropDownList>("Light_shadow_method")) {
        methods->RemoveAllLines();
        for (int32_t method : {SHADOW_METHOD_NO_SHADOWS, SHADOW_METHOD_VERTEX_BAKED, SHADOW_METHOD_SHADOW_MAP}) {
            const char* name = SOLight::ShadowMethodToString(method);
            methods->AddLine(name, WithSpaces(name).c_str());
        }
        methods->SelectLineById(SOLight::ShadowMethodToString(light->shadow_method));
    }
    screens.SetCompVisible(s->GetComp("panel_light_shadow_map_parms"),
                           light->shadow_method == SHADOW_METHOD_SHADOW_MAP);
}

void StageEditorInspector::ShowMarkerFields(SOMarker* marker) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("MarkerProperties"), marker != nullptr);
    if (!marker) return;
    Screen* s = screen;
    screens.SetCompText(s->GetComp("Marker_type"), "%s", marker->marker_type.c_str());
    UIComp* radius = s->GetComp("Marker_radius");
    UIComp* size_x = s->GetComp("Marker_size_x");
    UIComp* size_y = s->GetComp("Marker_size_y");
    UIComp* size_z = s->GetComp("Marker_size_z");
    const MarkerCollider& collider = marker->collider;
    if (collider.kind == ColliderModel::TYPE_MESH) {
        // The collider's box is kept as its full size: its extents along each axis.
        screens.SetCompVisible(radius, false);
        UIComp* sizes[3] = {size_x, size_y, size_z};
        for (int i = 0; i < 3; i++) {
            screens.SetCompVisible(sizes[i], true);
            screens.SetCompText(sizes[i], "%d", static_cast<int>(collider.box_size[i]));
        }
    } else if (collider.kind == ColliderModel::TYPE_CYLINDER) {
        screens.SetCompVisible(radius, true);
        screens.SetCompVisible(size_z, true);
        screens.SetCompVisible(size_x, false);
        screens.SetCompVisible(size_y, false);
        screens.SetCompText(radius, "%d", static_cast<int>(collider.radius));
        screens.SetCompText(size_z, "%d", static_cast<int>(collider.height));
    }
    screens.SetCompText(s->GetComp("Marker_collider_type"), "%s", ColliderTypeName(collider.kind));
    screens.SetCompText(s->GetComp("Marker_script"), "%s",
                        marker->script_file.IsEmpty() ? "(none)" : marker->script_file.c_str());
    const char* enter_word = GetCommandWordName(marker->enter_command.command_word);
    const char* leave_word = GetCommandWordName(marker->leave_command.command_word);
    screens.SetCompText(s->GetComp("Marker_command_word_to_send_on_actor_enter"), "%s", enter_word ? enter_word : "");
    screens.SetCompText(s->GetComp("Marker_command_word_to_send_on_actor_leave"), "%s", leave_word ? leave_word : "");
    screens.SetCompText(s->GetComp("Marker_script_to_run_on_actor_enter"), "%s",
                        TruncateTextWithEllipsis(marker->enter_script.c_str(), 32).c_str());
    screens.SetCompText(s->GetComp("Marker_script_to_run_on_actor_leave"), "%s",
                        TruncateTextWithEllipsis(marker->leave_script.c_str(), 32).c_str());
    screens.SetCompText(s->GetComp("Marker_only_trigger_actors_with_tags"), "%s",
                        marker->required_tags.ToString().c_str());
    screens.SetCheckboxValue(s->GetComp("Marker_only_trigger_actors_with_input_controllers"),
                             marker->only_players != 0);
}

void StageEditorInspector::ShowSoundSourceFields(SOSoundSource* source) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("SoundSourceProperties"), source != nullptr);
    if (!source) return;
    Screen* s = screen;
    screens.SetCompText(s->GetComp("SetSoundSourceSoundScape"), "%s",
                        source->sound_scape ? source->sound_scape->name.c_str() : "");
    screens.SetCheckboxValue(s->GetComp("SoundSource_trigger_playing_once_per_level"), source->once_per_level != 0);
    screens.SetCheckboxValue(s->GetComp("SoundSource_trigger_on_game_start"), source->on_game_start != 0);
    screens.SetCheckboxValue(s->GetComp("SoundSource_trigger_on_enter_radius"), source->on_enter_radius != 0);
    screens.SetCheckboxValue(s->GetComp("SoundSource_trigger_end_on_leave_radius"), source->end_on_leave_radius != 0);
}

void StageEditorInspector::ShowParticleEmitterFields(SOParticleEmitter* emitter) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("ParticleEmitterProperties"), emitter != nullptr);
    if (!emitter) return;
    Screen* s = screen;
    screens.SetCompText(s->GetComp("SetParticleEmitterEffect"), "%s",
                        emitter->effect ? emitter->effect->file_name.c_str() : "");
    screens.SetCompText(s->GetComp("ParticleEmitter_emit_interval"), "%.2f",
                        static_cast<double>(emitter->emit_interval));
    screens.SetCompText(s->GetComp("ParticleEmitter_number_of_times_to_emit"), "%d",
                        static_cast<int>(emitter->number_of_times_to_emit));
    screens.SetCompText(s->GetComp("ParticleEmitter_particle_spawn_alpha"), "%.2f",
                        static_cast<double>(emitter->particle_spawn_alpha));
}

void StageEditorInspector::ShowDecalFields(SODecal* decal) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("DecalProperties"), decal != nullptr);
    if (!decal) return;
    Screen* s = screen;
    const DecalType* type = decal->decal_type;
    screens.SetCompText(s->GetComp("Decal_type"), "%s", type ? type->id.c_str() : "");
    static const char* const kSliders[4] = {"Decal_color_r", "Decal_color_g", "Decal_color_b", "Decal_color_a"};
    for (int i = 0; i < 4; i++) screens.SetSliderValue(s->GetComp(kSliders[i]), decal->color[i]);
    screens.SetCheckboxValue(s->GetComp("Decal_wrap_along_surface"), decal->wrap_along_surface != 0);
    if (UICompDropDownList* blend = s->GetComp<UICompDropDownList>("Decal_blend")) {
        blend->RemoveAllLines();
        const Array<String> modes = SplitCommaList(kBlendModeList);
        for (int i = 1; i < modes.Count(); i++) blend->AddLine(modes[i].c_str(), modes[i].c_str());
        // A stored 0 names no offered line and selects the first; above 8 the name lookup
        // reports the mode and gives "NORMAL".
        blend->SelectLineById(DR_BlendModeToString(decal->blend_mode));
    }
    screens.SetCompText(s->GetComp("Decal_text"), "%s", decal->text.c_str());
    if (UICompDropDownList* layers = s->GetComp<UICompDropDownList>("Decal_sort_layer")) {
        layers->RemoveAllLines();
        const Array<String> names = SplitCommaList(kSortLayerList);
        for (int i = 0; i < names.Count(); i++) {
            const String id = String::Format("%d", i);
            layers->AddLine(id.c_str(), names[i].IsEmpty() ? id.c_str() : names[i].c_str());
        }
        layers->SetSelectedIndex(decal->sort_layer);
    }
    const SurfaceShaderEffect* effect = type ? type->material.shader_effect : nullptr;
    screens.SetCompText(s->GetComp("Decal_shader"), "Shader:\n%s", effect ? effect->name.c_str() : "NONE");
}

void StageEditorInspector::ShowCameraFields(SOCamera* camera) {
    if (!screen) return;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(screen->GetComp("CameraProperties"), camera != nullptr);
    if (!camera) return;
    Screen* s = screen;
    screens.SetCompText(s->GetComp("Camera_fov"), "%g", camera->fov * kDegreesPerRadian);
    screens.SetCompText(s->GetComp("Camera_view_height"), "%g", static_cast<double>(camera->ortho_height));
    screens.SetCompText(s->GetComp("Camera_near_z"), "%g", static_cast<double>(camera->near_z));
    screens.SetCompText(s->GetComp("Camera_far_z"), "%g", static_cast<double>(camera->far_z));
    if (UICompDropDownList* projection = s->GetComp<UICompDropDownList>("Camera_projection_type")) {
        projection->RemoveAllLines();
        projection->AddLine("PERSPECTIVE", "PERSPECTIVE");
        projection->AddLine("ORTHOGONAL", "ORTHOGONAL");
        projection->SelectLineById(camera->projection_type == CAMERA_PROJECTION_ORTHOGRAPHIC ? "ORTHOGONAL"
                                                                                             : "PERSPECTIVE");
    }
}

// ---- The stage-wide fields. ----

void ScreenStageEditor::ShowStageCameraFields() {
    // The pointers are the main thread's: a set-up on the loading thread leaves the fields to
    // the editor's update, which fills them every frame.
    if (dr && dr->threading && dr->threading->DR_Threading_IsMainThread && !dr->threading->DR_Threading_IsMainThread()) {
        return;
    }
    SOCamera* camera = StageCamera(Stage::GetActive());
    if (!camera) return;
    static const char* const kPosition[3] = {"StageCamera_position_x", "StageCamera_position_y",
                                             "StageCamera_position_z"};
    static const char* const kRotation[3] = {"StageCamera_rotation_x", "StageCamera_rotation_y",
                                             "StageCamera_rotation_z"};
    const vec3_t position = camera->GetPosition();
    const vec3_t angles = camera->GetRotationEuler();
    const float positions[3] = {position.x, position.y, position.z};
    const float rotations[3] = {angles.x, angles.y, angles.z};
    for (int i = 0; i < 3; i++) {
        SetFieldUnlessHeld(this, kPosition[i], "%.0f", positions[i]);
        SetFieldUnlessHeld(this, kRotation[i], "%.1f", rotations[i] * kDegreesPerRadian);
    }
}

vec3_t ScreenStageEditor::ReadStageCameraAngles() const {
    const SOCamera* camera = StageCamera(Stage::GetActive());
    const vec3_t current = camera ? camera->GetRotationEuler() : vec3_t{0.0f, 0.0f, 0.0f};
    const float radians_per_degree = static_cast<float>(1.0 / kDegreesPerRadian);
    const float fallback = 1.0f / radians_per_degree;
    return vec3_t{ReadNumberField(this, "StageCamera_rotation_x", current.x * fallback) * radians_per_degree,
                  ReadNumberField(this, "StageCamera_rotation_y", current.y * fallback) * radians_per_degree,
                  ReadNumberField(this, "StageCamera_rotation_z", current.z * fallback) * radians_per_degree};
}

void ScreenStageEditor::ShowAmbientAndFog() {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    ScreenManager& screens = Screens();
    static const char* const kSliders[3] = {"Ambient_r", "Ambient_g", "Ambient_b"};
    static const char* const kValues[3] = {"AmbientColorValue_r", "AmbientColorValue_g", "AmbientColorValue_b"};
    for (int i = 0; i < 3; i++) {
        screens.SetSliderValue(GetComp(kSliders[i]), stage->ambient_light[i]);
        screens.SetCompText(GetComp(kValues[i]), "%.2f", static_cast<double>(stage->ambient_light[i]));
    }
    UIComp* fog_button = GetComp("StageFogParameters");
    const StageFog& fog = stage->fog;
    if (!fog.enabled) {
        screens.SetCompText(fog_button, "%s", "(fog disabled)");
        return;
    }
    // The colour twice: the first copy is the markup that draws the second in the fog colour.
    unsigned channels[4];
    for (int i = 0; i < 4; i++) {
        const float value = fog.color[i] * 255.0f;
        channels[i] = value <= 0.0f ? 0u : value >= 255.0f ? 255u : static_cast<unsigned>(value);
    }
    const String hex = String::Format("%.2x%.2x%.2x%.2x", channels[0], channels[1], channels[2], channels[3]);
    screens.SetCompText(fog_button, "%.0f .. %.0f |#%s|(#%s)", static_cast<double>(fog.range_start),
                        static_cast<double>(fog.range_end), hex.c_str(), hex.c_str());
}

void ScreenStageEditor::ShowGroundTileShaderEffect() {
    EditorGroundTilePalette* palette = EditorGroundTilePalette::Find(palettes);
    const GroundTileType* type = palette ? palette->GetSelectedType() : nullptr;
    FrameworkServices& framework = FrameworkServices::Instance();
    const ShaderEffect* effect = nullptr;
    if (type && framework.initialised) {
        // A copy, prepared as the ground's materials are (the game adds its detail texture).
        ModelSurfaceMaterial material = type->material;
        if (CobaltfernDelegate* delegate = framework.GetActiveDelegate()) delegate->PrepareGroundMaterial(&material);
        effect = ShaderEffectRegistry::Instance().FindSurfaceMaterialEffect(
            &material, false, framework.GetSettingBoolean(SETTING_draw_shadows_dynamic));
    }
    Screens().SetCompText(GetComp("Ground_TileShaderEffect"), "%s", effect ? effect->name.c_str() : "");
}
