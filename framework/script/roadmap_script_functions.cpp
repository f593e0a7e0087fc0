#include "framework/script/roadmap_script_functions.h"

#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/stage.h"

namespace {

void UpdateAroundPoint(HSQUIRRELVM vm, bool add_only) {
    float x = 0.0f, y = 0.0f, r = 0.0f;
    const bool read = ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 3), &x) &&
                      ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 2), &y) &&
                      ReadScriptFloat(vm, ScriptArgumentFromEnd(vm, 1), &r);
    if (!read) return;
    Stage* stage = Stage::GetActive();
    if (!stage || !stage->roadmaps) return;
    stage->roadmaps->UpdateRoadmapsAroundPoint(vec3_t{x, y, 0.0f}, r, add_only);
}

}  // namespace

SQInteger sqf_UpdateRoadmapsAroundPoint(HSQUIRRELVM vm) {
    UpdateAroundPoint(vm, false);
    return 0;
}

SQInteger sqf_UpdateRoadmapsAroundPointAddOnly(HSQUIRRELVM vm) {
    UpdateAroundPoint(vm, true);
    return 0;
}

void RegisterRoadmapScriptFunctions() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("UpdateRoadmapsAroundPoint", sqf_UpdateRoadmapsAroundPoint, "void", "float x, float y, float r",
                        "rebuilds the roadmaps in the square of half side r around (x, y)");
    manager.AddFunction("UpdateRoadmapsAroundPointAddOnly", sqf_UpdateRoadmapsAroundPointAddOnly, "void",
                        "float x, float y, float r",
                        "adds the missing roadmap connections in the square of half side r around (x, y)");
}
