// Post-processing screen filters: the filter base with its name, switch and parameters, the
// ten built-in filters with their construction defaults, and the global registry by name.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

struct dr_bitmap_t;

class CobaltfernFilter {
public:
    CobaltfernFilter(const char* filter_name, bool enabled_by_default);
    virtual ~CobaltfernFilter();
    CobaltfernFilter(const CobaltfernFilter&) = delete;
    CobaltfernFilter& operator=(const CobaltfernFilter&) = delete;

    const char* GetName() const { return name.text; }
    // Back to the construction defaults: switch and parameters.
    void Reset();
    virtual bool IsActive() const { return enabled; }
    // Whether the filter reads the rendered scene as a texture, or its depth.
    virtual bool NeedsSceneTexture() const { return false; }
    virtual bool NeedsSceneDepth() const { return false; }
    // Whether the filter wants a target of its own, and whether it draws its input itself.
    virtual bool NeedsOwnTarget() const { return false; }
    virtual bool DrawsInputItself() const { return false; }
    // Draws over the current target; target the filter's own, input the image so far,
    // source the image the chain started from.
    virtual void Render(dr_bitmap_t* target, dr_bitmap_t* input, dr_bitmap_t* source);
    virtual void OnEnter() {}
    virtual void OnLeave() {}

    // The global registry, in registration order; it owns the filters.
    static void Register(CobaltfernFilter* filter);
    static CobaltfernFilter* Find(const char* filter_name);
    static const Array<CobaltfernFilter*>& GetAll();
    static void DeleteAll();
    // Creates the ten built-in filters and registers them.
    static void RegisterBuiltInFilters();

    String name;
    bool enabled;
    KeyValueStore parameters;

protected:
    // Writes the construction defaults of the parameters (the store is empty).
    virtual void SetDefaultParameters() {}

private:
    bool enabled_by_default_;
};

class CobaltfernFilterPixelated : public CobaltfernFilter {
public:
    CobaltfernFilterPixelated() : CobaltfernFilter("Pixelated", true) {}
};
class CobaltfernFilterBloom : public CobaltfernFilter {
public:
    CobaltfernFilterBloom() : CobaltfernFilter("Bloom", false) {}
};
class CobaltfernFilterBlur : public CobaltfernFilter {
public:
    CobaltfernFilterBlur() : CobaltfernFilter("Blur", false) {}
};
class CobaltfernFilterFXAA : public CobaltfernFilter {
public:
    CobaltfernFilterFXAA() : CobaltfernFilter("FXAA", false) {}
};
class CobaltfernFilterRadialBlur : public CobaltfernFilter {
public:
    CobaltfernFilterRadialBlur() : CobaltfernFilter("RadialBlur", false) {}
};
class CobaltfernFilterChromaticAberration : public CobaltfernFilter {
public:
    CobaltfernFilterChromaticAberration() : CobaltfernFilter("ChromaticAberration", false) {}
};
class CobaltfernFilterColorGrading : public CobaltfernFilter {
public:
    CobaltfernFilterColorGrading() : CobaltfernFilter("ColorGrading", true) {}
};
// Parameters: "mode" 4, "parameters" (0.1, 1, 1, 1), "scale" (1.0, 1.0).
class CobaltfernFilterNoise : public CobaltfernFilter {
public:
    CobaltfernFilterNoise() : CobaltfernFilter("Noise", true) { Reset(); }

protected:
    void SetDefaultParameters() override;
};
// Parameters: "mode" 4, "color" (1, 1, 1) with alpha 0.25.
class CobaltfernFilterVignette : public CobaltfernFilter {
public:
    CobaltfernFilterVignette() : CobaltfernFilterVignette("Vignette") {}

protected:
    explicit CobaltfernFilterVignette(const char* filter_name) : CobaltfernFilter(filter_name, true) { Reset(); }
    void SetDefaultParameters() override;
};
class CobaltfernFilterPlayerDamage : public CobaltfernFilterVignette {
public:
    CobaltfernFilterPlayerDamage() : CobaltfernFilterVignette("PlayerDamage") {}
};
