// The built-in command words: the tables of names and help texts the framework registers at
// start-up, and the id tables that keep what the registry gave for each of them.
#pragma once

#include <cstdint>

// The framework's words, "null" first, in registration order.
enum FrameworkCommandWord {
    CW_NULL,
    CW_PLAY_ANIMATION,
    CW_STOP_ANIMATION,
    CW_PLAY_SOUND,
    CW_PLAY_SOUND_POSITIONAL,
    CW_RUN_SCRIPT,
    CW_ADD_ACTOR_PROP,
    CW_REMOVE_ACTOR_PROP,
    CW_SWITCH_MODEL,
    CW_SELF_DESTRUCT,
    CW_DEATH_START,
    CW_DEATH_SLIDE_BODY_UNDERGROUND,
    CW_LOAD_AND_ENTER_STAGE,
    CW_CONTROLLER_BUTTON_DOWN,
    CW_CONTROLLER_BUTTON_UP,
    CW_CONTROLLER_BUTTON_CANCEL,
    CW_CONTROLLER_DISCONNECTED,
    CW_DEAL_DAMAGE,
    CW_HEAL,
    CW_QUEUE_ACTION,
    CW_SET_KEY_VALUES,
    CW_FOOTSTEP,
    FRAMEWORK_COMMAND_WORD_COUNT
};

// The game's words, in registration order.
enum GameCommandWord {
    GCW_ADJUST_AI_BEHAVIOR,
    GCW_MELEE_ATTACK,
    GCW_RANGED_ATTACK,
    GCW_BALLISTIC_ATTACK,
    GCW_CHARGE_ATTACK,
    GCW_CHARGE_ATTACK_END,
    GCW_TRIGGER_HEAL,
    GCW_INTERACTION_PICK_UP,
    GCW_GENERATE_ITEM_FOR_PLAYER,
    GCW_GENERATE_AFFIX_FOR_PLAYER,
    GCW_REMOVE_CHARACTER_PERK,
    GCW_EXIT_MARKER_REACHED,
    GCW_REMOTE_ACTIVATE,
    GCW_REMOTE_DEACTIVATE,
    GCW_CUSTOM_HEAL,
    GCW_REPAIR_ARMOR,
    GCW_UPGRADE_SKILL,
    GCW_GRAB_HEAD,
    GCW_SET_SKULL_PROJECTILE_VALUES,
    GCW_FLASH,
    GCW_ENEMY_TELEMETRY,
    GCW_EXPLODE,
    GCW_RESET_LEAP_CHARGE_TIMER,
    GCW_RESET_ROUTE,
    GCW_PLAYER_SWITCH_ANIMATIONS,
    GCW_FORCE_DAMAGER_THING_SPAWN,
    GCW_BIRTH_TIMER,
    GCW_FOLLOW_PATH,
    GCW_ENEMY_DAMAGED,
    GCW_PLAYER_DAMAGED,
    GCW_PLAYER_STARTED_HOLD_INTERACTION,
    GCW_TRIGGER_BALLISTIC_PROJECTILES,
    GCW_TRIGGER_STATUS_EFFECT_AREA,
    GCW_TRIGGER_KNOCKBACK_WAVE,
    GCW_ACK_BIRTH_ANIM,
    GCW_RESET_OR_ADD_STATUS_EFFECT,
    GCW_ADD_COIN,
    GCW_ADD_BLOODSTONE,
    GCW_REBIRTH,
    GCW_DEFLECT_PROJECTILE,
    GCW_INTERACTIVE_INFO,
    GCW_SPAWN_PUDDLE,
    GCW_BEHAVIOR_INVISIBLE_TRIGGER,
    GCW_SET_TRANSPORT_POS,
    GCW_ADD_DASH_CHARGE,
    GCW_SPAWN_MINIONS_TIMER_RESET,
    GCW_TRIGGER_SPAWN_MINION,
    GCW_BEHAVIOR_DASH,
    GCW_CREATE_DECAL,
    GCW_BREAKABLE_COLLISION,
    GCW_SWITCH_COLLIDER_MODEL,
    GCW_TOGGLE_BEAM,
    GCW_GENERAL_PLAYER_AOE_DAMAGE,
    GCW_BALLISTIC_SET_NUM_PROJECTILES,
    GCW_OVERRIDE_TIME_SINCE_LAST_ATTACK,
    GCW_SET_IMMUNITIES,
    GCW_ON_REFRESH_TRINKETS,
    GAME_COMMAND_WORD_COUNT
};

// A built-in word: its name and its help text, which declares its parameters.
struct CommandWordText {
    const char* name;
    const char* help;
};

// The texts, indexed by the enums above.
extern const CommandWordText kFrameworkCommandWordTexts[FRAMEWORK_COMMAND_WORD_COUNT];
extern const CommandWordText kGameCommandWordTexts[GAME_COMMAND_WORD_COUNT];

// Registers "null" and the framework's words in order and keeps their ids.
void RegisterFrameworkCommandWordTable();
// Remembers how many words exist now (the first id that belongs to the game), then
// registers the game's words in order and keeps their ids.
void RegisterGameCommandWordTable();

// The ids the registry gave; 0 before the table is registered or for an index outside it.
uint16_t GetFrameworkCommandWordId(int word);
uint16_t GetGameCommandWordId(int word);
// The word count remembered before the game's words: ids from here on belong to the game.
int GetFirstGameCommandWordId();
