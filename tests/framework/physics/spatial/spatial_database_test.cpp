// The spatial databases: the structured database checked against the reference list over
// random objects, moves, removals and queries; grid choice and wrapping, tree splits, lights
// kept out of the structures; the reference database's own rules and the actor filters.
#include "framework/physics/spatial/spatial_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "framework/physics/spatial/actor_flags.h"
#include "framework/physics/spatial/actor_query_filter.h"
#include "framework/physics/spatial/spatial_database_reference.h"
#include "framework/stage/objects/frustum.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"
#include "tests/support/test_engine.h"

namespace {

using ObjectSet = std::set<StageObject*>;

// A stage of the given size in units, without chunks, made the active one.
class SpatialTest : public testing::Test {
protected:
    void SetUpStage(int width_units, int height_units) {
        stage_.width_units = width_units;
        stage_.height_units = height_units;
        Stage::SetActive(&stage_);
    }
    void TearDown() override {
        Stage::SetActive(nullptr);
        for (int t = 0; t < 8; t++) stage_.type_lists[t].Clear();
        for (auto& object : objects_) SetActorFlags(object.get(), 0);
    }
    StageObject* Make(int type, float x, float y, float z, float radius, uint32_t actor_flags = 0) {
        std::unique_ptr<StageObject> object;
        switch (type) {
            case SO_TYPE_LIGHT: object.reset(new SOLight()); break;
            case SO_TYPE_MARKER: object.reset(new SOMarker()); break;
            case SO_TYPE_ACTOR: object.reset(new SOActor()); break;
            case SO_TYPE_SOUND_SOURCE: object.reset(new SOSoundSource()); break;
            case SO_TYPE_DECAL: object.reset(new SODecal()); break;
            default: object.reset(new SOParticleEmitter()); break;
        }
        object->flags = SO_FLAG_ACTIVE;
        SetActorFlags(object.get(), actor_flags);
        Place(object.get(), x, y, z, radius);
        object->list_order = ++registered_;  // as the stage's registration numbers them
        stage_.type_lists[type].Add(object.get());
        objects_.push_back(std::move(object));
        return objects_.back().get();
    }
    // The box holds the bounding sphere.
    static void Place(StageObject* object, float x, float y, float z, float radius) {
        const float b[10] = {x, y, z, radius, x - radius, y - radius, z - radius, x + radius, y + radius, z + radius};
        std::copy(b, b + 10, object->bounds);
        object->transform.stage_position[0] = x;
        object->transform.stage_position[1] = y;
        object->transform.stage_position[2] = z;
    }
    // A box of the given half size about the sphere's centre, smaller than the sphere: the
    // sphere pokes out of it, as an actor's bounding sphere reaches past its collider box.
    static void PlaceInSmallBox(StageObject* object, float x, float y, float z, float radius, float half) {
        Place(object, x, y, z, radius);
        const float box[6] = {x - half, y - half, z - half, x + half, y + half, z + half};
        std::copy(box, box + 6, object->bounds + 4);
    }
    static std::vector<StageObject*> SphereList(SpatialDatabase& db, uint32_t layers, const vec3_t& centre,
                                                float radius, SpatialQueryFilter* filter = nullptr) {
        std::vector<StageObject*> items(4096);
        SpatialQuery query;
        query.layers = layers;
        query.filter = filter;
        query.items = items.data();
        query.capacity = static_cast<int>(items.size());
        db.QuerySphere(&query, centre, radius);
        items.resize(query.count);
        return items;
    }
    static ObjectSet Sphere(SpatialDatabase& db, uint32_t layers, const vec3_t& centre, float radius,
                            SpatialQueryFilter* filter = nullptr) {
        const std::vector<StageObject*> items = SphereList(db, layers, centre, radius, filter);
        return ObjectSet(items.begin(), items.end());
    }
    static ObjectSet Box(SpatialDatabase& db, uint32_t layers, const vec3_t& centre, const vec3_t& size) {
        std::vector<StageObject*> items(4096);
        SpatialQuery query;
        query.layers = layers;
        query.items = items.data();
        query.capacity = static_cast<int>(items.size());
        db.QueryBox(&query, centre, size);
        return ObjectSet(items.begin(), items.begin() + query.count);
    }
    static ObjectSet Segment(SpatialDatabase& db, uint32_t layers, const vec3_t& from, const vec3_t& to, float radius) {
        std::vector<StageObject*> items(4096);
        SpatialQuery query;
        query.layers = layers;
        query.items = items.data();
        query.capacity = static_cast<int>(items.size());
        db.QuerySweptSegment(&query, from, to, radius);
        return ObjectSet(items.begin(), items.begin() + query.count);
    }
    static ObjectSet InFrustum(SpatialDatabase& db, uint32_t layers, const Frustum& frustum) {
        Array<StageObject*> lists[8];
        SpatialQuery query;
        query.layers = layers;
        query.lists = lists;
        db.QueryFrustum(&query, frustum);
        ObjectSet found;
        for (auto& list : lists) found.insert(list.begin(), list.end());
        return found;
    }

    // The kinds of structured query the grids answer, as the crowd tests ask them.
    enum QueryKind { kSphereQuery, kBoxQuery, kSegmentQuery };
    // The box a query of the kind reaches: the cube of side 2r round from, or the segment from
    // from to to widened by its radius r.
    static void QueryReach(QueryKind kind, const vec3_t& from, const vec3_t& to, float r, float* box) {
        const vec3_t middle = kind == kSegmentQuery ? vec3_t{(from.x + to.x) / 2, (from.y + to.y) / 2, from.z} : from;
        const float hx = kind == kSegmentQuery ? std::fabs(to.x - from.x) / 2 + r : r;
        const float hy = kind == kSegmentQuery ? std::fabs(to.y - from.y) / 2 + r : r;
        const float reach[6] = {middle.x - hx, middle.y - hy, middle.z - r, middle.x + hx, middle.y + hy, middle.z + r};
        std::copy(reach, reach + 6, box);
    }
    // One query through the grids and through the brute-force pass over the type lists: the same
    // answer, in the same order, also when cut at capacity.
    void ExpectGridsAnswerAsTypeLists(SpatialDatabaseImplementation& db, QueryKind kind, const vec3_t& from,
                                      const vec3_t& to, float r, uint32_t layers, SpatialQueryFilter* filter,
                                      int capacity) {
        float box[6];
        QueryReach(kind, from, to, r, box);
        const vec3_t middle{(from.x + to.x) / 2, (from.y + to.y) / 2, from.z};
        std::vector<StageObject*> walked(capacity), found(capacity);
        SpatialQuery by_lists, by_grids;
        for (SpatialQuery* query : {&by_lists, &by_grids}) {
            query->layers = layers;
            query->filter = filter;
            query->capacity = capacity;
        }
        by_lists.items = walked.data();
        by_grids.items = found.data();
        SpatialBruteForce(&stage_, &by_lists, box, kind == kSegmentQuery ? middle : from,
                          kind == kSphereQuery ? r : 0.0f, kind == kSphereQuery);
        if (kind == kSphereQuery) db.QuerySphere(&by_grids, from, r);
        else if (kind == kBoxQuery) db.QueryBox(&by_grids, from, vec3_t{2 * r, 2 * r, 2 * r});
        else db.QuerySweptSegment(&by_grids, from, to, r);
        walked.resize(by_lists.count);
        found.resize(by_grids.count);
        EXPECT_EQ(found, walked);
    }

