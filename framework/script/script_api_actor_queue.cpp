// The action-queue natives of the Actor family: each reads the actor and its arguments, shows
// the native's own message for a bad one, and otherwise hands the action to the actor, which
// sends itself the "queue_action" command that its queue turns into the action.
#include <cmath>

#include "engine/data/key_value_store.h"
#include "framework/actors/so_actor.h"
#include "framework/script/script_api_actor.h"
#include "framework/script/script_api_object_args.h"
#include "framework/script/squirrel_manager.h"

using namespace script_objects;

namespace {

// The actor at place n (read as SquirrelAPI_GetStageObjectFromSQVM reads a handle); the
// message as a popup and null when it names no actor.
SOActor* ActorAt(HSQUIRRELVM vm, int n, const char* message) {
    SOActor* actor = KindArg<SOActor>(vm, n, SO_TYPE_ACTOR);
    if (!actor) Popup(message);
    return actor;
}

SOActor* ActorOf(SQInteger handle) { return KindOf<SOActor>(handle, SO_TYPE_ACTOR); }

// Shows the message; the native then returns nothing.
SQInteger Fail(const char* message) {
    Popup(message);
    return 0;
}

// The same for the readers that answer whether they succeeded.
bool Refuse(const char* message) {
    Popup(message);
    return false;
}

bool BoolArg(HSQUIRRELVM vm, int n, bool* out) { return ReadScriptBool(vm, Arg(vm, n), out); }

// The messages of a native that takes the actor, a target actor and one more argument.
struct TargetMessages {
    const char* bad_handle;
    const char* bad_target;
    const char* bad_third;
};

// The actor and the target actor at places 1 and 2, or the message of the first that fails.
bool ReadActorAndTarget(HSQUIRRELVM vm, const TargetMessages& messages, SOActor** actor, SOActor** target) {
    *actor = ActorAt(vm, 1, messages.bad_handle);
    if (!*actor) return false;
    *target = ActorAt(vm, 2, messages.bad_target);
    return *target != nullptr;
}

// The messages of the natives that take an animation id and the wait flag, with or without a
// transition animation id between them.
struct AnimationMessages {
    const char* bad_handle;
    const char* bad_id;
    const char* bad_transition;  // null: the native takes no transition id
    const char* bad_wait;
};

struct AnimationArgs {
    SOActor* actor = nullptr;
    const char* id = nullptr;
    const char* transition = nullptr;
    bool wait = false;
};

bool ReadAnimationArgs(HSQUIRRELVM vm, const AnimationMessages& messages, AnimationArgs* args) {
    args->actor = ActorAt(vm, 1, messages.bad_handle);
    if (!args->actor) return false;
    if (!StringArg(vm, 2, &args->id)) return Refuse(messages.bad_id);
    int wait_place = 3;
    if (messages.bad_transition) {
        if (!StringArg(vm, 3, &args->transition)) return Refuse(messages.bad_transition);
        wait_place = 4;
    }
    if (!BoolArg(vm, wait_place, &args->wait)) return Refuse(messages.bad_wait);
    return true;
}

// The messages of the natives that take the actor and a script text.
struct ScriptMessages {
    const char* bad_handle;
    const char* bad_script;
};

bool ReadScriptText(HSQUIRRELVM vm, const ScriptMessages& messages, SOActor** actor, const char** script) {
    *actor = ActorAt(vm, 1, messages.bad_handle);
    if (!*actor) return false;
    if (!StringArg(vm, 2, script)) return Refuse(messages.bad_script);
    return true;
}

// The last number of Actor_QueueActionTurn and Actor_QueueActionTurnTowardsPosition: 1 when
// it is absent or not a number.
float MultiplierArg(HSQUIRRELVM vm, int n) {
    float multiplier = 1.0f;
    return FloatArg(vm, n, &multiplier) ? multiplier : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The queue itself.

static SQInteger sqf_Actor_ClearActionQueue(HSQUIRRELVM vm) {
    if (SOActor* actor = ActorAt(vm, 1, "sqf_Actor_ClearActionQueue - bad so_handle")) actor->ClearActionQueue();
    return 0;
}

static SQInteger sqf_Actor_SetLastQueuedActionAsCurrent(HSQUIRRELVM vm) {
    if (SOActor* actor = ActorAt(vm, 1, "sqf_Actor_SetLastQueuedActionAsCurrent - bad so_handle")) {
        actor->SetLastQueuedActionAsCurrent();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Moves and turns.

static SQInteger sqf_Actor_QueueActionMove(HSQUIRRELVM vm) {
    SOActor* actor = ActorAt(vm, 1, "sqf_Actor_QueueActionMove - bad so_handle");
    if (!actor) return 0;
    float x = 0.0f, y = 0.0f;
    if (!FloatArg(vm, 2, &x)) return Fail("sqf_Actor_QueueActionMove - bad x");
    if (!FloatArg(vm, 3, &y)) return Fail("sqf_Actor_QueueActionMove - bad y");
    actor->QueueActionMove(vec3_t{x, y, 0.0f});
    return 0;
}

static SQInteger sqf_Actor_QueueActionMoveAlongKeyValueStorePath(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    void* store_handle = nullptr;
    const char* key = nullptr;
    if (!ScriptArguments(vm).Integer64(&handle).Pointer(&store_handle).String(&key).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    const KeyValueStore* store =
        static_cast<const KeyValueStore*>(SquirrelAPI_ResolvePointer(store_handle, ScriptPointerKind::KeyValueStore));
    const KeyValue* path = store ? store->FindKeyValuePath(key) : nullptr;
    if (actor && path) actor->QueueActionMoveAlongPath(path);
    return 0;
}

static SQInteger sqf_Actor_QueueActionMoveToBone(HSQUIRRELVM vm) {
    static const TargetMessages kMessages = {"sqf_Actor_QueueActionMoveToBone - bad so_handle",
                                             "sqf_Actor_QueueActionMoveToBone - bad target_so_handle",
                                             "sqf_Actor_QueueActionMoveToBone - bad target_bone_id"};
    SOActor *actor = nullptr, *target = nullptr;
    if (!ReadActorAndTarget(vm, kMessages, &actor, &target)) return 0;
    const char* bone = nullptr;
    if (!StringArg(vm, 3, &bone)) return Fail(kMessages.bad_third);
    actor->QueueActionMoveToBone(target, bone);
    return 0;
}

static SQInteger sqf_Actor_QueueActionMoveToDistanceFromActor(HSQUIRRELVM vm) {
    static const TargetMessages kMessages = {"sqf_Actor_QueueActionMoveToDistanceFromActor - bad so_handle",
                                             "sqf_Actor_QueueActionMoveToDistanceFromActor - bad target_so_handle",
                                             "sqf_Actor_QueueActionMoveToDistanceFromActor - bad distance"};
    SOActor *actor = nullptr, *target = nullptr;
    if (!ReadActorAndTarget(vm, kMessages, &actor, &target)) return 0;
    float distance = 0.0f;
    if (!FloatArg(vm, 3, &distance)) return Fail(kMessages.bad_third);
    actor->QueueActionMoveToDistanceFromActor(target, distance);
    return 0;
}

static SQInteger sqf_Actor_QueueActionTurn(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    float degrees = 0.0f;
    if (!ScriptArguments(vm).Integer64(&handle).Float(&degrees).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    if (!actor) {
        SquirrelAPI_ReportError(vm, "sqf_Actor_QueueActionTurn - bad so_handle");
        return 0;
    }
    actor->QueueActionTurn(degrees * kScriptDegreesToRadians, MultiplierArg(vm, 3));
    return 0;
}

static SQInteger sqf_Actor_QueueActionTurnTowardsPosition(HSQUIRRELVM vm) {
    SQInteger handle = 0;
    float x = 0.0f, y = 0.0f;
    if (!ScriptArguments(vm).Integer64(&handle).Float(&x).Float(&y).Strict()) return 0;
    SOActor* actor = ActorOf(handle);
    if (!actor) {
        SquirrelAPI_ReportError(vm, "sqf_Actor_QueueActionTurnTowardsPosition - bad so_handle");
        return 0;
    }
    actor->QueueActionTurnTowardsPosition(x, y, MultiplierArg(vm, 4));
    return 0;
}

static SQInteger sqf_Actor_QueueActionSnapToBone(HSQUIRRELVM vm) {
    static const TargetMessages kMessages = {"sqf_Actor_QueueActionSnapToBone - bad so_handle",
                                             "sqf_Actor_QueueActionSnapToBone - bad target_so_handle",
                                             "sqf_Actor_QueueActionSnapToBone - bad target_bone_id"};
    SOActor *actor = nullptr, *target = nullptr;
    if (!ReadActorAndTarget(vm, kMessages, &actor, &target)) return 0;
    const char* bone = nullptr;
    if (!StringArg(vm, 3, &bone)) return Fail(kMessages.bad_third);
    actor->QueueActionSnapToBone(target, bone);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Animations.

static SQInteger sqf_Actor_QueueActionPlayAnimation(HSQUIRRELVM vm) {
    static const AnimationMessages kMessages = {"sqf_Actor_QueueActionPlayAnimation - bad so_handle",
                                                "sqf_Actor_QueueActionPlayAnimation - bad animation_id", nullptr,
                                                "sqf_Actor_QueueActionPlayAnimation - bad wait_until_finished"};
    AnimationArgs args;
    if (ReadAnimationArgs(vm, kMessages, &args)) args.actor->QueueActionPlayAnimation(args.id, args.wait);
    return 0;
}

static SQInteger sqf_Actor_QueueActionPlayAnimationWithParameters(HSQUIRRELVM vm) {
    static const char* const kMessages[] = {
        "sqf_Actor_QueueActionPlayAnimationWithParameters - bad so_handle",
        "sqf_Actor_QueueActionPlayAnimationWithParameters - bad animation_id",
        "sqf_Actor_QueueActionPlayAnimationWithParameters - bad playback_speed",
        "sqf_Actor_QueueActionPlayAnimationWithParameters - bad relative_start_position_between_0_and_1",
        "sqf_Actor_QueueActionPlayAnimationWithParameters - bad wait_until_finished",
    };
    SQInteger handle = 0;
    const char* id = nullptr;
    float speed = 1.0f, start = 0.0f, wait_end = 1.0f;
    bool wait = false;
    ScriptArguments args(vm);
    args.Integer64(&handle).String(&id).Float(&speed).Float(&start).Bool(&wait).OptionalFloat(&wait_end, 1.0f);
    if (!args.Strict()) {
        // The reader's popup names the argument; the native's own message follows. Too few
        // arguments fail past the last required one: its message stands for them.
        const int failed = args.FailedArgument();
        const int index = failed >= 1 && failed <= 5 ? failed - 1 : 4;
        return Fail(kMessages[index]);
    }
    SOActor* actor = ActorOf(handle);
    if (!actor) return Fail(kMessages[0]);
    if (!(start >= 0.0f && start <= 1.0f)) return Fail(kMessages[3]);
    actor->QueueActionPlayAnimationWithParameters(id, wait, speed, start, wait_end);
    return 0;
}

static SQInteger sqf_Actor_QueueActionStopAnimation(HSQUIRRELVM vm) {
    static const AnimationMessages kMessages = {"sqf_Actor_QueueActionStopAnimation - bad so_handle",
                                                "sqf_Actor_QueueActionStopAnimation - bad animation_id", nullptr,
                                                "sqf_Actor_QueueActionStopAnimation - bad wait_until_finished"};
    AnimationArgs args;
    if (ReadAnimationArgs(vm, kMessages, &args)) args.actor->QueueActionStopAnimation(args.id, args.wait);
    return 0;
}

static SQInteger sqf_Actor_QueueActionPlayAnimationWithTransition(HSQUIRRELVM vm) {
    static const AnimationMessages kMessages = {
        "sqf_Actor_QueueActionPlayAnimationWithTransition - bad so_handle",
        "sqf_Actor_QueueActionPlayAnimationWithTransition - bad animation_id",
        "sqf_Actor_QueueActionPlayAnimationWithTransition - bad transition_anim_id",
        "sqf_Actor_QueueActionPlayAnimationWithTransition - bad wait_until_finished"};
    AnimationArgs args;
    if (ReadAnimationArgs(vm, kMessages, &args)) {
        args.actor->QueueActionPlayAnimationWithTransition(args.id, args.transition, args.wait);
    }
    return 0;
}

static SQInteger sqf_Actor_QueueActionStopAnimationWithTransition(HSQUIRRELVM vm) {
    static const AnimationMessages kMessages = {
        "sqf_Actor_QueueActionStopAnimationWithTransition - bad so_handle",
        "sqf_Actor_QueueActionStopAnimationWithTransition - bad animation_id",
        "sqf_Actor_QueueActionStopAnimationWithTransition - bad transition_anim_id",
        "sqf_Actor_QueueActionStopAnimationWithTransition - bad wait_until_finished"};
    AnimationArgs args;
    if (ReadAnimationArgs(vm, kMessages, &args)) {
        args.actor->QueueActionStopAnimationWithTransition(args.id, args.transition, args.wait);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Waits, scripts and commands.

static SQInteger sqf_Actor_QueueActionWait(HSQUIRRELVM vm) {
    SOActor* actor = ActorAt(vm, 1, "sqf_Actor_QueueActionWait - bad so_handle");
    if (!actor) return 0;
    float seconds = 0.0f;
    if (!FloatArg(vm, 2, &seconds)) return Fail("sqf_Actor_QueueActionWait - seconds_to_wait is not a number");
    actor->QueueActionWait(seconds);
    return 0;
}

static SQInteger sqf_Actor_QueueActionWaitForCommandWord(HSQUIRRELVM vm) {
    const int count = ScriptArguments(vm).Count();
    if (count != 2 && count != 3) return Fail("sqf_Actor_QueueActionWaitForCommandWord - wrong number of parameters");
    SOActor* actor = ActorAt(vm, 1, "sqf_Actor_QueueActionWaitForCommandWord - bad so_handle");
    if (!actor) return 0;
    const char* word = nullptr;
    const char* value = nullptr;
    if (!StringArg(vm, 2, &word)) return Fail("sqf_Actor_QueueActionWaitForCommandWord - bad command_word_id");
    if (count == 3 && !StringArg(vm, 3, &value)) {
        return Fail("sqf_Actor_QueueActionWaitForCommandWord - bad string_value");
    }
    actor->QueueActionWaitForCommandWord(word, value);
    return 0;
}

static SQInteger sqf_Actor_QueueActionWaitForScript(HSQUIRRELVM vm) {
    static const ScriptMessages kMessages = {"sqf_Actor_QueueActionWaitForScript - bad so_handle",
                                             "sqf_Actor_QueueActionWaitForScript - bad script"};
    SOActor* actor = nullptr;
    const char* script = nullptr;
    if (ReadScriptText(vm, kMessages, &actor, &script)) actor->QueueActionWaitForScript(script);
    return 0;
}

static SQInteger sqf_Actor_QueueActionRunScript(HSQUIRRELVM vm) {
    static const ScriptMessages kMessages = {"sqf_Actor_QueueActionRunScript - bad so_handle",
                                             "sqf_Actor_QueueActionRunScript - bad script"};
    SOActor* actor = nullptr;
    const char* script = nullptr;
    if (ReadScriptText(vm, kMessages, &actor, &script)) actor->QueueActionRunScript(script);
    return 0;
}

static SQInteger sqf_Actor_QueueActionSendCommandWord(HSQUIRRELVM vm) {
    static const TargetMessages kMessages = {"sqf_Actor_QueueActionSendCommandWord - bad so_handle",
                                             "sqf_Actor_QueueActionSendCommandWord - bad target_so_handle",
                                             "sqf_Actor_QueueActionSendCommandWord - bad command_word_id"};
    const int count = ScriptArguments(vm).Count();
    if (count != 3 && count != 4) return Fail("sqf_Actor_QueueActionSendCommandWord - wrong number of parameters");
    SOActor *actor = nullptr, *target = nullptr;
    if (!ReadActorAndTarget(vm, kMessages, &actor, &target)) return 0;
    const char* word = nullptr;
    const char* value = nullptr;
    if (!StringArg(vm, 3, &word)) return Fail(kMessages.bad_third);
    if (count == 4 && !StringArg(vm, 4, &value)) {
        return Fail("sqf_Actor_QueueActionSendCommandWord - string_value is not a string");
    }
    actor->QueueActionSendCommandWord(target, word, value);
    return 0;
}

static SQInteger sqf_Actor_QueueActionSendCommand(HSQUIRRELVM vm) {
    SQInteger handle = 0, target_handle = 0;
    void* command_handle = nullptr;
    float delay = 0.0f;
    if (!ScriptArguments(vm)
             .Integer64(&handle)
             .Integer64(&target_handle)
             .Pointer(&command_handle)
             .Float(&delay)
             .Strict())
        return 0;
    SOActor* actor = ActorOf(handle);
    SOActor* target = ActorOf(target_handle);
    const Command* command =
        static_cast<const Command*>(SquirrelAPI_ResolvePointer(command_handle, ScriptPointerKind::Command));
    // The queued action carries its own copy: the script keeps and deletes its command.
    if (actor && target && command) actor->QueueActionSendCommand(target, command, delay);
    return 0;
}

static SQInteger sqf_Actor_QueueActionClearQueue(HSQUIRRELVM vm) {
    SQInteger handle = 0, target_handle = 0;
    IntegerArg(vm, 1, &handle);
    IntegerArg(vm, 2, &target_handle);
    SOActor* actor = ActorOf(handle);
    SOActor* target = ActorOf(target_handle);
    if (actor && target) actor->QueueActionClearQueue(target);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Solidity, visibility and the camera.

static SQInteger sqf_Actor_QueueActionSetSolid(HSQUIRRELVM vm) {
    SOActor* actor = ActorAt(vm, 1, "sqf_Actor_QueueActionSetSolid - bad so_handle");
    if (!actor) return 0;
    bool solid = false;
    if (!BoolArg(vm, 2, &solid)) return Fail("sqf_Actor_QueueActionSetSolid - bad is_solid");
    actor->QueueActionSetSolid(solid);
    return 0;
}

static SQInteger sqf_Actor_QueueActionSetVisible(HSQUIRRELVM vm) {
    SOActor* actor = ActorAt(vm, 1, "sqf_Actor_QueueActionSetVisible - bad so_handle");
    if (!actor) return 0;
    bool visible = false;
    if (!BoolArg(vm, 2, &visible)) return Fail("sqf_Actor_QueueActionSetVisible - is_visible is not a boolean");
    actor->QueueActionSetVisible(visible);
    return 0;
}

static SQInteger sqf_Actor_QueueActionAnimateCamera(HSQUIRRELVM vm) {
    static const ScriptMessages kMessages = {"sqf_Actor_QueueActionAnimateCamera- bad so_handle",
                                             "sqf_Actor_QueueActionAnimateCamera- bad script"};
    SOActor* actor = nullptr;
    const char* script = nullptr;
    if (ReadScriptText(vm, kMessages, &actor, &script)) actor->QueueActionAnimateCamera(script);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Registration.

namespace {

const ScriptNativeEntry kQueueNatives[] = {
    {"Actor_ClearActionQueue", sqf_Actor_ClearActionQueue, "", "so_handle actor",
     "Clears the actor's queued actions at once."},
    {"Actor_SetLastQueuedActionAsCurrent", sqf_Actor_SetLastQueuedActionAsCurrent, "", "so_handle actor",
     "Moves the last queued action to the front. Call it right after queuing that action."},
    {"Actor_QueueActionMove", sqf_Actor_QueueActionMove, "", "so_handle actor,float x,float y",
     "Adds an action that moves the actor to the point."},
    {"Actor_QueueActionMoveAlongKeyValueStorePath", sqf_Actor_QueueActionMoveAlongKeyValueStorePath, "",
     "so_handle actor,pointer key_value_store,string path_key",
     "Adds an action that moves the actor along the PATH key value of the store."},
    {"Actor_QueueActionMoveToBone", sqf_Actor_QueueActionMoveToBone, "",
     "so_handle actor,so_handle target_so_handle,string target_bone_id",
     "Adds actions that move the actor to the target's bone and turn it to the bone's heading."},
    {"Actor_QueueActionMoveToDistanceFromActor", sqf_Actor_QueueActionMoveToDistanceFromActor, "",
     "so_handle actor,so_handle target_so_handle,float distance",
     "Adds actions that move the actor to a reachable point at the distance from the target, facing it."},
    {"Actor_QueueActionTurn", sqf_Actor_QueueActionTurn, "",
     "so_handle actor,float angle_degrees,(float turn_speed_multiplier)",
     "Adds an action that turns the actor to the angle in degrees."},
    {"Actor_QueueActionTurnTowardsPosition", sqf_Actor_QueueActionTurnTowardsPosition, "",
     "so_handle actor,float x, float y,(float turn_speed_multiplier)",
     "Adds an action that turns the actor towards the point."},
    {"Actor_QueueActionSnapToBone", sqf_Actor_QueueActionSnapToBone, "",
     "so_handle actor,so_handle target_so_handle,string target_bone_id",
     "Adds an action that places the actor on the target's bone at once."},
    {"Actor_QueueActionPlayAnimation", sqf_Actor_QueueActionPlayAnimation, "",
     "so_handle actor,string animation_id,bool wait_until_finished",
     "Adds an action that plays the animation, optionally waiting until it has finished."},
    {"Actor_QueueActionPlayAnimationWithParameters", sqf_Actor_QueueActionPlayAnimationWithParameters, "",
     "so_handle actor,string animation_id,float playback_speed,float relative_start_position_between_0_and_1,bool "
     "wait_until_finished,(float relative_wait_end_position_between_0_and_1)",
     "Adds an action that plays the animation at the speed from the relative start position."},
    {"Actor_QueueActionStopAnimation", sqf_Actor_QueueActionStopAnimation, "",
     "so_handle actor,string animation_id,bool wait_until_finished", "Adds an action that stops the animation."},
    {"Actor_QueueActionPlayAnimationWithTransition", sqf_Actor_QueueActionPlayAnimationWithTransition, "",
     "so_handle actor,string animation_id,string_transition_animation_id,bool wait_until_finished",
     "Adds an action that plays the animation after the transition animation."},
    {"Actor_QueueActionStopAnimationWithTransition", sqf_Actor_QueueActionStopAnimationWithTransition, "",
     "so_handle actor,string animation_id,string_transition_animation_id,bool wait_until_finished",
     "Adds an action that stops the animation with the transition animation."},
    {"Actor_QueueActionWait", sqf_Actor_QueueActionWait, "", "so_handle actor,float seconds_to_wait",
     "Adds an action that makes the actor wait for the number of seconds."},
    {"Actor_QueueActionWaitForCommandWord", sqf_Actor_QueueActionWaitForCommandWord, "",
     "so_handle actor,string command_word,(string string_value)",
     "Adds an action that makes the actor wait until it receives the command word."},
    {"Actor_QueueActionWaitForScript", sqf_Actor_QueueActionWaitForScript, "", "so_handle actor,string script",
     "Adds an action that makes the actor wait until the script's function IsWaiting() returns true."},
    {"Actor_QueueActionRunScript", sqf_Actor_QueueActionRunScript, "", "so_handle actor,string script",
     "Adds an action that runs the script with so_self set to the actor."},
    {"Actor_QueueActionSendCommandWord", sqf_Actor_QueueActionSendCommandWord, "",
     "so_handle actor,so_handle target_actor,string command_word,(string string_value)",
     "Adds an action that sends the command word to the target actor."},
    {"Actor_QueueActionSendCommand", sqf_Actor_QueueActionSendCommand, "",
     "so_handle actor,so_handle target_actor,pointer command,float delay",
     "Adds an action that sends a copy of the command to the target actor after the delay."},
    {"Actor_QueueActionClearQueue", sqf_Actor_QueueActionClearQueue, "", "so_handle actor,so_handle target_actor",
     "Adds an action that clears the target actor's queue."},
    {"Actor_QueueActionSetSolid", sqf_Actor_QueueActionSetSolid, "", "so_handle actor,bool is_solid",
     "Adds an action that makes the actor solid or not."},
    {"Actor_QueueActionSetVisible", sqf_Actor_QueueActionSetVisible, "", "so_handle actor,bool is_visible",
     "Adds an action that shows or hides the actor."},
    {"Actor_QueueActionAnimateCamera", sqf_Actor_QueueActionAnimateCamera, "", "so_handle actor,string script",
     "Adds an action that animates the camera with the script (so_self the actor, so_camera the camera)."},
};

}  // namespace

void RegisterActorQueueScriptAPI() {
    AddScriptFunctions(kQueueNatives);
}
