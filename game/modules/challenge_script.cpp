// The script functions of the challenge module: an altar's script starts its challenge and
// asks whether one is running.
#include <squirrel.h>

#include "engine/core/dr_api.h"
#include "framework/actors/so_actor.h"
#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/stage.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"

namespace {

// The actor the handle names in the active stage, or null.
SOActor* ActorFromHandle(int handle) {
    Stage* stage = Stage::GetActive();
    StageObject* object = stage ? stage->GetStageObjectByHandle(static_cast<so_handle>(handle)) : nullptr;
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

SQInteger sqf_StartChallenge(HSQUIRRELVM vm) {
    int handle = 0;
    if (!ScriptArguments(vm).Integer(&handle).Strict("StartChallenge")) return 0;
    SOActor* altar = ActorFromHandle(handle);
    GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    if (!altar) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "StartChallenge: the handle names no actor");
        return 0;
    }
    if (challenge) challenge->StartChallenge(altar);
    return 0;
}

SQInteger sqf_IsChallengeActive(HSQUIRRELVM vm) {
    GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    sq_pushbool(vm, challenge && challenge->IsActive() ? SQTrue : SQFalse);
    return 1;
}

}  // namespace

void RegisterChallengeScriptFunctions() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("StartChallenge", sqf_StartChallenge, "void", "so_handle altar",
                        "Starts the challenge of the altar: its waves of enemies until its goal.");
    manager.AddFunction("IsChallengeActive", sqf_IsChallengeActive, "bool", "",
                        "Whether a challenge runs on the current stage.");
}
