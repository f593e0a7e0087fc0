// The script functions through which scripts start and end the timeline's events and choose
// the active timeline file.
#include "framework/script/timeline_script_functions.h"

#include <squirrel.h>

#include "engine/core/string.h"
#include "framework/screens/timeline.h"
#include "framework/script/squirrel_manager.h"

namespace {

const SQInteger kFirstArgument = 2;

const char* StringArgument(HSQUIRRELVM vm) {
    if (sq_gettop(vm) < kFirstArgument || sq_gettype(vm, kFirstArgument) != OT_STRING) return nullptr;
    const SQChar* text = nullptr;
    return SQ_SUCCEEDED(sq_getstring(vm, kFirstArgument, &text)) ? text : nullptr;
}

SQInteger sqf_Timeline_SetActiveTimeline(HSQUIRRELVM vm) {
    if (const char* file = StringArgument(vm)) Timeline::SetActiveTimeline(String(file).c_str());
    return 0;
}

SQInteger sqf_Timeline_StartEvent(HSQUIRRELVM vm) {
    const char* id = StringArgument(vm);
    const String copy(id ? id : "");
    Timeline::StartEvent(id ? copy.c_str() : nullptr, TimelineEventOptions());
    return 0;
}

SQInteger sqf_Timeline_RestartEvent(HSQUIRRELVM) {
    Timeline::RestartEvent();
    return 0;
}

SQInteger sqf_Timeline_EndEvent(HSQUIRRELVM) {
    Timeline::EndEvent();
    return 0;
}

SQInteger sqf_Timeline_ResumeSavedEvent(HSQUIRRELVM) {
    Timeline::ResumeSavedEvent();
    return 0;
}

}  // namespace

void RegisterTimelineScriptFunctions() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("Timeline_SetActiveTimeline", sqf_Timeline_SetActiveTimeline, "", "string timeline_xml",
                        "Sets active timeline xml. By default timeline.xml is used.");
    manager.AddFunction("Timeline_StartEvent", sqf_Timeline_StartEvent, "", "string id",
                        "Starts timeline event with given id.");
    manager.AddFunction("Timeline_RestartEvent", sqf_Timeline_RestartEvent, "", "", "Restarts current timeline event.");
    manager.AddFunction("Timeline_EndEvent", sqf_Timeline_EndEvent, "", "", "Ends current timeline event.");
    manager.AddFunction("Timeline_ResumeSavedEvent", sqf_Timeline_ResumeSavedEvent, "", "",
                        "Resumes saved timeline event.");
}
