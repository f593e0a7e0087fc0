#include "game/ai/gloomkin_ai_classes.h"

#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/ai/unit_ai_state.h"
#include "game/ai/actor_ai_behavioral_obstacle.h"
#include "game/ai/actor_ai_boss_mech.h"
#include "game/ai/actor_ai_boss_mother_mireling.h"
#include "game/ai/actor_ai_boss_webmatron.h"
#include "game/ai/actor_ai_breakable.h"
#include "game/ai/actor_ai_collectible.h"
#include "game/ai/actor_ai_dark_elf_archer.h"
#include "game/ai/actor_ai_explosive.h"
#include "game/ai/actor_ai_minibosses.h"
#include "game/ai/actor_ai_player.h"
#include "game/ai/actor_ai_projectile.h"
#include "game/ai/actor_ai_shooting_trap.h"
#include "game/ai/actor_ai_thrown_skull.h"
#include "game/ai/actor_ai_transporter.h"
#include "game/ai/actor_ai_trigger_area.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/ai_behavior_attack_ballistic.h"
#include "game/ai/ai_behavior_attack_beam.h"
#include "game/ai/ai_behavior_attack_charge.h"
#include "game/ai/ai_behavior_attack_melee.h"
#include "game/ai/ai_behavior_attack_ranged.h"
#include "game/ai/ai_behavior_damager_things.h"
#include "game/ai/ai_behavior_explosives.h"
#include "game/ai/ai_behavior_heal.h"
#include "game/ai/ai_behavior_invisibility.h"
#include "game/ai/ai_behavior_knockback.h"
#include "game/ai/ai_behavior_leap.h"
#include "game/ai/ai_behavior_movement.h"
#include "game/ai/ai_behavior_route.h"
#include "game/ai/ai_behavior_solidify_dps.h"
#include "game/ai/ai_behavior_spawn_minions.h"
#include "game/ai/ai_behavior_status_effect_area.h"
#include "game/ai/ai_behavior_targeting.h"
#include "game/items/damage_rules.h"
#include "game/items/item_function.h"

namespace {

bool IsPlayerDashing(SOActor* player) {
    const PlayerAIState* state = GetPlayerAIState(player);
    return state && state->dash_progress > 0.0f;
}

// The skull's owner has thrown exactly once so far: this is its first throw.
bool IsFirstSkullThrow(SOActor* skull) {
    if (!GetSkullAIState(skull)) return false;
    const PlayerAIState* state = GetPlayerAIState(SOActor::GetRootOwner(skull));
    return state && state->skull_throw_count == 1;
}

bool GetSkullThrowOrigin(SOActor* skull, vec3_t* out) {
    const SkullAIState* state = GetSkullAIState(skull);
    if (!state || !state->has_throw_origin || !out) return false;
    *out = state->throw_origin;
    return true;
}

bool UnitNeverFlinches(SOActor* unit) {
    const UnitAIState* state = SOActor::GetUnitAIState(unit);
    return state && state->never_stagger;
}

// The firing item function's values, carried by the projectile into its hits.
void SetProjectileValues(SOActor* projectile, const char* damage_source, bool is_primary, int32_t impact_sounds,
                         VizInfo* viz) {
    ProjectileAIState* state = GetProjectileAIState(projectile);
    if (!state) return;
    state->skill_name = damage_source ? damage_source : "";
    state->is_primary_attack = is_primary ? 1 : 0;
    state->damage_param = impact_sounds;
    state->impact_viz_info = viz;
}

// The explosive's own "Explode" behaviour is armed: its fuse burns.
bool IsExplosiveSetOff(SOActor* explosive) {
    if (!explosive) return false;
    for (AIBehavior* behavior : explosive->attributes.behaviors) {
        const AIBehaviorExplode* explode = dynamic_cast<const AIBehaviorExplode*>(behavior);
        if (explode && explode->armed) return true;
    }
    return false;
}

}  // namespace

