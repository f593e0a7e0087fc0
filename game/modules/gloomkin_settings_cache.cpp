#include "game/modules/gloomkin_settings_cache.h"

#include "framework/services/program_info.h"

GloomkinSettingsCache::~GloomkinSettingsCache() { game_values.Clear(); }

void GloomkinSettingsCache::Refresh() {
    GameSettings& settings = GameSettings::Instance();
    player_hit_points = settings.GetFloat("PLAYER_HIT_POINTS", 300.0f);
    if (ProgramInfo::ProductFeatureExists("EXTRA_MAX_HP")) {
        player_hit_points += settings.GetFloat("EXTRA_MAX_HP", 100.0f);
    }
    dash_length = settings.GetFloat("DASH_LENGTH_SECS", 0.6f);
    dash_range = settings.GetFloat("DASH_RANGE", 90.0f);
    dash_max_charges = settings.GetInt("DASH_MAX_CHARGES", 3);
    skull_damage = settings.GetFloat("SKULL_DAMAGE", 40.0f);
    unit_chase_speed_multiplier = settings.GetFloat("UNIT_CHASE_SPEED_MULTIPLIER", 2.0f);
    unit_chase_stop_distance = settings.GetFloat("UNIT_CHASE_STOP_DISTANCE_THRESHOLD", 100.0f);
    unit_chase_start_distance = settings.GetFloat("UNIT_CHASE_START_DISTANCE_THRESHOLD", 600.0f);
    enemy_damage_leveling_factor = settings.GetFloat("ENEMY_DAMAGE_LEVELING_FACTOR", 0.5f);
}
