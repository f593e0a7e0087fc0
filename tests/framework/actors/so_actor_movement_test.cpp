// Actor movement on roadmaps on a headless one-chunk stage of 16 x 10 cells with flat ground:
// the roadmap an actor walks on, dashes (free, landing, stopped by a STOP_DASH wall, forced),
// animation switches and the route-cache destinations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/mersenne_twister.h"
#include "engine/data/tags.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/gameplay_random.h"
#include "tests/framework/physics/physics_stage_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using physics_test::kMover;
using physics_test::kWall;

const float kPi = 3.14159265f;

MersenneTwister& TestGenerator() {
    static MersenneTwister generator;
    return generator;
}
MersenneTwister* AnswerTestGenerator() { return &TestGenerator(); }

std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }

class ActorMovementTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        Ground(0.0f);
        manager_ = stage_.roadmaps;
        manager_->CreateDefaultRoadmap(&stage_);
    }
    void TearDown() override {
        for (auto& entry : states_) entry.first->ai_state = nullptr;
        states_.clear();
        GetActorMovementServices() = ActorMovementServices();
        CobaltfernFramework::Instance().settings.RemoveKeyValue("force_dash");
        manager_->Clear();
        PhysicsStageTest::TearDown();
    }

    void Register(Roadmap* roadmap) {
        ASSERT_TRUE(manager_->RegisterRoadmap(roadmap));
        for (int i = 0; i < 5000 && !manager_->IsRoadmapConnected(roadmap->name.c_str()); i++) manager_->Update();
        ASSERT_TRUE(manager_->IsRoadmapConnected(roadmap->name.c_str()));
    }
    SOActor* Mover(float x, float y, float angle, const char* type_name = "mover.xml") {
        SOActor* actor = At(SphereType(type_name, 10), kMover, x, y);
        stage_.SetStageObjectAngle(actor, angle);
        return actor;
    }
    GloomkinAIState* StateOf(SOActor* actor, int32_t kind) {
        auto* state = new GloomkinAIState();
        state->actor_kind = kind;
        actor->ai_state = state;
        states_.emplace_back(actor, std::unique_ptr<GloomkinAIState>(state));
        return state;
    }
    // A wall of the size (x, y) standing on its position.
    SOActor* Wall(const std::string& name, float x, float y, float sx, float sy) {
        ActorType* type = Type(name);
        const float centre[3] = {0, 0, -60};
        const float size[3] = {sx, sy, 120};
        type->collider.SetBox(centre, size);
        return At(type, kWall, x, y);
    }

    RoadmapManager* manager_ = nullptr;
    std::vector<std::pair<SOActor*, std::unique_ptr<GloomkinAIState>>> states_;
};

TEST_F(ActorMovementTest, ActorsWalkOnTheRoadmapTheirTypeNamesWalk16ByDefault) {
    Register(new RoadmapFly(&stage_, "fly", 16, -25));
    SOActor* plain = Mover(90, 90, 0, "plain.xml");
    SOActor* flyer = Mover(90, 150, 0, "flyer.xml");
    flyer->actor_type->custom_key_values.SetKeyValueString("roadmap", "fly");
    Array<vec3_t> path;
    EXPECT_FALSE(plain->FindPath(vec3_t{600, 400, 0}, &path, 100000.0f));
    EXPECT_EQ(path.Count(), 0);
    EXPECT_TRUE(flyer->FindPath(vec3_t{600, 400, 0}, &path, 100000.0f));
    EXPECT_GE(path.Count(), 2);
    Register(new RoadmapWalk(&stage_, "walk16", 16, -1));
    EXPECT_TRUE(plain->FindPath(vec3_t{600, 400, 0}, &path, 100000.0f));
    EXPECT_TRUE(FindPathOnRoadmap("fly", plain, vec3_t{600, 400, 0}, &path, 100000.0f));
    EXPECT_FALSE(FindPathOnRoadmap("missing", plain, vec3_t{600, 400, 0}, &path, 100000.0f));
}

