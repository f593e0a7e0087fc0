#include "framework/physics/bullet_collision_detection.h"

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <mutex>

#include "engine/core/threading.h"
#include "framework/physics/bullet_visualizer.h"
#include "framework/physics/collider_actor.h"
#include "framework/physics/physics_actor.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/stage.h"

int (*g_actor_kind_function)(const SOActor* actor) = nullptr;

namespace {

// Serialises the contact tests: the dispatcher and its pools are shared.
NamedLockSite g_bullet_lock("Bullet");

btVector3 Bt(const vec3_t& v) { return btVector3(v.x, v.y, v.z); }

const btCollisionObject* ObjectOf(const PhysicsActor* actor) {
    if (!actor) return nullptr;
    const btCollisionObject* object = actor->collider.collision_object;
    return object && object->getCollisionShape() ? object : nullptr;
}

// The query volume as a one-frame debug shape of the stage, in cyan.
void AddDebugShape(Stage* stage, int32_t kind, const vec3_t& a, const vec3_t& b, float radius, float extra) {
    DebugShape shape;
    shape.kind = kind;
    shape.a[0] = a.x, shape.a[1] = a.y, shape.a[2] = a.z;
    shape.b[0] = b.x, shape.b[1] = b.y, shape.b[2] = b.z;
    shape.radius = radius;
    shape.extra = extra;
    DebugShapes::Add(shape, stage);
}

bool IsLive(const PhysicsActor* actor) { return actor->HasFlag(SO_FLAG_ACTIVE) && actor->attributes.hit_points > 0.0f; }

bool KindListed(const PhysicsActor* actor, const Array<int32_t>& kinds) {
    const int kind = g_actor_kind_function ? g_actor_kind_function(AsSOActor(actor)) : 0;
    for (int32_t k : kinds) {
        if (k == kind) return true;
    }
    return false;
}

bool PassesFilter(const PhysicsActor* actor, const Array<int32_t>& kinds, const uint32_t* mask) {
    const uint32_t m = mask ? *mask : 0;
    return IsLive(actor) && (actor->attributes.actor_flags & m) == m && KindListed(actor, kinds);
}

template <typename Test>
void KeepWhere(ActorResultArray* array, Test test) {
    for (int32_t i = 0; i < array->count; i++) {
        if (!test(AsPhysicsActor(array->items[i]))) {
            array->items[i] = array->items[array->count - 1];
            array->count--;
            i--;
        }
    }
}

StageQueryService* QueryServiceOf(Stage* stage) { return stage ? stage->query_service : nullptr; }

}  // namespace

btTransform ActorShapeTransformAt(const PhysicsActor* actor, const vec3_t& position) {
    float r[9];
    ColliderActorRotation(actor->transform.angles, r);
    const btMatrix3x3 basis(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
    const ColliderModel* c = actor->collider.collider;
    const float s = actor->transform.GetStageScale();
    btVector3 local(0, 0, 0);
    if (c) {
        local = btVector3((c->offset[0] + c->hull_centre[0]) * s, (c->offset[1] + c->hull_centre[1]) * s,
                          (c->offset[2] + c->hull_centre[2]) * s);
    }
    return btTransform(basis, Bt(position) + basis * local);
}

// ---- Result records. ----

void BulletCollisionDetection::CollisionResult::Reset() {
    m_body0Wrap = nullptr;
    m_body1Wrap = nullptr;
    has_hit = false;
    depth = 0.0f;
    normal[0] = normal[1] = normal[2] = 0.0f;
    point[0] = point[1] = point[2] = 0.0f;
}

void BulletCollisionDetection::CollisionResult::addContactPoint(const btVector3& normal_on_b, const btVector3& p,
                                                                btScalar contact_depth) {
    if (!(contact_depth < depth)) return;
    depth = contact_depth;
    has_hit = true;
    for (int i = 0; i < 3; i++) {
        normal[i] = normal_on_b[i];
        point[i] = p[i];
    }
}

BulletCollisionDetection::RayResult::RayResult() { Reset(); }

void BulletCollisionDetection::RayResult::Reset() {
    m_closestHitFraction = 1.0f;
    m_collisionObject = nullptr;
    m_collisionFilterGroup = 1;
    m_collisionFilterMask = -1;
    has_hit = false;
    for (int i = 0; i < 3; i++) normal[i] = point[i] = ray_from[i] = ray_to[i] = 0.0f;
}

btScalar BulletCollisionDetection::RayResult::addSingleResult(btCollisionWorld::LocalRayResult& result,
                                                               bool normal_in_world_space) {
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    btVector3 n = result.m_hitNormalLocal;
    if (!normal_in_world_space && m_collisionObject) n = m_collisionObject->getWorldTransform().getBasis() * n;
    const float t = result.m_hitFraction;
    for (int i = 0; i < 3; i++) {
        normal[i] = n[i];
        point[i] = ray_from[i] + t * (ray_to[i] - ray_from[i]);
    }
    has_hit = true;
    return result.m_hitFraction;
}

BulletCollisionDetection::SweepResult::SweepResult() { Reset(); }

void BulletCollisionDetection::SweepResult::Reset() {
    m_closestHitFraction = 1.0f;
    m_collisionFilterGroup = 1;
    m_collisionFilterMask = -1;
    has_hit = false;
    hit_fraction = 0.0f;
    for (int i = 0; i < 3; i++) normal[i] = point[i] = 0.0f;
}

btScalar BulletCollisionDetection::SweepResult::addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                                                 bool normal_in_world_space) {
    m_closestHitFraction = result.m_hitFraction;
    btVector3 n = result.m_hitNormalLocal;
    if (!normal_in_world_space && result.m_hitCollisionObject) {
        n = result.m_hitCollisionObject->getWorldTransform().getBasis() * n;
    }
    const float t = result.m_hitFraction;
    for (int i = 0; i < 3; i++) {
        normal[i] = n[i];
        point[i] = sweep_from[i] + t * (sweep_to[i] - sweep_from[i]);
    }
    hit_fraction = t;
    has_hit = true;
    return result.m_hitFraction;
}

