#include "game/items/damage_rules.h"

#include <cmath>
#include <cstring>

#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_combat.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/damage_sound_settings.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/ai_services.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/damage_types.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/stats_module.h"

namespace {

const int32_t kDamageTypeFire = 1;
const int32_t kDamageTypePoison = 2;
const int32_t kDamageTypeNecrotic = 4;
const int32_t kDamageTypeLightning = 5;
const int32_t kLastDamageTypeWithName = 12;


float DistanceXY(float ax, float ay, float bx, float by) {
    const float dx = ax - bx, dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// A modifier of the player's data; the default without data.
float Modifier(const PlayerDataBase* data, const char* key, float default_value) {
    return data ? data->stat_modifiers.GetKeyValueFloat(key, default_value) : default_value;
}

// Half away from zero: 0.5 added (or taken for a negative value) in double precision, then
// truncated.
float RoundHalfAwayFromZero(float amount) {
    const double value = amount;
    return static_cast<float>(value < 0.0 ? std::trunc(value - 0.5) : std::trunc(value + 0.5));
}

// The game text of the id floating over the actor in the colour, through the notification slot.
void PopText(SOActor* actor, const char* text_id, const float* rgba) {
    CombatServices& services = GetCombatServices();
    if (!services.pop_notification) return;
    const String text = LocalizationManager::GetTextById(text_id);
    services.pop_notification(actor, text.c_str(), rgba);
}

// The player's trigger event of the kind (actor = player, at its position) to its affixes.
void TriggerPlayerEvent(SOActor* player, int32_t kind, SOActor* target) {
    if (player) SendPlayerTriggerEvent(player, kind, target, GetStagePosition(player));
}

// ---- ApplyDamage, steps 4 to 10. ----

// A player target: false when the hit does not happen (a dash, or a dodge).
bool ScalePlayerTarget(DamageInfo* record, SOActor* target, int32_t dealer_kind, SOActor* owner,
                       int32_t owner_kind) {
    const DamageRulesServices& services = DamageRules::Services();
    if (services.is_player_dashing && services.is_player_dashing(target)) return false;
    const PlayerDataBase* data = FindActorPlayerData(target);
    if (!record->no_dodge) {
        float chance = Upgrades::Game().GetSkillValue("DODGE", data) - 1.0f;
        if (dealer_kind == ACTOR_KIND_PROJECTILE) chance += Modifier(data, "dodge_chance_projectile", 0.0f);
        else if (dealer_kind == ACTOR_KIND_UNIT) chance += Modifier(data, "dodge_chance_melee", 0.0f);
        if (DamageRules::RollDodge(target, chance)) return false;
    }
    const ActorAttributes& attributes = target->attributes;
    if (attributes.hit_points < 0.4f * attributes.max_hit_points) {
        record->amount *= Modifier(data, "low_hp_dmg_receive_mul", 1.0f);
    }
    if (owner_kind == ACTOR_KIND_EXPLOSIVE || owner_kind == ACTOR_KIND_OBSTACLE) {
        record->amount *= Modifier(data, "trap_damage_mul", 1.0f);
    } else if (owner_kind == ACTOR_KIND_PLAYER) {
        record->amount = DamageRules::ApplyPlayerMultipliers(owner, target, record->amount, record->damage_type);
    } else if (owner_kind == ACTOR_KIND_TRAP) {
        record->amount *= Modifier(data, "trap_damage_mul", 1.0f);
    }
    return true;
}

// A trap, explosive or obstacle deals double to units, raised by the living players' modifiers.
float EnemyTrapFactor() {
    const PlayerManager& players = GloomkinGame::Instance().players;
    float sum = 0.0f;
    for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
        if (SOActor* player = players.GetLivingPlayer(i)) {
            sum += Modifier(FindActorPlayerData(player), "enemy_trap_damage_mul", 0.0f);
        }
    }
    return 2.0f * (1.0f + sum);
}

// Steps 4 to 6: false when the hit does not happen.
bool ScaleByKinds(DamageInfo* record, SOActor* target, SOActor* dealer, SOActor* owner) {
    const int32_t target_kind = SOActor::GetActorKind(target);
    const int32_t dealer_kind = SOActor::GetActorKind(dealer);
    const int32_t owner_kind = SOActor::GetActorKind(owner);
    if (target_kind == ACTOR_KIND_PLAYER) return ScalePlayerTarget(record, target, dealer_kind, owner, owner_kind);
    if (owner && target_kind == ACTOR_KIND_UNIT) {
        if (owner_kind == ACTOR_KIND_EXPLOSIVE || owner_kind == ACTOR_KIND_OBSTACLE || owner_kind == ACTOR_KIND_TRAP) {
            record->amount *= EnemyTrapFactor();
        } else if (owner_kind == ACTOR_KIND_PLAYER) {
            record->amount = DamageRules::ApplyPlayerMultipliers(owner, target, record->amount, record->damage_type);
        }
        return true;
    }
    if (owner_kind == ACTOR_KIND_PLAYER) {
        record->amount = DamageRules::ApplyPlayerMultipliers(owner, target, record->amount, record->damage_type);
    }
    return true;
}

// Steps 7 to 9: the owner's inflict effects, the dealer's multiplier above 1, the target's
// receive effects.
void ScaleByEffects(DamageInfo* record, SOActor* target, SOActor* dealer, SOActor* owner) {
    if (const StatusEffectList* effects = ActorCombat::GetStatusEffects(owner)) {
        effects->ApplyOutgoingDamageFactor(record);
    }
    const float multiplier = ActorCombat::GetDamageMultiplier(dealer);
    if (multiplier > 1.0f) record->amount *= multiplier;
    if (const StatusEffectList* effects = ActorCombat::GetStatusEffects(target)) {
        effects->ApplyIncomingDamageFactor(record);
    }
}

// Step 10: the target's immunity entry of the type scales the hit and may show its notice.
void ApplyImmunity(DamageInfo* record, SOActor* target) {
    const DamageTypeModifier* found = ActorCombat::GetDamageTypeModifier(target, record->damage_type);
    if (!found) return;
    record->amount *= found->damage_factor;
    // The entry belongs to the target's AI state or to the combat table, both writable; the
    // lookup only hands it out read-only.
    DamageTypeModifier* entry = const_cast<DamageTypeModifier*>(found);
    if (!entry->show_immune || entry->text_cooldown > 0.0f || target->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) {
        return;
    }
    entry->text_cooldown = 1.0f;
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GetDamageTypeColor(record->damage_type, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    PopText(target, "IMMUNE", rgba);
}

// ---- Player multipliers. ----

// The name of the type in the modifier keys; UNSPECIFIED beyond the named types.
const char* DamageTypeKeyName(int32_t damage_type) {
    const char* name = damage_type >= 0 && damage_type <= kLastDamageTypeWithName ? GetDamageTypeName(damage_type)
                                                                                   : nullptr;
    return name ? name : "UNSPECIFIED";
}

// The upgrade that raises damage of the type; null for a type without one.
const char* ElementUpgrade(int32_t damage_type) {
    switch (damage_type) {
        case kDamageTypeFire: return "FIRE";
        case kDamageTypePoison: return "POISON";
        case kDamageTypeNecrotic: return "NECROTIC";
        case kDamageTypeLightning: return "LIGHTNING";
        default: return nullptr;
    }
}

// The target's armour: the factor applies only to the part of the hit the armour takes.
float ApplyArmorFactor(SOActor* target, float amount, const PlayerDataBase* data) {
    CombatAIStateView view;
    CombatServices& services = GetCombatServices();
    if (!target || !services.get_ai_state || !services.get_ai_state(target, &view) || !view.shield_points) {
        return amount;
    }
    const float armor = *view.shield_points;
    if (!(armor > 0.0f)) return amount;
    const float factor = Modifier(data, "damage_mul_against_armor", 1.0f);
    const float raised = factor * amount;
    return raised > armor ? armor + (amount - armor / factor) : raised;
}

// The thrown skull's bonus: its first throw's modifier, and up to double over 1000 units from
// where it was thrown when the player has "skull_distance_damage".
float SkullThrowFactor(SOActor* skull, const PlayerDataBase* data) {
    const DamageRulesServices& services = DamageRules::Services();
    float factor = 1.0f;
    if (services.is_first_skull_throw && services.is_first_skull_throw(skull)) {
        factor *= Modifier(data, "first_skull_throw_damage_mul", 1.0f);
    }
    vec3_t origin;
    if (data->stat_modifiers.GetKeyValueBoolean("skull_distance_damage", false) && services.get_skull_throw_origin &&
        services.get_skull_throw_origin(skull, &origin)) {
        const vec3_t at = GetStagePosition(skull);
        factor *= 1.0f + std::fmin(1.0f, DistanceXY(origin.x, origin.y, at.x, at.y) * 0.001f);
    }
    return factor;
}

// ---- Attack visuals and bars. ----

// The unit's attack visual as the visualiser reads it; the defaults without one.
AttackVizInfo AttackVizOf(SOActor* attacker, int32_t attack_index) {
    const UnitAIState* state = SOActor::GetUnitAIState(attacker);
    return VizInfo::ToAttackVizInfo(state ? state->GetAttackVizInfo(attack_index) : nullptr);
}

void AddImpact(int32_t shape, SOActor* attacker, const AttackVizInfo* viz, int32_t index, float size,
               const vec3_t& at) {
    const AttackDamageArea area = MakeAttackDamage(shape, attacker, viz, index, size, at.x, at.y);
    GloomkinGame::Instance().attack_telegraphs.AddImpact(area);
}

// The reach, damage and damage type of the attacker's attack; its impact (of the shape, at
// the point) goes to the attack visualiser, drawn with the attack's visual for a UNIT.
struct EnemyAttack {
    float reach;
    float amount;
    int32_t damage_type;
};
EnemyAttack ReadEnemyAttack(SOActor* attacker, int32_t index, int32_t shape, const vec3_t& point) {
    const EnemyAttack attack = {ActorCombat::GetHitArea(attacker, index), ActorCombat::GetAttackDamage(attacker, index),
                                ActorCombat::GetAttackDamageType(attacker, index)};
    const AttackVizInfo viz = AttackVizOf(attacker, index);
    const bool unit = SOActor::GetActorKind(attacker) == ACTOR_KIND_UNIT;
    AddImpact(shape, attacker, unit ? &viz : nullptr, index, attack.reach, point);
    return attack;
}

// Distance from the point to the segment a-b on the ground.
float DistanceToSegmentXY(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return DistanceXY(px, py, ax + t * dx, ay + t * dy);
}

// Whether the target's enemy bar shows this hit at all.
bool ShowsOnEnemyBar(const SOActor* target, float amount) {
    if (!(amount > 0.0f) || target->tags.ContainsTag("BOSS")) return false;
    if (target->HasActorFlag(ACTOR_FLAG_INDESTRUCTIBLE) || target->HasActorFlag(ACTOR_FLAG_PROJECTILE)) return false;
    return SOActor::GetActorKind(target) != ACTOR_KIND_BREAKABLE || amount < target->attributes.max_hit_points;
}

}  // namespace

DamageRulesServices& DamageRules::Services() {
    static DamageRulesServices services;
    return services;
}

// ---- Applying damage. ----

void DamageRules::ApplyDamage(DamageInfo* record) {
    if (!record) return;
    SOActor* target = GetActor(record->target);
    SOActor* dealer = GetActor(record->dealer);
    if (!target || !dealer) return;
    if (ActorCombat::IsPhysicalDamageType(record->damage_type) && !target->HasActorFlag(ACTOR_FLAG_SOLID)) return;
    if (record->damage_type == kDamageTypePoison) record->stagger = 0.0f;
    SOActor* owner = SOActor::GetRootOwner(dealer);
    if (!ScaleByKinds(record, target, dealer, owner)) return;
    const float dealt = record->amount;
    ScaleByEffects(record, target, dealer, owner);
    ApplyImmunity(record, target);
    // A blow that a ward or an immunity takes whole rings off the target with its own clink: the
    // stage hears no hit in a blow of nothing, so the hit effects would play no sound for it.
    if (dealt > 0.0f && !(record->amount > 0.0f) && !record->no_dodge) {
        const float* at = target->transform.stage_position;
        DamageSoundSettings::PlayDamageSound(target, record->impact_size, IMPACT_TYPE_IMMUNE, at[0], at[1], at[2]);
    }
    record->amount = RoundHalfAwayFromZero(record->amount);
    GloomkinGame::Instance().OnDamage(*record);
    if (target->stage) target->stage->ApplyDamage(record);
    ShowDamageOnBars(*record);
}

void DamageRules::MakeDamageInfo(DamageInfo* record, SOActor* dealer, SOActor* target, int32_t damage_type,
                                 float amount) {
    if (!record) return;
    Stage* stage = target && target->stage ? target->stage : dealer ? dealer->stage : nullptr;
    record->time = stage ? static_cast<int32_t>(stage->GetTimeMilliseconds()) : 0;
    record->amount = amount;
    record->dealer.Set(dealer);
    record->damage_type = damage_type;
    record->target.Set(target);
}

void DamageRules::DealDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    DamageInfo record;
    MakeDamageInfo(&record, dealer, target, damage_type, amount);
    ApplyDamage(&record);
}

