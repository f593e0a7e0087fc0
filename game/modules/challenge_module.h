// The challenge of the current stage: an altar actor (tag "CHALLENGE") that, once started,
// releases timed waves of enemies from its spawner points until a number of kills or a time is
// reached. An endless challenge never stops: its waves grow stronger and come faster, and the
// kills reached before the players die are kept as a score per biome and player count. The
// module also drops perk pickups among the kills, rewards completion and draws the progress
// into the HUD component "challenge_info". Main thread, except OnStageLoaded (stage loader).
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/random_generator.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "game/modules/gloomkin_module.h"

class ActorType;
class GloomkinGame;

class GloomkinModuleChallenge : public GloomkinModule {
public:
    // Spawned enemies that may be alive at once.
    static constexpr int32_t kMaxAlive = 50;
    // The shortest time between two waves, in seconds (the endless speed-up aside).
    static constexpr float kMinSpawnInterval = 4.0f;

    // The game core that owns the module (players, quest, resources, announcements); the
    // process's game core when null.
    explicit GloomkinModuleChallenge(GloomkinGame* owner = nullptr);

    void OnStageLoaded(Stage* stage) override;
    void OnStageUpdate(Stage* stage, float dt) override;
    void OnActorKilled(SOActor* actor) override;
    void OnStageLeave(Screen* screen, Stage* stage) override;
    bool OnDrawComponent(UIComp* comp) override;
    void OnQuestFailed() override;

    // Starts the challenge of the altar (any actor; its key values give the rules).
    void StartChallenge(SOActor* altar_actor);
    bool IsActive() const { return active; }
    // Whether the stage's challenge is endless and its altar still exists: the level is then
    // not cleared by killing every enemy.
    bool HoldsLevelOpen() const;
    // Whether the stage has an altar (found when the stage loaded) that still exists.
    bool HasAltar() const;
    // A started challenge whose altar still exists.
    bool IsRunningWithAltar() const { return active && HasAltar(); }
    // The altar's tooltip: "Challenge!" (translated), a line feed, then the goal and reward.
    static void GetAltarInfoText(SOActor* altar_actor, String* text);
    // The reward count of a completed challenge: the ceiling of 0.4 x the running quest's base
    // difficulty, 1 without a quest.
    int32_t GetRewardCount() const;

    bool active = false;
    StageObjectHandle altar;
    Array<StageObjectHandle> spawners;
    Array<StageObjectHandle> spawned;  // every enemy spawned since the start
    Array<ActorType*> banned_types;
    float threat_multiplier = 1.0f;
    float spawn_interval = 0.0f;  // seconds
    float spawn_timer = 0.0f;     // seconds to the next wave
    float elapsed = 0.0f;
    int32_t kills = 0;
    int32_t spawn_count = 0;
    int32_t kills_required = -1;  // -1: none
    int32_t maximum_alive = kMaxAlive;
    float time_required = -1.0f;  // -1: none
    bool endless = false;
    // The threat still to spawn; for an endless challenge the per-wave basis.
    float threat_budget = 0.0f;
    RandomGenerator random;
    float perk_spawns_total = 0.0f;
    int32_t perk_spawns_left = 0;
    int32_t next_perk_kill = 0;
    String kills_text;
    String time_text;
    String kill_count_text;

private:
    GloomkinGame& Game() const;
    void Reset();
    void SpawnWave(Stage* stage);
    // What a wave's threat budget is divided by for the next enemy.
    float GetThreatDivisor() const;
    void TryPerkDrop(SOActor* killed);
    void Complete();
    void RecordEndlessScore();
    bool IsSpawned(const SOActor* actor) const;
    float NextUnit() { return static_cast<float>(random.Next() * (1.0 / 4294967296.0)); }

    GloomkinGame* game;
};
