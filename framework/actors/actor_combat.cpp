#include "framework/actors/actor_combat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/root_services.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/services/damage_types.h"
#include "framework/services/game_settings.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"

namespace {

Array<ActorCombatData>& Table() {
    static Array<ActorCombatData> table;
    return table;
}

const char* const kCapabilityNames[BATTLE_CAPABILITY_COUNT] = {
    nullptr,
    "DEFLECT",
    "DAMAGE_TYPE_FIRE",
    "DAMAGE_TYPE_LIGHTNING",
    "DAMAGE_TYPE_NECROTIC",
    "DAMAGE_TYPE_POISON",
    "DAMAGE_TYPE_COLD",
    nullptr,
    "ARMOR",
    "LEVELED",
    "ITEM_TORSO",
    "ITEM_BOOTS",
    "MOVEMENT",
    "STATUS_EFFECT_POISONED",
    "STATUS_EFFECT_INVULNERABILITY",
    "STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE",
    "STATUS_EFFECT_INFLICT_HALF_DAMAGE",
    "STATUS_EFFECT_RECEIVE_DOUBLE_DAMAGE",
    "STATUS_EFFECT_RECEIVE_HALF_DAMAGE",
    "STATUS_EFFECT_PREVENT_ACTION",
    "STATUS_EFFECT_FLEE",
    "STATUS_EFFECT_SLOW",
    "STATUS_EFFECT_SPEED",
    "STATUS_EFFECT_DASH",
    "LINEAR_SKULL_THROW",
    "BALLISTIC_SKULL_THROW",
    "DASH",
    "INVISIBILITY",
    "DODGE",
};

// The hit-particle kinds by spill name; 0 for any other name.
int32_t SpillTypeOfName(const char* name) {
    static const char* const kNames[] = {"BLOOD", "GREENBLOOD", "ORANGEBLOOD", "DUST", "STRAW", "SPARKS", "CYANBLOOD"};
    if (!name) return 0;
    for (int i = 0; i < 7; i++) {
        if (strcmp(name, kNames[i]) == 0) return i + 1;
    }
    return 0;
}

// The damage type of a name; 0 when absent.
int32_t DamageTypeOfName(const char* name) {
    const int found = FindDamageType(name);
    return found < 0 ? 0 : found;
}

bool GetState(SOActor* actor, CombatAIStateView* view) {
    CombatServices& services = GetCombatServices();
    return actor && services.get_ai_state && services.get_ai_state(actor, view);
}

const KeyValueStore* TypeKeys(SOActor* actor) {
    return actor && actor->GetActorType() ? &actor->GetActorType()->custom_key_values : nullptr;
}

float TypeFloat(SOActor* actor, const char* key, float default_value) {
    const KeyValueStore* keys = TypeKeys(actor);
    return keys ? keys->GetKeyValueFloat(key, default_value) : default_value;
}

// The keys "<prefix><n>" of the numbered attacks: those of 1 to 99 are made once per prefix,
// since the attacks' keys are read on every think of every unit; others are formatted.
class IndexedKeys {
public:
    explicit IndexedKeys(const char* key_prefix) : prefix(key_prefix) {
        for (int i = 1; i < kCount; i++) names[i] = String::Format("%s%d", key_prefix, i);
    }
    // The key of the index; one outside the made names is formatted into the spill.
    const char* Get(int32_t index, String* spill) const {
        if (index >= 1 && index < kCount) return names[index].c_str();
        *spill = String::Format("%s%d", prefix.c_str(), index);
        return spill->c_str();
    }

private:
    static const int kCount = 100;
    String prefix;
    String names[kCount];
};

const IndexedKeys& RangeKeys() {
    static const IndexedKeys keys("range_");
    return keys;
}

const IndexedKeys& HitAreaKeys() {
    static const IndexedKeys keys("hit_area_");
    return keys;
}

const IndexedKeys& DamageKeys() {
    static const IndexedKeys keys("damage_");
    return keys;
}

const IndexedKeys& DamageTypeKeys() {
    static const IndexedKeys keys("damage_type_");
    return keys;
}

// The float of the value, 0 for a value of another kind (as the store's float reading gives).
float FloatOrZero(const KeyValue* value) {
    return value && value->GetType() == KEY_VALUE_TYPE_FLOAT ? static_cast<const KeyValueFloat*>(value)->value : 0.0f;
}

bool IsTypeFile(SOActor* actor, const char* file_name) {
    return actor && actor->GetActorType() && strcmp(actor->GetActorType()->GetFileName(), file_name) == 0;
}

float SettingFloat(const char* name) { return GameSettings::Instance().GetFloat(name, 0.0f); }

// Seeded from the play generator, anew each time that is seeded (a stage is entered).
MersenneTwister& ModuleGenerator() {
    static MersenneTwister generator;
    static bool seeded = false;
    static uint32_t seeded_at = 0;
    if (!seeded || seeded_at != GameplayRandomSeedings()) {
        seeded_at = GameplayRandomSeedings();
        generator.Seed(static_cast<uint32_t>(GameplayRand() % 10001));
        seeded = true;
    }
    return generator;
}


float Uniform(MersenneTwister* generator) { return static_cast<float>(generator->Next() * (1.0 / 4294967296.0)); }

}  // namespace

