// What the two files of the stage script API share: arguments by place, the main stage,
// results pushed to scripts, and the registration of the second file's natives.
#pragma once

#include <cstdint>

#include <squirrel.h>

#include "framework/actors/so_actor.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

namespace script_stage {

// The stage every native works on.
inline Stage* MainStage() { return FrameworkServices::Instance().main_stage; }

// Stack index of argument n counted from the first (1) after `this`; 0 when the call has fewer.
inline SQInteger At(HSQUIRRELVM vm, int n) {
    const SQInteger index = static_cast<SQInteger>(n) + 1;
    return n >= 1 && index <= sq_gettop(vm) ? index : 0;
}

// A script integer as an int32; values outside give false (no cell or id is that far out).
inline bool ReadInt(HSQUIRRELVM vm, SQInteger index, int32_t* out) {
    SQInteger value = 0;
    if (!ReadScriptInteger(vm, index, &value) || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// count floats in call order starting at argument first; false at the first that is no number.
inline bool ReadFloats(HSQUIRRELVM vm, int first, float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!ReadScriptFloat(vm, At(vm, first + i), &values[i])) return false;
    }
    return true;
}

// count floats that end the call, in call order.
inline bool ReadLastFloats(HSQUIRRELVM vm, float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, count - i), &values[i])) return false;
    }
    return true;
}

inline SQInteger PushBool(HSQUIRRELVM vm, bool value) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

inline SQInteger PushInteger(HSQUIRRELVM vm, SQInteger value) {
    sq_pushinteger(vm, value);
    return 1;
}

inline SQInteger PushFloat(HSQUIRRELVM vm, float value) {
    sq_pushfloat(vm, static_cast<SQFloat>(value));
    return 1;
}

inline SQInteger PushString(HSQUIRRELVM vm, const char* text) {
    if (!text) return 0;
    sq_pushstring(vm, text, -1);
    return 1;
}

// The actor a handle value names, or null (stale, 0 or another kind).
inline SOActor* ActorOf(SQInteger handle) {
    return static_cast<SOActor*>(SquirrelAPI_GetStageObjectOfType(handle, SO_TYPE_ACTOR));
}

// A new living actor of the type at the position, turned by angle (radians). As an old actor
// it is static from the start and, on a single-chunk stage, global. Null when the type makes
// no actor.
SOActor* CreateScriptActor(Stage* stage, ActorType* type, const float* position, bool old_actor, float angle);

// The natives from object creation to the cameras, registered in the API's order after those
// of the grid, the ground, the wall tiles and the stage files.
void RegisterStageObjectNatives(SquirrelManager& manager);

}  // namespace script_stage
