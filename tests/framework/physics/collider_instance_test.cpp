// Collider instances: the type's shape shared at scale 1, a scaled clone otherwise, the actor's
// own mesh, and the collision object following the actor's position, angles and parent.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/physics/collider_actor.h"
#include "framework/physics/collider_instance.h"
#include "framework/physics/collider_model.h"
#include "tests/framework/physics/collider_test_support.h"

namespace {

using collider_test::ColliderTest;

const float kQuarter = 1.57079632679f;

void ExpectVector(const btVector3& expected, const btVector3& actual) {
    EXPECT_NEAR(expected.x(), actual.x(), 1e-3f);
    EXPECT_NEAR(expected.y(), actual.y(), 1e-3f);
    EXPECT_NEAR(expected.z(), actual.z(), 1e-3f);
}

class ColliderInstanceTest : public ColliderTest {
protected:
    void SetUp() override {
        ColliderTest::SetUp();
        const float centre[3] = {0, 0, -10}, size[3] = {40, 20, 20};
        box_.SetBox(centre, size);
        instance_.collider = &box_;
        instance_.Reset();
    }

    ColliderModel box_;
    ColliderInstance instance_;
};

TEST_F(ColliderInstanceTest, ScaleOneSharesTheTypesShapeOtherScalesGetAClone) {
    ColliderActor actor;
    instance_.Update(actor);
    EXPECT_EQ(box_.shape, instance_.collision_object->getCollisionShape());
    EXPECT_EQ(nullptr, instance_.scaled_shape);

    actor.scale = 2;
    instance_.Update(actor);
    ASSERT_NE(nullptr, instance_.scaled_shape);
    EXPECT_NE(box_.shape, instance_.scaled_shape);
    EXPECT_EQ(instance_.scaled_shape, instance_.collision_object->getCollisionShape());
    EXPECT_EQ(BOX_SHAPE_PROXYTYPE, instance_.scaled_shape->getShapeType());
    ExpectVector(btVector3(2, 2, 2), instance_.scaled_shape->getLocalScaling());
    btTransform identity;
    identity.setIdentity();
    btVector3 minimum, maximum;
    instance_.scaled_shape->getAabb(identity, minimum, maximum);
    EXPECT_NEAR(40.0f, maximum.x(), 0.1f);  // half of 40, twice; Bullet adds its margin
    ExpectVector(btVector3(1, 1, 1), box_.shape->getLocalScaling());

    // The clone stays and follows later scales.
    btCollisionShape* clone = instance_.scaled_shape;
    actor.scale = 3;
    instance_.Update(actor);
    EXPECT_EQ(clone, instance_.scaled_shape);
    ExpectVector(btVector3(3, 3, 3), clone->getLocalScaling());
}

TEST_F(ColliderInstanceTest, CloneKeepsEachShapeKind) {
    Model cube("cube");
    collider_test::BuildCube100(&cube);
    ColliderModel sphere, cylinder, capsule, hull, mesh;
    sphere.type = ColliderModel::TYPE_SPHERE;
    capsule.type = ColliderModel::TYPE_CAPSULE;
    hull.type = ColliderModel::TYPE_CONVEX_HULL;
    hull.model = &cube;
    mesh.type = ColliderModel::TYPE_MESH;
    mesh.model = &cube;
    const float centre[3] = {0, 0, 0};
    cylinder.SetCylinder(centre, 20, 40);
    struct Case {
        ColliderModel* collider;
        int shape_type;
        float half_x;  // of the unscaled shape's box
    } cases[] = {{&sphere, SPHERE_SHAPE_PROXYTYPE, 60},
                 {&cylinder, CYLINDER_SHAPE_PROXYTYPE, 20},
                 {&capsule, CAPSULE_SHAPE_PROXYTYPE, 60},
                 {&hull, CONVEX_HULL_SHAPE_PROXYTYPE, 50},
                 {&mesh, TRIANGLE_MESH_SHAPE_PROXYTYPE, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape_type);
        c.collider->UpdateDerivedSizes();
        c.collider->CreateShape();
        ColliderInstance instance;
        instance.collider = c.collider;
        instance.Reset();
        ColliderActor actor;
        actor.scale = 0.5f;
        instance.Update(actor);
        ASSERT_NE(nullptr, instance.scaled_shape);
        EXPECT_EQ(c.shape_type, instance.scaled_shape->getShapeType());
        btTransform identity;
        identity.setIdentity();
        btVector3 minimum, maximum;
        instance.scaled_shape->getAabb(identity, minimum, maximum);
        EXPECT_NEAR(c.half_x / 2, maximum.x(), 0.5f);
    }
}

TEST_F(ColliderInstanceTest, ObjectFollowsPositionAnglesAndParent) {
    struct Case {
        const char* what;
        float position[3];
        float angles[3];
        float scale;
        bool parent;
        float world[16];
        btVector3 origin;
        btVector3 x_axis;  // where the collider's x axis points
    } cases[] = {
        {"unturned", {10, 20, 30}, {0, 0, 0}, 1, false, {}, {10, 20, 20}, {1, 0, 0}},
        {"scaled: the offset scales too", {10, 20, 30}, {0, 0, 0}, 2, false, {}, {10, 20, 10}, {1, 0, 0}},
        {"a quarter turn about z", {0, 0, 0}, {0, 0, kQuarter}, 1, false, {}, {0, 0, -10}, {0, 1, 0}},
        {"a quarter turn about x: the offset turns", {0, 0, 0}, {kQuarter, 0, 0}, 1, false, {}, {0, -10, 0}, {1, 0, 0}},
        {"a parent's world matrix (turn about z, scale 3)",
         {5, 6, 7},
         {0, 0, 0},
         3,
         true,
         {0, -3, 0, 5, 3, 0, 0, 6, 0, 0, 3, 7, 0, 0, 0, 1},
         {5, 6, -23},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColliderActor actor;
        for (int k = 0; k < 3; k++) {
            actor.stage_position[k] = c.position[k];
            actor.angles[k] = c.angles[k];
        }
        actor.scale = c.scale;
        actor.has_parent = c.parent;
        if (c.parent) {
            for (int k = 0; k < 16; k++) actor.world_matrix[k] = c.world[k];
        }
        const int revision = instance_.collision_object->getUpdateRevisionInternal();
        instance_.Update(actor);
        const btTransform& t = instance_.collision_object->getWorldTransform();
        ExpectVector(c.origin, t.getOrigin());
        ExpectVector(c.x_axis, t.getBasis().getColumn(0));
        EXPECT_NEAR(1.0f, t.getBasis().determinant(), 1e-4f);
        EXPECT_GT(instance_.collision_object->getUpdateRevisionInternal(), revision);
    }
}

// A turn about z alone gives, bit for bit, the rotation of the three turns multiplied out
// (Rz x Ry(-y) x Rx(-x) with the cosines and sines of every angle), zeros of either sign
// included; a NaN entry only has to be a NaN.
TEST(ColliderActorRotationTest, TurnsAboutZAloneMatchTheFullProduct) {
    const float kNaN = std::nanf(""), kInfinity = INFINITY;
    const float cases[][3] = {
        {0, 0, 0},          {-0.0f, -0.0f, -0.0f}, {0, -0.0f, 1e-30f},  {-0.0f, 0, kQuarter},
        {0, 0, -2 * kQuarter}, {0, 0, 6 * kQuarter}, {0, 0, -123.456f}, {0, 0, 1e20f},
        {0, 0, kNaN},       {0, 0, kInfinity},     {0, 0, -kInfinity},  {0.3f, 0, 0.25f},
        {0, -0.7f, 0.25f},  {kNaN, 0, 1},          {0, kInfinity, 1},   {1e-30f, 0, 2},
    };
    for (const auto& a : cases) {
        float got[9];
        ColliderActorRotation(a, got);
        const float cx = std::cos(-a[0]), sx = std::sin(-a[0]);
        const float cy = std::cos(-a[1]), sy = std::sin(-a[1]);
        const float cz = std::cos(a[2]), sz = std::sin(a[2]);
        const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
        const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
        const float rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
        float zy[9], want[9];
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                zy[3 * i + j] = 0;
                for (int k = 0; k < 3; k++) zy[3 * i + j] += rz[3 * i + k] * ry[3 * k + j];
            }
        }
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                want[3 * i + j] = 0;
                for (int k = 0; k < 3; k++) want[3 * i + j] += zy[3 * i + k] * rx[3 * k + j];
            }
        }
        for (int i = 0; i < 9; i++) {
            if (std::isnan(got[i]) && std::isnan(want[i])) continue;
            uint32_t got_bits, want_bits;
            memcpy(&got_bits, &got[i], sizeof got_bits);
            memcpy(&want_bits, &want[i], sizeof want_bits);
            EXPECT_EQ(want_bits, got_bits) << "angles " << a[0] << " " << a[1] << " " << a[2] << ", entry " << i;
        }
    }
}

