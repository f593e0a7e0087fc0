// The stage natives of the framework script API that work on stage objects: creating, deleting and
// querying stage objects, effects, flags and light, commands, damage and healing, the debug
// helpers, the cameras and the editor cursor.
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/script/script_api_data_families.h"
#include "framework/script/script_api_stage.h"
#include "framework/script/script_api_stage_internal.h"
#include "framework/services/script_paths.h"
#include "framework/services/damage_types.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object_allocator.h"

using namespace script_stage;

namespace {

// Every stage-object type in a query's layer mask.
const uint32_t kAllObjectLayers = 0xFFFFFFu;
// The damage types scripts may name: 0 UNSPECIFIED to 12 RADIANT.
const SQInteger kDamageTypeCount = 13;
// The particle emitters' shortest emit interval, seconds.
const float kShortestEmitInterval = 1.0f / 60.0f;
// The most debug helpers kept at once; a script adding more in a loop drops the newest.
const int kMaxDebugHelpers = 65536;

StageObject* CreateObject(Stage* stage, int32_t type, const float* position, float angle, float scale) {
    StageObjectCreateInfo info;
    info.type = type;
    for (int i = 0; i < 3; i++) info.position[i] = position[i];
    info.angles[2] = angle;
    info.scale = scale;
    return stage->CreateStageObject(info);
}

// A script array of the objects' handles; a null entry stays null.
SQInteger PushObjectArray(HSQUIRRELVM vm, const Array<StageObject*>& objects) {
    sq_newarray(vm, 0);
    for (StageObject* object : objects) {
        if (!SquirrelAPI_PushStageObject(vm, object)) sq_pushnull(vm);
        sq_arrayappend(vm, -2);
    }
    return 1;
}

// Runs the query on the main stage's service, pushes the result and hands the array back.
template <typename Query>
SQInteger PushQuery(HSQUIRRELVM vm, Query query) {
    Stage* stage = MainStage();
    if (!stage || !stage->query_service) return 0;
    StageObjectResultArray* found = query(stage->query_service);
    PushObjectArray(vm, found->objects);
    stage->query_service->ReleaseStageObjectResultArray(found);
    return 1;
}

// An object-type argument: 1 to 7, anything else (a non-integer too) is refused.
bool ReadObjectType(HSQUIRRELVM vm, SQInteger index, int32_t* type) {
    SQInteger value = 0;
    if (!ReadScriptInteger(vm, index, &value)) value = 0;
    if (value < SO_TYPE_LIGHT || value > SO_TYPE_CAMERA) return false;
    *type = static_cast<int32_t>(value);
    return true;
}

// A file name a script gives for a resource: null when it is not a string or the path check
// refuses it.
const char* ReadResourceName(HSQUIRRELVM vm, SQInteger index, const char* function_name) {
    const char* name = nullptr;
    if (!ReadScriptString(vm, index, &name)) return nullptr;
    return CheckScriptPath(name, function_name) ? name : nullptr;
}

// Ground decals lie on the terrain under (x, y), without parent, in sort layer 0.
SODecal* CreateGroundDecal(Stage* stage, const char* type_id, float x, float y, float angle_degrees, float scale) {
    const float z = stage->GetTerrainHeightAtPosition(vec3_t{x, y, 0.0f}, 10000.0f);
    const float position[3] = {x, y, z};
    SODecal* decal = static_cast<SODecal*>(
        CreateObject(stage, SO_TYPE_DECAL, position, angle_degrees * kScriptDegreesToRadians, scale));
    if (!decal) return nullptr;
    decal->decal_type = DecalType::GetTypeById(type_id);
    for (float& channel : decal->color) channel = 1.0f;
    decal->sort_layer = 0;
    stage->FinishStageObjectCreation(decal, true);
    return decal->serial ? decal : nullptr;
}

// The (so_handle, command, delay) arguments of the two command senders; false when nothing
// is to be sent.
bool ReadCommandSend(HSQUIRRELVM vm, StageObject** object, Command** command, float* delay) {
    SQInteger handle = 0;
    if (!ReadScriptInteger(vm, At(vm, 1), &handle)) return false;
    *object = SquirrelAPI_ResolveStageObject(handle);
    *command = At(vm, 2) ? SquirrelAPI_GetCommand(vm, At(vm, 2)) : nullptr;
    *delay = 0.0f;
    if (At(vm, 3)) ReadScriptFloat(vm, At(vm, 3), delay);
    return *object && *command;
}

void SendCommand(StageObject* object, Command* command, float delay) {
    Stage* stage = MainStage();
    if (delay > 0.0f) {
        stage->SendStageObjectCommandDelayed(object, command, delay);
    } else {
        stage->SendStageObjectCommand(object, command);
    }
}

// An optional actor argument: null, a stale handle or another kind is no actor.
SOActor* OptionalActorAt(HSQUIRRELVM vm, int n) {
    SQInteger handle = 0;
    return ReadScriptInteger(vm, At(vm, n), &handle) ? ActorOf(handle) : nullptr;
}

// Hands the shape to the main stage's list (a negative lifespan keeps it a day); without a
// main stage, or with kMaxDebugHelpers shapes already there, the shape is dropped.
void AddHelper(DebugHelper* helper, float lifespan) {
    Stage* stage = MainStage();
    if (!stage || stage->debug_helpers.Count() >= kMaxDebugHelpers || !(lifespan == lifespan)) {
        delete helper;
        return;
    }
    stage->debug_helpers.Add(helper, lifespan);
}

}  // namespace

