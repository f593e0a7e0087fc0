// The challenge module: the altar's rules under the player count, the goals (kills or time,
// whichever first), the wave timing and its 4 s floor, the limit of 50 living spawned enemies,
// positive threat targets for a time-only challenge, the endless score kept only when beaten,
// and the gaps between perk pickups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/features.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/items/loot_module.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/quest_stand_ins.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/support/recorded_messages.h"

namespace challenge_module_test {

class ChallengeModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        enemy_ = Type("enemy.xml");
        altar_type_ = Type("altar.xml");
        // A catalogue type the spawner offers at any level of a known biome.
        enemy_->custom_key_values.SetKeyValueString("compatible_biomes", "dungeon");
        LevelGenerator::Get().enemy_spawner.enemy_types.Add(enemy_);
        LevelGenerator::Get().current.player_count = 1;
        Profile::SetCurrent(&profile_);
        test_support::ClearMessages();
    }
    void TearDown() override {
        game_.level_flow.current_quest = nullptr;
        Profile::SetCurrent(nullptr);
        LevelGenerator::Get().enemy_spawner.enemy_types.Clear();
        LevelGenerator::Get().ResetInstructions();
        DRI_ReadCommandLineOptions("--features ");
        ActorStageTest::TearDown();
    }
    // An altar with the integer, float and boolean key values and that many spawner points.
    SOActor* Altar(int spawner_count, std::vector<std::pair<std::string, float>> floats,
                   std::vector<std::pair<std::string, int>> ints, bool endless = false) {
        SOActor* altar = Spawn(altar_type_, ACTOR_FLAG_ALIVE, 40, 40);
        for (const auto& value : floats) altar->key_values.SetKeyValueFloat(value.first.c_str(), value.second);
        for (const auto& value : ints) altar->key_values.SetKeyValueInteger(value.first.c_str(), value.second);
        if (endless) altar->key_values.SetKeyValueBoolean("endless", true);
        for (int i = 0; i < spawner_count; i++) {
            SOActor* point = Spawn(altar_type_, ACTOR_FLAG_ALIVE, 20.0f + 2.0f * (i % 30), 20.0f + 2.0f * (i / 30));
            const std::string key = "spawner_" + std::to_string(i);
            altar->key_values.SetKeyValueStageObjectReference(key.c_str(), point);
        }
        return altar;
    }
    // Kills the living spawned enemy at the index of the spawned list.
    void Kill(int index) {
        SOActor* enemy = GetActor(challenge_.spawned[index]);
        ASSERT_NE(enemy, nullptr);
        challenge_.OnActorKilled(enemy);
    }

    GloomkinGame game_;
    GloomkinModuleChallenge challenge_{&game_};
    ActorType* enemy_ = nullptr;
    ActorType* altar_type_ = nullptr;
    DMDatabase database_;
    Profile profile_{&database_};
};

TEST_F(ChallengeModuleTest, OnlyACoopGameScalesTheGoalAndTheInterval) {
    const struct {
        int players;
        bool low_difficulty;
        int kills_required;
        float interval;
    } kCases[] = {
        {1, false, 30, 10.0f},
        {1, true, 30, 10.0f},           // a single player: neither co-op nor LOW_DIFF counts
        {2, false, 36, 10.0f},          // m 1: only the 1.2 on the kills
        {2, true, 30, 10.0f / 0.85f},   // m 0.85: 30.6 kills, truncated
        {3, false, 72, 5.0f},           // m 2
        {4, false, 108, 4.0f},          // m 3: 3.33 s, raised to the floor
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.players) + (c.low_difficulty ? " players, LOW_DIFF" : " players"));
        DRI_ReadCommandLineOptions(c.low_difficulty ? "--features LOW_DIFF" : "--features ");
        ASSERT_EQ(DR_ProductFeatureExists("LOW_DIFF"), c.low_difficulty);
        LevelGenerator::Get().current.player_count = c.players;
        challenge_.OnStageLoaded(&stage_);
        challenge_.StartChallenge(Altar(1, {{"spawn_interval", 10.0f}}, {{"kills_required", 30}}));
        EXPECT_TRUE(challenge_.IsActive());
        EXPECT_EQ(challenge_.kills_required, c.kills_required);
        EXPECT_NEAR(challenge_.spawn_interval, c.interval, 1e-4f);
    }
}

