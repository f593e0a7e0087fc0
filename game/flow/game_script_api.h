// The game's own script functions, for actor interactions, hub objects, doors, altars and level
// scripts: keys, bloodstones, level generation, challenges, hub dialogues, player events,
// notifications, roadmap updates and the game's flags. Each forwards to the game core, its
// modules, the players' data or the active stage.
#pragma once

// Registers the game's script functions in their documented order, then the level flow's
// InitializeEmptyStage, which the generation script uses. Called by the game delegate's
// script-registration hook after the framework API; a second call changes nothing (a name
// keeps its first registration).
void RegisterGameScriptAPI();

// The game camera's pause flag, toggled by the script function Pause; only the camera's
// developer-mode free controls are meant to read it.
bool IsGameCameraPauseSet();
// Clears the flag.
void ResetGameCameraPause();
