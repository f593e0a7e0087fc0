// The kind-specific stage-object families of the framework script API: lights, markers,
// cameras, sound sources and decals, each native checking that its handle names its kind.
#include <cmath>
#include <cstring>

#include "engine/data/key_value_path.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/script/script_api_object_args.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"

using namespace script_objects;

namespace {

// The height a marker's cylinder gets from Marker_SetRadius.
const float kMarkerCylinderHeight = 10.0f;
// The sound-scape name that means no scape.
const char kNoSoundScape[] = "!NONE";
// The highest decal sort layer (0 is drawn first).
const SQInteger kLastSortLayer = 2;

SOLight* LightArg(HSQUIRRELVM vm) { return KindArg<SOLight>(vm, 1, SO_TYPE_LIGHT); }
SOMarker* MarkerArg(HSQUIRRELVM vm) { return KindArg<SOMarker>(vm, 1, SO_TYPE_MARKER); }
SODecal* DecalArg(HSQUIRRELVM vm) { return KindArg<SODecal>(vm, 1, SO_TYPE_DECAL); }
SOCamera* CameraOf(SQInteger handle) { return KindOf<SOCamera>(handle, SO_TYPE_CAMERA); }

// A PATH key value behind a pointer handle; null for anything else.
const KeyValuePath* PathOf(void* handle) {
    const KeyValue* value =
        static_cast<const KeyValue*>(SquirrelAPI_ResolvePointer(handle, ScriptPointerKind::PathKeyValue));
    return value && value->GetType() == KEY_VALUE_TYPE_PATH ? static_cast<const KeyValuePath*>(value) : nullptr;
}

// The optional object the path coordinates are relative to (argument place 3): only a
// non-zero integer names one; a stale handle names none.
StageObject* RelativeObjectArg(HSQUIRRELVM vm) {
    const SQInteger index = Arg(vm, 3);
    SQInteger handle = 0;
    if (!index || sq_gettype(vm, index) != OT_INTEGER || SQ_FAILED(sq_getinteger(vm, index, &handle))) return nullptr;
    return handle != 0 ? SquirrelAPI_ResolveStageObject(handle) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lights.

static SQInteger sqf_Light_SetRadius(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    float radius = 0.0f;
    if (light && FloatArg(vm, 2, &radius)) light->SetRadius(radius);
    return 0;
}

static SQInteger sqf_Light_SetColor(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (light && FloatArg(vm, 2, &r) && FloatArg(vm, 3, &g) && FloatArg(vm, 4, &b)) light->SetColor(r, g, b);
    return 0;
}

static SQInteger sqf_Light_SetIntensity(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    float intensity = 0.0f;
    if (!light || !FloatArg(vm, 2, &intensity)) return 0;
    if (std::fabs(intensity - light->intensity) >= 1e-6f) light->SetIntensity(intensity);
    return 0;
}

static SQInteger sqf_Light_GetIntensity(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    return light ? PushFloat(vm, light->intensity) : 0;
}

static SQInteger sqf_Light_SetShadowMethod(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    const char* method = nullptr;
    if (light && StringArg(vm, 2, &method)) light->shadow_method = SOLight::ShadowMethodFromString(method);
    return 0;
}

static SQInteger sqf_Light_SetShadowIntensity(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    float value = 0.0f;
    if (light && FloatArg(vm, 2, &value)) light->shadow_intensity = value;
    return 0;
}

static SQInteger sqf_Light_SetShadowSoftness(HSQUIRRELVM vm) {
    SOLight* light = LightArg(vm);
    float value = 0.0f;
    if (light && FloatArg(vm, 2, &value)) light->shadow_softness = value;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Markers.

static SQInteger sqf_Marker_SetRadius(HSQUIRRELVM vm) {
    SOMarker* marker = MarkerArg(vm);
    float radius = 0.0f;
    if (!marker || !FloatArg(vm, 2, &radius)) return 0;
    marker->collider.kind = MarkerCollider::kCylinder;
    marker->collider.radius = radius;
    marker->collider.height = kMarkerCylinderHeight;
    // The whole transform update, which refreshes the collider's stage bounds too.
    marker->OnTransformChanged();
    return 0;
}

static SQInteger sqf_Marker_GetColliderRadius(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    SOMarker* marker = KindOf<SOMarker>(handle, SO_TYPE_MARKER);
    if (!marker) return 0;
    // The xy radius of the collider: its circle, or the half diagonal of a box's footprint.
    const MarkerCollider& collider = marker->collider;
    const float radius = collider.kind == MarkerCollider::kBox
                             ? 0.5f * std::sqrt(collider.box_size[0] * collider.box_size[0] +
                                                collider.box_size[1] * collider.box_size[1])
                             : collider.radius;
    return PushFloat(vm, radius * marker->transform.GetStageScale());
}

// ---------------------------------------------------------------------------------------
// Cameras (strict: handles read as integers).

static SQInteger sqf_Camera_AddAnimationToQueue(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    void* path_handle = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).Pointer(&path_handle).Strict()) return 0;
    SOCamera* camera = CameraOf(handle);
    const KeyValuePath* path = PathOf(path_handle);
    if (camera && path) camera->AddAnimationToQueue(path, RelativeObjectArg(vm));
    return 0;
}

static SQInteger sqf_Camera_AddAnimationToQueueAllPaths(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    void* store_handle = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).Pointer(&store_handle).Strict()) return 0;
    SOCamera* camera = CameraOf(handle);
    const KeyValueStore* store =
        static_cast<const KeyValueStore*>(SquirrelAPI_ResolvePointer(store_handle, ScriptPointerKind::KeyValueStore));
    if (!camera || !store) return 0;
    StageObject* relative = RelativeObjectArg(vm);
    for (int i = 0; i < store->GetCount(); i++) {
        const KeyValue* value = store->GetKeyValueAt(i);
        if (!value || value->GetType() != KEY_VALUE_TYPE_PATH) continue;
        const KeyValuePath* path = static_cast<const KeyValuePath*>(value);
        if (path->path.IsCameraPath()) camera->AddAnimationToQueue(path, relative);
    }
    return 0;
}

