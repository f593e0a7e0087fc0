// The Actor family of the framework script API: attributes, flags and ownership, interactions,
// models, materials and props, animations and motion of actors named by their so_handle.
#include "framework/script/script_api_actor.h"

#include <cstring>

#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/model_material.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/script/script_api_object_args.h"
#include "framework/services/script_paths.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

using namespace script_objects;

namespace {

// The so_handle at place 1 when it names an actor (the lenient style).
SOActor* ActorArg(HSQUIRRELVM vm) { return KindArg<SOActor>(vm, 1, SO_TYPE_ACTOR); }

// A handle value read by the strict reader, when it names an actor.
SOActor* ActorOf(SQInteger handle) { return KindOf<SOActor>(handle, SO_TYPE_ACTOR); }

// The actor a stage-object reference names while it is valid, else null.
SOActor* ReferencedActor(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->IsType(SO_TYPE_ACTOR) ? static_cast<SOActor*>(object) : nullptr;
}

// The actor an attribute handle names while its serial still matches, else null.
SOActor* AttributeActor(const ActorAttributesHandle& handle) {
    StageObjectHandle reference;
    reference.object = static_cast<StageObject*>(handle.object);
    reference.serial = handle.serial;
    return ReferencedActor(reference);
}

// Reads a text argument that may also be null (then *out is null); anything else fails.
ScriptArguments& NullableString(ScriptArguments& args, HSQUIRRELVM vm, const char** out) {
    const SQInteger index = args.NextIndex();
    if (index <= sq_gettop(vm) && sq_gettype(vm, index) == OT_NULL) {
        *out = nullptr;
        return args.Skip();
    }
    return args.String(out);
}

// Loads the bitmap by its script-supplied name and lets the renderable take it for the
// material's slot; the renderable holds its own reference, so the load's one is handed back.
void OverrideTexture(ActorModelRenderable* renderable, const char* material, const char* slot, const char* bitmap_name,
                     const char* function) {
    if (!CheckScriptPath(bitmap_name, function) || !dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap)
        return;
    dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(bitmap_name, 0);
    if (!bitmap) return;
    renderable->OverrideMaterialTexture(material, ModelSurfaceMaterial::GetTextureSlotByName(slot), bitmap);
    if (dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

// Three floats after a strict handle; false (after the reader's popup) when they do not read.
bool ReadActorVector(HSQUIRRELVM vm, SOActor** actor, float* v) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Float(&v[0]).Float(&v[1]).Float(&v[2]).Strict()) return false;
    *actor = ActorOf(handle);
    return *actor != nullptr;
}

// A strict handle and a text argument.
bool ReadActorAndText(HSQUIRRELVM vm, SOActor** actor, const char** text) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).String(text).Strict()) return false;
    *actor = ActorOf(handle);
    return *actor != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Attributes and flags.

static SQInteger sqf_Actor_GetAttributeHitPoints(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? PushFloat(vm, actor->attributes.hit_points) : 0;
}

static SQInteger sqf_Actor_GetAttributeMaximumHitPoints(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? PushFloat(vm, actor->attributes.max_hit_points) : 0;
}

static SQInteger sqf_Actor_GetAttributeMass(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? PushFloat(vm, actor->attributes.mass) : 0;
}

static SQInteger sqf_Actor_GetAttributeTargetActor(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? SquirrelAPI_PushStageObject(vm, AttributeActor(actor->attributes.target)) : 0;
}

static SQInteger sqf_Actor_GetAttributeDamage(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? PushFloat(vm, actor->attributes.damage) : 0;
}

static SQInteger sqf_Actor_GetAttributeDamageType(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    if (!actor) return 0;
    sq_pushinteger(vm, actor->attributes.damage_type);
    return 1;
}

