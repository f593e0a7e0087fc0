// The stage's questions: cells by position, screen projection through the real camera,
// picking and light colour; line of sight, path walks and ray casts; spawn points and wall
// tiles; ground tiles and the height brushes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/program.h"
#include "engine/graphics/models/model_material.h"
#include "framework/stage/chunks/terrain_chunk.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/stage/stage_light_index.h"
#include "engine/data/data_exports.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

const float kWidth = 800.0f;
const float kHeight = 600.0f;
const uint32_t kStaticSolid = ActorFlags::STATIC | ActorFlags::SOLID;

// Hooks with a fixed shape for every actor, counting the precise circle tests.
class CountingHooks : public StageQueryHooks {
public:
    StageQueryActorShape GetShape(StageActor* actor) override {
        StageQueryActorShape shape;
        const float* p = actor->transform.stage_position;
        shape.sphere_centre = {p[0], p[1], p[2]};
        shape.sphere_radius = 10.0f;
        shape.circle_radius = circle;
        shape.half_height = 100.0f;
        return shape;
    }
    bool CircleTest(StageActor*, const vec3_t&, float) override {
        circle_tests++;
        return circle_hits;
    }
    bool HasTag(StageActor*, int32_t tag) override { return tag == tagged; }

    float circle = 10.0f;
    int circle_tests = 0;
    bool circle_hits = false;
    int32_t tagged = 0;
};

class StageQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = static_cast<int>(kWidth);
        program_.parameters.height = static_cast<int>(kHeight);
        previous_ = DRI_Program;
        DRI_Program = &program_;
        GroundTileType::DeleteAll();
        stage_.Initialize(4, 3, false, 2);
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) stage_.GetCell(x, y)->present = true;
        }
        stage_.query_hooks = &hooks_;
    }
    void TearDown() override {
        stage_.Free();
        GroundTileType::DeleteAll();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
    }
    void PaintAll() {
        GroundTileType* tile = GroundTileType::Create("grass");
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) stage_.GetCell(x, y)->tile_type = tile;
        }
    }
    void Look(const vec3_t& eye, const vec3_t& target) {
        SOCamera* camera = stage_.active_camera;
        for (int i = 0; i < 3; i++) camera->transform.position[i] = (&eye.x)[i];
        camera->transform.UpdateMatrices();
        camera->SetPerspective(10, 5000, 1.0f, kWidth / kHeight);
        camera->LookAt(eye, target, vec3_t{0, 0, -1});
    }
    StageObject* Create(int32_t type, float x, float y, float z = 0) {
        StageObjectCreateInfo info;
        info.type = type;
        info.position[0] = x, info.position[1] = y, info.position[2] = z;
        StageObject* object = stage_.CreateStageObject(info);
        if (object) stage_.FinishStageObjectCreation(object, false);
        return object;
    }
    SOActor* Actor(float x, float y, uint32_t flags, float z = 0) {
        SOActor* actor = static_cast<SOActor*>(Create(SO_TYPE_ACTOR, x, y, z));
        SetActorFlags(actor, flags);
        // An actor without a type has no collider to size it: the queries see a 16-unit sphere
        // and box around its position, as for a plain stage object.
        actor->StageObject::UpdateBounds();
        return actor;
    }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    CountingHooks hooks_;
};

