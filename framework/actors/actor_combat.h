// Combat figures of actors: attack ranges, hit areas, damages and damage types per attack
// index, per-type damage-type modifiers and spill types, battle capabilities, the AI state's
// level, damage multiplier and shield, and the heal, repair and sacrifice amounts of
// interactive objects. Beside them the hit-area record of attacks and small random helpers.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class ActorType;
class SOActor;
class StatusEffectList;
struct Command;
struct DamageInfo;
struct ParticleEffect;
struct StatusEffectType;
struct dr_bitmap_t;

// Battle capabilities (1..28); 0 is the capability every actor has.
enum BattleCapability : int32_t {
    BATTLE_CAPABILITY_NONE = 0,
    BATTLE_CAPABILITY_DEFLECT = 1,
    BATTLE_CAPABILITY_DAMAGE_TYPE_FIRE = 2,
    BATTLE_CAPABILITY_DAMAGE_TYPE_LIGHTNING = 3,
    BATTLE_CAPABILITY_DAMAGE_TYPE_NECROTIC = 4,
    BATTLE_CAPABILITY_DAMAGE_TYPE_POISON = 5,
    BATTLE_CAPABILITY_DAMAGE_TYPE_COLD = 6,
    BATTLE_CAPABILITY_DAMAGE_TYPE_ACID = 7,  // has no name
    BATTLE_CAPABILITY_ARMOR = 8,
    BATTLE_CAPABILITY_LEVELED = 9,
    BATTLE_CAPABILITY_MOVEMENT = 12,
    BATTLE_CAPABILITY_COUNT = 29,
};

// The actor kinds of the AI state the combat code tells apart.
enum : int32_t { COMBAT_KIND_PLAYER = 1, COMBAT_KIND_UNIT = 2, COMBAT_KIND_THROWN_SKULL = 6 };

// A damage-type modifier; the same record as the AI state's immunity records.
struct DamageTypeModifier {
    int32_t damage_type = 0;
    float damage_factor = 1.0f;  // multiplies damage of the type; below 1e-6 means immune
    uint8_t show_immune = 0;
    float text_cooldown = 0.0f;
};

struct ActorCombatData {
    ActorType* type = nullptr;
    int32_t spill_type = 1;
    Array<DamageTypeModifier> modifiers;
};

// What combat reads of an actor's AI state; null pointers where the state has no such value.
struct CombatAIStateView {
    int32_t kind = 0;
    int32_t* level = nullptr;
    float* damage_multiplier = nullptr;
    float* shield_points = nullptr;
    float* shield_points_max = nullptr;
    Array<DamageTypeModifier>* immunities = nullptr;
    Array<const StatusEffectType*>* immune_status_effects = nullptr;
    StatusEffectList* status_effects = nullptr;
};

// How combat, status effects and movements reach the systems built above them. The framework
// start-up fills the slots of the AI state, the unit AI and the particle effects
// (InstallAIServices, framework/ai/ai_services.h); an empty slot gives the answer noted
// beside it.
struct CombatServices {
    // The AI state and the unit AI.
    bool (*get_ai_state)(SOActor* actor, CombatAIStateView* out) = nullptr;  // none: no AI state
    bool (*unit_has_capability)(SOActor* unit, int32_t capability) = nullptr;  // none: false
    void (*unit_add_capability)(SOActor* unit, int32_t capability) = nullptr;
    void (*unit_set_attack_multiplier)(SOActor* unit, float value) = nullptr;
    float (*unit_get_attack_reach)(SOActor* unit, int32_t index) = nullptr;  // none: 0
    float (*unit_get_speed_multiplier)(SOActor* unit) = nullptr;              // none: 1

    // The game core's automatic-path mode and its players' input (the program fills these).
    // The route direction of an actor in automatic-path mode; none: no such mode.
    bool (*get_auto_path_direction)(SOActor* actor, vec3_t* out) = nullptr;
    // The player's aim direction for the actor; none: (0, 0, 0).
    vec3_t (*get_player_aim_direction)(SOActor* actor) = nullptr;

