// TEMPORARY placeholder until the cache lands.
#pragma once
struct dr_bitmap_t;
class GloomkinResourceCache {
public:
    void Load() {}
    void LoadShaderEffects() {}
    dr_bitmap_t* GetImmunityIcon(int) const { return nullptr; }
};
