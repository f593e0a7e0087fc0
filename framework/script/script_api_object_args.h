// Argument reading shared by the stage-object natives: script arguments by their fixed place,
// stage-object handles among them, and the level 1 popups of the natives' own messages.
#pragma once

#include <squirrel.h>

#include "engine/core/dr_api.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/script_arguments.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"

namespace script_objects {

// Stack index of the script argument at place n (1 = the first after `this`); 0 when the call
// has fewer arguments, so that no read reaches past the call into the caller's stack.
inline SQInteger Arg(HSQUIRRELVM vm, int n) {
    const SQInteger index = static_cast<SQInteger>(n) + 1;
    return n >= 1 && index <= sq_gettop(vm) ? index : 0;
}

// The so_handle at place n read as SquirrelAPI_GetStageObjectFromSQVM reads it; null when the
// argument is missing.
inline StageObject* ObjectArg(HSQUIRRELVM vm, int n) {
    const SQInteger index = Arg(vm, n);
    return index ? SquirrelAPI_GetStageObjectFromSQVM(vm, index) : nullptr;
}

// The so_handle at place n when it names an object of the type (SO_TYPE_*), else null.
template <typename Kind>
Kind* KindArg(HSQUIRRELVM vm, int n, int32_t type) {
    StageObject* object = ObjectArg(vm, n);
    return object && object->IsType(type) ? static_cast<Kind*>(object) : nullptr;
}

// A handle value read as an integer (the strict style), resolved and checked for the type.
template <typename Kind>
Kind* KindOf(SQInteger handle, int32_t type) {
    return static_cast<Kind*>(SquirrelAPI_GetStageObjectOfType(handle, type));
}

inline bool FloatArg(HSQUIRRELVM vm, int n, float* out) { return ReadScriptFloat(vm, Arg(vm, n), out); }
inline bool StringArg(HSQUIRRELVM vm, int n, const char** out) { return ReadScriptString(vm, Arg(vm, n), out); }
inline bool IntegerArg(HSQUIRRELVM vm, int n, SQInteger* out) { return ReadScriptInteger(vm, Arg(vm, n), out); }

// The framework's main stage, which every handle resolves against.
inline Stage* MainStage() { return FrameworkServices::Instance().main_stage; }

// A native's own message as a level 1 popup.
inline void Popup(const char* text) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "%s", text);
}

inline SQInteger PushBool(HSQUIRRELVM vm, bool value) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

inline SQInteger PushFloat(HSQUIRRELVM vm, float value) {
    sq_pushfloat(vm, static_cast<SQFloat>(value));
    return 1;
}

}  // namespace script_objects
