#include "framework/physics/physics_implementation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "framework/services/cobaltfern_delegate.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace physics_test {

using PhysicsBulletTest = PhysicsStageTest;

void SetVelocity(SOActor* actor, float x, float y, float z) {
    actor->linear_velocity[0] = x;
    actor->linear_velocity[1] = y;
    actor->linear_velocity[2] = z;
}

TEST_F(PhysicsBulletTest, AFallingActorLandsWithTheRestitutionRuleAndStopsUnderTheThreshold) {
    Ground(0);
    struct Case {
        float z, vz, expected_vz;
    };
    // 10 units down onto the ground: half the speed back up; a slow touch-down stops.
    for (const Case& c : {Case{-5, 600, -300}, Case{-0.01f, 1.2f, 0}}) {
        SCOPED_TRACE(c.vz);
        SOActor* actor = At(BoxType("box.xml", 20), kMover, 300, 300, c.z);
        actor->attributes.friction = 0;
        actor->attributes.restitution_coefficient = 0.5f;
        SetVelocity(actor, 0, 0, c.vz);
        Step({actor});
        EXPECT_FLOAT_EQ(Z(actor), 0.0f);
        EXPECT_FLOAT_EQ(actor->linear_velocity[2], c.expected_vz);
        EXPECT_TRUE(actor->on_ground);
        stage_.DeleteStageObject(actor);
    }
}

TEST_F(PhysicsBulletTest, GroundRisingFasterThanTheSlopeLimitUndoesTheMove) {
    Ground(0);
    // From cell 5 on the ground stands 100 units higher: a step of 40 rises 2.5 per unit.
    for (int y = 0; y < stage_.height; y++) {
        for (int x = 5; x < stage_.width; x++) stage_.GetCell(x, y)->SetHeight(-100);
    }
    SOActor* actor = At(BoxType("box.xml", 20), kMover, 268, 300, 0);
    actor->on_ground = true;
    ASSERT_FLOAT_EQ(stage_.GetGroundZAtPosition(vec3_t{308, 300, 0}, 0), -100.0f);
    SetVelocity(actor, 2400, 0, 0);
    Step({actor});
    EXPECT_FLOAT_EQ(X(actor), 268.0f);
    EXPECT_NEAR(actor->linear_velocity[0], 2400.0f - 500.0f / 60.0f, 0.001f);
}

TEST_F(PhysicsBulletTest, SolidMoversPushApartByMassShareAndNeverBlock) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* a = At(box, kMover, 300, 300);
    SOActor* b = At(box, kMover, 315, 300);
    a->attributes.mass = 100;
    b->attributes.mass = 300;
    SetVelocity(a, 60, 0, 0);
    Step({a});
    EXPECT_FLOAT_EQ(X(a), 301.0f);  // moved into b: movers do not block
    EXPECT_FLOAT_EQ(a->linear_velocity[0], 60.0f - 50.0f * 0.75f);
    EXPECT_FLOAT_EQ(b->linear_velocity[0], 50.0f * 0.25f);
}

TEST_F(PhysicsBulletTest, AStaticPartnerTakesNothingAndMasslessMoversShareEvenly) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* mover = At(box, kMover, 300, 300);
    SOActor* wall = At(box, kWall, 315, 300);
    EXPECT_TRUE(Physics()->PushActorsApart(wall, mover));
    EXPECT_FLOAT_EQ(mover->linear_velocity[0], -25.0f);
    EXPECT_FLOAT_EQ(wall->linear_velocity[0], 0.0f);

    // Two movers without mass: an even share, not 0 / 0.
    SOActor* c = At(box, kMover, 500, 300);
    SOActor* d = At(box, kMover, 510, 300);
    c->attributes.mass = d->attributes.mass = 0;
    EXPECT_FLOAT_EQ(SeparationShare(c, d), 0.5f);
    EXPECT_TRUE(Physics()->PushActorsApart(c, d));
    EXPECT_FLOAT_EQ(c->linear_velocity[0], -25.0f);
    EXPECT_FLOAT_EQ(d->linear_velocity[0], 25.0f);
}

TEST_F(PhysicsBulletTest, CoincidentMoversSeparate) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* a = At(box, kMover, 300, 300);
    SOActor* b = At(box, kMover, 300, 300);
    ASSERT_TRUE(Physics()->PushActorsApart(a, b));
    const float speed = std::hypot(a->linear_velocity[0], a->linear_velocity[1]);
    EXPECT_NEAR(speed, 25.0f, 0.001f);
    EXPECT_FLOAT_EQ(a->linear_velocity[0], -b->linear_velocity[0]);
    EXPECT_FLOAT_EQ(a->linear_velocity[1], -b->linear_velocity[1]);
}