// ---- Service. ----

BulletCollisionDetection::BulletCollisionDetection() { Initialize(); }
BulletCollisionDetection::~BulletCollisionDetection() {
    Shutdown();
    delete configuration;
}

void BulletCollisionDetection::Initialize() {
    Shutdown();
    visualizer = new BulletVisualizer(1.0f);
    dispatch_info.m_debugDraw = visualizer;
    if (!configuration) {
        btDefaultCollisionConstructionInfo info;
        configuration = new btDefaultCollisionConfiguration(info);
    }
    dispatcher = new btCollisionDispatcher(configuration);
}

void BulletCollisionDetection::Shutdown() {
    delete dispatcher;
    dispatcher = nullptr;
    delete visualizer;
    visualizer = nullptr;
    dispatch_info.m_debugDraw = nullptr;
}

void BulletCollisionDetection::Collide(const btCollisionObject* probe, const btCollisionShape* probe_shape,
                                       const btTransform& probe_transform, const btCollisionObject* target,
                                       CollisionResult* result) {
    if (!dispatcher) return;
    btCollisionObjectWrapper a(nullptr, probe_shape, probe, probe_transform, -1, -1);
    btCollisionObjectWrapper b(nullptr, target->getCollisionShape(), target, target->getWorldTransform(), -1, -1);
    ScopedNamedLock lock(g_bullet_lock);
    btCollisionAlgorithm* algorithm = dispatcher->findAlgorithm(&a, &b, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!algorithm) return;
    result->setBody0Wrap(&a);
    result->setBody1Wrap(&b);
    algorithm->processCollision(&a, &b, dispatch_info, result);
    algorithm->~btCollisionAlgorithm();
    dispatcher->freeCollisionAlgorithm(algorithm);
    result->setBody0Wrap(nullptr);
    result->setBody1Wrap(nullptr);
}

bool BulletCollisionDetection::CollideActors(PhysicsActor* a, PhysicsActor* b, CollisionResult* result) {
    result->Reset();
    const btCollisionObject* oa = ObjectOf(a);
    const btCollisionObject* ob = ObjectOf(b);
    if (!oa || !ob) return false;
    Collide(oa, oa->getCollisionShape(), oa->getWorldTransform(), ob, result);
    return result->has_hit;
}

bool BulletCollisionDetection::CollideActorAtPosition(PhysicsActor* a, const vec3_t& position, PhysicsActor* b,
                                                      CollisionResult* result) {
    result->Reset();
    const btCollisionObject* oa = ObjectOf(a);
    const btCollisionObject* ob = ObjectOf(b);
    if (!oa || !ob) return false;
    Collide(oa, oa->getCollisionShape(), ActorShapeTransformAt(a, position), ob, result);
    return result->has_hit;
}

