// The built-in command words: the tables of names and help texts the framework registers at
// start-up, and the id tables that keep what the registry gave for each of them.
#include "framework/services/command_words.h"

#include "engine/data/command_words.h"

const CommandWordText kFrameworkCommandWordTexts[FRAMEWORK_COMMAND_WORD_COUNT] = {
    {"null", "Null command. Never sent."},
    {"play_animation",
     "Starts playing animation with id [STRING animation_id]. If animation_id is not defined, {string_value} is used "
     "instead. If {float_value} > 0, it's used to define playback speed."},
    {"stop_animation",
     "Stops playing animation with id [STRING animation_id] with fade out duration [FLOAT fade_out_duration]."},
    {"play_sound",
     "Plays [SOUND sound] with volume [FLOAT volume], pan [FLOAT pan], and frequency multiplier [FLOAT "
     "frequency_multiplier]."},
    {"play_sound_positional",
     "Plays positional [SOUND sound] with volume [FLOAT volume] and frequency multiplier [FLOAT "
     "frequency_multiplier]. Sound source is at {stage_object_reference} if defined, and {pos_target} if not."},
    {"run_script",
     "Runs script defined by [SCRIPT script]. Script has so_self set to StageObject receiving the command."},
    {"add_actor_prop",
     "Adds actor prop with id [STRING prop_id] to receiving actor bone [STRING bone_id]. Prop actor is of type "
     "[ACTOR_TYPE actor_type] uses handle bone [STRING handle_bone_id]. If only prop_id is defined, tries to find the "
     "rest of the parameters in actor type prop list."},
    {"remove_actor_prop", "Removes actor prop with id [STRING prop_id]."},
    {"switch_model", "Switches actor model to [MODEL model]."},
    {"self_destruct", "Kills receiving actor and starts death animation."},
    {"death_start", "Sent by the engine when an actor starts dying."},
    {"death_slide_body_underground", "Starts sliding the dead actor underground to hide it."},
    {"load_and_enter_stage", "Transitions into stage [STAGE stage] through LoadingStage screen."},
    {"controller_button_down", "Controller button with ControllerButton value of {integer_value} was pressed down."},
    {"controller_button_up", "Controller button with ControllerButton value of {integer_value} was released."},
    {"controller_button_cancel",
     "Controller button with ControllerButton value of {integer_value} was pressed down but will never be released "
     "because another UI is shown. This can happen for example if the user enters pause menu while holding a "
     "button."},
    {"controller_disconnected", "Controller was disconnected."},
    {"deal_damage",
     "Deals actor damage defined by amount {float_value} if non-zero, otherwise [FLOAT amount] if set. Damage dealer "
     "may be set to {stage_object_reference}."},
    {"heal",
     "Heals actor with amount defined by amount {float_value} if non-zero, otherwise [FLOAT amount] if set. Healer "
     "reference may be set to {stage_object_reference}."},
    {"queue_action", "Adds an action {string_value} to actor's action queue."},
    {"set_key_values",
     "Sets all key values {all_key_values} defined with command word to command receiver key value store."},
    {"footstep",
     "Simulates foot step during animation event. This command is not queued but processed internally during "
     "animation update for higher performance."},
};