TEST_F(StageQueriesTest, CellsByPositionClampAtAndBeyondTheEdges) {
    struct Case {
        float x, y;
        int cell_x, cell_y;
        bool inside;
    } cases[] = {
        {-30, -30, 0, 0, false}, {-60, 0, 0, 0, false}, {0, 0, 0, 0, true},
        {239.9f, 179.9f, 3, 2, true}, {240, 10, 3, 0, false}, {10, 5000, 0, 2, false},
    };
    for (const Case& c : cases) {
        StageCell* cell = stage_.GetCellAtPosition(c.x, c.y);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->x, c.cell_x) << c.x << "," << c.y;
        EXPECT_EQ(cell->y, c.cell_y) << c.x << "," << c.y;
        EXPECT_EQ(stage_.IsPositionInsideStage(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    EXPECT_TRUE(stage_.AreCellsPresentAround(vec3_t{120, 90, 0}, 60, 60));
    stage_.GetCell(3, 2)->present = false;
    EXPECT_FALSE(stage_.AreCellsPresentAround(vec3_t{120, 90, 0}, 1000, 1000));
}

TEST_F(StageQueriesTest, ScreenPointsProjectToPlaneAndGround) {
    const vec3_t target{120, 90, 0};
    Look(vec3_t{120, -200, -400}, target);
    const vec3_t plane = stage_.ProjectScreenPointToGroundPlane(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(plane.x, 120, 0.1f);
    EXPECT_NEAR(plane.y, 90, 0.1f);
    // No loaded chunk: the plane at the fallback height.
    stage_.GetChunk(0)->loaded = false;
    stage_.GetChunk(0)->state = CHUNK_STATE_UNLOADED;
    const vec3_t fallback = stage_.ProjectScreenPointToGround(kWidth / 2, kHeight / 2, -20);
    EXPECT_NEAR(fallback.z, -20, 1e-3f);
    // A loaded chunk with ground raised to -50 (up is -z) is hit first.
    StageChunk* chunk = stage_.GetChunk(0);
    chunk->loaded = true;
    chunk->state = CHUNK_STATE_LOADED;
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) stage_.GetCell(x, y)->SetHeight(-50);
    }
    const vec3_t ground = stage_.ProjectScreenPointToGround(kWidth / 2, kHeight / 2, -20);
    EXPECT_NEAR(ground.z, -50, 1e-2f);
    EXPECT_LT(ground.y, 90);
    // A level view: the centre ray runs parallel to the plane.
    Look(vec3_t{0, 0, -100}, vec3_t{100, 0, -100});
    const vec3_t parallel = stage_.ProjectScreenPointToPlane(kWidth / 2, kHeight / 2, 0);
    EXPECT_EQ(parallel.x, 0);
    EXPECT_EQ(parallel.y, 0);
    EXPECT_EQ(parallel.z, 0);
}

TEST_F(StageQueriesTest, PickingPrefersTheLaterObjectWithinFourUnits) {
    const vec3_t eye{120, -200, -400};
    const vec3_t target{120, 90, 0};
    Look(eye, target);
    const float length = std::sqrt(290.0f * 290 + 400.0f * 400);
    const vec3_t dir{0, 290 / length, 400 / length};
    struct Case {
        float farther;
        bool later_wins;
    } cases[] = {{3.0f, true}, {5.0f, false}, {-20.0f, true}};
    for (const Case& c : cases) {
        StageObject* first = Create(SO_TYPE_MARKER, target.x, target.y, target.z);
        StageObject* later =
            Create(SO_TYPE_MARKER, target.x, target.y + dir.y * c.farther, target.z + dir.z * c.farther);
        StageObject* picked = stage_.PickStageObject(kWidth / 2, kHeight / 2, 1u << SO_TYPE_MARKER, 10);
        EXPECT_EQ(picked, c.later_wins ? later : first) << c.farther;
        stage_.DeleteStageObject(first);
        stage_.DeleteStageObject(later);
    }
    // Nothing within the pick radius.
    Create(SO_TYPE_MARKER, 0, 0, 0);
    EXPECT_EQ(stage_.PickStageObject(0, 0, 1u << SO_TYPE_MARKER, 4), nullptr);
}

TEST_F(StageQueriesTest, DecalPickingUsesTheSmallMargin) {
    Look(vec3_t{120, -200, -400}, vec3_t{120, 90, 0});
    DecalType type;
    type.kind = DECAL_KIND_BITMAP;
    type.width = 64;
    type.height = 64;
    StageObject* marker = Create(SO_TYPE_MARKER, 120, 90, 0);
    SODecal* decal = static_cast<SODecal*>(Create(SO_TYPE_DECAL, 120, 90, 0));
    decal->decal_type = &type;
    for (int i = 0; i < 3; i++) decal->local_box[i] = -32, decal->local_box[3 + i] = 32;
    // The decal comes later in type order and lies on the marker: within 0.01 it wins.
    const uint32_t mask = (1u << SO_TYPE_MARKER) | (1u << SO_TYPE_DECAL);
    EXPECT_EQ(stage_.PickStageObject(kWidth / 2, kHeight / 2, mask, 10), decal);
    // Off its rectangle it is not hit at all.
    stage_.SetStageObjectPosition(decal, vec3_t{120, 160, 0});
    EXPECT_EQ(stage_.PickStageObject(kWidth / 2, kHeight / 2, mask, 10), marker);
}

TEST_F(StageQueriesTest, DecalsOfTheActorUnderTheRayWinWithinTenUnits) {
    const vec3_t eye{120, -200, -400};
    Look(eye, vec3_t{120, 90, 0});
    const float length = std::sqrt(290.0f * 290 + 400.0f * 400);
    SOActor* actor = Actor(120, 90, ActorFlags::ALIVE);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_DECAL;
    info.parent = actor;
    SODecal* decal = static_cast<SODecal*>(stage_.CreateStageObject(info));
    stage_.FinishStageObjectCreation(decal, false);
    const float corners[4][2] = {{-20, -20}, {20, -20}, {-20, 20}, {20, 20}};
    for (int i = 0; i < 4; i++) {
        decal->corners[i].position[0] = corners[i][0];
        decal->corners[i].position[1] = corners[i][1];
        decal->corners[i].position[2] = 0;
    }
    const uint32_t mask = (1u << SO_TYPE_MARKER) | (1u << SO_TYPE_DECAL);
    struct Case {
        float nearer;
        bool decal_wins;
    } cases[] = {{7, true}, {12, false}};
    for (const Case& c : cases) {
        StageObject* marker = Create(SO_TYPE_MARKER, 120, 90 - 290 / length * c.nearer, -400 / length * c.nearer);
        EXPECT_EQ(stage_.PickStageObject(kWidth / 2, kHeight / 2, mask, 10), c.decal_wins ? decal : marker)
            << c.nearer;
        stage_.DeleteStageObject(marker);
    }
}

TEST_F(StageQueriesTest, LightColourAddsWeightedLightsAndClampsEachChannel) {
    SOLight* light = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, 100, 100, 0));
    ASSERT_NE(light, nullptr);
    light->radius = 100;
    light->color[0] = 1, light->color[1] = 0.5f, light->color[2] = 0;
    struct Case {
        float ambient;
        bool for_actors, for_ground;
        float expected[4];
    } cases[] = {
        {0.0f, true, false, {0.5f, 0.25f, 0.0f, 1.0f}},
        {1.0f, true, true, {1.0f, 1.0f, 1.0f, 1.0f}},
        {0.0f, false, false, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        stage_.SetAmbientLight(c.ambient, c.ambient, c.ambient);
        float rgba[4];
        stage_.GetLightColorAtPoint(vec3_t{150, 100, 0}, c.for_actors, c.for_ground, 0, rgba);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(rgba[i], c.expected[i], 1e-4f) << c.ambient << " " << i;
    }
}