    test_support::TestEngine engine_;
    Stage stage_;
    uint64_t registered_ = 0;
    std::vector<std::unique_ptr<StageObject>> objects_;
};

bool Includes(const ObjectSet& big, const ObjectSet& small) {
    return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// A perspective camera at eye looking along +x (row-major, clip depth 0..w).
Frustum LookingAlongX(const vec3_t& eye, float near_z, float far_z) {
    // View: camera x = world y, camera y = world z, camera z (forward) = world x.
    const float view[16] = {0, 1, 0, -eye.y, 0, 0, 1, -eye.z, 1, 0, 0, -eye.x, 0, 0, 0, 1};
    const float t = std::tan(0.5f);
    float projection[16] = {0};
    projection[0] = 1 / t;
    projection[5] = -1 / t;
    projection[10] = far_z / (far_z - near_z);
    projection[11] = -near_z * far_z / (far_z - near_z);
    projection[14] = 1;
    float m[16];
    MultiplyMatrices4x4(m, projection, view);
    Frustum frustum;
    frustum.SetFromMatrix(m);
    return frustum;
}

// The smallest signed plane distance of a point: negative outside.
float PlaneMargin(const Frustum& frustum, const vec3_t& p) {
    float margin = 1e30f;
    for (const auto& plane : frustum.planes) {
        margin = std::min(margin, plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3]);
    }
    return margin;
}

TEST_F(SpatialTest, StructuredAgreesWithTheReference) {
    SetUpStage(6000, 4800);
    SpatialDatabaseImplementation structured;
    SpatialDatabaseReferenceImplementation reference;
    structured.Initialize(&stage_);
    reference.Initialize(&stage_);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-200, 6200), y(-200, 5000), z(-300, 300), radius(2, 180);
    const int types[] = {SO_TYPE_MARKER, SO_TYPE_ACTOR, SO_TYPE_ACTOR, SO_TYPE_SOUND_SOURCE, SO_TYPE_DECAL,
                         SO_TYPE_PARTICLE_EMITTER};
    // An object has one link: the reference database gets a twin of each object, and its
    // answers are mapped back to the originals.
    std::vector<StageObject*> placed;
    std::map<StageObject*, StageObject*> twin_of, original_of;
    auto add_both = [&](StageObject* object) {
        std::unique_ptr<StageObject> twin(object->type == SO_TYPE_LIGHT   ? static_cast<StageObject*>(new SOLight())
                                          : object->type == SO_TYPE_ACTOR ? static_cast<StageObject*>(new SOActor())
                                                                          : new SOMarker());
        twin->type = object->type;
        twin->flags = object->flags;
        SetActorFlags(twin.get(), GetActorFlags(object));
        std::copy(object->bounds, object->bounds + 10, twin->bounds);
        twin_of[object] = twin.get();
        original_of[twin.get()] = object;
        structured.Add(object);
        reference.Add(twin.get());
        objects_.push_back(std::move(twin));
    };
    for (int i = 0; i < 900; i++) {
        const int type = types[random() % 6];
        const uint32_t flags = (type == SO_TYPE_ACTOR && random() % 2) ? ActorFlags::STATIC : 0;
        StageObject* object = Make(type, x(random), y(random), z(random), radius(random), flags);
        add_both(object);
        placed.push_back(object);
    }
    // Moves and removals after the structures were built.
    for (int i = 0; i < 300; i++) {
        StageObject* object = placed[random() % placed.size()];
        if (!object->spatial_link) continue;
        if (i % 5 == 0) {
            structured.Remove(object);
            reference.Remove(twin_of[object]);
            EXPECT_EQ(object->spatial_link, nullptr);
            continue;
        }
        Place(object, x(random), y(random), z(random), object->bounds[3]);
        std::copy(object->bounds, object->bounds + 10, twin_of[object]->bounds);
        structured.Update(object);
        reference.Update(twin_of[object]);
    }
    for (int i = 0; i < 30; i++) add_both(Make(SO_TYPE_LIGHT, x(random), y(random), z(random), radius(random)));
    ASSERT_GT(SpatialObjectTotal(&stage_), 499);
    auto originals = [&](const ObjectSet& twins) {
        ObjectSet mapped;
        for (StageObject* twin : twins) mapped.insert(original_of.count(twin) ? original_of[twin] : twin);
        return mapped;
    };

    const uint32_t all = 0xFE;
    for (int q = 0; q < 200; q++) {
        const vec3_t centre{x(random), y(random), z(random)};
        const float r = std::uniform_real_distribution<float>(1, 600)(random);
        const uint32_t layers = q % 3 == 0 ? all : (q % 3 == 1 ? kSpatialLayerActor | kSpatialLayerLight : 1u << 2);
        const ObjectSet exact = originals(Sphere(reference, layers, centre, r));
        const ObjectSet found = Sphere(structured, layers, centre, r);
        for (StageObject* object : exact) {
            if (found.count(object)) continue;
            // Only an exact touch may be missed by the structured path.
            const float dx = centre.x - object->bounds[0], dy = centre.y - object->bounds[1],
                        dz = centre.z - object->bounds[2];
            const float reach = r + object->bounds[3];
            EXPECT_NEAR(dx * dx + dy * dy + dz * dz, reach * reach, reach * reach * 1e-5f) << "sphere " << q;
        }
        for (StageObject* object : found) EXPECT_TRUE(exact.count(object)) << "sphere " << q;

        const vec3_t size{2 * r, r, 3 * r};
        EXPECT_TRUE(Includes(Box(structured, layers, centre, size), originals(Box(reference, layers, centre, size)))) << q;
        const vec3_t to{centre.x + x(random) / 10, centre.y - y(random) / 10, centre.z};
        EXPECT_TRUE(Includes(Segment(structured, layers, centre, to, 20), originals(Segment(reference, layers, centre, to, 20))))
            << q;
    }
    for (int q = 0; q < 20; q++) {
        const vec3_t eye{x(random), y(random), z(random)};
        const Frustum frustum = LookingAlongX(eye, 10, std::uniform_real_distribution<float>(300, 3000)(random));
        const ObjectSet found = InFrustum(structured, all, frustum);
        const ObjectSet exact = InFrustum(reference, all, frustum);
        for (const auto& object : objects_) {
            if (!object->spatial_link || original_of.count(object.get())) continue;
            const vec3_t c{object->bounds[0], object->bounds[1], object->bounds[2]};
            const float margin = PlaneMargin(frustum, c);
            const float radius_of = object->bounds[3];
            if (margin > radius_of + 1) {
                EXPECT_TRUE(found.count(object.get())) << "inside " << q;
                EXPECT_TRUE(exact.count(object.get())) << "inside " << q;
            } else if (margin < -radius_of * 1.8f - 1) {  // the box reaches radius x sqrt(3)
                EXPECT_FALSE(found.count(object.get())) << "outside " << q;
                EXPECT_FALSE(exact.count(object.get())) << "outside " << q;
            }
        }
    }
    structured.Free();
}

