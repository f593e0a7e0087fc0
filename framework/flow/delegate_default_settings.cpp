// The base delegate's settings defaults and graphics presets.
#include <cstring>

#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/cobaltfern_delegate.h"

namespace {

struct DetailPreset {
    const char* level;
    bool bloom, fxaa, noise, vignette, blur;
    float render_scale;
    bool draw_shadows;
    int32_t shadow_level;
    bool leave_actor_decals;
    int32_t particle_detail;  // 0 DEFAULT, 1 MEDIUM, 2 LOW
};

const DetailPreset kPresets[] = {
    {"HIGH", true, true, true, true, true, 1.0f, true, 3, true, 0},
    {"MEDIUM", true, false, true, true, false, 1.0f, true, 2, true, 1},
    {"LOW", false, false, false, true, false, 0.65f, false, 0, false, 2},
};

const char* const kParticleDetailNames[] = {"DEFAULT", "MEDIUM", "LOW"};

}  // namespace

void CobaltfernDelegate::SetDefaultKeyValues(KeyValueStore* settings) {
    if (!settings) return;
    settings->SetKeyValueBoolean("tutorials", true);
    settings->SetKeyValueFloat("text_show_duration_multiplier", 1.0f);
    settings->SetKeyValueFloat("screen_shake_multiplier", 0.5f);
    settings->SetKeyValueString("temperature_units", "CELSIUS");
    settings->SetKeyValueString("clock_format", "24H");
}

void CobaltfernDelegate::ApplyDetailLevel(const char* level) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.settings.SetKeyValueFloat("render_scale", 1.0f);
    if (!level) return;
    for (const DetailPreset& preset : kPresets) {
        if (strcmp(preset.level, level) != 0) continue;
        framework.EnableScreenFilter("Bloom", preset.bloom);
        framework.EnableScreenFilter("FXAA", preset.fxaa);
        framework.EnableScreenFilter("Noise", preset.noise);
        framework.EnableScreenFilter("Vignette", preset.vignette);
        framework.EnableScreenFilter("Blur", preset.blur);
        framework.settings.SetKeyValueFloat("render_scale", preset.render_scale);
        framework.settings.SetKeyValueBoolean("draw_shadows", preset.draw_shadows);
        framework.ApplyDynamicShadowDetailLevel(preset.shadow_level);
        framework.settings.SetKeyValueBoolean("leave_actor_decals", preset.leave_actor_decals);
        // The setting carries the level too, so the next ApplySettings keeps the preset's level.
        framework.settings.SetKeyValueString("particle_effect_detail", kParticleDetailNames[preset.particle_detail]);
        ParticleEffectManager::SetDetailLevel(preset.particle_detail);
        return;
    }
}

void CobaltfernDelegate::AutodetectDetailLevel() { ApplyDetailLevel("MEDIUM"); }

void CobaltfernDelegate::RegisterScreenFilters() {}
