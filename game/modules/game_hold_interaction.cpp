// The game core's part in a player's hold interaction: the enemies hear that a player started
// holding one (units may turn on the player then).
#include "game/modules/gloomkin_game.h"

#include "engine/data/key_value_kinds.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

// The command names the player as its stage object; the player's position travels as the
// command's position. Every UNIT actor of the player's stage (the active one when the command
// names no player) receives it.
void GloomkinGame::OnPlayerStartedHoldInteraction(Command* command, const float position[3]) {
    if (!command) return;
    if (position) {
        for (int k = 0; k < 3; k++) command->position[k] = position[k];
    }
    StageObject* player = GetStageObject(command->object);
    BroadcastCommandToEnemies(player && player->stage ? player->stage : Stage::GetActive(), command);
}
