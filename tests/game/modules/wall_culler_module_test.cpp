// The wall culler on a small stage seen from above at an angle: which walls hide a point from the
// camera, the pass rate and its fade step, switching off, the enemies that count only when every
// player reaches them on "fly", the players' followed paths and the way ahead of moving actors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ai/ai_behavior_base.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/wall_culler_module.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace wall_culler_module_test {

const uint32_t kWallFlags = ACTOR_FLAG_ALIVE | ACTOR_FLAG_STATIC | ACTOR_FLAG_WALL;

// The points a player's AI follows, as the fake path slot hands them out.
std::vector<vec3_t>& FollowedPath() {
    static std::vector<vec3_t> points;
    return points;
}

void GetFollowedPath(SOActor*, Array<vec3_t>* points) {
    points->Clear();
    for (const vec3_t& point : FollowedPath()) points->Add(point);
}

class WallCullerTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        Ground(0.0f);
        // The camera looks at the stage from the south (-y), high above it (up is -z).
        SOCamera* camera = stage_.active_camera;
        ASSERT_NE(camera, nullptr);
        const float eye[3] = {300, -300, -600};
        for (int i = 0; i < 3; i++) camera->transform.position[i] = eye[i];
        camera->transform.UpdateMatrices();
        ASSERT_FLOAT_EQ(camera->GetPosition().y, -300.0f);
        wall_type_ = Type("wall.xml");
        FollowedPath().clear();
    }
    void TearDown() override {
        for (const StageObjectHandle& handle : stated_) {
            if (SOActor* actor = GetActor(handle)) actor->ai_state = nullptr;
        }
        states_.clear();
        FollowedPath().clear();
        // The process's actor cache lets go of the units it was shown.
        CacheModule()->OnStageLeave(nullptr, &stage_);
        PhysicsStageTest::TearDown();
    }

    SOActor* Wall(float x, float y) { return At(wall_type_, kWallFlags, x, y); }
    // An actor of the game kind at (x, y) with the state (a plain game state when null).
    SOActor* Kinded(int32_t kind, float x, float y, GloomkinAIState* state = nullptr, ActorType* type = nullptr) {
        SOActor* actor = At(type ? type : Type("kind" + std::to_string(types_++) + ".xml"), physics_test::kMover, x, y);
        if (!state) state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        actor->attributes.hit_points = 10.0f;
        states_.emplace_back(state);
        StageObjectHandle handle;
        handle.Set(actor);
        stated_.push_back(handle);
        return actor;
    }
    SOActor* Unit(float x, float y, bool alerted = false) {
        UnitAIState* state = new UnitAIState;
        if (alerted) state->flags |= UNIT_STATE_AGGRO;
        SOActor* unit = Kinded(ACTOR_KIND_UNIT, x, y, state, SphereType("unit" + std::to_string(types_++) + ".xml", 10));
        // The game core's unit list is the actor cache's: a unit joins it as it starts.
        CacheModule()->OnActorGameStart(unit);
        return unit;
    }
    static GloomkinModuleActorCache* CacheModule() { return GloomkinGame::Instance().actor_cache; }
    // The players, in slot order.
    void Players(const std::vector<SOActor*>& players) {
        game_.players.count = static_cast<int32_t>(players.size());
        for (size_t i = 0; i < players.size(); i++) game_.players.players[i].Set(players[i]);
    }
    void Pass(float dt) { culler_.OnStageUpdated(&stage_, dt); }
    // The fade of the wall's entry; -1 when it has none.
    float FadeOf(const SOActor* wall) const {
        for (const GloomkinModuleWallCuller::FadedWall& entry : culler_.faded_walls) {
            if (RefersTo(entry.wall, wall)) return entry.fade;
        }
        return -1.0f;
    }
    // Builds the "fly" roadmap over the whole stage.
    void FlyRoadmap() {
        stage_.roadmaps->CreateDefaultRoadmap(&stage_);
        ASSERT_TRUE(stage_.roadmaps->RegisterRoadmap(new RoadmapFly(&stage_, "fly", 16, -25)));
        for (int i = 0; i < 5000 && !stage_.roadmaps->IsRoadmapConnected("fly"); i++) stage_.roadmaps->Update();
        ASSERT_TRUE(stage_.roadmaps->IsRoadmapConnected("fly"));
    }

    GloomkinGame game_;
    GloomkinModuleWallCuller culler_{&game_};
    ActorType* wall_type_ = nullptr;
    int types_ = 0;
    std::vector<std::unique_ptr<GloomkinAIState>> states_;
    std::vector<StageObjectHandle> stated_;
};

