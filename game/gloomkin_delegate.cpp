#include "game/gloomkin_delegate.h"

#include "engine/core/dr_api.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_settings.h"
#include "framework/flow/program_info.h"
#include "game/game_input_actions.h"
#include "game/gloomkin_settings_cache.h"

void GloomkinCobaltfernDelegate::OnActivated() {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    String names;
    const Array<CobaltfernDelegate*>& delegates = framework.GetDelegates();
    for (int i = 0; i < delegates.Count(); i++) {
        if (i > 0) names.AppendFormat(", ");
        names.AppendFormat("%s", delegates[i]->GetName());
    }
    CobaltfernDelegate* active = framework.GetActiveDelegate();
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Delegates: %s; active: %s.", names.c_str(), active ? active->GetName() : "none");
    }
}

void GloomkinCobaltfernDelegate::SetDefaultKeyValues(KeyValueStore* settings) {
    if (!settings) return;
    settings->SetKeyValueBoolean("force_dash", false);
    settings->SetKeyValueBoolean("blood", true);
    settings->SetKeyValueBoolean("low_hp_warn", true);
    settings->SetKeyValueBoolean("mouseaim", true);
    settings->SetKeyValueBoolean("mouseaim_weapon", false);
    settings->SetKeyValueBoolean("mouseaim_dash", false);
    settings->SetKeyValueBoolean("movedir_from_mouse", false);
    settings->SetKeyValueBoolean("autoaim_wasdmouse", true);
    settings->SetKeyValueBoolean("autoaim_gamepad", true);
    settings->SetKeyValueBoolean("cam_shakes", true);
    settings->SetKeyValueFloat("cam_zoom", 0.0f);
    settings->SetKeyValueFloat("overlay_map_alpha", 0.13f);
    settings->SetKeyValueBoolean("move_twinsticks", true);
    settings->SetKeyValueFloat("virtualcontrols_scale", 0.5f);
    settings->SetKeyValueBoolean("vibra", true);
}

void GloomkinCobaltfernDelegate::InitGame() {
    CobaltfernFramework::Instance().settings.SetKeyValueInteger("stage_chunk_terrain_chunk_size", 6);
    RegisterGameControllerButtons();
    // stand-in(game_core): the game resource cache and the in-game HUD are set up here once
    // they exist.
    GameSettings::Instance().Load(new GloomkinSettingsCache);
    // stand-in(items): the damager-thing types, attack visualisations, movement definitions,
    // biomes and layouts, status effects, item factory, hat functions, shared UI components,
    // combat data, key ring, level-generation start data and the game core load here, in
    // that order, once they exist.
    if (ProgramInfo::ProductFeatureExists("TIME_OUT_2_MIN")) automated_timeout = 120000.0f;
    if (ProgramInfo::ProductFeatureExists("TIME_OUT_4_MIN")) automated_timeout = 240000.0f;
}

void GloomkinCobaltfernDelegate::ShutdownGame() {
    // stand-in(game_core): the game core shuts down here once it exists.
    GameSettings::Instance().DeleteCache();
}