namespace script_stage {

SOActor* CreateScriptActor(Stage* stage, ActorType* type, const float* position, bool old_actor, float angle) {
    if (!stage || !type) return nullptr;
    SOActor* actor = static_cast<SOActor*>(CreateObject(stage, SO_TYPE_ACTOR, position, angle, 1.0f));
    if (!actor) return nullptr;
    actor->SetActorType(type, ACTOR_FLAG_ALIVE | (old_actor ? ACTOR_FLAG_STATIC : 0u));
    if (!actor->GetActorType() || !actor->GetAI()) {
        // A type the stage cannot make actors of: the actor goes back to its pool at once.
        if (StageObjectAllocator* allocator = StageObjectAllocator::Instance()) allocator->Free(actor);
        return nullptr;
    }
    if (old_actor) {
        actor->OnTransformChanged();
        if (!stage->IsMultichunk()) actor->SetGlobal(true, false);
    }
    stage->FinishStageObjectCreation(actor, true);
    if (actor->serial == 0) return nullptr;
    stage->SetStageObjectAngle(actor, angle);
    return actor;
}

}  // namespace script_stage

// ---- Creating and deleting stage objects. ----

static SQInteger sqf_Stage_CreateActor(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    ActorType* type = nullptr;
    const char* name = nullptr;
    float position[3];
    if (!stage || !At(vm, 1) || !ReadFloats(vm, 2, position, 3)) return 0;
    if (ReadScriptString(vm, At(vm, 1), &name)) {
        type = ActorType::GetActorType(name);
    } else {
        type = static_cast<ActorType*>(SquirrelAPI_GetPointer(vm, At(vm, 1), ScriptPointerKind::ActorType));
    }
    bool old_actor = true;
    if (At(vm, 5)) ReadScriptBool(vm, At(vm, 5), &old_actor);
    return SquirrelAPI_PushStageObject(vm, CreateScriptActor(stage, type, position, old_actor, 0.0f));
}

static SQInteger sqf_Stage_CreateMarker(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    const char* id;
    float position[3];
    if (!stage || !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 4), &id) || !ReadLastFloats(vm, position, 3)) {
        return 0;
    }
    SOMarker* marker = static_cast<SOMarker*>(CreateObject(stage, SO_TYPE_MARKER, position, 0.0f, 1.0f));
    if (!marker) return 0;
    marker->collider.kind = MarkerCollider::kCylinder;
    marker->collider.height = 10.0f;
    marker->SetColliderRadius(20.0f);
    stage->FinishStageObjectCreation(marker, true);
    if (!marker->serial) return 0;
    marker->SetId(id);
    return SquirrelAPI_PushStageObject(vm, marker);
}