TEST_F(PhysicsBulletTest, AProjectileStopsOffAStaticWallAndPushesAMovableTarget) {
    const float dt = 1.0f / 60.0f;
    SOActor* wall = At(BoxType("wall.xml", 20), kWall, 400, 300);
    SOActor* shot = At(BoxType("shot.xml", 4), kMover | ACTOR_FLAG_PROJECTILE, 380, 300);
    SetVelocity(shot, 600, 0, 0);
    Step({shot}, dt);
    // Front face against the wall at 390, 0.2 back along the normal, then the separation probe.
    EXPECT_NEAR(X(shot), 388.0f - 0.2f - 20.0f * dt, 0.01f);
    EXPECT_NEAR(shot->linear_velocity[0], 0.0f, 0.01f);
    stage_.DeleteStageObject(wall);

    SOActor* target = At(BoxType("wall.xml", 20), kMover, 400, 300);
    target->attributes.mass = 100;
    shot->attributes.mass = 100;
    Place(shot, 380, 300, 0);
    SetVelocity(shot, 600, 60, 0);
    Step({shot}, dt);
    // The normal part of the shot's velocity is gone first; half of the rest goes to the target.
    EXPECT_NEAR(target->linear_velocity[0], 0.0f, 0.01f);
    EXPECT_NEAR(target->linear_velocity[1], 30.0f, 0.01f);
}

TEST_F(PhysicsBulletTest, ASphereActorBouncesInTheAir) {
    At(BoxType("wall.xml", 20), kWall, 400, 300);
    SOActor* ball = At(SphereType("ball.xml", 5), kMover, 380, 300);
    ball->attributes.restitution_coefficient = 0.5f;
    const int64_t bounces = g_physics_statistics.sphere_bounces;
    SetVelocity(ball, 600, 0, 0);
    Step({ball});
    EXPECT_NEAR(ball->linear_velocity[0], -300.0f, 0.5f);
    EXPECT_LT(X(ball), 385.0f);
    EXPECT_EQ(g_physics_statistics.sphere_bounces, bounces + 1);
}

TEST_F(PhysicsBulletTest, AnActorStandsOnStairsAndOnContactsWithinAbout49DegreesOfUp) {
    struct Case {
        float dx;
        bool stairs;
        bool stands;
    };
    // The stander is a sphere of radius 2 above a platform sphere of radius 50: the contact
    // normal leans asin(dx / 52) from up.
    for (const Case& c : {Case{26, false, true}, Case{45, false, false}, Case{45, true, true}}) {
        SCOPED_TRACE(c.dx);
        SOActor* platform = At(SphereType("platform.xml", 50), kWall, 300, 300, 0);
        if (c.stairs) platform->tags.AddTag("STAIRS");
        const float centre_z = -50.0f - std::sqrt(52.0f * 52.0f - c.dx * c.dx);
        SOActor* stander = At(SphereType("stander.xml", 2), kMover | ACTOR_FLAG_CAN_STAND_ON_ACTORS, 300 + c.dx, 300,
                              centre_z + 2 - 3);
        Physics()->PlaceActorOnGround(stander);
        EXPECT_EQ(stander->on_ground, c.stands);
        EXPECT_EQ(stander->standing_on.Get() == platform, c.stands);
        stage_.DeleteStageObject(stander);
        stage_.DeleteStageObject(platform);
    }
}

TEST_F(PhysicsBulletTest, TinyDisplacementsSkipTheMove) {
    SOActor* actor = At(BoxType("box.xml", 20), kMover, 300, 300);
    const int64_t moves = g_physics_statistics.moves_requested;
    SetVelocity(actor, 0.5f, 0, 0);  // 0.0083 units in a step
    Step({actor});
    EXPECT_EQ(g_physics_statistics.moves_requested, moves);
    SetVelocity(actor, 1.0f, 0, 0);  // 0.0167 units
    Step({actor});
    EXPECT_EQ(g_physics_statistics.moves_requested, moves + 1);
}

TEST_F(PhysicsBulletTest, WithCollisionsOffActorsMoveWithoutSweeps) {
    At(BoxType("wall.xml", 20), kWall, 400, 300);
    SOActor* actor = At(BoxType("box.xml", 20), kMover, 375, 300);
    SetVelocity(actor, 600, 0, 0);
    Step({actor});
    EXPECT_LT(X(actor), 380.5f);  // blocked at the wall face
    collisions_.value = false;
    Place(actor, 375, 300, 0);
    SetVelocity(actor, 600, 0, 0);
    Step({actor});
    EXPECT_FLOAT_EQ(X(actor), 385.0f);
}

}  // namespace physics_test