// The grids answer as the walk over the stage's type lists does: the same objects in the same
// order (by type, then as the lists hold them), cut at the same capacity, on a crowded field
// after moves and removals, for every kind of query, with and without a filter.
TEST_F(SpatialTest, GridsAnswerAsTheTypeListsDo) {
    SetUpStage(2400, 2400);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-100, 2500), z(-50, 50), radius(4, 150);
    const int types[] = {SO_TYPE_ACTOR, SO_TYPE_ACTOR, SO_TYPE_ACTOR, SO_TYPE_MARKER, SO_TYPE_SOUND_SOURCE,
                         SO_TYPE_DECAL, SO_TYPE_LIGHT};
    std::vector<StageObject*> placed;
    for (int i = 0; i < 400; i++) {
        const int type = types[random() % 7];
        const uint32_t flags = type == SO_TYPE_ACTOR ? (random() % 4 == 0 ? ActorFlags::STATIC : ActorFlags::ALIVE) : 0;
        placed.push_back(Make(type, x(random), x(random), z(random), radius(random), flags));
        // Some boxes reach past their spheres, as a flat decal's or a long actor's do.
        if (i % 5 == 0) PlaceInSmallBox(placed.back(), placed.back()->bounds[0], placed.back()->bounds[1], 0, 10, 130);
        db.Add(placed.back());
    }
    for (int i = 0; i < 200; i++) {
        StageObject* object = placed[random() % placed.size()];
        if (!object->spatial_link || object->type == SO_TYPE_LIGHT) continue;
        if (i % 7 == 0) {
            db.Remove(object);
            stage_.type_lists[object->type].Remove(object);
            continue;
        }
        Place(object, x(random), x(random), z(random), object->bounds[3]);
        db.Update(object);
    }
    ActorQueryFilterFlags alive;
    alive.required_flags = ActorFlags::ALIVE;
    SpatialQueryFilterActorQueryFilter alive_only(&alive);
    const uint32_t all = 0xFE;
    int structured = 0;
    for (int q = 0; q < 300; q++) {
        const vec3_t centre{x(random), x(random), z(random)};
        const float r = std::uniform_real_distribution<float>(5, 300)(random);
        const uint32_t layers = q % 3 == 0 ? all : (q % 3 == 1 ? kSpatialLayerActor : kSpatialLayerActor | kSpatialLayerLight);
        const QueryKind kind = static_cast<QueryKind>(q % 3);
        const vec3_t to{centre.x + r, centre.y - r / 2, centre.z};
        // The segment is swept with a radius of 20.
        const float reach = kind == kSegmentQuery ? 20.0f : r;
        float box[6];
        QueryReach(kind, centre, to, reach, box);
        structured += db.WalksTypeLists(&stage_, layers, box) ? 0 : 1;
        for (int capacity : {4096, 3}) {
            SCOPED_TRACE(testing::Message() << "query " << q << " capacity " << capacity);
            ExpectGridsAnswerAsTypeLists(db, kind, centre, to, reach, layers, q % 4 == 0 ? &alive_only : nullptr,
                                         capacity);
        }
    }
    EXPECT_GT(structured, 250) << "the crowded field is answered by the grids";
    db.Free();
}

// A crowd of unit-sized actors moving by small steps, some growing where they stand, queried
// by the short sweeps and small spheres a move and a think make: the grids, which pass over
// the tiles whose objects cannot reach the box, answer as the type lists do, and a grown
// object is still found as far as its new bounds reach.
TEST_F(SpatialTest, SmallQueriesInACrowdAnswerAsTheTypeListsDo) {
    SetUpStage(1200, 1200);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(-40, 1240), step(-6, 6), radius(8, 40);
    std::vector<StageObject*> units;
    for (int i = 0; i < 300; i++) {
        const uint32_t flags = i % 6 == 0 ? ActorFlags::STATIC : ActorFlags::ALIVE;
        units.push_back(Make(SO_TYPE_ACTOR, x(random), x(random), 0, radius(random), flags));
        db.Add(units.back());
    }
    StageObject* grown = units[7];
    for (int frame = 0; frame < 20; frame++) {
        for (StageObject* unit : units) {
            Place(unit, unit->bounds[0] + step(random), unit->bounds[1] + step(random), 0, unit->bounds[3]);
            db.Update(unit);
        }
        // One unit's box widens far past its sphere in place: the tile it stays in reaches as far.
        const float* c = grown->bounds;
        const float box[6] = {c[0] - 110, c[1] - 110, -10, c[0] + 110, c[1] + 110, 10};
        std::copy(box, box + 6, grown->bounds + 4);
        db.Update(grown);
        for (int q = 0; q < 60; q++) {
            const StageObject* mover = units[random() % units.size()];
            const vec3_t from{mover->bounds[0], mover->bounds[1], 0};
            const vec3_t to{from.x + step(random), from.y + step(random), 0};
            const float r = mover->bounds[3] + 10.0f;
            const QueryKind kind = q % 2 == 0 ? kSegmentQuery : kSphereQuery;
            float b[6];
            QueryReach(kind, from, to, r, b);
            SCOPED_TRACE(testing::Message() << "frame " << frame << " query " << q);
            ASSERT_FALSE(db.WalksTypeLists(&stage_, kSpatialLayerActor, b));
            ExpectGridsAnswerAsTypeLists(db, kind, from, to, r, kSpatialLayerActor, nullptr, 4096);
        }
        // The grown box is found by a small box at its far corner, beyond its sphere's tile ring.
        SpatialQuery corner;
        std::vector<StageObject*> items(4096);
        corner.layers = kSpatialLayerActor;
        corner.items = items.data();
        corner.capacity = 4096;
        db.QueryBox(&corner, vec3_t{grown->bounds[7] - 2, grown->bounds[8] - 2, 0}, vec3_t{2, 2, 2});
        items.resize(corner.count);
        EXPECT_NE(std::find(items.begin(), items.end(), grown), items.end());
    }
    db.Free();
}

