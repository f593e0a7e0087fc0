// The achievement conditions: the run flags and what loses them (the tutorial quest never keeps
// them), the run status saved and restored, the multi-kill banners' cool-down beside their
// achievements, RAMPAGE's kill window and its end at a boss's death, and the collections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/quest.h"
#include "game/modules/achievements_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/stats_module.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/modules/recorded_unlocks.h"

namespace achievements_module_test {

// The wall clock the engine's milliseconds come from: seconds, set by the test.
double& FakeSeconds() {
    static double seconds = 0.0;
    return seconds;
}
double FakeClock() { return FakeSeconds(); }

std::vector<std::string> Unlocked() {
    std::vector<std::string> ids;
    for (const String& id : unlock_test::Unlocked()) ids.push_back(id.c_str());
    return ids;
}

class AchievementsTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        Profile::SetCurrent(&profile_);
        unlock_test::Start();
        // Ahead of the system clock, so the engine's milliseconds only move as the test says.
        FakeSeconds() = static_cast<double>(DR_GetTimeSecondsElapsedSinceEpoch()) + 1000.0;
        DRI_SetWallClockForTesting(FakeClock);
        tutorial_.id = "TUTORIAL";
        quest_.id = "CRYPT_1";
    }
    void TearDown() override {
        DRI_SetWallClockForTesting(nullptr);
        unlock_test::Stop();
        Profile::SetCurrent(nullptr);
        LevelGenerator::Get().current.biome = nullptr;
        if (localization_) {
            LocalizationManager::Instance().Shutdown();
            LocalizationManager::Instance().mappings = nullptr;
            DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        }
        for (SOActor* actor : kinded_) actor->ai_state = nullptr;
        for (GloomkinAIState* state : states_) delete state;
        ActorStageTest::TearDown();
    }

    // An actor of the game kind, alive, with the tag when one is given.
    SOActor* Kinded(int32_t kind, const char* tag = nullptr) {
        SOActor* actor = Spawn(Type("kind" + std::to_string(kind) + ".xml"), ACTOR_FLAG_ALIVE, 30, 30);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        if (tag) actor->tags.SetTag(TagRegistry::GetTagById(tag));
        states_.push_back(state);
        kinded_.push_back(actor);
        return actor;
    }
    // A new unit (with the tag) killed by the dealer, as the game core tells its death.
    void Kill(SOActor* dealer, const char* tag = nullptr) {
        SOActor* unit = Kinded(ACTOR_KIND_UNIT, tag);
        unit->last_damage.dealer.Set(dealer);
        achievements_.OnActorKilled(unit);
    }
    // Advances the engine clock, then one stage update of as many seconds.
    void Advance(float seconds) {
        FakeSeconds() += seconds;
        achievements_.OnStageUpdate(&stage_, seconds);
    }
    void Localize() {
        File("localization-mappings.xml",
             "<root><array id=\"TEXTS\"><node id=\"MULTIKILL2\" text=\"%d weapon kills\"/>"
             "<node id=\"MULTIKILL\" text=\"%d skull kills\"/></array></root>");
        LocalizationManager::Instance().Init();
        localization_ = true;
    }
    std::vector<std::string> Banners() const {
        std::vector<std::string> titles;
        for (const Announcements::Banner& banner : game_.announcements.queued) titles.push_back(banner.title.c_str());
        return titles;
    }

    GloomkinGame game_;
    GloomkinModuleAchievements& achievements_ = *game_.achievements;
    Quest tutorial_;
    Quest quest_;
    DMDatabase database_;
    Profile profile_{&database_};
    std::vector<GloomkinAIState*> states_;
    std::vector<SOActor*> kinded_;
    bool localization_ = false;
};

using Ids = std::vector<std::string>;