TEST_F(ColliderInstanceTest, NoneColliderAndFreeLeaveNothing) {
    ColliderModel none;
    none.type = ColliderModel::TYPE_NONE;
    ColliderInstance instance;
    instance.collider = &none;
    instance.Reset();
    ColliderActor actor;
    actor.scale = 2;
    instance.Update(actor);
    EXPECT_EQ(nullptr, instance.scaled_shape);
    EXPECT_EQ(nullptr, instance.collision_object->getCollisionShape());
    instance.Free();
    EXPECT_EQ(nullptr, instance.collision_object);
}

TEST_F(ColliderInstanceTest, MeshModelGivesTheActorItsOwnShape) {
    Model cube("cube");
    collider_test::BuildCube100(&cube);
    ColliderModel mesh;
    const float centre[3] = {0, 0, 0}, size[3] = {10, 10, 10};
    mesh.SetMesh(centre, size);
    ASSERT_EQ(nullptr, mesh.shape);
    ColliderInstance instance;
    instance.collider = &mesh;
    instance.Reset();
    instance.SetMeshModel(&cube);
    ASSERT_NE(nullptr, instance.scaled_shape);
    EXPECT_EQ(&cube, instance.mesh_model);
    EXPECT_EQ(TRIANGLE_MESH_SHAPE_PROXYTYPE, instance.scaled_shape->getShapeType());
    EXPECT_EQ(instance.scaled_shape, instance.collision_object->getCollisionShape());
    ColliderActor actor;
    actor.scale = 1.5f;
    instance.Update(actor);
    ExpectVector(btVector3(1.5f, 1.5f, 1.5f), instance.scaled_shape->getLocalScaling());

    // Only MESH colliders take a model.
    instance_.SetMeshModel(&cube);
    EXPECT_EQ(nullptr, instance_.scaled_shape);
}

}  // namespace
