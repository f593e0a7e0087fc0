#include "framework/stage/stage_effects.h"

namespace {

StageEffects g_stage_effects;

}  // namespace

StageEffects& GetStageEffects() { return g_stage_effects; }

ParticleEffect* GetStageEffect(const char* name) {
    return g_stage_effects.get_effect ? g_stage_effects.get_effect(name) : nullptr;
}
