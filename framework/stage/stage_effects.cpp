#include "framework/stage/stage_effects.h"

namespace {

StageEffects g_stage_effects;

}  // namespace

StageEffects& GetStageEffects() { return g_stage_effects; }
