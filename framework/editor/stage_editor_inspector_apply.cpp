// The inspector's appliers: each reads the fields of one panel from the editor's screen and
// writes them into the inspected object. Texts convert as numbers (a non-number is 0) and are
// clamped where the object has limits. A component the UI file leaves out leaves its field of
// the object as it is, so a UI may show any subset of the fields without wiping the others on
// every apply.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/models/model_material.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_inspector.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/forms/stage_xml_writer.h"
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

namespace {

const float kDegreesToRadians = 3.14159265358979f / 180.0f;
const float kMinimumScale = 0.01f;
const float kMaximumScale = 100000.0f;
const float kMinimumFov = 0.08726646f;  // 5 degrees
const float kMaximumFov = 2.9670596f;   // 170 degrees
const float kMinimumNearZ = 0.1f;
const float kMinimumFarZ = 1.0f;
const float kMaximumFarZ = 1000000.0f;

ScreenManager& Screens() { return ScreenManager::Instance(); }

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// The components of the inspector's screen by name; null where the UI has none.
class Fields {
public:
    explicit Fields(Screen* screen) : screen_(screen) {}

    UIComp* Comp(const char* name) const { return screen_ ? screen_->GetComp(name) : nullptr; }
    bool Has(const char* name) const { return Comp(name) != nullptr; }

    // The text, or null for a missing component.
    bool Text(const char* name, String* text) const {
        UIComp* comp = Comp(name);
        if (!comp) return false;
        *text = Screens().GetCompText(comp, "");
        return true;
    }
    // The text as a number; the field keeps its value for a missing component.
    void Number(const char* name, float* field) const {
        String text;
        if (Text(name, &text)) *field = static_cast<float>(atof(text.c_str()));
    }
    void Integer(const char* name, int32_t* field) const {
        String text;
        if (Text(name, &text)) *field = atoi(text.c_str());
    }
    void Slider(const char* name, float* field) const {
        if (UIComp* comp = Comp(name)) *field = Screens().GetSliderValue(comp);
    }
    template <typename Flag>
    void Checkbox(const char* name, Flag* field) const {
        if (UIComp* comp = Comp(name)) *field = Screens().GetCheckboxValue(comp, false) ? 1 : 0;
    }
    void ObjectFlag(const char* name, StageObject* object, uint32_t flag) const {
        if (UIComp* comp = Comp(name)) object->SetFlag(flag, Screens().GetCheckboxValue(comp, false));
    }
    // The selected line of a drop-down list; null without a list or a selected line.
    UICompDropDownList::Line* SelectedLine(const char* name) const {
        UIComp* comp = Comp(name);
        if (!comp || comp->type != UICOMP_DROPDOWNLIST) return nullptr;
        return static_cast<UICompDropDownList*>(comp)->GetSelectedLine();
    }
    int SelectedIndex(const char* name) const {
        UIComp* comp = Comp(name);
        if (!comp || comp->type != UICOMP_DROPDOWNLIST) return -1;
        UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
        return list->GetSelectedLine() ? list->GetSelectedIndex() : -1;
    }

private:
    Screen* screen_;
};

// Blank: only spaces, tabs, carriage returns and line feeds (or nothing).
bool IsBlank(const char* text) {
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    }
    return true;
}

// The largest power of two not above the size; 0 for 0 and below.
int32_t PowerOfTwoAtMost(int32_t size) {
    if (size <= 0) return 0;
    int32_t power = 1;
    while (power <= size / 2) power *= 2;
    return power;
}

bool SameTransform(const StageObjectTransform& a, const StageObjectTransform& b) { return a.IsEqual(b); }

// The object as the stage file keeps it (its XML node); empty when it cannot be written.
std::string SavedForm(Stage* stage, StageObject* object) {
    Array<StageObject*> objects;
    objects.Add(object);
    dr_buffer_t* buffer = StageXmlWriter(stage).BuildObjectsXml(objects);
    std::string text;
    if (buffer && buffer->data) text.assign(reinterpret_cast<const char*>(buffer->data), buffer->length);
    DR_ReleaseBuffer(buffer);
    return text;
}

}  // namespace

