// How the stage files read and write actors: the actors' implementation of StageFileActors
// (framework/stage/forms/stage_file_actors.h).
#pragma once

// Registers it with the stage files; the actor type registry does so before main, so every
// program holding actor types reads and writes them.
void RegisterActorStageFiles();
