// The AI of every arrow, fireball and orb that units, traps and the players' items fire
// ("Projectile"): it homes on its target, spins, faces its flight, dies after a lifetime, hits
// actors and the ground (enemy shots strike players or heal, player shots deal projectile
// damage and raise the shooter's affixes), passes on a status effect, is deflected back at its
// shooter, and is removed once far off screen. Every projectile owns its clone.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/ai/actor_ai_behavioral_base.h"

class VizInfo;

// The game state of a projectile; what the firing item function sets is carried into the
// damage rules.
class ProjectileAIState : public GloomkinAIState {
public:
    ProjectileAIState() { actor_kind = ACTOR_KIND_PROJECTILE; }

    String skill_name;  // the damage rules scale the damage by the player's skill of that name
    int32_t is_primary_attack = 0;
    int32_t damage_param = 0;
    const VizInfo* impact_viz_info = nullptr;  // drawn when it strikes the ground
};

// The state of a projectile actor, else null.
ProjectileAIState* GetProjectileAIState(const SOActor* actor);

// Affix trigger kinds projectiles raise.
const int32_t kAffixTriggerAttackPrimary = 5;
const int32_t kAffixTriggerAttackSecondary = 6;
const int32_t kAffixTriggerHitProjectile = 20;

class ActorAIProjectile : public ActorAIBehavioralBase {
public:
    ActorAIProjectile() : ActorAIBehavioralBase("Projectile") {}
    ActorAIProjectile(const ActorAIProjectile& other) = default;

    ActorAI* Clone() const override { return new ActorAIProjectile(*this); }
    // The state (and DELETE_ACTOR_AFTER_DEATH), then the type's keys.
    void OnAllocateActor(SOActor* actor) override;
    // The behavioural start; a free-rotating projectile tumbles at random in [-4, 4] per axis.
    void OnGameStart(SOActor* actor) override;
    // Behaviours, lifetime, spin, homing and the removal far off screen.
    void OnThink(SOActor* actor, ActorIntent* intent, float dt) override;
    void TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float dt) override;
    void OnGroundContact(SOActor* actor, const vec3_t& ground_normal) override;
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;
    // "deflect_projectile" sends it back; other words go to the behaviours.
    void OnCommand(SOActor* actor, Command* command) override;
    void OnTakeDamage(DamageInfo* damage) override;
    bool KeepsActive(SOActor*) override { return true; }
    bool MayIdle() override { return false; }

    // The common death: animations and attached particles stop; off camera it goes at once,
    // else with "death_killed", "death_self_destruct" or "death", the plain death drawing the
    // hit picture.
    void Die(SOActor* actor, bool killed, bool self_destruct);

    bool die_on_collision = true;
    float rot_speed = 0.0f;  // radians per second about z
    float max_life = 0.0f;   // seconds left; 0 or less: unlimited
    bool ballistic = false;
    bool angle_from_forward_vector = false;
    bool free_rotate = false;
    const VizInfo* hit_viz_info = nullptr;

private:
    void Deflect(SOActor* actor, Command* command);
    // The affix trigger of a player's attack for the struck actors.
    void TriggerAttack(SOActor* actor, SOActor* owner, const Array<SOActor*>& struck);
    // Projectile damage with the boss multiplier of a player's shot.
    void DealDamageTo(SOActor* actor, SOActor* struck, float damage);
};