static SQInteger sqf_Stage_CreateSoundSource(HSQUIRRELVM vm) {
    const char* file;
    float position[3];
    if (!ScriptArguments(vm).String(&file).Float(&position[0]).Float(&position[1]).Float(&position[2]).Strict()) {
        return 0;
    }
    Stage* stage = MainStage();
    const bool none = strcmp(file, "!NONE") == 0;
    if (!stage || (!none && !CheckScriptPath(file, "Stage_CreateSoundSource"))) return 0;
    SoundScape* scape = none ? nullptr : SoundScape::Get(file);
    SOSoundSource* source =
        static_cast<SOSoundSource*>(CreateObject(stage, SO_TYPE_SOUND_SOURCE, position, 0.0f, 1.0f));
    if (!source) return 0;
    source->SetSoundScapePointer(scape);
    source->range = scape ? scape->GetMaxRadius() : 1.0f;
    stage->FinishStageObjectCreation(source, true);
    return source->serial ? SquirrelAPI_PushStageObject(vm, source) : 0;
}

static SQInteger sqf_Stage_CreateLight(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    int32_t light_type;
    float position[3];
    if (!stage || !ReadInt(vm, ScriptArgumentFromEnd(vm, 4), &light_type) || !ReadLastFloats(vm, position, 3)) {
        return 0;
    }
    SOLight* light = static_cast<SOLight*>(CreateObject(stage, SO_TYPE_LIGHT, position, 0.0f, 1.0f));
    if (!light) return 0;
    light->light_type = light_type;
    light->SetColor(1.0f, 1.0f, 1.0f);
    light->intensity = 1.0f;
    light->SetRadius(450.0f);
    stage->FinishStageObjectCreation(light, true);
    return light->serial ? SquirrelAPI_PushStageObject(vm, light) : 0;
}

static SQInteger sqf_Stage_CreateDecalOnGround(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    float values[4];  // x, y, angle, scale
    const char* id = ReadResourceName(vm, ScriptArgumentFromEnd(vm, 5), "Stage_CreateDecalOnGround");
    if (!stage || !id || !ReadLastFloats(vm, values, 4)) return 0;
    SODecal* decal = CreateGroundDecal(stage, id, values[0], values[1], values[2], values[3]);
    if (!decal) return 0;
    if (StageChunk* chunk = decal->GetChunk()) chunk->MarkDirty(6);
    return SquirrelAPI_PushStageObject(vm, decal);
}

static SQInteger sqf_Stage_CreateTextDecalOnGround(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    float values[4];  // x, y, angle, scale
    const char* text;
    const char* id = ReadResourceName(vm, ScriptArgumentFromEnd(vm, 6), "Stage_CreateTextDecalOnGround");
    if (!stage || !id || !ReadScriptString(vm, ScriptArgumentFromEnd(vm, 5), &text) ||
        !ReadLastFloats(vm, values, 4)) {
        return 0;
    }
    SODecal* decal = CreateGroundDecal(stage, id, values[0], values[1], values[2], values[3]);
    if (!decal) return 0;
    decal->SetText(text);
    return SquirrelAPI_PushStageObject(vm, decal);
}

static SQInteger sqf_Stage_CreateParticleEmitter(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    float values[4];  // x, y, z, interval
    const char* file = ReadResourceName(vm, ScriptArgumentFromEnd(vm, 5), "Stage_CreateParticleEmitter");
    if (!stage || !file || !ReadLastFloats(vm, values, 4)) return 0;
    SOParticleEmitter* emitter =
        static_cast<SOParticleEmitter*>(CreateObject(stage, SO_TYPE_PARTICLE_EMITTER, values, 0.0f, 1.0f));
    if (!emitter) return 0;
    stage->FinishStageObjectCreation(emitter, true);
    if (!emitter->serial) return 0;
    emitter->SetEffect(ParticleEffectManager::GetEffect(file));
    emitter->SetEmitInterval(std::fmax(values[3], kShortestEmitInterval));
    return SquirrelAPI_PushStageObject(vm, emitter);
}

static SQInteger sqf_Stage_DeleteStageObject(HSQUIRRELVM vm) {
    StageObject* object = At(vm, 1) ? SquirrelAPI_GetStageObjectFromSQVM(vm, At(vm, 1)) : nullptr;
    if (object && MainStage()) MainStage()->DeleteStageObject(object);
    return 0;
}

// ---- Queries. ----

