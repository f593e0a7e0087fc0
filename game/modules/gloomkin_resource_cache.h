// The game's resource cache: the tag ids, friend groups, actor types, sounds, fonts, bitmaps,
// particle effects, models and UI shader effects game code uses all the time, looked up once.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "framework/stage/objects/friend_group.h"

class ActorType;
class Model;
class ShaderEffect;
struct ParticleEffect;

// Filled once so that game code never looks anything up by name in a frame. It lives as long
// as the game core and releases nothing: the references it takes are kept for the process.
// A missing file is the loading service's business (its placeholder handle and its report);
// the cache keeps whatever handle comes back.
class GloomkinResourceCache {
public:
    // Every field starts null or 0: the cache is built with the game core at program load,
    // before the engine exists, so construction makes no engine call.
    GloomkinResourceCache() = default;
    GloomkinResourceCache(const GloomkinResourceCache&) = delete;
    GloomkinResourceCache& operator=(const GloomkinResourceCache&) = delete;

    // Fills the tag ids, sounds, friend groups, actor types, fonts, bitmaps, particle effects
    // and models, in that order, between the debug prints "RCACHE START" and "RCACHE END".
    void Load();
    // Fills the shader effects from the shader effect registry (once its effects exist).
    void LoadShaderEffects();

    // Damage-type ids, the positions in the framework's damage-type list.
    static constexpr int32_t kDamageTypeFire = 1;
    static constexpr int32_t kDamageTypePoison = 2;
    static constexpr int32_t kDamageTypeNecrotic = 4;
    static constexpr int32_t kDamageTypeLightning = 5;
    static constexpr int32_t kDamageTypeCold = 6;
    // The immunity icon of FIRE, POISON, NECROTIC, LIGHTNING or COLD; null for any other id.
    dr_bitmap_t* GetImmunityIcon(int32_t damage_type) const;

    // ---- Tag ids.
    int32_t tag_player = 0;
    int32_t tag_exit = 0;
    int32_t tag_stop_dash = 0;
    int32_t tag_trap = 0;
    int32_t tag_boss = 0;
    int32_t tag_explosive = 0;
    int32_t tag_waterplane = 0;
    int32_t tag_underground = 0;
    int32_t tag_can_go_anywhere = 0;
    int32_t tag_throw_anim = 0;
    int32_t tag_revenge_target = 0;
    int32_t tag_camera_target = 0;
    int32_t tag_fake_dev_actor = 0;
    int32_t tag_ground_glow = 0;
    int32_t tag_deflecting = 0;
    int32_t tag_deflected = 0;
    int32_t tag_solidify_anim = 0;
    int32_t tag_healing_statue = 0;
    int32_t tag_interaction_status_on_map = 0;
    int32_t tag_gate = 0;
    int32_t tag_rising_bridge = 0;
    int32_t tag_door_open = 0;
    int32_t tag_break_on_walk_over = 0;
    int32_t tag_sacrifice = 0;
    int32_t tag_challenge = 0;
    int32_t tag_roadmap_volatile = 0;
    int32_t tag_wallculler_important = 0;
    int32_t tag_animation_uninterruptible = 0;
    int32_t tag_animation_cancelable = 0;
    int32_t tag_hub_friend = 0;
    int32_t tag_flyer = 0;
    int32_t tag_dasher = 0;
    int32_t tag_hit_other_projectiles = 0;
    int32_t tag_autoplayer_destroy = 0;
    int32_t tag_enemy_type_melee = 0;
    int32_t tag_enemy_type_ranged = 0;
    int32_t tag_enemy_type_support = 0;

    // ---- Sounds (one reference each).
    dr_sound_t* sound_player_dash = nullptr;
    dr_sound_t* sound_dash_no_charges = nullptr;
    dr_sound_t* sound_dash_available = nullptr;
    dr_sound_t* sound_dash_added = nullptr;
    dr_sound_t* sound_head_pickup = nullptr;
    dr_sound_t* sound_perk_picked = nullptr;
    dr_sound_t* sound_perk_picker_opened = nullptr;
    dr_sound_t* sound_item_picker_opened = nullptr;
    dr_sound_t* sound_player_spawn_puddle = nullptr;
    dr_sound_t* sound_boss_intro = nullptr;
    dr_sound_t* sound_ui_open_screen = nullptr;
    dr_sound_t* sound_ui_close_screen = nullptr;
    dr_sound_t* sound_ui_dialogue_page_turn = nullptr;
    dr_sound_t* sound_ui_enter_map_screen = nullptr;
    dr_sound_t* sound_level_exit = nullptr;
    dr_sound_t* sound_quest_complete = nullptr;
    dr_sound_t* sound_quest_continue = nullptr;
    dr_sound_t* sound_skull_return = nullptr;
    dr_sound_t* sound_beam_hit_loop = nullptr;
    dr_sound_t* sound_sell = nullptr;
    dr_sound_t* sound_announce = nullptr;  // a banner without a sound of its own

