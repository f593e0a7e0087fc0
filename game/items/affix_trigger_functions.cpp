// The trigger functions: damage areas and lines, rebirth, deflecting, status effects, puddles,
// perks and coins from the loot, healing, armour repair, perk upgrades and dash charges.
#include "game/items/affix_trigger_functions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/affix_type.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/game_core_stand_ins.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/player_data_base.h"

namespace affix_trigger {

namespace {

const char* const kDeflectedFireballType = "actors/projectiles/fireball-deflect.xml";
const float kPuddleSize = 40.0f;
const float kPuddleDuration = 10.0f;
const float kSweepEffectSpacing = 50.0f;

// ---- Small helpers. ----

bool Exists(const SOActor* actor) { return actor && actor->serial != 0; }



void Log(const char* format, const char* text) {
    if (dr && dr->DR_Log) dr->DR_Log(1, format, text ? text : "");
}

// The numbers of the firing affix at its level and rarity.
struct AffixValues {
    const AffixType* type = nullptr;
    float damage = 0.0f;         // D
    float trigger_float = 0.0f;  // T
    float duration = 0.0f;
    float radius = 0.0f;  // the override radius when above 0, else the event's
};

bool ValuesOf(const AffixTriggerEvent& event, const GXItemAffix* affix, AffixValues* out) {
    if (!affix || !affix->affix_type) return false;
    const AffixType* type = affix->affix_type;
    out->type = type;
    out->damage = type->GetDamage(affix->level, affix->rarity);
    out->trigger_float = type->GetTriggerFuncFloat(affix->level, affix->rarity);
    out->duration = type->GetDuration(affix->level, affix->rarity);
    out->radius = type->override_radius > 0.0f ? type->override_radius : event.radius;
    return true;
}

SOActor* DealerOf(const AffixTriggerEvent& event) {
    return event.alternative_dealer ? event.alternative_dealer : event.actor;
}

Stage* StageOf(const AffixTriggerEvent& event) { return Exists(event.actor) ? event.actor->stage : nullptr; }

// The living SOLID actors of the kinds around the point (or along the segment to `to`), kept as
// handles so that actors the damage removes are seen to be gone.
Array<StageObjectHandle> Query(Stage* stage, const vec3_t& from, const vec3_t* to, float radius,
                               const Array<int32_t>& kinds) {
    Array<StageObjectHandle> found;
    if (!stage) return found;
    const uint32_t solid = ACTOR_FLAG_SOLID;
    ActorResultArray* hits = to ? QueryLivingActorsAlongSegment(stage, from, *to, &radius, kinds, &solid)
                                : QueryLivingActorsInSphere(stage, from, &radius, kinds, &solid);
    if (!hits) return found;
    for (int i = 0; i < hits->count; i++) {
        StageObjectHandle handle;
        handle.Set(hits->items[i]);
        found.Add(handle);
    }
    if (stage->query_service) stage->query_service->ReleaseActorResultArray(hits);
    return found;
}

Array<int32_t> Kinds(std::initializer_list<int32_t> list) {
    Array<int32_t> kinds;
    for (int32_t kind : list) kinds.Add(kind);
    return kinds;
}

// The type's fx at the point, turned by the angles and attached to the owner when given.
void SpawnFx(const AffixType* type, Stage* stage, const vec3_t& at, const float* angles, SOActor* owner) {
    if (!type->fx || !stage || !stage->particle_system) return;
    const float position[3] = {at.x, at.y, at.z};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float* a = angles ? angles : none;
    ParticleEffectManager::SpawnEffect(type->fx, stage->particle_system, position, a[0], a[1], a[2], 0.0f, owner,
                                       true);
}

// A command of the word with nothing else set; false when the word is not registered.
bool MakeCommand(Command* command, const char* word) {
    const uint16_t id = GetCommandWordId(word);
    if (!id) return false;
    command->InitWithCommandWord(id);
    return true;
}

// A float as its "%g" text reads back.
float ShortFloat(float value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return strtof(text, nullptr);
}

// The integer part, saturating at the int32 range (0 for not-a-number).
int32_t IntegerPart(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

PlayerDataBase* DataOf(const AffixTriggerEvent& event) {
    return Exists(event.actor) ? FindActorPlayerData(event.actor) : nullptr;
}

// ---- Status effects. ----

// The type's status-effect command from the actor to the listed actors; nothing without one.
void SendStatusEffect(const AffixTriggerEvent& event, const AffixValues& values, const Array<SOActor*>& to) {
    if (values.type->status_effect.IsEmpty() || to.Count() == 0) return;
    Command command;
    MakeStatusEffectCommand(&command, event.actor, values.type->status_effect.c_str(), values.duration,
                            values.trigger_float);
    SendStatusEffectCommandToActors(command, &to[0], to.Count(), nullptr);
}

// ---- Deflecting. ----

bool IsFriendOfPlayers(const SOActor* actor) {
    ActorFriendGroup players;
    players.SetGroup(FriendGroup::GetFriendGroup("PLAYERS"));
    return players.group && actor->attributes.friend_group.IsFriendOf(players);
}

// A heal projectile struck back becomes a deflected fireball owned by the player. Everything the
// new projectile takes from the old one is read before the old one is deleted.
void ConvertHealProjectile(SOActor* projectile, SOActor* player, float damage_mul) {
    Stage* stage = projectile->stage;
    const vec3_t at = GetStagePosition(projectile);
    const float velocity[3] = {projectile->linear_velocity[0], projectile->linear_velocity[1],
                               projectile->linear_velocity[2]};
    const float speed = projectile->move_speed;
    const float damage = projectile->attributes.damage;
    StageObjectHandle old_owner = projectile->owner;
    stage->DeleteStageObject(projectile);

    ActorType* type = GloomkinGame::Instance().resources.actor_type_fireball_deflect;
    if (!type) type = ActorType::GetLoadedActorType(kDeflectedFireballType);
    const float angle = std::atan2(-velocity[1], -velocity[0]);
    SOActor* fireball = type ? stage->CreateActor(type, at, angle) : nullptr;
    if (!fireball) return;
    fireball->owner.Set(player);
    // It fights on its owner's side, as every projectile takes its shooter's group.
    fireball->attributes.friend_group = player->attributes.friend_group;
    fireball->PlayAnimation("travel");
    for (int i = 0; i < 3; i++) fireball->linear_velocity[i] = -velocity[i];
    fireball->move_speed = -speed;
    fireball->attributes.target.object = old_owner.object;
    fireball->attributes.target.serial = old_owner.serial;
    fireball->attributes.damage = -damage * damage_mul;
}

}  // namespace

void DeflectProjectile(SOActor* projectile, SOActor* player) {
    if (!Exists(projectile) || !Exists(player) || !projectile->stage) return;
    if (IsFriendOfPlayers(projectile) || projectile->tags.ContainsTag("DEFLECTING")) return;
    PlayerDataBase* data = FindActorPlayerData(player);
    const float damage_mul = data ? data->stat_modifiers.GetKeyValueFloat("deflect_damage_mul", 1.0f) : 1.0f;
    StageObjectHandle held;
    held.Set(projectile);
    if (SendPlayerTriggerEvent(player, TRIGGER_HIT_PROJECTILE, projectile, GetStagePosition(projectile))) {
        // A function of that event may have deleted or deflected the projectile already.
        projectile = GetActor(held);
        if (!Exists(projectile) || projectile->tags.ContainsTag("DEFLECTING")) return;
        if (data->stat_modifiers.GetKeyValueBoolean("convert_heal_on_deflect", false) &&
            projectile->attributes.damage < 0.0f) {
            ConvertHealProjectile(projectile, player, damage_mul);
            return;
        }
    }
    Command command;
    if (!MakeCommand(&command, "deflect_projectile")) return;
    command.float_value = damage_mul;
    command.object.Set(player);
    projectile->stage->QueueActorCommand(projectile, &command);
    projectile->tags.AddTag("DEFLECTING");
}

// ---- Damage. ----

void Damage(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    if (!ValuesOf(event, affix, &values)) return;
    const float amount = values.damage == 0.0f ? event.value * values.trigger_float : values.damage;
    SOActor* dealer = DealerOf(event);
    for (SOActor* target : event.targets) {
        if (!Exists(target) || SOActor::GetActorKind(target) != ACTOR_KIND_UNIT) continue;
        DamageRules::DealDamage(dealer, target, values.type->damage_type, amount);
        if (Exists(target)) SpawnFx(values.type, target->stage, GetStagePosition(target), target->transform.angles, target);
    }
}

void AOEDamage(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    if (!ValuesOf(event, affix, &values) || !stage) return;
    SOActor* dealer = DealerOf(event);
    const Array<int32_t> kinds = Kinds({ACTOR_KIND_UNIT, ACTOR_KIND_BREAKABLE, ACTOR_KIND_EXPLOSIVE});
    for (const StageObjectHandle& handle : Query(stage, event.position, nullptr, values.radius, kinds)) {
        if (SOActor* target = GetActor(handle)) {
            DamageRules::DealDamage(dealer, target, values.type->damage_type, values.damage);
        }
    }
    SpawnFx(values.type, stage, event.position, nullptr, nullptr);
}

void CircleSweepDamage(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    if (!ValuesOf(event, affix, &values) || !stage) return;
    const vec3_t start = GetStagePosition(event.actor);
    const vec3_t from = {start.x, start.y, 0.0f};
    const vec3_t to = {event.position.x, event.position.y, 0.0f};
    for (const StageObjectHandle& handle : Query(stage, from, &to, values.radius, Kinds({ACTOR_KIND_UNIT}))) {
        if (SOActor* target = GetActor(handle)) {
            DamageRules::DealDamage(event.actor, target, values.type->damage_type, values.damage);
        }
    }
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const int32_t count = length > 0.0f ? IntegerPart(length / kSweepEffectSpacing) : 0;
    for (int32_t i = 0; i < count; i++) {
        const float along = (static_cast<float>(i) + 0.5f) * kSweepEffectSpacing / length;
        SpawnFx(values.type, stage, vec3_t{from.x + dx * along, from.y + dy * along, 0.0f}, nullptr, nullptr);
    }
}

// ---- Rebirth and deflecting. ----

void Rebirth(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    Command command;
    if (!ValuesOf(event, affix, &values) || !stage || !MakeCommand(&command, "rebirth")) return;
    command.float_value = values.trigger_float;
    command.boolean_value = 0;
    const PlayerDataBase* data = DataOf(event);
    command.text = data ? data->GetRebirthAnimation() : String("phoenix_1h_weapon");
    stage->SendStageObjectCommandDelayed(event.actor, &command, 1.0f);
}

void DeflectAOE(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    if (!ValuesOf(event, affix, &values) || !stage) return;
    for (const StageObjectHandle& handle :
         Query(stage, event.position, nullptr, values.radius, Kinds({ACTOR_KIND_PROJECTILE}))) {
        if (SOActor* projectile = GetActor(handle)) DeflectProjectile(projectile, event.actor);
    }
    SpawnFx(values.type, stage, event.position, nullptr, nullptr);
}

void DeflectTargets(const AffixTriggerEvent& event, GXItemAffix* affix) {
    if (!affix || !affix->affix_type) return;
    // Handles: a deflect may delete a projectile (and the stage may reuse its place).
    Array<StageObjectHandle> projectiles;
    for (SOActor* target : event.targets) {
        if (!Exists(target) || SOActor::GetActorKind(target) != ACTOR_KIND_PROJECTILE) continue;
        StageObjectHandle handle;
        handle.Set(target);
        projectiles.Add(handle);
    }
    for (const StageObjectHandle& handle : projectiles) {
        if (SOActor* projectile = GetActor(handle)) DeflectProjectile(projectile, event.actor);
    }
}

// ---- Status effects. ----

void StatusEffectAOE(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    if (!ValuesOf(event, affix, &values) || !stage || values.type->status_effect.IsEmpty()) return;
    Array<SOActor*> units;
    for (const StageObjectHandle& handle :
         Query(stage, event.position, nullptr, values.radius, Kinds({ACTOR_KIND_UNIT}))) {
        if (SOActor* unit = GetActor(handle)) units.Add(unit);
    }
    SendStatusEffect(event, values, units);
}

void StatusEffect(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    if (!ValuesOf(event, affix, &values)) return;
    Array<SOActor*> targets;
    for (SOActor* target : event.targets) {
        if (Exists(target)) targets.Add(target);
    }
    SendStatusEffect(event, values, targets);
}

void StatusEffectPlayer(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    if (!ValuesOf(event, affix, &values) || !Exists(event.actor)) return;
    Array<SOActor*> self;
    self.Add(event.actor);
    SendStatusEffect(event, values, self);
}

// ---- Puddles. ----

void Puddle(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    if (!ValuesOf(event, affix, &values) || !stage) return;
    if (!values.type->damager_thing_type) {
        Log("no damager_thing_type found for affix making a puddle. affix type: %s", values.type->id);
        return;
    }
    const vec3_t& at = event.position;
    if (!stage->IsSpawnPointFree(at.x, at.y, at.z)) return;
    DamagerThingManager::Add(DamagerThing::Make(event.actor, values.type->damager_thing_type, at.x, at.y,
                                                kPuddleSize, values.damage, kPuddleDuration));
}

void PuddlesOverTime(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    if (!ValuesOf(event, affix, &values) || !stage) return;
    if (!values.type->damager_thing_type) {
        Log("no damager_thing_type found for affix sending spawn_puddle kv. affix type: %s", values.type->id);
        return;
    }
    Command command;
    if (!MakeCommand(&command, "spawn_puddle")) return;
    command.parameters->SetKeyValueFloat("size", kPuddleSize);
    command.parameters->SetKeyValueFloat("damage", ShortFloat(values.damage));
    command.parameters->SetKeyValueFloat("duration", kPuddleDuration);
    command.parameters->SetKeyValueString("damager_thing_type", values.type->damager_thing_type->name.c_str());
    for (int i = 0; i < 8; i++) {
        stage->SendStageObjectCommandDelayed(event.actor, &command, 0.5f * static_cast<float>(i));
    }
}

// ---- Perks and coins from the loot. ----

void RandomPerk(const AffixTriggerEvent& event, GXItemAffix* affix) {
    GloomkinModuleLoot* loot = GetLootModule();
    if (!affix || !affix->affix_type || !loot || !Exists(event.actor)) return;
    Array<AffixType*> single_use;
    for (AffixType* type : ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, -1, false)) {
        if (type->single_use) single_use.Add(type);
    }
    loot->GrantRandomPerk(event.actor, single_use, 1);
}

void GiveCoins(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    GloomkinModuleLoot* loot = GetLootModule();
    if (!ValuesOf(event, affix, &values) || !loot || !Exists(event.actor)) return;
    SOActor* first = event.targets.Count() > 0 ? event.targets[0] : nullptr;
    SOActor* source = Exists(first) ? first : event.actor;
    loot->DropCoins(source, event.actor, IntegerPart(values.trigger_float), 1.0f);
}

// ---- Healing and armour. ----

void Heal(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    PlayerDataBase* data = DataOf(event);
    if (!ValuesOf(event, affix, &values) || !data || !(values.trigger_float > 0.0f)) return;
    DamageRules::HealActor(event.actor, event.actor, values.trigger_float * data->GetMaxHitPoints());
}

void RepairArmorPercentage(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    PlayerDataBase* data = DataOf(event);
    if (!ValuesOf(event, affix, &values) || !data) return;
    data->RestoreArmor(values.trigger_float * data->GetMaxArmor());
    data->ApplyStatsToActor();
}

void RepairArmor(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    PlayerDataBase* data = DataOf(event);
    if (!ValuesOf(event, affix, &values) || !data) return;
    data->RestoreArmor(values.trigger_float);
    data->ApplyStatsToActor();
}

// ---- Perk upgrades and dash charges. ----

void UpgradePerk(const AffixTriggerEvent& event, GXItemAffix* affix) {
    PlayerDataBase* data = DataOf(event);
    if (!affix || !data) return;
    Array<GXItemAffix*> perks;
    data->CollectPerks(&perks);
    Array<GXItemAffix*> raisable;
    for (GXItemAffix* perk : perks) {
        if (perk && perk->CanRaiseRarity()) raisable.Add(perk);
    }
    if (raisable.Count() == 0) return;
    const uint32_t count = static_cast<uint32_t>(raisable.Count());
    const uint32_t index = count == 1 ? 0 : GetTauntRandomGenerator().Next() % count;
    raisable[static_cast<int>(index)]->RaiseRarity();
}

void AddDashCharge(const AffixTriggerEvent& event, GXItemAffix* affix) {
    AffixValues values;
    Stage* stage = StageOf(event);
    Command command;
    if (!ValuesOf(event, affix, &values) || !stage || !MakeCommand(&command, "add_dash_charge")) return;
    command.float_value = values.trigger_float;
    stage->QueueActorCommand(event.actor, &command);
}

}  // namespace affix_trigger
