// The ten built-in screen filters: bloom, blur with an edge-only mode, pixelation, FXAA, radial
// blur, chromatic aberration, colour grading with two lookup tables, film noise, a vignette and
// the player-damage overlay.
#pragma once

#include "engine/core/string.h"
#include "framework/render/screen_filter_base.h"

class CobaltfernFilterBloom : public CobaltfernFilter {
public:
    CobaltfernFilterBloom() : CobaltfernFilter(false) {}
    const char* GetName() const override { return "Bloom"; }
    bool CoversTarget() const override { return false; }
    bool IsActive() const override;
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
};

class CobaltfernFilterBlur : public CobaltfernFilter {
public:
    CobaltfernFilterBlur() : CobaltfernFilter(false) {}
    const char* GetName() const override { return "Blur"; }
    void Init() override;
    bool CoversTarget() const override { return false; }
    bool IsActive() const override;
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
};

class CobaltfernFilterPixelated : public CobaltfernFilter {
public:
    CobaltfernFilterPixelated() : CobaltfernFilter(true) {}
    ~CobaltfernFilterPixelated() override;
    const char* GetName() const override { return "Pixelated"; }
    // Creates "SCREEN_0_5" and "SCREEN_0_25" at a half and a quarter of the screen size.
    bool Acquire() override;
    void Release() override;
    bool CoversTarget() const override { return true; }
    bool IsActive() const override { return true; }
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
    // The grid factor k of a "pixel_size": 1 / size, or 4 below 0.25.
    static float GridFactor(float pixel_size);

    dr_bitmap_t* half_target = nullptr;
    dr_bitmap_t* quarter_target = nullptr;
};

class CobaltfernFilterFXAA : public CobaltfernFilter {
public:
    CobaltfernFilterFXAA() : CobaltfernFilter(false) {}
    const char* GetName() const override { return "FXAA"; }
    bool CoversTarget() const override { return true; }
    bool IsActive() const override { return true; }
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
};

class CobaltfernFilterRadialBlur : public CobaltfernFilter {
public:
    CobaltfernFilterRadialBlur() : CobaltfernFilter(false) {}
    const char* GetName() const override { return "RadialBlur"; }
    void Init() override;
    bool CoversTarget() const override { return true; }
    bool IsActive() const override;
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
};

class CobaltfernFilterChromaticAberration : public CobaltfernFilter {
public:
    CobaltfernFilterChromaticAberration() : CobaltfernFilter(false) {}
    const char* GetName() const override { return "ChromaticAberration"; }
    void Init() override;
    bool Acquire() override { return false; }
    bool CoversTarget() const override;
    bool IsActive() const override;
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
    // The blend mode "blend_mode" names (NORMAL for a name that is none).
    int BlendMode() const;
};

class CobaltfernFilterColorGrading : public CobaltfernFilter {
public:
    CobaltfernFilterColorGrading() : CobaltfernFilter(true) {}
    const char* GetName() const override { return "ColorGrading"; }
    void Init() override;
    bool CoversTarget() const override { return true; }
    bool IsActive() const override { return true; }
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;

    dr_bitmap_t* reference_table = nullptr;  // the table Init found, held by the parameters
};

class CobaltfernFilterNoise : public CobaltfernFilter {
public:
    CobaltfernFilterNoise() : CobaltfernFilter(true) {}
    const char* GetName() const override { return "Noise"; }
    void Init() override;
    bool RequiresInputTexture() const override { return false; }
    bool RequiresRenderTarget() const override { return false; }
    bool CoversTarget() const override { return false; }
    bool IsActive() const override;
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;
    // The tile offset (in tile sizes, -0.5..0.5) and the angle a seed gives.
    static void Jitter(int32_t seed, float* x, float* y, float* angle);

    int32_t seed = 0;
    int32_t blend_mode = 4;
    float reseed_interval = 0.1f;
    float tile_scale = 1.0f;
    color_t last_color = {1, 1, 1, 1};
};

class CobaltfernFilterVignette : public CobaltfernFilter {
public:
    CobaltfernFilterVignette() : CobaltfernFilter(true) {}
    const char* GetName() const override { return "Vignette"; }
    void Init() override;
    bool RequiresInputTexture() const override { return false; }
    bool RequiresRenderTarget() const override { return false; }
    bool CoversTarget() const override { return false; }
    bool IsActive() const override;
    void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) override;

    int32_t blend_mode = 4;
    color_t color = {1, 1, 1, 0.25f};
};

class CobaltfernFilterPlayerDamage : public CobaltfernFilterVignette {
public:
    const char* GetName() const override { return "PlayerDamage"; }
    void Init() override;
};