    // ---- Friend groups: PLAYERS, ENEMIES and OBSTACLES (cleared when the group is unknown).
    ActorFriendGroup friend_group_players;
    ActorFriendGroup friend_group_enemies;
    ActorFriendGroup friend_group_obstacles;

    // ---- Actor types, with one reference each.
    ActorType* actor_type_player = nullptr;
    ActorType* actor_type_prop = nullptr;
    ActorType* actor_type_skull = nullptr;
    ActorType* actor_type_coin = nullptr;
    ActorType* actor_type_coin_10 = nullptr;
    ActorType* actor_type_blood_crystal = nullptr;
    ActorType* actor_type_fireball_deflect = nullptr;
    ActorType* actor_type_urn_blue = nullptr;
    ActorType* actor_type_collectible = nullptr;
    ActorType* actor_type_collectible_affix = nullptr;
    ActorType* actor_type_level_clear_portal = nullptr;
    // ---- Actor types only looked up: no reference, read when first used.
    ActorType* actor_type_armor = nullptr;
    ActorType* actor_type_chest_common = nullptr;
    ActorType* actor_type_potion_red = nullptr;
    ActorType* actor_type_potion_full = nullptr;
    ActorType* actor_type_chest_treasure = nullptr;
    ActorType* actor_type_weapon_rack = nullptr;
    ActorType* actor_type_deed = nullptr;
    ActorType* actor_type_healing_fountain = nullptr;
    ActorType* actor_type_perk_skeleton = nullptr;
    ActorType* actor_type_interactive_winch = nullptr;
    ActorType* actor_type_paying_bloodstone = nullptr;
    ActorType* actor_type_cleric = nullptr;
    ActorType* actor_type_fire_mage = nullptr;

    // ---- Fonts.
    dr_font_t* font_small = nullptr;
    dr_font_t* font_medium = nullptr;