CombatServices& GetCombatServices() {
    static CombatServices services;
    return services;
}

// ---- Per attack index. ----

float ActorCombat::GetAttackRange(SOActor* actor, int32_t index) {
    if (!actor) return 0.0f;
    if (index < 1) return actor->attributes.range;
    String spill;
    return TypeFloat(actor, RangeKeys().Get(index, &spill), 0.0f);
}

float ActorCombat::GetAttackRangeWithRadius(SOActor* actor, int32_t index) {
    return actor ? GetAttackRange(actor, index) + actor->bounds[3] : 0.0f;
}

float ActorCombat::GetAttackRangeWithReach(SOActor* actor, int32_t index) {
    CombatServices& services = GetCombatServices();
    const float reach = actor && services.unit_get_attack_reach ? services.unit_get_attack_reach(actor, index) : 0.0f;
    return GetAttackRange(actor, index) + reach;
}

float ActorCombat::GetHitArea(SOActor* actor, int32_t index) {
    const KeyValueStore* keys = TypeKeys(actor);
    if (!keys) return 0.0f;
    String spill;
    if (index >= 1) return keys->GetKeyValueFloat(HitAreaKeys().Get(index, &spill), 0.0f);
    if (const KeyValue* single = keys->FindKeyValue("hit_area")) return FloatOrZero(single);
    float largest = 0.0f;
    for (int i = 1; i <= 98; i++) {
        const KeyValue* value = keys->FindKeyValue(HitAreaKeys().Get(i, &spill));
        if (!value) break;
        const float area = FloatOrZero(value);
        if (area > largest) largest = area;
    }
    return largest;
}

float ActorCombat::GetAttackDamage(SOActor* actor, int32_t index) {
    if (!actor) return 0.0f;
    if (index < 1) return actor->attributes.damage;
    String spill;
    return TypeFloat(actor, DamageKeys().Get(index, &spill), 0.0f);
}

int32_t ActorCombat::GetAttackDamageType(SOActor* actor, int32_t index) {
    if (!actor || !actor->GetActorType()) return 0;
    if (index >= 1) {
        String spill;
        const char* key = DamageTypeKeys().Get(index, &spill);
        if (const KeyValue* value = actor->GetActorType()->custom_key_values.FindKeyValue(key)) {
            const String text = value->ToString();
            return DamageTypeOfName(text.c_str());
        }
    }
    return actor->GetActorType()->attributes.damage_type;
}

vec3_t ActorCombat::GetBarrelPosition(SOActor* actor) {
    if (!actor) return vec3_t{0, 0, 0};
    const KeyValueStore* keys = TypeKeys(actor);
    const char* name = keys ? keys->GetKeyValueString("override_barrel_bone", "barrel") : "barrel";
    if (actor->HasBone(name)) return actor->GetBonePosition(name);
    const float* p = actor->transform.stage_position;
    return vec3_t{p[0], p[1], p[2] - 20.0f};
}