TEST_F(WallCullerTest, OnlyAWallTowardTheCameraAndNearerToItThanThePointFades) {
    const struct {
        const char* name;
        float dx, dy;  // the wall from the point at (300, 300)
        bool faded;
    } kCases[] = {
        {"straight toward the camera", 0, -30, true},
        {"half way to the side, still toward it", 25, -25, true},
        {"beside the point", 30, 0, false},
        {"beside, a little toward (cosine below 0.3)", 30, -5, false},
        {"behind the point", 0, 30, false},
        {"toward the camera but beyond 45", 0, -50, false},
    };
    culler_.OnStageLoaded(&stage_);
    for (const auto& c : kCases) {
        SOActor* wall = Wall(300 + c.dx, 300 + c.dy);
        SOActor* projectile = Kinded(ACTOR_KIND_PROJECTILE, 300, 300);
        culler_.OnStageLoaded(&stage_);
        Pass(0.25f);
        EXPECT_EQ(FadeOf(wall) > 0.0f, c.faded) << c.name;
        EXPECT_NEAR(wall->wall_cull_alpha, c.faded ? 0.55f : 1.0f, 1e-5f) << c.name;
        stage_.DeleteStageObject(projectile);
        Pass(1.0f);  // every fade runs back
        EXPECT_EQ(culler_.faded_walls.Count(), 0) << c.name;
        stage_.DeleteStageObject(wall);
    }
}

TEST_F(WallCullerTest, APassRunsAtMostEveryThirtiethOfASecondAndStepsByTheWholeTimeSinceTheLast) {
    SOActor* wall = Wall(300, 270);
    Kinded(ACTOR_KIND_PROJECTILE, 300, 300);
    culler_.OnStageLoaded(&stage_);
    EXPECT_FLOAT_EQ(culler_.interval, 1.0f / 30.0f);
    const struct {
        float dt;
        float fade;  // -1: no entry yet
    } kSteps[] = {
        {0.02f, -1.0f},   // below the interval: no pass
        {0.02f, 0.08f},   // 0.04 s since the last: 2 x 0.04
        {0.03f, 0.08f},   // below the interval again
        {0.01f, 0.16f},   // the whole 0.04 s
        {0.5f, 1.0f},     // clamped
    };
    for (const auto& step : kSteps) {
        Pass(step.dt);
        EXPECT_NEAR(FadeOf(wall), step.fade, 1e-5f) << step.dt;
    }
    EXPECT_FLOAT_EQ(wall->wall_cull_alpha, 0.0f);
}

TEST_F(WallCullerTest, AWallFadesBackOnceNothingIsBehindItAndItsEntryGoes) {
    SOActor* wall = Wall(300, 270);
    SOActor* projectile = Kinded(ACTOR_KIND_PROJECTILE, 300, 300);
    culler_.OnStageLoaded(&stage_);
    Pass(0.5f);
    EXPECT_FLOAT_EQ(wall->wall_cull_alpha, 0.0f);
    Place(projectile, 600, 300, 0);
    Pass(0.25f);
    EXPECT_NEAR(wall->wall_cull_alpha, 0.55f, 1e-5f);
    Pass(0.25f);
    EXPECT_EQ(culler_.faded_walls.Count(), 0);
    EXPECT_FLOAT_EQ(wall->wall_cull_alpha, 1.0f);
}