    // ---- Bitmaps, in load order.
    dr_bitmap_t* bitmap_overlay_low_health_intense = nullptr;
    dr_bitmap_t* bitmap_overlay_low_health = nullptr;
    dr_bitmap_t* bitmap_overlay_damage = nullptr;
    dr_bitmap_t* bitmap_grey = nullptr;
    dr_bitmap_t* bitmap_grey_vertical = nullptr;
    dr_bitmap_t* bitmap_enemy_hp_bar_empty = nullptr;
    dr_bitmap_t* bitmap_enemy_hp_bar_full = nullptr;
    dr_bitmap_t* bitmap_enemy_shield_bar_empty = nullptr;
    dr_bitmap_t* bitmap_enemy_shield_bar_full = nullptr;
    dr_bitmap_t* bitmap_boss_hp_bar_empty = nullptr;
    dr_bitmap_t* bitmap_boss_hp_bar_full = nullptr;
    dr_bitmap_t* bitmap_player_hp_bar_empty = nullptr;
    dr_bitmap_t* bitmap_player_hp_bar_full = nullptr;
    dr_bitmap_t* bitmap_hud_skull = nullptr;
    dr_bitmap_t* bitmap_ice_puddle = nullptr;
    dr_bitmap_t* bitmap_black_puddle = nullptr;
    dr_bitmap_t* bitmap_purple_puddle = nullptr;
    dr_bitmap_t* bitmap_puddle = nullptr;
    dr_bitmap_t* bitmap_shield = nullptr;
    dr_bitmap_t* bitmap_heart_normal = nullptr;
    dr_bitmap_t* bitmap_bone = nullptr;
    dr_bitmap_t* bitmap_targeting_bone = nullptr;
    dr_bitmap_t* bitmap_light_blob = nullptr;
    dr_bitmap_t* bitmap_minimap_hint_arrow = nullptr;
    dr_bitmap_t* bitmap_minimap_exclamation = nullptr;
    dr_bitmap_t* bitmap_minimap_enemy = nullptr;
    dr_bitmap_t* bitmap_minimap_fog_white = nullptr;
    dr_bitmap_t* bitmap_dialogue_bubble = nullptr;
    dr_bitmap_t* bitmap_taunt_bubble = nullptr;
    dr_bitmap_t* bitmap_fire = nullptr;
    dr_bitmap_t* bitmap_green_fire = nullptr;
    dr_bitmap_t* bitmap_explosion = nullptr;
    dr_bitmap_t* bitmap_beam_purple = nullptr;
    dr_bitmap_t* bitmap_fire_palace = nullptr;
    dr_bitmap_t* bitmap_logo_grey = nullptr;
    dr_bitmap_t* bitmap_key_ring = nullptr;
    dr_bitmap_t* bitmap_empty_inventory_container = nullptr;
    dr_bitmap_t* bitmap_empty_inventory_container_2 = nullptr;
    dr_bitmap_t* bitmap_hud_hp_filled_red = nullptr;
    dr_bitmap_t* bitmap_hud_hp_filled_grey = nullptr;
    dr_bitmap_t* bitmap_hud_hp_empty = nullptr;
    dr_bitmap_t* bitmap_hud_shield_filled = nullptr;
    dr_bitmap_t* bitmap_hud_shield_empty = nullptr;
    dr_bitmap_t* bitmap_unknown_trinket = nullptr;
    dr_bitmap_t* bitmap_perk_border = nullptr;
    dr_bitmap_t* bitmap_circle_perk_overlay = nullptr;
    // No picture goes here: Load sets it to null.
    dr_bitmap_t* bitmap_circle_perk_spare = nullptr;
    dr_bitmap_t* bitmap_empty_slot_torso = nullptr;
    dr_bitmap_t* bitmap_empty_slot_head = nullptr;
    dr_bitmap_t* bitmap_empty_slot_feet = nullptr;
    dr_bitmap_t* bitmap_empty_slot_trinket = nullptr;
    dr_bitmap_t* bitmap_immunity_fire = nullptr;
    dr_bitmap_t* bitmap_immunity_poison = nullptr;
    dr_bitmap_t* bitmap_immunity_necrotic = nullptr;
    dr_bitmap_t* bitmap_immunity_lightning = nullptr;
    dr_bitmap_t* bitmap_immunity_cold = nullptr;
    dr_bitmap_t* bitmap_virtual_dash_3 = nullptr;
    dr_bitmap_t* bitmap_virtual_dash_4 = nullptr;
    dr_bitmap_t* bitmap_virtual_dash_none = nullptr;
    dr_bitmap_t* bitmap_virtual_skull = nullptr;
    dr_bitmap_t* bitmap_virtual_skull_return = nullptr;
    dr_bitmap_t* bitmap_cloud = nullptr;
    dr_bitmap_t* bitmap_cloud_sync = nullptr;

    // ---- Particle effects.
    ParticleEffect* effect_green_bubbling = nullptr;
    ParticleEffect* effect_ground_pound = nullptr;
    ParticleEffect* effect_steam = nullptr;
    ParticleEffect* effect_red_mist = nullptr;
    ParticleEffect* effect_purple_haze = nullptr;
    ParticleEffect* effect_hub_highlight = nullptr;
    ParticleEffect* effect_paying_bloodstone_birth = nullptr;
    ParticleEffect* effect_hud_perk_upgrade = nullptr;
    ParticleEffect* effect_challenge_enemy_spawn = nullptr;
    ParticleEffect* effect_boss_frozen = nullptr;
    ParticleEffect* effect_enemy_shield_repair = nullptr;

    // ---- Models: the giant rock twice as a bare entry (no reference, not loaded here), the
    // blocked rising-bridge collider with a reference, loaded.
    Model* model_giant_rock = nullptr;
    Model* model_giant_rock_second = nullptr;
    Model* model_rising_bridge_collider_blocked = nullptr;

    // ---- UI shader effects (LoadShaderEffects); ParticleLitDiffuse is found among all
    // effects, the others among the UI ones.
    ShaderEffect* shader_font_black_shadow_outline = nullptr;
    ShaderEffect* shader_particle_lit_diffuse = nullptr;
    ShaderEffect* shader_translucent_map = nullptr;
    ShaderEffect* shader_circle_perk = nullptr;
    ShaderEffect* shader_circle_clip = nullptr;
};