void DamageRules::DealAttackDamage(SOActor* dealer, SOActor* target, int32_t hit_kind, int32_t damage_type,
                                   const char* damage_source, int32_t impact_sound, float amount,
                                   float hit_reaction) {
    const PlayerDataBase* data = FindActorPlayerData(SOActor::GetRootOwner(dealer));
    if (data && damage_source && damage_source[0]) amount *= Upgrades::Game().GetSkillValue(damage_source, data);
    if (data && SOActor::GetActorKind(dealer) == ACTOR_KIND_THROWN_SKULL) amount *= SkullThrowFactor(dealer, data);
    DamageInfo record;
    record.impact_size = impact_sound;
    record.hit_effect_kind = hit_kind;
    record.stagger = hit_reaction;
    MakeDamageInfo(&record, dealer, target, damage_type, amount);
    ApplyDamage(&record);
}

void DamageRules::DealContinuousDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    DamageInfo record;
    record.no_dodge = 1;
    MakeDamageInfo(&record, dealer, target, damage_type, amount);
    ApplyDamage(&record);
}

int DamageRules::DealDamageInBox(SOActor* dealer, const vec3_t& centre, const Array<int32_t>& kinds,
                                 int32_t damage_type, const DamageInfo* template_record, bool show_visual, float size,
                                 float amount) {
    const int hits =
        DamagerThingManager::DamageActorsInBox(dealer, centre, kinds, damage_type, size, amount, template_record);
    if (show_visual) AddImpact(ATTACK_SHAPE_BOX, dealer, nullptr, 0, size, centre);
    return hits;
}