void ScreenStageEditor::ApplyInspectorEdits() {
    StageObject* object = inspector.GetObject();
    if (!object || object->serial == 0) return;
    if (!inspector.screen) inspector.screen = this;
    const int32_t type = object->type;
    // A kind's own fields (a light's colour, a marker's type...) are not among the common fields
    // that mark the chunk; any edit that changes what the stage file keeps marks it, so the save
    // of a multichunk stage writes the chunk.
    Stage* stage = object->stage ? object->stage : Stage::GetActive();
    const std::string saved_before = stage ? SavedForm(stage, object) : std::string();
    inspector.ApplyLightFields(type == SO_TYPE_LIGHT ? static_cast<SOLight*>(object) : nullptr);
    inspector.ApplyDecalFields(type == SO_TYPE_DECAL ? static_cast<SODecal*>(object) : nullptr);
    inspector.ApplySoundSourceFields(type == SO_TYPE_SOUND_SOURCE ? static_cast<SOSoundSource*>(object) : nullptr);
    inspector.ApplyMarkerFields(type == SO_TYPE_MARKER ? static_cast<SOMarker*>(object) : nullptr);
    inspector.ApplyParticleEmitterFields(type == SO_TYPE_PARTICLE_EMITTER ? static_cast<SOParticleEmitter*>(object)
                                                                          : nullptr);
    inspector.ApplyCameraFields(type == SO_TYPE_CAMERA ? static_cast<SOCamera*>(object) : nullptr);
    inspector.ApplyCommonFields(object);
    if (stage && object->serial != 0 && SavedForm(stage, object) != saved_before) {
        stage->MarkStageObjectChunkModified(object);
    }
    inspector.Refresh();
    FrameworkServices& framework = FrameworkServices::Instance();
    if (framework.GetSettingBoolean(SETTING_validate_stage_objects)) {
        if (CobaltfernDelegate* delegate = framework.GetActiveDelegate()) delegate->ValidateStageObject(object);
    }
}

void StageEditorInspector::ApplyCommonFields(StageObject* target) {
    if (!target) return;
    Stage* stage = target->stage ? target->stage : Stage::GetActive();
    const Fields fields(screen);

    // 1. The id; an empty text clears it.
    bool id_changed = false;
    String id_text;
    if (fields.Text("StageObject_id", &id_text)) {
        const String before = target->id;
        target->SetId(id_text.c_str());
        id_changed = before.Length() != target->id.Length() || strcmp(before.c_str(), target->id.c_str()) != 0;
    }

    // 2. The angles (degrees in the fields) and the scale on a copy of the transform.
    StageObjectTransform changed = target->transform;
    float degrees[3] = {target->transform.angles[0] / kDegreesToRadians,
                        target->transform.angles[1] / kDegreesToRadians,
                        target->transform.angles[2] / kDegreesToRadians};
    const char* const kAngleFields[3] = {"StageObject_angle_x", "StageObject_angle_y", "StageObject_angle_z"};
    for (int i = 0; i < 3; i++) {
        if (fields.Has(kAngleFields[i])) {
            fields.Number(kAngleFields[i], &degrees[i]);
            changed.angles[i] = degrees[i] * kDegreesToRadians;
        }
    }
    changed.SetAngle(changed.angles[2]);
    if (fields.Has("StageObject_scale")) {
        float scale = changed.scale;
        fields.Number("StageObject_scale", &scale);
        changed.scale = Clamp(scale, kMinimumScale, kMaximumScale);
    }
    const bool transform_changed = !SameTransform(changed, target->transform);

    // 3. Through the stage, so the chunk, spatial entry and bounds follow.
    if (stage) {
        stage->SetStageObjectTransform(target, target->transform.GetPosition(), changed.GetAngle(), changed.scale);
    }
    target->transform.angles[0] = changed.angles[0];
    target->transform.angles[1] = changed.angles[1];
    target->transform.angles[2] = changed.angles[2];

    // 4.
    const uint32_t flags_before = target->flags;
    fields.ObjectFlag("StageObject_enabled", target, SO_FLAG_ENABLED);
    fields.ObjectFlag("StageObject_locked", target, SO_FLAG_LOCKED);
    const uint32_t kEditedFlags = SO_FLAG_ENABLED | SO_FLAG_LOCKED;
    const bool flags_changed = (flags_before & kEditedFlags) != (target->flags & kEditedFlags);

    // 5. The global flag only matters where there are chunks to belong to.
    UIComp* global = fields.Comp("StageObject_global");
    if (stage && global && (stage->chunks_x > 1 || stage->chunks_y > 1)) {
        FrameworkServices& framework = FrameworkServices::Instance();
        const int puid = static_cast<int>(target->puid);
        if (target->GetParent()) {
            framework.PrintWarning("Can't change global setting for object #%d as it has parent.", puid);
        } else if (Screens().GetCheckboxValue(global, false)) {
            target->SetGlobal(true, true);
        } else {
            const vec3_t at = target->transform.GetPosition();
            StageChunk* chunk = stage->GetChunkAtPosition(at.x, at.y);
            if (chunk && chunk->IsLoaded()) {
                target->SetGlobal(false, true);
            } else {
                framework.PrintWarning(
                    "Can't change global setting for object #%d because the chunk is not loaded yet.", puid);
            }
        }
    }

    // 6.
    if (stage && (flags_changed || id_changed || transform_changed)) stage->MarkStageObjectChunkModified(target);

    // 7. The position last; the stage marks and re-homes as for any move.
    vec3_t position = target->transform.GetPosition();
    fields.Number("StageObject_position_x", &position.x);
    fields.Number("StageObject_position_y", &position.y);
    fields.Number("StageObject_position_z", &position.z);
    if (stage) stage->SetStageObjectPosition(target, position);
}