bool BulletCollisionDetection::RayTestActor(const vec3_t& from, const vec3_t& to, PhysicsActor* actor,
                                            RayResult* result) {
    result->Reset();
    const btVector3 f = Bt(from), t = Bt(to);
    if ((t - f).length() < 0.01f) return false;
    const btCollisionObject* object = ObjectOf(actor);
    if (!object) return false;
    result->ray_from[0] = from.x, result->ray_from[1] = from.y, result->ray_from[2] = from.z;
    result->ray_to[0] = to.x, result->ray_to[1] = to.y, result->ray_to[2] = to.z;
    btTransform start, end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(f);
    end.setOrigin(t);
    btCollisionWorld::rayTestSingle(start, end, const_cast<btCollisionObject*>(object), object->getCollisionShape(),
                                    object->getWorldTransform(), *result);
    return result->has_hit;
}

namespace {

const vec3_t kShortSweepOffset = {0.01f, 0.02f, 0.03f};

bool RunSweep(const btConvexShape* shape, const btTransform& start, const btTransform& end,
              const btCollisionObject* target, BulletCollisionDetection::SweepResult* result,
              float allowed_penetration) {
    btCollisionWorld::objectQuerySingle(shape, start, end, const_cast<btCollisionObject*>(target),
                                        target->getCollisionShape(), target->getWorldTransform(), *result,
                                        allowed_penetration);
    return result->has_hit;
}

void StoreEnds(BulletCollisionDetection::SweepResult* result, const vec3_t& from, const vec3_t& to) {
    result->sweep_from[0] = from.x, result->sweep_from[1] = from.y, result->sweep_from[2] = from.z;
    result->sweep_to[0] = to.x, result->sweep_to[1] = to.y, result->sweep_to[2] = to.z;
}

float Distance(const vec3_t& a, const vec3_t& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The sweep with the short-segment rule: a segment under 0.01 becomes the offset, and when that
// misses the opposite offset is tried once.
template <typename MakeTransform>
bool SweepWithShortRule(const btConvexShape* shape, MakeTransform make, const vec3_t& from, vec3_t to,
                        const btCollisionObject* target, BulletCollisionDetection::SweepResult* result,
                        float allowed_penetration) {
    const bool short_segment = Distance(from, to) < 0.01f;
    if (short_segment) to = {from.x + kShortSweepOffset.x, from.y + kShortSweepOffset.y, from.z + kShortSweepOffset.z};
    StoreEnds(result, from, to);
    if (!target) return false;
    if (RunSweep(shape, make(from), make(to), target, result, allowed_penetration) || !short_segment) {
        return result->has_hit;
    }
    const vec3_t back = {from.x - kShortSweepOffset.x, from.y - kShortSweepOffset.y, from.z - kShortSweepOffset.z};
    StoreEnds(result, from, back);
    return RunSweep(shape, make(from), make(back), target, result, allowed_penetration);
}

}  // namespace

bool BulletCollisionDetection::SweepActorAgainstActor(PhysicsActor* actor, const vec3_t& from, const vec3_t& to,
                                                      PhysicsActor* other, SweepResult* result,
                                                      float allowed_penetration) {
    result->Reset();
    const btCollisionObject* own = ObjectOf(actor);
    if (!own || !ObjectOf(other)) return false;
    const btCollisionShape* shape = own->getCollisionShape();
    if (shape->getShapeType() >= CONCAVE_SHAPES_START_HERE) return false;
    auto make = [actor](const vec3_t& p) { return ActorShapeTransformAt(actor, p); };
    return SweepWithShortRule(static_cast<const btConvexShape*>(shape), make, from, to, ObjectOf(other), result,
                              allowed_penetration);
}

bool BulletCollisionDetection::SweepSphereAgainstActor(const vec3_t& from, const vec3_t& to, PhysicsActor* actor,
                                                       SweepResult* result, float radius, float allowed_penetration) {
    result->Reset();
    if (!ObjectOf(actor)) return false;
    btSphereShape sphere(radius);
    auto make = [](const vec3_t& p) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(Bt(p));
        return t;
    };
    return SweepWithShortRule(&sphere, make, from, to, ObjectOf(actor), result, allowed_penetration);
}