void RegisterGloomkinAIClasses() {
    // In the game's registration order: the player, enemy units, the bosses, the dummy, the
    // player's collectibles, projectiles and thrown skull, the stage's objects, the minibosses.
    ActorAI::RegisterActorAI(new ActorAIPlayer());
    ActorAI::RegisterActorAI(new ActorAIUnit());
    ActorAI::RegisterActorAI(new ActorAIDarkElfArcher());
    ActorAI::RegisterActorAI(new ActorAILaserBot());
    ActorAI::RegisterActorAI(new ActorAIBossMotherMireling());
    ActorAI::RegisterActorAI(new ActorAIBossTroll());
    ActorAI::RegisterActorAI(new ActorAIBossWebmatron());
    ActorAI::RegisterActorAI(new ActorAIBossMech());
    ActorAI::RegisterActorAI(new ActorAIDummy());
    ActorAI::RegisterActorAI(new ActorAICollectible());
    ActorAI::RegisterActorAI(new ActorAIProjectile());
    ActorAI::RegisterActorAI(new ActorAIThrownSkull());
    ActorAI::RegisterActorAI(new ActorAITriggerArea());
    ActorAI::RegisterActorAI(new ActorAITriggerAreaTrap());
    ActorAI::RegisterActorAI(new ActorAIShootingTrap());
    ActorAI::RegisterActorAI(new ActorAIBreakable());
    ActorAI::RegisterActorAI(new ActorAIExplosive());
    ActorAI::RegisterActorAI(new ActorAIBehavioralObstacle());
    ActorAI::RegisterActorAI(new ActorAITransporter());
    // The minibosses; their random start timers are drawn here, once, for every actor of the run.
    ActorAI::RegisterActorAI(new ActorAIMiniBossFireMage());
    ActorAI::RegisterActorAI(new ActorAIMiniBossKobold());
    ActorAI::RegisterActorAI(new ActorAIMiniBossTroll());
    ActorAI::RegisterActorAI(new ActorAIMiniBossDarkElfArcher());
    ActorAI::RegisterActorAI(new ActorAIMiniBossDarkElfAssassin());
    ActorAI::RegisterActorAI(new ActorAIMiniBossWurm());
    ActorAI::RegisterActorAI(new ActorAIMiniBossSimpleMinionSpawner());
    ActorAI::RegisterActorAI(new ActorAIMinibossLaserBot());
    ActorAI::RegisterActorAI(new ActorAIMiniBossCleric());
    ActorAI::RegisterActorAI(new ActorAIMiniBossLivingArmor());

    AIBehavior::RegisterAIBehavior(new AIBehaviorBallisticProjectiles());
    AIBehavior::RegisterAIBehavior(new AIBehaviorExplode());
    for (int32_t index = 0; index < 4; index++) AIBehavior::RegisterAIBehavior(new AIBehaviorAttackMelee(index));
    AIBehavior::RegisterAIBehavior(new AIBehaviorAttackRanged());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAttackBallistic());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAttackBeam());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAttackCharge());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAttackLeapCharge());
    AIBehavior::RegisterAIBehavior(new AIBehaviorLeapFollowPlayer());
    AIBehavior::RegisterAIBehavior(new AIBehaviorSpawnMinions());
    AIBehavior::RegisterAIBehavior(new AIBehaviorSpawnDamagerThings());
    AIBehavior::RegisterAIBehavior(new AIBehaviorSeekPlayer());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAvoidPlayer());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAvoidFriends());
    AIBehavior::RegisterAIBehavior(new AIBehaviorAvoidTraps());
    AIBehavior::RegisterAIBehavior(new AIBehaviorTargetFinder());
    AIBehavior::RegisterAIBehavior(new AIBehaviorTargetFriend());
    AIBehavior::RegisterAIBehavior(new AIBehaviorHeal());
    AIBehavior::RegisterAIBehavior(new AIBehaviorTurnTowardsAttackTarget());
    AIBehavior::RegisterAIBehavior(new AIBehaviorWanderAround());
    AIBehavior::RegisterAIBehavior(new AIBehaviorSolidifyOnAttack());
    AIBehavior::RegisterAIBehavior(new AIBehaviorInvisibility());
    AIBehavior::RegisterAIBehavior(new AIBehaviorStatusEffectArea());
    AIBehavior::RegisterAIBehavior(new AIBehaviorFlee());
    AIBehavior::RegisterAIBehavior(new AIBehaviorDamagerThingArea());
    AIBehavior::RegisterAIBehavior(new AIBehaviorDPSAnnounce());
    AIBehavior::RegisterAIBehavior(new AIBehaviorDash());
    AIBehavior::RegisterAIBehavior(new AIBehaviorKnockbackWave());
}

void InstallDamageRulesAIServices() {
    DamageRulesServices& services = DamageRules::Services();
    services.is_player_dashing = IsPlayerDashing;
    services.is_first_skull_throw = IsFirstSkullThrow;
    services.get_skull_throw_origin = GetSkullThrowOrigin;
    services.unit_never_flinches = UnitNeverFlinches;
    services.alert_unit = ActorAIUnit::Alert;
}

void InstallItemFunctionAIServices() {
    ItemFunctionServices& services = GXItemFunction::Services();
    services.set_projectile_values = SetProjectileValues;
    services.is_explosive_set_off = IsExplosiveSetOff;
}

void RemoveItemFunctionAIServices() { GXItemFunction::Services() = ItemFunctionServices(); }
