// The stage's queries against an actor's collider: its shape from the collider bounds, and the
// precise ray, sphere and sweep tests through the stage's collision detection.
#include "framework/physics/physics_actor.h"

#include "framework/physics/bullet_collision_detection.h"
#include "framework/stage/stage.h"

namespace {

// An actor has a collision volume when its type's collider is of some kind and its bounds were
// built from it.
const ColliderModel* CollisionVolumeOf(const PhysicsActor* actor) {
    const ColliderModel* collider = actor->GetTypeCollider();
    return collider && actor->collider_bounds.collider && collider->type > ColliderModel::TYPE_NONE ? collider
                                                                                                     : nullptr;
}

BulletCollisionDetection* DetectionOf(const PhysicsActor* actor) {
    return actor->stage ? actor->stage->collision_detection : nullptr;
}

}  // namespace

bool PhysicsActor::GetColliderQueryShape(StageQueryActorShape* shape) const {
    const ColliderModel* collider = CollisionVolumeOf(this);
    if (!collider) return false;
    const ColliderBounds& b = collider_bounds;
    shape->sphere_centre = {b.centre[0], b.centre[1], b.centre[2]};
    shape->sphere_radius = b.bounding_radius;
    shape->circle_radius = b.radius_xy;
    shape->half_height = b.half_height;
    shape->collider_centre_height = transform.stage_position[2] - b.centre[2];
    shape->collider_kind = collider->type;
    return true;
}

bool PhysicsActor::HasPhysicsCollider() const {
    const btCollisionObject* object = collider.collision_object;
    return object && object->getCollisionShape();
}

int PhysicsActor::ColliderRayTest(const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal) {
    BulletCollisionDetection* detection = DetectionOf(this);
    if (!detection) return -1;
    BulletCollisionDetection::RayResult result;
    if (!detection->RayTestActor(from, to, this, &result)) return 0;
    if (point) *point = {result.point[0], result.point[1], result.point[2]};
    if (normal) *normal = {result.normal[0], result.normal[1], result.normal[2]};
    return 1;
}

int PhysicsActor::ColliderSphereTest(const vec3_t& centre, float radius) {
    BulletCollisionDetection* detection = DetectionOf(this);
    if (!detection) return -1;
    BulletCollisionDetection::CollisionResult result;
    return detection->SphereTestActor(centre, this, &result, radius) ? 1 : 0;
}

int PhysicsActor::ColliderSphereSweep(const vec3_t& from, const vec3_t& to, float radius) {
    BulletCollisionDetection* detection = DetectionOf(this);
    if (!detection) return -1;
    BulletCollisionDetection::SweepResult result;
    return detection->SweepSphereAgainstActor(from, to, this, &result, radius, 0.0f) ? 1 : 0;
}

int PhysicsActor::ColliderCircleTest(const vec3_t& point, float radius) const {
    const ColliderModel* collider = CollisionVolumeOf(this);
    if (!collider) return -1;
    // The circle in the collider's own frame: the point through the inverse world matrix, the
    // radius by the stage scale.
    const float* m = transform.GetInverseWorldMatrix();
    const float x = m[0] * point.x + m[1] * point.y + m[2] * point.z + m[3];
    const float y = m[4] * point.x + m[5] * point.y + m[6] * point.z + m[7];
    const float scale = transform.GetStageScale();
    return collider->CircleTouches2D(x, y, scale > 0.0f ? radius / scale : radius) ? 1 : 0;
}

bool PhysicsActor::ColliderMeshRayTest(const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal,
                                       int32_t* triangle) const {
    const ColliderModel* collider = GetTypeCollider();
    if (!collider || collider->type != ColliderModel::TYPE_MESH) return false;
    ColliderHit hit;
    if (!collider->IntersectSegmentWorld(&hit, nullptr, from, to, transform.world_matrix,
                                         transform.GetInverseWorldMatrix())) {
        return false;
    }
    *point = hit.point;
    *normal = hit.normal;
    *triangle = hit.triangle;
    return true;
}
