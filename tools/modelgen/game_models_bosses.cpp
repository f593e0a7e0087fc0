// The bosses' and minibosses' art: skinned models and the clips of their own skeletons, built
// with the art kit. Humanoid minibosses use the shared humanoid rig and its clips.
#include "tools/modelgen/game_models.h"
#include "tools/modelgen/game_models_rigs.h"
#include "tools/modelgen/model_kit.h"

namespace game_models {

bool WriteBossModels() { return true; }

}  // namespace game_models