int DamageRules::DealDamageInCircle(SOActor* dealer, const vec3_t& centre, const Array<int32_t>& kinds,
                                    int32_t damage_type, const DamageInfo* template_record, bool show_visual,
                                    float size, float amount) {
    const int hits = DamagerThingManager::DamageActorsInCircle(dealer, centre, kinds, damage_type, size, amount,
                                                               nullptr, template_record);
    if (show_visual) AddImpact(ATTACK_SHAPE_CIRCLE, dealer, nullptr, 0, size, centre);
    return hits;
}

float DamageRules::ApplyPlayerMultipliers(SOActor* player, SOActor* target, float amount, int32_t damage_type) {
    const PlayerDataBase* data = FindActorPlayerData(player);
    if (damage_type != 0) {
        const String key = String::Format("damage_mul_increase_%s", DamageTypeKeyName(damage_type));
        amount *= 1.0f + Modifier(data, key.c_str(), 0.0f);
    }
    if (player) {
        const ActorAttributes& attributes = player->attributes;
        if (attributes.hit_points < 0.3f * attributes.max_hit_points) {
            amount *= Modifier(data, "low_hp_dmg_inflict_mul", 1.0f);
        } else if (attributes.hit_points == attributes.max_hit_points) {
            amount *= Modifier(data, "full_hp_dmg_inflict_mul", 1.0f);
        }
    }
    const bool headless = data && data->IsHeadless();
    amount *= Modifier(data, headless ? "headless_dmg_mul" : "headed_dmg_mul", 1.0f);
    if (SOActor::HasStatusEffect(target, STATUS_EFFECT_PREVENT_ACTION)) {
        amount *= 1.0f + Modifier(data, "frozen_enemy_damage_mul", 0.0f);
    }
    amount = ApplyArmorFactor(target, amount, data);
    if (const char* upgrade = ElementUpgrade(damage_type)) amount *= Upgrades::Game().GetSkillValue(upgrade, data);
    return amount;
}