// ---- The combat table. ----

void ActorCombat::Initialize() {
    AddActorType(ActorType::GetLoadedActorType("actors/player.xml"));
    for (const char* setting : {"ENEMY_DIR", "DESTROYABLES_DIR"}) {
        const char* folder = GameSettings::Instance().GetString(setting);
        if (!folder || !*folder || !dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) continue;
        dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(folder, "*.xml", true);
        if (!files) continue;
        for (int i = 0; i < files->count; i++) {
            if (ActorType* type = ActorType::GetLoadedActorType(files->items[i])) AddActorType(type);
        }
        if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
    }
}

void ActorCombat::AddActorType(ActorType* type) {
    if (!type) return;
    ActorCombatData data;
    data.type = type;
    const KeyValueStore& keys = type->custom_key_values;
    if (const KeyValueString* spill = keys.FindKeyValueString("spill_type")) {
        const String text = spill->ToString();
        data.spill_type = SpillTypeOfName(text.c_str());
    }
    static const char kPrefix[] = "damage_type_mod_";
    for (int i = 0; i < keys.GetCount(); i++) {
        const KeyValue* value = keys.GetKeyValueAt(i);
        if (!value || value->GetType() != KEY_VALUE_TYPE_FLOAT) continue;
        const char* name = value->GetName();
        if (!name || strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0) continue;
        // The type name runs from after the prefix to the next "_".
        const char* start = name + sizeof(kPrefix) - 1;
        size_t length = strcspn(start, "_");
        if (length > 1022) length = 1022;
        const String type_name(std::string(start, length).c_str());
        DamageTypeModifier modifier;
        modifier.damage_type = DamageTypeOfName(type_name.c_str());
        modifier.damage_factor = static_cast<const KeyValueFloat*>(value)->value;
        data.modifiers.Add(modifier);
    }
    Table().Add(std::move(data));
}

void ActorCombat::Clear() { Table().Clear(); }

const Array<ActorCombatData>& ActorCombat::GetTable() { return Table(); }

const DamageTypeModifier* ActorCombat::GetDamageTypeModifier(SOActor* actor, int32_t damage_type) {
    if (!actor || damage_type == 0) return nullptr;
    CombatAIStateView view;
    if (GetState(actor, &view) && view.immunities) {
        for (int i = 0; i < view.immunities->Count(); i++) {
            if ((*view.immunities)[i].damage_type == damage_type) return &(*view.immunities)[i];
        }
    }
    const Array<ActorCombatData>& table = Table();
    for (int i = 0; i < table.Count(); i++) {
        if (table[i].type != actor->GetActorType()) continue;
        for (int m = 0; m < table[i].modifiers.Count(); m++) {
            if (table[i].modifiers[m].damage_type == damage_type) return &table[i].modifiers[m];
        }
        return nullptr;
    }
    return nullptr;
}

int32_t ActorCombat::GetSpillType(SOActor* actor) {
    const Array<ActorCombatData>& table = Table();
    for (int i = 0; actor && i < table.Count(); i++) {
        if (table[i].type == actor->GetActorType()) return table[i].spill_type;
    }
    return 0;
}

// ---- Capabilities. ----

bool ActorCombat::HasBattleCapability(SOActor* actor, int32_t capability) {
    if (capability == 0) return true;
    if (!actor) return false;
    if (capability == BATTLE_CAPABILITY_MOVEMENT) return !actor->HasActorFlag(ACTOR_FLAG_STATIC);
    CombatServices& services = GetCombatServices();
    switch (GetActorKind(actor)) {
        case COMBAT_KIND_UNIT:
            return services.unit_has_capability && services.unit_has_capability(actor, capability);
        case COMBAT_KIND_PLAYER:
            return services.player_has_capability && services.player_has_capability(actor, capability);
        default:
            return false;
    }
}

