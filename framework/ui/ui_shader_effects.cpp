// The registered shader effects and the default that stands in until the renderer registers.
#include "framework/ui/ui_shader_effects.h"

namespace {

UIShaderEffects* registered_effects = nullptr;

}  // namespace

void SetUIShaderEffects(UIShaderEffects* effects) { registered_effects = effects; }

UIShaderEffects& GetUIShaderEffects() {
    static UIShaderEffects default_effects;
    return registered_effects ? *registered_effects : default_effects;
}
