#include "game/modules/gloomkin_resource_cache.h"

#include "engine/data/tags.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/shader_effect.h"

namespace {

using Cache = GloomkinResourceCache;

template <typename T>
struct Entry {
    const char* name;
    T Cache::*field;
};

// Each table is in load order.
const Entry<int32_t> kTags[] = {
    {"PLAYER", &Cache::tag_player},
    {"EXIT", &Cache::tag_exit},
    {"STOP_DASH", &Cache::tag_stop_dash},
    {"TRAP", &Cache::tag_trap},
    {"BOSS", &Cache::tag_boss},
    {"EXPLOSIVE", &Cache::tag_explosive},
    {"WATERPLANE", &Cache::tag_waterplane},
    {"UNDERGROUND", &Cache::tag_underground},
    {"CAN_GO_ANYWHERE", &Cache::tag_can_go_anywhere},
    {"THROW_ANIM", &Cache::tag_throw_anim},
    {"REVENGE_TARGET", &Cache::tag_revenge_target},
    {"CAMERA_TARGET", &Cache::tag_camera_target},
    {"FAKE_DEV_ACTOR", &Cache::tag_fake_dev_actor},
    {"GROUND_GLOW", &Cache::tag_ground_glow},
    {"DEFLECTING", &Cache::tag_deflecting},
    {"DEFLECTED", &Cache::tag_deflected},
    {"SOLIDIFY_ANIM", &Cache::tag_solidify_anim},
    {"HEALING_STATUE", &Cache::tag_healing_statue},
    {"INTERACTION_STATUS_ON_MAP", &Cache::tag_interaction_status_on_map},
    {"GATE", &Cache::tag_gate},
    {"RISING_BRIDGE", &Cache::tag_rising_bridge},
    {"DOOR_OPEN", &Cache::tag_door_open},
    {"BREAK_ON_WALK_OVER", &Cache::tag_break_on_walk_over},
    {"SACRIFICE", &Cache::tag_sacrifice},
    {"CHALLENGE", &Cache::tag_challenge},
    {"ROADMAP_VOLATILE", &Cache::tag_roadmap_volatile},
    {"WALLCULLER_IMPORTANT", &Cache::tag_wallculler_important},
    {"ANIMATION_UNINTERRUPTIBLE", &Cache::tag_animation_uninterruptible},
    {"ANIMATION_CANCELABLE", &Cache::tag_animation_cancelable},
    {"HUB_FRIEND", &Cache::tag_hub_friend},
    {"FLYER", &Cache::tag_flyer},
    {"DASHER", &Cache::tag_dasher},
    {"HIT_OTHER_PROJECTILES", &Cache::tag_hit_other_projectiles},
    {"AUTOPLAYER_DESTROY", &Cache::tag_autoplayer_destroy},
    {"ENEMY_TYPE_MELEE", &Cache::tag_enemy_type_melee},
    {"ENEMY_TYPE_RANGED", &Cache::tag_enemy_type_ranged},
    {"ENEMY_TYPE_SUPPORT", &Cache::tag_enemy_type_support},
};

const Entry<dr_sound_t*> kSounds[] = {
    {"sfx/player/player-dash", &Cache::sound_player_dash},
    {"sfx/player/dash_no_charges", &Cache::sound_dash_no_charges},
    {"sfx/player/dash_available", &Cache::sound_dash_available},
    {"sfx/player/dash_added", &Cache::sound_dash_added},
    {"sfx/player/head-pickup", &Cache::sound_head_pickup},
    {"sfx/player/perk-picked", &Cache::sound_perk_picked},
    {"sfx/player/perk-picker-opened", &Cache::sound_perk_picker_opened},
    {"sfx/player/item-picker-opened", &Cache::sound_item_picker_opened},
    {"sfx/player/player-spawn-puddle", &Cache::sound_player_spawn_puddle},
    {"sfx/boss-intro", &Cache::sound_boss_intro},
    {"sfx/ui/ui-open-screen-generic", &Cache::sound_ui_open_screen},
    {"sfx/ui/ui-close-screen-generic", &Cache::sound_ui_close_screen},
    {"sfx/ui/ui-dialogue-page-turn", &Cache::sound_ui_dialogue_page_turn},
    {"sfx/ui/ui-enter-map-screen", &Cache::sound_ui_enter_map_screen},
    {"sfx/level-exit", &Cache::sound_level_exit},
    {"sfx/quest-complete", &Cache::sound_quest_complete},
    {"sfx/quest-continue", &Cache::sound_quest_continue},
    {"sfx/player/skull-return", &Cache::sound_skull_return},
    {"sfx/hit_sounds/beam-hit-loop", &Cache::sound_beam_hit_loop},
    {"sfx/sell", &Cache::sound_sell},
    {"sfx/ui/announce", &Cache::sound_announce},
};

const Entry<ActorFriendGroup> kFriendGroups[] = {
    {"PLAYERS", &Cache::friend_group_players},
    {"ENEMIES", &Cache::friend_group_enemies},
    {"OBSTACLES", &Cache::friend_group_obstacles},
};

const Entry<ActorType*> kLoadedActorTypes[] = {
    {"actors/player.xml", &Cache::actor_type_player},
    {"actors/items/prop.xml", &Cache::actor_type_prop},
    {"actors/projectiles/skull.xml", &Cache::actor_type_skull},
    {"actors/coin.xml", &Cache::actor_type_coin},
    {"actors/coin_10.xml", &Cache::actor_type_coin_10},
    {"actors/blood-crystal.xml", &Cache::actor_type_blood_crystal},
    {"actors/projectiles/fireball-deflect.xml", &Cache::actor_type_fireball_deflect},
    {"actors/destroyables/urn-blue.xml", &Cache::actor_type_urn_blue},
    {"actors/items/collectible.xml", &Cache::actor_type_collectible},
    {"actors/items/collectible_affix.xml", &Cache::actor_type_collectible_affix},
    {"actors/interactive/level-clear-portal.xml", &Cache::actor_type_level_clear_portal},
};

const Entry<ActorType*> kListedActorTypes[] = {
    {"actors/interactive/armor.xml", &Cache::actor_type_armor},
    {"actors/interactive/chest-common.xml", &Cache::actor_type_chest_common},
    {"actors/interactive/potion-red.xml", &Cache::actor_type_potion_red},
    {"actors/interactive/potion-full.xml", &Cache::actor_type_potion_full},
    {"actors/interactive/chest-treasure.xml", &Cache::actor_type_chest_treasure},
    {"actors/interactive/weapon-rack.xml", &Cache::actor_type_weapon_rack},
    {"actors/interactive/deed.xml", &Cache::actor_type_deed},
    {"actors/interactive/healing-fountain.xml", &Cache::actor_type_healing_fountain},
    {"actors/interactive/perk-skeleton.xml", &Cache::actor_type_perk_skeleton},
    {"actors/interactive/interactive-winch.xml", &Cache::actor_type_interactive_winch},
    {"actors/misc/paying-bloodstone.xml", &Cache::actor_type_paying_bloodstone},
    {"actors/enemies/cleric.xml", &Cache::actor_type_cleric},
    {"actors/enemies/fire-mage.xml", &Cache::actor_type_fire_mage},
};

const Entry<dr_font_t*> kFonts[] = {
    {"fonts/small.mft", &Cache::font_small},
    {"fonts/medium.mft", &Cache::font_medium},
};

const Entry<dr_bitmap_t*> kBitmaps[] = {
    {"ui/gfx/overlay_lowhealth_intense.png", &Cache::bitmap_overlay_low_health_intense},
    {"ui/gfx/overlay_lowhealth.png", &Cache::bitmap_overlay_low_health},
    {"ui/gfx/overlay_damage.png", &Cache::bitmap_overlay_damage},
    {"core_game_gfx/grey.png", &Cache::bitmap_grey},
    {"core_game_gfx/grey_vert.png", &Cache::bitmap_grey_vertical},
    {"ui/gfx/enemy-hp-bar-empty.png", &Cache::bitmap_enemy_hp_bar_empty},
    {"ui/gfx/enemy-hp-bar-full.png", &Cache::bitmap_enemy_hp_bar_full},
    {"ui/gfx/enemy-shield-bar-empty.png", &Cache::bitmap_enemy_shield_bar_empty},
    {"ui/gfx/enemy-shield-bar-full.png", &Cache::bitmap_enemy_shield_bar_full},
    {"ui/gfx/boss-hp-bar-empty.png", &Cache::bitmap_boss_hp_bar_empty},
    {"ui/gfx/boss-hp-bar-full.png", &Cache::bitmap_boss_hp_bar_full},
    {"ui/gfx/player-hp-bar-empty.png", &Cache::bitmap_player_hp_bar_empty},
    {"ui/gfx/player-hp-bar-full.png", &Cache::bitmap_player_hp_bar_full},
    {"ui/gfx/hud-skull.png", &Cache::bitmap_hud_skull},
    {"core_game_gfx/ice-puddle.png", &Cache::bitmap_ice_puddle},
    {"core_game_gfx/black-puddle.png", &Cache::bitmap_black_puddle},
    {"core_game_gfx/purple-puddle.png", &Cache::bitmap_purple_puddle},
    {"core_game_gfx/puddle.png", &Cache::bitmap_puddle},
    {"ui/gfx/shield.png", &Cache::bitmap_shield},
    {"ui/gfx/heart-normal.png", &Cache::bitmap_heart_normal},
    {"core_game_gfx/bone.png", &Cache::bitmap_bone},
    {"core_game_gfx/targeting-bone.png", &Cache::bitmap_targeting_bone},
    {"effects/gfx/lightblob.png", &Cache::bitmap_light_blob},
    {"minimap/hint_arrow.png", &Cache::bitmap_minimap_hint_arrow},
    {"minimap/exclamation.png", &Cache::bitmap_minimap_exclamation},
    {"minimap/enemy.png", &Cache::bitmap_minimap_enemy},
    {"minimap/fog-white.png", &Cache::bitmap_minimap_fog_white},
    {"core_game_gfx/dialogue_bubble.png", &Cache::bitmap_dialogue_bubble},
    {"core_game_gfx/taunt_bubble.png", &Cache::bitmap_taunt_bubble},
    {"effects/gfx/fire.png", &Cache::bitmap_fire},
    {"effects/gfx/green_fire.png", &Cache::bitmap_green_fire},
    {"effects/gfx/explosion.png", &Cache::bitmap_explosion},
    {"effects/gfx/beam-purple.png", &Cache::bitmap_beam_purple},
    {"effects/gfx/fire-palace.png", &Cache::bitmap_fire_palace},
    {"ui/gfx/logo-grey.png", &Cache::bitmap_logo_grey},
    {"ui/gfx/key-ring.png", &Cache::bitmap_key_ring},
    {"ui/gfx/empty-inventory-container.png", &Cache::bitmap_empty_inventory_container},
    {"ui/gfx/empty-inventory-container-2.png", &Cache::bitmap_empty_inventory_container_2},
    {"ui/gfx/hud-hp-filled-red.png", &Cache::bitmap_hud_hp_filled_red},
    {"ui/gfx/hud-hp-filled-grey.png", &Cache::bitmap_hud_hp_filled_grey},
    {"ui/gfx/hud-hp-empty.png", &Cache::bitmap_hud_hp_empty},
    {"ui/gfx/hud-shield-filled.png", &Cache::bitmap_hud_shield_filled},
    {"ui/gfx/hud-shield-empty.png", &Cache::bitmap_hud_shield_empty},
    {"ui/gfx/unknown-trinket.png", &Cache::bitmap_unknown_trinket},
    {"ui/gfx/perk-border.png", &Cache::bitmap_perk_border},
    {"ui/gfx/circleperk-overlay.png", &Cache::bitmap_circle_perk_overlay},
    {"ui/gfx/empty_slot_torso.png", &Cache::bitmap_empty_slot_torso},
    {"ui/gfx/empty_slot_head.png", &Cache::bitmap_empty_slot_head},
    {"ui/gfx/empty_slot_feet.png", &Cache::bitmap_empty_slot_feet},
    {"ui/gfx/empty_slot_trinket.png", &Cache::bitmap_empty_slot_trinket},
    {"core_game_gfx/immunity-icons/fire.png", &Cache::bitmap_immunity_fire},
    {"core_game_gfx/immunity-icons/poison.png", &Cache::bitmap_immunity_poison},
    {"core_game_gfx/immunity-icons/necrotic.png", &Cache::bitmap_immunity_necrotic},
    {"core_game_gfx/immunity-icons/lightning.png", &Cache::bitmap_immunity_lightning},
    {"core_game_gfx/immunity-icons/cold.png", &Cache::bitmap_immunity_cold},
    {"virtual_controls/dash_3.png", &Cache::bitmap_virtual_dash_3},
    {"virtual_controls/dash_4.png", &Cache::bitmap_virtual_dash_4},
    {"virtual_controls/dash_none.png", &Cache::bitmap_virtual_dash_none},
    {"virtual_controls/skull.png", &Cache::bitmap_virtual_skull},
    {"virtual_controls/skull_return.png", &Cache::bitmap_virtual_skull_return},
    {"ui/gfx/cloud.png", &Cache::bitmap_cloud},
    {"ui/gfx/cloud_sync.png", &Cache::bitmap_cloud_sync},
};

const Entry<ParticleEffect*> kEffects[] = {
    {"effects/green-bubbling.xml", &Cache::effect_green_bubbling},
    {"effects/ground-pound.xml", &Cache::effect_ground_pound},
    {"effects/steam.xml", &Cache::effect_steam},
    {"effects/red-mist.xml", &Cache::effect_red_mist},
    {"effects/purple-haze.xml", &Cache::effect_purple_haze},
    {"effects/hub-hilight.xml", &Cache::effect_hub_highlight},
    {"effects/paying-bloodstone-birth.xml", &Cache::effect_paying_bloodstone_birth},
    {"effects/hud-perk-upgrade.xml", &Cache::effect_hud_perk_upgrade},
    {"effects/challenge-enemy-spawn.xml", &Cache::effect_challenge_enemy_spawn},
    {"effects/boss-frozen.xml", &Cache::effect_boss_frozen},
    {"effects/enemy_shield_repair.xml", &Cache::effect_enemy_shield_repair},
};

const char kGiantRockModel[] = "models/projectile-giant-rock.model";
const char kRisingBridgeBlockedModel[] = "models/terrain-undervault-rising-bridge-collider-blocked.model";

void DebugPrint(const char* text) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("%s", text);
}

