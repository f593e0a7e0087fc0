// The game's art, built with the art kit and written under its resource paths by
// `modelgen --game RESOURCE_DIRECTORY` (the make target res_game_models).
#pragma once

namespace game_models {

// The characters: the players' humanoid in its looks, the enemies, units, bosses and the hub's
// people, with the clips of their skeletons (game_models_characters.cpp).
bool WriteCharacterModels();
// Everything else an actor type draws: props, destroyables, interactives, items, projectiles,
// traps, weapons and the biomes' wall pieces (game_models_objects.cpp).
bool WriteObjectModels();
// The bosses and minibosses, with the clips of their own skeletons (game_models_bosses.cpp).
bool WriteBossModels();

}  // namespace game_models
