// The actor-type file reader: fills a type from its loaded database in asset mode (models,
// bitmaps and prop types referenced) or data-only mode (looked up without references).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store_forms.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/model_material.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/actors/ai_behavior.h"
#include "framework/actors/actor_renderer.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/factories.h"
#include "framework/services/framework_services.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/objects/stage_object_renderable_registry.h"

namespace {

const float kDegreesToRadians = 3.14159265358979f / 180.0f;
const int kMaxAnimationEvents = 128;

const char* Value(const DMArray* array, const char* node) { return array ? array->GetNodeValue(node, "value") : nullptr; }

float Number(const char* text, float default_value) { return text ? static_cast<float>(atof(text)) : default_value; }

float Float(const DMArray* array, const char* node, float default_value) { return Number(Value(array, node), default_value); }

bool Boolean(const char* text, bool default_value) {
    if (!text) return default_value;
    return strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0 || strcmp(text, "1") == 0;
}

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

dr_bitmap_t* LoadBitmap(const char* name, int cache_mode) {
    if (!name || !*name || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(name, cache_mode);
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

// The first registered stage-object renderable of that name; an unknown name is registered
// as an empty placeholder, with one warning, so that later types find it.
StageObjectRenderable* ResolveRenderable(const char* name, const char* file_name) {
    StageObjectRenderableRegistry& registry = GetStageObjectRenderableRegistry();
    if (StageObjectRenderable* renderable = registry.Get(name)) return renderable;
    FrameworkServices::Instance().PrintWarning(
        "Unregistered StageObjectRenderable '%s' used in actor type '%s'. Generating empty placeholder for this session.",
        name, file_name);
    StageObjectRenderable* placeholder = new StageObjectRenderablePlaceholder(name);
    registry.Register(placeholder);
    return placeholder;
}


void ReplaceAll(std::string* text, const char* from, const char* to) {
    const size_t from_length = strlen(from), to_length = strlen(to);
    for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to_length) text->replace(at, from_length, to);
}

void ReadEvent(ActorAnimationEvent* event, const DMNode* node, int n, bool with_assets) {
    auto get = [&](const char* suffix) { return node->GetValue(String::Format("event_%d_%s", n, suffix).c_str()); };
    event->trigger_time = Number(get("trigger_time"), 0.0f);
    if (const char* text = get("id")) event->id = text;
    event->trigger_if_fading_out = Boolean(get("trigger_if_animation_is_fading_out"), true);
    event->trigger_if_blend_factor_is_zero = Boolean(get("trigger_if_animation_blend_factor_is_zero"), true);
    event->trigger_if_dead = Boolean(get("trigger_if_actor_is_dead"), true);
    if (const char* text = get("bone_id")) event->bone_id = text;
    event->ignore_bone_orientation = Boolean(get("ignore_bone_orientation"), false);
    event->spawn_effect_to_local_particle_system = Boolean(get("spawn_effect_to_local_particle_system"), false);
    // The effect is loaded with the assets; a data-only read names it without loading.
    if (const char* text = get("effect")) {
        event->effect =
            with_assets ? ParticleEffects().GetEffect(text) : ParticleEffects().FindOrCreateEffect(text);
    }
    // The sound event with the plain sound among its sounds, loaded with the assets.
    if (const char* text = get("sound")) event->sound_names.Add(String(text));
    if (const char* text = get("sound_event")) event->sound_event_text = text;
    event->LoadSounds(with_assets);
    event->spawn_effect_angle_z = Number(get("spawn_effect_angle_z"), 0.0f) * kDegreesToRadians;
    event->spawn_effect_scale = Number(get("spawn_effect_scale"), 1.0f);
    event->spawn_effect_offset[0] = Number(get("spawn_effect_offset_x"), 0.0f);
    event->spawn_effect_offset[1] = Number(get("spawn_effect_offset_y"), 0.0f);
    event->spawn_effect_offset[2] = Number(get("spawn_effect_offset_z"), 0.0f);
    if (const char* word = get("command_word")) {
        uint16_t id = GetCommandWordId(word);
        const char* null_name = GetCommandWordName(0);
        if (id == 0 && !(null_name && strcmp(null_name, word) == 0)) {
            FrameworkServices::Instance().PrintWarning(
                "Actor event is using unknown command word '%s'. You need to register it before use.", word);
            id = RegisterCommandWord(word, "Unknown command word from actor event.");
        }
        event->command.InitWithCommandWord(id);
        event->command.parameters->Clear();
        event->command.parameters->FromCompactString(get("command_word_key_values"));
    }
}

}  // namespace

// ---- Animation scripts. ----

String EncodeAnimationScript(const char* script) {
    char* escaped = EscapeString(script ? script : "");
    std::string text = escaped ? escaped : "";
    free(escaped);
    ReplaceAll(&text, "&", "&amp;");
    ReplaceAll(&text, "\"", "&quot;");
    ReplaceAll(&text, "\\", "&apos;");
    ReplaceAll(&text, "<", "&gt;");
    ReplaceAll(&text, ">", "&lt;");
    return String(text.c_str());
}

String DecodeAnimationScript(const char* value) {
    std::string text = value ? value : "";
    ReplaceAll(&text, "&quot;", "\"");
    ReplaceAll(&text, "&amp;", "&");
    ReplaceAll(&text, "&apos;", "\\");
    ReplaceAll(&text, "&gt;", "<");
    ReplaceAll(&text, "&lt;", ">");
    char* resolved = UnescapeString(text.c_str());
    String result(resolved ? resolved : "");
    free(resolved);
    return result;
}

// ---- Animation definitions. ----

void ActorType::DeleteAnimations() { ActorAnimationList::DeleteAll(&animations); }

void ActorType::ReadAnimations(ActorType* type, Array<ActorAnimation*>* list, const DMArray* array, bool with_assets) {
    if (!list || !array) return;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        const char* id = node->GetId() ? node->GetId() : "";
        ActorAnimation* animation = nullptr;
        for (int k = 0; k < list->Count() && !animation; k++) {
            if (strcmp((*list)[k]->id.c_str(), id) == 0) animation = (*list)[k];
        }
        if (!animation) {
            animation = new ActorAnimation;
            animation->id = id;
            list->Add(animation);
        }
        const char* text;
        if ((text = node->GetValue("script"))) animation->script = DecodeAnimationScript(text);
        if ((text = node->GetValue("category"))) animation->category = text;
        if ((text = node->GetValue("model"))) {
            if (animation->model_referenced) ModelManager::ReleaseModel(animation->model);
            animation->model = with_assets ? ModelManager::GetModel(text) : ModelManager::FindOrAddModel(text);
            animation->model_referenced = with_assets && animation->model;
        }
        if ((text = node->GetValue("skeleton_animation"))) {
            SkeletonAnimation::Free(animation->skeleton_animation);
            animation->skeleton_animation =
                with_assets ? SkeletonAnimation::LoadFromFile(text) : SkeletonAnimation::CreatePlaceholder(text);
        }
        if ((text = node->GetValue("bone_group_id"))) animation->bone_group_id = text;
        if ((text = node->GetValue("wrap_mode"))) {
            if (strcmp(text, "LOOP") == 0) {
                animation->wrap_mode = ACTOR_ANIMATION_LOOP;
            } else if (strcmp(text, "PLAY_ONCE") == 0) {
                animation->wrap_mode = ACTOR_ANIMATION_PLAY_ONCE;
            } else {
                if (dr->DR_Log) dr->DR_Log(1, "Unknown wrap mode '%s'.", text);
                animation->wrap_mode = ACTOR_ANIMATION_PLAY_ONCE;
            }
        }
        if ((text = node->GetValue("tags"))) animation->tags.AddTags(text);
        struct Flag {
            const char* key;
            bool* field;
        };
        const Flag flags[] = {
            {"switch_model_on_animation_start", &animation->switch_model_on_animation_start},
            {"delete_all_decals_on_model_switch", &animation->delete_all_decals_on_model_switch},
            {"keep_on_stack_top", &animation->keep_on_stack_top},
            {"play_on_create", &animation->play_on_create},
            {"pause_at_end", &animation->pause_at_end},
            {"start_playing_at_random_time_key", &animation->start_playing_at_random_time_key},
            {"force_update_visual_bounds", &animation->force_update_visual_bounds},
            {"force_awake_during_animation", &animation->force_awake_during_animation},
        };
        for (const Flag& flag : flags) {
            if ((text = node->GetValue(flag.key))) *flag.field = Boolean(text, false);
        }
        if ((text = node->GetValue("play_on_create_delay"))) animation->play_on_create_delay = Number(text, 0.0f);
        if ((text = node->GetValue("animation_controller"))) {
            animation->controller = ActorAnimationController::GetController(text);
        }
        if ((text = node->GetValue("sound_scape"))) animation->sound_scape = SoundScape::Get(text);
        // Bitmap sequences are referenced in both modes.
        if ((text = node->GetValue("bm_sequence_a"))) {
            if (!animation->bitmap_sequence_a_name.IsEmpty()) ReleaseBitmap(animation->bitmap_sequence_a);
            animation->bitmap_sequence_a = LoadBitmap(text, 4);
            animation->bitmap_sequence_a_name = text;
        }
        if ((text = node->GetValue("bm_sequence_b"))) {
            if (!animation->bitmap_sequence_b_name.IsEmpty()) ReleaseBitmap(animation->bitmap_sequence_b);
            animation->bitmap_sequence_b = LoadBitmap(text, 4);
            animation->bitmap_sequence_b_name = text;
        }
        if ((text = node->GetValue("forced_animation_length_in_seconds"))) animation->forced_length = Number(text, 0.0f);
        animation->key_values.Clear();
        if ((text = node->GetValue("key_values"))) animation->key_values.FromCompactString(text);
        if ((text = node->GetValue("playback_speed"))) animation->playback_speed = Number(text, 1.0f);
        if ((text = node->GetValue("fade_in_duration"))) animation->fade_in_duration = Number(text, 0.3f);
        if ((text = node->GetValue("fade_out_duration"))) animation->fade_out_duration = Number(text, 0.3f);

        if (node->GetValue("event_0_trigger_time")) {
            animation->DeleteEvents();
            for (int n = 0; n < kMaxAnimationEvents; n++) {
                if (!node->GetValue(String::Format("event_%d_trigger_time", n).c_str())) break;
                ActorAnimationEvent* event = new ActorAnimationEvent;
                ReadEvent(event, node, n, with_assets);
                animation->events.Add(event);
            }
        }
        // Finished against the type's model: length, event bones, skeleton binding, script.
        animation->Initialise(type ? type->model : nullptr);
    }
}

