// Registration of the framework script API and what its families share: stage-object handles,
// key values pushed by type, default values passed through and a native's own error reports.
#include "framework/script/script_api_framework.h"

#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_path.h"
#include "framework/script/script_api_actor.h"
#include "framework/script/script_api_data_families.h"
#include "framework/script/script_arguments.h"
#include "framework/script/script_compiler.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace {

struct FrameworkConstant {
    const char* name;
    int64_t value;
    const char* help;
};

const FrameworkConstant kConstants[] = {
    {"STAGE_OBJECT_TYPE_UNKNOWN", SO_TYPE_NONE, "Stage object type Unknown. No object is set to this value."},
    {"STAGE_OBJECT_TYPE_LIGHT", SO_TYPE_LIGHT, "Stage object type for Lights."},
    {"STAGE_OBJECT_TYPE_MARKER", SO_TYPE_MARKER, "Stage object type for Markers."},
    {"STAGE_OBJECT_TYPE_ACTOR", SO_TYPE_ACTOR, "Stage object type for Actors."},
    {"STAGE_OBJECT_TYPE_SOUND_SOURCE", SO_TYPE_SOUND_SOURCE, "Stage object type for Sound Sources."},
    {"STAGE_OBJECT_TYPE_DECAL", SO_TYPE_DECAL, "Stage object type for Decals."},
    {"STAGE_OBJECT_TYPE_PARTICLE_EMITTER", SO_TYPE_PARTICLE_EMITTER, "Stage object type for Particle Emitters."},
    {"STAGE_OBJECT_TYPE_CAMERA", SO_TYPE_CAMERA, "Stage object type for Cameras."},
    {"LIGHT_TYPE_POINT", LIGHT_TYPE_POINT, "Light type for point lights."},
    {"LIGHT_TYPE_DIRECTIONAL", LIGHT_TYPE_DIRECTIONAL, "Light type for directional lights."},
    {"LIGHT_TYPE_SPOT", LIGHT_TYPE_SPOT, "Light type for spot lights."},
};

// Scripts rely on these values; the stage-object kinds and light types must keep them.
static_assert(SO_TYPE_LIGHT == 1 && SO_TYPE_MARKER == 2 && SO_TYPE_ACTOR == 3 && SO_TYPE_SOUND_SOURCE == 4 &&
                  SO_TYPE_DECAL == 5 && SO_TYPE_PARTICLE_EMITTER == 6 && SO_TYPE_CAMERA == 7,
              "script stage-object type values");
static_assert(LIGHT_TYPE_POINT == 1 && LIGHT_TYPE_DIRECTIONAL == 2 && LIGHT_TYPE_SPOT == 3, "script light types");

// A script float as a handle value, truncated; a value no 64-bit integer holds (NaN included)
// reads 0, which never resolves.
SQInteger HandleFromFloat(SQFloat value) {
    const double number = static_cast<double>(value);
    if (!(number > -9.2e18 && number < 9.2e18)) return 0;
    return static_cast<SQInteger>(number);
}

// A text form pushed as a string; an absent text pushes nothing.
SQInteger PushText(HSQUIRRELVM vm, const String& text) {
    if (!text.text) return 0;
    sq_pushstring(vm, text.text, -1);
    return 1;
}

// A reference pushes its object's so_handle only while the reference holds and the object
// lives in the main stage: handles resolve there, so another stage's object would name
// whatever holds its slot in the main stage.
SQInteger PushReference(HSQUIRRELVM vm, const KeyValueStageObjectReference* value) {
    dr_stage_object_t* target = value->handle.Get();
    if (!target) return 0;
    StageObject* object = static_cast<StageObject*>(target);
    if (object->stage != FrameworkServices::Instance().main_stage) return 0;
    return SquirrelAPI_PushStageObject(vm, object);
}