// While a loaded stage's objects are placed, the light colour comes through the light index:
// it is the full walk's, bit for bit, for lights near and far, on and off the stage (also far
// beyond what an int holds), of no, negative or huge reach, at points with and without a reach
// of their own, and after lights moved, changed their reach, came and went inside the scope.
TEST_F(StageQueriesTest, TheLightIndexGivesTheColourOfTheWalkOverEveryLight) {
    stage_.Initialize(40, 40, false, 2);  // 2400 units a side: the index has cells to file in
    std::mt19937 draw(5);
    std::uniform_real_distribution<float> place(-300, 2700), reach(0, 250), tint(0, 1);
    std::vector<SOLight*> lights;
    auto add = [&] {
        SOLight* light = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, place(draw), place(draw), place(draw) / 10));
        light->SetRadius(reach(draw));
        light->SetColor(tint(draw), tint(draw), tint(draw));
        light->affects_ground_grid = draw() % 2;
        lights.push_back(light);
        return light;
    };
    for (int i = 0; i < 150; i++) ASSERT_NE(add(), nullptr);
    lights[3]->SetRadius(-5.0f);
    lights[4]->SetRadius(1e6f);
    lights[5]->SetRadius(0.0f);
    // Places far outside the stage, beyond what an int holds.
    stage_.SetStageObjectPosition(lights[6], vec3_t{-4.5e24f, 3e30f, 0});
    stage_.SetStageObjectPosition(lights[7], vec3_t{2e20f, -1e12f, 0});
    stage_.SetAmbientLight(0.1f, 0.1f, 0.1f);
    auto colours = [&](bool indexed) {
        std::unique_ptr<StageLightIndexScope> scope(indexed ? new StageLightIndexScope(&stage_) : nullptr);
        std::mt19937 points(9);
        std::vector<float> out;
        for (int q = 0; q < 300; q++) {
            const vec3_t p{place(points), place(points), place(points) / 20};
            const float r = q % 3 == 0 ? 30.0f : 0.0f;
            float rgba[4];
            if (q % 2) stage_.GetLightColorAtPoint(p, q % 4 == 1, true, r, rgba);
            else stage_.GetLightColorAtSurface(p, vec3_t{0, 0.6f, -0.8f}, true, q % 4 == 0, r, rgba);
            out.insert(out.end(), rgba, rgba + 4);
        }
        return out;
    };
    EXPECT_EQ(colours(true), colours(false));

    // A point no light reaches but the unbounded one, which adds no colour.
    lights[4]->SetColor(0, 0, 0);
    const vec3_t p{-900, -900, 0};
    lights[10]->SetRadius(10);
    stage_.SetStageObjectPosition(lights[10], vec3_t{2000, 2000, 0});
    float before[4], after[4];
    {
        StageLightIndexScope scope(&stage_);
        stage_.GetLightColorAtPoint(p, false, true, 0, before);
        stage_.SetStageObjectPosition(lights[10], vec3_t{-900, -890, 0});
        lights[10]->SetRadius(80);
        lights[10]->affects_ground_grid = 1;
        lights[10]->SetColor(1, 1, 1);
        float moved[4];
        stage_.GetLightColorAtPoint(p, false, true, 0, moved);
        EXPECT_NEAR(moved[0], 0.1f + (80.0f - 10.0f) / 80.0f, 1e-5f) << "the moved light, seen at once";
        stage_.SetStageObjectPosition(lights[12], vec3_t{2000, 2000, 0});
        stage_.DeleteStageObject(lights[11]);
        SOLight* added = add();
        stage_.SetStageObjectPosition(added, vec3_t{-905, -900, 0});
        added->SetRadius(40);
        stage_.GetLightColorAtPoint(p, false, true, 0, after);
    }
    float walked[4];
    stage_.GetLightColorAtPoint(p, false, true, 0, walked);
    EXPECT_NE(std::vector<float>(after, after + 4), std::vector<float>(before, before + 4));
    EXPECT_EQ(std::vector<float>(after, after + 4), std::vector<float>(walked, walked + 4));
}

