// The renderer's shader effects as the components use them: found by name, named back when a
// UI file is written, and given their keys and bound around a component's draw. The renderer
// lies above this area and registers its implementation where its UI effects are made; until
// it does (a test linking only the UI) no effect is found and a held effect does nothing.
#pragma once

#include "engine/core/string.h"

#include <cstdint>

class Screen;
class ShaderEffect;
class UIComp;
struct dr_bitmap_t;
struct dr_shader_t;

// How the shader filter's blur spreads: the kernel's spread, its passes and the weights' scale.
struct UIBlurParameters {
    float spread = 1.0f;
    int32_t passes = 1;
    float weight_scale = 1.0f;
};

class UIShaderEffects {
public:
    virtual ~UIShaderEffects() = default;

    // The UI shader effect of that name; null when there is none.
    virtual ShaderEffect* Find(const char* effect_name) { (void)effect_name; return nullptr; }
    virtual String GetName(const ShaderEffect* effect) const { (void)effect; return String(); }
    // A UI effect's keys for the next draw: its transition keys from the screen with the extra
    // key and, with a component, the component's parameters. Nothing for another kind of effect.
    virtual void SetDrawKeys(ShaderEffect* effect, Screen* screen, float extra, const UIComp* comp) {
        (void)effect, (void)screen, (void)extra, (void)comp;
    }
    virtual void Bind(ShaderEffect* effect) { (void)effect; }
    // The effect's shader program, for the renderer's second slot.
    virtual dr_shader_t* GetShader(const ShaderEffect* effect) const { (void)effect; return nullptr; }
    // A UI effect that samples what is drawn below it.
    virtual bool SamplesBackground(ShaderEffect* effect) const { (void)effect; return false; }
    // The scene fog's colour, its strength in the fourth value, which a model drawn in the UI
    // turns off while it draws; null when there is no fog.
    virtual float* GetFogColor() { return nullptr; }

    // ---- The shader filter's image effects. ----
    // Draws source blurred over (x, y, width, height) at alpha, its texture coordinates inset
    // by inset texels; false, drawing nothing, without a blur effect.
    virtual bool DrawBlurred(dr_bitmap_t* source, float x, float y, float width, float height, float alpha, float inset,
                             const UIBlurParameters& blur) {
        (void)source, (void)x, (void)y, (void)width, (void)height, (void)alpha, (void)inset, (void)blur;
        return false;
    }
    virtual bool HasHueSaturationBrightness() const { return false; }
    // Draws source over (x, y, width, height) with its hue, saturation and brightness scaled by
    // the three values.
    virtual void DrawHueSaturationBrightness(dr_bitmap_t* source, float x, float y, float width, float height,
                                             const float* hue_saturation_brightness) {
        (void)source, (void)x, (void)y, (void)width, (void)height, (void)hue_saturation_brightness;
    }
};

// Registers the renderer's implementation (not owned); null goes back to the default.
void SetUIShaderEffects(UIShaderEffects* effects);
// The registered implementation, or the default one.
UIShaderEffects& GetUIShaderEffects();