SQInteger PushPointerKind(HSQUIRRELVM vm, const KeyValue* value) {
    switch (value->GetType()) {
        case KEY_VALUE_TYPE_COMMAND_WORD:
            return SquirrelAPI_PushPointer(vm, ScriptPointerKind::Command,
                                           static_cast<const KeyValueCommandWord*>(value)->command);
        case KEY_VALUE_TYPE_KEY_VALUE_STORE:
            return SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore,
                                           static_cast<const KeyValueKeyValueStore*>(value)->store);
        case KEY_VALUE_TYPE_PATH:
            return SquirrelAPI_PushPointer(vm, ScriptPointerKind::PathKeyValue,
                                           const_cast<KeyValue*>(value));
        case KEY_VALUE_TYPE_TAGS:
            return SquirrelAPI_PushPointer(vm, ScriptPointerKind::Tags,
                                           &const_cast<KeyValueTags*>(static_cast<const KeyValueTags*>(value))->tags);
        default:
            return 0;
    }
}

}  // namespace

void SquirrelAPI_RegisterFrameworkAPI() {
    SquirrelManager& manager = SquirrelManager::Instance();
    for (const FrameworkConstant& constant : kConstants) {
        manager.AddConstant(constant.name, constant.value, constant.help);
    }
    RegisterEngineScriptAPI();
    RegisterDelegateScriptAPI();
    RegisterControllerManagerScriptAPI();
    RegisterStageScriptAPI();
    RegisterGroundTileTypeScriptAPI();
    RegisterLightScriptAPI();
    RegisterStageObjectScriptAPI();
    RegisterMarkerScriptAPI();
    RegisterCameraScriptAPI();
    RegisterSoundSourceScriptAPI();
    RegisterActorScriptAPI();
    RegisterDecalScriptAPI();
    RegisterActorTypeScriptAPI();
    RegisterTagScriptAPI();
    RegisterKeyValueStoreScriptAPI();
    RegisterCommandScriptAPI();
}

StageObject* SquirrelAPI_ResolveStageObject(SQInteger handle) {
    Stage* stage = FrameworkServices::Instance().main_stage;
    if (!stage) return nullptr;
    return stage->GetStageObjectByHandle(static_cast<so_handle>(static_cast<uint64_t>(handle) & 0xFFFFFFFFu));
}

StageObject* SquirrelAPI_GetStageObjectFromSQVM(HSQUIRRELVM vm, SQInteger index) {
    SQInteger value = 0;
    switch (sq_gettype(vm, index)) {
        case OT_NULL:
            return nullptr;
        case OT_INTEGER:
        case OT_BOOL:
            ReadScriptInteger(vm, index, &value);
            return SquirrelAPI_ResolveStageObject(value);
        case OT_FLOAT: {
            SQFloat number = 0;
            sq_getfloat(vm, index, &number);
            return SquirrelAPI_ResolveStageObject(HandleFromFloat(number));
        }
        default: {
            String text;
            text.AppendFormat("SquirrelAPI_GetStageObjectFromSQVM (#%d). Stack trace:\n", static_cast<int>(index));
            text = text + SquirrelManager::Instance().GetStackTrace(vm);
            dr->DR_Popup(1, "%s", text.c_str());
            return nullptr;
        }
    }
}

StageObject* SquirrelAPI_GetStageObjectOfType(SQInteger handle, int32_t type) {
    StageObject* object = SquirrelAPI_ResolveStageObject(handle);
    return object && object->IsType(type) ? object : nullptr;
}

SQInteger SquirrelAPI_PushStageObject(HSQUIRRELVM vm, StageObject* object) {
    if (!object) return 0;
    sq_pushinteger(vm, static_cast<SQInteger>(object->GetHandle()));
    return 1;
}

