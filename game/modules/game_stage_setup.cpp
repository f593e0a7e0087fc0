// The game core's stage set-up for play: what it does when a stage has been read and when
// actors start play or are placed.
#include "game/modules/gloomkin_game.h"

void GloomkinGame::OnStageLoaded(Stage* stage) { CallHook(&GloomkinModule::OnStageLoaded, stage); }

void GloomkinGame::OnActorGameStart(SOActor* actor) { CallHook(&GloomkinModule::OnActorGameStart, actor); }

void GloomkinGame::OnActorSpawned(SOActor* actor) { CallHook(&GloomkinModule::OnActorPlaced, actor); }

// TEMPORARY until the stage set-up lands.
void GloomkinGame::CreateRoadmaps(Stage* stage) {
    if (services.create_roadmaps) services.create_roadmaps(stage);
}
void GloomkinGame::ReadTimeScaleGraph(Stage*) {}
float GloomkinGame::GetTimeScale(Stage*) { return 1.0f; }
