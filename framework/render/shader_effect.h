// Shader effects as the UI uses them: an effect bound around a component's drawing, its
// screen and component parameters, and the registry that finds UI effects by name.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

struct dr_shader_t;
class Screen;
class UIComp;

// stand-in(render): an effect is a name and a shader; parameters are kept, not applied, until
// the shader effect registry and its effect kinds exist.
class ShaderEffect {
public:
    String name;
    dr_shader_t* shader = nullptr;
    bool samples_screen_texture = false;
    bool has_component_parameter = false;
    float screen_parameter = 0.0f;
    float component_parameter[4] = {0, 0, 0, 0};

    static void SetScreenParameters(ShaderEffect* effect, Screen* screen, const float* parameter);
    // Hover, press, focus fade (0..1) and the component's random value, when the effect has a
    // component parameter.
    static void SetComponentParameters(ShaderEffect* effect, const UIComp* comp);
    // Binds the effect's shader; a missing shader is reported ("Shader '%s' not found.").
    static void Bind(ShaderEffect* effect);
};

// stand-in(render): UI effects registered by code (tests) until the registry loads them from
// "shaders/".
class ShaderEffectRegistry {
public:
    static ShaderEffect* GetUIShaderEffect(const char* effect_name);
    // Takes ownership; a second effect of the same name replaces nothing and is deleted.
    static void AddUIShaderEffect(ShaderEffect* effect);
    static void Clear();
};