TEST_F(ActorMovementTest, AFreeDashEndsAtFullRange) {
    Register(new RoadmapFly(&stage_, "fly", 16, -25));
    SOActor* dasher = Mover(150, 300, 0);
    vec3_t start, target;
    ASSERT_TRUE(dasher->FindDashTarget(&start, &target, 1));
    EXPECT_FLOAT_EQ(start.x, 150);
    EXPECT_FLOAT_EQ(target.x, 240);
    EXPECT_FLOAT_EQ(target.y, 300);
    // The game's DASH_RANGE is taken at every use.
    GetActorMovementServices().dash_range = [] { return 150.0f; };
    ASSERT_TRUE(dasher->FindDashTarget(&start, &target, 1));
    EXPECT_FLOAT_EQ(target.x, 300);
}

TEST_F(ActorMovementTest, ADashIntoAHoleLandsBesideTheTarget) {
    Register(new RoadmapFly(&stage_, "fly", 16, -25));
    // No ground in the cell under the straight target (240, 300).
    stage_.GetCellAtPosition(240, 300)->tile_type = nullptr;
    SOActor* dasher = Mover(150, 300, 0);
    vec3_t start, target;
    ASSERT_TRUE(dasher->FindDashTarget(&start, &target, 1));
    EXPECT_FALSE(target.x == 240 && target.y == 300);
    EXPECT_LT(std::hypot(target.x - 240, target.y - 300), 90.0f);
    Array<SOActor*> none;
    EXPECT_FALSE(IsDashPositionBlocked(&stage_, target, none, 10, nullptr));
}

TEST_F(ActorMovementTest, AStopDashWallStopsTheDashBackedOffInStepsOf10) {
    Register(new RoadmapFly(&stage_, "fly", 16, -25));
    SOActor* wall = Wall("stop.xml", 310, 300, 20, 600);  // x 300 .. 320, the whole stage high
    wall->tags.SetTag(TagRegistry::GetTagById("STOP_DASH"));
    SOActor* dasher = Mover(250, 300, 0);
    vec3_t start, target;
    ASSERT_TRUE(dasher->FindDashTarget(&start, &target, 1));
    EXPECT_LT(target.x, 300.0f) << target.x;
    EXPECT_GT(target.x, 250.0f) << target.x;
    EXPECT_FLOAT_EQ(target.y, 300);
    // Where the dasher's shape meets the wall, then whole steps of 10 back to the first free place.
    BulletCollisionDetection::SweepResult hit;
    ASSERT_TRUE(Collision()->SweepActorAgainstActor(dasher, start, vec3_t{start.x + 90, start.y, start.z}, wall, &hit, 0));
    const float steps = (hit.point[0] - target.x) / 10.0f;
    EXPECT_GE(steps, 0.999f);
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);
    Array<SOActor*> candidates;
    candidates.Add(wall);
    EXPECT_FALSE(IsDashPositionBlocked(&stage_, target, candidates, 10, nullptr));
    for (float x = target.x + 10; x < hit.point[0] - 0.5f; x += 10) {
        EXPECT_TRUE(IsDashPositionBlocked(&stage_, vec3_t{x, target.y, target.z}, candidates, 10, nullptr)) << x;
    }
    bool blocking = false;
    EXPECT_TRUE(IsDashPositionBlocked(&stage_, vec3_t{310, 300, 0}, candidates, 10, &blocking));
    EXPECT_TRUE(blocking);
}

TEST_F(ActorMovementTest, TheDashersOwnBodyDoesNotBlockItsBackOff) {
    // No "fly" or "dash" roadmap: the dash can only stop at the wall.
    SOActor* wall = Wall("stop-near.xml", 300, 300, 20, 600);  // x 290 .. 310
    wall->tags.SetTag(TagRegistry::GetTagById("STOP_DASH"));
    SOActor* dasher = Mover(260, 300, 0);
    vec3_t start, target;
    ASSERT_TRUE(dasher->FindDashTarget(&start, &target, 1));
    EXPECT_GT(target.x, 260.0f);
    EXPECT_LT(target.x, 290.0f);
}

TEST_F(ActorMovementTest, ABlockedDashAnswersForceDashForPlayersOnly) {
    const struct {
        int32_t kind;
        bool force;
        bool answer;
    } cases[] = {{ACTOR_KIND_PLAYER, false, false}, {ACTOR_KIND_PLAYER, true, true}, {ACTOR_KIND_UNIT, true, false}};
    for (const auto& c : cases) {
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("force_dash", c.force);
        // At the stage's left edge facing out: nowhere to go.
        SOActor* dasher = Mover(5, 300, kPi);
        StateOf(dasher, c.kind);
        vec3_t start, target;
        EXPECT_EQ(dasher->FindDashTarget(&start, &target, 0), c.answer) << c.kind << " " << c.force;
        EXPECT_FLOAT_EQ(target.x, start.x);
        EXPECT_FLOAT_EQ(target.y, start.y);
    }
}