static SQInteger sqf_Stage_QueryStageObjectsInsideRectangle(HSQUIRRELVM vm) {
    float x, y, width, height;
    if (!ScriptArguments(vm).Float(&x).Float(&y).Float(&width).Float(&height).Strict()) return 0;
    return PushQuery(vm, [&](StageQueryService* queries) {
        return queries->QueryStageObjectsInBox(kAllObjectLayers, vec3_t{x, y, 0.0f}, vec3_t{width, height, 10000.0f});
    });
}

static SQInteger sqf_Stage_QueryStageObjectsInsideBox(HSQUIRRELVM vm) {
    vec3_t centre, size;
    if (!ScriptArguments(vm)
             .Float(&centre.x).Float(&centre.y).Float(&centre.z)
             .Float(&size.x).Float(&size.y).Float(&size.z)
             .Strict()) {
        return 0;
    }
    return PushQuery(vm, [&](StageQueryService* queries) {
        return queries->QueryStageObjectsInBox(kAllObjectLayers, centre, size);
    });
}

static SQInteger sqf_Stage_QueryStageObjectsInRadius(HSQUIRRELVM vm) {
    vec3_t centre;
    float radius;
    if (!ScriptArguments(vm).Float(&centre.x).Float(&centre.y).Float(&centre.z).Float(&radius).Strict()) return 0;
    return PushQuery(vm, [&](StageQueryService* queries) {
        return queries->QueryStageObjectsInRadius(kAllObjectLayers, centre, radius);
    });
}

static SQInteger sqf_Stage_QueryStageObjectsWithTag(HSQUIRRELVM vm) {
    int32_t type;
    const char* name = nullptr;
    int tag = 0;
    if (!ReadObjectType(vm, At(vm, 1), &type) || !ReadScriptStringOrInteger(vm, At(vm, 2), &name, &tag)) return 0;
    if (name) tag = TagRegistry::GetTagById(name);
    // Tag sets hold ids below the registry's size only; 0 is no tag.
    if (tag < 1 || tag >= TagRegistry::kMaxTags) return 0;
    return PushQuery(vm, [&](StageQueryService* queries) { return queries->QueryStageObjectsWithTag(1u << type, tag); });
}

// The actors of the type among the sphere's actors; the order of the kept ones is not the
// query order (a dropped entry takes the last one).
static void KeepActorsOfType(Array<StageObject*>* objects, ActorType* type) {
    for (int i = 0; i < objects->Count();) {
        StageObject* object = (*objects)[i];
        if (object && object->IsType(SO_TYPE_ACTOR) && static_cast<SOActor*>(object)->GetActorType() == type) {
            i++;
            continue;
        }
        (*objects)[i] = (*objects)[objects->Count() - 1];
        objects->RemoveAt(objects->Count() - 1);
    }
}

static SQInteger sqf_Stage_QueryNearestActorWithType(HSQUIRRELVM vm) {
    vec3_t centre;
    float radius;
    const char* name;
    if (!ScriptArguments(vm).Float(&centre.x).Float(&centre.y).Float(&centre.z).Float(&radius).String(&name).Strict()) {
        return 0;
    }
    Stage* stage = MainStage();
    if (!stage || !stage->query_service) return 0;
    ActorType* type = ActorType::GetActorType(name);
    ActorResultArray* found = stage->query_service->QueryActorsInRadius(centre, radius, false);
    SOActor* nearest = nullptr;
    float nearest_distance = 0.0f;
    for (int i = 0; i < found->count; i++) {
        SOActor* actor = found->items[i];
        if (!actor || actor->GetActorType() != type) continue;
        const float* p = actor->transform.stage_position;
        const float dx = p[0] - centre.x, dy = p[1] - centre.y, dz = p[2] - centre.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        if (!nearest || distance < nearest_distance) {
            nearest = actor;
            nearest_distance = distance;
        }
    }
    stage->query_service->ReleaseActorResultArray(found);
    return SquirrelAPI_PushStageObject(vm, nearest);
}

static SQInteger sqf_Stage_QueryStageObjectsWithId(HSQUIRRELVM vm) {
    int32_t type;
    const char* id;
    if (!ReadObjectType(vm, At(vm, 1), &type) || !ReadScriptString(vm, At(vm, 2), &id)) return 0;
    return PushQuery(vm, [&](StageQueryService* queries) { return queries->QueryStageObjectsWithId(1u << type, id); });
}

