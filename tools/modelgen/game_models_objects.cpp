// The objects' art: props, destroyables, interactives, items, projectiles, traps, weapons and
// wall pieces, built with the art kit.
#include "tools/modelgen/game_models.h"
#include "tools/modelgen/model_kit.h"

namespace game_models {

bool WriteObjectModels() { return true; }

}  // namespace game_models