TEST_F(ChallengeModuleTest, TheChallengeEndsAtTheKillsOrTheTimeWhicheverComesFirst) {
    const struct {
        const char* name;
        int kills_required;
        float time_required;
        int kills_made;
        float seconds;
        bool still_active;
    } kCases[] = {
        {"the kills first", 2, 100.0f, 2, 1.0f, false},
        {"the time first", 100, 5.0f, 1, 5.0f, false},
        {"neither yet", 3, 100.0f, 2, 50.0f, true},
        {"kills only", 2, -1.0f, 2, 1.0f, false},
        {"time only", -1, 5.0f, 2, 5.0f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        challenge_.OnStageLoaded(&stage_);
        challenge_.StartChallenge(
            Altar(2, {{"time_required", c.time_required}}, {{"kills_required", c.kills_required}}));
        challenge_.OnStageUpdate(&stage_, 0.01f);  // the first wave: one enemy per spawner
        ASSERT_EQ(challenge_.spawn_count, 2);
        for (int i = 0; i < c.kills_made; i++) Kill(i);
        if (c.seconds > 0.01f) challenge_.OnStageUpdate(&stage_, c.seconds - 0.01f);
        EXPECT_EQ(challenge_.IsActive(), c.still_active);
    }
    // A wave stops once the challenge has spawned as many enemies as it needs kills.
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(5, {}, {{"kills_required", 3}}));
    challenge_.OnStageUpdate(&stage_, 0.01f);
    EXPECT_EQ(challenge_.spawn_count, 3);
    // A kill of an enemy the challenge did not spawn counts for nothing.
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(1, {}, {{"kills_required", 1}}));
    challenge_.OnActorKilled(Spawn(enemy_));
    EXPECT_EQ(challenge_.kills, 0);
    EXPECT_TRUE(challenge_.IsActive());
}

TEST_F(ChallengeModuleTest, TheFirstWaveComesInTheFirstUpdateAndWavesAreAtLeastFourSecondsApart) {
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(2, {{"spawn_interval", 1.0f}}, {{"kills_required", 100}}));
    EXPECT_EQ(challenge_.spawn_count, 0);
    const struct {
        float seconds;
        int spawned;
    } kSteps[] = {{0.01f, 2}, {1.0f, 2}, {2.9f, 2}, {0.2f, 4}, {3.8f, 4}, {0.2f, 6}};
    float clock = 0.0f;
    for (const auto& step : kSteps) {
        clock += step.seconds;
        SCOPED_TRACE("at " + std::to_string(clock) + " s");
        challenge_.OnStageUpdate(&stage_, step.seconds);
        EXPECT_EQ(challenge_.spawn_count, step.spawned);
    }

    // An endless challenge from 150 kills on waits 0.3 of its interval.
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(1, {{"spawn_interval", 10.0f}}, {}, true));
    challenge_.OnStageUpdate(&stage_, 0.01f);
    EXPECT_NEAR(challenge_.spawn_timer, 10.0f - 0.01f, 1e-4f);
    challenge_.kills = 150;
    challenge_.OnStageUpdate(&stage_, 10.0f);
    EXPECT_NEAR(challenge_.spawn_timer, 3.0f - 0.01f, 1e-4f);
}

TEST_F(ChallengeModuleTest, NoMoreThanFiftySpawnedEnemiesAreAliveAtOnce) {
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(60, {{"time_required", 1000.0f}}, {}));
    challenge_.OnStageUpdate(&stage_, 0.01f);
    EXPECT_EQ(challenge_.spawn_count, 50);
    for (int i = 0; i < 3; i++) Kill(i);
    challenge_.OnStageUpdate(&stage_, 10.0f);
    EXPECT_EQ(challenge_.spawn_count, 53);
    EXPECT_EQ(challenge_.spawned.Count() - challenge_.kills, 50);
}

TEST_F(ChallengeModuleTest, TheAltarPowerIsLoggedAndATimeOnlyChallengeAimsAtPositiveThreats) {
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(3, {{"time_required", 60.0f}}, {}));
    char expected[64];
    snprintf(expected, sizeof(expected), "altar power is %.0f", static_cast<double>(challenge_.threat_budget));
    bool logged = false;
    for (const auto& message : test_support::Messages()) logged = logged || message.text == expected;
    EXPECT_TRUE(logged) << expected;

    // Without a kill goal the budget is shared as in an endless challenge (by 20 - kills, at
    // least 10), so every target is a positive share of the budget.
    challenge_.threat_budget = 1000.0f;
    test_support::ClearMessages();
    challenge_.OnStageUpdate(&stage_, 0.01f);
    int targets = 0;
    for (const auto& message : test_support::Messages()) {
        float target = 0.0f, got = 0.0f;
        if (sscanf(message.text.c_str(), "randomized threat target %f, got %f", &target, &got) != 2) continue;
        targets++;
        // A share of what is left of the budget: positive, at most its largest share.
        EXPECT_GT(target, 0.0f);
        EXPECT_LE(target, 1000.0f / 20.0f * 1.96f + 0.01f);
    }
    EXPECT_EQ(targets, 3);
}