const CommandWordText kGameCommandWordTexts[GAME_COMMAND_WORD_COUNT] = {
    {"adjust_ai_behavior",
     "Adjusts AI behavior with id {string_value} by setting it to {boolean_value} with blend factor of "
     "{float_value}."},
    {"melee_attack", "Trigger melee attack."},
    {"ranged_attack", "Trigger ranged attack."},
    {"ballistic_attack", "Trigger ballistic attack."},
    {"charge_attack", "Trigger charge attack."},
    {"charge_attack_end", "End charge attack."},
    {"trigger_heal", "Trigger heal."},
    {"interaction_pick_up", "Pick up item from collectible {stage_object_reference}."},
    {"generate_item_for_player",
     "Generates item for player with [STRING item_type] type and [INTEGER level] level - deletes old if [BOOLEAN "
     "del_old] is set."},
    {"generate_affix_for_player", "Generates affix for player with [STRING type] type and [INTEGER level] level"},
    {"remove_character_perk", "Remove character perk."},
    {"exit_marker_reached", "Trigger next level."},
    {"remote_activate", "Remotely activate."},
    {"remote_deactivate", "Remotely deactivate."},
    {"custom_heal",
     "Heals actor by {float_value}'amount' or {float_value}'percentage_amount' with "
     "{stage_object_reference}'healer'."},
    {"repair_armor",
     "Repairs player's or enemy unit's armor by {integer_value}'amount' and {float_value}'amounc_pc' % of max armor"},
    {"upgrade_skill", "Upgrades player's skill of {string_value}'id'"},
    {"grab_head", "Grab head."},
    {"set_skull_projectile_values", "Set skull projectile values."},
    {"flash", "Flash."},
    {"enemy_telemetry",
     "Show enemy telemetry with SOReference actor and string title, if no calls are made in 0.5 seconds, the bar "
     "goes away."},
    {"explode", "Explode."},
    {"reset_leap_charge_timer", "Reset leap charge timer."},
    {"reset_route", "Resets route for {string_value} behavior, or all if not defined"},
    {"player_switch_animations", "Switch player animations."},
    {"force_damager_thing_spawn", "Force damager thing spawn."},
    {"birth_timer", "Birth timer."},
    {"follow_path", "Sets/unsets player/unit following path in kv store based on given {boolean_value}"},
    {"enemy_damaged", "Informs unit about another unit being damaged. damaged actor in {stage_object_reference}."},
    {"player_damaged", "Informs unit about player being damaged. player actor in {stage_object_reference}."},
    {"player_started_hold_interaction",
     "Informs unit about player starting hold interaction. player actor in {stage_object_reference}."},
    {"trigger_ballistic_projectiles", "Trigger ballistic projectiles."},
    {"trigger_status_effect_area", "Trigger status effect area."},
    {"trigger_knockback_wave", "Trigger knockback wave."},
    {"ack_birth_anim", "Acknowledge birth animation."},
    {"reset_or_add_status_effect",
     "resets given status effect's timer if effect is active, otherwise adds new effect. "
     "{stage_object_reference}'sender', {string}'effect_type', {float}'duration', {float}'float_value'"},
    {"add_coin", "Adds {integer_value} coin for player"},
    {"add_bloodstone", "Adds {integer_value} bloodstones for player"},
    {"rebirth", "Rebirths player with {float_value} hp if boolean true, {float_value}% max hp if false"},
    {"deflect_projectile", "Deflect projectile."},
    {"interactive_info", "Tells the player ai that an interactive in {stage_object_reference} could not be used"},
    {"spawn_puddle", "Spawn puddle."},
    {"behavior_invisible_trigger", "Invisible behavior trigger."},
    {"set_transport_pos", "Set transport position."},
    {"add_dash_charge", "Add dash charge."},
    {"spawn_minions_timer_reset", "Reset spawn minions timer."},
    {"trigger_spawn_minion", "Trigger spawn minion."},
    {"behavior_dash", "Dash behavior."},
    {"create_decal", "Create decal."},
    {"breakable_collision", "Breakable collision."},
    {"switch_collider_model", "Switch collider model."},
    {"toggle_beam", "Toggle beam."},
    {"general_player_aoe_damage",
     "Triggers player AOE damage with given [FLOAT damage], [FLOAT radius], and [STRING damage_type]"},
    {"ballistic_set_num_projectiles", "Set number of ballistic projectiles."},
    {"override_time_since_last_attack", "Override time since last attack."},
    {"set_immunities", "Set immunities."},
    {"on_refresh_trinkets", "Trinkets were refreshed."},
};

namespace {

// Written once during start-up on the loader thread, read afterwards.
uint16_t framework_ids[FRAMEWORK_COMMAND_WORD_COUNT];
uint16_t game_ids[GAME_COMMAND_WORD_COUNT];
int first_game_id = 0;

}  // namespace

void RegisterFrameworkCommandWordTable() {
    for (int i = 0; i < FRAMEWORK_COMMAND_WORD_COUNT; i++) {
        framework_ids[i] = RegisterCommandWord(kFrameworkCommandWordTexts[i].name, kFrameworkCommandWordTexts[i].help);
    }
}

void RegisterGameCommandWordTable() {
    first_game_id = GetCommandWordCount();
    for (int i = 0; i < GAME_COMMAND_WORD_COUNT; i++) {
        game_ids[i] = RegisterCommandWord(kGameCommandWordTexts[i].name, kGameCommandWordTexts[i].help);
    }
}

uint16_t GetFrameworkCommandWordId(int word) {
    return word >= 0 && word < FRAMEWORK_COMMAND_WORD_COUNT ? framework_ids[word] : 0;
}

uint16_t GetGameCommandWordId(int word) {
    return word >= 0 && word < GAME_COMMAND_WORD_COUNT ? game_ids[word] : 0;
}

int GetFirstGameCommandWordId() { return first_game_id; }