namespace physics_test {

TEST_F(PhysicsBulletTest, AMoverLandsOnAnActorAndStandsOnIt) {
    SOActor* platform = At(BoxType("platform.xml", 40), kWall, 300, 300);  // top at z -40
    SOActor* mover = At(BoxType("box.xml", 10), kMover | ACTOR_FLAG_CAN_STAND_ON_ACTORS, 300, 300, -45);
    mover->attributes.friction = 0;
    SetVelocity(mover, 0, 0, 600);
    Step({mover});
    EXPECT_TRUE(mover->on_ground);
    EXPECT_EQ(mover->standing_on.Get(), platform);
    EXPECT_GT(Z(mover), -41.0f);
    EXPECT_LT(Z(mover), -39.9f);  // not sunk into the platform
    // Without CAN_STAND_ON_ACTORS the platform is only a wall that stops the fall.
    SOActor* other = At(BoxType("box.xml", 10), kMover, 300, 300, -45);
    SetVelocity(other, 0, 0, 600);
    Step({other});
    EXPECT_FALSE(other->on_ground);
    EXPECT_EQ(other->standing_on.Get(), nullptr);
    EXPECT_LT(Z(other), -39.9f);
}

}  // namespace physics_test

namespace physics_test {

TEST_F(PhysicsBulletTest, AMovedActorIsFoundAtItsNewPlace) {
    SOActor* actor = At(BoxType("box.xml", 20), kMover, 100, 300);
    SetVelocity(actor, 42000, 0, 0);  // 700 units in a step
    Step({actor});
    ASSERT_FLOAT_EQ(X(actor), 800.0f);
    ActorResultArray* found = Queries()->QueryActorsInRadius(vec3_t{800, 300, -10}, 5.0f, false);
    ASSERT_EQ(found->count, 1);
    EXPECT_EQ(found->items[0], actor);
    Queries()->ReleaseActorResultArray(found);
    BulletCollisionDetection::RayResult ray;
    EXPECT_TRUE(Collision()->RayTestActor(vec3_t{800, 250, -10}, vec3_t{800, 350, -10}, actor, &ray));
}

}  // namespace physics_test

namespace physics_test {

// A delegate whose pair filter refuses the pairs that contain the actor named "ghost" and
// remembers every pair it was asked about.
class PairFilterDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "PairFilter"; }
    bool CanCollide(SOActor* actor, SOActor* other) override {
        asked++;
        return strcmp(actor->id.c_str(), "ghost") != 0 && strcmp(other->id.c_str(), "ghost") != 0;
    }
    int asked = 0;
};

class PhysicsPairFilterTest : public PhysicsStageTest {
protected:
    void TearDown() override {
        CobaltfernFramework::Instance().DeleteDelegates();
        PhysicsStageTest::TearDown();
    }
    PairFilterDelegate* Install() {
        PairFilterDelegate* delegate = new PairFilterDelegate();
        CobaltfernFramework::Instance().AddDelegate(delegate);
        return delegate;
    }
};

TEST_F(PhysicsPairFilterTest, TheActiveDelegatesPairFilterDecidesWhetherAShotMeetsAWall) {
    const float dt = 1.0f / 60.0f;
    struct Case {
        bool delegate;
        const char* shot_id;
        bool stopped;
    } cases[] = {
        {false, "ghost", true},  // no delegate: every pair collides
        {true, "shot", true},
        {true, "ghost", false},  // refused: the shot flies through the wall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shot_id) + (c.delegate ? " with delegate" : " without delegate"));
        PairFilterDelegate* delegate = c.delegate ? Install() : nullptr;
        SOActor* wall = At(BoxType("wall.xml", 20), kWall, 400, 300);
        SOActor* shot = At(BoxType("shot.xml", 4), kMover | ACTOR_FLAG_PROJECTILE, 380, 300);
        shot->id = c.shot_id;
        SetVelocity(shot, 1200, 0, 0);
        Step({shot}, dt);
        if (c.stopped) {
            EXPECT_LT(X(shot), 390.0f);
        } else {
            EXPECT_NEAR(X(shot), 400.0f, 0.01f);
        }
        if (delegate) {
            EXPECT_GT(delegate->asked, 0);
        }
        stage_.DeleteStageObject(shot);
        stage_.DeleteStageObject(wall);
        CobaltfernFramework::Instance().DeleteDelegates();
    }
}

TEST_F(PhysicsPairFilterTest, ASegmentCastSkipsTheActorsTheDelegateKeepsApart) {
    Install();
    SOActor* wall = At(BoxType("wall.xml", 20), kWall, 400, 300);
    PhysicsImplementationBullet* physics = Physics();
    for (const char* id : {"shot", "ghost"}) {
        SCOPED_TRACE(id);
        SOActor* shot = At(BoxType("shot.xml", 4), kMover | ACTOR_FLAG_PROJECTILE, 300, 300);
        shot->id = id;
        ActorSegmentHit hit;
        SOActor* found = physics->CastActorAlongSegment(shot, vec3_t{300, 300, 0}, vec3_t{500, 300, 0}, nullptr, &hit);
        EXPECT_EQ(found, strcmp(id, "ghost") == 0 ? nullptr : wall);
        EXPECT_EQ(hit.hit, found != nullptr);
        stage_.DeleteStageObject(shot);
    }
}

}  // namespace physics_test
