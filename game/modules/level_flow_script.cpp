// The script functions of the level flow: the generation script of a level (run as the stage to
// load) asks the game to generate the level, and builds an empty grid when there was no game or
// stage to generate it into.
#include <squirrel.h>

#include "framework/script/script_arguments.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/level_flow.h"

namespace {

// The grid's limits for a script-built stage, in cells.
const int kMaxEmptyStageCells = 512;

SQInteger sqf_GenerateLevel(HSQUIRRELVM vm) {
    const bool made = GloomkinGame::Instance().level_flow.GenerateLevel(Stage::GetActive());
    sq_pushbool(vm, made ? SQTrue : SQFalse);
    return 1;
}

SQInteger sqf_InitializeEmptyStage(HSQUIRRELVM vm) {
    int width = 0, height = 0;
    if (!ScriptArguments(vm).Integer(&width).Integer(&height).Strict("InitializeEmptyStage")) return 0;
    Stage* stage = Stage::GetActive();
    if (!stage || width < 1 || height < 1 || width > kMaxEmptyStageCells || height > kMaxEmptyStageCells) return 0;
    stage->Initialize(width, height, false, 2);
    return 0;
}

}  // namespace

void RegisterLevelFlowScriptFunctions() {
    SquirrelManager& manager = SquirrelManager::Instance();
    manager.AddFunction("GenerateLevel", sqf_GenerateLevel, "todo", "todo", "generate level");
    manager.AddFunction("InitializeEmptyStage", sqf_InitializeEmptyStage, "void",
                        "integer cells_width, integer cells_height",
                        "Replaces the stage being loaded with an empty grid of the size in cells (1 to 512 each).");
}
