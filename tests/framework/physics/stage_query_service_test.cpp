#include "framework/physics/spatial/stage_query_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/physics/spatial/spatial_database.h"
#include "framework/stage/objects/so_light.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace physics_test {

using StageQueryServiceTest = PhysicsStageTest;

TEST_F(StageQueryServiceTest, TheLastReleasedArrayComesBackFirst) {
    StageQueryService* q = Queries();
    ActorResultArray* a = q->GetActorResultArray();
    ActorResultArray* b = q->GetActorResultArray();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->capacity, 16384);
    q->ReleaseActorResultArray(a);
    EXPECT_EQ(q->GetActorResultArray(), a);
    StageObjectResultArray* none = q->QueryStageObjectsWithId(~0u, nullptr);
    EXPECT_EQ(none->objects.Count(), 0);
    q->ReleaseStageObjectResultArray(none);
    EXPECT_EQ(q->GetStageObjectResultArray(), none);
    q->ReleaseAllResultArrays();
    EXPECT_EQ(q->used_actor_arrays.Count(), 0);
    EXPECT_EQ(q->used_object_arrays.Count(), 0);
}

TEST_F(StageQueryServiceTest, ATouchingSphereStaysAndASharedBoxFaceDoesNot) {
    SOActor* ball = At(SphereType("ball.xml", 10), kMover, 300, 300);
    SOActor* box = At(BoxType("box.xml", 20), kMover, 500, 300);
    // The ball's centre is (300, 300, -10): a query sphere of radius 20 at 30 units touches it.
    ActorResultArray* near = Queries()->QueryActorsInRadius(vec3_t{330, 300, -10}, 20.0f, false);
    ASSERT_EQ(near->count, 1);
    EXPECT_EQ(near->items[0], ball);
    Queries()->ReleaseActorResultArray(near);
    ActorResultArray* far = Queries()->QueryActorsInRadius(vec3_t{330.5f, 300, -10}, 20.0f, false);
    EXPECT_EQ(far->count, 0);
    Queries()->ReleaseActorResultArray(far);
    // The box spans x 490..510: a query box of x 510..530 only shares its face.
    ActorResultArray* face = Queries()->QueryActorsInBox(vec3_t{520, 300, -10}, vec3_t{20, 20, 20}, 0);
    EXPECT_EQ(face->count, 0);
    Queries()->ReleaseActorResultArray(face);
    ActorResultArray* overlap = Queries()->QueryActorsInBox(vec3_t{519, 300, -10}, vec3_t{20, 20, 20}, 0);
    ASSERT_EQ(overlap->count, 1);
    EXPECT_EQ(overlap->items[0], box);
    Queries()->ReleaseActorResultArray(overlap);
}

TEST_F(StageQueryServiceTest, RayCastActorsReturnsTheNearestHitAndSkipsExcludedFlags) {
    ActorType* box = BoxType("box.xml", 20);
    SOActor* first = At(box, kMover | ACTOR_FLAG_PROJECTILE, 300, 300);
    SOActor* second = At(box, kMover, 360, 300);
    const vec3_t from = {250, 300, -10}, to = {450, 300, -10};
    ActorRayCastResult hit = Queries()->RayCastActors(from, to, ACTOR_FLAG_SOLID, 0);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.actor, first);
    EXPECT_NEAR(hit.point.x, 290, 0.05f);
    EXPECT_NEAR(hit.normal.x, -1, 0.01f);
    hit = Queries()->RayCastActors(from, to, ACTOR_FLAG_SOLID, ACTOR_FLAG_PROJECTILE);
    EXPECT_EQ(hit.actor, second);
    EXPECT_NEAR(hit.point.x, 350, 0.05f);
    hit = Queries()->RayCastActors(vec3_t{250, 400, -10}, vec3_t{450, 400, -10}, ACTOR_FLAG_SOLID, 0);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.actor, nullptr);
    EXPECT_EQ(hit.index, -1);
    EXPECT_EQ(Queries()->used_actor_arrays.Count(), 0);
}

