// The actor cache: the corpse limit (named corpses leave the list but stay, an endless challenge
// has its own limit, once a whole second of UI time), SOLID units leaving no corpse, box and
// circle traps, the boss as the last tagged unit started, and every list empty after a stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_cache_module_test {

class ActorCacheModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        type_ = Type("thing.xml");
    }
    void TearDown() override {
        for (SOActor* actor : kinded_) {
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        ScreenManager::Instance().ui_time = ScreenManager::Instance().previous_ui_time = 0;
        ActorStageTest::TearDown();
    }
    // The game settings file with the values, read by the cache's game start.
    void Settings(const std::string& nodes) {
        // A file read before must not stay cached.
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        File("game_settings.xml", "<root><array id=\"GAME_SETTINGS\">" + nodes + "</array></root>");
        GameSettings::Instance().Load(nullptr);
        cache().OnGameStart(&stage_);
    }
    // An actor of the game kind at (x, y) that has started play (the cache has heard of it).
    SOActor* Started(int32_t kind, float x = 30, float y = 30, const char* tag = nullptr) {
        SOActor* actor = Spawn(type_, ACTOR_FLAG_ALIVE, x, y);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        if (tag) actor->tags.SetTag(TagRegistry::GetTagById(tag));
        kinded_.push_back(actor);
        cache().OnActorGameStart(actor);
        return actor;
    }
    // The actors the list names, in its order.
    static std::vector<SOActor*> Listed(const Array<StageObjectHandle>& list) {
        std::vector<SOActor*> actors;
        for (const StageObjectHandle& handle : list) actors.push_back(GetActor(handle));
        return actors;
    }
    // The actors the stage has queued a slide underground for.
    std::vector<SOActor*> Slid() {
        std::vector<SOActor*> slid;
        for (const auto& queued : stage_.command_queue) {
            if (IsCommandWord(&queued.command, "death_slide_body_underground")) {
                slid.push_back(static_cast<SOActor*>(queued.target));
            }
        }
        return slid;
    }
    GloomkinModuleActorCache& cache() { return *game_.actor_cache; }

    GloomkinGame game_;
    ActorType* type_ = nullptr;
    std::vector<SOActor*> kinded_;
};