static SQInteger sqf_Camera_AddAnimationToQueueFromSelf(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* id = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).String(&id).Strict()) return 0;
    SOCamera* camera = CameraOf(handle);
    if (!camera) return 0;
    const KeyValue* value = camera->key_values.FindKeyValuePath(id);
    if (value && value->GetType() == KEY_VALUE_TYPE_PATH) {
        camera->AddAnimationToQueue(static_cast<const KeyValuePath*>(value), nullptr);
    }
    return 0;
}

static SQInteger sqf_Camera_RemoveAllAnimationsFromQueue(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    if (SOCamera* camera = CameraOf(handle)) camera->StopAnimations();
    return 0;
}

static SQInteger sqf_Camera_IsAnimationQueueFinished(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    SOCamera* camera = CameraOf(handle);
    return camera ? PushBool(vm, camera->IsAnimationQueueFinished()) : 0;
}

static SQInteger sqf_Camera_SetStageCameraAfterAnimationQueueIsFinished(HSQUIRRELVM vm) {
    SQInteger self = 0, next = 0;
    if (!ScriptArguments(vm).Integer64(&self).Integer64(&next).Strict()) return 0;
    SOCamera* camera = CameraOf(self);
    SOCamera* after = CameraOf(next);
    if (camera && after) camera->SetStageCameraAfterQueue(after);
    return 0;
}

