// The minibosses (and the Troll boss): ordinary enemy units with one or two signature habits
// layered over their behaviours: a pause after each big melee blow, a weapon swap on a timer,
// spells cast on a timer by playing ability animations (whose events do the work), a throw at
// an interval, a beam switched with aggro. Timers whose start is random are drawn once, when the
// prototype is made at registration, so every actor of one run starts with the same values.
#pragma once

#include "game/ai/actor_ai_boss_base.h"
#include "game/ai/actor_ai_unit.h"

class ActorAnimation;

// A random duration factor r = GameplayRand() / 2147483647 of the play generator.
float MinibossRandom();

// The melee pause: the behaviour may start only 1 s after the end of the attack animation; with
// the turn lock, "TurnTowardsAttackTarget" is off while the animation plays.
void RunMinibossAttackPause(ActorAIUnit* ai, SOActor* actor, float frame_time, float* attack_pause,
                            const ActorAnimation* attack_animation, const char* behavior_name, bool turn_lock);

class ActorAIMiniBossTroll : public ActorAIUnit {
public:
    ActorAIMiniBossTroll() { name = String("MinibossTroll"); }
    ActorAI* Clone() const override { return new ActorAIMiniBossTroll(*this); }
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;
    // After the unit's handling: a "player_damaged" whose "damager" is the troll itself makes
    // the troll queue to itself a command without word carrying "amount_pc" = 0.5.
    void OnCommand(SOActor* actor, Command* command) override;

    float attack_pause = 0.0f;
    ActorAnimation* attack_animation = nullptr;
};

class ActorAIMiniBossFireMage : public ActorAIUnit {
public:
    ActorAIMiniBossFireMage() { name = String("MinibossFireMage"); }
    ActorAI* Clone() const override { return new ActorAIMiniBossFireMage(*this); }
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    float attack_pause = 0.0f;
    ActorAnimation* attack_animation = nullptr;
};

// The Troll boss: its third attack only at 30 % hit points or less, and the melee pause on its
// second attack without the turn lock.
class ActorAIBossTroll : public ActorAIBossBase {
public:
    ActorAIBossTroll() : ActorAIBossBase("BossTroll") {}
    ActorAI* Clone() const override { return new ActorAIBossTroll(*this); }
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    float attack_pause = 0.0f;
    ActorAnimation* attack_animation = nullptr;
};

// Melee and ballistic fire by turns: 1 to 2 s ballistic, 3 to 5 s melee, opening ballistic.
class ActorAIMiniBossKobold : public ActorAIUnit {
public:
    ActorAIMiniBossKobold() { name = String("MinibossKobold"); }
    ActorAI* Clone() const override { return new ActorAIMiniBossKobold(*this); }
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    float mode_timer = 1.0f;
    bool ballistic_mode = true;
};

// "shield", "inspire" and "slow" on their own timers, one per frame in that order; "slow" only
// at a player within the status-effect area, with a ground warning.
class ActorAIMiniBossDarkElfAssassin : public ActorAIUnit {
public:
    ActorAIMiniBossDarkElfAssassin();
    ActorAI* Clone() const override { return new ActorAIMiniBossDarkElfAssassin(*this); }
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    float shield_timer;
    float inspire_timer;
    float slow_timer;
    float area_radius = 0.0f;
};

class ActorAIMiniBossCleric : public ActorAIUnit {
public:
    ActorAIMiniBossCleric();
    ActorAI* Clone() const override { return new ActorAIMiniBossCleric(*this); }
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    float shield_timer;
};

// "speed" on a timer, and "repair" of a damaged shield after 2.5 s without damage.
class ActorAIMiniBossLivingArmor : public ActorAIUnit {
public:
    ActorAIMiniBossLivingArmor();
    ActorAI* Clone() const override { return new ActorAIMiniBossLivingArmor(*this); }
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    float speed_timer;
};

// Throws at its attack target every 1.5 s of its interval clock, attacking while it throws.
class ActorAIMiniBossWurm : public ActorAIUnit {
public:
    ActorAIMiniBossWurm() { name = String("MinibossWurm"); }
    ActorAI* Clone() const override { return new ActorAIMiniBossWurm(*this); }
    void OnGameStart(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float frame_time) override;

    ActorAnimation* throw_animation = nullptr;
};

// Its "SpawnMinions" runs only outside other override animations, and it does not turn while
// it spawns.
class ActorAIMiniBossSimpleMinionSpawner : public ActorAIUnit {
public:
    ActorAIMiniBossSimpleMinionSpawner() { name = String("MinibossSimpleMinionSpawner"); }
    ActorAI* Clone() const override { return new ActorAIMiniBossSimpleMinionSpawner(*this); }
    void OnGameStart(SOActor* actor) override;
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    ActorAnimation* spawn_animation = nullptr;
};

// The beam ("AttackBeam") is on while the bot is aggroed: each change of aggro queues the bot a
// "toggle_beam" with the new state, 0.5 and the bot's beam pattern.
class ActorAILaserBot : public ActorAIUnit {
public:
    ActorAILaserBot() { name = String("LaserBot"); }
    ActorAI* Clone() const override { return new ActorAILaserBot(*this); }
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    bool beam_on = false;
};

class ActorAIMinibossLaserBot : public ActorAIUnit {
public:
    ActorAIMinibossLaserBot() { name = String("MinibossLaserBot"); }
    ActorAI* Clone() const override { return new ActorAIMinibossLaserBot(*this); }
    void UpdateBehaviorSelection(SOActor* actor, float frame_time) override;

    bool beam_on = false;
};