static SQInteger sqf_Actor_GetActorType(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    ActorType* type = actor ? actor->GetActorType() : nullptr;
    if (!type) return 0;
    sq_pushstring(vm, type->file_name.c_str() ? type->file_name.c_str() : "", -1);
    return 1;
}

static SQInteger sqf_Actor_SetTargetAngle(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    if (!actor) return 0;
    float degrees = 0.0f;
    if (!FloatArg(vm, 2, &degrees)) {
        Popup("sqf_Actor_SetTargetAngle - parameter 2 not float");
        return 0;
    }
    actor->attributes.target_angle = degrees * kScriptDegreesToRadians;
    return 0;
}

static SQInteger sqf_Actor_GetTargetAngle(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? PushFloat(vm, actor->attributes.target_angle * kScriptRadiansToDegrees) : 0;
}

static SQInteger sqf_Actor_SetActorFlag(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* names = nullptr;
    bool on = false;
    if (!ScriptArguments(vm).Integer64(&handle).String(&names).Bool(&on).Strict()) return 0;
    if (SOActor* actor = ActorOf(handle)) actor->SetActorFlag(ActorFlagsFromString(names), on);
    return 0;
}

static SQInteger sqf_Actor_HasActorFlag(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* names = nullptr;
    if (!ReadActorAndText(vm, &actor, &names)) return 0;
    return PushBool(vm, actor->HasActorFlag(ActorFlagsFromString(names)));
}

static SQInteger sqf_Actor_IsSolid(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    return actor ? PushBool(vm, actor->HasActorFlag(ACTOR_FLAG_SOLID)) : 0;
}

static SQInteger sqf_Actor_SetOwner(HSQUIRRELVM vm) {
    SQInteger handle = 0, owner = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Integer64(&owner).Strict()) return 0;
    if (SOActor* actor = ActorOf(handle)) actor->owner.Set(ActorOf(owner));
    return 0;
}

static SQInteger sqf_Actor_GetOwner(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? SquirrelAPI_PushStageObject(vm, static_cast<StageObject*>(actor->owner.Get())) : 0;
}

static SQInteger sqf_Actor_GetActorStandingOn(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    return actor ? SquirrelAPI_PushStageObject(vm, ReferencedActor(actor->standing_on)) : 0;
}

static SQInteger sqf_Actor_SetDebugMessage(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* message = nullptr;
    ScriptArguments args(vm);
    args.Integer64(&handle);
    if (!NullableString(args, vm, &message).Strict()) return 0;
    if (SOActor* actor = ActorOf(handle)) actor->debug_message = message ? message : "";
    return 0;
}

// ---------------------------------------------------------------------------------------
// Interactions.

static SQInteger sqf_Actor_SetInteractionEnabled(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* id = nullptr;
    bool on = false;
    if (!ScriptArguments(vm).Integer64(&handle).String(&id).Bool(&on).Strict()) return 0;
    if (SOActor* actor = ActorOf(handle)) actor->SetInteractionEnabled(id, on);
    return 0;
}

static SQInteger sqf_Actor_IsInteractionEnabled(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* id = nullptr;
    if (!ReadActorAndText(vm, &actor, &id)) return 0;
    const ActorInteraction* interaction = actor->FindInteraction(id);
    return PushBool(vm, interaction && interaction->enabled);
}

static SQInteger sqf_Actor_HasInteraction(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* id = nullptr;
    if (!ReadActorAndText(vm, &actor, &id)) return 0;
    return PushBool(vm, actor->FindInteraction(id) != nullptr);
}

static SQInteger sqf_Actor_InteractWithInteraction(HSQUIRRELVM vm) {
    SQInteger handle = 0, activator_handle = 0;
    const char* id = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).Integer64(&activator_handle).String(&id).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    SOActor* activator = ActorOf(activator_handle);
    if (actor && activator) actor->InteractWithInteraction(id, activator);
    return 0;
}

