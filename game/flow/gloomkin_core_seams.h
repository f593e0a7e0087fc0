// What the framework and the tools ask of the game core, answered from it: the players and the
// automatic-path mode for movements and status effects, the game camera's view of players and
// interactions, the players markers trigger on, the players of the crash report and the AI
// debug drawing. The program installs them once when the game starts and removes them at
// shutdown; main thread only.
#pragma once

#include "framework/actors/stage_marker_actor_source.h"
#include "framework/stage/objects/so_marker.h"
#include "game/modules/game_camera_core.h"
#include "tools/debug/crash_info.h"

class SOActor;
class SOMarker;
class Stage;

// The start marker of a player slot, as the player manager places its players.
SOMarker* GetGloomkinPlayerStartMarker(Stage* stage, int slot);

// The game camera's host: the blend rate from the settings cache (its base), the rest from the
// core's players, their AI's remote targets and the stage's interaction instances.
class GloomkinCoreCameraHost : public GloomkinCameraHost {
public:
    int GetPlayerCount() override;
    SOActor* GetPlayer(int index) override;
    bool IsRevivePending(SOActor* player) override;
    StageObject* GetPlayerStartMarker(Stage* stage, int slot) override;
    void GetRemoteTargets(SOActor* player, Array<GameCameraRemoteTargets>* out) override;
    void GetInteractions(SOActor* player, Array<GameCameraInteraction>* out) override;
};

// The markers' actor source: the stage's own answers, and the core's players.
class GloomkinMarkerActorSource : public StageMarkerActorSource {
public:
    void GetPlayerActors(Stage* stage, Array<MarkerActor>* out) override;
};

// The crash report's players: the core's player slots and each player actor's position.
class GloomkinCrashInfoSource : public CrashInfoSource {
public:
    int GetPlayerCount() const override;
    bool GetPlayer(int index, CrashInfoPlayer* player) const override;
};

// The combat services' player slots (automatic path, aim, player count, visibility), answered
// from the core and the player AI.
bool GetGloomkinAutoPathDirection(SOActor* actor, vec3_t* out);
vec3_t GetGloomkinPlayerAimDirection(SOActor* actor);
int32_t GetGloomkinPlayerCount();
float GetGloomkinPlayerVisibility(SOActor* player);

// Fills every seam above (and the core's AI debug drawing slot); Remove empties them again.
void InstallGloomkinCoreSeams();
void RemoveGloomkinCoreSeams();