static SQInteger sqf_Camera_SetStageCameraAnimationQueueLooping(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    bool looping = false;
    if (!ScriptArguments(vm).Integer64(&handle).Bool(&looping).Strict()) return 0;
    if (SOCamera* camera = CameraOf(handle)) camera->queue_looping = looping;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Sound sources.

static SQInteger sqf_SoundSource_SetSoundScape(HSQUIRRELVM vm) {
    SOSoundSource* source = KindArg<SOSoundSource>(vm, 1, SO_TYPE_SOUND_SOURCE);
    const char* name = nullptr;
    if (!source || !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 1), &name)) return 0;
    if (strcmp(name, kNoSoundScape) != 0 && !CheckScriptPath(name, "SoundSource_SetSoundScape")) return 0;
    source->SetSoundScape(name);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Decals.

static SQInteger sqf_Decal_SetColor(HSQUIRRELVM vm) {
    SODecal* decal = DecalArg(vm);
    if (!decal) return 0;
    float rgba[4];
    for (int i = 0; i < 4; i++) {
        if (!FloatArg(vm, 2 + i, &rgba[i])) {
            Popup("sqf_Decal_SetColor - parameter not float");
            return 0;
        }
    }
    for (int i = 0; i < 4; i++) decal->color[i] = rgba[i];
    return 0;
}

static SQInteger sqf_Decal_GetType(HSQUIRRELVM vm) {
    SODecal* decal = DecalArg(vm);
    if (!decal || !decal->decal_type) return 0;
    sq_pushstring(vm, decal->decal_type->id.c_str(), -1);
    return 1;
}

static SQInteger sqf_Decal_GetTypeDimensions(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!StringArg(vm, 1, &id) || !CheckScriptPath(id, "Decal_GetTypeDimensions")) return 0;
    const DecalType* type = DecalType::GetTypeById(id);
    if (!type) return 0;
    const float* b = type->bounds;
    SquirrelManager::PushVector3(vm, b[7] - b[4], b[8] - b[5], b[9] - b[6]);
    return 1;
}