TEST_F(StageQueriesTest, LightSetsForABoxHoldTheAmbientAndThePointLightsThatReachIt) {
    SOLight* light = static_cast<SOLight*>(Create(SO_TYPE_LIGHT, 100, 100, 0));
    ASSERT_NE(light, nullptr);
    light->SetRadius(100);
    light->SetColor(1, 0.5f, 0);
    light->affects_ground_grid = 0;
    stage_.SetAmbientLight(0.25f, 0.25f, 0.25f);
    // Each row asks another influence combination (each fills its own cache entry).
    struct Case {
        float box[6];
        bool for_static, for_dynamic, for_ground;
        int points;
    } cases[] = {
        {{150, 90, -10, 170, 110, 10}, false, true, false, 1},    // within reach
        {{1000, 90, -10, 1020, 110, 10}, true, true, false, 0},   // too far
        {{150, 90, -10, 170, 110, 10}, false, false, true, 0},    // the light leaves the ground out
    };
    for (const Case& c : cases) {
        StageLightSet lights;
        lights.point_count = 5;
        stage_.CollectLightsForBounds(&lights, c.box, c.for_static, c.for_dynamic, c.for_ground);
        EXPECT_FLOAT_EQ(lights.ambient[0], 0.25f);
        EXPECT_EQ(lights.directional_count, 0);
        ASSERT_EQ(lights.point_count, c.points) << c.box[0] << c.for_ground;
        if (c.points == 0) continue;
        EXPECT_FLOAT_EQ(lights.point[0].position_radius[0], 100.0f);
        EXPECT_FLOAT_EQ(lights.point[0].position_radius[3], 100.0f);
        EXPECT_FLOAT_EQ(lights.point[0].color[1], 0.5f);
    }
}

TEST_F(StageQueriesTest, ListenerMatrixTakesTheEyeToTheOrigin) {
    const vec3_t eye{10, 20, -30};
    stage_.SetListener(eye, vec3_t{0, 0, 2}, vec3_t{0, -3, 0}, 50);
    EXPECT_EQ(stage_.sound_listener.forward[2], 1);
    EXPECT_EQ(stage_.sound_listener.up[1], -1);
    EXPECT_EQ(stage_.sound_listener.distance_offset, 50);
    const float* m = stage_.sound_listener.inverted_matrix;
    for (int r = 0; r < 3; r++) {
        EXPECT_NEAR(m[4 * r] * eye.x + m[4 * r + 1] * eye.y + m[4 * r + 2] * eye.z + m[4 * r + 3], 0, 1e-4f) << r;
    }
    stage_.SetListener(eye, vec3_t{0, 0, 0}, vec3_t{0, -1, 0}, 0);  // a zero vector stays zero
    EXPECT_EQ(stage_.sound_listener.forward[0], 0);
    EXPECT_EQ(stage_.sound_listener.forward[2], 0);
}

TEST_F(StageQueriesTest, LineOfSightRestoresBothActorsSolidityExactly) {
    SOActor* a = Actor(30, 30, kStaticSolid | 0x1000);
    SOActor* b = Actor(210, 30, ActorFlags::SOLID | ActorFlags::ALIVE);
    EXPECT_TRUE(stage_.HasLineOfSightBetweenActors(a, b, 0));
    EXPECT_EQ(GetActorFlags(a), kStaticSolid | 0x1000);
    EXPECT_EQ(GetActorFlags(b), ActorFlags::SOLID | ActorFlags::ALIVE);
    EXPECT_TRUE(stage_.HasLineOfSightBetweenActors(a, a, 0));
    EXPECT_EQ(GetActorFlags(a), kStaticSolid | 0x1000);
    // A solid actor between them blocks, unless excluded by its flags or from sight tests.
    SOActor* wall = Actor(120, 30, ActorFlags::SOLID | 0x100);
    EXPECT_FALSE(stage_.HasLineOfSightBetweenActors(a, b, 0));
    EXPECT_TRUE(stage_.HasLineOfSightBetweenActors(a, b, 0x100));
    SetActorFlags(wall, ActorFlags::SOLID | 0x20);
    EXPECT_TRUE(stage_.HasLineOfSightBetweenActors(a, b, 0));
}

