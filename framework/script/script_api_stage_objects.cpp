// The StageObject family of the framework script API: identity, hierarchy, transform, key
// values, tags and flags of single stage objects named by their so_handle.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/data/key_value_kinds.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/script/script_api_object_args.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/stage.h"

using namespace script_objects;

namespace {

// The highest tag id a tag set holds.
const int kLastTagId = Tags::kWordCount * 64 - 1;

// How far the probe of a stacking placement reaches beyond the object's height.
const float kStackProbeReach = 2000.0f;
// The ground height of a cell without a ground tile: lower than anything that stands.
const float kNoGroundHeight = 10000.0f;

// Stands the object on the highest surface under (x, y): a solid actor other than itself met
// by a vertical probe from above, or the ground when nothing stands higher (up is -z). The
// object is left out of the probe by its handle, so its spatial entry need not be touched.
// A parented object gets the point in its parent's space; angle and scale stay.
void StackStageObjectOnTop(Stage* stage, StageObject* object, float x, float y) {
    const float z = object->transform.stage_position[2];
    const vec3_t from = {x, y, std::min(z, 0.0f) - kStackProbeReach};
    const vec3_t to = {x, y, std::max(z, 0.0f) + kStackProbeReach};
    float new_z = stage->GetGroundZAtPosition(vec3_t{x, y, z}, kNoGroundHeight);
    Array<StageObjectHandle> self;
    StageObjectHandle own;
    own.Set(object);
    self.Add(own);
    const StageRayHit hit = stage->RayCastActorsExcluding(from, to, ACTOR_FLAG_SOLID, &self);
    if (hit.hit && hit.point.z < new_z) new_z = hit.point.z;
    vec3_t point = {x, y, new_z};
    if (object->parent) point = TransformPoint(object->parent->transform.GetInverseWorldMatrix(), point);
    stage->SetStageObjectPosition(object, point);
}

// A "string/tag" argument at place n: an integer id (0 to the last id of a set) or a name,
// registered when new. False for any other argument.
bool TagArg(HSQUIRRELVM vm, int n, int* tag) {
    const char* name = nullptr;
    int number = 0;
    if (!ReadScriptStringOrInteger(vm, Arg(vm, n), &name, &number)) return false;
    if (name) {
        *tag = TagRegistry::GetTagById(name);
        return true;
    }
    if (number < 0 || number > kLastTagId) return false;
    *tag = number;
    return true;
}

// The key argument (place 2) of the key-value natives; null when it is not a string.
const char* KeyArg(HSQUIRRELVM vm) {
    const char* key = nullptr;
    return StringArg(vm, 2, &key) ? key : nullptr;
}

void MarkPersistent(KeyValue* value) {
    if (value) value->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
}

// The object of a strict handle read (an integer), resolved against the main stage.
StageObject* StrictObject(SQInteger handle) { return SquirrelAPI_ResolveStageObject(handle); }

// The STRING value with the key: the object's own, else for an actor its type's.
KeyValueString* FindLocalizableString(StageObject* object, const char* key) {
    KeyValueString* value = object->key_values.FindKeyValueString(key);
    if (value || !object->IsType(SO_TYPE_ACTOR)) return value;
    ActorType* type = static_cast<SOActor*>(object)->GetActorType();
    return type ? type->custom_key_values.FindKeyValueString(key) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Identity and hierarchy.

static SQInteger sqf_StageObject_IsValid(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    return PushBool(vm, object && object->serial != 0);
}

static SQInteger sqf_StageObject_GetType(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    sq_pushinteger(vm, object->type);
    return 1;
}

static SQInteger sqf_StageObject_SetId(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    const char* id = nullptr;
    object->SetId(StringArg(vm, 2, &id) ? id : "");
    return 0;
}

static SQInteger sqf_StageObject_GetId(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object || object->id.IsEmpty()) return 0;
    sq_pushstring(vm, object->GetId(), -1);
    return 1;
}

static SQInteger sqf_StageObject_GetPersistentUniqueId(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    sq_pushinteger(vm, static_cast<SQInteger>(object->puid));
    return 1;
}

static SQInteger sqf_StageObject_SetParent(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (object) object->SetParent(ObjectArg(vm, 2), true);
    return 0;
}

static SQInteger sqf_StageObject_SetParentButRetainStageTransform(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (object) object->SetParentKeepingStageTransform(ObjectArg(vm, 2), true);
    return 0;
}

static SQInteger sqf_StageObject_GetParent(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    return object ? SquirrelAPI_PushStageObject(vm, object->GetParent()) : 0;
}

static SQInteger sqf_StageObject_GetNumberOfChildren(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    sq_pushinteger(vm, object->children.Count());
    return 1;
}

static SQInteger sqf_StageObject_GetChildByIndex(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    SQInteger index = 0;
    if (!IntegerArg(vm, 2, &index)) {
        Popup("sqf_StageObject_GetChildByIndex - bad stage object index");
        return 0;
    }
    if (index < 0 || index >= object->children.Count()) return 0;
    return SquirrelAPI_PushStageObject(vm, object->children[static_cast<int>(index)]);
}

static SQInteger sqf_StageObject_GetById(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!StringArg(vm, 1, &id)) {
        Popup("sqf_StageObject_GetById - bad id");
        return 0;
    }
    Stage* stage = MainStage();
    return stage ? SquirrelAPI_PushStageObject(vm, stage->GetStageObjectById(id)) : 0;
}

