// UI shader effects (kind 3, fed with the screen's transition, UI time, cursor and per-component
// values) and the built-in image effects: Gaussian blur, high pass, hue/saturation/brightness and
// the two distance-field text effects.
#pragma once

#include "framework/render/shader_effect.h"

class Screen;
class UIComp;

class ShaderEffectUI : public ShaderEffect {
public:
    struct UserConstant {
        String name;
        int32_t index = -1;
        float value[4] = {0, 0, 0, 0};
    };

    ShaderEffectUI(const char* effect_name, const char* file);
    // The effect as a UI effect, or null for another kind.
    static ShaderEffectUI* FromEffect(ShaderEffect* effect);

    // Looks the constant indices up; UI effects keep priority 0.
    void ReadShaderParameters() override;
    void SetFrameConstants() override;

    // Transition keys from the screen, the background bound, time keys (w = extra), then the
    // frame constants.
    void SetTransitionKeys(Screen* screen, float extra);
    // "comp_parms" = (the component's sizes, seconds since its time stamp, its random value).
    void SetComponentParameters(const UIComp* comp);
    void SetUserConstant(const char* constant_name, const float* value);
    bool SamplesBackground() const { return background_input >= 0; }

    float transition_keys[4] = {1, 1, 1, 1};
    float time_keys[4] = {0, 0, 0, 0};
    float color[4] = {1, 1, 1, 1};
    int32_t background_input = -1;
    enum { TRANSITION, TIME, CURSOR, SCREEN_SIZE, COLOR, TEXEL_SIZE, COMP_PARMS, CONSTANT_COUNT };
    int32_t vertex_index[CONSTANT_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t pixel_index[CONSTANT_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    Array<UserConstant*> vertex_constants;
    Array<UserConstant*> pixel_constants;
    ~ShaderEffectUI() override;
};

class ShaderEffectGaussianBlur : public ShaderEffect {
public:
    ShaderEffectGaussianBlur();
    void ReadShaderParameters() override;
    virtual void SetPassConstants(dr_bitmap_t* bitmap, bool horizontal);
    // A pooled render target holding the blurred source (the source itself with passes < 1).
    // Draw it before the next render target is acquired: it is already back in the pool.
    dr_bitmap_t* Apply(dr_bitmap_t* source);
    void DrawBlurred(dr_bitmap_t* source, float x, float y, float width, float height, float alpha, float inset);
    // The 16 offsets (along the axis, in texels times the spread) and weights of the kernel.
    static void ComputeKernel(float texel, float weight_scale, float* offsets, float* weights);

    float spread = 1.0f;
    int32_t passes = 1;
    float weight_scale = 1.0f;
    int32_t sample_offsets = -1;
    int32_t sample_weights = -1;
};

class ShaderEffectHighPass : public ShaderEffect {
public:
    ShaderEffectHighPass();
    void ReadShaderParameters() override;
    virtual void SetPassConstants(dr_bitmap_t* bitmap);

    float exponent = 3.0f;
    int32_t exponent_index = -1;
};

class ShaderEffectHueSaturationBrightness : public ShaderEffect {
public:
    ShaderEffectHueSaturationBrightness();
    void ReadShaderParameters() override;
    // The bitmap as one quad over the rectangle through the effect, in the current colour.
    void DrawRectangle(dr_bitmap_t* bitmap, float x, float y, float width, float height);

    float values[4] = {1, 1, 1, 0};  // hue, saturation, brightness, unused
    int32_t values_index = -1;
};

class ShaderEffectDistanceFieldOutline : public ShaderEffect {
public:
    ShaderEffectDistanceFieldOutline();
    void ReadShaderParameters() override;
    int32_t outline_color = -1;
    int32_t smoothing = -1;
};

class ShaderEffectDistanceFieldShadow : public ShaderEffect {
public:
    ShaderEffectDistanceFieldShadow();
    void ReadShaderParameters() override;
    int32_t shadow_color = -1;
    int32_t smoothing = -1;
};