TEST_F(ActorMovementTest, AnimationSwitchesKeepTheTrackAndReportMissingAnimations) {
    SOActor* actor = Mover(100, 100, 0);
    ActorType* type = actor->actor_type;
    auto define = [type](const char* id, const char* category, float length) {
        ActorAnimation* animation = new ActorAnimation();
        animation->id = id;
        animation->category = category;
        animation->length = length;
        type->animations.Add(animation);
        return animation;
    };
    ActorAnimation* walk = define("walk", "move", 1.0f);
    ActorAnimation* run = define("run", "move", 2.0f);
    ActorAnimationTrack track;
    track.owner = actor;
    track.animation = walk;
    track.position = 0.25f;
    SOActor::InsertAnimationTrack(&actor->animation_tracks, 0, std::move(track));
    test_support::ClearMessages();
    actor->SwitchAnimationOfCategory("move", "sprint");
    EXPECT_EQ(Popups(), std::vector<std::string>{"no animation sprint found for mover.xml"});
    EXPECT_EQ(actor->animation_tracks[0].animation, walk);
    actor->SwitchAnimationOfCategory("move", "run");
    EXPECT_EQ(actor->animation_tracks[0].animation, run);
    EXPECT_FLOAT_EQ(actor->animation_tracks[0].position, 0.25f);
    EXPECT_FLOAT_EQ(GetAnimationSpeedToFit(run, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(GetAnimationSpeedToFit(walk, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(GetAnimationSpeedToFit(nullptr, 0.5f), 1.0f);
    EXPECT_EQ(actor->FindBehaviorIndex(nullptr), -1);
}

TEST_F(ActorMovementTest, RouteCachePointsSpreadOverTheNodesAndRepeatWithTheSeed) {
    Register(new RoadmapWalk(&stage_, "walk16", 16, -1));
    GetActorMovementServices().ai_random_generator = AnswerTestGenerator;
    SOActor* actor = Mover(300, 300, 0);
    // Without a route cache: the popup, no points from nodes.
    test_support::ClearMessages();
    Array<RoutePoint2> nodes;
    GetShuffledRouteCacheNodesFromActorAIState(actor, &nodes);
    EXPECT_EQ(nodes.Count(), 0);
    EXPECT_EQ(Popups(), std::vector<std::string>{"Trying to GetShuffledRouteCacheNodesFromActorAIState() from actor "
                                                 "without route cache: mover.xml"});
    GloomkinAIState* state = StateOf(actor, ACTOR_KIND_UNIT);
    state->route_cache = manager_->CreateRouteCache("walk16", vec3_t{300, 300, 0}, 70.0f);
    ASSERT_NE(state->route_cache, nullptr);
    for (int i = 0; i < 100 && !state->route_cache->complete; i++) state->route_cache->Advance();
    Array<RoutePoint2> reached;
    state->route_cache->GetReachedPositions(&reached);
    const int m = reached.Count();
    ASSERT_GT(m, 1);
    auto draw = [&](Array<vec3_t>* points) {
        TestGenerator().Seed(11);
        SeedGameplayRandom(3);
        GetRandomPointsNearRouteCacheNodes(actor, m + 3, points);
    };
    Array<vec3_t> first, second;
    draw(&first);
    draw(&second);
    ASSERT_EQ(first.Count(), m + 3);
    for (int i = 0; i < first.Count(); i++) {
        EXPECT_FLOAT_EQ(first[i].x, second[i].x);
        EXPECT_FLOAT_EQ(first[i].y, second[i].y);
    }
    for (int i = 0; i < m; i++) {
        float nearest = 1e9f;
        for (const RoutePoint2& node : reached) nearest = std::fmin(nearest, std::hypot(first[i].x - node.x, first[i].y - node.y));
        EXPECT_LE(nearest, 20.0f) << i;
    }
    for (int i = m; i < m + 3; i++) EXPECT_LE(std::hypot(first[i].x - 300, first[i].y - 300), 20.0f) << i;
    manager_->ReleaseRouteCache(state->route_cache);
    state->route_cache = nullptr;
}

}  // namespace
