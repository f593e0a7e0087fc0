#include "framework/physics/bullet_collision_detection.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "tests/framework/physics/physics_stage_fixture.h"
#include "tests/support/setting_overrides.h"

namespace physics_test {

using BulletCollisionTest = PhysicsStageTest;

TEST_F(BulletCollisionTest, TouchingIsNoContactAndTheDeepestContactIsKept) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* a = At(box, kMover, 300, 300);
    SOActor* b = At(box, kMover, 320, 300);
    BulletCollisionDetection::CollisionResult result;
    EXPECT_FALSE(Collision()->CollideActors(a, b, &result));
    Place(b, 315, 300, 0);
    ASSERT_TRUE(Collision()->CollideActors(a, b, &result));
    EXPECT_NEAR(result.depth, -5.0f, 0.05f);
    EXPECT_NEAR(std::fabs(result.normal[0]), 1.0f, 0.01f);
    // The shape placed elsewhere: no contact there.
    EXPECT_FALSE(Collision()->CollideActorAtPosition(a, vec3_t{200, 300, 0}, b, &result));
    EXPECT_TRUE(Collision()->CollideActorAtPosition(a, vec3_t{310, 300, 0}, b, &result));
}

TEST_F(BulletCollisionTest, RaysShorterThanAHundredthMissAndLongerOnesHit) {
    SOActor* a = At(BoxType("box.xml", 20), kMover, 300, 300);
    BulletCollisionDetection::RayResult ray;
    EXPECT_FALSE(Collision()->RayTestActor(vec3_t{300, 300, -10}, vec3_t{300, 300, -10.005f}, a, &ray));
    ASSERT_TRUE(Collision()->RayTestActor(vec3_t{250, 300, -10}, vec3_t{350, 300, -10}, a, &ray));
    EXPECT_NEAR(ray.point[0], 290.0f, 0.05f);
    EXPECT_NEAR(ray.normal[0], -1.0f, 0.01f);
}

TEST_F(BulletCollisionTest, AMeshActorIsHitButNeverSwept) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* mover = At(box, kMover, 300, 300, -100);
    SOActor* floor = At(box, kWall, 300, 300);
    // A floor of two triangles at z 0 replaces the floor actor's box.
    btTriangleMesh mesh;
    mesh.addTriangle(btVector3(-100, -100, 0), btVector3(100, -100, 0), btVector3(100, 100, 0));
    mesh.addTriangle(btVector3(-100, -100, 0), btVector3(100, 100, 0), btVector3(-100, 100, 0));
    btBvhTriangleMeshShape shape(&mesh, true);
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(300, 300, 0));
    floor->collider.collision_object->setCollisionShape(&shape);
    floor->collider.collision_object->setWorldTransform(t);

    BulletCollisionDetection::SweepResult sweep;
    EXPECT_TRUE(Collision()->SweepActorAgainstActor(mover, vec3_t{300, 300, -100}, vec3_t{300, 300, 50}, floor, &sweep, 0));
    EXPECT_NEAR(sweep.point[2], -100 + 0.6667f * 150, 1.0f);
    EXPECT_FALSE(Collision()->SweepActorAgainstActor(floor, vec3_t{300, 300, -100}, vec3_t{300, 300, 50}, mover, &sweep, 0));
    BulletCollisionDetection::RayResult ray;
    EXPECT_TRUE(Collision()->RayTestActor(vec3_t{300, 300, -50}, vec3_t{300, 300, 50}, floor, &ray));
    floor->collider.collision_object->setCollisionShape(nullptr);
}

TEST_F(BulletCollisionTest, AZeroLengthSweepThatMissesTriesTheOppositeOffset) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* a = At(box, kMover, 300, 300);
    SOActor* b = At(box, kMover, 500, 300);
    BulletCollisionDetection::SweepResult sweep;
    const vec3_t from = {300, 300, 0};
    EXPECT_FALSE(Collision()->SweepActorAgainstActor(a, from, from, b, &sweep, 0));
    EXPECT_FLOAT_EQ(sweep.sweep_to[0], 300 - 0.01f);
    EXPECT_FLOAT_EQ(sweep.sweep_to[1], 300 - 0.02f);
    EXPECT_FLOAT_EQ(sweep.sweep_to[2], -0.03f);
    // A long sweep into the other box hits at its face.
    ASSERT_TRUE(Collision()->SweepActorAgainstActor(a, from, vec3_t{600, 300, 0}, b, &sweep, 0));
    EXPECT_NEAR(sweep.hit_fraction * 300, 180.0f, 0.5f);
}