// A crowd whose members change in every way an index entry can follow: moved or resized in
// place by their own bounds update (the index not told of it), a box stretched far to one side
// of its sphere (a unit's drawn beam), a new place in the type list, moved through the index,
// unlinked and linked again. After each round of changes every query of the grids answers as
// the brute-force pass over the type lists does, in the same order, also when cut short.
TEST_F(SpatialTest, ObjectsChangedInPlaceAnswerAsTheTypeListsDo) {
    SetUpStage(1800, 1800);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    std::mt19937 random(23);
    std::uniform_real_distribution<float> x(-30, 1830), step(-40, 40), radius(8, 40);
    std::vector<StageObject*> units;
    for (int i = 0; i < 320; i++) {
        const int type = i % 8 == 0 ? SO_TYPE_SOUND_SOURCE : SO_TYPE_ACTOR;
        units.push_back(Make(type, x(random), x(random), 0, radius(random), ActorFlags::ALIVE));
        db.Add(units.back());
    }
    // Each change as its writer makes it, the index told only where the row says so.
    enum Change { kMovedInPlace, kResizedInPlace, kStretchedInPlace, kNewListPlace, kMovedThroughIndex, kRelinked };
    struct Row {
        const char* name;
        Change change;
    } rows[] = {
        {"moved in place", kMovedInPlace},         {"resized in place", kResizedInPlace},
        {"stretched in place", kStretchedInPlace}, {"new place in its type list", kNewListPlace},
        {"moved through the index", kMovedThroughIndex}, {"unlinked and linked again", kRelinked},
    };
    auto change = [&](StageObject* unit, Change kind) {
        const float* b = unit->bounds;
        switch (kind) {
            case kMovedInPlace:
                // The base bounds update: a 16-unit sphere and box round the position.
                unit->transform.stage_position[0] = b[0] + step(random);
                unit->transform.stage_position[1] = b[1] + step(random);
                unit->StageObject::UpdateBounds();
                break;
            case kResizedInPlace:
                Place(unit, b[0], b[1], 0, radius(random) * 2.5f);
                unit->NoteSpatialFieldsChanged();
                break;
            case kStretchedInPlace: {
                const float reach = 60.0f + std::fabs(step(random)) * 2.0f;
                const float box[6] = {b[0] - 12, b[1] - 12, -12, b[0] + reach, b[1] + 12, 12};
                std::copy(box, box + 6, unit->bounds + 4);
                unit->NoteSpatialFieldsChanged();
                break;
            }
            case kNewListPlace:
                stage_.type_lists[unit->type].Remove(unit);
                stage_.type_lists[unit->type].Add(unit);
                unit->list_order = ++registered_;
                unit->NoteSpatialFieldsChanged();
                break;
            case kMovedThroughIndex:
                Place(unit, b[0] + step(random), b[1] + step(random), 0, b[3]);
                db.Update(unit);
                break;
            case kRelinked:
                db.Remove(unit);
                Place(unit, x(random), x(random), 0, b[3]);
                db.Add(unit);
                break;
        }
    };
    for (const Row& row : rows) {
        for (int round = 0; round < 3; round++) {
            for (int i = 0; i < 40; i++) change(units[random() % units.size()], row.change);
            for (int q = 0; q < 90; q++) {
                const StageObject* near = units[random() % units.size()];
                const vec3_t from{near->bounds[0] + step(random), near->bounds[1] + step(random), 0};
                const vec3_t to{from.x + step(random), from.y + step(random), 0};
                const float r = std::uniform_real_distribution<float>(10, 70)(random);
                const QueryKind kind = static_cast<QueryKind>(q % 3);
                float box[6];
                QueryReach(kind, from, to, r, box);
                ASSERT_FALSE(db.WalksTypeLists(&stage_, kSpatialLayerActor, box));
                for (int capacity : {4096, 3}) {
                    SCOPED_TRACE(testing::Message() << row.name << ", round " << round << ", query " << q
                                                    << ", capacity " << capacity);
                    ExpectGridsAnswerAsTypeLists(db, kind, from, to, r,
                                                 kSpatialLayerActor | (q % 2 ? 0u : 1u << SO_TYPE_SOUND_SOURCE),
                                                 nullptr, capacity);
                }
            }
        }
    }
    db.Free();
}

// A tile crowded past the size whose box square is found again at every change (a stage's
// scenery in one place) only widens its square as its entries move, shrink and leave: its
// answers stay those of the type lists while it fills, while its crowd draws together away from
// the square's old edges, when one box stretches far and comes back, and while it empties down
// through the small sizes to nothing.
TEST_F(SpatialTest, ACrowdedTileAnswersAsTheTypeListsDoAsItFillsMovesAndEmpties) {
    SetUpStage(1200, 1200);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    std::mt19937 random(31);
    std::uniform_real_distribution<float> spot(600, 640), offset(-60, 60), step(-3, 3);
    std::vector<StageObject*> crowd;
    auto expect_answers = [&](const char* phase) {
        for (int q = 0; q < 30; q++) {
            const vec3_t from{620 + offset(random), 620 + offset(random), 0};
            const vec3_t to{from.x + offset(random) / 4, from.y + offset(random) / 4, 0};
            const float r = 4.0f + std::fabs(offset(random)) / 6;
            SCOPED_TRACE(testing::Message() << phase << ", " << crowd.size() << " in the crowd, query " << q);
            ExpectGridsAnswerAsTypeLists(db, static_cast<QueryKind>(q % 3), from, to, r, kSpatialLayerActor, nullptr,
                                         4096);
        }
    };
    for (int i = 0; i < 120; i++) {
        crowd.push_back(Make(SO_TYPE_ACTOR, spot(random), spot(random), 0, 6, ActorFlags::ALIVE));
        db.Add(crowd.back());
        if (i % 20 == 19) expect_answers("filling");
    }
    for (int frame = 0; frame < 12; frame++) {
        // Each one a little nearer the crowd's middle and smaller, the square's edges left behind.
        for (StageObject* unit : crowd) {
            const float* b = unit->bounds;
            Place(unit, b[0] + (620 - b[0]) * 0.2f + step(random), b[1] + (620 - b[1]) * 0.2f + step(random), 0,
                  std::max(1.0f, b[3] - 0.4f));
            db.Update(unit);
        }
        expect_answers("drawing together");
    }
    for (int frame = 0; frame < 3; frame++) {
        // And out again, past where the crowd stood at first.
        for (StageObject* unit : crowd) {
            const float* b = unit->bounds;
            Place(unit, 620 + (b[0] - 620) * 1.8f, 620 + (b[1] - 620) * 1.8f, 0, b[3]);
            db.Update(unit);
        }
        expect_answers("spreading out");
    }
    StageObject* stretched = crowd[17];
    const float* c = stretched->bounds;
    const float box[6] = {c[0] - 2, c[1] - 2, -2, c[0] + 90, c[1] + 2, 2};
    std::copy(box, box + 6, stretched->bounds + 4);
    db.Update(stretched);
    expect_answers("one box stretched");
    // A small box at its far end, away from every other box of the tile, finds it.
    EXPECT_EQ(Box(db, kSpatialLayerActor, vec3_t{c[0] + 88, c[1], 0}, vec3_t{2, 2, 2}).count(stretched), 1u);
    ExpectGridsAnswerAsTypeLists(db, kBoxQuery, vec3_t{c[0] + 88, c[1], 0}, vec3_t{c[0] + 88, c[1], 0}, 1,
                                 kSpatialLayerActor, nullptr, 4096);
    Place(stretched, c[0], c[1], 0, 2);
    db.Update(stretched);
    expect_answers("the box back");
    while (!crowd.empty()) {
        const size_t i = random() % crowd.size();
        db.Remove(crowd[i]);
        stage_.type_lists[crowd[i]->type].Remove(crowd[i]);
        crowd.erase(crowd.begin() + static_cast<long>(i));
        if (crowd.size() % 10 == 0 || crowd.size() < 4) expect_answers("emptying");
    }
    db.Free();
}