static SQInteger sqf_Decal_SetSortLayer(HSQUIRRELVM vm) {
    SODecal* decal = DecalArg(vm);
    if (!decal) return 0;
    SQInteger layer = 0;
    if (!IntegerArg(vm, 2, &layer)) {
        Popup("sqf_Decal_SetSortLayer - sort layer is not an integer");
        return 0;
    }
    if (layer < 0 || layer > kLastSortLayer || layer == decal->sort_layer) return 0;
    decal->sort_layer = static_cast<int32_t>(layer);
    // The ground decal models are merged per layer: the terrain under the decal rebuilds them,
    // and the chunk is saved with the new layer.
    if (Stage* stage = decal->stage) {
        const float* p = decal->transform.stage_position;
        stage->MarkTerrainDirtyAtPosition(vec3_t{p[0], p[1], p[2]}, CHUNK_DIRTY_DECALS);
        stage->MarkStageObjectChunkModified(decal);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Registration.

namespace {

const ScriptNativeEntry kLightNatives[] = {
    {"Light_SetRadius", sqf_Light_SetRadius, "", "so_handle light_handle,float radius",
     "Sets the radius of the light."},
    {"Light_SetColor", sqf_Light_SetColor, "", "so_handle light_handle,float r,float g,float b",
     "Sets the colour of the light (1.0 is full)."},
    {"Light_SetIntensity", sqf_Light_SetIntensity, "", "so_handle light_handle,float intensity",
     "Sets the intensity of the light."},
    {"Light_GetIntensity", sqf_Light_GetIntensity, "float", "so_handle light_handle",
     "Returns the intensity of the light."},
    {"Light_SetShadowMethod", sqf_Light_SetShadowMethod, "", "so_handle light_handle,string shadow_method",
     "Sets the shadow method of the light: NO_SHADOWS, VERTEX_BAKED or SHADOW_MAP."},
    {"Light_SetShadowIntensity", sqf_Light_SetShadowIntensity, "", "so_handle light_handle,float shadow_intensity",
     "Sets the shadow intensity of a directional light."},
    {"Light_SetShadowSoftness", sqf_Light_SetShadowSoftness, "", "so_handle light_handle,float shadow_softness",
     "Sets the shadow softness of a directional light."},
};

const ScriptNativeEntry kMarkerNatives[] = {
    {"Marker_SetRadius", sqf_Marker_SetRadius, "", "so_handle marker_handle,float radius",
     "Makes the marker's collider a cylinder of the radius."},
    {"Marker_GetColliderRadius", sqf_Marker_GetColliderRadius, "float", "so_handle marker_handle",
     "Returns the radius of the marker's collider in the xy plane."},
};

const ScriptNativeEntry kCameraNatives[] = {
    {"Camera_AddAnimationToQueue", sqf_Camera_AddAnimationToQueue, "",
     "so_handle camera_handle,pointer key_value_path,(so_handle so_path_coordinates_are_relative_to)",
     "Adds the camera path to the camera's animation queue, optionally relative to a stage object."},
    {"Camera_AddAnimationToQueueAllPaths", sqf_Camera_AddAnimationToQueueAllPaths, "",
     "so_handle camera_handle,pointer key_value_store,(so_handle so_path_coordinates_are_relative_to)",
     "Adds every camera path of the key-value store to the camera's animation queue."},
    {"Camera_AddAnimationToQueueFromSelf", sqf_Camera_AddAnimationToQueueFromSelf, "",
     "so_handle camera_handle,string key_value_path_id",
     "Adds the camera's own path key value of the id to its animation queue."},
    {"Camera_RemoveAllAnimationsFromQueue", sqf_Camera_RemoveAllAnimationsFromQueue, "", "so_handle camera_handle",
     "Stops the camera's animation and empties its queue."},
    {"Camera_IsAnimationQueueFinished", sqf_Camera_IsAnimationQueueFinished, "boolean", "so_handle camera_handle",
     "Returns true when the camera's animation queue has played to its end."},
    {"Camera_SetStageCameraAfterAnimationQueueIsFinished", sqf_Camera_SetStageCameraAfterAnimationQueueIsFinished, "",
     "so_handle camera_handle_self,so_handle camera_handle_to_set_to_stage",
     "Sets the camera that becomes the stage camera when this camera's animation queue has finished."},
    {"Camera_SetStageCameraAnimationQueueLooping", sqf_Camera_SetStageCameraAnimationQueueLooping, "",
     "so_handle camera_handle_self,boolean looping", "Makes the camera's animation queue loop or not."},
};

const ScriptNativeEntry kSoundSourceNatives[] = {
    {"SoundSource_SetSoundScape", sqf_SoundSource_SetSoundScape, "", "so_handle handle,string sound_scape_filename",
     "Sets the sound scape of the sound source (\"!NONE\" for none)."},
};

const ScriptNativeEntry kDecalNatives[] = {
    {"Decal_SetColor", sqf_Decal_SetColor, "", "so_handle decal,float r,float g,float b, float a",
     "Sets the colour of the decal (1.0 is full)."},
    {"Decal_GetType", sqf_Decal_GetType, "string", "so_handle decal", "Returns the id of the decal's type."},
    {"Decal_GetTypeDimensions", sqf_Decal_GetTypeDimensions, "array[x,y,z]", "string decal_type_id",
     "Returns the size of the decal type's bounds."},
    {"Decal_SetSortLayer", sqf_Decal_SetSortLayer, "", "so_handle decal,int sort_layer",
     "Sets the draw order of the decal: 0 (bottom) to 2 (top)."},
};

}  // namespace

void RegisterLightScriptAPI() { AddScriptFunctions(kLightNatives); }
void RegisterMarkerScriptAPI() { AddScriptFunctions(kMarkerNatives); }
void RegisterCameraScriptAPI() { AddScriptFunctions(kCameraNatives); }
void RegisterSoundSourceScriptAPI() { AddScriptFunctions(kSoundSourceNatives); }
void RegisterDecalScriptAPI() { AddScriptFunctions(kDecalNatives); }