// ---- The type. ----

void ActorType::ReadDatabase(DMDatabase* database, bool with_assets) {
    (with_assets ? asset_reads : data_only_reads).fetch_add(1, std::memory_order_relaxed);
    attributes.Reset();
    const DMArray* info = database->FindArray("INFO");
    const DMArray* attribute_array = database->FindArray("ATTRIBUTES");
    const DMArray* renderer_parameters = database->FindArray("RENDERER_PARAMETERS");
    const DMArray* renderable_array = database->FindArray("RENDERABLES");
    const DMArray* ai_parameters = database->FindArray("AI_PARAMETERS");
    const DMArray* scripts = database->FindArray("SCRIPTS");
    // A file missing a required array is reported and its type gets no AI (no AI_PARAMETERS) or
    // no renderer (no RENDERER_PARAMETERS), so that no actor is made of it; every array it does
    // hold is still read, so that opening and saving it in the editor keeps its values.
    if (!info || !attribute_array || !renderer_parameters || !ai_parameters) {
        if (dr->DR_Log) dr->DR_Log(1, "ActorType file '%s' is not valid (arrays missing).", file_name.c_str());
    }

    const DMNode* name_node = info ? info->FindNode("name") : nullptr;
    const char* name = name_node ? name_node->GetValue("value") : nullptr;
    display_name = name ? String(name) : GetDefaultDisplayName();
    name_is_localized = Boolean(name_node ? name_node->GetValue("localize") : nullptr, false);
    tags.Clear();
    if (const char* tag_list = Value(info, "tags")) tags.AddTags(tag_list);

    if (ai) {
        ai->ReleaseResources();
        delete ai;
        ai = nullptr;
    }
    // The type's AI: a copy of the named prototype (the first registered one when the name is
    // unknown) with the section's parameters.
    if (ai_parameters) {
        ActorAI* ai_prototype = ActorAI::GetActorAI(ai_parameters->GetAttribute("ai"));
        if (!ai_prototype) ai_prototype = ActorAI::GetActorAIAt(0);
        ai = ai_prototype ? ai_prototype->Clone() : new ActorAINull();
    }

    const char* script = scripts ? scripts->GetNodeValue("embedded_ai_script", "CDATA") : nullptr;
    embedded_ai_script = script ? script : "";

    if (ai) {
        ai->parameters.ReadFromArray(ai_parameters);
        ai->OnTypeLoaded(this);
    }

    if (const DMArray* behaviors = database->FindArray("AI_BEHAVIORS")) {
        for (int i = 0; i < behaviors->GetNodeCount(); i++) {
            const DMNode* node = behaviors->GetNodeAt(i);
            const char* behavior_name = node->GetId() ? node->GetId() : "";
            AIBehavior* prototype = AIBehavior::GetAIBehavior(behavior_name);
            if (!prototype) {
                FrameworkServices::Instance().PrintWarning("Skipping Unknown AI Behavior '%s' in '%s'", behavior_name,
                                                             file_name.c_str());
                continue;
            }
            AIBehavior* behavior = prototype->Clone();
            behavior->parameters.ReadFromNode(node);
            attributes.behaviors.Add(behavior);
            behavior->OnTypeLoaded(this, behaviors);
        }
    }

    attributes.ReadFromArray(attribute_array, file_name.c_str());

    custom_key_values.Clear();
    const DMArray* custom = database->FindArray("CUSTOM_KEY_VALUES");
    copy_key_values_to_actor_on_allocate = Boolean(custom ? custom->GetAttribute("copy_key_values_to_actor_on_allocate") : nullptr, false);
    if (custom) custom_key_values.ReadFromArray(custom);

    // Renderer: the registered record of the name, "Null" with an error otherwise; none without
    // the array.
    const char* renderer_name = Value(renderer_parameters, "renderer");
    renderer = renderer_parameters ? GetActorRendererRegistry().Find(renderer_name) : nullptr;
    if (!renderer && renderer_parameters) {
        if (dr->DR_Log) {
            dr->DR_Log(1, "Unknown ActorRenderer '%s' for '%s'. Reverting to 'Null'", renderer_name ? renderer_name : "",
                       file_name.c_str());
        }
        renderer = GetActorRendererRegistry().Find("Null");
    }
    // The renderer block back to its construction defaults, then every node read.
    for (int i = 0; i < props.Count(); i++) delete props[i];
    props.Clear();
    shadow_method = ACTOR_SHADOW_COOKIE;
    shadow_drawn_for_each_bone = false;
    cast_shadows = receive_shadows = allow_static_caching = true;
    has_reflection = allow_instancing = false;
    blend_mode = 1;
    ground_decal_type = nullptr;
    ground_decal_type_name = "";
    trail_bitmap_name = "";

    const char* shadow_name = Value(renderer_parameters, "bm_shadow");
    shadow_bitmap_name = shadow_name ? shadow_name : "";
    shadow_bitmap = LoadBitmap(shadow_name, 0);
    if (with_assets && shadow_bitmap) shadow_bitmap = LoadBitmap(shadow_name, 4);
    shadow_angle = Float(renderer_parameters, "shadow_angle", 0.0f) * kDegreesToRadians;
    shadow_scale = Float(renderer_parameters, "shadow_scale", 1.0f);
    shadow_offset_x = Float(renderer_parameters, "shadow_offset_x", 0.0f);
    shadow_offset_y = Float(renderer_parameters, "shadow_offset_y", 0.0f);
    shadow_alpha = Clamp01(Float(renderer_parameters, "shadow_alpha", 1.0f));
    shadow_drawn_for_each_bone = Boolean(Value(renderer_parameters, "shadow_drawn_for_each_bone"), false);
    if (const char* method = Value(renderer_parameters, "shadow_method")) {
        shadow_method = strcmp(method, "COOKIE") == 0 ? ACTOR_SHADOW_COOKIE
                        : strcmp(method, "WRAP_ON_SURFACE") == 0 ? ACTOR_SHADOW_WRAP_ON_SURFACE
                                                                   : ACTOR_SHADOW_NONE;
    }
    const char* shadow_bone = Value(renderer_parameters, "shadow_bone_id");
    shadow_bone_id = shadow_bone ? shadow_bone : "";
    visual_bounds_size_multiplier = Float(renderer_parameters, "visual_bounds_size_multiplier", 1.0f);
    render_scale = Float(renderer_parameters, "render_scale", 1.0f);
    render_offset[0] = Float(renderer_parameters, "render_offset_x", 0.0f);
    render_offset[1] = Float(renderer_parameters, "render_offset_y", 0.0f);
    render_offset[2] = Float(renderer_parameters, "render_offset_z", 0.0f);
    if (const char* mode = Value(renderer_parameters, "blend_mode")) blend_mode = DR_BlendModeFromString(mode);
    cast_shadows = Boolean(Value(renderer_parameters, "cast_shadows"), true);
    receive_shadows = Boolean(Value(renderer_parameters, "receive_shadows"), true);
    has_reflection = Boolean(Value(renderer_parameters, "has_reflection"), false);
    allow_instancing = Boolean(Value(renderer_parameters, "allow_instancing"), false);
    allow_static_caching = Boolean(Value(renderer_parameters, "allow_static_caching"), true);
    const char* model_name = Value(renderer_parameters, "model");
    model = model_name ? (with_assets ? ModelManager::GetModel(model_name) : ModelManager::FindOrAddModel(model_name)) : nullptr;
    const char* bitmap_a = Value(renderer_parameters, "initial_bitmap_a");
    const char* bitmap_b = Value(renderer_parameters, "initial_bitmap_b");
    initial_bitmap_a_name = bitmap_a ? bitmap_a : "";
    initial_bitmap_b_name = bitmap_b ? bitmap_b : "";
    initial_bitmap_a = LoadBitmap(bitmap_a, with_assets ? 4 : 0);
    initial_bitmap_b = LoadBitmap(bitmap_b, with_assets ? 4 : 0);
    // Kept by name: the decal type is looked up on the main thread when it is first used.
    if (const char* decal = Value(renderer_parameters, "ground_decal_type")) ground_decal_type_name = decal;
    ground_decal_angle = Float(renderer_parameters, "ground_decal_angle", 0.0f) * kDegreesToRadians;
    ground_decal_scale = Float(renderer_parameters, "ground_decal_scale", 1.0f);
    ground_decal_offset_x = Float(renderer_parameters, "ground_decal_offset_x", 0.0f);
    ground_decal_offset_y = Float(renderer_parameters, "ground_decal_offset_y", 0.0f);
    ground_decal_alpha = Clamp01(Float(renderer_parameters, "ground_decal_alpha", 1.0f));
    ComputeShadowBounds();

    renderables.Clear();
    for (int i = 0; renderable_array && i < renderable_array->GetNodeCount(); i++) {
        const char* id = renderable_array->GetNodeAt(i)->GetId();
        if (id) renderables.Add(ResolveRenderable(id, file_name.c_str()));
    }

    // Animations: the templates' definitions first, in order, then the type's own.
    DeleteAnimations();
    if (const DMArray* animation_array = database->FindArray("ANIMATIONS")) {
        const char* templates = animation_array->GetAttribute("templates");
        animation_templates = templates ? templates : "";
        std::string list = animation_templates.c_str();
        size_t start = 0;
        while (start <= list.size() && !list.empty()) {
            size_t comma = list.find(',', start);
            std::string one = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!one.empty() && one.size() <= 1022) {
                const DMArray* template_array = DataManager::GetProgramInstance().GetArray(one.c_str(), "ANIMATIONS");
                ReadAnimations(this, &animations, template_array, with_assets);
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        ReadAnimations(this, &animations, animation_array, with_assets);
    }

    if (const DMArray* prop_array = database->FindArray("PROPS")) {
        for (int i = 0; i < prop_array->GetNodeCount(); i++) {
            const DMNode* node = prop_array->GetNodeAt(i);
            ActorTypeProp* prop = new ActorTypeProp;
            prop->id = node->GetId() ? node->GetId() : "";
            prop->enabled = Boolean(node->GetValue("enabled"), true);
            const char* bone = node->GetValue("mount_bone_id");
            if (!bone || !*bone) bone = node->GetValue("bone_id");
            prop->mount_bone_id = bone ? bone : "";
            const char* handle = node->GetValue("handle_bone_id");
            prop->handle_bone_id = handle ? handle : "";
            prop->mount_scale = Number(node->GetValue("mount_scale"), 1.0f);
            const char* axes[3] = {"x", "y", "z"};
            for (int k = 0; k < 3; k++) {
                prop->mount_offset[k] = Number(node->GetValue(String::Format("mount_offset_%s", axes[k]).c_str()), 0.0f);
                prop->mount_rotation[k] =
                    Number(node->GetValue(String::Format("mount_rotation_angles_%s", axes[k]).c_str()), 0.0f);
            }
            prop->ComputeMountTransform();
            if (const char* type_name = node->GetValue("actor_type")) {
                prop->actor_type = with_assets ? LoadActorTypeOnce(type_name) : GetLoadedActorType(type_name);
            }
            props.Add(prop);
        }
    }

    DeleteInteractions();
    if (const DMArray* interaction_array = database->FindArray("INTERACTIONS")) {
        Array<ActorInteraction*> read;
        if (interaction_array->GetNodeCount() > 0) ActorInteraction::ReadList(interaction_array->GetNodeAt(0), &read);
        for (ActorInteraction* interaction : read) {
            interaction->inherited = true;
            interaction->actor_type = this;
            if (with_assets) interaction->CreateScriptVM();
            if (interaction->localize && !interaction->text.IsEmpty()) LocalizationManager::Localize(interaction->text.c_str());
            interactions.Add(interaction);
        }
    }

    ColliderActorType collider_type;
    collider_type.name = file_name.c_str();
    collider_type.model = model;
    collider.Load(&collider_type, database, with_assets);

    attributes.instance_object = nullptr;
}