// A sweep asking for flags takes the actors it reaches that hold every one of them, in the
// stage's order, and no other kind of object filed about them (sound sources as large). Actors
// enough stand far off for the sweep to go through the grids rather than the type lists.
TEST_F(StageQueryServiceTest, ASweepWithFlagsTakesTheActorsHoldingThemAll) {
    ActorType* box = BoxType("box.xml", 20);
    for (int i = 0; i < 13; i++) At(box, kMover, 40.0f + 70.0f * i, 560);
    SOActor* mover = At(box, kMover, 300, 300);
    SOActor* wall = At(box, kWall, 340, 300);
    SOActor* ghost = At(box, ACTOR_FLAG_ALIVE, 380, 300);
    SOActor* missile = At(box, kMover | ACTOR_FLAG_PROJECTILE, 420, 300);
    for (float x : {300.0f, 340.0f, 380.0f, 420.0f}) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_SOUND_SOURCE;
        info.position[0] = x;
        info.position[1] = 300;
        StageObject* sound = stage_.CreateStageObject(info);
        ASSERT_NE(sound, nullptr);
        stage_.FinishStageObjectCreation(sound, true);
        ASSERT_NE(sound->spatial_link, nullptr);
    }
    struct Row {
        uint32_t required;
        std::vector<SOActor*> expected;
    } rows[] = {
        {0, {mover, wall, ghost, missile}},
        {ACTOR_FLAG_ALIVE, {mover, wall, ghost, missile}},
        {kMover, {mover, wall, missile}},
        {kWall, {wall}},
        {kMover | ACTOR_FLAG_PROJECTILE, {missile}},
        {ACTOR_FLAG_PROJECTILE | ACTOR_FLAG_STATIC, {}},
    };
    const float reach[6] = {275, 295, -15, 445, 305, -5};
    ASSERT_FALSE(static_cast<SpatialDatabaseImplementation*>(stage_.spatial_database)
                     ->WalksTypeLists(&stage_, kSpatialLayerActor, reach));
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "required " << row.required);
        ActorResultArray* found =
            Queries()->QueryActorsAlongSegment(vec3_t{280, 300, -10}, vec3_t{440, 300, -10}, 5.0f, row.required);
        EXPECT_EQ(std::vector<SOActor*>(found->items, found->items + found->count), row.expected);
        Queries()->ReleaseActorResultArray(found);
    }
}

TEST_F(StageQueryServiceTest, LightsForAnActorAreOrderedAndCutOnlyAboveEight) {
    SOActor* actor = At(BoxType("box.xml", 20), kMover, 300, 300);
    auto light_at = [&](float x) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        info.position[0] = x;
        info.position[1] = 300;
        info.position[2] = -10;
        SOLight* light = static_cast<SOLight*>(stage_.CreateStageObject(info));
        light->SetRadius(200);
        stage_.FinishStageObjectCreation(light, true);
        return light;
    };
    struct Case {
        int lights;
        int limit;
        int expected;
    };
    for (const Case& c : {Case{9, 8, 8}, Case{6, 4, 6}}) {
        SCOPED_TRACE(c.lights);
        std::vector<SOLight*> made;
        // Farthest first, so the ordering has work to do.
        for (int i = 0; i < c.lights; i++) made.push_back(light_at(300 + 100 - 10 * i));
        max_lights_.value = c.limit;
        SOLight* out[512];
        const int count = Queries()->QueryLightsForActor(out, actor);
        EXPECT_EQ(count, c.expected);
        if (c.lights > 8) {
            for (int i = 0; i < count; i++) EXPECT_EQ(out[i], made[c.lights - 1 - i]);
        }
        for (SOLight* light : made) stage_.DeleteStageObject(light);
    }
}

}  // namespace physics_test
