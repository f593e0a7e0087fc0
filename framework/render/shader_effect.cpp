#include "framework/render/shader_effect.h"

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"

namespace {

Array<ShaderEffect*> g_ui_effects;

}  // namespace

void ShaderEffect::SetScreenParameters(ShaderEffect* effect, Screen* screen, const float* parameter) {
    (void)screen;
    if (!effect) return;
    effect->screen_parameter = parameter ? *parameter : 0.0f;
}

void ShaderEffect::SetComponentParameters(ShaderEffect* effect, const UIComp* comp) {
    if (!effect || !comp || !effect->has_component_parameter) return;
    float fade = static_cast<float>(ScreenManager::Instance().ui_time - comp->last_focus_time) / 1000.0f;
    if (fade < 0.0f) fade = 0.0f;
    if (fade > 1.0f) fade = 1.0f;
    effect->component_parameter[0] = comp->hover_value;
    effect->component_parameter[1] = comp->press_value;
    effect->component_parameter[2] = fade;
    effect->component_parameter[3] = comp->random_value;
}

void ShaderEffect::Bind(ShaderEffect* effect) {
    if (!effect) return;
    if (!effect->shader) {
        SERVICE_LOG(1, "Shader '%s' not found.", effect->name.c_str());
        return;
    }
    if (dr && dr->graphics) dr->graphics->DR_Graphics_SetShader(effect->shader);
}

ShaderEffect* ShaderEffectRegistry::GetUIShaderEffect(const char* effect_name) {
    if (!effect_name || !*effect_name) return nullptr;
    for (ShaderEffect* effect : g_ui_effects) {
        if (strcmp(effect->name.c_str(), effect_name) == 0) return effect;
    }
    return nullptr;
}

void ShaderEffectRegistry::AddUIShaderEffect(ShaderEffect* effect) {
    if (!effect) return;
    if (GetUIShaderEffect(effect->name.c_str())) {
        delete effect;
        return;
    }
    g_ui_effects.Add(effect);
}

void ShaderEffectRegistry::Clear() {
    for (ShaderEffect* effect : g_ui_effects) delete effect;
    g_ui_effects.Reset();
}
