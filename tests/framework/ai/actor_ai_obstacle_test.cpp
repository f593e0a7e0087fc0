// The static-object AIs: descriptions and think intervals, the invisible wall, and the space a
// dead obstacle gives back to pathfinding.
#include "framework/actors/actor_ai_null.h"
#include "framework/ai/actor_ai_obstacle.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

using ObstacleTest = GameAITest;

TEST_F(ObstacleTest, DescriptionsAndIntervals) {
    ActorAINull null_ai;
    ActorAIObstacle obstacle;
    ActorAIObstacleAnimated animated;
    ActorAIObstacleInvisibleWall wall;
    const struct {
        ActorAI* ai;
        const char* description;
        int32_t interval;
    } cases[] = {
        {&null_ai, "Null AI that does nothing. Very light weight and never forcefully awake.", 0},
        {&obstacle,
         "A static obstacle AI that never thinks nor animates. Clears its space for pathfinding purposes when it dies.", 0},
        {&animated, "A static obstacle AI that animates. Clears its space for pathfinding purposes when it dies.", 1},
        {&wall, "An invisible wall obstacle which blocks movement but doesn't block projectiles.", 0},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.ai->GetDescription().c_str(), c.description) << c.ai->GetName();
        EXPECT_EQ(c.ai->GetThinkInterval(), c.interval) << c.ai->GetName();
        EXPECT_TRUE(c.ai->IsShared()) << c.ai->GetName();
        ActorAI* clone = c.ai->Clone();
        EXPECT_STREQ(clone->GetName(), c.ai->GetName());
        EXPECT_EQ(clone->GetThinkInterval(), c.interval);
        delete clone;
    }
}

TEST_F(ObstacleTest, AnInvisibleWallBlocksOnlyFriendOrFoeActors) {
    ActorType* type = Type("actors/mover.xml");
    SOActor* walker = Spawn(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_FRIEND_OR_FOE);
    SOActor* projectile = Spawn(type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_PROJECTILE);
    ActorAIObstacleInvisibleWall wall;
    EXPECT_TRUE(wall.BlocksActor(nullptr, walker));
    EXPECT_FALSE(wall.BlocksActor(nullptr, projectile));
}

TEST_F(ObstacleTest, ADeadObstacleFreesItsSpaceOnlyInAStartedGameAndNeverAsAProp) {
    ActorType* type = Type("actors/rock.xml", new ActorAIObstacleAnimated());
    const struct {
        uint32_t flags;
        bool started;
        bool roadmaps;
        const char* refreshed;  // null: nothing
        float size;
    } cases[] = {
        {ACTOR_FLAG_SOLID, true, false, "grid", 85.0f},
        {ACTOR_FLAG_SOLID, true, true, "roadmaps", 25.0f},
        {ACTOR_FLAG_SOLID, false, false, nullptr, 0.0f},
        {ACTOR_FLAG_SOLID | ACTOR_FLAG_PROP, true, false, nullptr, 0.0f},
    };
    for (const auto& c : cases) {
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE | c.flags);
        actor->bounds[3] = 25.0f;
        for (int i = 4; i < 10; i++) actor->bounds[i] = i < 7 ? -25.0f : 25.0f;
        stage_.game_started = c.started;
        stage_.changed_space_valid = false;
        if (c.roadmaps) {
            stage_.roadmaps->CreateDefaultRoadmap(&stage_);
        } else {
            stage_.roadmaps->Clear();
        }
        GetPathfindingRefreshes().Clear();
        actor->GetAI()->OnDeathAnimationDone(actor);
        if (!c.refreshed) {
            EXPECT_EQ(GetPathfindingRefreshes().Count(), 0) << c.flags << " " << c.started;
            EXPECT_FALSE(stage_.changed_space_valid);
            continue;
        }
        ASSERT_EQ(GetPathfindingRefreshes().Count(), 1);
        EXPECT_STREQ(GetPathfindingRefreshes()[0].what.c_str(), c.refreshed);
        EXPECT_EQ(GetPathfindingRefreshes()[0].size, c.size);
        EXPECT_TRUE(GetPathfindingRefreshes()[0].add_only);
        EXPECT_TRUE(stage_.changed_space_valid);
        EXPECT_EQ(stage_.changed_space[3], 25.0f);
    }
    stage_.game_started = false;
}

}  // namespace actor_test
