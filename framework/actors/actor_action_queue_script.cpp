// The script functions of the actor action queue. Each takes the actor's handle first; a
// handle that does not name an actor of the active stage, or a bad argument, shows the
// function's message and queues nothing.
#include <cmath>

#include "engine/core/root_services.h"
#include "framework/actors/actor_action_queue.h"
#include "framework/actors/so_actor.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/stage.h"

namespace {

const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

SOActor* ActorFromHandle(SQInteger handle) {
    Stage* stage = Stage::GetActive();
    StageObject* object = stage ? stage->GetStageObjectByHandle(static_cast<so_handle>(handle)) : nullptr;
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

// The actor at the argument (stack index 2 is the first); the message and null otherwise.
SOActor* ActorArgument(HSQUIRRELVM vm, SQInteger index, const char* message) {
    SQInteger handle = 0;
    SOActor* actor = ReadScriptInteger(vm, index, &handle) ? ActorFromHandle(handle) : nullptr;
    if (!actor && dr && dr->DR_Popup) dr->DR_Popup(1, "%s", message);
    return actor;
}

// Shows the message; the native then returns nothing.
SQInteger Fail(const char* message) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "%s", message);
    return 0;
}

SQInteger sqf_Actor_ClearActionQueue(HSQUIRRELVM vm) {
    if (SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_ClearActionQueue - bad so_handle")) actor->ClearActionQueue();
    return 0;
}

SQInteger sqf_Actor_SetLastQueuedActionAsCurrent(HSQUIRRELVM vm) {
    if (SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_SetLastQueuedActionAsCurrent - bad so_handle")) {
        actor->SetLastQueuedActionAsCurrent();
    }
    return 0;
}

SQInteger sqf_Actor_QueueActionMove(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionMove - bad so_handle");
    if (!actor) return 0;
    float x = 0.0f, y = 0.0f;
    if (!ReadScriptFloat(vm, 3, &x)) return Fail("sqf_Actor_QueueActionMove - bad x");
    if (!ReadScriptFloat(vm, 4, &y)) return Fail("sqf_Actor_QueueActionMove - bad y");
    actor->QueueActionMove({x, y, 0.0f});
    return 0;
}

SQInteger sqf_Actor_QueueActionTurn(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionTurn - bad so_handle");
    float degrees = 0.0f, multiplier = 1.0f;
    if (!actor || !ReadScriptFloat(vm, 3, &degrees)) return 0;
    if (!ReadScriptFloat(vm, 4, &multiplier)) multiplier = 1.0f;
    actor->QueueActionTurn(degrees * kDegreesToRadians, multiplier);
    return 0;
}

SQInteger sqf_Actor_QueueActionTurnTowardsPosition(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionTurnTowardsPosition - bad so_handle");
    float x = 0.0f, y = 0.0f, multiplier = 1.0f;
    if (!actor || !ReadScriptFloat(vm, 3, &x) || !ReadScriptFloat(vm, 4, &y)) return 0;
    if (!ReadScriptFloat(vm, 5, &multiplier)) multiplier = 1.0f;
    actor->QueueActionTurnTowardsPosition(x, y, multiplier);
    return 0;
}

SQInteger sqf_Actor_QueueActionPlayAnimation(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionPlayAnimation - bad so_handle");
    if (!actor) return 0;
    const char* id = nullptr;
    bool wait = false;
    if (!ReadScriptString(vm, 3, &id)) return Fail("sqf_Actor_QueueActionPlayAnimation - bad animation_id");
    if (!ReadScriptBool(vm, 4, &wait)) return Fail("sqf_Actor_QueueActionPlayAnimation - bad wait_until_finished");
    actor->QueueActionPlayAnimation(id, wait);
    return 0;
}

SQInteger sqf_Actor_QueueActionStopAnimation(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionStopAnimation - bad so_handle");
    if (!actor) return 0;
    const char* id = nullptr;
    bool wait = false;
    if (!ReadScriptString(vm, 3, &id)) return Fail("sqf_Actor_QueueActionStopAnimation - bad animation_id");
    if (!ReadScriptBool(vm, 4, &wait)) return Fail("sqf_Actor_QueueActionStopAnimation - bad wait_until_finished");
    actor->QueueActionStopAnimation(id, wait);
    return 0;
}

SQInteger sqf_Actor_QueueActionWait(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionWait - bad so_handle");
    if (!actor) return 0;
    float seconds = 0.0f;
    if (!ReadScriptFloat(vm, 3, &seconds)) return Fail("sqf_Actor_QueueActionWait - seconds_to_wait is not a number");
    actor->QueueActionWait(seconds);
    return 0;
}

SQInteger sqf_Actor_QueueActionWaitForCommandWord(HSQUIRRELVM vm) {
    const int count = ScriptArguments(vm).Count();
    if (count != 2 && count != 3) return Fail("sqf_Actor_QueueActionWaitForCommandWord - wrong number of parameters");
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionWaitForCommandWord - bad so_handle");
    if (!actor) return 0;
    const char* word = nullptr;
    const char* value = nullptr;
    if (!ReadScriptString(vm, 3, &word)) return Fail("sqf_Actor_QueueActionWaitForCommandWord - bad command_word_id");
    if (count == 3 && !ReadScriptString(vm, 4, &value)) {
        return Fail("sqf_Actor_QueueActionWaitForCommandWord - bad string_value");
    }
    actor->QueueActionWaitForCommandWord(word, value);
    return 0;
}

// Actor_QueueActionWaitForScript, Actor_QueueActionRunScript and Actor_QueueActionAnimateCamera.
template <int Which>
SQInteger sqf_ScriptAction(HSQUIRRELVM vm) {
    static const char* const bad_handle[] = {"sqf_Actor_QueueActionWaitForScript - bad so_handle",
                                             "sqf_Actor_QueueActionRunScript - bad so_handle",
                                             "sqf_Actor_QueueActionAnimateCamera- bad so_handle"};
    static const char* const bad_script[] = {"sqf_Actor_QueueActionWaitForScript - bad script",
                                             "sqf_Actor_QueueActionRunScript - bad script",
                                             "sqf_Actor_QueueActionAnimateCamera- bad script"};
    SOActor* actor = ActorArgument(vm, 2, bad_handle[Which]);
    if (!actor) return 0;
    const char* script = nullptr;
    if (!ReadScriptString(vm, 3, &script)) return Fail(bad_script[Which]);
    if (Which == 0) actor->QueueActionWaitForScript(script);
    if (Which == 1) actor->QueueActionRunScript(script);
    if (Which == 2) actor->QueueActionAnimateCamera(script);
    return 0;
}

SQInteger sqf_Actor_QueueActionSendCommandWord(HSQUIRRELVM vm) {
    const int count = ScriptArguments(vm).Count();
    if (count != 3 && count != 4) return Fail("sqf_Actor_QueueActionSendCommandWord - wrong number of parameters");
    SOActor* actor = ActorArgument(vm, 2, "sqf_Actor_QueueActionSendCommandWord - bad so_handle");
    if (!actor) return 0;
    SOActor* target = ActorArgument(vm, 3, "sqf_Actor_QueueActionSendCommandWord - bad target_so_handle");
    if (!target) return 0;
    const char* word = nullptr;
    const char* value = nullptr;
    if (!ReadScriptString(vm, 4, &word)) return Fail("sqf_Actor_QueueActionSendCommandWord - bad command_word_id");
    if (count == 4 && !ReadScriptString(vm, 5, &value)) {
        return Fail("sqf_Actor_QueueActionSendCommandWord - string_value is not a string");
    }
    actor->QueueActionSendCommandWord(target, word, value);
    return 0;
}

// Actor_QueueActionSetSolid and Actor_QueueActionSetVisible.
template <int Which>
SQInteger sqf_FlagAction(HSQUIRRELVM vm) {
    SOActor* actor = ActorArgument(vm, 2, Which == 0 ? "sqf_Actor_QueueActionSetSolid - bad so_handle"
                                                     : "sqf_Actor_QueueActionSetVisible - bad so_handle");
    if (!actor) return 0;
    bool on = false;
    if (!ReadScriptBool(vm, 3, &on)) {
        return Fail(Which == 0 ? "sqf_Actor_QueueActionSetSolid - bad is_solid"
                               : "sqf_Actor_QueueActionSetVisible - is_visible is not a boolean");
    }
    if (Which == 0) actor->QueueActionSetSolid(on);
    else actor->QueueActionSetVisible(on);
    return 0;
}

SQInteger sqf_Actor_QueueActionClearQueue(HSQUIRRELVM vm) {
    SQInteger a = 0, b = 0;
    ReadScriptInteger(vm, 2, &a);
    ReadScriptInteger(vm, 3, &b);
    SOActor* actor = ActorFromHandle(a);
    SOActor* target = ActorFromHandle(b);
    if (actor && target) actor->QueueActionClearQueue(target);
    return 0;
}

}  // namespace

