// The actor-type file writer: builds the database of a type with the omission rules of each
// array, animations compared against their templates, and saves or compares it with the file.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/buffer.h"
#include "engine/core/file_text.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/actors/actor_renderer.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/factories.h"
#include "framework/services/framework_services.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/objects/stage_object_renderable.h"

namespace {

const float kRadiansToDegrees = 180.0f / 3.14159265358979f;
const float kEpsilon = 0.000001f;

bool Differs(float a, float b) { return fabsf(a - b) >= kEpsilon; }

void SetValue(DMArray* array, const char* node, const char* value) { array->SetNodeValue(node, "value", value); }

void SetFloat(DMArray* array, const char* node, float value) { array->SetNodeValueFormat(node, "value", "%g", value); }

const char* Bool(bool value) { return value ? "true" : "false"; }

const char* ModelName(const Model* model) { return model ? model->name.c_str() : nullptr; }

// The file name of a skeleton animation; empty for none.
const char* ClipName(const SkeletonAnimation* clip) { return clip ? clip->file_name.c_str() : ""; }

void WriteEvent(DMNode* node, const ActorAnimationEvent* event, int n) {
    auto key = [n](const char* suffix) { return String::Format("event_%d_%s", n, suffix); };
    node->SetValueFormat(key("trigger_time").c_str(), "%g", event->trigger_time);
    if (!event->id.IsEmpty()) node->SetValue(key("id").c_str(), event->id.c_str());
    if (!event->trigger_if_fading_out) node->SetValue(key("trigger_if_animation_is_fading_out").c_str(), "false");
    if (!event->trigger_if_blend_factor_is_zero) {
        node->SetValue(key("trigger_if_animation_blend_factor_is_zero").c_str(), "false");
    }
    if (!event->trigger_if_dead) node->SetValue(key("trigger_if_actor_is_dead").c_str(), "false");
    if (!event->bone_id.IsEmpty()) node->SetValue(key("bone_id").c_str(), event->bone_id.c_str());
    if (event->ignore_bone_orientation) node->SetValue(key("ignore_bone_orientation").c_str(), "true");
    if (event->spawn_effect_to_local_particle_system) {
        node->SetValue(key("spawn_effect_to_local_particle_system").c_str(), "true");
    }
    if (event->effect) node->SetValue(key("effect").c_str(), ParticleEffects().GetEffectName(event->effect));
    if (!event->sound_event_text.IsEmpty()) node->SetValue(key("sound_event").c_str(), event->sound_event_text.c_str());
    if (event->spawn_effect_angle_z != 0.0f) {
        node->SetValueFormat(key("spawn_effect_angle_z").c_str(), "%.2f", event->spawn_effect_angle_z * kRadiansToDegrees);
    }
    if (event->spawn_effect_scale != 1.0f) node->SetValueFormat(key("spawn_effect_scale").c_str(), "%.3g", event->spawn_effect_scale);
    const char* offsets[3] = {"spawn_effect_offset_x", "spawn_effect_offset_y", "spawn_effect_offset_z"};
    for (int k = 0; k < 3; k++) {
        if (event->spawn_effect_offset[k] != 0.0f) node->SetValueFormat(key(offsets[k]).c_str(), "%.2f", event->spawn_effect_offset[k]);
    }
    if (event->command.command_word != 0) {
        const char* word = GetCommandWordName(event->command.command_word);
        if (word) node->SetValue(key("command_word").c_str(), word);
        const KeyValueStore* values = event->command.parameters;
        if (values && values->CountPersistent() > 0) {
            node->SetValue(key("command_word_key_values").c_str(), values->ToCompactString().c_str());
        }
    }
}

void WriteAnimation(DMNode* node, const ActorAnimation* a, const ActorAnimation* ref) {
    if (!a->script.IsEmpty()) node->SetValue("script", EncodeAnimationScript(a->script.c_str()).c_str());
    if (!a->bone_group_id.IsEmpty()) node->SetValue("bone_group_id", a->bone_group_id.c_str());
    if (a->key_values.CountPersistent() > 0) node->SetValue("key_values", a->key_values.ToCompactString().c_str());
    if (strcmp(a->category.c_str(), ref->category.c_str()) != 0) node->SetValue("category", a->category.c_str());
    if (a->model != ref->model) node->SetValue("model", ModelName(a->model) ? ModelName(a->model) : "");
    if (strcmp(ClipName(a->skeleton_animation), ClipName(ref->skeleton_animation)) != 0) {
        node->SetValue("skeleton_animation", ClipName(a->skeleton_animation));
    }
    if (a->wrap_mode != ref->wrap_mode) node->SetValue("wrap_mode", a->wrap_mode == ACTOR_ANIMATION_LOOP ? "LOOP" : "PLAY_ONCE");
    if (!a->tags.Equals(ref->tags)) {
        String tag_text = a->tags.ToString();
        node->SetValue("tags", tag_text.c_str() ? tag_text.c_str() : "");
    }
    struct Flag {
        const char* key;
        bool value, reference;
    };
    const Flag flags[] = {
        {"switch_model_on_animation_start", a->switch_model_on_animation_start, ref->switch_model_on_animation_start},
        {"delete_all_decals_on_model_switch", a->delete_all_decals_on_model_switch, ref->delete_all_decals_on_model_switch},
        {"keep_on_stack_top", a->keep_on_stack_top, ref->keep_on_stack_top},
        {"play_on_create", a->play_on_create, ref->play_on_create},
        {"pause_at_end", a->pause_at_end, ref->pause_at_end},
        {"start_playing_at_random_time_key", a->start_playing_at_random_time_key, ref->start_playing_at_random_time_key},
        {"force_update_visual_bounds", a->force_update_visual_bounds, ref->force_update_visual_bounds},
        {"force_awake_during_animation", a->force_awake_during_animation, ref->force_awake_during_animation},
    };
    for (const Flag& flag : flags) {
        if (flag.value != flag.reference) node->SetValue(flag.key, Bool(flag.value));
    }
    if (a->play_on_create_delay != ref->play_on_create_delay) node->SetValueFormat("play_on_create_delay", "%g", a->play_on_create_delay);
    if (a->controller != ref->controller) {
        node->SetValue("animation_controller", a->controller ? a->controller->name.c_str() : "");
    }
    if (a->sound_scape != ref->sound_scape) node->SetValue("sound_scape", a->sound_scape ? a->sound_scape->name.c_str() : "");
    if (strcmp(a->bitmap_sequence_a_name.c_str(), ref->bitmap_sequence_a_name.c_str()) != 0) {
        node->SetValue("bm_sequence_a", a->bitmap_sequence_a_name.c_str());
    }
    if (strcmp(a->bitmap_sequence_b_name.c_str(), ref->bitmap_sequence_b_name.c_str()) != 0) {
        node->SetValue("bm_sequence_b", a->bitmap_sequence_b_name.c_str());
    }
    if (a->forced_length != ref->forced_length) node->SetValueFormat("forced_animation_length_in_seconds", "%.2f", a->forced_length);
    if (Differs(a->playback_speed, ref->playback_speed)) node->SetValueFormat("playback_speed", "%g", a->playback_speed);
    if (Differs(a->fade_in_duration, ref->fade_in_duration)) node->SetValueFormat("fade_in_duration", "%g", a->fade_in_duration);
    if (Differs(a->fade_out_duration, ref->fade_out_duration)) node->SetValueFormat("fade_out_duration", "%g", a->fade_out_duration);
    for (int n = 0; n < a->events.Count(); n++) WriteEvent(node, a->events[n], n);
}

void WriteAnimations(const ActorType* type, DMDatabase* database) {
    DMArray* array = database->AddArray("ANIMATIONS");
    array->SetAttribute("templates", type->animation_templates.c_str());
    // The templates' definitions, as a reader would see them, are the references.
    Array<ActorAnimation*> templates;
    std::string list = type->animation_templates.c_str();
    for (size_t start = 0; !list.empty();) {
        size_t comma = list.find(',', start);
        std::string one = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!one.empty() && one.size() <= 1022) {
            ActorType::ReadAnimations(const_cast<ActorType*>(type), &templates,
                                      DataManager::GetProgramInstance().GetArray(one.c_str(), "ANIMATIONS"), false);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    ActorAnimation fresh;
    for (int i = 0; i < type->animations.Count(); i++) {
        const ActorAnimation* animation = type->animations[i];
        const ActorAnimation* reference = &fresh;
        for (int k = 0; k < templates.Count(); k++) {
            if (strcmp(templates[k]->id.c_str(), animation->id.c_str()) == 0) reference = templates[k];
        }
        if (animation->controller) animation->controller->ValidateAnimation(animation);
        DMNode* node = array->GetOrAddNode(animation->id.c_str());
        WriteAnimation(node, animation, reference);
        // A node that says nothing beyond its id repeats its template: left out.
        if (reference != &fresh && node->GetValueCount() == 1 && node->GetKeyAt(0) && strcmp(node->GetKeyAt(0), "id") == 0) {
            array->RemoveNode(animation->id.c_str());
        }
    }
    ActorAnimationList::DeleteAll(&templates);
}

void WriteRendererParameters(const ActorType* type, DMArray* array) {
    SetValue(array, "renderer", type->renderer ? type->renderer->id.c_str() : "Null");
    if (!type->shadow_bitmap_name.IsEmpty() && strcmp(type->shadow_bitmap_name.c_str(), "!NONE") != 0) {
        SetValue(array, "bm_shadow", type->shadow_bitmap_name.c_str());
    }
    if (Differs(type->shadow_angle, 0.0f)) SetFloat(array, "shadow_angle", type->shadow_angle * kRadiansToDegrees);
    if (Differs(type->shadow_scale, 1.0f)) SetFloat(array, "shadow_scale", type->shadow_scale);
    if (Differs(type->shadow_offset_x, 0.0f)) SetFloat(array, "shadow_offset_x", type->shadow_offset_x);
    if (Differs(type->shadow_offset_y, 0.0f)) SetFloat(array, "shadow_offset_y", type->shadow_offset_y);
    if (type->shadow_alpha < 1.0f - kEpsilon) SetFloat(array, "shadow_alpha", type->shadow_alpha);
    if (type->shadow_drawn_for_each_bone) SetValue(array, "shadow_drawn_for_each_bone", "true");
    if (type->shadow_method != ACTOR_SHADOW_COOKIE) {
        SetValue(array, "shadow_method", type->shadow_method == ACTOR_SHADOW_WRAP_ON_SURFACE ? "WRAP_ON_SURFACE" : "NONE");
    }
    if (!type->shadow_bone_id.IsEmpty()) SetValue(array, "shadow_bone_id", type->shadow_bone_id.c_str());
    if (Differs(type->visual_bounds_size_multiplier, 1.0f)) {
        SetFloat(array, "visual_bounds_size_multiplier", type->visual_bounds_size_multiplier);
    }
    if (type->render_scale != 1.0f) SetFloat(array, "render_scale", type->render_scale);
    if (type->render_offset[0] != 0.0f || type->render_offset[1] != 0.0f || type->render_offset[2] != 0.0f) {
        SetFloat(array, "render_offset_x", type->render_offset[0]);
        SetFloat(array, "render_offset_y", type->render_offset[1]);
        SetFloat(array, "render_offset_z", type->render_offset[2]);
    }
    if (type->blend_mode != 1) {
        const char* name = DR_BlendModeToString(type->blend_mode);
        if (!name || type->blend_mode > 8 || type->blend_mode < 0) {
            if (dr->DR_Log) dr->DR_Log(1, "DR_BlendModeToString: unknown blend mode %d", type->blend_mode);
            name = "NORMAL";
        }
        SetValue(array, "blend_mode", name);
    }
    if (!type->cast_shadows) SetValue(array, "cast_shadows", "false");
    if (!type->receive_shadows) SetValue(array, "receive_shadows", "false");
    if (type->has_reflection) SetValue(array, "has_reflection", "true");
    if (type->allow_instancing) SetValue(array, "allow_instancing", "true");
    if (!type->allow_static_caching) SetValue(array, "allow_static_caching", "false");
    if (type->model) SetValue(array, "model", type->model->name.c_str());
    if (!type->initial_bitmap_a_name.IsEmpty()) SetValue(array, "initial_bitmap_a", type->initial_bitmap_a_name.c_str());
    if (!type->initial_bitmap_b_name.IsEmpty()) SetValue(array, "initial_bitmap_b", type->initial_bitmap_b_name.c_str());
    if (!type->ground_decal_type_name.IsEmpty()) SetValue(array, "ground_decal_type", type->ground_decal_type_name.c_str());
    if (Differs(type->ground_decal_angle, 0.0f)) SetFloat(array, "ground_decal_angle", type->ground_decal_angle * kRadiansToDegrees);
    if (Differs(type->ground_decal_scale, 1.0f)) SetFloat(array, "ground_decal_scale", type->ground_decal_scale);
    if (Differs(type->ground_decal_offset_x, 0.0f)) SetFloat(array, "ground_decal_offset_x", type->ground_decal_offset_x);
    if (Differs(type->ground_decal_offset_y, 0.0f)) SetFloat(array, "ground_decal_offset_y", type->ground_decal_offset_y);
    if (Differs(type->ground_decal_alpha, 1.0f)) SetFloat(array, "ground_decal_alpha", type->ground_decal_alpha);
    if (!type->trail_bitmap_name.IsEmpty()) SetValue(array, "bm_trail", type->trail_bitmap_name.c_str());
}

void WriteProps(const ActorType* type, DMArray* array) {
    const char* axes[3] = {"x", "y", "z"};
    for (int i = 0; i < type->props.Count(); i++) {
        const ActorTypeProp* prop = type->props[i];
        DMNode* node = array->AppendNode();
        node->SetValue("id", prop->id.c_str());
        if (!prop->enabled) node->SetValue("enabled", "0");
        if (!prop->mount_bone_id.IsEmpty()) node->SetValue("mount_bone_id", prop->mount_bone_id.c_str());
        if (!prop->handle_bone_id.IsEmpty()) node->SetValue("handle_bone_id", prop->handle_bone_id.c_str());
        if (prop->actor_type) node->SetValue("actor_type", prop->actor_type->GetFileName());
        if (prop->mount_scale != 1.0f) node->SetValueFormat("mount_scale", "%g", prop->mount_scale);
        const float* o = prop->mount_offset;
        const float* r = prop->mount_rotation;
        for (int k = 0; k < 3 && (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f); k++) {
            node->SetValueFormat(String::Format("mount_offset_%s", axes[k]).c_str(), "%g", o[k]);
        }
        for (int k = 0; k < 3 && (r[0] != 0.0f || r[1] != 0.0f || r[2] != 0.0f); k++) {
            node->SetValueFormat(String::Format("mount_rotation_angles_%s", axes[k]).c_str(), "%g", r[k]);
        }
    }
}

}  // namespace

DMDatabase* ActorType::BuildDatabase() {
    DataManager& data = DataManager::GetProgramInstance();
    data.UnloadDatabaseByName(file_name.c_str());
    DMDatabase* database = data.CreateDatabase(file_name.c_str());
    if (!database) return nullptr;

    DMArray* info = database->AddArray("INFO");
    SetValue(info, "version", "1");
    if (!display_name.IsEmpty() && strcmp(display_name.c_str(), GetDefaultDisplayName().c_str()) != 0) {
        SetValue(info, "name", display_name.c_str());
    }
    if (name_is_localized) info->SetNodeValue("name", "localize", "true");
    String tag_text = tags.ToString();
    if (tag_text.c_str() && *tag_text.c_str()) SetValue(info, "tags", tag_text.c_str());

    attributes.WriteToArray(database->AddArray("ATTRIBUTES"));

    if (copy_key_values_to_actor_on_allocate || custom_key_values.CountPersistent() > 0) {
        DMArray* custom = database->AddArray("CUSTOM_KEY_VALUES");
        if (copy_key_values_to_actor_on_allocate) custom->SetAttribute("copy_key_values_to_actor_on_allocate", "true");
        custom_key_values.WriteToArray(custom);
    }

    DMArray* ai_parameters = database->AddArray("AI_PARAMETERS");
    ai_parameters->SetAttribute("ai", ai ? ai->GetName() : "Null");
    if (ai) ai->parameters.WriteToArray(ai_parameters);

    // One node per behaviour, in order: two behaviours of one name stay two nodes.
    if (attributes.behaviors.Count() > 0) {
        DMArray* behaviors = database->AddArray("AI_BEHAVIORS");
        for (int i = 0; i < attributes.behaviors.Count(); i++) {
            const AIBehavior* behavior = attributes.behaviors[i];
            DMNode* node = behaviors->AppendNode();
            node->SetValue("id", behavior->GetName());
            behavior->parameters.WriteToNode(node);
        }
    }

    if (!embedded_ai_script.IsEmpty()) {
        database->AddArray("SCRIPTS")->SetNodeValue("embedded_ai_script", "CDATA", embedded_ai_script.c_str());
    }

    if (!animation_templates.IsEmpty() || animations.Count() > 0) WriteAnimations(this, database);

    WriteRendererParameters(this, database->AddArray("RENDERER_PARAMETERS"));

    if (renderables.Count() > 0) {
        DMArray* renderable_array = database->AddArray("RENDERABLES");
        for (int i = 0; i < renderables.Count(); i++) renderable_array->AppendNode()->SetValue("id", renderables[i]->name.c_str());
    }
    if (props.Count() > 0) WriteProps(this, database->AddArray("PROPS"));
    if (interactions.Count() > 0) {
        DMNode* node = database->AddArray("INTERACTIONS")->AppendNode();
        for (int i = 0; i < interactions.Count(); i++) interactions[i]->WriteKeyValues(node, i);
    }

    ColliderActorType collider_type;
    collider_type.name = file_name.c_str();
    collider_type.model = model;
    collider.Save(&collider_type, database);
    return database;
}

bool ActorType::SaveActorType() {
    if (dr->DR_DebugPrint) dr->DR_DebugPrint("Saving actor type '%s'...", file_name.c_str());
    FrameworkServices::Instance().ForEveryDelegate([this](CobaltfernDelegate* d) { d->OnSaveActorType(this); });
    DMDatabase* database = BuildDatabase();
    if (!database) return false;
    const String found = FindFileInSearchPaths(file_name.c_str());
    bool saved = false;
    // The content ("res://") takes no writes through the file system; in the development
    // environment, where the types are edited, the file is written where the search paths find
    // it, or a new one where its folder is, as generated resources are.
    const bool development =
        dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT");
    if (development && (found.IsEmpty() || DRI_GetPathScheme(found.c_str()) == DRI_SCHEME_RES)) {
        if (dr_buffer_t* text = database->SerializeToXml()) {
            saved = DRI_ReplaceGeneratedResource(file_name.c_str(), text->data, static_cast<size_t>(text->length));
            dr->DR_ReleaseBuffer(text);
        }
        if (!saved && dr->DR_Popup) {
            const char* shown = found.IsEmpty() ? file_name.c_str() : found.c_str();
            dr->DR_Popup(1, "Unable to open file '%s' for writing.", shown);
        }
    } else {
        const String path = found.IsEmpty() ? String::Format("res://data/%s", file_name.c_str()) : found;
        saved = database->Save(path.c_str(), 0);
    }
    DataManager::GetProgramInstance().UnloadDatabase(database);
    return saved;
}

bool ActorType::ReadOwnFile(std::string* bytes) const {
    bytes->clear();
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(file_name.c_str(), "rb");
    if (!file) return false;
    char chunk[4096];
    for (size_t got; (got = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof chunk, file)) > 0;) bytes->append(chunk, got);
    dr->fs->DR_FileSystem_CloseFile(file);
    return true;
}

bool ActorType::SavedText(std::string* text) {
    text->clear();
    DMDatabase* database = BuildDatabase();
    if (!database) return false;
    dr_buffer_t* buffer = database->SerializeToXml();
    DataManager::GetProgramInstance().UnloadDatabase(database);
    if (!buffer) return false;
    text->assign(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
    dr->DR_ReleaseBuffer(buffer);
    return true;
}

void ActorType::RememberReadForm() {
    read_file_.clear();
    read_text_.clear();
    std::string bytes, text;
    if (!ReadOwnFile(&bytes) || !SavedText(&text)) return;
    read_file_.swap(bytes);
    read_text_.swap(text);
}

bool ActorType::HasUnsavedChanges() {
    std::string on_disk, text;
    if (!ReadOwnFile(&on_disk)) return false;
    if (!SavedText(&text)) return true;
    if (text == on_disk) return false;
    // The file as it was read, in another form: changed only when the type would now save
    // otherwise than it did right after that read.
    if (!read_text_.empty() && on_disk == read_file_) return text != read_text_;
    return true;
}