// A tile's reach is its largest object's: it narrows when that one shrinks, leaves or goes, so
// that queries pass the tile by sooner, and widens with an object stretched in place, so that
// a query reaching only the stretched part still finds it.
TEST_F(SpatialTest, TileReachFollowsItsLargestObject) {
    enum Change { kShrinks, kLeavesTheTile, kIsRemoved };
    struct Row {
        const char* name;
        Change change;
    } rows[] = {{"the largest shrinks", kShrinks}, {"the largest leaves the tile", kLeavesTheTile},
                {"the largest is removed", kIsRemoved}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUpStage(1800, 1800);
        SpatialDatabaseImplementation db;
        db.Initialize(&stage_);
        // Both filed in the tile of column 5, row 5 (x and y from 600 to 720).
        StageObject* large = Make(SO_TYPE_ACTOR, 630, 650, 0, 100, ActorFlags::ALIVE);
        StageObject* small = Make(SO_TYPE_ACTOR, 660, 660, 0, 10, ActorFlags::ALIVE);
        db.Add(large);
        db.Add(small);
        const SpatialDatabaseImplementation::TiledDatabase::Head* head = db.fine_grid->GetHead(5, 5);
        EXPECT_EQ(head->max_reach, 100.0f);
        switch (row.change) {
            case kShrinks:
                Place(large, 630, 650, 0, 8);
                large->NoteSpatialFieldsChanged();
                break;
            case kLeavesTheTile:
                Place(large, 1500, 1500, 0, 100);
                db.Update(large);
                break;
            case kIsRemoved: db.Remove(large); break;
        }
        EXPECT_EQ(head->max_reach, 10.0f);
        // The small one's box stretched 90 along x: filed at x 700, reaching 50 from there.
        const float box[6] = {650, 650, -10, 750, 670, 10};
        std::copy(box, box + 6, small->bounds + 4);
        small->NoteSpatialFieldsChanged();
        EXPECT_EQ(head->max_reach, 50.0f);
        // A box in the next tile that only the stretched part reaches.
        EXPECT_EQ(Box(db, kSpatialLayerActor, vec3_t{744, 660, 0}, vec3_t{8, 10, 10}), ObjectSet({small}));
        db.Free();
        TearDown();
        objects_.clear();
    }
}

// A query looks only as far round its box as the farthest reach of any object in the grid's
// inner tiles, and passes over a grid holding nothing of the layers it asks for. One object
// goes through a run of changes among a crowd of short-reaching actors and sound sources (one
// sound source in the stage-sized tile, and a far-reaching actor in a border tile, which the
// bound leaves out as such tiles are always looked at): after each the grid's reach bound is its
// farthest reaching inner tile's, and queries over all the tiles round it and out to the border,
// of each layer, answer as the type lists do.
TEST_F(SpatialTest, QueriesLookAsFarAsTheGridsFarthestReachAndSkipGridsWithoutTheirLayers) {
    SetUpStage(1800, 1800);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    // Actors and sound sources of reach 10, two to a tile over the inner tiles but those round
    // column 7, row 7, where the mover is.
    for (int row = 1; row < 14; row++) {
        for (int column = 1; column < 14; column++) {
            if (std::abs(row - 7) <= 2 && std::abs(column - 7) <= 2) continue;
            const float x = column * 120.0f + 40.0f, y = row * 120.0f + 40.0f;
            db.Add(Make(SO_TYPE_ACTOR, x, y, 0, 10, ActorFlags::ALIVE));
            db.Add(Make(SO_TYPE_SOUND_SOURCE, x + 40.0f, y + 40.0f, 0, 10));
        }
    }
    db.Add(Make(SO_TYPE_SOUND_SOURCE, 300, 300, 0, 400));
    db.Add(Make(SO_TYPE_ACTOR, 100, 900, 0, 100, ActorFlags::ALIVE));
    StageObject* mover = Make(SO_TYPE_ACTOR, 900, 900, 0, 10, ActorFlags::ALIVE);
    db.Add(mover);
    ASSERT_EQ(db.fine_grid->ReachBound(), 10);
    enum Change { kInPlace, kThroughIndex, kRemoved };
    struct Row {
        const char* name;
        float x, radius;  // where the mover's sphere goes, and its radius
        float stretch;    // how far its box reaches past its sphere along +x
        Change change;
        int bound;  // the fine grid's reach bound after it
        bool coarse_actor;  // whether the stage-sized tile then holds an actor
    } rows[] = {
        {"grows in place", 900, 100, 0, kInPlace, 100, false},
        {"shrinks in place", 900, 20, 0, kInPlace, 20, false},
        // Filed at x 945, reaching 65 from there.
        {"its box stretched in place", 900, 20, 90, kInPlace, 65, false},
        {"moved into the next tile", 1000, 20, 90, kThroughIndex, 65, false},
        {"grows past the fine grid", 1000, 150, 0, kInPlace, 10, true},
        {"shrinks back into the fine grid", 880, 30.5f, 0, kThroughIndex, 31, false},
        {"removed", 880, 30.5f, 0, kRemoved, 10, false},
    };
    for (const Row& row : rows) {
        Place(mover, row.x, 900, 0, row.radius);
        mover->bounds[7] += row.stretch;
        if (row.change == kInPlace) mover->NoteSpatialFieldsChanged();
        if (row.change == kThroughIndex) db.Update(mover);
        if (row.change == kRemoved) db.Remove(mover);
        EXPECT_EQ(db.fine_grid->ReachBound(), row.bound) << row.name;
        EXPECT_EQ((db.coarse_grid->layer_mask & kSpatialLayerActor) != 0, row.coarse_actor) << row.name;
        for (float y = 560; y <= 1240; y += 34) {
            for (float x = 20; x <= 1240; x += 34) {
                const vec3_t from{x, y, 0}, to{x + 9, y + 4, 0};
                float box[6];
                QueryReach(kSegmentQuery, from, to, 6, box);
                ASSERT_FALSE(db.WalksTypeLists(&stage_, kSpatialLayerActor, box));
                for (uint32_t layers : {kSpatialLayerActor, 1u << SO_TYPE_SOUND_SOURCE,
                                        kSpatialLayerActor | 1u << SO_TYPE_SOUND_SOURCE}) {
                    SCOPED_TRACE(testing::Message() << row.name << ", at " << x << " " << y << ", layers " << layers);
                    ExpectGridsAnswerAsTypeLists(db, kSegmentQuery, from, to, 6, layers, nullptr, 4096);
                    ExpectGridsAnswerAsTypeLists(db, kSphereQuery, from, to, 6, layers, nullptr, 4096);
                }
            }
        }
    }
    db.Free();
}

