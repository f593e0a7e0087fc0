// The damage rules' reactions to hits (players' and units' hit feedback, flinches, deaths,
// broken shields) and the projectile spawning and knockback they offer the AIs.
#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/render/particles/damage_effects.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/damage_rules.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/achievements_module.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/player_data_base.h"
#include "game/modules/vibrator_module.h"

namespace {

// A flinch fades the playing tracks out this fast before "damaged" starts.
const float kFlinchFadeSeconds = 0.05f;
// The hit effect kind of a hit that took nothing.
const int32_t kNoDamageHitEffect = 6;
// A landing warning's radius without the projectile type's "hit_area".
const float kDefaultLandingRadius = 10.0f;



const KeyValueStore* TypeKeys(const SOActor* actor) {
    return actor && actor->GetActorType() ? &actor->GetActorType()->custom_key_values : nullptr;
}

uint16_t WordId(const char* word) {
    const uint16_t id = GetCommandWordId(word);
    if (!id && dr && dr->DR_Log) dr->DR_Log(1, "damage rules: command word %s is not registered", word);
    return id;
}

// Every UNIT of the actor cache on the stage gets a copy of the command.
void QueueToEveryUnit(Stage* stage, const Command& command) {
    if (!stage || !command.command_word) return;
    // The list is kept for the next hit, so that each hit does not allocate one as long as the
    // crowd. Queueing calls nothing that hits again.
    static Array<SOActor*> units;
    GloomkinGame::GetActorsOfKind(stage, ACTOR_KIND_UNIT, &units);
    stage->QueueActorCommandToEach(units.begin(), units.Count(), &command);
}

// The floating number over the player (continuous hits add up first), then the camera's flash
// of the game's hit image.
void ShowPlayerHitFeedback(const DamageInfo& record) { DamageEffects::GetMaker().OnPlayerDamaged(record); }

bool KeepsPlayingThroughFlinch(const ActorAnimationTrack& track) {
    const ActorAnimation* animation = track.animation;
    if (!animation) return true;
    return animation->keep_on_stack_top || animation->tags.ContainsTag("ANIMATION_UNINTERRUPTIBLE");
}

bool UnitFlinches(SOActor* unit, const DamageInfo& record) {
    if (SOActor::HasStatusEffect(unit, STATUS_EFFECT_PREVENT_ACTION)) return false;
    DamageRulesServices& services = DamageRules::Services();
    if (services.unit_never_flinches && services.unit_never_flinches(unit)) return false;
    const GloomkinAIState* state = ActorAIBase::GetState(unit);
    if (state && state->shield_points > 0.0f) return false;
    return record.amount > 0.0f && record.stagger > 0.0f;
}

// The flinch: the playing tracks fade out, last to first, and "damaged" plays at once at
// speed 1 / hit reaction; a hit that makes no flinch has its hit reaction set to 0.
void ReactToHit(SOActor* unit, DamageInfo* record) {
    if (!UnitFlinches(unit, *record)) {
        record->stagger = 0.0f;
        return;
    }
    for (int i = unit->animation_tracks.Count() - 1; i >= 0; i--) {
        ActorAnimationTrack& track = unit->animation_tracks[i];
        if (track.IsPlaying() && !KeepsPlayingThroughFlinch(track)) track.Stop(kFlinchFadeSeconds);
    }
    unit->PlayAnimationWithDelayPlaybackSpeedAndPosition("damaged", 0.0f, 1.0f / record->stagger, 0.0f);
}

// Seconds until a projectile at height z (up is negative) with vertical velocity v falls to the
// ground under gravity g. Without gravity, or when it never gets there, 0.
float TimeToGround(float z, float v, float g) {
    const float radicand = v * v - 2.0f * z * g;
    if (!(g > 0.0f) || radicand < 0.0f) return 0.0f;
    return (std::sqrt(radicand) - v) / g;
}

// A circle warning at the landing point that lasts until the projectile comes down.
void WarnOfLanding(SOActor* projectile, const vec3_t& point) {
    const KeyValueStore* keys = TypeKeys(projectile);
    const char* viz_name = keys ? keys->GetKeyValueString("warn_viz", "") : "";
    if (!viz_name || !*viz_name) return;
    const vec3_t gravity = GetStageGravity(projectile->stage);
    const float g = std::sqrt(gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z) *
                    projectile->attributes.gravity_multiplier;
    const AttackVizInfo viz = VizInfo::ToAttackVizInfo(VizInfo::GetVizInfo(viz_name));
    const float radius = keys->GetKeyValueFloat("hit_area", kDefaultLandingRadius);
    AttackDamageArea warning = MakeAttackDamage(ATTACK_SHAPE_CIRCLE, projectile, &viz, 0, radius, point.x, point.y);
    warning.time_step = TimeToGround(projectile->transform.stage_position[2], projectile->linear_velocity[2], g);
    GloomkinGame::Instance().attack_telegraphs.AddWarning(warning);
}

}  // namespace

// ---- Reactions. ----

void DamageRules::OnPlayerDamaged(DamageInfo* record) {
    SOActor* player = record ? GetActor(record->target) : nullptr;
    if (!player) return;
    if (GloomkinModuleVibrator* vibrator = GloomkinGame::Instance().vibrator) vibrator->VibrateForHit(record);
    if (GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements) {
        achievements->OnPlayerDamaged(player);
    }
    ShowPlayerHitFeedback(*record);

    Command command;
    command.InitWithCommandWord(WordId("player_damaged"));
    command.object.Set(player);
    SOActor* dealer = GetActor(record->dealer);
    SOActor* owner = dealer ? SOActor::GetRootOwner(dealer) : nullptr;
    if (SOActor::GetActorKind(owner) == ACTOR_KIND_UNIT) {
        command.parameters->SetKeyValueStageObjectReference("damager", owner);
    }
    QueueToEveryUnit(player->stage, command);
}