dr_sound_t* LoadSound(const char* name) {
    return dr && dr->audio && dr->audio->DR_Audio_LoadSound ? dr->audio->DR_Audio_LoadSound(name) : nullptr;
}

dr_font_t* LoadFont(const char* name) {
    return dr && dr->graphics && dr->graphics->DR_Graphics_LoadFont ? dr->graphics->DR_Graphics_LoadFont(name)
                                                                    : nullptr;
}

dr_bitmap_t* GetBitmap(const char* name) {
    return dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap ? dr->graphics->DR_Graphics_GetBitmap(name)
                                                                     : nullptr;
}

}  // namespace

void GloomkinResourceCache::Load() {
    DebugPrint("RCACHE START");
    for (const Entry<int32_t>& tag : kTags) this->*tag.field = TagRegistry::GetTagById(tag.name);
    for (const Entry<dr_sound_t*>& sound : kSounds) this->*sound.field = LoadSound(sound.name);
    for (const Entry<ActorFriendGroup>& group : kFriendGroups)
        (this->*group.field).SetGroup(FriendGroup::GetFriendGroup(group.name));
    for (const Entry<ActorType*>& type : kLoadedActorTypes) this->*type.field = ActorType::LoadActorType(type.name);
    for (const Entry<ActorType*>& type : kListedActorTypes) this->*type.field = ActorType::GetActorType(type.name);
    for (const Entry<dr_font_t*>& font : kFonts) this->*font.field = LoadFont(font.name);
    for (const Entry<dr_bitmap_t*>& bitmap : kBitmaps) this->*bitmap.field = GetBitmap(bitmap.name);
    bitmap_circle_perk_spare = nullptr;
    for (const Entry<ParticleEffect*>& effect : kEffects)
        this->*effect.field = ParticleEffectManager::GetEffect(effect.name);
    model_giant_rock = ModelManager::FindOrAddModel(kGiantRockModel);
    model_giant_rock_second = ModelManager::FindOrAddModel(kGiantRockModel);
    model_rising_bridge_collider_blocked = ModelManager::GetModel(kRisingBridgeBlockedModel);
    DebugPrint("RCACHE END");
}

void GloomkinResourceCache::LoadShaderEffects() {
    ShaderEffectRegistry& registry = ShaderEffectRegistry::Instance();
    shader_font_black_shadow_outline = registry.GetUIShaderEffect("FontBlackShadowOutline");
    shader_particle_lit_diffuse = registry.FindEffect("ParticleLitDiffuse");
    shader_translucent_map = registry.GetUIShaderEffect("TranslucentMap");
    shader_circle_perk = registry.GetUIShaderEffect("CirclePerk");
    shader_circle_clip = registry.GetUIShaderEffect("CircleClip");
}

dr_bitmap_t* GloomkinResourceCache::GetImmunityIcon(int32_t damage_type) const {
    switch (damage_type) {
        case kDamageTypeFire:
            return bitmap_immunity_fire;
        case kDamageTypePoison:
            return bitmap_immunity_poison;
        case kDamageTypeNecrotic:
            return bitmap_immunity_necrotic;
        case kDamageTypeLightning:
            return bitmap_immunity_lightning;
        case kDamageTypeCold:
            return bitmap_immunity_cold;
        default:
            return nullptr;
    }
}