static SQInteger sqf_StageObject_GetByIdAndType(HSQUIRRELVM vm) {
    const char* id = nullptr;
    SQInteger type = 0;
    if (!ScriptArguments(vm).String(&id).Integer64(&type).Strict()) return 0;
    Stage* stage = MainStage();
    if (!stage || type < SO_TYPE_LIGHT || type > SO_TYPE_CAMERA) return 0;
    return SquirrelAPI_PushStageObject(vm, stage->GetStageObjectByTypeAndId(static_cast<int32_t>(type), id));
}

// ---------------------------------------------------------------------------------------
// Transform.

static SQInteger sqf_StageObject_SetScale(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    float scale = 0.0f;
    if (!object || !FloatArg(vm, 2, &scale) || !MainStage()) return 0;
    MainStage()->SetStageObjectScale(object, scale);
    return 0;
}

static SQInteger sqf_StageObject_GetScale(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    return object ? PushFloat(vm, object->transform.scale) : 0;
}

static SQInteger sqf_StageObject_SetAngle(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    float degrees = 0.0f;
    if (!object || !FloatArg(vm, 2, &degrees) || !MainStage()) return 0;
    MainStage()->SetStageObjectAngle(object, degrees * kScriptDegreesToRadians);
    return 0;
}

static SQInteger sqf_StageObject_SetAngles(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!object || !FloatArg(vm, 2, &x) || !FloatArg(vm, 3, &y) || !FloatArg(vm, 4, &z)) return 0;
    object->transform.angles[0] = x * kScriptDegreesToRadians;
    object->transform.angles[1] = y * kScriptDegreesToRadians;
    object->transform.angles[2] = z * kScriptDegreesToRadians;
    // The whole transform update: matrices, children, bounds and chunk.
    object->OnTransformChanged();
    return 0;
}

static SQInteger sqf_StageObject_GetAngle(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    return object ? PushFloat(vm, object->transform.GetAngle() * kScriptRadiansToDegrees) : 0;
}

static SQInteger sqf_StageObject_GetPosition(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    const float* p = object->transform.position;
    SquirrelManager::PushVector3(vm, p[0], p[1], p[2]);
    return 1;
}

static SQInteger sqf_StageObject_GetStagePosition(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    if (!object) return 0;
    const float* p = object->transform.stage_position;
    SquirrelManager::PushVector3(vm, p[0], p[1], p[2]);
    return 1;
}