bool BulletCollisionDetection::SphereTestActor(const vec3_t& centre, PhysicsActor* actor, CollisionResult* result,
                                               float radius) {
    result->Reset();
    const btCollisionObject* target = ObjectOf(actor);
    if (!target) return false;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform t;
    t.setIdentity();
    t.setOrigin(Bt(centre));
    probe.setWorldTransform(t);
    Collide(&probe, &sphere, t, target, result);
    return result->has_hit;
}

bool BulletCollisionDetection::CapsuleTestActor(const vec3_t& p0, const vec3_t& p1, PhysicsActor* actor,
                                                CollisionResult* result, float radius) {
    if (Distance(p0, p1) < 0.01f) return SphereTestActor(p0, actor, result, radius);
    result->Reset();
    const btCollisionObject* target = ObjectOf(actor);
    if (!target) return false;
    const btVector3 a = Bt(p0), b = Bt(p1);
    const btVector3 d = b - a;
    btCapsuleShapeX capsule(radius, d.length());
    btTransform t;
    t.setIdentity();
    t.setOrigin((a + b) * 0.5f);
    if (std::fabs(d.y()) >= 0.000001f || std::fabs(d.z()) >= 0.000001f) {
        const btVector3 x(1, 0, 0);
        const btVector3 dir = d.normalized();
        btVector3 axis = x.cross(dir);
        const float s = axis.length();
        const float c = x.dot(dir);
        if (s > 0.000001f) t.setRotation(btQuaternion(axis / s, std::atan2(s, c)));
        else if (c < 0) t.setRotation(btQuaternion(btVector3(0, 0, 1), SIMD_PI));
    }
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    probe.setWorldTransform(t);
    Collide(&probe, &capsule, t, target, result);
    return result->has_hit;
}

bool BulletCollisionDetection::BoxTestActor(const vec3_t& size, const vec3_t& centre, PhysicsActor* actor,
                                            CollisionResult* result, float angle) {
    result->Reset();
    const btCollisionObject* target = ObjectOf(actor);
    if (!target) return false;
    btBoxShape box(btVector3(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f));
    btTransform t;
    t.setIdentity();
    t.setOrigin(Bt(centre));
    t.setRotation(btQuaternion(btVector3(0, 0, 1), angle));
    btCollisionObject probe;
    probe.setCollisionShape(&box);
    probe.setWorldTransform(t);
    Collide(&probe, &box, t, target, result);
    return result->has_hit;
}

// ---- Living-actor queries. ----

ActorResultArray* QueryLivingActorsInSphere(Stage* stage, const vec3_t& centre, const float* radius,
                                            const Array<int32_t>& kinds, const uint32_t* flag_mask) {
    return QueryLivingActorsInSphereWhere(stage, centre, radius, kinds, flag_mask, nullptr, true);
}

ActorResultArray* QueryLivingActorsInSphereWhere(Stage* stage, const vec3_t& centre, const float* radius,
                                                 const Array<int32_t>& kinds, const uint32_t* flag_mask,
                                                 const std::function<bool(const SOActor*)>& keep,
                                                 bool show_debug_shape) {
    StageQueryService* service = QueryServiceOf(stage);
    if (!service) return nullptr;
    if (show_debug_shape) AddDebugShape(stage, 1, centre, centre, *radius, 0.0f);
    ActorResultArray* array = service->QueryActorsInRadius(centre, *radius, true);
    BulletCollisionDetection* collision = stage->collision_detection;
    KeepWhere(array, [&](PhysicsActor* actor) {
        if (keep && !keep(AsSOActor(actor))) return false;
        if (!PassesFilter(actor, kinds, flag_mask) || !collision) return false;
        BulletCollisionDetection::CollisionResult hit;
        return collision->SphereTestActor(centre, actor, &hit, *radius);
    });
    return array;
}

ActorResultArray* QueryLivingActorsAroundActor(PhysicsActor* actor, const float* radius, const Array<int32_t>& kinds,
                                               const uint32_t* flag_mask) {
    if (!actor || !actor->stage) return nullptr;
    const float* p = actor->transform.stage_position;
    return QueryLivingActorsInSphere(actor->stage, vec3_t{p[0], p[1], p[2]}, radius, kinds, flag_mask);
}

