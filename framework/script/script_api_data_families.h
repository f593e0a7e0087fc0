// The ground-tile type, actor type, tag, key-value store and command families of the framework
// script API: the natives that reach the data stage objects are built from and talk with.
#pragma once

#include <squirrel.h>

class ActorType;
struct Command;

// The families, each registering its natives in its own order. SquirrelAPI_RegisterFrameworkAPI
// calls GroundTileType after Stage, and ActorType, Tag, KeyValueStore and Command (in that order)
// after Decal; Command_SetStageObjectReference is the last native of the framework API.
void RegisterGroundTileTypeScriptAPI();
void RegisterActorTypeScriptAPI();
void RegisterTagScriptAPI();
void RegisterKeyValueStoreScriptAPI();
void RegisterCommandScriptAPI();

// Deletes the command when Command_Create made it and nothing has deleted it since; true then.
// Any other command (one a key value, an actor's queue or the engine owns) is left alone and
// gives false. The natives that delete a script's command after sending it go through here.
bool SquirrelAPI_DeleteScriptCommand(Command* command);

// How many references on the type the machine holds through ActorType_LoadActorType (a load
// still queued counts as one); only these can its ActorType_ReleaseActorType drop.
int SquirrelAPI_CountActorTypeClaims(HSQUIRRELVM vm, const ActorType* type);