static SQInteger sqf_StageObject_GetPositionWithOffset(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    float ox = 0.0f, oy = 0.0f, oz = 0.0f;
    if (!ScriptArguments(vm).Integer64(&handle).Float(&ox).Float(&oy).Float(&oz).Strict()) return 0;
    StageObject* object = StrictObject(handle);
    if (!object) return 0;
    const vec3_t p = TransformPoint(object->transform.world_matrix, vec3_t{ox, oy, oz});
    SquirrelManager::PushVector3(vm, p.x, p.y, p.z);
    return 1;
}

static SQInteger sqf_StageObject_SetPosition(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!object || !FloatArg(vm, 2, &x) || !FloatArg(vm, 3, &y) || !FloatArg(vm, 4, &z) || !MainStage()) return 0;
    MainStage()->SetStageObjectPosition(object, vec3_t{x, y, z});
    return 0;
}

static SQInteger sqf_StageObject_SetPositionByStackingOnTop(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    float x = 0.0f, y = 0.0f;
    if (!object || !FloatArg(vm, 2, &x) || !FloatArg(vm, 3, &y) || !MainStage()) return 0;
    StackStageObjectOnTop(MainStage(), object, x, y);
    return 0;
}

static SQInteger sqf_StageObject_BoundsIntersectWithBox(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    float box[6];
    if (!object) return 0;
    for (int i = 0; i < 6; i++) {
        if (!FloatArg(vm, 2 + i, &box[i])) return 0;
    }
    bool overlap = true;
    for (int axis = 0; axis < 3; axis++) {
        const float low = box[axis] - box[3 + axis] * 0.5f;
        const float high = box[axis] + box[3 + axis] * 0.5f;
        overlap = overlap && object->bounds[4 + axis] < high && object->bounds[7 + axis] > low;
    }
    return PushBool(vm, overlap);
}

// ---------------------------------------------------------------------------------------
// Key values and tags.

static SQInteger sqf_StageObject_GetKeyValueStore(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    return object ? SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &object->key_values) : 0;
}

static SQInteger sqf_StageObject_GetKeyValue(HSQUIRRELVM vm) {
    ScriptArguments reader(vm);
    SQInteger handle = 0;
    const char* key = nullptr;
    if (!reader.Integer64(&handle).String(&key).Strict()) return 0;
    StageObject* object = StrictObject(handle);
    if (!object) return 0;
    const KeyValue* value = object->key_values.FindKeyValue(key);
    if (value) return SquirrelAPI_PushKeyValue(vm, value);
    return SquirrelAPI_PushNextArgument(&reader, vm);
}

static SQInteger sqf_StageObject_SetKeyValueFloat(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    float value = 0.0f;
    if (!FloatArg(vm, 3, &value)) {
        Popup("StageObject_SetKeyValueFloat bad value type.");
        return 0;
    }
    MarkPersistent(object->key_values.SetKeyValueFloat(key, value));
    return 0;
}

static SQInteger sqf_StageObject_SetKeyValueInteger(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    SQInteger value = 0;
    if (!IntegerArg(vm, 3, &value)) {
        Popup("StageObject_SetKeyValueInteger bad value type.");
        return 0;
    }
    MarkPersistent(object->key_values.SetKeyValueInteger(key, static_cast<int32_t>(value)));
    return 0;
}

static SQInteger sqf_StageObject_SetKeyValueBoolean(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    const SQInteger index = Arg(vm, 3);
    SQBool value = SQFalse;
    if (!index || sq_gettype(vm, index) != OT_BOOL || SQ_FAILED(sq_getbool(vm, index, &value))) {
        Popup("StageObject_SetKeyValueBoolean bad value type.");
        return 0;
    }
    MarkPersistent(object->key_values.SetKeyValueBoolean(key, value != SQFalse));
    return 0;
}

static SQInteger sqf_StageObject_SetKeyValueString(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    const char* value = nullptr;
    if (!StringArg(vm, 3, &value)) {
        Popup("StageObject_SetKeyValueString bad value type.");
        return 0;
    }
    MarkPersistent(object->key_values.SetKeyValueString(key, value));
    return 0;
}