namespace {

// Whether the segment passes, in x and y, within radius of the point.
bool SegmentTouchesCircle(const vec3_t& p, const vec3_t& q, const float* point, float radius) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length_squared = dx * dx + dy * dy;
    float t = 0.0f;
    if (length_squared > 0.0f) {
        t = ((point[0] - p.x) * dx + (point[1] - p.y) * dy) / length_squared;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    const float cx = p.x + dx * t - point[0], cy = p.y + dy * t - point[1];
    return cx * cx + cy * cy <= radius * radius;
}

}  // namespace

ActorResultArray* QueryLivingActorsAlongSegment(Stage* stage, const vec3_t& p0, const vec3_t& p1, const float* radius,
                                                const Array<int32_t>& kinds, const uint32_t* flag_mask) {
    StageQueryService* service = QueryServiceOf(stage);
    if (!service) return nullptr;
    AddDebugShape(stage, 4, p0, p1, *radius, 0.0f);
    const vec3_t mid = {(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, 0.0f};
    const float half = 0.5f * std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
    const float query_radius = *radius + half;
    ActorResultArray* array = service->QueryActorsInRadius(mid, query_radius, true);
    KeepWhere(array, [&](PhysicsActor* actor) {
        return PassesFilter(actor, kinds, flag_mask) &&
               SegmentTouchesCircle(p0, p1, actor->collider_bounds.centre, *radius + actor->collider_bounds.radius_xy);
    });
    return array;
}

ActorResultArray* QueryLivingActorsInBox(Stage* stage, const float* edge, const Array<int32_t>& kinds,
                                         const uint32_t* flag_mask, float x, float y, float z) {
    StageQueryService* service = QueryServiceOf(stage);
    if (!service) return nullptr;
    const vec3_t centre = {x, y, z};
    AddDebugShape(stage, 2, centre, centre, 0.0f, *edge);
    ActorResultArray* array = service->QueryActorsInBox(centre, vec3_t{*edge, *edge, *edge}, 1);
    const float c[3] = {x, y, z};
    const float h = *edge * 0.5f;
    KeepWhere(array, [&](PhysicsActor* actor) {
        if (!PassesFilter(actor, kinds, flag_mask)) return false;
        const float r = actor->collider_bounds.radius_xy;
        float e = r * r;
        for (int axis = 0; axis < 3; axis++) {
            const float v = actor->transform.stage_position[axis];
            if (v < c[axis] - h) e -= (c[axis] - h - v) * (c[axis] - h - v);
            else if (v > c[axis] + h) e -= (v - c[axis] - h) * (v - c[axis] - h);
            if (!(e > 0.0f)) return false;
        }
        return true;
    });
    return array;
}

ActorResultArray* QueryLivingActorsInCone(Stage* stage, const vec3_t& apex, const vec3_t& direction,
                                          const float* radius, const float* cosine, const Array<int32_t>& kinds,
                                          const uint32_t* flag_mask) {
    StageQueryService* service = QueryServiceOf(stage);
    if (!service) return nullptr;
    AddDebugShape(stage, 3, apex, direction, *radius, *cosine);
    ActorResultArray* array = service->QueryActorsInRadius(apex, *radius, true);
    BulletCollisionDetection* collision = stage->collision_detection;
    const float a = std::atan2(direction.y, direction.x);
    const float h = std::acos(std::fmax(-1.0f, std::fmin(1.0f, *cosine)));
    const vec3_t edge0 = {apex.x + *radius * std::cos(a - h), apex.y + *radius * std::sin(a - h), apex.z};
    const vec3_t edge1 = {apex.x + *radius * std::cos(a + h), apex.y + *radius * std::sin(a + h), apex.z};
    KeepWhere(array, [&](PhysicsActor* actor) {
        if (!PassesFilter(actor, kinds, flag_mask) || !collision) return false;
        BulletCollisionDetection::CollisionResult contact;
        if (!collision->SphereTestActor(apex, actor, &contact, *radius)) return false;
        const float* p = actor->transform.stage_position;
        float dx = p[0] - apex.x, dy = p[1] - apex.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f) dx /= length, dy /= length;
        if (*cosine <= direction.x * dx + direction.y * dy) return true;
        BulletCollisionDetection::RayResult ray;
        return collision->RayTestActor(apex, edge0, actor, &ray) || collision->RayTestActor(apex, edge1, actor, &ray);
    });
    return array;
}