static SQInteger sqf_Stage_QueryActorsWithTypeInRadius(HSQUIRRELVM vm) {
    vec3_t centre;
    float radius;
    const char* name;
    if (!ScriptArguments(vm).Float(&centre.x).Float(&centre.y).Float(&centre.z).Float(&radius).String(&name).Strict()) {
        return 0;
    }
    ActorType* type = ActorType::GetActorType(name);
    return PushQuery(vm, [&](StageQueryService* queries) {
        StageObjectResultArray* found = queries->QueryStageObjectsInRadius(1u << SO_TYPE_ACTOR, centre, radius);
        KeepActorsOfType(&found->objects, type);
        return found;
    });
}

// ---- Effects, flags and light. ----

static SQInteger sqf_Stage_SpawnEffect(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    float values[4];  // x, y, z, angle about z in degrees
    const char* file = ReadResourceName(vm, At(vm, 1), "Stage_SpawnEffect");
    if (!stage || !file || !ReadFloats(vm, 2, values, 4)) return 0;
    ParticleEffect* effect = ParticleEffectManager::GetEffect(file);
    if (!effect) return 0;
    const float half_angle = values[3] * kScriptDegreesToRadians / 2.0f;
    ParticleSpawnParameters spawn;
    spawn.system = stage->particle_system;
    for (int i = 0; i < 3; i++) spawn.position[i] = values[i];
    spawn.orientation[0] = std::cos(half_angle);
    spawn.orientation[3] = std::sin(half_angle);
    ParticleEffectManager::SpawnEffectWithParameters(effect, spawn);
    return 0;
}

static SQInteger sqf_Stage_IsStageEditorOpen(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return PushBool(vm, stage && stage->stage_editor_open);
}

static SQInteger sqf_Stage_IsGameStarted(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return PushBool(vm, stage && stage->game_mode && stage->game_started);
}

static SQInteger sqf_Stage_SetAmbientLight(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    float rgb[3];
    if (stage && ReadLastFloats(vm, rgb, 3)) stage->SetAmbientLight(rgb[0], rgb[1], rgb[2]);
    return 0;
}

static SQInteger sqf_Stage_GetKeyValueStore(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &stage->key_values) : 0;
}

// ---- Commands, damage and healing. ----

static SQInteger sqf_Stage_SendStageObjectCommand(HSQUIRRELVM vm) {
    StageObject* object;
    Command* command;
    float delay;
    if (ReadCommandSend(vm, &object, &command, &delay)) SendCommand(object, command, delay);
    return 0;
}

// The command is deleted only once it was sent; a command that could not be sent stays the
// script's, for Command_Delete.
static SQInteger sqf_Stage_SendStageObjectCommandWithDelete(HSQUIRRELVM vm) {
    StageObject* object;
    Command* command;
    float delay;
    if (!ReadCommandSend(vm, &object, &command, &delay)) return 0;
    SendCommand(object, command, delay);
    // Only a command the script made is freed here; one a key value owns stays with it.
    SquirrelAPI_DeleteScriptCommand(command);
    return 0;
}

static SQInteger sqf_Stage_SendStageObjectCommandWord(HSQUIRRELVM vm) {
    StageObject* object = At(vm, 1) ? SquirrelAPI_GetStageObjectFromSQVM(vm, At(vm, 1)) : nullptr;
    const char* name = nullptr;
    int number = 0;
    if (!object || !ReadScriptStringOrInteger(vm, At(vm, 2), &name, &number)) return 0;
    if (name) number = GetCommandWordId(name);
    // An id no word holds names nothing a receiver knows.
    if (number < 0 || number >= GetCommandWordCount()) return 0;
    Command command;
    command.InitWithCommandWord(static_cast<uint16_t>(number));
    MainStage()->SendStageObjectCommand(object, &command);
    return 0;
}