static SQInteger sqf_StageObject_GetKeyValueStringLocalized(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    const KeyValueString* value = FindLocalizableString(object, key);
    if (!value) {
        dr->DR_Popup(1, "StageObject_GetKeyValueStringLocalized: unknown key value '%s'", key);
        return 0;
    }
    if (!value->HasFlag(KEY_VALUE_FLAG_LOCALIZED)) {
        dr->DR_Popup(1,
                     "StageObject_GetKeyValueStringLocalized: Key value '%s' string '%s' should be have LOCALIZED "
                     "flag enabled.",
                     key, value->text.c_str());
    }
    const String translation = LocalizationManager::Localize(value->text.text);
    if (!translation.text) return 0;
    sq_pushstring(vm, translation.text, -1);
    return 1;
}

static SQInteger sqf_StageObject_GetKeyValueStageObjectReference(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    dr_stage_object_t* target = object->key_values.GetKeyValueStageObject(key, nullptr);
    return SquirrelAPI_PushStageObject(vm, static_cast<StageObject*>(target));
}

static SQInteger sqf_StageObject_SetKeyValueStageObjectReference(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    const char* key = KeyArg(vm);
    if (!object || !key) return 0;
    StageObject* target = ObjectArg(vm, 3);
    if (target) MarkPersistent(object->key_values.SetKeyValueStageObjectReference(key, target));
    return 0;
}

static SQInteger sqf_StageObject_HasTag(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    int tag = 0;
    if (!object || !TagArg(vm, 2, &tag)) return 0;
    return PushBool(vm, object->tags.HasTag(tag));
}

static SQInteger sqf_StageObject_AddTag(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    int tag = 0;
    if (object && TagArg(vm, 2, &tag)) object->tags.SetTag(tag);
    return 0;
}

static SQInteger sqf_StageObject_RemoveTag(HSQUIRRELVM vm) {
    StageObject* object = ObjectArg(vm, 1);
    int tag = 0;
    if (object && TagArg(vm, 2, &tag)) object->tags.ClearTag(tag);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Flags (strict: the handle read as an integer).

// The object and the boolean of a flag setter; null after a reading error or for a stale handle.
static StageObject* ReadFlagSetter(HSQUIRRELVM vm, bool* on) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Bool(on).Strict()) return nullptr;
    return StrictObject(handle);
}

static SQInteger PushFlag(HSQUIRRELVM vm, uint32_t flag) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    StageObject* object = StrictObject(handle);
    return object ? PushBool(vm, object->HasFlag(flag)) : 0;
}

static SQInteger sqf_StageObject_SetVisible(HSQUIRRELVM vm) {
    bool on = false;
    if (StageObject* object = ReadFlagSetter(vm, &on)) object->SetFlag(SO_FLAG_VISIBLE, on);
    return 0;
}

static SQInteger sqf_StageObject_IsVisible(HSQUIRRELVM vm) { return PushFlag(vm, SO_FLAG_VISIBLE); }

static SQInteger sqf_StageObject_SetEnabled(HSQUIRRELVM vm) {
    bool on = false;
    StageObject* object = ReadFlagSetter(vm, &on);
    if (!object) return 0;
    object->SetFlag(SO_FLAG_ENABLED, on);
    // The whole transform update: matrices, children, bounds and chunk.
    object->OnTransformChanged();
    return 0;
}

static SQInteger sqf_StageObject_IsEnabled(HSQUIRRELVM vm) { return PushFlag(vm, SO_FLAG_ENABLED); }

static SQInteger sqf_StageObject_SetGlobal(HSQUIRRELVM vm) {
    bool on = false;
    if (StageObject* object = ReadFlagSetter(vm, &on)) object->SetGlobal(on, true);
    return 0;
}

static SQInteger sqf_StageObject_IsGlobal(HSQUIRRELVM vm) { return PushFlag(vm, SO_FLAG_GLOBAL); }

// ---------------------------------------------------------------------------------------
// Registration.

