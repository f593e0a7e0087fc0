// The engine settings of the framework: one row per setting (key, type, default) in creation
// order, and the ids through which the framework's setting handles are reached.
#pragma once

#include <cstdint>

// X(key, TYPE, default text). The default "dev" means the engine's developer-mode flag.
#define COBALTFERN_ENGINE_SETTINGS(X)                                     \
    X(show_fps, BOOLEAN, "dev")                                           \
    X(rendering_enabled, BOOLEAN, "true")                                 \
    X(use_reference_spatial_database, BOOLEAN, "false")                   \
    X(use_reference_frustum_queries, BOOLEAN, "false")                    \
    X(threaded_stage_chunk_loading, BOOLEAN, "true")                      \
    X(verbose_debug_output, BOOLEAN, "false")                             \
    X(draw_ui, BOOLEAN, "true")                                           \
    X(draw_shadows, BOOLEAN, "true")                                      \
    X(draw_shadows_dynamic, BOOLEAN, "true")                              \
    X(draw_ground, BOOLEAN, "true")                                       \
    X(draw_actors, BOOLEAN, "true")                                       \
    X(draw_static_actors, BOOLEAN, "true")                                \
    X(draw_dynamic_actors, BOOLEAN, "true")                               \
    X(draw_particles, BOOLEAN, "true")                                    \
    X(draw_decals, BOOLEAN, "true")                                       \
    X(draw_transparent_actors, BOOLEAN, "true")                           \
    X(draw_colliders, BOOLEAN, "false")                                   \
    X(draw_velocity_vectors, BOOLEAN, "false")                            \
    X(draw_sound_listener, BOOLEAN, "false")                              \
    X(draw_pathfinding_connections, BOOLEAN, "false")                     \
    X(draw_temperatures, BOOLEAN, "false")                                \
    X(draw_stage_object_bounds, BOOLEAN, "false")                         \
    X(draw_debug_helpers, BOOLEAN, "dev")                                 \
    X(draw_static_shadows_into_ground_texture, BOOLEAN, "false")          \
    X(draw_engine_warnings, BOOLEAN, "true")                              \
    X(draw_stage_map_in_editor, BOOLEAN, "true")                          \
    X(draw_interaction_tooltips, BOOLEAN, "true")                         \
    X(interaction_icon_scale, FLOAT, "1.0")                               \
    X(interaction_text_scale, FLOAT, "1.0")                               \
    X(screen_shake_multiplier, FLOAT, "1.0")                              \
    X(ui_scale_modifier, FLOAT, "0.0")                                    \
    X(particle_effect_detail, STRING, "DEFAULT")                          \
    X(dynamic_shadow_detail_level, INTEGER, "3")                          \
    X(render_scale, FLOAT, "1.0")                                         \
    X(render_output_brightness, FLOAT, "0.5")                             \
    X(shadow_map_size_multiplier, FLOAT, "1.0")                           \
    X(shadow_map_texture_forced_16bit, BOOLEAN, "false")                  \
    X(directional_shadows_cover_whole_stage, BOOLEAN, "false")            \
    X(dynamic_actors_cast_shadows, BOOLEAN, "true")                       \
    X(cache_static_depth_geometry, BOOLEAN, "true")                       \
    X(num_chunks_to_keep_in_memory_in_editor, INTEGER, "100")             \
    X(num_chunks_to_keep_in_memory_in_game, INTEGER, "48")                \
    X(max_ground_rt_texture_size, INTEGER, "8192")                        \
    X(actor_type_cache_size, INTEGER, "16")                               \
    X(stage_chunk_terrain_chunk_size, INTEGER, "10")                      \
    X(capture_frame_history, BOOLEAN, "false")                            \
    X(validate_stage_objects, BOOLEAN, "true")                            \
    X(load_stage_chunk_jpgs, BOOLEAN, "true")                             \
    X(visualize_shadow_maps, BOOLEAN, "false")                            \
    X(low_detail_ground_model, BOOLEAN, "false")                          \
    X(ground_casts_shadows, BOOLEAN, "true")                              \
    X(draw_editor_hud, BOOLEAN, "true")                                   \
    X(editor_snap_moved_actors_on_ground, BOOLEAN, "false")               \
    X(editor_decals_stick_to_actors, BOOLEAN, "true")                     \
    X(editor_ground_decals_snap_on_ground, BOOLEAN, "true")               \
    X(editor_undo_enabled, BOOLEAN, "true")                               \
    X(editor_draw_ground_grid, BOOLEAN, "true")                           \
    X(leave_actor_decals, BOOLEAN, "true")                                \
    X(play_sounds, BOOLEAN, "true")                                       \
    X(print_played_sounds, BOOLEAN, "false")                              \
    X(enabled_update, BOOLEAN, "true")                                    \
    X(enabled_collisions, BOOLEAN, "true")                                \
    X(enabled_ai, BOOLEAN, "true")                                        \
    X(enabled_threads, BOOLEAN, "false")                                  \
    X(update_interactions, BOOLEAN, "true")                               \
    X(update_renderer, BOOLEAN, "true")                                   \
    X(update_chunks, BOOLEAN, "true")                                     \
    X(max_dynamic_lights_per_actor, INTEGER, "8")                         \
    X(update_all_stage_object_renderers, BOOLEAN, "false")                \
    X(smoothen_fly_mode_camera_movement, BOOLEAN, "false")                \
    X(update_game_in_fly_mode, BOOLEAN, "false")                          \
    X(data_structure_validation, BOOLEAN, "true")                         \
    X(run_performance_measurement, BOOLEAN, "false")                      \
    X(render_all_stage_chunks, BOOLEAN, "false")                          \
    X(mute_audio_when_window_not_in_focus, BOOLEAN, "true")               \
    X(pause_stage_when_window_not_in_focus, BOOLEAN, "false")             \
    X(vsync, BOOLEAN, "true")                                             \
    X(lock_mouse_inside_window, BOOLEAN, "false")                         \
    X(invert_y_axis, BOOLEAN, "false")

enum EngineSetting : int32_t {
#define COBALTFERN_SETTING_ID(key, type, text) SETTING_##key,
    COBALTFERN_ENGINE_SETTINGS(COBALTFERN_SETTING_ID)
#undef COBALTFERN_SETTING_ID
    ENGINE_SETTING_COUNT
};

// The key and the type name of a setting; null and "INVALID" outside the table.
const char* GetEngineSettingKey(int32_t setting);
const char* GetEngineSettingTypeName(int32_t setting);