    // The player's data (the program fills these); without it the answers noted here.
    float (*player_key_value_float)(SOActor* player, const char* key, float default_value) = nullptr;
    bool (*player_has_capability)(SOActor* player, int32_t capability) = nullptr;  // none: false
    float (*player_max_hit_points)(SOActor* player) = nullptr;       // none: its max_hit_points
    float (*player_base_max_hit_points)(SOActor* player) = nullptr;  // none: its max_hit_points
    // The part of a hit the player's shield took comes out of its items' armour.
    void (*player_shield_absorbed)(SOActor* player, float amount) = nullptr;
    // The game's player manager: the running game's player count and a player's visibility
    // (0..1, from its birth; the program fills these).
    int32_t (*player_count)() = nullptr;                              // none: 1
    float (*player_visibility)(SOActor* player) = nullptr;            // none: 1

    // The unlocked biomes of the biome database (the game fills these when it loads the
    // biomes); without them no biome counts as unlocked.
    int32_t (*unlocked_biome_count)() = nullptr;  // none: 0
    int32_t (*unlocked_biome_integer)(int32_t biome, const char* key, int32_t default_value) = nullptr;

    // The game's damage rules (the program fills these). Without a deal or apply slot the
    // target loses the hit points and dies at 0.
    void (*deal_damage)(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) = nullptr;
    // A whole damage record through the rules (area damage of damager things and the like).
    void (*apply_damage)(DamageInfo* record) = nullptr;
    // An enemy's shield broke under the attacker's hit; none: nothing.
    void (*on_enemy_shield_destroyed)(SOActor* enemy, SOActor* attacker) = nullptr;
    // The command "custom_heal" for an actor; none: nothing.
    void (*on_custom_heal_command)(SOActor* actor, Command* command) = nullptr;
    int32_t (*armor_upgrade_level)() = nullptr;  // bought level plus skill level; none: 0

    // A stunned actor's attack warnings pause or resume, and stop for good when its movement is
    // ended; the game's attack telegraphs fill these at game start. None: nothing.
    void (*set_ground_warnings_paused)(SOActor* actor, bool paused) = nullptr;
    void (*deactivate_ground_warnings)(SOActor* actor) = nullptr;
    // A short text floating over the actor in the colour ("DODGED", "IMMUNE"); the game's actor
    // notifications fill it at start-up. None: nothing is shown.
    void (*pop_notification)(SOActor* actor, const char* text, const float* rgba) = nullptr;
    // A status effect was added to the actor: the game's actor cache lists it among the affected
    // actors and its tutorials hear of it.
    void (*on_status_effect_added)(SOActor* actor, const StatusEffectType* type) = nullptr;

    // Spawns a particle effect at the actor (status-effect visuals); none: nothing is shown.
    void (*spawn_effect)(ParticleEffect* effect, SOActor* at) = nullptr;
};
CombatServices& GetCombatServices();

// The visualisation of an attack on the ground, as MakeAttackDamage reads it; the unit AI
// fills it from the attack's visualisation record (VizInfo, framework/ai/viz_info.h).
struct AttackVizInfo {
    bool has_color = false;
    float color[4] = {1, 1, 1, 1};
    float stroke_thickness = 1.0f;
    Array<float> speed_multipliers;
    Array<float> shake_strengths;
    ParticleEffect* area_fx = nullptr;
    ParticleEffect* impact_fx = nullptr;
    dr_bitmap_t* ring_bm = nullptr;
    float opacity = 0.5f;
    float area_opacity = 0.5f;
    void* impact_decal = nullptr;
    uint8_t dashed = 0;
};

// Attack area shapes.
enum : int32_t { ATTACK_SHAPE_CIRCLE = 1, ATTACK_SHAPE_BOX = 2, ATTACK_SHAPE_CONE = 3, ATTACK_SHAPE_CIRCLE_SWEEP = 4 };

// The hit area of an attack as the attack visualiser draws it on the ground.
struct AttackDamageArea {
    float progress = 0.0f;
    float time_step = 1.0f;
    float color[4] = {1, 0, 0, 1};
    int32_t flag = 1;
    float stroke_thickness = 1.0f;
    float speed_multiplier = 1.0f;
    float shake_strength = 0.0f;
    ParticleEffect* area_fx = nullptr;
    ParticleEffect* impact_fx = nullptr;
    dr_bitmap_t* ring_bm = nullptr;
    StageObjectHandle attacker;
    uint8_t flag_a = 1;
    uint8_t flag_b = 1;
    float opacity = 0.5f;
    float area_opacity = 0.5f;
    int32_t mode = 1;
    void* impact_decal = nullptr;
    int32_t value_a = 1;
    int32_t shape = 0;
    int32_t value_b = 0;
    float sweep[2] = {0, 0};
    float size = 0.0f;
    uint8_t dashed = 0;
    float start[2] = {0, 0};
    float end[2] = {0, 0};
    float value_c = 0.0f;
};