TEST_F(WallCullerTest, SwitchingOffRestoresEveryWallAtOnceWhileTheFadesRunBackUnwritten) {
    SOActor* front = Wall(300, 270);
    SOActor* other = Wall(500, 270);
    Kinded(ACTOR_KIND_PROJECTILE, 300, 300);
    culler_.OnStageLoaded(&stage_);
    Pass(0.5f);
    other->wall_cull_alpha = 0.3f;  // whatever a wall shows, switching off clears it
    ASSERT_FLOAT_EQ(front->wall_cull_alpha, 0.0f);
    culler_.SetEnabled(false);
    EXPECT_FLOAT_EQ(front->wall_cull_alpha, 1.0f);
    EXPECT_FLOAT_EQ(other->wall_cull_alpha, 1.0f);
    // Off: nothing is marked, the entry fades back, and no visibility comes from it.
    Pass(0.25f);
    EXPECT_NEAR(FadeOf(front), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(front->wall_cull_alpha, 1.0f);
    // On again: the wall is marked and fades on from where its entry is.
    culler_.SetEnabled(true);
    Pass(0.1f);
    EXPECT_NEAR(FadeOf(front), 0.7f, 1e-5f);
    EXPECT_NEAR(front->wall_cull_alpha, 0.33f, 1e-5f);
    // A wall placed later starts fully visible.
    other->wall_cull_alpha = 0.3f;
    culler_.OnActorPlaced(other);
    EXPECT_FLOAT_EQ(other->wall_cull_alpha, 1.0f);
}

TEST_F(WallCullerTest, AnEnemyCountsOnlyWhenEveryPlayerReachesItOnFlyWithin400UnlessItIsAlertedOrTheTarget) {
    const struct {
        const char* name;
        std::vector<float> players_x;  // players at (x, 300)
        bool roadmap;
        const char* tag;
        bool alerted;
        bool faded;
    } kCases[] = {
        {"no player: it counts", {}, false, nullptr, false, true},
        {"no fly roadmap: no player reaches it", {500}, false, nullptr, false, false},
        {"a player 200 away reaches it", {500}, true, nullptr, false, true},
        {"one of two players is beyond 400", {500, 850}, true, nullptr, false, false},
        {"alerted: it counts unreached", {500}, false, nullptr, true, true},
        {"the revenge target counts unreached", {500}, false, "REVENGE_TARGET", false, true},
    };
    for (const auto& c : kCases) {
        if (c.roadmap && !stage_.roadmaps->FindRoadmap("fly")) FlyRoadmap();
        if (!c.roadmap && stage_.roadmaps->FindRoadmap("fly")) stage_.roadmaps->Clear();
        SOActor* wall = Wall(300, 270);
        SOActor* unit = Unit(300, 300, c.alerted);
        if (c.tag) unit->tags.SetTag(TagRegistry::GetTagById(c.tag));
        std::vector<SOActor*> players;
        for (float x : c.players_x) players.push_back(Kinded(ACTOR_KIND_PLAYER, x, 300));
        Players(players);
        ASSERT_EQ(game_.players.GetFirstLivingPlayer() != nullptr, !players.empty()) << c.name;
        culler_.OnStageLoaded(&stage_);
        Pass(0.25f);
        EXPECT_EQ(FadeOf(wall) > 0.0f, c.faded) << c.name;
        for (SOActor* player : players) stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(unit);
        Pass(1.0f);
        stage_.DeleteStageObject(wall);
    }
}

// A unit further than 400 from the player, too near an obstacle for the player to stand where it
// stands: the way on "fly" ends short of it, within 400, and the unit counts; in the open the
// same unit is too far.
TEST_F(WallCullerTest, AnEnemyTooNearAnObstacleToStandByCountsWhenTheWayEndsWithin400) {
    const struct {
        const char* name;
        bool obstacle;
        bool faded;
    } kCases[] = {
        {"in the open 405 away", false, false},
        {"too near a block to stand there: the way ends 395 away", true, true},
    };
    for (const auto& c : kCases) {
        SOActor* block = c.obstacle ? At(BoxType("block.xml", 100), physics_test::kWall, 612, 300) : nullptr;
        stage_.roadmaps->Clear();
        FlyRoadmap();
        SOActor* wall = Wall(560, 270);
        SOActor* unit = Unit(560, 300);
        SOActor* player = Kinded(ACTOR_KIND_PLAYER, 155, 300, nullptr,
                                 SphereType("player" + std::to_string(types_++) + ".xml", 10));
        Players({player});
        culler_.OnStageLoaded(&stage_);
        Pass(0.25f);
        EXPECT_EQ(FadeOf(wall) > 0.0f, c.faded) << c.name;
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(unit);
        Pass(1.0f);
        stage_.DeleteStageObject(wall);
        if (block) stage_.DeleteStageObject(block);
    }
}

TEST_F(WallCullerTest, APlayersFollowedPathClearsTheWallsInFrontOfItsPointsOnTheGround) {
    game_.services.get_player_path_points = GetFollowedPath;
    SOActor* player = Kinded(ACTOR_KIND_PLAYER, 300, 300);
    Players({player});
    SOActor* before_player = Wall(300, 270);
    SOActor* before_point = Wall(600, 270);
    // The point is taken on the ground: from its given height the wall would lie beside it.
    FollowedPath() = {vec3_t{600, 300, -500}};
    culler_.OnStageLoaded(&stage_);
    Pass(0.25f);
    EXPECT_GT(FadeOf(before_point), 0.0f);
    // The player's own place clears nothing unless its type is tagged.
    EXPECT_LT(FadeOf(before_player), 0.0f);
    // No path slot: the path clears nothing either.
    game_.services.get_player_path_points = nullptr;
    Pass(1.0f);
    EXPECT_EQ(culler_.faded_walls.Count(), 0);
}

TEST_F(WallCullerTest, AMovingActorClearsTheWayAheadUpToItsFirstStaticSolidContact) {
    const struct {
        const char* name;
        bool obstacle;   // a static solid box between the actor and the wall
        bool is_static;  // the mover itself is STATIC
        float speed;
        bool faded;
    } kCases[] = {
        {"free way: 100 ahead in steps of 30", false, false, 250, true},
        {"a box 30 ahead stops the look", true, false, 250, false},
        {"a static mover looks nowhere", false, true, 250, false},
        {"too short a reach for a step", false, false, 70, false},
    };
    for (const auto& c : kCases) {
        SOActor* wall = Wall(390, 270);
        SOActor* box = c.obstacle ? At(BoxType("box.xml", 20), physics_test::kWall, 350, 300) : nullptr;
        SOActor* mover = Kinded(ACTOR_KIND_PROJECTILE, 300, 300, nullptr, SphereType("shot.xml", 10));
        if (c.is_static) mover->attributes.actor_flags |= ACTOR_FLAG_STATIC;
        mover->linear_velocity[0] = c.speed;
        culler_.OnStageLoaded(&stage_);
        Pass(0.25f);
        EXPECT_EQ(FadeOf(wall) > 0.0f, c.faded) << c.name;
        stage_.DeleteStageObject(mover);
        if (box) stage_.DeleteStageObject(box);
        Pass(1.0f);
        stage_.DeleteStageObject(wall);
    }
}

}  // namespace wall_culler_module_test
