// Post-processing screen filters: the filter base with its parameters and switch, the process-wide
// registry that owns the filters, and the drawing steps the filters and the chain share.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/data/key_value_store.h"

struct dr_bitmap_t;

class CobaltfernFilter {
public:
    explicit CobaltfernFilter(bool enabled_at_construction) : enabled(enabled_at_construction) {}
    virtual ~CobaltfernFilter();
    CobaltfernFilter(const CobaltfernFilter&) = delete;
    CobaltfernFilter& operator=(const CobaltfernFilter&) = delete;

    virtual const char* GetName() const = 0;
    // Writes the parameter defaults.
    virtual void Init() {}
    // The stage screen becomes active or ends.
    virtual bool Acquire() { return true; }
    virtual void Release() {}
    // The filter reads the image made so far and writes a fresh target.
    virtual bool RequiresInputTexture() const { return true; }
    virtual bool RequiresRenderTarget() const { return false; }
    // Apply overwrites the whole target, so the input need not be copied there first.
    virtual bool CoversTarget() const = 0;
    virtual bool IsActive() const = 0;
    // Draws into the pushed target. target, input and source are null when the filter draws
    // straight onto the screen.
    virtual void Apply(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source) = 0;

    // The parameters back to their defaults: the store emptied, then Init, every key persistent.
    void Reset();
    // Keeps the reference a load took until the next Reset or the filter's end.
    void HoldBitmap(dr_bitmap_t* bitmap);

    KeyValueStore parameters;
    bool enabled;

private:
    void ReleaseHeldBitmaps();
    Array<dr_bitmap_t*> held_bitmaps_;
};

class CobaltfernFilterRegistry {
public:
    // Resets the filter's parameters (Init), then appends it; the registry owns it.
    static void Add(CobaltfernFilter* filter);
    // The first filter with exactly that name; null for a null name.
    static CobaltfernFilter* Find(const char* name);
    static const Array<CobaltfernFilter*>& GetAll();
    // Deletes every filter.
    static void DestroyAll();
    // Pixelated, Bloom, Blur, FXAA, RadialBlur, ChromaticAberration, ColorGrading, Noise,
    // Vignette and PlayerDamage, in this order.
    static void AddBuiltInFilters();
};

// Drawing steps shared by the filters and the filter chain.
namespace screen_filter_drawing {

// The colour render target of that name, created or found (and resized), at that size. The
// targets are kept by name for the life of the process.
dr_bitmap_t* NamedTarget(const char* name, int width, int height);
// One quad of the bitmap over (x0, y0)..(x1, y1), texture v from v0 to v1 (u 0 to 1), in the
// current colour with the alpha bytes of its upper and lower edge, at the current default depth.
void DrawBand(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float v0, float v1, uint32_t alpha_top,
              uint32_t alpha_bottom);
// The bitmap over the whole pushed target of that size, alpha byte 255, blend REPLACE, white.
void DrawCopy(dr_bitmap_t* bitmap, int width, int height);
// DrawCopy into the target, pushed for the draw.
void CopyToTarget(dr_bitmap_t* bitmap, dr_bitmap_t* target);
// The source blurred into the destination through a pooled target with a 32-pixel margin;
// with high pass only the bright parts, at a higher weight.
void BlurInto(dr_bitmap_t* source, dr_bitmap_t* destination, bool high_pass, int passes, float spread);
// The size of the next downsampling level below (width, height).
void NextLevelSize(int width, int height, int* next_width, int* next_height);
// The input brought to about 720 lines through the levels "GLOW_LEVEL_%d"; the input itself
// when it is within 10 lines of 720.
dr_bitmap_t* DownsampleTo720(dr_bitmap_t* input);

}  // namespace screen_filter_drawing