TEST_F(StageQueriesTest, PathWalkSamplesAtNineTenthsOfTheRadius) {
    Actor(30, 30, kStaticSolid);
    hooks_.circle = 200;  // every sample reaches the actor
    struct Case {
        float length;
        int samples;
    } cases[] = {{0.4f, 2}, {0.3f, 1}, {90.0f, 11}};
    for (const Case& c : cases) {
        hooks_.circle_tests = 0;
        EXPECT_TRUE(stage_.IsPathClearOfActors(vec3_t{30, 30, 0}, vec3_t{30 + c.length, 30, 0}, 0, nullptr, 0, 0,
                                               10, 0));
        EXPECT_EQ(hooks_.circle_tests, c.samples) << c.length;
    }
    hooks_.circle_hits = true;
    EXPECT_FALSE(stage_.IsPathClearOfActors(vec3_t{30, 30, 0}, vec3_t{60, 30, 0}, 0, nullptr, 0, 0, 10, 0));
    // Outside the actor's vertical extent nothing is tested.
    EXPECT_TRUE(stage_.IsPathClearOfActors(vec3_t{30, 30, 0}, vec3_t{60, 30, 0}, 0, nullptr, 0, 0, 10, 500));
}

TEST_F(StageQueriesTest, PassableActorReportsItselfEvenWhenItDoesNotBlock) {
    hooks_.circle_hits = true;
    Actor(30, 30, kStaticSolid | 0x4000);
    struct Case {
        uint32_t options;
        bool clear;
    } cases[] = {{1, true}, {0, false}};
    for (const Case& c : cases) {
        bool passable = false;
        EXPECT_EQ(stage_.IsPathClearOfActors(vec3_t{20, 30, 0}, vec3_t{40, 30, 0}, c.options, &passable, 0, 0, 10, 0),
                  c.clear);
        EXPECT_TRUE(passable) << c.options;
    }
    // The indestructible bit makes it an ordinary blocker that reports nothing.
    SetActorFlags(stage_.GetActorByIndex(0), kStaticSolid | 0x4000 | 0x800);
    bool passable = true;
    EXPECT_FALSE(stage_.IsPathClearOfActors(vec3_t{20, 30, 0}, vec3_t{40, 30, 0}, 1, &passable, 0, 0, 10, 0));
    EXPECT_FALSE(passable);
    // Tags filter the candidates.
    hooks_.tagged = 7;
    EXPECT_TRUE(stage_.IsPathClearOfActors(vec3_t{20, 30, 0}, vec3_t{40, 30, 0}, 0, nullptr, 7, 0, 10, 0));
    EXPECT_TRUE(stage_.IsSweepClearOfActors(vec3_t{20, 30, 0}, vec3_t{40, 30, 0}, 7, 0, nullptr, 5));
    EXPECT_FALSE(stage_.IsSweepClearOfActors(vec3_t{20, 30, 0}, vec3_t{40, 30, 0}, 0, 7, nullptr, 5));
}

TEST_F(StageQueriesTest, RayCastsGiveTheNearestHitOrNothing) {
    const StageRayHit none = stage_.RayCastActors(vec3_t{0, 30, 0}, vec3_t{240, 30, 0}, 0, 0);
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.object, nullptr);
    EXPECT_EQ(none.triangle_index, -1);
    EXPECT_EQ(none.normal.x, 1);
    const StageRayHit mesh = stage_.RayCastStageObjectMeshes(vec3_t{0, 30, 0}, vec3_t{240, 30, 0}, ~0u, 0);
    EXPECT_FALSE(mesh.hit);
    EXPECT_EQ(mesh.triangle_index, -1);

    SOActor* near_actor = Actor(120, 30, ActorFlags::ALIVE);
    SOActor* far_actor = Actor(200, 30, ActorFlags::ALIVE);
    Actor(60, 30, 0);  // not alive: ray casts skip it
    StageRayHit hit = stage_.RayCastActors(vec3_t{0, 30, 0}, vec3_t{240, 30, 0}, 0, 0);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.object, near_actor);
    EXPECT_NEAR(hit.point.x, 110, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
    Array<StageObjectHandle> excluded;
    StageObjectHandle near_handle;
    near_handle.Set(near_actor);
    excluded.Add(near_handle);
    hit = stage_.RayCastActorsExcluding(vec3_t{0, 30, 0}, vec3_t{240, 30, 0}, 0, &excluded);
    EXPECT_EQ(hit.object, far_actor);
}

