// The stage's spring system: springs pull stretched points together and push squeezed ones
// apart, points fall with the gravity by the average of their old and new velocities, and a
// point that would pass the ground plane bounces off it at half its speed.
#include <gtest/gtest.h>

#include "framework/stage/spring_system.h"

namespace {

TEST(SpringSystemTest, ASpringMovesItsPointsTowardItsRestLength) {
    const struct {
        const char* name;
        float rest_length;
        float first_velocity_x;  // after one step of 0.1 s, stiffness 10, points 100 apart
    } kCases[] = {
        {"stretched", 60.0f, 20.0f},   // half of 10 x 40 x 0.1 toward the other point
        {"squeezed", 140.0f, -20.0f},  // pushed apart
        {"at rest", 100.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SpringSystem system;
        system.gravity = {0.0f, 0.0f, 0.0f};
        const int a = system.AddPoint({-50.0f, 0.0f, -10.0f});
        const int b = system.AddPoint({50.0f, 0.0f, -10.0f});
        ASSERT_EQ(0, system.AddSpring(a, b, c.rest_length, 10.0f));
        system.Update(0.1f);
        EXPECT_FLOAT_EQ(c.first_velocity_x, system.points[a].velocity.x);
        EXPECT_FLOAT_EQ(-c.first_velocity_x, system.points[b].velocity.x);
        // Without gravity the velocity the spring gave is the old and the new one.
        EXPECT_FLOAT_EQ(-50.0f + c.first_velocity_x * 0.1f, system.points[a].position.x);
    }
}

TEST(SpringSystemTest, PointsFallWithTheGravityAndBounceOffTheGround) {
    SpringSystem system;
    system.gravity = {0.0f, 0.0f, 1000.0f};
    const int falling = system.AddPoint({0.0f, 0.0f, -100.0f});
    system.Update(0.1f);
    EXPECT_FLOAT_EQ(100.0f, system.points[falling].velocity.z);
    EXPECT_FLOAT_EQ(-95.0f, system.points[falling].position.z);  // 0.5 x g x t^2

    // Moving down fast and sideways: it lands on the plane, its fall turned up and halved, its
    // sideways speed halved.
    SpringSystem bounce;
    bounce.gravity = {0.0f, 0.0f, 0.0f};
    const int point = bounce.AddPoint({0.0f, 0.0f, -1.0f});
    bounce.points[point].velocity = {10.0f, -4.0f, 100.0f};
    bounce.Update(0.1f);
    EXPECT_FLOAT_EQ(0.0f, bounce.points[point].position.z);
    EXPECT_FLOAT_EQ(-50.0f, bounce.points[point].velocity.z);
    EXPECT_FLOAT_EQ(5.0f, bounce.points[point].velocity.x);
    EXPECT_FLOAT_EQ(-2.0f, bounce.points[point].velocity.y);
}

TEST(SpringSystemTest, InactivePartsAndBadSpringsDoNothing) {
    SpringSystem system;
    system.gravity = {0.0f, 0.0f, 10.0f};
    const int a = system.AddPoint({0.0f, 0.0f, -10.0f});
    const int b = system.AddPoint({10.0f, 0.0f, -10.0f});
    EXPECT_EQ(-1, system.AddSpring(a, 7, 5.0f, 1.0f));
    EXPECT_EQ(-1, system.AddSpring(a, a, 5.0f, 1.0f));
    const int spring = system.AddSpring(a, b, 1.0f, 100.0f);
    system.springs[spring].active = false;
    system.points[a].active = false;
    system.Update(0.1f);
    EXPECT_FLOAT_EQ(-10.0f, system.points[a].position.z);  // inactive: stays
    EXPECT_FLOAT_EQ(0.0f, system.points[b].velocity.x);    // no spring pulled it
    EXPECT_GT(system.points[b].velocity.z, 0.0f);          // but it falls
    // Two points in one place: no direction, no push, no NaN.
    SpringSystem same;
    same.gravity = {0.0f, 0.0f, 0.0f};
    same.AddSpring(same.AddPoint({0, 0, -5}), same.AddPoint({0, 0, -5}), 10.0f, 5.0f);
    same.Update(0.1f);
    EXPECT_FLOAT_EQ(0.0f, same.points[0].velocity.x);
    EXPECT_FLOAT_EQ(-5.0f, same.points[1].position.z);
}

}  // namespace