int32_t ActorCombat::GetBattleCapability(const char* name) {
    if (!name) return 0;
    for (int32_t i = 1; i < BATTLE_CAPABILITY_COUNT; i++) {
        if (kCapabilityNames[i] && strcmp(kCapabilityNames[i], name) == 0) return i;
    }
    if (dr && dr->DR_Log) dr->DR_Log(1, "unknown battle capability %s", name);
    return 0;
}

int32_t ActorCombat::GetDamageTypeOfCapability(int32_t capability) {
    static const int32_t kTypes[] = {1, 5, 4, 2, 6, 3};
    return capability >= 2 && capability <= 7 ? kTypes[capability - 2] : 0;
}

int32_t ActorCombat::GetCapabilityOfDamageType(int32_t damage_type) {
    static const int32_t kCapabilities[] = {2, 5, 7, 4, 3, 6};
    return damage_type >= 1 && damage_type <= 6 ? kCapabilities[damage_type - 1] : 0;
}

int32_t ActorCombat::GetStatusEffectOfCapability(int32_t capability) {
    static const int32_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 11, 8, 9, 10};
    return capability >= 13 && capability <= 23 ? kKinds[capability - 13] : 0;
}

int32_t ActorCombat::GetCapabilityOfStatusEffect(int32_t kind) {
    static const int32_t kCapabilities[] = {13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 20};
    return kind >= 1 && kind <= 11 ? kCapabilities[kind - 1] : 0;
}

bool ActorCombat::IsPhysicalDamageType(int32_t damage_type) {
    return damage_type == 0 || damage_type == 9 || damage_type == 10 || damage_type == 11;
}

// ---- AI-state values. ----

void ActorCombat::SetLevel(SOActor* actor, int32_t level) {
    CombatAIStateView view;
    if (!GetState(actor, &view) || !view.level) return;
    *view.level = level;
    CombatServices& services = GetCombatServices();
    if (view.kind == COMBAT_KIND_UNIT && level > 1 && services.unit_add_capability) {
        services.unit_add_capability(actor, BATTLE_CAPABILITY_LEVELED);
    }
}

int32_t ActorCombat::GetLevel(SOActor* actor) {
    CombatAIStateView view;
    return GetState(actor, &view) && view.level ? *view.level : 1;
}

void ActorCombat::SetDamageMultiplier(SOActor* actor, float multiplier) {
    CombatAIStateView view;
    if (GetState(actor, &view) && view.damage_multiplier) *view.damage_multiplier = multiplier;
}

float ActorCombat::GetDamageMultiplier(SOActor* actor) {
    CombatAIStateView view;
    return GetState(actor, &view) && view.damage_multiplier ? *view.damage_multiplier : 1.0f;
}

void ActorCombat::SetShieldPoints(SOActor* actor, float points, float maximum) {
    CombatAIStateView view;
    if (!GetState(actor, &view)) return;
    if (view.shield_points) *view.shield_points = points;
    if (view.shield_points_max) *view.shield_points_max = maximum;
    CombatServices& services = GetCombatServices();
    if (view.kind == COMBAT_KIND_UNIT && maximum > 0.0f && services.unit_add_capability) {
        services.unit_add_capability(actor, BATTLE_CAPABILITY_ARMOR);
    }
}

float ActorCombat::GetMaxShieldPoints(SOActor* actor) {
    CombatAIStateView view;
    return GetState(actor, &view) && view.shield_points_max ? *view.shield_points_max : 0.0f;
}

void ActorCombat::SetAttackMultiplier(SOActor* actor, float value) {
    CombatAIStateView view;
    CombatServices& services = GetCombatServices();
    if (GetState(actor, &view) && view.kind == COMBAT_KIND_UNIT && services.unit_set_attack_multiplier) {
        services.unit_set_attack_multiplier(actor, value);
    }
}

void ActorCombat::SetHitPointsFromBase(SOActor* actor, float factor) {
    if (!actor || !actor->GetActorType()) return;
    const float hit_points = actor->GetActorType()->attributes.hit_points * factor;
    actor->attributes.hit_points = hit_points;
    actor->attributes.max_hit_points = hit_points;
}