TEST_F(ChallengeModuleTest, AnEndlessScoreIsWrittenOnlyWhenItBeatsTheStoredOne) {
    Biome biome;
    biome.id = "crypt";
    Quest quest;
    quest.biome = &biome;
    game_.level_flow.current_quest = &quest;
    game_.players.count = 1;
    const char* key = "score_endless_crypt_1";
    const struct {
        int stored;
        int kills;
        int kept;
    } kCases[] = {{0, 7, 7}, {10, 5, 10}, {10, 10, 10}, {10, 12, 12}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.stored) + " stored, " + std::to_string(c.kills) + " kills");
        Profile::GetCurrent()->SetStat(key, c.stored);
        challenge_.OnStageLoaded(&stage_);
        challenge_.StartChallenge(Altar(0, {}, {}, true));
        challenge_.kills = c.kills;
        challenge_.OnQuestFailed();
        EXPECT_FALSE(challenge_.IsActive());
        EXPECT_EQ(Profile::GetCurrent()->GetStat(key), c.kept);
    }
    EXPECT_TRUE(Profile::GetCurrent()->IsAcknowledged("players", "after_victory"));
}

TEST_F(ChallengeModuleTest, PerkPickupsComeFurtherApartAsFewerAreLeft) {
    challenge_.OnStageLoaded(&stage_);
    challenge_.StartChallenge(Altar(1, {}, {}, true));
    ASSERT_EQ(challenge_.perk_spawns_left, 12);
    EXPECT_GE(challenge_.next_perk_kill, 3);
    EXPECT_LE(challenge_.next_perk_kill, 8);
    challenge_.OnStageUpdate(&stage_, 0.01f);
    ASSERT_EQ(challenge_.spawned.Count(), 1);
    SOActor* enemy = GetActor(challenge_.spawned[0]);
    ASSERT_NE(enemy, nullptr);
    // Each drop sets the gap to the next from the pickups left before it (L): 12 x 14 / (L + 1),
    // varied by -1, 0 or +1 from 2 on.
    int drops = 0;
    while (challenge_.perk_spawns_left > 0 && challenge_.kills < 2000) {
        const int left = challenge_.perk_spawns_left;
        const int due = challenge_.next_perk_kill;
        challenge_.OnActorKilled(enemy);
        if (challenge_.perk_spawns_left == left) continue;
        drops++;
        SCOPED_TRACE(std::to_string(left) + " left");
        EXPECT_EQ(challenge_.kills, due);
        const int base = 12 * 14 / (left + 1);
        const int gap = challenge_.next_perk_kill - challenge_.kills;
        EXPECT_GE(gap, base - 1);
        EXPECT_LE(gap, base + 1);
        if (left == 12) {
            EXPECT_EQ(base, 12);
        }
        if (left == 2) {
            EXPECT_EQ(base, 56);
        }
    }
    EXPECT_EQ(drops, 12);
}

// The reward is bloodstones thrown out of the altar by the game core's loot module.
TEST_F(ChallengeModuleTest, CompletionRewardsAtTheAltarOnlyWhileItExists) {
    GloomkinModuleLoot* loot = new GloomkinModuleLoot;
    game_.SetLoot(loot);
    GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    ActorType* const saved_bloodstone = resources.actor_type_blood_crystal;
    resources.actor_type_blood_crystal = game_.resources.actor_type_blood_crystal = Type("bloodstone.xml");
    for (bool altar_removed : {false, true}) {
        SCOPED_TRACE(altar_removed ? "the altar removed" : "the altar standing");
        loot->pending_throws.Clear();
        challenge_.OnStageLoaded(&stage_);
        SOActor* altar = Altar(1, {}, {{"kills_required", 1}});
        challenge_.StartChallenge(altar);
        challenge_.OnStageUpdate(&stage_, 0.01f);
        if (altar_removed) stage_.DeleteStageObject(altar);
        Kill(0);
        EXPECT_FALSE(challenge_.IsActive());
        // No quest: one bloodstone.
        EXPECT_EQ(loot->pending_throws.Count(), altar_removed ? 0 : 1);
        if (!altar_removed && loot->pending_throws.Count() == 1) {
            EXPECT_TRUE(RefersTo(loot->pending_throws[0].spawner, altar));
        }
    }
    resources.actor_type_blood_crystal = saved_bloodstone;
}

TEST_F(ChallengeModuleTest, OnlyAStandingEndlessAltarKeepsTheLevelFromBeingCleared) {
    const struct {
        const char* name;
        bool endless;
        bool altar_removed;
        bool holds;
    } kCases[] = {
        {"endless, standing", true, false, true},
        {"endless, removed", true, true, false},
        {"with a goal", false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* altar = Altar(0, {}, {{"kills_required", 5}}, c.endless);
        altar->tags.SetTag(TagRegistry::GetTagById("CHALLENGE"));
        challenge_.OnStageLoaded(&stage_);
        EXPECT_TRUE(RefersTo(challenge_.altar, altar));
        EXPECT_FALSE(challenge_.IsActive());
        if (c.altar_removed) stage_.DeleteStageObject(altar);
        EXPECT_EQ(challenge_.HoldsLevelOpen(), c.holds);
        if (!c.altar_removed) stage_.DeleteStageObject(altar);
    }
}

}  // namespace challenge_module_test
