// The framework script API: the natives through which stage, actor, interaction, level-generation
// and editor scripts reach the framework's main stage, its stage objects, actor types, tags,
// key-value stores and commands. What every family shares lives here: the registration of the
// constants and families, reading a stage-object handle, the typed handles of framework objects,
// pushing a key value by its type, and reporting a native's own error.
#pragma once

#include <stdint.h>

#include <squirrel.h>

class ActorType;
class KeyValue;
class KeyValueStore;
class ScriptArguments;
class StageObject;
class Tags;
struct Command;

// Registers the eleven constants, then every family in order. Called once by the framework
// start-up after "CF_GENERAL" exists; a second call changes nothing (a name keeps its first
// registration).
void SquirrelAPI_RegisterFrameworkAPI();

// The families, in the order SquirrelAPI_RegisterFrameworkAPI calls them.
void RegisterEngineScriptAPI();
void RegisterDelegateScriptAPI();
void RegisterControllerManagerScriptAPI();
void RegisterStageScriptAPI();
void RegisterLightScriptAPI();
void RegisterStageObjectScriptAPI();
void RegisterMarkerScriptAPI();
void RegisterCameraScriptAPI();
void RegisterSoundSourceScriptAPI();
void RegisterDecalScriptAPI();

// ---- Stage-object handles (so_handle integers, resolved against the main stage). ----

// The argument at the stack index as a stage object: null for a null argument; an integer, a
// float (truncated) or a boolean resolves through the main stage's handle table (null when
// stale); any other type shows "SquirrelAPI_GetStageObjectFromSQVM (#%d). Stack trace:" with
// the stack trace and gives null.
StageObject* SquirrelAPI_GetStageObjectFromSQVM(HSQUIRRELVM vm, SQInteger index);
// A handle value resolved against the main stage; the object only when its type id is the given
// one (SO_TYPE_*), else null.
StageObject* SquirrelAPI_GetStageObjectOfType(SQInteger handle, int32_t type);
// The object resolved from a handle value, any kind; null when stale or 0.
StageObject* SquirrelAPI_ResolveStageObject(SQInteger handle);
// Pushes the object's so_handle (null pushes null); returns 1 when something was pushed.
SQInteger SquirrelAPI_PushStageObject(HSQUIRRELVM vm, StageObject* object);

// ---- Typed handles of framework objects ("pointer" arguments). ----
// Scripts never see an address: a handle names a registry entry with its kind and a
// generation, so a handle whose object has gone, or one of another kind, resolves to null.
enum class ScriptPointerKind : uint8_t {
    KeyValueStore = 1,
    Tags = 2,
    Command = 3,
    ActorType = 4,
    PathKeyValue = 5,  // a PATH key value, as the camera and action-queue natives take it
    PathNode = 6,      // a camera path node, handed to the node's script for one call
};

// Pushes a handle of the object and returns 1; a null object pushes nothing and returns 0.
SQInteger SquirrelAPI_PushPointer(HSQUIRRELVM vm, ScriptPointerKind kind, void* object);
// The object of the handle argument at the stack index when it is a live handle of that kind;
// null for anything else (no message).
void* SquirrelAPI_GetPointer(HSQUIRRELVM vm, SQInteger index, ScriptPointerKind kind);
// The same for a handle value already read as a user pointer (ScriptArguments::Pointer).
void* SquirrelAPI_ResolvePointer(void* handle, ScriptPointerKind kind);
// The handle value of the object, for callers that pass it on themselves (a script call's
// pointer argument); null for a null object. The same object and kind give the same value
// while the object lives.
void* SquirrelAPI_MakePointerHandle(ScriptPointerKind kind, void* object);
// An object that goes away: every handle of it becomes stale. Owners call it as they die
// (stores, tag sets, commands and PATH values report themselves from their destructors).
// Any thread; without a handle of the object it costs one atomic load.
void SquirrelAPI_ForgetPointer(const void* object);
// How many handles are live (tests check that they leave none behind).
int SquirrelAPI_CountPointerHandles();

inline KeyValueStore* SquirrelAPI_GetKeyValueStore(HSQUIRRELVM vm, SQInteger index) {
    return static_cast<KeyValueStore*>(SquirrelAPI_GetPointer(vm, index, ScriptPointerKind::KeyValueStore));
}
inline Tags* SquirrelAPI_GetTags(HSQUIRRELVM vm, SQInteger index) {
    return static_cast<Tags*>(SquirrelAPI_GetPointer(vm, index, ScriptPointerKind::Tags));
}
inline Command* SquirrelAPI_GetCommand(HSQUIRRELVM vm, SQInteger index) {
    return static_cast<Command*>(SquirrelAPI_GetPointer(vm, index, ScriptPointerKind::Command));
}

// ---- Values and errors. ----

// Pushes a key value by its type (a null value pushes nothing); 1 when a value was pushed.
SQInteger SquirrelAPI_PushKeyValue(HSQUIRRELVM vm, const KeyValue* value);
// Pushes the reader's next unread argument unchanged when it is a user pointer, a boolean, an
// integer, a float or a string (the reader advances); 0 for any other type or after an error.
SQInteger SquirrelAPI_PushNextArgument(ScriptArguments* reader, HSQUIRRELVM vm);
// Shows the native's own message with the script stack trace:
// "'%s' in call '%s'\n\nStack trace:\n\n%s".
void SquirrelAPI_ReportError(HSQUIRRELVM vm, const char* message);

// Degrees from scripts to radians and back.
constexpr float kScriptDegreesToRadians = 0.017453292519943295f;
constexpr float kScriptRadiansToDegrees = 57.29577951308232f;
