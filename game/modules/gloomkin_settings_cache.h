// The game's settings cache: the game constants read every frame, copied once from the game
// settings into plain fields.
#pragma once

#include <cstdint>

#include "engine/data/key_value_store.h"
#include "framework/services/game_settings.h"

class GloomkinSettingsCache : public SettingsCache {
public:
    ~GloomkinSettingsCache() override;
    // Reads the fields below from the game settings, with the defaults given at each.
    void Refresh() override;

    float player_hit_points = 300.0f;
    float dash_length = 0.3f;  // seconds
    float dash_range = 200.0f;
    int32_t dash_max_charges = 3;
    float skull_damage = 40.0f;
    float unit_chase_speed_multiplier = 2.0f;
    float unit_chase_stop_distance = 0.0f;
    float unit_chase_start_distance = 0.0f;
    float enemy_damage_leveling_factor = 1.0f;
    // Further values the game core keeps here; Refresh does not read them.
    int32_t game_value_int = 1;
    float game_value_float = 1.0f;
    uint8_t game_flag_a = 0;
    uint8_t game_flag_b = 1;
    uint8_t game_flag_c = 1;
    KeyValueStore game_values;
    uint8_t game_flag_d = 0;

    // The game camera's settings: its blend rate on a target switch ("cam_lerp" in the cheats,
    // overwritten by a level camera's "lerp_mul") and cinema mode, which hides the camera
    // overlays and the HUD marks.
    float camera_blend_rate = 1.0f;
    bool cinema_mode = false;
    // Auto-aim of the player's attacks; with auto_aim_onscreen_only (the cheat entry
    // "autoaim_offscreen") it only takes targets inside the camera's view.
    bool auto_aim = true;
    bool auto_aim_onscreen_only = true;
    // Developer switches set from the cheats screen: god mode leaves the players undamaged;
    // without enemy coins units drop none (breakables still do).
    bool god_mode = false;
    bool enemy_coins = true;
};

// The game settings' cache as the game's own, or null before the settings are read.
inline GloomkinSettingsCache* GetGloomkinSettingsCache() {
    return dynamic_cast<GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
}