// An object put onto the ground lands on the terrain, or on top of an actor standing there (up
// is -z), never on itself; a child's landing point is carried into its parent's space.
TEST_F(StageQueriesTest, PlacingOnTheGroundLandsOnTheTerrainOrOnTopOfAnActor) {
    SOActor* standing = Actor(120, 30, ActorFlags::ALIVE);
    Actor(200, 90, ActorFlags::ALIVE, -300);
    stage_.GetCell(0, 2)->SetHeight(-20.0f);
    StageObject* marker = Create(SO_TYPE_MARKER, 0, 0, -500);
    marker->transform.angles[2] = 1.0f;
    marker->transform.scale = 2.0f;
    marker->transform.UpdateMatrices();
    struct Case {
        float x, y, z;
    } cases[] = {
        {120, 30, -10.0f},  // the top of the actor's sphere (radius 10 in these hooks)
        {30, 150, -20.0f},  // a raised cell
        {200, 90, -310.0f},
    };
    for (const Case& c : cases) {
        stage_.PlaceStageObjectOnGround(marker, c.x, c.y);
        EXPECT_NEAR(marker->transform.stage_position[0], c.x, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(marker->transform.stage_position[1], c.y, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(marker->transform.stage_position[2], c.z, 1e-3f) << c.x << "," << c.y;
    }
    EXPECT_FLOAT_EQ(marker->transform.angles[2], 1.0f);
    EXPECT_FLOAT_EQ(marker->transform.scale, 2.0f);
    // An actor never lands on itself.
    stage_.PlaceStageObjectOnGround(standing, 120, 30);
    EXPECT_NEAR(standing->transform.stage_position[2], 0.0f, 1e-3f);

    StageObject* parent = Create(SO_TYPE_MARKER, 60, 60, 0);
    marker->SetParent(parent, true);
    stage_.PlaceStageObjectOnGround(marker, 120, 30);
    EXPECT_NEAR(marker->transform.position[0], 60.0f, 1e-3f);
    EXPECT_NEAR(marker->transform.position[1], -30.0f, 1e-3f);
    EXPECT_NEAR(marker->transform.stage_position[2], -10.0f, 1e-3f);
}

// A cell has a wall when a living WALL actor stands on its square; other actors, dead walls and
// walls on the neighbouring cell do not count.
TEST_F(StageQueriesTest, ACellHasAWallWhenALivingWallActorStandsOnIt) {
    StageQueryHooks hooks;
    SOActor* wall = Actor(90, 30, ActorFlags::SOLID | 0x4000);  // on cell (1, 0)
    Actor(150, 30, ActorFlags::SOLID);                           // on cell (2, 0), no wall
    SOActor* ruin = Actor(210, 90, ActorFlags::SOLID | 0x4000);  // on cell (3, 1), dead
    ruin->attributes.hit_points = 0.0f;
    for (int i = 0; i < stage_.GetNumActors(); i++) stage_.spatial_database->Update(stage_.GetActorByIndex(i));
    struct Case {
        int x, y;
        bool wall;
    } cases[] = {{1, 0, true}, {0, 0, false}, {2, 0, false}, {3, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.wall, hooks.CellHasWall(&stage_, stage_.GetCell(c.x, c.y))) << c.x << "," << c.y;
    }
    EXPECT_NE(nullptr, wall);
}

TEST_F(StageQueriesTest, SpawnPointsNeedGroundAndNoBlockingActor) {
    GroundTileType* hidden = GroundTileType::Create("hidden");
    hidden->skip_rendering = true;
    // No ground tile: a hole, never free.
    EXPECT_FALSE(stage_.IsSpawnPointFree(30, 30, 0));
    PaintAll();
    EXPECT_TRUE(stage_.IsSpawnPointFree(30, 30, 0));
    stage_.GetCell(0, 0)->SetHeight(5);  // below the ground plane: a pit
    EXPECT_FALSE(stage_.IsSpawnPointFree(30, 30, 0));
    stage_.GetCell(0, 0)->SetHeight(0);
    stage_.GetCell(0, 0)->tile_type = hidden;
    Actor(30, 30, ActorFlags::SOLID);
    EXPECT_TRUE(stage_.IsSpawnPointFree(30, 30, 0));  // the actor carries no blocking tag
    hooks_.tagged = 3;
    stage_.spawn_blocking_tag = 3;
    EXPECT_FALSE(stage_.IsSpawnPointFree(30, 30, 0));
}

TEST_F(StageQueriesTest, NearestGroundTileSearchesRingsInsideTheStage) {
    GroundTileType* tile = GroundTileType::Create("grass");
    StageCell* corner = stage_.GetCell(0, 0);
    EXPECT_EQ(stage_.FindNearestCellWithGroundTile(corner), nullptr);
    stage_.GetCell(2, 2)->tile_type = tile;
    stage_.GetCell(2, 0)->tile_type = tile;
    EXPECT_EQ(stage_.FindNearestCellWithGroundTile(corner), stage_.GetCell(2, 0));
    stage_.GetCell(0, 1)->tile_type = tile;
    EXPECT_EQ(stage_.FindNearestCellWithGroundTile(corner), stage_.GetCell(0, 1));
    EXPECT_EQ(stage_.FindNearestCellWithGroundTile(stage_.GetCell(0, 1)), stage_.GetCell(0, 1));
}

TEST_F(StageQueriesTest, WallTileHeightsDifferBetweenLookupsAndDeletion) {
    SOActor* wall = Actor(60, 60, kStaticSolid, 11);
    Actor(60.1f, 60, kStaticSolid, 10);  // off the grid point
    ASSERT_EQ(stage_.QueryWallTileActors(60, 1, 1).Count(), 1);
    EXPECT_EQ(stage_.QueryDeadWallTileActors(60, 1, 1).Count(), 0);
    EXPECT_EQ(stage_.GetFirstWallTileActor(60, 1, 1, 10, 0), nullptr);
    EXPECT_FALSE(IsStageObjectAtHeight(wall, 10));
    EXPECT_EQ(stage_.GetFirstWallTileActor(60, 1, 1, 11.5f, ActorFlags::SOLID), wall);
    EXPECT_EQ(stage_.GetFirstWallTileActor(60, 1, 1, 11.5f, ActorFlags::ALIVE), nullptr);
    stage_.DeleteWallTileActors(60, 1, 1, 10);
    EXPECT_EQ(stage_.QueryWallTileActors(60, 1, 1).Count(), 0);
    EXPECT_EQ(stage_.GetNumActors(), 1);
}

// The vertex at (x, y) of the first collected cell holding it.
StageCellVertex* VertexAt(Stage& stage, float x, float y) {
    for (StageCell* cell : stage.CollectGroundCells(vec3_t{x, y, 0}, 1)) {
        for (StageCellVertex& v : cell->vertices) {
            if (v.x == x && v.y == y) return &v;
        }
    }
    return nullptr;
}

TEST_F(StageQueriesTest, BrushesWeighTheRadiusEdgeByKind) {
    PaintAll();
    const vec3_t corner{60, 60, 0};
    EXPECT_EQ(stage_.CollectGroundCells(corner, 30).Count(), 4);
    struct Case {
        int kind;  // 0 adjust, 1 smoothen, 2 set, 3 paint
        bool edge_changed;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    const float red[4] = {1, 0, 0, 1};
    for (const Case& c : cases) {
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) {
                StageCell* cell = stage_.GetCell(x, y);
                cell->SetHeight(0);
                for (StageCellVertex& v : cell->vertices) v.colour = 0xFFFFFFFFu;
            }
        }
        VertexAt(stage_, 90, 60)->z = 4;  // on the edge; smoothing would pull it to the mean
        switch (c.kind) {
            case 0: stage_.AdjustGroundHeightAtPosition(corner, 30, -10); break;
            case 1: stage_.SmoothenGroundHeightAtPosition(corner, 30, 1); break;
            case 2: stage_.SetGroundHeightAtPosition(corner, 30, -10); break;
            case 3: stage_.PaintGroundVertexColorAtPosition(corner, red, 30); break;
        }
        const StageCellVertex* edge = VertexAt(stage_, 90, 60);
        const bool changed = c.kind == 3 ? edge->colour != 0xFFFFFFFFu : edge->z != 4;
        EXPECT_EQ(changed, c.edge_changed) << c.kind;
        // Beyond the radius nothing changes.
        EXPECT_EQ(VertexAt(stage_, 90, 90)->z, 0) << c.kind;
        EXPECT_EQ(VertexAt(stage_, 90, 90)->colour, 0xFFFFFFFFu) << c.kind;
    }
    // Adjust at the centre moves by the full amount in every cell sharing the corner.
    stage_.AdjustGroundHeightAtPosition(corner, 30, -10);
    for (StageCell* cell : stage_.CollectGroundCells(corner, 1)) {
        for (const StageCellVertex& v : cell->vertices) {
            if (v.x == 60 && v.y == 60) {
                EXPECT_NEAR(v.z, -10, 1e-4f);
            }
        }
    }
}

TEST_F(StageQueriesTest, SmoothingWithALargeFactorReachesTheAverage) {
    PaintAll();
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 4; x++) {
            for (int i = 0; i < 9; i++) stage_.GetCell(x, y)->vertices[i].z = static_cast<float>((x * 7 + y * 3 + i) % 11);
        }
    }
    const vec3_t centre{120, 90, 0};
    const float average = stage_.GetAverageGroundHeight(centre, 70);
    stage_.SmoothenGroundHeightAtPosition(centre, 70, 100);
    for (StageCell* cell : stage_.CollectGroundCells(centre, 70)) {
        for (const StageCellVertex& v : cell->vertices) {
            const float w = 1 - std::sqrt((v.x - 120) * (v.x - 120) + (v.y - 90) * (v.y - 90)) / 70;
            if (w >= 0.01f) {
                EXPECT_NEAR(v.z, average, 1e-3f) << v.x << "," << v.y;
            }
        }
    }
}