TEST_F(AchievementsTest, TheTutorialGivesNoRunAchievementsButItsStageExitGivesBabySteps) {
    // No player slot holds a player, so every completion but the tutorial's is also SWIFT.
    const struct {
        const char* name;
        Quest* quest;
        Ids completed;
    } kCases[] = {
        {"the tutorial", &tutorial_, {}},
        {"a quest", &quest_, {"EVADER", "HEADWAY", "DASHER", "SWIFT"}},
        {"no quest", nullptr, {"EVADER", "HEADWAY", "DASHER", "SWIFT"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        unlock_test::Unlocked().Clear();
        achievements_.OnQuestStarted(c.quest);
        achievements_.OnQuestCompleted(c.quest, 0);
        EXPECT_EQ(Unlocked(), c.completed);
    }
    // Even flags kept from another run give nothing at the tutorial's end.
    unlock_test::Unlocked().Clear();
    achievements_.evader = achievements_.headway = achievements_.dasher = true;
    achievements_.OnQuestCompleted(&tutorial_, 0);
    EXPECT_EQ(Unlocked(), Ids{});

    const struct {
        const char* path;
        Ids unlocked;
    } kExits[] = {{"stages/handmade/tutorial_2.xml", {"BABY_STEPS"}}, {"stages/biomes/dungeon/level.xml", {}}};
    for (const auto& exit : kExits) {
        SCOPED_TRACE(exit.path);
        unlock_test::Unlocked().Clear();
        stage_.filename = exit.path;
        achievements_.OnLevelExit(&stage_, 0, 0);
        EXPECT_EQ(Unlocked(), exit.unlocked);
    }
}

TEST_F(AchievementsTest, HitsAndAttackControlsLoseTheirRunAchievements) {
    const struct {
        const char* name;
        void (GloomkinModuleAchievements::*event)();
        Ids completed;
    } kCases[] = {
        {"ATTACK_1", &GloomkinModuleAchievements::OnAttack1Used, {"EVADER", "SWIFT"}},
        {"ATTACK_2", &GloomkinModuleAchievements::OnAttack2Used, {"EVADER", "SWIFT"}},
        {"the head throw", &GloomkinModuleAchievements::OnAttack3Used, {"EVADER", "HEADWAY", "SWIFT"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        unlock_test::Unlocked().Clear();
        achievements_.OnQuestStarted(&quest_);
        (achievements_.*c.event)();
        achievements_.OnQuestCompleted(&quest_, 0);
        EXPECT_EQ(Unlocked(), c.completed);
    }
}

TEST_F(AchievementsTest, OneHitLosesEvaderEvenAfterARestartFromTheSavedRunStatus) {
    SOActor* second_player = Kinded(ACTOR_KIND_PLAYER);
    achievements_.OnQuestStarted(&quest_);
    achievements_.OnPlayerDamaged(second_player);
    game_.SaveRunAchievementState();
    EXPECT_STREQ(profile_.GetValue("achievement_state", "run_status", "evader"), "false");
    EXPECT_STREQ(profile_.GetValue("achievement_state", "run_status", "headway"), "true");
    // A restart: a new game core whose flags come back from the profile, not from a quest start.
    GloomkinGame restarted;
    restarted.achievements->LoadRunStatus();
    restarted.achievements->OnQuestCompleted(&quest_, 0);
    EXPECT_EQ(Unlocked(), (Ids{"HEADWAY", "DASHER", "SWIFT"}));
}

TEST_F(AchievementsTest, TheRunStatusReadsTrueOnlyForItsThreeSpellings) {
    const struct {
        const char* value;
        bool flag;
    } kCases[] = {{"1", true}, {"true", true}, {"TRUE", true}, {"True", false}, {"yes", false}, {nullptr, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        profile_.SetValue("achievement_state", "run_status", "dasher", c.value);
        achievements_.dasher = !c.flag;
        achievements_.LoadRunStatus();
        EXPECT_EQ(achievements_.dasher, c.flag);
    }
}

TEST_F(AchievementsTest, MultiKillBannersCoolDownPerKindWhileTheirAchievementsStillUnlock) {
    Localize();
    Advance(2.5f);  // the timers start at 0: first past the cool-down
    const struct {
        const char* name;
        bool skull;
        int32_t kills;
        float then;  // seconds that pass afterwards
        Ids banners;
        Ids unlocked;
    } kSteps[] = {
        {"five: nothing", false, 5, 0.0f, {}, {}},
        {"six weapon kills", false, 6, 1.0f, {"6 weapon kills"}, {}},
        {"the other kind is not cooling", true, 6, 0.5f, {"6 skull kills"}, {}},
        {"eight within 2 s: achievement only", false, 8, 0.5f, {}, {"DEATHBLOW"}},
        {"skull cooling too", true, 9, 0.1f, {}, {"DOOMSKULL"}},
        {"2.1 s after its banner", false, 7, 0.5f, {"7 weapon kills"}, {}},
        {"skull again after 1.6 s", true, 6, 0.5f, {}, {}},
        {"skull after 2.1 s", true, 8, 0.0f, {"8 skull kills"}, {"DOOMSKULL"}},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        game_.announcements.Clear();
        unlock_test::Unlocked().Clear();
        if (step.skull) {
            achievements_.OnSkullMultiKill(step.kills);
        } else {
            achievements_.OnWeaponMultiKill(step.kills);
        }
        EXPECT_EQ(Banners(), step.banners);
        EXPECT_EQ(Unlocked(), step.unlocked);
        for (const Announcements::Banner& banner : game_.announcements.queued) {
            EXPECT_EQ(banner.kind, 0);
            EXPECT_FLOAT_EQ(banner.duration, 0.8f);
            EXPECT_STREQ(banner.text.c_str(), "");
        }
        Advance(step.then);
    }
}

TEST_F(AchievementsTest, RampageNeedsTwentyFivePlayerKillsInTenSecondsBeforeAnyBossDies) {
    const struct {
        const char* name;
        const char* first_death;  // the tag of a unit a player kills first; null: none
        int32_t kills;
        float seconds_between;
        bool rampage;
    } kCases[] = {
        {"25 at once", nullptr, 25, 0.0f, true},
        {"24 at once", nullptr, 24, 0.0f, false},
        {"25 within 10 s", nullptr, 25, 0.4f, true},
        {"25 over more than 10 s", nullptr, 25, 0.45f, false},
        {"after a boss", "BOSS", 25, 0.0f, false},
        {"after a revenge target", "REVENGE_TARGET", 25, 0.0f, false},
    };
    SOActor* player = Kinded(ACTOR_KIND_PLAYER);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        achievements_.OnStageLoaded(&stage_);
        if (c.first_death) Kill(player, c.first_death);
        unlock_test::Unlocked().Clear();
        for (int i = 0; i < c.kills; i++) {
            if (i > 0) Advance(c.seconds_between);
            Kill(player);
        }
        Advance(0.0f);
        EXPECT_EQ(Unlocked(), c.rampage ? Ids{"RAMPAGE"} : Ids{});
    }
    // Kills by something other than a player's own never count.
    achievements_.OnStageLoaded(&stage_);
    SOActor* enemy = Kinded(ACTOR_KIND_UNIT);
    SOActor* arrow = Kinded(ACTOR_KIND_PROJECTILE);
    arrow->owner.Set(player);
    for (int i = 0; i < 25; i++) Kill(i % 2 ? enemy : arrow);
    EXPECT_EQ(achievements_.kill_times.Count(), 13);  // the arrows, through their owner
}

TEST_F(AchievementsTest, TrapAndDeflectedKillsUnlockOnceTheProfileCountsPassTheirMarks) {
    SOActor* trap = Kinded(ACTOR_KIND_TRAP);
    SOActor* deflected = Kinded(ACTOR_KIND_PROJECTILE, "DEFLECTED");
    SOActor* arrow = Kinded(ACTOR_KIND_PROJECTILE);
    const struct {
        SOActor* killer;
        const char* stat;
        int32_t count;  // the profile's count, this kill included
        Ids unlocked;
    } kCases[] = {
        {trap, "enemies_killed_by_trap", 99, {}},
        {trap, "enemies_killed_by_trap", 100, {"TRAPPER"}},
        {arrow, "enemies_killed_by_trap", 100, {}},
        {deflected, "enemies_killed_by_deflected_projectiles", 49, {}},
        {deflected, "enemies_killed_by_deflected_projectiles", 50, {"DEFLECTOR"}},
        {arrow, "enemies_killed_by_deflected_projectiles", 50, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.stat) + " " + std::to_string(c.count));
        unlock_test::Unlocked().Clear();
        profile_.SetStat(c.stat, c.count);
        Kill(c.killer);
        EXPECT_EQ(Unlocked(), c.unlocked);
        profile_.SetStat(c.stat, 0);
    }
}

TEST_F(AchievementsTest, ABossDeathUnlocksTheBiomesBossAchievement) {
    Biome biome;
    const struct {
        const char* biome;  // null: no biome
        Ids unlocked;
    } kCases[] = {{"dungeon", {"DUNGEON_BOSS"}}, {"ice-caves2", {"ICE-CAVES2_BOSS"}}, {nullptr, {}}};
    SOActor* player = Kinded(ACTOR_KIND_PLAYER);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.biome ? c.biome : "no biome");
        unlock_test::Unlocked().Clear();
        biome.id = c.biome ? c.biome : "";
        LevelGenerator::Get().current.biome = c.biome ? &biome : nullptr;
        Kill(player, "BOSS");
        EXPECT_EQ(Unlocked(), c.unlocked);
    }
}

TEST_F(AchievementsTest, CollectorItemsNeedsMoreFoundTypesThanGeneratableOnes) {
    static const int32_t kGeneratable = 3;
    game_.services.count_generatable_item_types = [] { return kGeneratable; };
    // The statistics keep found types by address alone: distinct addresses stand for types.
    char types[kGeneratable + 1];
    const Ids expected[] = {{}, {}, {}, {"COLLECTOR_ITEMS"}};
    for (int i = 0; i <= kGeneratable; i++) {
        SCOPED_TRACE(std::to_string(i + 1) + " found");
        unlock_test::Unlocked().Clear();
        game_.stats->AddFoundItemType(reinterpret_cast<const ItemType*>(&types[i]));
        achievements_.CheckCollectedItems(nullptr);
        EXPECT_EQ(Unlocked(), expected[i]);
    }
}

}  // namespace achievements_module_test