// A coordinate's grid cell is its quotient by the cell size rounded down, moved by the offset
// and clamped into the grid, for coordinates on and about the cells' edges, past both ends,
// far beyond any integer and not a number, in grids of one cell and of many.
TEST(SpatialGridCellTest, CellIsTheQuotientRoundedDownMovedAndClamped) {
    auto rounded_down = [](float coordinate, float size, int offset, int count) {
        const float cell = std::floor(coordinate / size) + static_cast<float>(offset);
        if (!(cell > 0.0f)) return 0;
        if (cell >= static_cast<float>(count - 1)) return count - 1;
        return static_cast<int>(cell);
    };
    const float coordinates[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 119.99999f, 120.0f, 120.00001f, -120.0f, -119.99999f,
                                 -0.5f, 239.5f, 240.0f, 2279.9998f, 2280.0f, 2400.0f, 2520.0f, 1.5e26f, -1.5e26f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::nanf(""), 16777216.0f, -16777216.0f};
    for (int count : {1, 2, 3, 20, 201}) {
        for (int offset : {-1, 0, 1}) {
            for (float coordinate : coordinates) {
                for (float size : {120.0f, 7.0f}) {
                    EXPECT_EQ(SpatialGridCell(coordinate, size, offset, count),
                              rounded_down(coordinate, size, offset, count))
                        << coordinate << " / " << size << " offset " << offset << " of " << count;
                }
            }
        }
    }
}

// An object with a part of its box in x or y not a number is filed by its sphere's centre,
// whichever part it is, and a box query of the tiles round it that reaches it only on that
// part's side (a part not a number reaches every box) finds it as the type lists do, also with
// an ordinary object round it filed after it in its tile (reaching none of the query boxes),
// whether the part was so when the object was filed or became so in place.
TEST_F(SpatialTest, ABoxPartNotANumberFilesTheObjectByItsSphere) {
    SetUpStage(1800, 1800);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    // Enough objects, far away, for the structured path.
    for (int i = 0; i < 20; i++) db.Add(Make(SO_TYPE_SOUND_SOURCE, 100.0f + 70 * i, 1500, 0, 5));
    struct Row {
        int part;
        vec3_t query;  // a box of half size 5 about it, beyond the object's box on that side
    } rows[] = {{4, {605, 650, 0}}, {5, {650, 605, 0}}, {7, {705, 650, 0}}, {8, {650, 705, 0}}};
    for (int round = 0; round < 8; round++) {
        const Row& row = rows[round % 4];
        const bool in_place = round >= 4;
        SCOPED_TRACE(testing::Message() << "bounds part " << row.part << (in_place ? ", in place" : ""));
        StageObject* object = Make(SO_TYPE_SOUND_SOURCE, 650, 650, 0, 10);
        if (!in_place) object->bounds[row.part] = std::nanf("");
        db.Add(object);
        // Larger on every side, so that the tile's box square does not rest on the other's box.
        StageObject* ordinary = Make(SO_TYPE_SOUND_SOURCE, 650, 650, 0, 30);
        db.Add(ordinary);
        if (in_place) {
            object->bounds[row.part] = std::nanf("");
            db.Update(object);
        }
        EXPECT_EQ(object->spatial_link, db.fine_grid->GetTile(5, 5));
        ASSERT_EQ(ordinary->spatial_link, object->spatial_link);
        const uint32_t layers = 1u << SO_TYPE_SOUND_SOURCE;
        float box[6];
        QueryReach(kBoxQuery, row.query, row.query, 5, box);
        ASSERT_FALSE(db.WalksTypeLists(&stage_, layers, box));
        EXPECT_EQ(Box(db, layers, row.query, vec3_t{10, 10, 10}).count(object), 1u);
        ExpectGridsAnswerAsTypeLists(db, kBoxQuery, row.query, row.query, 5, layers, nullptr, 4096);
        db.Remove(object);
        db.Remove(ordinary);
    }
    db.Free();
}