int32_t ActorCombat::GetActorKind(SOActor* actor) {
    CombatAIStateView view;
    return GetState(actor, &view) ? view.kind : 0;
}

StatusEffectList* ActorCombat::GetStatusEffects(SOActor* actor) {
    CombatAIStateView view;
    return GetState(actor, &view) ? view.status_effects : nullptr;
}

// ---- Healing, repair and sacrifice. ----

float GetPlayerKeyValueFloat(SOActor* player, const char* key, float default_value) {
    CombatServices& services = GetCombatServices();
    return player && services.player_key_value_float ? services.player_key_value_float(player, key, default_value)
                                                     : default_value;
}

float ActorCombat::GetHealMultiplier(SOActor* player) { return GetPlayerKeyValueFloat(player, "heal_mul", 1.0f); }

int32_t ActorCombat::GetArmorRepairAmount(SOActor* interactive, SOActor* player) {
    if (!interactive || !player || !IsTypeFile(interactive, "actors/interactive/armor.xml")) return 0;
    CombatServices& services = GetCombatServices();
    const int32_t level = services.armor_upgrade_level ? services.armor_upgrade_level() : 0;
    return ClampToInt(static_cast<double>(SettingFloat("BASE_ARMOR_REPAIR")) +
                      static_cast<double>(SettingFloat("ARMOR_REPAIR_PER_UPGRADE")) * level);
}

int32_t ActorCombat::GetHealAmount(SOActor* interactive, SOActor* player) {
    if (!interactive || !player) return 0;
    CombatServices& services = GetCombatServices();
    float amount = 0.0f;
    if (IsTypeFile(interactive, "actors/interactive/potion-full.xml")) {
        amount = services.player_max_hit_points ? services.player_max_hit_points(player)
                                                : player->attributes.max_hit_points;
    } else {
        float percent = 0.0f;
        if (IsTypeFile(interactive, "actors/interactive/healing-fountain.xml")) {
            percent = SettingFloat("FOUNTAIN_HEAL_PERC");
            const int32_t players = services.player_count ? services.player_count() : 1;
            if (players > 1) {
                percent *= GameSettings::Instance().GetFloat(String::Format("COOP_FOUNTAIN_MULTI_%d", players).c_str(),
                                                             1.0f);
            }
        } else if (interactive->tags.ContainsTag("SACRIFICE")) {
            const int32_t biomes = services.unlocked_biome_count ? services.unlocked_biome_count() : 0;
            percent = SettingFloat("SACRIFICE_HEAL_PERC") + SettingFloat("SACRIFICE_HEAL_PER_BIOME") * (biomes - 1);
        } else if (IsTypeFile(interactive, "actors/interactive/potion-red.xml")) {
            percent = SettingFloat("POTION_BASE_HEAL_PERC");
        } else {
            return 0;
        }
        const float base = services.player_base_max_hit_points ? services.player_base_max_hit_points(player)
                                                               : player->attributes.max_hit_points;
        amount = percent * base * GetHealMultiplier(player);
    }
    return ClampToInt(std::round(static_cast<double>(amount)));
}

int32_t ActorCombat::GetSacrificeCost(SOActor* interactive) {
    if (!interactive || !interactive->tags.ContainsTag("SACRIFICE")) return 0;
    const KeyValueStore* keys = TypeKeys(interactive);
    const char* id = keys ? keys->GetKeyValueString("sacrifice_id", "") : "";
    const String key = String::Format("sacrifice_cost_%s", id ? id : "");
    CombatServices& services = GetCombatServices();
    const int32_t biomes = services.unlocked_biome_count ? services.unlocked_biome_count() : 0;
    int32_t cost = 1;
    for (int32_t b = 0; b < biomes && services.unlocked_biome_integer; b++) {
        const int32_t value = services.unlocked_biome_integer(b, key.c_str(), 1);
        if (value > cost) cost = value;
    }
    return cost;
}

