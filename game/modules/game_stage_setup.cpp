// The game core's stage set-up for play: what it does when a stage has been read and when
// actors start play or are placed.
#include "game/modules/gloomkin_game.h"

void GloomkinGame::OnStageLoaded(Stage* stage) { CallHook(&GloomkinModule::OnStageLoaded, stage); }

void GloomkinGame::OnActorGameStart(SOActor* actor) { CallHook(&GloomkinModule::OnActorGameStart, actor); }

void GloomkinGame::OnActorSpawned(SOActor* actor) { CallHook(&GloomkinModule::OnActorPlaced, actor); }