TEST_F(ActorCacheModuleTest, BeyondTheLimitTheOldestCorpseSlidesUnderUnlessNamed) {
    const struct {
        const char* name;
        std::string settings;
        bool first_named;
        bool endless;
        int kept;           // corpses left in the list, the newest ones
        bool first_slides;  // the first corpse is sent underground
    } kCases[] = {
        {"MAX_CORPSES 1", "<node id=\"MAX_CORPSES\" value=\"1\"/>", false, false, 1, true},
        {"the default is 1", "", false, false, 1, true},
        {"a named corpse stays on the stage", "<node id=\"MAX_CORPSES\" value=\"1\"/>", true, false, 1, false},
        {"MAX_CORPSES 2 keeps both", "<node id=\"MAX_CORPSES\" value=\"2\"/>", false, false, 2, false},
        {"an endless challenge has its own limit",
         "<node id=\"MAX_CORPSES\" value=\"1\"/><node id=\"MAX_CORPSES_ENDLESS_CHALLENGE\" value=\"2\"/>", false,
         true, 2, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Settings(c.settings);
        SOActor* altar = Started(ACTOR_KIND_NONE);
        game_.challenge->endless = c.endless;
        game_.challenge->altar.Set(altar);
        SOActor* first = Started(ACTOR_KIND_UNIT);
        SOActor* second = Started(ACTOR_KIND_UNIT);
        if (c.first_named) first->key_values.SetKeyValueString("name", "gatekeeper");
        stage_.command_queue.Clear();
        cache().OnActorDeathFinished(first);
        cache().OnActorDeathFinished(second);
        cache().LimitCorpses(&stage_);
        const std::vector<SOActor*> kept = Listed(cache().corpses);
        ASSERT_EQ(static_cast<int>(kept.size()), c.kept);
        EXPECT_EQ(kept.back(), second);
        EXPECT_EQ(Slid(), c.first_slides ? std::vector<SOActor*>{first} : std::vector<SOActor*>{});
        EXPECT_TRUE(cache().units.Count() == 0);
        game_.challenge->altar.Set(nullptr);
        cache().OnStageLeave(nullptr, &stage_);
    }
}

// The stage's clock, not the UI's: a UI second crossed within one stage second changes nothing.
TEST_F(ActorCacheModuleTest, TheLimitHoldsOnlyWhenTheStageTimeCrossesAWholeSecond) {
    Settings("<node id=\"MAX_CORPSES\" value=\"1\"/>");
    for (int i = 0; i < 2; i++) cache().OnActorDeathFinished(Started(ACTOR_KIND_UNIT));
    ScreenManager& screens = ScreenManager::Instance();
    screens.previous_ui_time = 1900, screens.ui_time = 2000;
    stage_.clock_before = 1100, stage_.stage_time = 1900;
    cache().OnStageUpdated(&stage_, 0.8f);
    EXPECT_EQ(cache().corpses.Count(), 2);
    screens.previous_ui_time = 2000, screens.ui_time = 2100;
    stage_.clock_before = 1900, stage_.stage_time = 2000;
    cache().OnStageUpdated(&stage_, 0.1f);
    EXPECT_EQ(cache().corpses.Count(), 1);
}

TEST_F(ActorCacheModuleTest, ASolidUnitLeavesTheUnitsButNeverBecomesACorpse) {
    const struct {
        const char* name;
        bool solid;
        int corpses;
    } kCases[] = {{"a plain unit", false, 1}, {"a SOLID unit", true, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* unit = Started(ACTOR_KIND_UNIT);
        SOActor* other = Started(ACTOR_KIND_UNIT);
        if (c.solid) unit->attributes.actor_flags |= ACTOR_FLAG_SOLID;
        cache().OnActorDeathFinished(unit);
        EXPECT_EQ(Listed(cache().units), std::vector<SOActor*>{other});
        EXPECT_EQ(cache().corpses.Count(), c.corpses);
        cache().OnStageLeave(nullptr, &stage_);
    }
    // Only units become corpses.
    cache().OnActorDeathFinished(Started(ACTOR_KIND_BREAKABLE));
    EXPECT_TRUE(cache().corpses.Count() == 0);
}

TEST_F(ActorCacheModuleTest, ATrapWithoutAnAreaShapeIsABoxAnyOtherShapeACircle) {
    // Size 40 counts half: the trap reaches 20 around (100, 100), plus the asked radius.
    type_->custom_key_values.SetKeyValueFloat("size", 40.0f);
    const struct {
        const char* name;
        const char* shape;  // null: no "area_shape"
        float x, y, radius;
        bool found;
    } kCases[] = {
        {"no shape: a box holds its corner", nullptr, 118, 118, 0, true},
        {"BOX holds its corner", "BOX", 118, 118, 0, true},
        {"a circle misses the corner", "CIRCLE", 118, 118, 0, false},
        {"a circle holds a point within its reach", "CIRCLE", 115, 105, 0, true},
        {"the radius adds to the reach", nullptr, 125, 100, 10, true},
        {"outside the box", nullptr, 121, 100, 0, false},
        {"the edge itself is outside", "CIRCLE", 120, 100, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* trap = Started(ACTOR_KIND_TRAP, 100, 100);
        if (c.shape) trap->key_values.SetKeyValueString("area_shape", c.shape);
        EXPECT_EQ(cache().FindTrapAt(c.x, c.y, c.radius), c.found ? trap : nullptr);
        EXPECT_EQ(cache().IsTrapAt(c.x, c.y, c.radius), c.found);
        cache().OnStageLeave(nullptr, &stage_);
    }
    // Of two traps that reach the point the first started is found.
    SOActor* first = Started(ACTOR_KIND_TRAP, 100, 100);
    Started(ACTOR_KIND_TRAP, 110, 100);
    EXPECT_EQ(cache().FindTrapAt(105, 100, 0), first);
}

TEST_F(ActorCacheModuleTest, TheBossIsTheLastStartedUnitTaggedBossOrRevengeTarget) {
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, const char*>> started;  // kind and tag, in order
        int boss;                                              // index into started; -1: none
    } kCases[] = {
        {"no tagged unit", {{ACTOR_KIND_UNIT, nullptr}}, -1},
        {"the later of two", {{ACTOR_KIND_UNIT, "BOSS"}, {ACTOR_KIND_UNIT, "REVENGE_TARGET"}}, 1},
        {"an untagged unit after it", {{ACTOR_KIND_UNIT, "REVENGE_TARGET"}, {ACTOR_KIND_UNIT, nullptr}}, 0},
        {"a tagged trap is no boss", {{ACTOR_KIND_UNIT, "BOSS"}, {ACTOR_KIND_TRAP, "BOSS"}}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<SOActor*> actors;
        for (const auto& start : c.started) actors.push_back(Started(start.first, 30, 30, start.second));
        EXPECT_EQ(cache().GetBoss(), c.boss < 0 ? nullptr : actors[c.boss]);
        cache().OnStageLeave(nullptr, &stage_);
    }
}

TEST_F(ActorCacheModuleTest, EveryListIsEmptyAfterTheStageIsLeft) {
    SOActor* unit = Started(ACTOR_KIND_UNIT, 30, 30, "BOSS");
    SOActor* dead = Started(ACTOR_KIND_UNIT);
    SOActor* trap = Started(ACTOR_KIND_TRAP);
    SOActor* breakable = Started(ACTOR_KIND_BREAKABLE);
    SOActor* collectible = Started(ACTOR_KIND_COLLECTIBLE);
    Started(ACTOR_KIND_PLAYER);
    Started(ACTOR_KIND_PROJECTILE);
    cache().OnActorDeathFinished(dead);
    for (int i = 0; i < 2; i++) cache().AddAffectedActor(unit);
    // Each kept kind in its own list; other kinds are not kept.
    EXPECT_EQ(Listed(cache().units), std::vector<SOActor*>{unit});
    EXPECT_EQ(Listed(cache().corpses), std::vector<SOActor*>{dead});
    EXPECT_EQ(Listed(cache().traps), std::vector<SOActor*>{trap});
    EXPECT_EQ(Listed(cache().breakables), std::vector<SOActor*>{breakable});
    EXPECT_EQ(Listed(cache().collectibles), std::vector<SOActor*>{collectible});
    EXPECT_EQ(Listed(cache().affected_actors), std::vector<SOActor*>{unit});
    EXPECT_EQ(cache().GetList(ACTOR_KIND_PLAYER), nullptr);
    Array<SOActor*> units;
    game_.CachedActorsOfKind(&stage_, ACTOR_KIND_UNIT, &units);
    EXPECT_EQ(units.Count(), 1);

    cache().OnStageLeave(nullptr, &stage_);
    EXPECT_EQ(cache().GetBoss(), nullptr);
    for (const Array<StageObjectHandle>* list : {&cache().units, &cache().corpses, &cache().traps,
                                                 &cache().breakables, &cache().collectibles,
                                                 &cache().affected_actors}) {
        EXPECT_EQ(list->Count(), 0);
    }
    // The next stage's cleared-level test starts from its own units, not the actors still here.
    game_.CachedActorsOfKind(&stage_, ACTOR_KIND_UNIT, &units);
    EXPECT_EQ(units.Count(), 0);
}

}  // namespace actor_cache_module_test