void RegisterActorActionQueueScriptFunctions() {
    SquirrelManager& m = SquirrelManager::Instance();
    m.AddFunction("Actor_ClearActionQueue", sqf_Actor_ClearActionQueue, "", "so_handle actor",
                  "Clears all queued actions.");
    m.AddFunction("Actor_SetLastQueuedActionAsCurrent", sqf_Actor_SetLastQueuedActionAsCurrent, "", "so_handle actor",
                  "Moves the last queued action to the front. Should be called immediately after the action was "
                  "added to the queue.");
    m.AddFunction("Actor_QueueActionMove", sqf_Actor_QueueActionMove, "", "so_handle actor,float x,float y",
                  "Adds an action that moves the actor to the point.");
    m.AddFunction("Actor_QueueActionTurn", sqf_Actor_QueueActionTurn, "",
                  "so_handle actor,float angle_degrees,(float turn_speed_multiplier)",
                  "Adds an action that turns the actor to the angle.");
    m.AddFunction("Actor_QueueActionTurnTowardsPosition", sqf_Actor_QueueActionTurnTowardsPosition, "",
                  "so_handle actor,float x, float y,(float turn_speed_multiplier)",
                  "Adds an action that turns the actor towards the point.");
    m.AddFunction("Actor_QueueActionPlayAnimation", sqf_Actor_QueueActionPlayAnimation, "",
                  "so_handle actor,string animation_id,bool wait_until_finished",
                  "Adds an action that plays the animation, optionally waiting until it has finished.");
    m.AddFunction("Actor_QueueActionStopAnimation", sqf_Actor_QueueActionStopAnimation, "",
                  "so_handle actor,string animation_id,bool wait_until_finished",
                  "Adds an action that stops the animation.");
    m.AddFunction("Actor_QueueActionWait", sqf_Actor_QueueActionWait, "", "so_handle actor,float seconds_to_wait",
                  "Adds an action that makes the actor wait for given number of seconds without player input");
    m.AddFunction("Actor_QueueActionWaitForCommandWord", sqf_Actor_QueueActionWaitForCommandWord, "",
                  "so_handle actor,string command_word,(string string_value)",
                  "Adds an action that makes the actor wait until it receives the command word.");
    m.AddFunction("Actor_QueueActionWaitForScript", sqf_ScriptAction<0>, "", "so_handle actor,string script",
                  "Adds an action that makes the actor wait until given script function IsWaiting() returns true");
    m.AddFunction("Actor_QueueActionRunScript", sqf_ScriptAction<1>, "", "so_handle actor,string script",
                  "Adds an action that runs the script with so_self set to the actor.");
    m.AddFunction("Actor_QueueActionAnimateCamera", sqf_ScriptAction<2>, "", "so_handle actor,string script",
                  "Adds an action that animates the camera with the script.");
    m.AddFunction("Actor_QueueActionSendCommandWord", sqf_Actor_QueueActionSendCommandWord, "",
                  "so_handle actor,so_handle target_actor,string command_word,(string string_value)",
                  "Adds an action that sends the command word to the target actor.");
    m.AddFunction("Actor_QueueActionSetSolid", sqf_FlagAction<0>, "", "so_handle actor,bool is_solid",
                  "Adds an action that sets the actor solid or not.");
    m.AddFunction("Actor_QueueActionSetVisible", sqf_FlagAction<1>, "", "so_handle actor,bool is_visible",
                  "Adds an action that shows or hides the actor.");
    m.AddFunction("Actor_QueueActionClearQueue", sqf_Actor_QueueActionClearQueue, "",
                  "so_handle actor,so_handle target_actor", "Adds an action that clears the target actor's queue.");
}