static SQInteger sqf_Stage_KillActorAndStartDeathAnimation(HSQUIRRELVM vm) {
    SQInteger handle;
    const char* animation;
    if (!ScriptArguments(vm).Integer64(&handle).OptionalString(&animation, "").Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    if (!actor) return 0;
    if (animation && animation[0]) {
        MainStage()->KillActorAndStartDeathAnimation(actor, animation);
    } else {
        MainStage()->KillActor(actor);
    }
    return 0;
}

static SQInteger sqf_Stage_DealDamage(HSQUIRRELVM vm) {
    SQInteger target_handle;
    float damage;
    const char* type_name;
    int type_number;
    if (!ScriptArguments(vm).Skip().Integer64(&target_handle).Float(&damage).StringOrInteger(&type_name, &type_number)
             .Strict()) {
        return 0;
    }
    SOActor* target = ActorOf(target_handle);
    if (!target) return 0;
    SQInteger damage_type = type_name ? FindDamageType(type_name) : type_number;
    if (type_name && damage_type < 0) damage_type = 0;
    if (damage_type < 0 || damage_type >= kDamageTypeCount) {
        SquirrelAPI_ReportError(vm, "Invalid damage type value.");
        return 0;
    }
    if (target->stage) {
        target->stage->DealDamage(OptionalActorAt(vm, 1), target, static_cast<int32_t>(damage_type), damage);
    }
    return 0;
}

static SQInteger sqf_Stage_HealActor(HSQUIRRELVM vm) {
    SQInteger target_handle;
    float amount;
    if (!ScriptArguments(vm).Skip().Integer64(&target_handle).Float(&amount).Strict()) return 0;
    SOActor* target = ActorOf(target_handle);
    if (target && target->stage) target->stage->HealActor(OptionalActorAt(vm, 1), target, amount);
    return 0;
}

// ---- Debug drawing. ----

static SQInteger sqf_Stage_DebugRemoveAllHelpers(HSQUIRRELVM) {
    if (Stage* stage = MainStage()) stage->debug_helpers.Clear();
    return 0;
}

static SQInteger sqf_Stage_DebugAddHelperLine(HSQUIRRELVM vm) {
    float from[3], to[3], lifespan;
    if (!ScriptArguments(vm)
             .Float(&from[0]).Float(&from[1]).Float(&from[2])
             .Float(&to[0]).Float(&to[1]).Float(&to[2])
             .Float(&lifespan)
             .Strict()) {
        return 0;
    }
    AddHelper(new DebugHelperLine(from[0], from[1], from[2], to[0], to[1], to[2]), lifespan);
    return 0;
}

static SQInteger sqf_Stage_DebugAddHelperBox(HSQUIRRELVM vm) {
    float centre[3], size[3], lifespan;
    if (!ScriptArguments(vm)
             .Float(&centre[0]).Float(&centre[1]).Float(&centre[2])
             .Float(&size[0]).Float(&size[1]).Float(&size[2])
             .Float(&lifespan)
             .Strict()) {
        return 0;
    }
    float minimum[3], maximum[3];
    for (int i = 0; i < 3; i++) {
        minimum[i] = centre[i] - size[i] / 2.0f;
        maximum[i] = centre[i] + size[i] / 2.0f;
    }
    AddHelper(new DebugHelperBox(minimum, maximum), lifespan);
    return 0;
}

static SQInteger sqf_Stage_DebugAddHelperText(HSQUIRRELVM vm) {
    float position[3];
    const char* text;
    float lifespan;
    if (!ScriptArguments(vm)
             .Float(&position[0]).Float(&position[1]).Float(&position[2])
             .String(&text).Float(&lifespan)
             .Strict()) {
        return 0;
    }
    AddHelper(new DebugHelperText(position[0], position[1], position[2], "%s", text), lifespan);
    return 0;
}

// ---- Cameras and the editor cursor. ----

static SQInteger sqf_Stage_SetActiveCamera(HSQUIRRELVM vm) {
    SQInteger handle;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    StageObject* camera = SquirrelAPI_GetStageObjectOfType(handle, SO_TYPE_CAMERA);
    if (camera) MainStage()->SetActiveCamera(static_cast<SOCamera*>(camera));
    return 0;
}

static SQInteger sqf_Stage_GetActiveCamera(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? SquirrelAPI_PushStageObject(vm, stage->active_camera) : 0;
}

static SQInteger sqf_Stage_GetBaseCamera(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    return stage ? SquirrelAPI_PushStageObject(vm, stage->base_camera) : 0;
}

// The main stage's editor cursor, which the stage editor's status line moves; (0, 0, 0)
// without a stage.
static SQInteger sqf_Stage_GetEditorCursorPosition(HSQUIRRELVM vm) {
    Stage* stage = MainStage();
    const vec3_t cursor = stage ? stage->editor_cursor : vec3_t{0.0f, 0.0f, 0.0f};
    SquirrelManager::PushVector3(vm, cursor.x, cursor.y, cursor.z);
    return 1;
}

static SQInteger sqf_Stage_SetEditorCursorPosition(HSQUIRRELVM vm) {
    float position[3];
    if (!ScriptArguments(vm).Float(&position[0]).Float(&position[1]).Float(&position[2]).Strict()) return 0;
    if (Stage* stage = MainStage()) stage->editor_cursor = vec3_t{position[0], position[1], position[2]};
    return 0;
}

// ---- Registration, in the API's order. ----

namespace script_stage {

void RegisterStageObjectNatives(SquirrelManager& m) {
    m.AddFunction("Stage_CreateActor", sqf_Stage_CreateActor, "so_handle",
                  "string/pointer actor_type,float x,float y,float z,boolean spawn_as_old_actor=true",
                  "Creates an actor of the type at the position.");
    m.AddFunction("Stage_CreateMarker", sqf_Stage_CreateMarker, "so_handle", "string id,float x,float y,float z",
                  "Creates a marker with the id at the position.");
    m.AddFunction("Stage_CreateSoundSource", sqf_Stage_CreateSoundSource, "so_handle",
                  "string sound_file,float x,float y,float z", "Creates a sound source of the sound scape.");
    m.AddFunction("Stage_CreateLight", sqf_Stage_CreateLight, "so_handle", "LIGHT_TYPE_* type,float x,float y,float z",
                  "Creates a white light of the type with radius 450.");
    m.AddFunction("Stage_CreateDecalOnGround", sqf_Stage_CreateDecalOnGround, "so_handle",
                  "string decal_type_id,float x,float y,float angle_in_degrees,float scale",
                  "Creates a decal on the ground at the position.");
    m.AddFunction("Stage_CreateTextDecalOnGround", sqf_Stage_CreateTextDecalOnGround, "so_handle",
                  "string decal_type_id,string text,float x,float y,float angle_in_degrees,float scale",
                  "Creates a text decal on the ground at the position.");
    m.AddFunction("Stage_CreateParticleEmitter", sqf_Stage_CreateParticleEmitter, "so_handle",
                  "string effect_filename,float x,float y,float z,float emit_interval_seconds",
                  "Creates a particle emitter of the effect at the position.");
    m.AddFunction("Stage_DeleteStageObject", sqf_Stage_DeleteStageObject, "", "so_handle handle",
                  "Deletes the stage object and its children.");
    m.AddFunction("Stage_QueryStageObjectsInsideRectangle", sqf_Stage_QueryStageObjectsInsideRectangle,
                  "array[so_handle,...]", "float center_x,float center_y,float width,float height",
                  "Returns the stage objects whose bounds overlap the rectangle.");
    m.AddFunction("Stage_QueryStageObjectsInsideBox", sqf_Stage_QueryStageObjectsInsideBox, "array[so_handle,...]",
                  "float center_x,float center_y,float center_z,float size_x,float size_y,float size_z",
                  "Returns the stage objects whose bounds overlap the box.");
    m.AddFunction("Stage_QueryStageObjectsInRadius", sqf_Stage_QueryStageObjectsInRadius, "array[so_handle,...]",
                  "float center_x,float center_y,float center_z,float radius",
                  "Returns the stage objects whose bounding spheres touch the sphere.");
    m.AddFunction("Stage_QueryStageObjectsWithTag", sqf_Stage_QueryStageObjectsWithTag, "array[so_handle,...]",
                  "enum stage_object_type,string/tag tag_required",
                  "Returns the stage objects of the type that carry the tag.");
    m.AddFunction("Stage_QueryNearestActorWithType", sqf_Stage_QueryNearestActorWithType, "so_handle",
                  "float x,float y,float z,float radius,string actor_type",
                  "Returns the nearest actor of the type within the radius, or null.");
    m.AddFunction("Stage_QueryStageObjectsWithId", sqf_Stage_QueryStageObjectsWithId, "array[so_handle,...]",
                  "enum stage_object_type,string id_required", "Returns the stage objects of the type with the id.");
    m.AddFunction("Stage_QueryActorsWithTypeInRadius", sqf_Stage_QueryActorsWithTypeInRadius, "array[so_handle,...]",
                  "float x,float y,float z,float radius,string actor_type",
                  "Returns the actors of the type within the radius.");
    m.AddFunction("Stage_SpawnEffect", sqf_Stage_SpawnEffect, "",
                  "string effect,float x,float y,float z,float angle_z_degrees",
                  "Spawns the particle effect once at the position.");
    m.AddFunction("Stage_IsStageEditorOpen", sqf_Stage_IsStageEditorOpen, "boolean", "",
                  "True when the stage editor is open.");
    m.AddFunction("Stage_IsGameStarted", sqf_Stage_IsGameStarted, "boolean", "",
                  "True when the game has been started on the stage.");
    m.AddFunction("Stage_SetAmbientLight", sqf_Stage_SetAmbientLight, "", "float r,float g,float b",
                  "Sets the ambient light of the stage.");
    m.AddFunction("Stage_GetKeyValueStore", sqf_Stage_GetKeyValueStore, "pointer", "",
                  "Returns the key-value store of the stage.");
    m.AddFunction("Stage_SendStageObjectCommand", sqf_Stage_SendStageObjectCommand, "",
                  "so_handle so_handle,pointer command,(float delay=0)",
                  "Sends the command to the stage object, after the delay when one is given.");
    m.AddFunction("Stage_SendStageObjectCommandWithDelete", sqf_Stage_SendStageObjectCommandWithDelete, "",
                  "so_handle so_handle,pointer command,(float delay=0)",
                  "Sends the command to the stage object, then deletes the command.");
    m.AddFunction("Stage_SendStageObjectCommandWord", sqf_Stage_SendStageObjectCommandWord, "",
                  "so_handle handle,string/integer command_word",
                  "Sends a command of the word alone to the stage object.");
    m.AddFunction("Stage_KillActorAndStartDeathAnimation", sqf_Stage_KillActorAndStartDeathAnimation, "",
                  "so_handle handle,(string animation_id)",
                  "Kills the actor and plays the death animation, or the type's own.");
    m.AddFunction("Stage_DealDamage", sqf_Stage_DealDamage, "",
                  "so_handle dealer_actor,so_handle target_actor,float damage,string/integer damage_type",
                  "Deals damage of the type to the target actor.");
    m.AddFunction("Stage_HealActor", sqf_Stage_HealActor, "",
                  "so_handle healer_actor,so_handle target_actor,float heal_amount", "Heals the target actor.");
    m.AddFunction("Stage_DebugRemoveAllHelpers", sqf_Stage_DebugRemoveAllHelpers, "", "",
                  "Removes every debug helper.");
    m.AddFunction("Stage_DebugAddHelperLine", sqf_Stage_DebugAddHelperLine, "",
                  "float x1,float y1,float z1,float x2,float y2,float z2,float lifespan_in_seconds",
                  "Draws a debug line for the lifespan.");
    m.AddFunction("Stage_DebugAddHelperBox", sqf_Stage_DebugAddHelperBox, "",
                  "float center_x,float center_y,float center_z,float size_x,float size_y,float size_z,"
                  "float lifespan_in_seconds",
                  "Draws a debug box for the lifespan.");
    m.AddFunction("Stage_DebugAddHelperText", sqf_Stage_DebugAddHelperText, "",
                  "float x,float y,float z,string text,float lifespan_in_seconds",
                  "Draws a debug text for the lifespan.");
    m.AddFunction("Stage_SetActiveCamera", sqf_Stage_SetActiveCamera, "", "so_handle camera",
                  "Makes the camera the stage's active camera.");
    m.AddFunction("Stage_GetActiveCamera", sqf_Stage_GetActiveCamera, "so_handle", "",
                  "Returns the stage's active camera.");
    m.AddFunction("Stage_GetBaseCamera", sqf_Stage_GetBaseCamera, "so_handle", "", "Returns the stage's base camera.");
    m.AddFunction("Stage_GetEditorCursorPosition", sqf_Stage_GetEditorCursorPosition, "array[float]", "",
                  "Returns the position of the stage editor cursor.");
    m.AddFunction("Stage_SetEditorCursorPosition", sqf_Stage_SetEditorCursorPosition, "", "float x,float y,float z",
                  "Sets the position of the stage editor cursor.");
}

}  // namespace script_stage
