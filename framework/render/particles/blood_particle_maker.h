// The spray that flies from an actor when it is hit: blood in several colours, dust, sparks or
// straw, by the damaged actor type's spill kind. The spray is bitmap particles made directly in
// the stage's global particle system from a small per-kind settings file
// ("damageparticle-settings.xml", one array per kind); each kind may also name a normal particle
// effect that is spawned twice at the point of impact. The maker also gives the hit feedback:
// the player's "blood" option, the hit sound and the player's floating damage numbers.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class Particle;
class SOActor;
class Stage;
struct DamageInfo;
struct ParticleEffect;
struct dr_bitmap_t;

// One registered spill kind and its settings.
struct ParticleMakerKind {
    String name;
    dr_bitmap_t* bitmap = nullptr;
    int32_t kind_id = 0;
    float speed_multiplier = 1.0f;
    float line_length = 0.0f;
    float life_time = 3.0f;
    bool die_on_collision = false;  // read and kept; the spray particles do not use it
    float scale_multiplier = 1.0f;
    int32_t blend_mode = 1;  // NORMAL, or ADDITIVE (2)
    ParticleEffect* hit_effect = nullptr;  // not owned
};

class ParticleMaker {
public:
    virtual ~ParticleMaker() = default;
    // One particle (the implementation).
    virtual Particle* CreateParticle(Stage* stage, const ParticleMakerKind& kind, const float* position,
                                     const float* velocity, float scale) = 0;
    // One particle (the entry point a burst calls); forwards to CreateParticle.
    virtual Particle* MakeParticle(Stage* stage, const ParticleMakerKind& kind, const float* position,
                                   const float* velocity, float scale) {
        return CreateParticle(stage, kind, position, velocity, scale);
    }
    // Called once before the particles of a burst.
    virtual void BeginBurst() {}
};

class BloodParticleMaker : public ParticleMaker {
public:
    static constexpr const char* kSettingsFile = "damageparticle-settings.xml";

    // The kinds in registration order with their fixed ids.
    struct KindName {
        const char* name;
        int32_t kind_id;
    };
    static const KindName kKinds[7];

    // Registers every kind whose array and bitmap exist, in the order of kKinds; a second call
    // starts the table afresh.
    void LoadKinds();
    // The id of a registered kind of exactly that name; 0 for null or any other name.
    int32_t GetKindId(const char* name) const;
    // The registered entry of the id, or null.
    const ParticleMakerKind* FindKind(int32_t kind_id) const;
    const Array<ParticleMakerKind>& GetKinds() const { return kinds; }
    void ClearKinds() { kinds.Clear(); }

    // The spray and the hit effects of one hit (sweep kind 2 and 3 bend the spray). Nothing for
    // an unregistered kind or without a damaged actor; a missing source counts as at the actor.
    void MakeHitParticles(SOActor* source, SOActor* damaged, int32_t sweep_kind, int32_t kind_id, float damage);
    // count particles fanned along the heading (radians, the cone angle k around it, swept by
    // sweep across the burst), then count / 5 slower ones in a cone twelve times as wide.
    void MakeBurst(Stage* stage, const float* speed, int32_t count, int32_t kind_id, const float* position,
                   float heading, float cone, float sweep);
    Particle* CreateParticle(Stage* stage, const ParticleMakerKind& kind, const float* position,
                             const float* velocity, float scale) override;

    // The direction of one spray particle (not normalised); two random draws.
    static void ConeDirection(float heading, float cone, float fraction, float sweep, float* direction);

    // ---- Hit feedback: the "blood" option, the hit sound and the player's damage numbers. ----
    // What the feedback hands to the game above the framework; the game core fills the slots at
    // start-up and an empty slot is skipped.
    struct HitFeedbackHooks {
        // A floating text over the actor in the colour (red, green, blue, alpha).
        void (*show_damage_number)(SOActor* actor, const char* text, const float rgba[4]) = nullptr;
        // The camera's hit overlay for the seconds (replacing one already showing), at the value.
        void (*start_hit_overlay)(float seconds, float value) = nullptr;
    };
    // A damage number waiting to be shown: one per actor and damage kind.
    struct PendingNumber {
        StageObjectHandle actor;
        int32_t damage_kind = 0;
        float damage = 0.0f;         // summed amounts
        float second_amount = 0.0f;  // summed amounts the shield took
        float timer = 0.0f;          // seconds since the last addition
    };
    static constexpr float kNumberWait = 0.8f;
    static constexpr float kHitOverlaySeconds = 0.2f;

    // The hit sounds, the spill kinds with their values and the blood-gated kinds (BLOOD,
    // CYANBLOOD, GREENBLOOD, ORANGEBLOOD); once at start-up, a second call starts afresh.
    void InitHitFeedback();
    // Empties what InitHitFeedback filled, the particle kinds and the pending numbers.
    void ShutdownHitFeedback();
    // One hit (every hit the damage rules deal): the particles, a blood-gated kind only while the
    // option "blood" is on (default on), then the hit sound at the damaged actor.
    void OnHit(SOActor* source, SOActor* damaged, int32_t sweep_kind, int32_t spill_kind, const DamageInfo& damage);
    // The value of the spill kind of exactly that name; 0 for null, an unknown name or none.
    int32_t GetSpillKind(const char* name) const;
    bool IsBloodGated(int32_t spill_kind) const;
    // Damage the player's actor took: a continuous hit adds to the actor's pending number of its
    // damage kind, any other shows at once; both start the hit overlay.
    void OnPlayerDamaged(const DamageInfo& damage);
    // Ages the pending numbers; one shows and goes once it waited kNumberWait, or at once when
    // its actor is gone, out of play or without health.
    void UpdateDamageNumbers(float dt);

    HitFeedbackHooks hooks;
    Array<KindName> spill_kinds;
    Array<int32_t> blood_gated_kinds;
    Array<PendingNumber> pending_numbers;

private:
    void ShowNumbers(SOActor* actor, float damage, float second_amount) const;

    Array<ParticleMakerKind> kinds;
};
