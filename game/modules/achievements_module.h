// The achievement conditions: what a run does that unlocks achievements. It follows the run's
// flags (no hit taken, attack controls left unused), recent kills, multi-kills and collections.
// Unlocks go to the achievement manager through the process's game core's unlock slot
// (GloomkinGameServices::unlock_achievement); with the slot empty nothing is unlocked.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "game/modules/gloomkin_module.h"

class AffixType;
class GloomkinGame;
class GXItem;

class GloomkinModuleAchievements : public GloomkinModule {
public:
    // Kills within this many milliseconds count together toward RAMPAGE.
    static constexpr uint32_t kRampageWindowMs = 10000;
    static constexpr int32_t kRampageKills = 25;
    // A kind's multi-kill banner shows again only after this many seconds.
    static constexpr float kMultiKillCooldown = 2.0f;

    // The owner answers the announcements, the statistics, the world state and the services.
    explicit GloomkinModuleAchievements(GloomkinGame* owner) : game(owner) {}

    // ---- Hooks. ----
    // Empties the kill times; no boss has died on the new stage.
    void OnStageLoaded(Stage* stage) override;
    // The RAMPAGE test; both multi-kill timers run on.
    void OnStageUpdate(Stage* stage, float dt) override;
    // A UNIT killed: the kill times, TRAPPER, DEFLECTOR and a boss's achievement.
    void OnActorKilled(SOActor* actor) override;
    // BABY_STEPS for a stage whose file name contains "tutorial".
    void OnLevelExit(Stage* stage, int32_t flag, int32_t exit_index) override;
    // The run's flags are set, except for the quest "TUTORIAL" (then cleared).
    void OnQuestStarted(Quest* quest) override;
    // EVADER, HEADWAY, DASHER, SWIFT and QUESTS_COMPLETE; nothing for the quest "TUTORIAL".
    void OnQuestCompleted(Quest* quest, int32_t exit_index) override;
    void OnDamage(DamageInfo* damage) override { (void)damage; }

    // ---- What the rest of the game tells. ----
    // Any player took damage: EVADER is lost for the run.
    void OnPlayerDamaged(SOActor* player);
    // A player's input used the control "ATTACK_1", "ATTACK_2" or "ATTACK_3" (the head throw).
    void OnAttack1Used();
    void OnAttack2Used();
    void OnAttack3Used();
    // The three run flags into / out of the current profile (array "achievement_state", node
    // "run_status"); nothing without a profile. A missing flag reads as false.
    void SaveRunStatus();
    void LoadRunStatus();
    // COINS once the statistics' money gained reaches 100000.
    void CheckMoney(float amount);
    // kills enemies killed at once by a weapon / by thrown skulls. From 6: the banner of
    // "MULTIKILL2" / "MULTIKILL" formatted with the count, unless that kind showed one within
    // the last 2 seconds; from 8 also DEATHBLOW / DOOMSKULL, cool-down or not.
    void OnWeaponMultiKill(int32_t kills);
    void OnSkullMultiKill(int32_t kills);
    // A perk was added to the player: PERK_UP above 9 perks held, PERK_TESTER once every
    // single-player perk has been used.
    void CheckPerks(SOActor* player);
    // The world state unlocked a trinket: COLLECTOR_TRINKETS once every trinket is unlocked.
    void CheckTrinkets(const AffixType* trinket);
    // An item was made for the players: COLLECTOR_ITEMS once the found item types outnumber
    // the generatable types of the slots 0 to 3.
    void CheckCollectedItems(const GXItem* item);
    // NG in a new game plus (new-game level 1 or more).
    void CheckNewGame();

    GloomkinGame* game;  // not owned
    bool evader = false;
    bool headway = false;
    bool dasher = false;
    Array<uint32_t> kill_times;  // engine milliseconds of recent player kills, oldest first
    bool boss_killed = false;
    float weapon_multi_kill_timer = 0.0f;  // seconds since the last weapon banner
    float skull_multi_kill_timer = 0.0f;   // seconds since the last skull banner

private:
    void OnMultiKill(int32_t kills, float* timer, const char* banner_id, const char* achievement);
    void TestRampage();
    // The largest time spent among the players present; false when no slot holds a player.
    bool GetLongestTimeSpent(double* seconds) const;
};