void StageEditorInspector::ApplyLightFields(SOLight* light) {
    if (!light) return;
    // The common fields first, so that the radius is taken with the new scale.
    ApplyCommonFields(light);
    const Fields fields(screen);
    float color[3] = {light->color[0], light->color[1], light->color[2]};
    fields.Slider("Light_color_r", &color[0]);
    fields.Slider("Light_color_g", &color[1]);
    fields.Slider("Light_color_b", &color[2]);
    light->SetColor(color[0], color[1], color[2]);

    float radius = light->radius;
    fields.Number("Light_radius", &radius);
    if (radius != light->radius) light->SetRadius(radius);

    fields.Checkbox("Light_affects_dynamic_actors", &light->affects_dynamic_actors);
    fields.Checkbox("Light_affects_static_actors", &light->affects_static_actors);
    fields.Checkbox("Light_affects_ground_grid", &light->affects_ground_grid);
    fields.ObjectFlag("Light_off_in_map_image", light, SO_FLAG_OFF_IN_MAP_IMAGE);

    float intensity = light->intensity;
    fields.Number("Light_intensity", &intensity);
    light->SetIntensity(intensity);

    if (fields.Has("Light_shadow_map_size")) {
        int32_t size = light->shadow_map_size;
        fields.Integer("Light_shadow_map_size", &size);
        light->shadow_map_size = PowerOfTwoAtMost(size);
    }
    fields.Number("Light_shadow_intensity", &light->shadow_intensity);
    fields.Number("Light_shadow_softness", &light->shadow_softness);
    if (UICompDropDownList::Line* line = fields.SelectedLine("Light_shadow_method")) {
        const char* id = line->id.c_str();
        light->shadow_method = strcmp(id, "VERTEX_BAKED") == 0 ? SHADOW_METHOD_VERTEX_BAKED
                               : strcmp(id, "SHADOW_MAP") == 0 ? SHADOW_METHOD_SHADOW_MAP
                                                               : SHADOW_METHOD_NO_SHADOWS;
    }

    const char* const kValueTexts[3] = {"Light_colorvalue_r", "Light_colorvalue_g", "Light_colorvalue_b"};
    for (int i = 0; i < 3; i++) {
        if (UIComp* text = fields.Comp(kValueTexts[i])) {
            Screens().SetCompText(text, "%.2f", static_cast<double>(light->color[i]));
        }
    }
}

void StageEditorInspector::ApplyDecalFields(SODecal* decal) {
    if (!decal) return;
    const Fields fields(screen);
    fields.Slider("Decal_color_r", &decal->color[0]);
    fields.Slider("Decal_color_g", &decal->color[1]);
    fields.Slider("Decal_color_b", &decal->color[2]);
    fields.Slider("Decal_color_a", &decal->color[3]);
    fields.Checkbox("Decal_wrap_along_surface", &decal->wrap_along_surface);
    if (UICompDropDownList::Line* line = fields.SelectedLine("Decal_blend")) {
        decal->blend_mode = DR_BlendModeFromString(line->id.c_str());
    }
    const int layer = fields.SelectedIndex("Decal_sort_layer");
    if (layer >= 0) decal->sort_layer = layer;
    String text;
    if (fields.Text("Decal_text", &text)) decal->SetText(text.c_str());
    // Re-projected onto the ground with the new values; the stage's unsaved decals go.
    decal->UpdateTransform();
    Stage* stage = decal->stage ? decal->stage : Stage::GetActive();
    if (stage) stage->RequestDecalSweep();
}