bool DamageRules::RollDodge(SOActor* player, float chance) {
    const float roll = DRI_UnitFloatFromOutput(GetDodgeRandomGenerator().Next());
    if (!(chance > roll)) return false;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (player) {
        PopText(player, "DODGED", white);
        TriggerPlayerEvent(player, TRIGGER_DODGE, nullptr);
    }
    return true;
}

// ---- Enemy attacks against players. ----

void DamageRules::AttackPlayersInCircle(SOActor* attacker, const vec3_t& point, int32_t attack_index) {
    if (!attacker) return;
    const EnemyAttack attack = ReadEnemyAttack(attacker, attack_index, ATTACK_SHAPE_CIRCLE, point);
    const PlayerManager& players = GloomkinGame::Instance().players;
    for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
        SOActor* player = players.GetControllablePlayer(i);
        if (!player) continue;
        const vec3_t at = GetStagePosition(player);
        if (DistanceXY(at.x, at.y, point.x, point.y) <= attack.reach + player->collider_bounds.radius_xy) {
            DealDamage(attacker, player, attack.damage_type, attack.amount);
        }
    }
}

void DamageRules::AttackPlayersInSweep(SOActor* attacker, const vec3_t& point, int32_t attack_index) {
    if (!attacker) return;
    const EnemyAttack attack = ReadEnemyAttack(attacker, attack_index, ATTACK_SHAPE_CIRCLE_SWEEP, point);
    // The sweep runs from the point back towards the attacker, ending the reach from it.
    const vec3_t from = GetStagePosition(attacker);
    float dx = point.x - from.x, dy = point.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) dx /= length, dy /= length;
    const float end_x = from.x + attack.reach * dx, end_y = from.y + attack.reach * dy;
    const PlayerManager& players = GloomkinGame::Instance().players;
    for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
        SOActor* player = players.GetControllablePlayer(i);
        if (!player) continue;
        const vec3_t at = GetStagePosition(player);
        const float distance = DistanceToSegmentXY(at.x, at.y, point.x, point.y, end_x, end_y);
        if (distance < attack.reach + player->collider_bounds.radius_xy) {
            DealDamage(attacker, player, attack.damage_type, attack.amount);
        }
    }
}