TEST_F(SpatialTest, RadiusPicksTheGridAndColumnsWrap) {
    SetUpStage(24120, 1200);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    EXPECT_EQ(db.fine_grid->columns, 201);
    EXPECT_EQ(db.fine_grid->stored_columns, 200);
    EXPECT_EQ(db.coarse_grid->tile_size, 24120);

    StageObject* coarse = Make(SO_TYPE_SOUND_SOURCE, 500, 500, 0, 120.0f);
    StageObject* fine = Make(SO_TYPE_SOUND_SOURCE, 500, 500, 0, 119.9f);
    StageObject* far_east = Make(SO_TYPE_SOUND_SOURCE, 200 * 120 + 60, 60, 0, 10.0f);
    StageObject* outside = Make(SO_TYPE_SOUND_SOURCE, -500, 99999, 0, 10.0f);
    // Coordinates far beyond any integer tile index, or not a number, clamp like any other.
    StageObject* remote = Make(SO_TYPE_SOUND_SOURCE, 1.5e26f, -1.5e26f, 0, 10.0f);
    StageObject* broken = Make(SO_TYPE_SOUND_SOURCE, std::nanf(""), std::nanf(""), 0, 10.0f);
    for (StageObject* object : {coarse, fine, far_east, outside, remote, broken}) db.Add(object);
    EXPECT_EQ(remote->spatial_link, db.fine_grid->GetTile(db.fine_grid->columns - 1, 0));
    EXPECT_EQ(broken->spatial_link, db.fine_grid->GetTile(0, 0));
    EXPECT_EQ(Sphere(db, 0xff, vec3_t{1.5e26f, -1.5e26f, 0}, 100.0f).count(remote), 1u);
    db.Remove(remote);
    db.Remove(broken);
    EXPECT_EQ(coarse->spatial_link, db.coarse_grid->GetTile(0, 0));
    EXPECT_EQ(fine->spatial_link, db.fine_grid->GetTile(4, 4));
    // Column 200 shares the tile of column 0.
    EXPECT_EQ(far_east->spatial_link, db.fine_grid->GetTile(0, 0));
    // Outside the stage: clamped into the border tile (column 0, last row).
    EXPECT_EQ(outside->spatial_link, db.fine_grid->GetTile(0, db.fine_grid->rows - 1));
    EXPECT_EQ(db.tiled_count, 4);

    // Moving within its tile leaves the tile's z-range as it was.
    auto* tile = static_cast<SpatialDatabaseImplementation::TiledDatabase::Tile*>(fine->spatial_link);
    const float min_z = tile->min_z;
    Place(fine, 510, 510, -5000, 119.9f);
    db.Update(fine);
    EXPECT_EQ(fine->spatial_link, tile);
    EXPECT_EQ(tile->min_z, min_z);
    db.Remove(fine);
    EXPECT_EQ(fine->spatial_link, nullptr);
    EXPECT_EQ(db.tiled_count, 3);
}