TEST_F(StageQueriesTest, HugeBrushRadiusReservesOnlyTheGrid) {
    PaintAll();
    const float radii[] = {1e30f, INFINITY, 3e9f};
    for (float radius : radii) {
        Array<StageCell*> cells = stage_.CollectGroundCells(vec3_t{120, 90, 0}, radius);
        EXPECT_EQ(cells.Count(), 12);
        EXPECT_LE(cells.Capacity(), 32);
    }
    EXPECT_EQ(stage_.CollectGroundCells(vec3_t{120, 90, 0}, NAN).Count(), 1);
    stage_.AdjustGroundHeightAtPosition(vec3_t{120, 90, 0}, 1e30f, -1);  // every vertex, a tiny weight
}

TEST_F(StageQueriesTest, WeldingGivesACellsHeightsToItsNeighbours) {
    PaintAll();
    stage_.GetCell(1, 1)->SetHeight(-20);
    stage_.WeldGroundVerticesOfCell(1, 1);
    // The shared corner of the four cells around (60, 60) and the shared edge with (2, 1).
    for (StageCellVertex* v : stage_.FindCoincidentVertices(vec3_t{60, 60, 0})) EXPECT_EQ(v->z, -20);
    EXPECT_EQ(stage_.FindCoincidentVertices(vec3_t{60, 60, 0}).Count(), 4);
    EXPECT_EQ(stage_.GetCell(2, 1)->GetVertex(0, 1).z, -20);
    EXPECT_EQ(stage_.GetCell(2, 1)->GetVertex(1, 1).z, 0);
    EXPECT_FALSE(stage_.GetCell(2, 1)->flat);
    // The nearest vertex lookup takes the first within 30 in cell and vertex order.
    StageCellVertex* near_vertex = stage_.FindGroundVertexNear(vec3_t{70, 70, 0});
    ASSERT_NE(near_vertex, nullptr);
    EXPECT_EQ(near_vertex->x, 60);
    EXPECT_EQ(near_vertex->y, 60);
    stage_.WeldGroundVerticesOfCell(9, 9);  // outside: nothing
}