void DamageRules::OnUnitDamaged(DamageInfo* record) {
    SOActor* unit = record ? GetActor(record->target) : nullptr;
    if (!unit) return;
    SOActor* dealer = GetActor(record->dealer);
    if (dealer) {
        // The spray bends by the hit kind, the way GetHitDirection turns it.
        const int32_t kind = record->amount <= 0.0f ? kNoDamageHitEffect : ActorCombat::GetSpillType(unit);
        if (kind != 0) DamageEffects::GetMaker().OnHit(dealer, unit, record->hit_effect_kind, kind, *record);
    }
    const float hit_points = unit->attributes.hit_points;
    if (record->amount >= hit_points && hit_points > 0.0f) {
        OnUnitKilled(unit);
        return;
    }
    if (unit == dealer) return;
    Command command;
    command.InitWithCommandWord(WordId("enemy_damaged"));
    command.object.Set(unit);
    QueueToEveryUnit(unit->stage, command);
    if (SOActor::GetActorKind(dealer) != ACTOR_KIND_TRAP && Services().alert_unit) Services().alert_unit(unit);
    ReactToHit(unit, record);
}

vec3_t DamageRules::GetHitDirection(const DamageInfo& record) {
    SOActor* target = GetActor(record.target);
    SOActor* dealer = GetActor(record.dealer);
    if (!target || !dealer) return vec3_t{0, 0, 0};
    const float dx = target->transform.stage_position[0] - dealer->transform.stage_position[0];
    const float dy = target->transform.stage_position[1] - dealer->transform.stage_position[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    const float n = length > 0.0f ? length : 1.0f;  // a zero length keeps the vector as it is
    switch (record.hit_effect_kind) {
        case 1: return vec3_t{dx / n, dy / n, 0};
        case 2: return vec3_t{-dy / n, dx / n, 0};
        case 3: return vec3_t{dy / n, -dx / n, 0};
        default: return vec3_t{0, 0, 0};
    }
}

void DamageRules::OnUnitKilled(SOActor* unit) {
    if (!unit) return;
    const KeyValueStore* keys = TypeKeys(unit);
    if (!keys || !keys->GetKeyValueBoolean("solid_after_death", false)) unit->SetActorFlag(ACTOR_FLAG_SOLID, false);
    unit->StopAllAnimations();
    for (float& v : unit->linear_velocity) v = 0.0f;
    unit->SetActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS, true);
    DamagerThingManager::RemoveOwnedBy(unit);
    UnitAIState* state = SOActor::GetUnitAIState(unit);
    if (!state) return;
    // A copy: a projectile's death may change the list.
    const Array<StageObjectHandle> projectiles = state->spawned_minions;
    for (int i = 0; i < projectiles.Count(); i++) {
        SOActor* projectile = GetActor(projectiles[i]);
        if (projectile && projectile->stage) projectile->stage->KillActor(projectile);
    }
}

void DamageRules::OnEnemyShieldDestroyed(SOActor* enemy, SOActor* attacker) {
    SOActor* owner = attacker ? SOActor::GetRootOwner(attacker) : nullptr;
    if (owner) SendPlayerTriggerEvent(owner, TRIGGER_ENEMY_SHIELD_DESTROYED, enemy, GetStagePosition(owner));
}

// ---- Projectiles and knockback. ----

SOActor* DamageRules::SpawnProjectile(SOActor* source, ActorType* type, float angle) {
    if (!source || !source->stage || !type) return nullptr;
    SOActor* projectile = source->stage->CreateActor(type, ActorCombat::GetBarrelPosition(source), angle);
    if (!projectile) return nullptr;
    projectile->owner.Set(source);
    projectile->attributes.friend_group = source->attributes.friend_group;
    projectile->PlayAnimation("travel");
    projectile->PlayAnimation("born");
    if (UnitAIState* state = SOActor::GetUnitAIState(source)) {
        StageObjectHandle handle;
        handle.Set(projectile);
        state->spawned_minions.Add(handle);
    }
    return projectile;
}

SOActor* DamageRules::ShootProjectile(SOActor* source, ActorType* type, const vec3_t& direction) {
    SOActor* projectile = SpawnProjectile(source, type, std::atan2(direction.y, direction.x));
    if (!projectile) return nullptr;
    const float speed = projectile->attributes.max_move_speed;
    projectile->linear_velocity[0] = direction.x * speed;
    projectile->linear_velocity[1] = direction.y * speed;
    projectile->linear_velocity[2] = direction.z * speed;
    return projectile;
}

SOActor* DamageRules::LaunchBallisticProjectile(SOActor* source, ActorType* type, const vec3_t& point, float speed) {
    SOActor* projectile = SpawnProjectile(source, type, 0.0f);
    if (!projectile) return nullptr;
    projectile->SetBallisticVelocityTowards(point, speed);
    WarnOfLanding(projectile, point);
    return projectile;
}

void DamageRules::ApplyKnockback(SOActor* source, SOActor* target, const vec3_t& origin, float strength) {
    if (!source || !target || source == target) return;
    if (SOActor::GetActorKind(target) == ACTOR_KIND_PROJECTILE) return;
    if (target->HasActorFlag(ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS)) return;
    const vec3_t at = GetStagePosition(target);
    const float dx = at.x - origin.x, dy = at.y - origin.y, dz = at.z - origin.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float n = length > 0.0f ? length : 1.0f;  // a zero length keeps the vector as it is
    target->AddLinearVelocityImpulse(vec3_t{dx / n * strength, dy / n * strength, 0.0f});
}
