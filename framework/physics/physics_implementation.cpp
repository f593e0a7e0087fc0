#include "framework/physics/physics_implementation.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_actor.h"
#include "framework/physics/physics_actor_ai.h"
#include "framework/physics/physics_materials.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/stage/stage.h"

PhysicsStatistics g_physics_statistics;

namespace {

const vec3_t kDown = {0.0f, 0.0f, 1.0f};

vec3_t V(const float* p) { return vec3_t{p[0], p[1], p[2]}; }
vec3_t Add(const vec3_t& a, const vec3_t& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3_t Sub(const vec3_t& a, const vec3_t& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3_t Scale(const vec3_t& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const vec3_t& a) { return std::sqrt(Dot(a, a)); }
void Store(float* out, const vec3_t& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

vec3_t Position(const PhysicsActor* actor) { return V(actor->transform.position); }
vec3_t PreviousPosition(const PhysicsActor* actor) { return V(actor->previous_transform.position); }
void SetPosition(PhysicsActor* actor, const vec3_t& p) { Store(actor->transform.position, p); }
vec3_t Velocity(const PhysicsActor* actor) { return V(actor->linear_velocity); }
void SetVelocity(PhysicsActor* actor, const vec3_t& v) { Store(actor->linear_velocity, v); }

bool Has(const PhysicsActor* actor, uint32_t flag) { return actor->HasActorFlag(flag); }
bool IsStairs(const PhysicsActor* actor) { return actor->tags.ContainsTag("STAIRS"); }
bool IsLive(const PhysicsActor* actor) { return actor->HasFlag(SO_FLAG_ACTIVE) && actor->attributes.hit_points > 0.0f; }

PhysicsActor* StoodOn(const PhysicsActor* actor) {
    return static_cast<PhysicsActor*>(static_cast<StageObject*>(actor->standing_on.Get()));
}
PhysicsActor* OwnerOf(const PhysicsActor* actor) {
    return static_cast<PhysicsActor*>(static_cast<StageObject*>(actor->owner.Get()));
}

void StandOn(PhysicsActor* actor, PhysicsActor* other) {
    actor->standing_on.Set(other);
    actor->standing_on_material = other ? other->attributes.physics_material : nullptr;
}

bool OwnedEitherWay(const PhysicsActor* a, const PhysicsActor* b) { return OwnerOf(b) == a || OwnerOf(a) == b; }

// The active delegate's pair filter decides whether two actors collide at all; without a
// delegate every pair may collide.
bool CanActorsCollide(PhysicsActor* actor, PhysicsActor* other) {
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate();
    return !delegate || delegate->CanCollide(AsSOActor(actor), AsSOActor(other));
}

bool SettingOn(EngineSetting setting) {
    FrameworkServices& framework = FrameworkServices::Instance();
    return !framework.GetSettingHandle(setting) || framework.GetSettingBoolean(setting);
}

// The box test of a candidate against the actor moved by e.
bool BoxesMeet(const PhysicsActor* actor, const vec3_t& e, const PhysicsActor* candidate) {
    const float ev[3] = {e.x, e.y, e.z};
    const ColliderBounds& a = actor->collider_bounds;
    const ColliderBounds& c = candidate->collider_bounds;
    for (int i = 0; i < 3; i++) {
        if (std::fabs(ev[i] + a.centre[i] - c.centre[i]) > a.half_extents[i] + std::fabs(ev[i]) + c.half_extents[i]) {
            return false;
        }
    }
    return true;
}

int ColliderType(const PhysicsActor* actor) { return actor->collider.collider ? actor->collider.collider->type : 0; }

// The AI's slots, filled before main by the AI area.
PhysicsActorAI g_physics_actor_ai;

void CallCollision(PhysicsActor* actor, ActorCollisionInfo* info) {
    if (g_physics_actor_ai.on_collision) {
        g_physics_actor_ai.on_collision(AsSOActor(actor), static_cast<PhysicsContact*>(info));
    }
}

// Without an AI (or its slot) an actor holds every other back.
bool BlocksActor(PhysicsActor* actor, PhysicsActor* other) {
    return !g_physics_actor_ai.blocks_actor || g_physics_actor_ai.blocks_actor(AsSOActor(actor), AsSOActor(other));
}

}  // namespace

PhysicsActorAI& GetPhysicsActorAI() { return g_physics_actor_ai; }

float SeparationShare(const PhysicsActor* first, const PhysicsActor* second) {
    if (Has(first, ACTOR_FLAG_STATIC) || Has(second, ACTOR_FLAG_STATIC)) return 0.5f;
    const float sum = first->attributes.mass + second->attributes.mass;
    // Two massless movers would give 0 / 0; they share the push evenly.
    if (!(sum > 0.0f)) return 0.5f;
    return first->attributes.mass / sum;
}

namespace {

void ApplySeparation(PhysicsActor* first, PhysicsActor* second, vec3_t u) {
    const float length = Length(u);
    if (length > 0.0f) u = Scale(u, 1.0f / length);
    const float share = SeparationShare(first, second);
    const uint32_t keep = ACTOR_FLAG_STATIC | ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS;
    if (!(first->attributes.actor_flags & keep)) first->AddLinearVelocityImpulse(Scale(u, 50.0f * (1.0f - share)));
    if (!(second->attributes.actor_flags & keep)) second->AddLinearVelocityImpulse(Scale(u, -50.0f * share));
}

}  // namespace

bool PhysicsImplementationBullet::PushActorsApart(PhysicsActor* a, PhysicsActor* b) {
    if (Has(a, ACTOR_FLAG_STATIC) && Has(b, ACTOR_FLAG_STATIC)) return false;
    if (!Has(a, ACTOR_FLAG_SOLID) && !Has(b, ACTOR_FLAG_SOLID)) return false;
    const float dx = a->transform.position[0] - b->transform.position[0];
    const float dy = a->transform.position[1] - b->transform.position[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float overlap = a->collider_bounds.radius_xy + b->collider_bounds.radius_xy - distance;
    if (overlap < 0.0f) return false;
    vec3_t n;
    if (distance < 0.000001f) {
        const float theta = static_cast<float>(GameplayRand()) / 2147483647.0f * 6.2831855f;
        n = {std::cos(theta), std::sin(theta), 0.0f};
    } else {
        n = {dx / distance, dy / distance, 0.0f};
    }
    ActorCollisionInfo info;
    info.actor = AsSOActor(a);
    info.other = AsSOActor(b);
    Store(info.contact_normal, n);
    info.block = true;
    CallCollision(a, &info);
    const bool a_blocks = info.block;
    info.block = true;
    Store(info.contact_normal, Scale(n, -1.0f));
    info.actor = AsSOActor(b);
    info.other = AsSOActor(a);
    CallCollision(b, &info);
    const bool both = a_blocks && info.block;
    if (both) {
        if (Has(a, ACTOR_FLAG_STATIC) || Has(a, ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS)) ApplySeparation(b, a, Scale(n, -1.0f));
        else ApplySeparation(a, b, n);
    }
    return both;
}

void PhysicsImplementationBullet::UpdateActors(Array<SOActor*>& actors, float dt) {
    const bool ai_on = SettingOn(SETTING_enabled_ai);
    for (int i = 0; i < actors.Count(); i++) {
        PhysicsActor* actor = AsPhysicsActor(actors[i]);
        if (!actor) continue;
        const vec3_t v_start = Velocity(actor);
        const PhysicsActorAI& ai = g_physics_actor_ai;
        if (ai.turn_towards_intent && actor->HasFlag(SO_FLAG_ACTIVE) && actor->attributes.hit_points > 0.0f && ai_on) {
            ai.turn_towards_intent(AsSOActor(actor), dt);
        }
        vec3_t acceleration = {0.0f, 0.0f, 0.0f};
        if (ai.compute_acceleration && ai.compute_acceleration(AsSOActor(actor), dt, &acceleration)) {
            actor->AddLinearVelocityImpulse(Scale(acceleration, dt));
        }
        vec3_t v_end = Velocity(actor);
        if (Has(actor, ACTOR_FLAG_STAYS_ON_GROUND)) {
            actor->linear_velocity[2] = 0.0f;
            v_end.z = 0.0f;
        }
        const vec3_t d = Scale(Add(v_start, v_end), dt * 0.5f);
        if (Dot(d, d) > 0.0001f) {
            float step = dt;
            MoveActor(actor, &step, d.x, d.y, d.z);
        }
        const StageObjectTransform& t = actor->transform;
        const StageObjectTransform& p = actor->previous_transform;
        if (memcmp(t.position, p.position, sizeof t.position) == 0 && memcmp(t.angles, p.angles, sizeof t.angles) == 0 &&
            t.scale == p.scale) {
            continue;
        }
        // The stage's actor-moved notification: the lights the actor carries relight the ground
        // they leave (their own transform notification below relights where they arrive).
        if (stage) stage->RelightLightsOf(actor);
        // The transform notification recomputes the bounds the spatial index files the object by,
        // so it runs before the index entry is refreshed.
        actor->OnTransformChanged();
        if (stage && stage->spatial_database) stage->spatial_database->Update(actor);
        // The children are told again once the actor's index entry is up to date. Lights alone
        // (with no children of their own) that the actor's notification already told gain
        // nothing by it: their place is the same, and a relight of the same sphere finds the
        // same actors but the mover itself (filed anew in between), which its own notification
        // marked already; the query's capacity holding every actor, no answer was cut short.
        // A mover without children (most of them) has no one more to tell.
        if (actor->children.Count() == 0) continue;
        bool lights_told = actor->ChildrenToldOfTransform() && stage &&
                           stage->type_lists[SO_TYPE_ACTOR].Count() < kQueryResultCapacity;
        for (int c = 0; lights_told && c < actor->children.Count(); c++) {
            const StageObject* child = actor->children[c];
            lights_told = child && child->type == SO_TYPE_LIGHT && child->children.Count() == 0;
        }
        for (StageObject* child : actor->children) {
            if (!child) continue;
            if (!lights_told) child->OnTransformChanged();
            if (stage && stage->spatial_database) stage->spatial_database->Update(child);
        }
    }
}

SOActor* PhysicsImplementationBullet::CastActorAlongSegment(PhysicsActor* actor, const vec3_t& from, const vec3_t& to,
                                                            ActorResultArray* candidates, ActorSegmentHit* hit) {
    hit->hit = false;
    hit->actor = nullptr;
    if (!stage || !stage->collision_detection) return nullptr;
    ActorResultArray* array = candidates;
    if (!array) {
        if (!stage->query_service) return nullptr;
        const uint32_t mask = ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID | ACTOR_FLAG_ALIVE;
        array = stage->query_service->QueryActorsAlongSegment(from, to, actor->collider_bounds.bounding_radius, mask);
    }
    BulletCollisionDetection* collision = stage->collision_detection;
    float best = FLT_MAX;
    vec3_t d = Sub(to, from);
    const float length = Length(d);
    PhysicsActor* closest = nullptr;
    for (int32_t i = 0; i < array->count; i++) {
        PhysicsActor* candidate = AsPhysicsActor(array->items[i]);
        if (!candidate || candidate == actor) continue;
        if (!Has(candidate, ACTOR_FLAG_SOLID) || !Has(candidate, ACTOR_FLAG_ALIVE)) continue;
        if (OwnedEitherWay(actor, candidate) || !CanActorsCollide(actor, candidate)) continue;
        if (Length(Sub(from, V(candidate->collider_bounds.centre))) > best + candidate->collider_bounds.bounding_radius) continue;
        if (!BoxesMeet(actor, d, candidate)) continue;
        BulletCollisionDetection::CollisionResult overlap;
        if (collision->CollideActorAtPosition(actor, from, candidate, &overlap)) {
            memcpy(hit->normal, overlap.normal, sizeof hit->normal);
            memcpy(hit->point, overlap.point, sizeof hit->point);
            hit->fraction = 0.0f;
            hit->hit = true;
            hit->actor = AsSOActor(candidate);
            closest = nullptr;
            break;
        }
        BulletCollisionDetection::SweepResult sweep;
        if (collision->SweepActorAgainstActor(actor, from, to, candidate, &sweep, 0.0f) &&
            length * sweep.hit_fraction < best) {
            memcpy(hit->normal, sweep.normal, sizeof hit->normal);
            memcpy(hit->point, sweep.point, sizeof hit->point);
            hit->fraction = sweep.hit_fraction;
            hit->hit = true;
            hit->actor = AsSOActor(candidate);
            closest = candidate;
            best = length * sweep.hit_fraction;
            d = Scale(d, sweep.hit_fraction);
        }
    }
    if (!candidates) stage->query_service->ReleaseActorResultArray(array);
    return AsSOActor(closest);
}

void PhysicsImplementationBullet::PlaceActorOnGround(PhysicsActor* actor) {
    if (!actor || !stage) return;
    if (Has(actor, ACTOR_FLAG_PROJECTILE)) return;
    if (Has(actor, ACTOR_FLAG_STAYS_ON_GROUND)) {
        actor->on_ground = true;
        return;
    }
    if (Has(actor, ACTOR_FLAG_STATIC)) return;
    if (StageObject* parent = actor->GetParent()) {
        actor->standing_on.Set(parent);
        actor->standing_on_material =
            parent->type == SO_TYPE_ACTOR ? static_cast<PhysicsActor*>(parent)->attributes.physics_material : nullptr;
        actor->on_ground = true;
        return;
    }
    vec3_t p = Position(actor);
    const float ground_z = stage->GetGroundZAtPosition(p, 10000.0f);
    if (Has(actor, ACTOR_FLAG_CAN_STAND_ON_ACTORS)) {
        actor->standing_on_material = nullptr;
        ActorSegmentHit hit;
        CastActorAlongSegment(actor, Sub(p, Scale(kDown, 10.0f)), Add(p, Scale(kDown, 10.0f)), nullptr, &hit);
        PhysicsActor* hit_actor = AsPhysicsActor(hit.actor);
        if (hit.hit && hit_actor && (IsStairs(hit_actor) || -Dot(kDown, V(hit.normal)) >= 0.65f) &&
            hit.point[2] < ground_z) {
            StandOn(actor, hit_actor);
            actor->on_ground = true;
            stage->SetStageObjectPosition(actor, V(hit.point));
            BulletCollisionDetection::CollisionResult contact;
            if (stage->collision_detection && stage->collision_detection->CollideActors(actor, hit_actor, &contact)) {
                const vec3_t moved = Add(Position(actor), Scale(V(contact.normal), contact.depth * 1.1f));
                stage->SetStageObjectPosition(actor, moved);
            }
        }
    }
    if (actor->on_ground) return;
    p = Position(actor);
    if (p.z + 1.0f <= ground_z) return;
    p.z = ground_z;
    stage->SetStageObjectPosition(actor, p);
    actor->on_ground = true;
}

void PhysicsImplementationBullet::MoveActor(PhysicsActor* actor, float* dt_pointer, float dx, float dy, float dz) {
    if (!actor || !stage) return;
    const float dt = dt_pointer ? *dt_pointer : 0.0f;
    const vec3_t d = {dx, dy, dz};
    g_physics_statistics.moves_requested++;
    const vec3_t previous = PreviousPosition(actor);
    // 1. Attached objects move without collisions.
    if (actor->GetParent()) {
        SetPosition(actor, Add(previous, d));
        return;
    }
    // 2. Candidates along the move.
    StageQueryService* service = stage->query_service;
    if (!service) return;
    const vec3_t centre = V(actor->collider_bounds.centre);
    const uint32_t solid = ACTOR_FLAG_SOLID;
    ActorResultArray* candidates =
        service->QueryActorsAlongSegment(centre, Add(centre, d), actor->collider_bounds.bounding_radius + 10.0f, solid);
    if (!candidates) return;
    g_physics_statistics.moves_made++;
    const bool was_on_ground = actor->on_ground;
    PhysicsActor* const stood_on_before = StoodOn(actor);

    // 3.
    vec3_t position = Add(previous, d);
    SetPosition(actor, position);
    // The cell under the move's end, asked again only once the actor stands elsewhere in x, y.
    float cell_x = position.x, cell_y = position.y;
    const StageCell* cell = stage->GetCellByCoordinates(cell_x, cell_y);
    float ground_z = Stage::GetGroundZInCell(cell, position, 10000.0f);
    vec3_t ground_normal = {0, 0, 0};

    bool sweeps_and_end = false;
    if (Has(actor, ACTOR_FLAG_STAYS_ON_GROUND)) {
        // 4.
        actor->on_ground = true;
        sweeps_and_end = true;
    }
    if (!sweeps_and_end) {
        // 5. Standing on actors.
        bool landing = true;
        if (Has(actor, ACTOR_FLAG_CAN_STAND_ON_ACTORS) && Has(actor, ACTOR_FLAG_SOLID)) {
            const vec3_t probe_from = Sub(position, Scale(kDown, dz + 5.0f));
            const vec3_t probe_to = Add(position, Scale(kDown, dz + 10.0f));
            ActorSegmentHit hit;
            CastActorAlongSegment(actor, probe_from, probe_to, candidates, &hit);
            PhysicsActor* hit_actor = AsPhysicsActor(hit.actor);
            const bool counts = hit.hit && hit_actor && (IsStairs(hit_actor) || -Dot(kDown, V(hit.normal)) >= 0.65f);
            const float hit_z = probe_from.z + hit.fraction * (probe_to.z - probe_from.z);
            if (counts && hit_z < ground_z) {
                StandOn(actor, hit_actor);
                ground_normal = V(hit.normal);
                position.x = probe_from.x + hit.fraction * (probe_to.x - probe_from.x);
                position.y = probe_from.y + hit.fraction * (probe_to.y - probe_from.y);
                ground_z = hit_z;
                position.z = ground_z + 0.001f;
                SetPosition(actor, position);
            } else if (!hit.hit) {
                StandOn(actor, nullptr);
            } else {
                landing = false;
            }
        }
        // 6. Steep ground.
        const float h = std::sqrt(dx * dx + dy * dy);
        if (stage->HasChunkGrid() && !Has(actor, ACTOR_FLAG_IGNORE_GROUND_COLLISIONS) && h > 0.0f) {
            const float slope = (ground_z - previous.z) / h;
            if (slope < -1.2f) {
                actor->AddLinearVelocityImpulse(vec3_t{-dx / h * 500.0f * dt, -dy / h * 500.0f * dt, 0.0f});
                SetPosition(actor, Sub(position, d));
                service->ReleaseActorResultArray(candidates);
                return;
            }
            if (actor->on_ground && std::fabs(slope) < 1.11f) {
                position.z = ground_z + 0.001f;
                SetPosition(actor, position);
            }
        }
        // 7. Ground contact.
        if (position.z < ground_z || (Has(actor, ACTOR_FLAG_IGNORE_GROUND_COLLISIONS) && !StoodOn(actor))) {
            if (landing) actor->on_ground = false;
        } else {
            if (!StoodOn(actor)) {
                if (position.x != cell_x || position.y != cell_y) {
                    cell_x = position.x, cell_y = position.y;
                    cell = stage->GetCellByCoordinates(cell_x, cell_y);
                }
                ground_normal = Stage::GetGroundNormalInCell(cell, position);
            }
            if (position.z - ground_z < 30.0f || previous.z - ground_z < 30.0f) {
                position.z = ground_z;
                if (!was_on_ground && g_physics_actor_ai.on_ground_contact) {
                    g_physics_actor_ai.on_ground_contact(AsSOActor(actor), ground_normal);
                }
                if (StoodOn(actor)) position.z += 0.01f;
                SetPosition(actor, position);
                vec3_t v = Velocity(actor);
                const float f = actor->attributes.friction;
                if (f > 0.0f) {
                    const float length = Length(v);
                    const vec3_t unit = length > 0.0f ? Scale(v, 1.0f / length) : v;
                    const vec3_t along = Scale(ground_normal, Dot(unit, ground_normal));
                    v = Add(v, Scale(Sub(along, v), f));
                }
                v.z = -v.z * actor->attributes.restitution_coefficient;
                if (Dot(v, v) < 0.5f) v = {0, 0, 0};
                if (landing) actor->on_ground = true;
                SetVelocity(actor, v);
                if (std::fabs(dx) < 0.000001f && std::fabs(dy) < 0.000001f && was_on_ground) {
                    service->ReleaseActorResultArray(candidates);
                    return;
                }
            }
        }
    }

    // 8. Sweeps.
    position = Position(actor);
    vec3_t e = Sub(position, previous);
    if (!SettingOn(SETTING_enabled_collisions)) {
        // The position stays as it is.
    } else if (Dot(e, e) < 0.000001f) {
        SetPosition(actor, previous);
    } else if (ColliderType(actor) == ColliderModel::TYPE_NONE) {
        // Moves without sweeps.
    } else if (candidates->count > 0 && Has(actor, ACTOR_FLAG_SOLID)) {
        BulletCollisionDetection* collision = stage->collision_detection;
        const vec3_t sweep_from = previous;
        int swept_count = 0;
        vec3_t last_normal = {0, 0, 0};
        PhysicsActor* stand_candidate = nullptr;
        float best_stand_fraction = FLT_MAX;
        for (int32_t i = 0; i < candidates->count; i++) {
            PhysicsActor* candidate = AsPhysicsActor(candidates->items[i]);
            candidates->items[i] = nullptr;
            if (!candidate || candidate == actor || !candidate->HasFlag(SO_FLAG_ACTIVE) ||
                !candidate->HasFlag(SO_FLAG_ENABLED)) {
                continue;
            }
            if (!BoxesMeet(actor, e, candidate)) {
                g_physics_statistics.box_rejections++;
                continue;
            }
            if (OwnedEitherWay(actor, candidate) || !CanActorsCollide(actor, candidate)) continue;
            if (!BlocksActor(candidate, actor)) continue;
            if (!Has(candidate, ACTOR_FLAG_STATIC) && !Has(actor, ACTOR_FLAG_PROJECTILE)) {
                if (!Has(candidate, ACTOR_FLAG_PROJECTILE)) PushActorsApart(actor, candidate);
                continue;
            }
            g_physics_statistics.sweeps++;
            const vec3_t sweep_to = Add(previous, e);
            if (Length(Sub(sweep_to, sweep_from)) < 0.000001f) continue;
            candidates->items[i] = AsSOActor(candidate);
            float allowed_penetration = 0.0f;
            if (IsStairs(candidate)) allowed_penetration = 1.0f;
            else if (was_on_ground && StoodOn(actor) == stood_on_before) allowed_penetration = 0.005f;
            BulletCollisionDetection::SweepResult sweep;
            if (!collision ||
                !collision->SweepActorAgainstActor(actor, sweep_from, sweep_to, candidate, &sweep, allowed_penetration)) {
                swept_count++;
                continue;
            }
            const float t = sweep.hit_fraction;
            const vec3_t n = V(sweep.normal);
            const vec3_t allowed = Scale(e, t);
            ActorCollisionInfo info;
            info.actor = AsSOActor(actor);
            info.other = AsSOActor(candidate);
            Store(info.displacement, e);
            info.displacement_length = Length(e);
            Store(info.allowed_displacement, allowed);
            Store(info.remaining_displacement, Scale(e, 1.0f - t));
            info.block = true;
            info.distance_travelled = Length(Sub(sweep_to, sweep_from)) * t;
            memcpy(info.contact_point, sweep.point, sizeof info.contact_point);
            Store(info.contact_normal, n);
            e = allowed;
            CallCollision(actor, &info);
            if (IsLive(candidate)) {
                CallCollision(candidate, &info);
                swept_count++;
            } else {
                candidates->items[i] = nullptr;
            }
            if (!info.block) continue;
            last_normal = n;
            if (Has(actor, ACTOR_FLAG_CAN_STAND_ON_ACTORS) && !actor->on_ground && t < best_stand_fraction &&
                allowed.z > 0.0f && -Dot(kDown, n) > 0.25f) {
                stand_candidate = candidate;
                best_stand_fraction = t;
            }
            position = Add(previous, allowed);
            // The velocity at the contact, before its normal part goes: a bouncing sphere mirrors it.
            const vec3_t v_contact = Velocity(actor);
            vec3_t v = Sub(v_contact, Scale(n, Dot(v_contact, n)));
            SetVelocity(actor, v);
            const vec3_t remembered = position;
            if (Has(actor, ACTOR_FLAG_STAYS_ON_GROUND)) {
                position.z = previous.z;
                actor->linear_velocity[2] = 0.0f;
            }
            if (actor->attributes.physics_material && candidate->attributes.physics_material) {
                // The candidate's material answers the hit at the speed the actor came in with.
                PhysicsMaterial::OnActorContact(candidate->attributes.physics_material, candidate, actor, v_contact,
                                                V(info.contact_point), n);
            }
            if (Has(actor, ACTOR_FLAG_PROJECTILE)) {
                position = Add(position, Scale(n, 0.2f));
                const float ma = actor->attributes.mass, mc = candidate->attributes.mass;
                if (!Has(candidate, ACTOR_FLAG_STATIC) && ma > 0.0f && mc > 0.0f &&
                    !Has(candidate, ACTOR_FLAG_NO_MOMENTUM_FROM_COLLISIONS)) {
                    candidate->AddLinearVelocityImpulse(Scale(Velocity(actor), ma / (ma + mc)));
                }
                SetPosition(actor, position);
                if (actor->state != ACTOR_STATE_DYING) {
                    if (CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate()) {
                        delegate->OnPhysicsContact(stage, AsSOActor(actor), AsSOActor(candidate));
                    }
                    if (actor->state != ACTOR_STATE_DYING && g_physics_actor_ai.on_actor_contact &&
                        g_physics_actor_ai.on_actor_contact(AsSOActor(actor), AsSOActor(candidate))) {
                        position = remembered;
                    }
                }
            } else if (Has(actor, ACTOR_FLAG_STAYS_ON_GROUND)) {
                const float l = std::sqrt(n.x * n.x + n.y * n.y);
                if (l > 0.0f) position = Add(position, vec3_t{n.x / l * 0.1f, n.y / l * 0.1f, 0.0f});
            } else if (!was_on_ground && ColliderType(actor) == ColliderModel::TYPE_SPHERE) {
                position = Add(position, Scale(n, 0.1f));
                SetVelocity(actor, Scale(Sub(v_contact, Scale(n, 2.0f * Dot(v_contact, n))),
                                         actor->attributes.restitution_coefficient));
                g_physics_statistics.sphere_bounces++;
            }
            SetPosition(actor, position);
        }
        if (stand_candidate) {
            actor->on_ground = true;
            StandOn(actor, stand_candidate);
        }
        // Separation step.
        const vec3_t probe = Add(Position(actor), Scale(last_normal, dt * 20.0f));
        if (swept_count > 1 || StoodOn(actor)) {
            bool blocked = false;
            for (int32_t i = 0; i < candidates->count && !blocked && collision; i++) {
                PhysicsActor* candidate = AsPhysicsActor(candidates->items[i]);
                if (!candidate || !IsLive(candidate)) continue;
                BulletCollisionDetection::SweepResult sweep;
                blocked = collision->SweepActorAgainstActor(actor, sweep_from, probe, candidate, &sweep, 1.0f);
            }
            if (!blocked) SetPosition(actor, probe);
        } else {
            SetPosition(actor, probe);
        }
    }
    // 9.
    if (Has(actor, ACTOR_FLAG_STAYS_ON_GROUND)) {
        position = Position(actor);
        position.z = stage->GetGroundZAtPosition(position, 10000.0f);
        SetPosition(actor, position);
        actor->on_ground = true;
    }
    service->ReleaseActorResultArray(candidates);
}