void DamageRules::AttackTarget(SOActor* attacker, SOActor* target, int32_t attack_index) {
    if (!attacker || !target) return;
    DealDamage(attacker, target, ActorCombat::GetAttackDamageType(attacker, attack_index),
               ActorCombat::GetAttackDamage(attacker, attack_index));
}

void DamageRules::ShowDamageOnBars(const DamageInfo& record) {
    SOActor* target = GetActor(record.target);
    if (!target) return;
    GloomkinGame& game = GloomkinGame::Instance();
    if (SOActor::GetActorKind(target) == ACTOR_KIND_PLAYER) {
        // The player's HUD record re-reads its bars, which then ease to the new values.
        game.players.RefreshPlayerBar(target);
        return;
    }
    if (!ShowsOnEnemyBar(target, record.amount)) return;
    if (!game.enemy_bars.Contains(target)) game.enemy_bars.Add(target);
    // Late in its death the actor's bar still drains, but takes no more numbers.
    const bool late_in_dying = target->state == ACTOR_STATE_DYING && target->state_key >= 0.75f;
    game.enemy_bars.NotifyChange(target, record.amount, record.damage_type, !late_in_dying);
}

// ---- Healing. ----

void DamageRules::HealActor(SOActor* healer, SOActor* target, float amount) {
    if (!target) return;
    const bool player = SOActor::GetActorKind(target) == ACTOR_KIND_PLAYER;
    const ActorAttributes& attributes = target->attributes;
    if (player) {
        TriggerPlayerEvent(target, TRIGGER_HEAL, healer);
        if (attributes.hit_points >= attributes.max_hit_points) {
            TriggerPlayerEvent(target, TRIGGER_HEAL_AT_FULL_HP, healer);
        }
        amount *= Modifier(FindActorPlayerData(target), "heal_mul", 1.0f);
        if (GloomkinModuleStats* stats = GloomkinGame::Instance().stats) stats->AddHealing(healer, target, amount);
    }
    if (attributes.hit_points >= attributes.max_hit_points) return;
    if (target->stage) target->stage->HealActor(healer, target, amount);
    GloomkinGame& game = GloomkinGame::Instance();
    if (player) {
        game.players.RefreshPlayerBar(target);
    } else {
        game.enemy_bars.NotifyChange(target, -amount, 0, true);
    }
}

void DamageRules::OnCustomHealCommand(SOActor* actor, Command* command) {
    if (!actor || !command || !IsCommandWord(command, "custom_heal")) return;
    const KeyValueStore* values = command->parameters;
    float amount = 0.0f;
    if (const KeyValueFloat* given = values ? values->FindKeyValueFloat("amount") : nullptr) {
        amount = given->value;
    } else if (values) {
        amount = values->GetKeyValueFloat("percentage_amount", 0.0f) * actor->attributes.max_hit_points;
    }
    SOActor* healer = nullptr;
    if (const KeyValueStageObjectReference* reference =
            values ? values->FindKeyValueStageObjectReference("healer") : nullptr) {
        healer = GetActor(reference->handle);
    }
    HealActor(healer, actor, amount);
}

MersenneTwister& GetDodgeRandomGenerator() { return GetAIRandomGenerator(); }

void InstallDamageRulesCombatServices() {
    CombatServices& services = GetCombatServices();
    services.deal_damage = &DamageRules::DealDamage;
    services.apply_damage = &DamageRules::ApplyDamage;
    services.on_enemy_shield_destroyed = &DamageRules::OnEnemyShieldDestroyed;
    services.on_custom_heal_command = &DamageRules::OnCustomHealCommand;
}