void StageEditorInspector::ApplySoundSourceFields(SOSoundSource* source) {
    if (!source) return;
    const Fields fields(screen);
    fields.Checkbox("SoundSource_trigger_playing_once_per_level", &source->once_per_level);
    fields.Checkbox("SoundSource_trigger_on_game_start", &source->on_game_start);
    fields.Checkbox("SoundSource_trigger_on_enter_radius", &source->on_enter_radius);
    fields.Checkbox("SoundSource_trigger_end_on_leave_radius", &source->end_on_leave_radius);
}

void StageEditorInspector::ApplyMarkerFields(SOMarker* marker) {
    if (!marker) return;
    const Fields fields(screen);
    // 1. A blank type is no type.
    String type_text;
    if (fields.Text("Marker_type", &type_text)) {
        marker->marker_type.Assign(IsBlank(type_text.c_str()) ? "" : type_text.c_str());
    }

    // 2. The sizes, none below 0; a missing field keeps the collider's own size.
    MarkerCollider& collider = marker->collider;
    const bool box = collider.kind == MarkerCollider::kBox;
    float size[3] = {collider.box_size[0], collider.box_size[1], box ? collider.box_size[2] : collider.height};
    float radius = collider.radius;
    fields.Number("Marker_size_x", &size[0]);
    fields.Number("Marker_size_y", &size[1]);
    fields.Number("Marker_size_z", &size[2]);
    fields.Number("Marker_radius", &radius);
    for (float& value : size) value = std::fmax(value, 0.0f);
    radius = std::fmax(radius, 0.0f);

    // 3. The collider is centred on the marker (it keeps no centre of its own); other kinds
    // are left alone.
    if (box) {
        for (int i = 0; i < 3; i++) collider.box_size[i] = size[i];
    } else if (collider.kind == MarkerCollider::kCylinder) {
        collider.radius = radius;
        collider.height = size[2];
    }
    marker->OnTransformChanged();

    // 4. and 5.
    String tags_text;
    if (fields.Text("Marker_only_trigger_actors_with_tags", &tags_text)) {
        marker->required_tags.Clear();
        marker->required_tags.AddTags(tags_text.c_str());
    }
    fields.Checkbox("Marker_only_trigger_actors_with_input_controllers", &marker->only_players);
}

void StageEditorInspector::ApplyParticleEmitterFields(SOParticleEmitter* emitter) {
    if (!emitter) return;
    const Fields fields(screen);
    if (fields.Has("ParticleEmitter_emit_interval")) {
        float interval = emitter->emit_interval;
        fields.Number("ParticleEmitter_emit_interval", &interval);
        emitter->SetEmitInterval(interval);
    }
    fields.Integer("ParticleEmitter_number_of_times_to_emit", &emitter->number_of_times_to_emit);
    fields.Number("ParticleEmitter_particle_spawn_alpha", &emitter->particle_spawn_alpha);
}

void StageEditorInspector::ApplyCameraFields(SOCamera* camera) {
    if (!camera) return;
    const Fields fields(screen);
    if (fields.Has("Camera_fov")) {
        float degrees = camera->fov / kDegreesToRadians;
        fields.Number("Camera_fov", &degrees);
        camera->fov = Clamp(degrees * kDegreesToRadians, kMinimumFov, kMaximumFov);
    }
    fields.Number("Camera_view_height", &camera->ortho_height);
    fields.Number("Camera_near_z", &camera->near_z);
    camera->near_z = std::fmax(camera->near_z, kMinimumNearZ);
    fields.Number("Camera_far_z", &camera->far_z);
    camera->far_z = Clamp(camera->far_z, kMinimumFarZ, kMaximumFarZ);
    if (UICompDropDownList::Line* line = fields.SelectedLine("Camera_projection_type")) {
        camera->projection_type = strcmp(line->id.c_str(), "ORTHOGONAL") == 0 ? CAMERA_PROJECTION_ORTHOGRAPHIC
                                                                              : CAMERA_PROJECTION_PERSPECTIVE;
    }
    // A camera is never scaled.
    Stage* stage = camera->stage ? camera->stage : Stage::GetActive();
    if (stage) {
        stage->SetStageObjectScale(camera, 1.0f);
    } else {
        camera->transform.scale = 1.0f;
    }
    camera->UpdateProjection(0.0f);
}