TEST_F(StageQueriesTest, NormalsIgnoreCliffSamples) {
    PaintAll();
    struct Case {
        float step;  // height of the middle column of cell (2, 1)
        bool level;
    } cases[] = {{-100, true}, {-40, false}};
    for (const Case& c : cases) {
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) stage_.GetCell(x, y)->SetHeight(0);
        }
        StageCell* cell = stage_.GetCell(2, 1);
        for (int r = 0; r < 3; r++) cell->GetVertex(1, r).z = c.step, cell->GetVertex(2, r).z = c.step;
        cell->UpdateFlags();
        Array<StageCell*> cells;
        cells.Add(stage_.GetCell(1, 1));
        stage_.RecomputeGroundNormals(cells);
        const StageCellVertex& edge = stage_.GetCell(1, 1)->GetVertex(2, 1);  // at x 120, no seam
        if (c.level) {
            EXPECT_NEAR(edge.normal_x, 0, 1e-5f);
            EXPECT_NEAR(edge.normal_z, -1, 1e-5f);
        } else {
            EXPECT_LT(edge.normal_x, -0.1f);
        }
    }
}

TEST_F(StageQueriesTest, GroundChangesRelayDecalsAndSkipUnloadedCells) {
    PaintAll();
    DecalType type;
    type.kind = DECAL_KIND_BITMAP;
    type.width = 16;
    type.height = 16;
    SODecal* decal = static_cast<SODecal*>(Create(SO_TYPE_DECAL, 90, 90, 0));
    decal->decal_type = &type;
    decal->wrap_along_surface = 0;
    StageChunk* chunk = stage_.GetChunk(0);
    for (int i = 0; i < chunk->terrain_chunk_count; i++) {
        TerrainChunk& terrain = chunk->terrain_chunks[i];
        terrain.ground_dirty = terrain.decals_dirty = terrain.static_actors_dirty = terrain.depth_dirty = false;
    }
    stage_.SetGroundTileZ(1, 1, -25);
    for (const DecalCorner& corner : decal->corners) EXPECT_NEAR(corner.position[2], -25, 1e-4f);
    stage_.SetGroundHeightAtPosition(vec3_t{90, 90, 0}, 40, -35);
    EXPECT_NEAR(decal->corners[0].position[2], -35, 1e-4f);
    // The terrain chunk under the changed cell is flagged for its ground, decal and static-actor
    // rebuild.
    for (int i = 0; i < chunk->terrain_chunk_count; i++) {
        const TerrainChunk& terrain = chunk->terrain_chunks[i];
        if (!terrain.HoldsCell(1, 1)) continue;
        EXPECT_TRUE(terrain.ground_dirty && terrain.decals_dirty && terrain.static_actors_dirty) << i;
    }

    // Outside the grid or in a chunk without cells nothing changes.
    stage_.SetGroundTile(-1, 0, nullptr, 0, 1, nullptr);
    stage_.SetGroundTileZ(4, 0, -5);
    stage_.GetChunk(0)->FreeCells();
    stage_.SetGroundTile(0, 0, nullptr, 0, 1, nullptr);
    stage_.SetGroundTileZ(0, 0, -5);
    EXPECT_EQ(stage_.CollectGroundCells(vec3_t{30, 30, 0}, 100).Count(), 0);
}

}  // namespace