namespace {

// Without the damage rules: the rounded amount comes off the hit points, killing at 0.
void TakeHitPoints(SOActor* target, DamageInfo* damage) {
    damage->amount = std::round(damage->amount);
    target->last_damage = *damage;
    target->attributes.hit_points -= damage->amount;
    if (target->attributes.hit_points <= 0.0f) KillActor(target->stage, target);
}

}  // namespace

void DealCombatDamage(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    if (!target) return;
    CombatServices& services = GetCombatServices();
    if (services.deal_damage) {
        services.deal_damage(dealer, target, damage_type, amount);
        return;
    }
    DamageInfo damage;
    damage.time = target->stage ? static_cast<int32_t>(target->stage->GetTimeMilliseconds()) : 0;
    damage.damage_type = damage_type;
    damage.amount = amount;
    damage.dealer.Set(dealer);
    damage.target.Set(target);
    TakeHitPoints(target, &damage);
}

void ApplyCombatDamage(DamageInfo* record) {
    if (!record) return;
    CombatServices& services = GetCombatServices();
    if (services.apply_damage) {
        services.apply_damage(record);
        return;
    }
    StageObject* object = static_cast<StageObject*>(record->target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return;
    TakeHitPoints(static_cast<SOActor*>(object), record);
}

// ---- Hit areas and helpers. ----

AttackDamageArea MakeAttackDamage(int32_t shape, SOActor* attacker, const AttackVizInfo* viz, int32_t index,
                                  float size, float x, float y) {
    AttackDamageArea area;
    area.shape = shape;
    area.size = size;
    if (shape == ATTACK_SHAPE_CIRCLE_SWEEP && attacker) {
        const float* a = attacker->transform.stage_position;
        float d[2] = {x - a[0], y - a[1]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        if (length > 0.0f) {
            d[0] /= length;
            d[1] /= length;
        }
        area.start[0] = a[0] + d[0] * size;
        area.start[1] = a[1] + d[1] * size;
        area.sweep[0] = x - area.start[0];
        area.sweep[1] = y - area.start[1];
        area.end[0] = x;
        area.end[1] = y;
    } else {
        area.start[0] = x;
        area.start[1] = y;
    }
    if (viz) {
        if (index >= 0 && index < viz->speed_multipliers.Count()) area.speed_multiplier = viz->speed_multipliers[index];
        if (index >= 0 && index < viz->shake_strengths.Count()) area.shake_strength = viz->shake_strengths[index];
        area.area_fx = viz->area_fx;
        area.impact_fx = viz->impact_fx;
        area.stroke_thickness = viz->stroke_thickness;
        area.ring_bm = viz->ring_bm;
        area.opacity = viz->opacity;
        area.area_opacity = viz->area_opacity;
        area.impact_decal = viz->impact_decal;
        area.dashed = viz->dashed;
    }
    const int32_t kind = ActorCombat::GetActorKind(attacker);
    const float w = kind == COMBAT_KIND_PLAYER || kind == COMBAT_KIND_THROWN_SKULL ? 1.0f : 0.0f;
    const float color[4] = {1.0f, w, w, 1.0f};
    std::memcpy(area.color, viz && viz->has_color ? viz->color : color, sizeof(area.color));
    area.attacker.Set(attacker);
    return area;
}

void RandomPointInRect(MersenneTwister* generator, float x, float y, float width, float height, float* out_xy) {
    MersenneTwister* source = generator ? generator : &ModuleGenerator();
    const float u1 = Uniform(source);
    const float u2 = Uniform(source);
    out_xy[0] = x + u1 * width - width / 2.0f;
    out_xy[1] = y + u2 * height - height / 2.0f;
}

void RandomPointOnCircle(float x, float y, float r, float* out_xy) {
    const float a = static_cast<float>(GameplayRand() / 2147483647.0 * 2.0 * M_PI);
    out_xy[0] = x + r * std::cos(a);
    out_xy[1] = y + r * std::sin(a);
}

void GetPlayerColor(int32_t index, float* rgba) {
    static const float kColors[4][4] = {{1, 0, 0.1f, 1}, {0, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    const int row = index >= 0 && index <= 2 ? index : 3;
    std::memcpy(rgba, kColors[row], sizeof(kColors[row]));
}