// A sphere query finds the objects whose bounding spheres it reaches, also where a sphere pokes
// out of the object's box: a static actor at the end of a row of them (filed in the tree) and a
// light; an object whose box the query box overlaps but whose sphere it misses is not found.
TEST_F(SpatialTest, SphereQueriesGoBySpheresNotBoxes) {
    SetUpStage(6000, 6000);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    SpatialDatabaseReferenceImplementation reference;
    reference.Initialize(&stage_);
    // Enough objects, far away, for the structured path.
    for (int i = 0; i < 520; i++) db.Add(Make(SO_TYPE_SOUND_SOURCE, 30.0f + 11 * i, 5500, 0, 5));
    std::vector<StageObject*> row;
    for (int i = 0; i < 12; i++) {
        row.push_back(Make(SO_TYPE_ACTOR, 1000.0f + 300 * i, 1000, 0, 10, ActorFlags::STATIC));
        PlaceInSmallBox(row.back(), 1000.0f + 300 * i, 1000, 0, 30, 10);
        db.Add(row.back());
    }
    ASSERT_GT(db.tree->roots[SO_TYPE_ACTOR]->children.Count(), 0) << "the row is split into pages";
    StageObject* light = Make(SO_TYPE_LIGHT, 3000, 3000, 0, 30);
    PlaceInSmallBox(light, 3000, 3000, 0, 30, 10);
    db.Add(light);
    StageObject* big_box_light = Make(SO_TYPE_LIGHT, 4000, 3000, 0, 10);
    PlaceInSmallBox(big_box_light, 4000, 3000, 0, 10, 40);
    db.Add(big_box_light);
    for (StageObject* object : row) reference.Add(object);
    struct Case {
        const char* what;
        vec3_t centre;
        float radius;
        StageObject* object;
        bool found;
    };
    const Case cases[] = {
        {"static actor reached beside its box", {955, 1000, 0}, 20, row[0], true},
        {"static actor reached below its box", {1000, 1000, 45}, 20, row[0], true},
        {"static actor out of reach", {945, 1000, 0}, 20, row[0], false},
        {"light reached beside its box", {3000, 3045, 0}, 20, light, true},
        {"light reached at a corner", {3030, 3030, 0}, 20, light, true},
        {"light whose box only is reached", {4035, 3035, 0}, 20, big_box_light, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t layers = kSpatialLayerActor | kSpatialLayerLight;
        EXPECT_EQ(Sphere(db, layers, c.centre, c.radius).count(c.object), c.found ? 1u : 0u);
        if (c.object->type == SO_TYPE_ACTOR) {
            EXPECT_EQ(Sphere(reference, layers, c.centre, c.radius).count(c.object), c.found ? 1u : 0u);
        }
    }
    db.Free();
}

// On a stage wider than the grids store, tiles are shared by columns 200 apart; a query
// spanning the width still gives each object once, and the frustum finds an object in a
// shared tile wherever it lies.
TEST_F(SpatialTest, QueriesOverAWideStageGiveEachObjectOnce) {
    SetUpStage(30000, 1200);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    ASSERT_GT(db.fine_grid->columns, db.fine_grid->stored_columns);
    for (int i = 0; i < 600; i++) db.Add(Make(SO_TYPE_SOUND_SOURCE, 25.0f + 49.5f * i, 60.0f + (i % 9) * 120, 0, 5));
    const vec3_t middle{15000, 600, 0};
    struct Case {
        const char* what;
        std::vector<StageObject*> items;
    };
    std::vector<StageObject*> boxed(4096);
    SpatialQuery box_query;
    box_query.layers = 0xFE;
    box_query.items = boxed.data();
    box_query.capacity = static_cast<int>(boxed.size());
    db.QueryBox(&box_query, middle, vec3_t{30000, 1200, 100});
    boxed.resize(box_query.count);
    Array<StageObject*> lists[8];
    SpatialQuery frustum_query;
    frustum_query.layers = 0xFE;
    frustum_query.lists = lists;
    // From beyond the west end, looking east along the stage.
    db.QueryFrustum(&frustum_query, LookingAlongX(vec3_t{-3000, 600, 0}, 10, 40000));
    const Case cases[] = {
        {"sphere", SphereList(db, 0xFE, middle, 15100)},
        {"box", boxed},
        {"frustum", std::vector<StageObject*>(lists[SO_TYPE_SOUND_SOURCE].begin(), lists[SO_TYPE_SOUND_SOURCE].end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectSet distinct(c.items.begin(), c.items.end());
        EXPECT_EQ(c.items.size(), distinct.size());
        EXPECT_EQ(distinct.size(), 600u);
    }
    db.Free();
}

TEST_F(SpatialTest, NinthObjectSplitsALeafUpToDepthEleven) {
    SetUpStage(6000, 6000);
    for (int depth : {11, 12}) {
        SpatialDatabaseImplementation db;
        db.Initialize(&stage_);
        SpatialDatabaseImplementation::TreeDatabase::Page* root = db.tree->roots[SO_TYPE_MARKER];
        root->depth = depth;  // a leaf at this depth
        std::vector<StageObject*> markers;
        for (int i = 0; i < 9; i++) {
            markers.push_back(Make(SO_TYPE_MARKER, 100.0f + 300 * i, 200, 0, 20));
            db.Add(markers.back());
            if (i < 8) {
                EXPECT_EQ(root->children.Count(), 0) << depth << " " << i;
            }
        }
        if (depth == 11) {
            ASSERT_EQ(root->children.Count(), 2);
            EXPECT_EQ(root->objects.Count(), 0);
            EXPECT_EQ(root->count, 9);
            EXPECT_EQ(root->children[0]->count + root->children[1]->count, 9);
            // The seeds are the two farthest apart.
            EXPECT_EQ(markers[0]->spatial_link, root->children[0]);
            EXPECT_EQ(markers[8]->spatial_link, root->children[1]);
        } else {
            EXPECT_EQ(root->children.Count(), 0);
            EXPECT_EQ(root->objects.Count(), 9);
        }
        root->depth = 0;
        EXPECT_EQ(db.tree->object_count, 9);
        for (StageObject* marker : markers) db.Remove(marker);
        EXPECT_EQ(db.tree->object_count, 0);
        EXPECT_EQ(root->count, 0);
    }
}

TEST_F(SpatialTest, LightsAreFoundWithoutBeingStored) {
    SetUpStage(6000, 6000);
    SpatialDatabaseImplementation db;
    db.Initialize(&stage_);
    for (int i = 0; i < 520; i++) db.Add(Make(SO_TYPE_SOUND_SOURCE, 30.0f + 11 * i, 5000, 0, 5));
    StageObject* light = Make(SO_TYPE_LIGHT, 1000, 1000, 0, 50);
    db.Add(light);
    EXPECT_EQ(light->spatial_link, &db.sentinel);
    for (int c = 0; c < db.fine_grid->stored_columns * db.fine_grid->stored_rows; c++) {
        for (StageObject* listed : db.fine_grid->tiles[c].objects) EXPECT_NE(listed, light);
    }
    EXPECT_EQ(Sphere(db, kSpatialLayerLight | kSpatialLayerActor, vec3_t{1000, 1000, 0}, 10).count(light), 1u);
    EXPECT_EQ(Sphere(db, kSpatialLayerLight, vec3_t{1000, 1000, 0}, 10).count(light), 1u);
    EXPECT_EQ(Sphere(db, kSpatialLayerActor, vec3_t{1000, 1000, 0}, 10).count(light), 0u);
    // A box query takes lights by box: this box misses the light's box.
    EXPECT_EQ(Box(db, 0xFE, vec3_t{1100, 1000, 0}, vec3_t{100, 100, 100}).count(light), 0u);
    EXPECT_EQ(Box(db, 0xFE, vec3_t{1060, 1000, 0}, vec3_t{100, 100, 100}).count(light), 1u);
}

TEST_F(SpatialTest, QueriesStopAtCapacity) {
    SetUpStage(6000, 6000);
    for (bool many : {false, true}) {
        SpatialDatabaseImplementation db;
        db.Initialize(&stage_);
        for (int i = 0; i < (many ? 600 : 50); i++) db.Add(Make(SO_TYPE_SOUND_SOURCE, 1000, 1000, 0, 5));
        StageObject* items[3];
        SpatialQuery query;
        query.layers = 0xFE;
        query.items = items;
        query.capacity = 3;
        db.QuerySphere(&query, vec3_t{1000, 1000, 0}, 10.0f);
        EXPECT_EQ(query.count, 3) << many;
        for (int t = 0; t < 8; t++) stage_.type_lists[t].Clear();
    }
}

TEST_F(SpatialTest, ReferenceRulesAndActorFilters) {
    SetUpStage(6000, 6000);
    SpatialDatabaseReferenceImplementation db;
    db.Initialize(&stage_);
    StageObject* alive = Make(SO_TYPE_ACTOR, 100, 100, 0, 10, ActorFlags::ALIVE | ActorFlags::SOLID);
    StageObject* dead = Make(SO_TYPE_ACTOR, 100, 130, 0, 10, ActorFlags::SOLID);
    StageObject* inactive = Make(SO_TYPE_ACTOR, 100, 100, 0, 10, ActorFlags::ALIVE);
    inactive->flags = 0;
    for (StageObject* object : {alive, dead, inactive}) db.Add(object);
    // Touching spheres count: distance 30 = 10 + 20.
    EXPECT_EQ(Sphere(db, kSpatialLayerActor, vec3_t{100, 160, 0}, 20), ObjectSet({dead}));
    // A box sharing a face (y = 140, the dead actor's max y) does not.
    EXPECT_EQ(Box(db, kSpatialLayerActor, vec3_t{100, 150, 0}, vec3_t{20, 20, 20}), ObjectSet());
    EXPECT_EQ(Box(db, kSpatialLayerActor, vec3_t{100, 149, 0}, vec3_t{20, 20, 20}), ObjectSet({dead}));

    ActorQueryFilterFlags flags;
    flags.required_flags = 0;
    SpatialQueryFilterActorQueryFilter adapter(&flags);
    EXPECT_EQ(Sphere(db, kSpatialLayerActor, vec3_t{100, 100, 0}, 100, &adapter), ObjectSet({alive, dead}));
    flags.required_flags = ActorFlags::ALIVE;
    EXPECT_EQ(Sphere(db, kSpatialLayerActor, vec3_t{100, 100, 0}, 100, &adapter), ObjectSet({alive}));
    ActorQueryFilter base;
    EXPECT_TRUE(base.Accept(static_cast<SOActor*>(dead)));

    // The frustum query reads the stage's lists: an unregistered, active object is found.
    db.Remove(alive);
    EXPECT_EQ(alive->spatial_link, nullptr);
    db.Remove(alive);  // not listed: only the link is cleared
    const Frustum frustum = LookingAlongX(vec3_t{0, 100, 0}, 10, 1000);
    EXPECT_EQ(InFrustum(db, kSpatialLayerActor, frustum), ObjectSet({alive, dead}));
    db.Free();
    EXPECT_EQ(db.objects.Count(), 2);  // Free keeps the list
}

}  // namespace