TEST_F(BulletCollisionTest, ProbeShapesTestTheActor) {
    SOActor* a = At(BoxType("box.xml", 20), kMover, 300, 300);
    BulletCollisionDetection::CollisionResult result;
    EXPECT_TRUE(Collision()->SphereTestActor(vec3_t{315, 300, -10}, a, &result, 6));
    EXPECT_FALSE(Collision()->SphereTestActor(vec3_t{320, 300, -10}, a, &result, 6));
    EXPECT_TRUE(Collision()->CapsuleTestActor(vec3_t{250, 300, -10}, vec3_t{350, 300, -10}, a, &result, 2));
    EXPECT_FALSE(Collision()->CapsuleTestActor(vec3_t{250, 330, -10}, vec3_t{350, 330, -10}, a, &result, 2));
    EXPECT_TRUE(Collision()->BoxTestActor(vec3_t{10, 10, 10}, vec3_t{312, 300, -10}, a, &result, 0.7f));
}

TEST_F(BulletCollisionTest, LivingActorQueriesKeepListedLiveKinds) {
    g_actor_kind_function = [](const SOActor*) { return 2; };
    ActorType* box = BoxType("box.xml", 80);
    // The cone looks along +x from (300, 300) with a half angle of 30 degrees.
    SOActor* crossed = At(box, kMover, 350, 386.6f);  // 60 degrees off, crossed by the upper edge ray
    SOActor* outside = At(box, kMover, 250, 386.6f);  // 120 degrees off
    SOActor* inside = At(box, kMover, 400, 300);
    const vec3_t apex = {300, 300, -10};
    const float radius = 200, cosine = std::cos(0.5235988f);
    const uint32_t mask = ACTOR_FLAG_SOLID;
    Array<int32_t> kinds;
    kinds.Add(2);
    // With the debug helpers drawn, the cone shows for one frame as two lines along its rim.
    test_support::SettingOverrides settings;
    settings.SetBoolean(SETTING_draw_debug_helpers, true);
    stage_.debug_helpers.Clear();
    ActorResultArray* cone = QueryLivingActorsInCone(&stage_, apex, vec3_t{1, 0, 0}, &radius, &cosine, kinds, &mask);
    ASSERT_NE(cone, nullptr);
    std::set<SOActor*> found(cone->items, cone->items + cone->count);
    EXPECT_EQ(found, (std::set<SOActor*>{crossed, inside}));
    Queries()->ReleaseActorResultArray(cone);
    ASSERT_EQ(stage_.debug_helpers.Count(), 2);
    const auto* rim = dynamic_cast<const DebugHelperLine*>(stage_.debug_helpers.Get(0));
    ASSERT_NE(rim, nullptr);
    EXPECT_EQ(rim->from[0], apex.x);
    EXPECT_NEAR(rim->to[0], apex.x + radius * cosine, 1e-3);
    EXPECT_FLOAT_EQ(rim->lifetime, 0.0f);
    settings.Reset();
    stage_.debug_helpers.Clear();

    ActorResultArray* sphere = QueryLivingActorsInSphere(&stage_, apex, &radius, Array<int32_t>(), &mask);
    EXPECT_EQ(sphere->count, 0);
    Queries()->ReleaseActorResultArray(sphere);

    inside->attributes.hit_points = 0;
    sphere = QueryLivingActorsInSphere(&stage_, apex, &radius, kinds, &mask);
    std::set<SOActor*> live(sphere->items, sphere->items + sphere->count);
    EXPECT_EQ(live, (std::set<SOActor*>{crossed, outside}));
    Queries()->ReleaseActorResultArray(sphere);
}

// Contact tests from two threads share the dispatcher's pools under the lock "Bullet".
TEST_F(BulletCollisionTest, BulletContactThreadsShareTheDispatcher) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* a = At(box, kMover, 300, 300);
    SOActor* b = At(box, kMover, 315, 300);
    SOActor* c = At(box, kMover, 400, 300);
    BulletCollisionDetection* collision = Collision();
    int hits[2] = {0, 0};
    auto run = [&](int index) {
        for (int i = 0; i < 200; i++) {
            BulletCollisionDetection::CollisionResult result;
            if (collision->CollideActors(a, index ? b : c, &result)) hits[index]++;
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(hits[0], 0);
    EXPECT_EQ(hits[1], 200);
}

}  // namespace physics_test