SQInteger SquirrelAPI_PushKeyValue(HSQUIRRELVM vm, const KeyValue* value) {
    if (!value) return 0;
    switch (value->GetType()) {
        case KEY_VALUE_TYPE_ACTOR_TYPE:
        case KEY_VALUE_TYPE_BITMAP:
        case KEY_VALUE_TYPE_PARTICLE_EFFECT:
        case KEY_VALUE_TYPE_SOUND:
        case KEY_VALUE_TYPE_MODEL:
            return PushText(vm, value->ToString());
        case KEY_VALUE_TYPE_SCRIPT:
        case KEY_VALUE_TYPE_STAGE:
        case KEY_VALUE_TYPE_STRING:
        case KEY_VALUE_TYPE_FILE:
            return PushText(vm, static_cast<const KeyValueString*>(value)->text);
        case KEY_VALUE_TYPE_BOOLEAN:
            sq_pushbool(vm, static_cast<const KeyValueBoolean*>(value)->value ? SQTrue : SQFalse);
            return 1;
        case KEY_VALUE_TYPE_FLOAT:
            sq_pushfloat(vm, static_cast<SQFloat>(static_cast<const KeyValueFloat*>(value)->value));
            return 1;
        case KEY_VALUE_TYPE_INTEGER:
            sq_pushinteger(vm, static_cast<SQInteger>(static_cast<const KeyValueInteger*>(value)->value));
            return 1;
        case KEY_VALUE_TYPE_POSITION:
        case KEY_VALUE_TYPE_FLOAT3: {
            const KeyValueFloat3* vector = static_cast<const KeyValueFloat3*>(value);
            SquirrelManager::PushVector3(vm, vector->x, vector->y, vector->z);
            return 1;
        }
        case KEY_VALUE_TYPE_FLOAT2: {
            const KeyValueFloat2* vector = static_cast<const KeyValueFloat2*>(value);
            SquirrelManager::PushVector2(vm, vector->x, vector->y);
            return 1;
        }
        case KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE:
            return PushReference(vm, static_cast<const KeyValueStageObjectReference*>(value));
        case KEY_VALUE_TYPE_COMMAND_WORD:
        case KEY_VALUE_TYPE_KEY_VALUE_STORE:
        case KEY_VALUE_TYPE_PATH:
        case KEY_VALUE_TYPE_TAGS:
            return PushPointerKind(vm, value);
        case KEY_VALUE_TYPE_QUATERNION:
        case KEY_VALUE_TYPE_BINARY_DATA:
        case KEY_VALUE_TYPE_TRANSFORM:
            dr->DR_Popup(1, "SquirrelAPI_PushKeyValue - unsupported key-value type '%s'", value->GetTypeName());
            return 0;
        default:  // INVALID, COLOR and 25 give the script null without a message.
            return 0;
    }
}

SQInteger SquirrelAPI_PushNextArgument(ScriptArguments* reader, HSQUIRRELVM vm) {
    if (!reader || reader->FailedArgument() != 0) return 0;
    const SQInteger index = reader->NextIndex();
    if (index > sq_gettop(vm)) return 0;
    switch (sq_gettype(vm, index)) {
        case OT_USERPOINTER:
        case OT_BOOL:
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_STRING:
            reader->Skip();
            sq_push(vm, index);
            return 1;
        default:
            return 0;
    }
}

void SquirrelAPI_ReportError(HSQUIRRELVM vm, const char* message) {
    SQStackInfos info;
    if (!vm || SQ_FAILED(sq_stackinfos(vm, 0, &info))) return;
    const String call = info.funcname ? info.funcname : "unknown_function";
    String trace;
    for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(vm, level, &info)); level++) {
        trace.AppendFormat("[%d]: %s line #%d\n", static_cast<int>(level),
                           info.funcname ? info.funcname : "unknown_function",
                           ScriptCompiler::RealLine(info.source, static_cast<int>(info.line)));
    }
    dr->DR_Popup(1, "'%s' in call '%s'\n\nStack trace:\n\n%s", message ? message : "", call.c_str(), trace.c_str());
}