namespace {

const ScriptNativeEntry kStageObjectNatives[] = {
    {"StageObject_IsValid", sqf_StageObject_IsValid, "boolean", "so_handle handle",
     "Returns true when the handle names a living stage object."},
    {"StageObject_GetType", sqf_StageObject_GetType, "STAGE_OBJECT_TYPE_*", "so_handle handle",
     "Returns the type of the stage object (STAGE_OBJECT_TYPE_*)."},
    {"StageObject_SetId", sqf_StageObject_SetId, "", "so_handle handle,string new_id",
     "Sets the id of the stage object; anything but a string clears it."},
    {"StageObject_GetId", sqf_StageObject_GetId, "string", "so_handle handle",
     "Returns the id of the stage object, or null when it has none."},
    {"StageObject_GetPersistentUniqueId", sqf_StageObject_GetPersistentUniqueId, "integer", "so_handle handle",
     "Returns the persistent unique id of the stage object, kept across stage saves and loads."},
    {"StageObject_SetParent", sqf_StageObject_SetParent, "", "so_handle handle,so_handle new_parent_handle",
     "Sets the parent of the stage object (none when the parent handle is invalid); the local transform stays."},
    {"StageObject_SetParentButRetainStageTransform", sqf_StageObject_SetParentButRetainStageTransform, "",
     "so_handle handle,so_handle new_parent_handle",
     "Sets the parent of the stage object and recomputes its local transform so that its stage transform stays."},
    {"StageObject_GetParent", sqf_StageObject_GetParent, "so_handle", "so_handle handle",
     "Returns the parent of the stage object, or null."},
    {"StageObject_GetNumberOfChildren", sqf_StageObject_GetNumberOfChildren, "integer", "so_handle handle",
     "Returns the number of children of the stage object."},
    {"StageObject_GetChildByIndex", sqf_StageObject_GetChildByIndex, "so_handle", "so_handle so_handle, integer index",
     "Returns the child at the index (0 to the number of children - 1), or null."},
    {"StageObject_GetById", sqf_StageObject_GetById, "so_handle", "string id",
     "Returns the first stage object with the id, or null when there is none."},
    {"StageObject_GetByIdAndType", sqf_StageObject_GetByIdAndType, "so_handle", "string id,enum stage_object_type",
     "Returns the first stage object of the type with the id, or null. Faster than StageObject_GetById."},
    {"StageObject_SetScale", sqf_StageObject_SetScale, "", "so_handle handle,float scale",
     "Sets the scale of the stage object."},
    {"StageObject_GetScale", sqf_StageObject_GetScale, "float", "so_handle handle",
     "Returns the scale of the stage object."},
    {"StageObject_SetAngle", sqf_StageObject_SetAngle, "", "so_handle handle,float angle_degrees",
     "Sets the angle about z of the stage object, in degrees."},
    {"StageObject_SetAngles", sqf_StageObject_SetAngles, "",
     "so_handle handle,float angle_x,float angle_y,float angle_z",
     "Sets the angles about x, y and z of the stage object, in degrees."},
    {"StageObject_GetAngle", sqf_StageObject_GetAngle, "float", "so_handle handle",
     "Returns the angle about z of the stage object, in degrees."},
    {"StageObject_GetPosition", sqf_StageObject_GetPosition, "array[x,y,z]", "so_handle",
     "Returns the local position of the stage object."},
    {"StageObject_GetStagePosition", sqf_StageObject_GetStagePosition, "array[x,y,z]", "so_handle",
     "Returns the stage position of the stage object."},
    {"StageObject_GetPositionWithOffset", sqf_StageObject_GetPositionWithOffset, "array[x,y,z]",
     "so_handle,float offset_x,float offset_y,float offset_z",
     "Returns the stage position of the offset in the stage object's space (rotated and scaled)."},
    {"StageObject_SetPosition", sqf_StageObject_SetPosition, "", "so_handle handle,float x,float y,float z",
     "Sets the local position of the stage object."},
    {"StageObject_SetPositionByStackingOnTop", sqf_StageObject_SetPositionByStackingOnTop, "",
     "so_handle handle,float x,float y",
     "Places the stage object at x, y on top of the ground or of the solid object standing there."},
    {"StageObject_BoundsIntersectWithBox", sqf_StageObject_BoundsIntersectWithBox, "boolean",
     "so_handle handle,float center_x,float center_y,float center_z,float size_x,float size_y,float size_z",
     "Returns true when the bounds of the stage object overlap the box."},
    {"StageObject_GetKeyValueStore", sqf_StageObject_GetKeyValueStore, "pointer", "so_handle handle",
     "Returns the key-value store of the stage object."},
    {"StageObject_GetKeyValue", sqf_StageObject_GetKeyValue, "value", "so_handle handle,string key,(any default_value)",
     "Returns the key value of the stage object, or the default value (null without one) when the key is missing."},
    {"StageObject_SetKeyValueFloat", sqf_StageObject_SetKeyValueFloat, "", "so_handle handle,string key,float value",
     "Sets a persistent float key value of the stage object."},
    {"StageObject_SetKeyValueInteger", sqf_StageObject_SetKeyValueInteger, "",
     "so_handle handle,string key,integer value",
     "Sets a persistent integer key value of the stage object."},
    {"StageObject_SetKeyValueBoolean", sqf_StageObject_SetKeyValueBoolean, "",
     "so_handle handle,string key,boolean value",
     "Sets a persistent boolean key value of the stage object."},
    {"StageObject_SetKeyValueString", sqf_StageObject_SetKeyValueString, "", "so_handle handle,string key,string value",
     "Sets a persistent string key value of the stage object."},
    {"StageObject_GetKeyValueStringLocalized", sqf_StageObject_GetKeyValueStringLocalized, "string",
     "so_handle handle,string key",
     "Returns the translation of a string key value of the stage object (or of its actor type)."},
    {"StageObject_GetKeyValueStageObjectReference", sqf_StageObject_GetKeyValueStageObjectReference, "so_handle",
     "so_handle handle, string key", "Returns the stage object a reference key value names, or null."},
    {"StageObject_SetKeyValueStageObjectReference", sqf_StageObject_SetKeyValueStageObjectReference, "",
     "so_handle handle,string key,so_handle value", "Sets a persistent stage object reference key value."},
    {"StageObject_HasTag", sqf_StageObject_HasTag, "boolean", "so_handle handle,string/tag tag",
     "Returns true when the stage object has the tag."},
    {"StageObject_AddTag", sqf_StageObject_AddTag, "", "so_handle handle,string/tag tag",
     "Adds the tag to the stage object."},
    {"StageObject_RemoveTag", sqf_StageObject_RemoveTag, "", "so_handle handle,string/tag tag",
     "Removes the tag from the stage object."},
    {"StageObject_SetVisible", sqf_StageObject_SetVisible, "", "so_handle handle,boolean visible",
     "Shows or hides the stage object."},
    {"StageObject_IsVisible", sqf_StageObject_IsVisible, "boolean", "so_handle handle",
     "Returns true when the stage object is set visible (not whether it is on screen)."},
    {"StageObject_SetEnabled", sqf_StageObject_SetEnabled, "", "so_handle handle,boolean enabled",
     "Enables or disables the stage object."},
    {"StageObject_IsEnabled", sqf_StageObject_IsEnabled, "boolean", "so_handle handle",
     "Returns true when the stage object is enabled."},
    {"StageObject_SetGlobal", sqf_StageObject_SetGlobal, "", "so_handle handle,boolean enabled",
     "Makes the stage object and its children global (never unloaded with a chunk) or not."},
    {"StageObject_IsGlobal", sqf_StageObject_IsGlobal, "boolean", "so_handle handle",
     "Returns true when the stage object is global."},
};

}  // namespace

void RegisterStageObjectScriptAPI() {
    AddScriptFunctions(kStageObjectNatives);
}