class ActorCombat {
public:
    // ---- Per attack index: index >= 1 reads the type's key values, below 1 the actor's own. ----
    static float GetAttackRange(SOActor* actor, int32_t index);
    static float GetAttackRangeWithRadius(SOActor* actor, int32_t index);
    static float GetAttackRangeWithReach(SOActor* actor, int32_t index);
    // Index below 1: "hit_area", else the largest of "hit_area_1".. up to the first missing.
    static float GetHitArea(SOActor* actor, int32_t index);
    static float GetAttackDamage(SOActor* actor, int32_t index);
    static int32_t GetAttackDamageType(SOActor* actor, int32_t index);
    // The bone of "override_barrel_bone" (default "barrel"), else 20 units above the actor.
    static vec3_t GetBarrelPosition(SOActor* actor);

    // ---- The combat table. ----
    // The player's type, then every type of the ENEMY_DIR and DESTROYABLES_DIR folders.
    static void Initialize();
    static void AddActorType(ActorType* type);
    static void Clear();
    static const Array<ActorCombatData>& GetTable();
    // The actor's AI-state immunity of the type, else its type's modifier; null for type 0.
    static const DamageTypeModifier* GetDamageTypeModifier(SOActor* actor, int32_t damage_type);
    static int32_t GetSpillType(SOActor* actor);

    // ---- Capabilities. ----
    static bool HasBattleCapability(SOActor* actor, int32_t capability);
    // The number of a name; an unknown name logs "unknown battle capability %s" and gives 0.
    static int32_t GetBattleCapability(const char* name);
    static int32_t GetDamageTypeOfCapability(int32_t capability);
    static int32_t GetCapabilityOfDamageType(int32_t damage_type);
    static int32_t GetStatusEffectOfCapability(int32_t capability);
    static int32_t GetCapabilityOfStatusEffect(int32_t kind);
    static bool IsPhysicalDamageType(int32_t damage_type);

    // ---- AI-state values (defaults without AI state). ----
    static void SetLevel(SOActor* actor, int32_t level);
    static int32_t GetLevel(SOActor* actor);
    static void SetDamageMultiplier(SOActor* actor, float multiplier);
    static float GetDamageMultiplier(SOActor* actor);
    static void SetShieldPoints(SOActor* actor, float points, float maximum);
    static float GetMaxShieldPoints(SOActor* actor);
    static void SetAttackMultiplier(SOActor* actor, float value);
    // Hit points and maximum = the type's base x factor.
    static void SetHitPointsFromBase(SOActor* actor, float factor);
    static void SetHitPointsMultiplier(SOActor* actor, float factor) { SetHitPointsFromBase(actor, factor); }
    // The actor's AI-state kind; 0 without AI state.
    static int32_t GetActorKind(SOActor* actor);
    // The actor's status-effect list, or null.
    static StatusEffectList* GetStatusEffects(SOActor* actor);

    // ---- Healing, repair and sacrifice. ----
    static float GetHealMultiplier(SOActor* player);
    // Also named GetRepairAmount.
    static int32_t GetArmorRepairAmount(SOActor* interactive, SOActor* player);
    // Percentages of the player's base maximum hit points; the full potion gives the maximum.
    static int32_t GetHealAmount(SOActor* interactive, SOActor* player);
    static int32_t GetSacrificeCost(SOActor* interactive);
};

// The player's key value through the player-data slot; the default without one.
float GetPlayerKeyValueFloat(SOActor* player, const char* key, float default_value);
// Deals damage through the damage rules' slot (see CombatServices::deal_damage).
void DealCombatDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount);
// Applies a whole record through the damage rules' slot (see CombatServices::apply_damage);
// without it the amount is rounded and taken as DealCombatDamage does.
void ApplyCombatDamage(DamageInfo* record);

AttackDamageArea MakeAttackDamage(int32_t shape, SOActor* attacker, const AttackVizInfo* viz, int32_t index,
                                  float size, float x, float y);
// (x + u1 w - w / 2, y + u2 h - h / 2) from the generator, or from the module's own.
class MersenneTwister;
void RandomPointInRect(MersenneTwister* generator, float x, float y, float width, float height, float* out_xy);
void RandomPointOnCircle(float x, float y, float r, float* out_xy);
void GetPlayerColor(int32_t index, float* rgba);
