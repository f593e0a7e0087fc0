// The physics library's collision world answers ray tests against spheres and
// boxes with the expected hit points and normals.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A collision world with one static shape at a position.
class CollisionWorld {
public:
    CollisionWorld(btCollisionShape* shape, const btVector3& position)
        : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &configuration_),
          shape_(shape) {
        object_.setCollisionShape(shape_.get());
        object_.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        world_.addCollisionObject(&object_);
        world_.updateAabbs();
    }
    ~CollisionWorld() { world_.removeCollisionObject(&object_); }

    bool Ray(const btVector3& from, const btVector3& to, btVector3* point, btVector3* normal) {
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        world_.rayTest(from, to, result);
        if (!result.hasHit()) return false;
        EXPECT_EQ(&object_, result.m_collisionObject);
        *point = result.m_hitPointWorld;
        *normal = result.m_hitNormalWorld;
        return true;
    }

private:
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
    std::unique_ptr<btCollisionShape> shape_;
    btCollisionObject object_;
};

void ExpectNear(const btVector3& expected, const btVector3& actual, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(expected.x(), actual.x(), 1e-4);
    EXPECT_NEAR(expected.y(), actual.y(), 1e-4);
    EXPECT_NEAR(expected.z(), actual.z(), 1e-4);
}

TEST(BulletTest, RayHitsShapeAtItsSurface) {
    enum Kind { SPHERE, BOX };
    struct Case {
        const char* name;
        Kind kind;
        btVector3 position, from, to;
        bool hit;
        btVector3 point, normal;
    } cases[] = {
        {"sphere ahead on z", SPHERE, {0, 0, 5}, {0, 0, 0}, {0, 0, 10}, true, {0, 0, 4}, {0, 0, -1}},
        {"sphere from behind", SPHERE, {0, 0, 5}, {0, 0, 10}, {0, 0, 0}, true, {0, 0, 6}, {0, 0, 1}},
        {"sphere off axis", SPHERE, {3, 2, 0}, {3, -10, 0}, {3, 10, 0}, true, {3, 1, 0}, {0, -1, 0}},
        {"sphere missed", SPHERE, {0, 0, 5}, {2, 0, 0}, {2, 0, 10}, false, {}, {}},
        {"sphere out of reach", SPHERE, {0, 0, 5}, {0, 0, 0}, {0, 0, 3}, false, {}, {}},
        {"box ahead on x", BOX, {3, 0, 0}, {0, 0, 0}, {10, 0, 0}, true, {2, 0, 0}, {-1, 0, 0}},
        {"box from above", BOX, {0, 0, 0}, {0.5f, 10, -0.5f}, {0.5f, -10, -0.5f}, true,
         {0.5f, 1, -0.5f}, {0, 1, 0}},
        {"box missed", BOX, {3, 0, 0}, {0, 2, 0}, {10, 2, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        btCollisionShape* shape = c.kind == SPHERE ? (btCollisionShape*)new btSphereShape(1)
                                                   : (btCollisionShape*)new btBoxShape({1, 1, 1});
        CollisionWorld world(shape, c.position);
        btVector3 point, normal;
        ASSERT_EQ(c.hit, world.Ray(c.from, c.to, &point, &normal));
        if (!c.hit) continue;
        ExpectNear(c.point, point, "point");
        ExpectNear(c.normal, normal, "normal");
    }
}

}  // namespace
