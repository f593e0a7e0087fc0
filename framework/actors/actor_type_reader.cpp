// stand-in(actor_file): the actor-type file reader as far as types need it before the whole
// file format is built: INFO, the AI's name, ATTRIBUTES, CUSTOM_KEY_VALUES, the renderer,
// shadow, model and initial bitmaps of RENDERER_PARAMETERS, RENDERABLES and PROPS. Each read
// is counted per mode. Writing, animations, behaviours, interactions and colliders come with
// the file format.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/factories.h"

namespace {

const float kDegreesToRadians = 3.14159265358979f / 180.0f;

const char* Value(const DMArray* array, const char* node) { return array ? array->GetNodeValue(node, "value") : nullptr; }

float Float(const DMArray* array, const char* node, float default_value) {
    const char* text = Value(array, node);
    return text ? static_cast<float>(atof(text)) : default_value;
}

bool Boolean(const char* text, bool default_value) {
    if (!text) return default_value;
    return strcmp(text, "true") == 0 || strcmp(text, "1") == 0;
}

dr_bitmap_t* LoadBitmap(const char* name, int cache_mode) {
    if (!name || !*name || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(name, cache_mode);
}

// The first registered stage-object renderable of that name; an unknown name is registered
// as an empty placeholder, with one warning, so that later types find it.
const TypePrototype* ResolveRenderable(const char* name, const char* file_name) {
    TypeFactory& registry = GetStageObjectRenderableRegistry();
    for (int i = 0; i < registry.GetCount(); i++) {
        if (strcmp(registry.GetAt(i)->name.c_str(), name) == 0) return registry.GetAt(i);
    }
    CobaltfernFramework::Instance().PrintWarning(
        "Unregistered StageObjectRenderable '%s' used in actor type '%s'. Generating empty placeholder for this session.",
        name, file_name);
    registry.Register(name, 0);
    return registry.GetAt(registry.GetCount() - 1);
}

}  // namespace

void ActorType::ReadDatabase(DMDatabase* database, bool with_assets) {
    (with_assets ? asset_reads : data_only_reads).fetch_add(1, std::memory_order_relaxed);
    attributes.Reset();
    const DMArray* info = database->FindArray("INFO");
    const DMArray* attribute_array = database->FindArray("ATTRIBUTES");
    const DMArray* renderer_parameters = database->FindArray("RENDERER_PARAMETERS");
    const DMArray* ai_parameters = database->FindArray("AI_PARAMETERS");
    if (!info || !attribute_array || !renderer_parameters || !ai_parameters) {
        if (dr->DR_Log) dr->DR_Log(1, "ActorType file '%s' is not valid (arrays missing).", file_name.c_str());
        return;
    }

    const DMNode* name_node = info->FindNode("name");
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
    // The type's AI: a named copy of the registry's record.
    const char* ai_name = ai_parameters->GetAttribute("ai");
    TypeFactory& ai_registry = GetActorAIRegistry();
    const TypePrototype* ai_prototype = ai_name ? ai_registry.Get(ai_name) : nullptr;
    if (!ai_prototype) ai_prototype = ai_registry.GetAt(0);
    ai = new ActorAI(ai_prototype ? ai_prototype->name.c_str() : "Null");

    attributes.ReadFromArray(attribute_array, file_name.c_str());

    custom_key_values.Clear();
    const DMArray* custom = database->FindArray("CUSTOM_KEY_VALUES");
    copy_key_values_to_actor_on_allocate = Boolean(custom ? custom->GetAttribute("copy_key_values_to_actor_on_allocate") : nullptr, false);
    if (custom) custom_key_values.ReadFromArray(custom);

    const char* renderer_name = Value(renderer_parameters, "renderer");
    renderer = nullptr;
    TypeFactory& renderers = GetActorRendererRegistry();
    for (int i = 0; renderer_name && i < renderers.GetCount() && !renderer; i++) {
        if (strcmp(renderers.GetAt(i)->name.c_str(), renderer_name) == 0) renderer = renderers.GetAt(i);
    }
    if (!renderer) {
        if (dr->DR_Log) {
            dr->DR_Log(1, "Unknown ActorRenderer '%s' for '%s'. Reverting to 'Null'", renderer_name ? renderer_name : "",
                       file_name.c_str());
        }
        for (int i = 0; i < renderers.GetCount() && !renderer; i++) {
            if (strcmp(renderers.GetAt(i)->name.c_str(), "Null") == 0) renderer = renderers.GetAt(i);
        }
    }
    for (int i = 0; i < props.Count(); i++) delete props[i];
    props.Clear();
    const char* shadow_name = Value(renderer_parameters, "bm_shadow");
    shadow_bitmap = LoadBitmap(shadow_name, 0);
    if (with_assets && shadow_bitmap) shadow_bitmap = LoadBitmap(shadow_name, 4);
    shadow_angle = Float(renderer_parameters, "shadow_angle", 0.0f) * kDegreesToRadians;
    shadow_scale = Float(renderer_parameters, "shadow_scale", 1.0f);
    shadow_offset_x = Float(renderer_parameters, "shadow_offset_x", 0.0f);
    shadow_offset_y = Float(renderer_parameters, "shadow_offset_y", 0.0f);
    const char* model_name = Value(renderer_parameters, "model");
    model = model_name ? (with_assets ? ModelManager::GetModel(model_name) : ModelManager::FindOrAddModel(model_name)) : nullptr;
    initial_bitmap_a = LoadBitmap(Value(renderer_parameters, "initial_bitmap_a"), with_assets ? 4 : 0);
    initial_bitmap_b = LoadBitmap(Value(renderer_parameters, "initial_bitmap_b"), with_assets ? 4 : 0);
    ComputeShadowBounds();

    renderables.Clear();
    if (const DMArray* renderable_array = database->FindArray("RENDERABLES")) {
        for (int i = 0; i < renderable_array->GetNodeCount(); i++) {
            const char* id = renderable_array->GetNodeAt(i)->GetId();
            if (id) renderables.Add(ResolveRenderable(id, file_name.c_str()));
        }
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
            const char* scale = node->GetValue("mount_scale");
            prop->mount_scale = scale ? static_cast<float>(atof(scale)) : 1.0f;
            const char* axes[3] = {"x", "y", "z"};
            for (int k = 0; k < 3; k++) {
                const char* offset = node->GetValue(String::Format("mount_offset_%s", axes[k]).c_str());
                const char* angle = node->GetValue(String::Format("mount_rotation_angles_%s", axes[k]).c_str());
                prop->mount_offset[k] = offset ? static_cast<float>(atof(offset)) : 0.0f;
                prop->mount_rotation[k] = angle ? static_cast<float>(atof(angle)) : 0.0f;
            }
            prop->ComputeMountTransform();
            if (const char* type_name = node->GetValue("actor_type")) {
                prop->actor_type = with_assets ? LoadActorTypeOnce(type_name) : GetLoadedActorType(type_name);
            }
            props.Add(prop);
        }
    }
}