static SQInteger sqf_Actor_SetInteractionText(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* id = nullptr;
    const char* text = nullptr;
    ScriptArguments args(vm);
    args.Integer64(&handle).String(&id);
    if (!NullableString(args, vm, &text).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    ActorInteraction* interaction = actor ? actor->FindInteraction(id) : nullptr;
    if (!interaction) return 0;
    // The script passes the text already translated: it is shown exactly as given.
    interaction->localize = false;
    interaction->text = text ? text : "";
    ActorInteractionInstanceManager* manager = actor->stage ? actor->stage->GetInteractionInstances() : nullptr;
    Array<ActorInteractionInstance*>* running = manager ? manager->GetInstancesOfOwner(actor) : nullptr;
    if (!running) return 0;
    for (ActorInteractionInstance* instance : *running) {
        if (instance && instance->interaction == interaction) instance->text = text ? text : "";
    }
    delete running;
    return 0;
}

static SQInteger sqf_Actor_SetInteractionTriggerParameterFloat(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* id = nullptr;
    float interval = 0.0f;
    if (!ScriptArguments(vm).Integer64(&handle).String(&id).Float(&interval).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    ActorInteraction* interaction = actor ? actor->FindInteraction(id) : nullptr;
    if (interaction) interaction->trigger_parameter_float = interval;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Models, materials and props.

static SQInteger sqf_Actor_SwitchModel(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* name = nullptr;
    if (!ReadActorAndText(vm, &actor, &name)) return 0;
    const Model* current = actor->render_instance ? actor->render_instance->model : nullptr;
    if (current && current->name.c_str() && strcmp(current->name.c_str(), name) == 0) return 0;
    if (!CheckScriptPath(name, "sqf_Actor_SwitchModel")) return 0;
    Model* model = ModelManager::GetModel(name);
    if (!model) return 0;
    // The actor takes its own reference when it keeps the model; the one taken here is handed
    // back whether the switch happened, was refused or the model did not validate.
    if (model->Validate()) actor->SwitchModel(model);
    ModelManager::ReleaseModel(model);
    return 0;
}

static SQInteger sqf_Actor_SwitchColliderModel(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* name = nullptr;
    if (!ReadActorAndText(vm, &actor, &name)) return 0;
    if (CheckScriptPath(name, "sqf_Actor_SwitchColliderModel")) actor->SwitchColliderModel(name);
    return 0;
}

static SQInteger sqf_Actor_SetModelGlowColor(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    float colour[4] = {0, 0, 0, 0};
    if (!ScriptArguments(vm)
             .Integer64(&handle)
             .Float(&colour[0])
             .Float(&colour[1])
             .Float(&colour[2])
             .Float(&colour[3])
             .Strict()) {
        return 0;
    }
    if (SOActor* actor = ActorOf(handle)) actor->model_renderable.SetGlowColor(colour);
    return 0;
}

static SQInteger sqf_Actor_OverrideModelMaterialTexture(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char *material = nullptr, *slot = nullptr, *bitmap = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).String(&material).String(&slot).String(&bitmap).Strict()) return 0;
    if (SOActor* actor = ActorOf(handle)) {
        OverrideTexture(&actor->model_renderable, material, slot, bitmap, "sqf_Actor_OverrideModelMaterialTexture");
    }
    return 0;
}

static SQInteger sqf_Actor_OverridePropModelMaterialTexture(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char *prop_id = nullptr, *material = nullptr, *slot = nullptr, *bitmap = nullptr;
    ScriptArguments args(vm);
    args.Integer64(&handle);
    NullableString(args, vm, &prop_id);
    if (!args.String(&material).String(&slot).String(&bitmap).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    if (!actor) return 0;
    ActorProp* prop = prop_id ? actor->GetPropWithId(prop_id) : nullptr;
    if (!prop) {
        FrameworkServices::Instance().PrintWarning("Unknown prop id '%s'", prop_id ? prop_id : "");
        return 0;
    }
    if (prop->actor) {
        OverrideTexture(&prop->actor->model_renderable, material, slot, bitmap,
                        "sqf_Actor_OverridePropModelMaterialTexture");
    }
    return 0;
}

static SQInteger sqf_Actor_DeleteAllDecals(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    if (SOActor* actor = ActorOf(handle)) actor->DeleteAllDecals();
    return 0;
}

static SQInteger sqf_Actor_SetPropEnabled(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* prop_id = nullptr;
    bool on = false;
    if (!ScriptArguments(vm).Integer64(&handle).String(&prop_id).Bool(&on).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    ActorProp* prop = actor ? actor->GetPropWithId(prop_id) : nullptr;
    if (prop && prop->actor) prop->actor->SetFlag(SO_FLAG_ENABLED, on);
    return 0;
}

static SQInteger sqf_Actor_GetPropActorKeyValueStore(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* prop_id = nullptr;
    if (!ReadActorAndText(vm, &actor, &prop_id)) return 0;
    ActorProp* prop = actor->GetPropWithId(prop_id);
    if (!prop || !prop->actor) return 0;
    return SquirrelAPI_PushPointer(vm, ScriptPointerKind::KeyValueStore, &prop->actor->key_values);
}

// ---------------------------------------------------------------------------------------
// Animations and motion.

static SQInteger sqf_Actor_PlayAnimation(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    const char* id = nullptr;
    if (ReadActorAndText(vm, &actor, &id)) actor->PlayAnimation(id);
    return 0;
}

static SQInteger sqf_Actor_PlayAnimationWithDelayPlaybackSpeedAndPosition(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    const char* id = nullptr;
    float delay = 0.0f, speed = 1.0f, position = 0.0f;
    if (!ScriptArguments(vm).Integer64(&handle).String(&id).Float(&delay).Float(&speed).Float(&position).Strict()) {
        return 0;
    }
    if (SOActor* actor = ActorOf(handle))
        actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(id, delay, speed, position);
    return 0;
}

static SQInteger sqf_Actor_IsAnimationPlaying(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    const char* id = nullptr;
    if (!actor || !StringArg(vm, 2, &id)) return 0;
    return PushBool(vm, actor->FindPlayingAnimation(id) != nullptr);
}

static SQInteger sqf_Actor_StopAnimationWithFade(HSQUIRRELVM vm) {
    SOActor* actor = ActorArg(vm);
    const char* id = nullptr;
    float seconds = 0.0f;
    if (actor && StringArg(vm, 2, &id) && FloatArg(vm, 3, &seconds)) actor->StopAnimationWithFade(id, seconds);
    return 0;
}

static SQInteger sqf_Actor_SetFrameCommandMoveDirection(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    float v[3];
    if (!ReadActorVector(vm, &actor, v)) return 0;
    for (int i = 0; i < 3; i++) actor->intent.direction[i] = v[i];
    return 0;
}

static SQInteger sqf_Actor_SetLinearVelocity(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    float v[3];
    if (!ReadActorVector(vm, &actor, v)) return 0;
    for (int i = 0; i < 3; i++) actor->linear_velocity[i] = v[i];
    return 0;
}

static SQInteger sqf_Actor_AddLinearVelocityImpulse(HSQUIRRELVM vm) {
    SOActor* actor = nullptr;
    float v[3];
    if (ReadActorVector(vm, &actor, v)) actor->AddLinearVelocityImpulse(vec3_t{v[0], v[1], v[2]});
    return 0;
}

static SQInteger sqf_Actor_GetLinearVelocity(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    if (!ScriptArguments(vm).Integer64(&handle).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    if (!actor) return 0;
    SquirrelManager::PushVector3(vm, actor->linear_velocity[0], actor->linear_velocity[1], actor->linear_velocity[2]);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Registration.

namespace {

const ScriptNativeEntry kActorNatives[] = {
    {"Actor_GetAttributeHitPoints", sqf_Actor_GetAttributeHitPoints, "float", "so_handle actor",
     "Returns the actor's current hit points."},
    {"Actor_GetAttributeMaximumHitPoints", sqf_Actor_GetAttributeMaximumHitPoints, "float", "so_handle actor",
     "Returns the actor's maximum hit points."},
    {"Actor_GetAttributeMass", sqf_Actor_GetAttributeMass, "float", "so_handle actor", "Returns the actor's mass."},
    {"Actor_GetAttributeTargetActor", sqf_Actor_GetAttributeTargetActor, "so_handle", "so_handle actor",
     "Returns the actor's target actor, or null when it has none."},
    {"Actor_GetAttributeDamage", sqf_Actor_GetAttributeDamage, "float", "so_handle actor",
     "Returns the damage the actor deals."},
    {"Actor_GetAttributeDamageType", sqf_Actor_GetAttributeDamageType, "integer", "so_handle actor",
     "Returns the index of the actor's damage type."},
    {"Actor_GetActorType", sqf_Actor_GetActorType, "string", "so_handle actor",
     "Returns the name of the actor's type."},
    {"Actor_SetTargetAngle", sqf_Actor_SetTargetAngle, "", "so_handle actor,float angle_degrees",
     "Sets the actor's target angle (usually the torso angle), in degrees."},
    {"Actor_GetTargetAngle", sqf_Actor_GetTargetAngle, "float", "so_handle actor",
     "Returns the actor's target angle, in degrees."},
    {"Actor_SetActorFlag", sqf_Actor_SetActorFlag, "", "so_handle actor,string flag,boolean enabled",
     "Sets or clears the actor flags of the comma-separated list (for example \"SOLID,ALIVE\")."},
    {"Actor_HasActorFlag", sqf_Actor_HasActorFlag, "boolean", "so_handle actor,string flag",
     "Returns true when any flag of the comma-separated list is set on the actor."},
    {"Actor_IsSolid", sqf_Actor_IsSolid, "boolean", "so_handle actor", "Returns true when the actor is solid."},
    {"Actor_SetOwner", sqf_Actor_SetOwner, "", "so_handle actor,so_handle owner",
     "Sets the actor's owner; a handle that names no actor clears it."},
    {"Actor_GetOwner", sqf_Actor_GetOwner, "so_handle", "so_handle actor",
     "Returns the actor's owner, or null when it has none."},
    {"Actor_GetActorStandingOn", sqf_Actor_GetActorStandingOn, "so_handle", "so_handle actor",
     "Returns the actor this actor stands on, or null when it stands on the ground."},
    {"Actor_SetDebugMessage", sqf_Actor_SetDebugMessage, "", "so_handle actor,string message",
     "Sets the actor's debug message; null clears it."},
    {"Actor_SetInteractionEnabled", sqf_Actor_SetInteractionEnabled, "",
     "so_handle actor,string interaction_id,boolean enabled", "Enables or disables the actor's interaction."},
    {"Actor_IsInteractionEnabled", sqf_Actor_IsInteractionEnabled, "boolean", "so_handle actor,string interaction_id",
     "Returns true when the actor's interaction is enabled; false when it has no such interaction."},
    {"Actor_HasInteraction", sqf_Actor_HasInteraction, "boolean", "so_handle actor,string id",
     "Returns true when the actor has an interaction with the id."},
    {"Actor_InteractWithInteraction", sqf_Actor_InteractWithInteraction, "",
     "so_handle actor,so_handle activator_actor,string interaction_id",
     "Activates the actor's interaction for the activator at once, whatever its distance."},
    {"Actor_SetInteractionText", sqf_Actor_SetInteractionText, "",
     "so_handle actor,string interaction_id,string interaction_text",
     "Sets the interaction's text, shown as given (localise it first), also on its running instances."},
    {"Actor_SetInteractionTriggerParameterFloat", sqf_Actor_SetInteractionTriggerParameterFloat, "",
     "so_handle actor,string interaction_id,float interval",
     "Sets the interaction's trigger parameter (the trigger interval where its trigger uses one)."},
    {"Actor_SwitchModel", sqf_Actor_SwitchModel, "", "so_handle actor,string model_id",
     "Switches the actor's model; one whose skeleton does not match the current one is refused."},
    {"Actor_SwitchColliderModel", sqf_Actor_SwitchColliderModel, "", "so_handle actor,string model_id",
     "Switches the actor's collider model to a model that exists and validates."},
    {"Actor_SetModelGlowColor", sqf_Actor_SetModelGlowColor, "", "so_handle actor,float r,float g,float b,float a",
     "Sets the glow colour of the actor's model."},
    {"Actor_OverrideModelMaterialTexture", sqf_Actor_OverrideModelMaterialTexture, "",
     "so_handle actor,string material_id,string texture_slot,string bitmap_name",
     "Draws the bitmap in the texture slot (\"diffuse_map\", \"normal_map\", ...) of the material's surfaces."},
    {"Actor_OverridePropModelMaterialTexture", sqf_Actor_OverridePropModelMaterialTexture, "",
     "so_handle actor,string prop_id,string material_id,string texture_slot,string bitmap_name",
     "The same texture override on the model of the actor's prop."},
    {"Actor_DeleteAllDecals", sqf_Actor_DeleteAllDecals, "", "so_handle actor",
     "Deletes every decal attached to the actor."},
    {"Actor_SetPropEnabled", sqf_Actor_SetPropEnabled, "so_handle", "so_handle actor,string prop_id,boolean enabled",
     "Enables or disables the actor's prop."},
    {"Actor_GetPropActorKeyValueStore", sqf_Actor_GetPropActorKeyValueStore, "pointer", "so_handle actor",
     "Returns the key-value store of the actor's prop with the id given as second argument, or null."},
    {"Actor_PlayAnimation", sqf_Actor_PlayAnimation, "", "so_handle actor,string animation_id",
     "Plays the animation from its start at normal speed."},
    {"Actor_PlayAnimationWithDelayPlaybackSpeedAndPosition", sqf_Actor_PlayAnimationWithDelayPlaybackSpeedAndPosition,
     "", "so_handle actor,string animation_id,float delay,float playback_speed,float relative_position",
     "Plays the animation after the delay in seconds, at the speed, from the relative position (0 to 1)."},
    {"Actor_IsAnimationPlaying", sqf_Actor_IsAnimationPlaying, "boolean", "so_handle actor,string animation_id",
     "Returns true when the animation is playing on the actor."},
    {"Actor_StopAnimationWithFade", sqf_Actor_StopAnimationWithFade, "",
     "so_handle actor,string animation_id,float fade_out_duration",
     "Stops the animation on the actor and its props, fading out over the seconds."},
    {"Actor_SetFrameCommandMoveDirection", sqf_Actor_SetFrameCommandMoveDirection, "",
     "so_handle actor,float x,float y,float z",
     "Sets the direction the actor's AI moves it in during the current think; call it only from OnThink."},
    {"Actor_SetLinearVelocity", sqf_Actor_SetLinearVelocity, "", "so_handle actor,float x,float y,float z",
     "Sets the actor's linear velocity."},
    {"Actor_AddLinearVelocityImpulse", sqf_Actor_AddLinearVelocityImpulse, "",
     "so_handle actor,float x,float y,float z", "Adds an impulse to the actor's linear velocity."},
    {"Actor_GetLinearVelocity", sqf_Actor_GetLinearVelocity, "array[x,y,z]", "so_handle actor",
     "Returns the actor's linear velocity."},
};

}  // namespace

void RegisterActorScriptAPI() {
    AddScriptFunctions(kActorNatives);
    RegisterActorQueueScriptAPI();
}
