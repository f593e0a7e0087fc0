// Collider models: loading actor-type files with every kind of collider (and the broken ones),
// saving and reading back per type, the shapes and derived sizes, bounds placed and transformed,
// and the two-dimensional, cylinder and segment tests.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/geometry.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/physics/collider_model.h"
#include "tests/framework/physics/collider_test_support.h"

namespace {

using collider_test::ColliderTest;

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts) {
        if (t == text) return true;
    }
    return false;
}

// Models the loader may name, found through the model hook.
std::map<std::string, Model*> g_models;
Model* FindModel(const char* name, bool) {
    auto it = g_models.find(name);
    return it == g_models.end() ? nullptr : it->second;
}

class ColliderModelTest : public ColliderTest {
protected:
    void SetUp() override {
        ColliderTest::SetUp();
        collider_test::BuildCube100(&cube_);
        g_models.clear();
        ColliderModel::find_model = FindModel;
    }
    void TearDown() override {
        ColliderModel::find_model = ColliderModel::FindModelInModelManager;
        g_models.clear();
        ColliderTest::TearDown();
    }

    Model cube_{"models/cube.model"};
};

TEST_F(ColliderModelTest, BrokenAndModelColliderFilesLoad) {
    struct Case {
        const char* file;
        bool type_has_model;
        int type;
        const char* warning;  // a framework warning (logged), or null
        const char* popup;    // or null
        bool shape;
    } cases[] = {
        {"null_collider.xml", false, ColliderModel::TYPE_NONE, "Actor 'enemy' has collider set to NULL. Converting it to NONE.",
         nullptr, false},
        {"unknown_collider.xml", false, ColliderModel::TYPE_NONE,
         "Actor 'enemy' has collider set to NULL. Converting it to NONE.", "[POPUP] Unknown collider type 'WOBBLY'", false},
        {"missing_collider.xml", true, ColliderModel::TYPE_NONE,
         "Actor 'enemy' is missing collider info. Converting it to NONE.", nullptr, false},
        {"mesh_collider.xml", false, ColliderModel::TYPE_MESH, "Using mesh collider without a model!", nullptr, false},
        {"mesh_collider.xml", true, ColliderModel::TYPE_MESH, nullptr, nullptr, true},
        {"hull_collider.xml", true, ColliderModel::TYPE_CONVEX_HULL, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.type_has_model ? " with model" : ""));
        ClearConsole();
        DMDatabase database;
        LoadFixture(&database, c.file);
        ColliderActorType type;
        type.name = "enemy";
        type.model = c.type_has_model ? &cube_ : nullptr;
        ColliderModel collider;
        collider.Load(&type, &database, false);
        EXPECT_EQ(c.type, collider.type);
        EXPECT_EQ(c.shape, collider.shape != nullptr);
        if (c.warning) {
            EXPECT_TRUE(Has(Logs(), c.warning)) << testing::PrintToString(Logs());
        } else {
            EXPECT_EQ(std::vector<std::string>{}, Logs());
        }
        std::vector<std::string> popups = Popups();
        for (std::string& p : popups) p = "[POPUP] " + p;
        EXPECT_EQ(c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{}, popups);
    }
}

TEST_F(ColliderModelTest, NullTypeTextIsReportedAsNull) {
    EXPECT_EQ(ColliderModel::TYPE_NULL, ParseColliderType(nullptr));
    EXPECT_EQ(ColliderModel::TYPE_CAPSULE, ParseColliderType("CAPSULE"));
    EXPECT_EQ(ColliderModel::TYPE_NULL, ParseColliderType("NULL"));
    EXPECT_EQ(std::vector<std::string>{"Unknown collider type '(null)'"}, Popups());
    EXPECT_STREQ("NULL", ColliderTypeName(0));
    EXPECT_STREQ("NULL", ColliderTypeName(9));
    EXPECT_STREQ("CONVEX_HULL", ColliderTypeName(7));
}

TEST_F(ColliderModelTest, MeshFileReadsItsOutlineAndTheModelBox) {
    DMDatabase database;
    LoadFixture(&database, "mesh_collider.xml");
    ColliderActorType type{"enemy", &cube_};
    ColliderModel collider;
    collider.Load(&type, &database, false);
    EXPECT_EQ(&cube_, collider.model);
    EXPECT_EQ(4, collider.outline.edges.Count());
    EXPECT_TRUE(collider.outline.is_closed);
    EXPECT_TRUE(collider.outline.is_convex);
    EXPECT_FLOAT_EQ(-80.0f, collider.outline.min_z);
    // The cube's box (side 100) holds the 80 x 80 outline; its z range reaches the outline's.
    EXPECT_FLOAT_EQ(-50.0f, collider.mesh_bounds[0]);
    EXPECT_FLOAT_EQ(-80.0f, collider.mesh_bounds[2]);
    EXPECT_FLOAT_EQ(50.0f, collider.mesh_bounds[5]);
    EXPECT_FLOAT_EQ(130.0f, collider.size[2]);
    EXPECT_EQ(TRIANGLE_MESH_SHAPE_PROXYTYPE, collider.shape->getShapeType());
}

// Loads the collider saved into a fresh database back into a new model.
void SaveAndLoad(const ColliderModel& saved, const ColliderActorType& type, ColliderModel* loaded, DMDatabase* db) {
    const_cast<ColliderModel&>(saved).Save(&type, db);
    loaded->Load(&type, db, true);
}

TEST_F(ColliderModelTest, SaveAndLoadKeepEachType) {
    Model other("models/rock.model");
    collider_test::BuildCube100(&other);
    g_models["models/rock.model"] = &other;
    ColliderActorType type{"enemy", &cube_};

    struct Case {
        const char* what;
        void (*make)(ColliderModel*, Model*);
        void (*check)(const ColliderModel&, Model*);
    } cases[] = {
        {"sphere",
         [](ColliderModel* c, Model*) {
             c->type = ColliderModel::TYPE_SPHERE;
             c->sphere_radius = 42;
             c->sphere_offset[2] = -12.5f;
         },
         [](const ColliderModel& c, Model*) {
             EXPECT_FLOAT_EQ(42.0f, c.sphere_radius);
             EXPECT_FLOAT_EQ(-12.5f, c.sphere_offset[2]);
             EXPECT_FLOAT_EQ(84.0f, c.size[0]);
             EXPECT_EQ(SPHERE_SHAPE_PROXYTYPE, c.shape->getShapeType());
         }},
        {"cylinder",
         [](ColliderModel* c, Model*) {
             const float centre[3] = {5, 0, -10};
             c->SetCylinder(centre, 30, 60);
         },
         [](const ColliderModel& c, Model*) {
             EXPECT_FLOAT_EQ(30.0f, c.radius_xy);
             EXPECT_FLOAT_EQ(-30.0f, c.min_z);
             EXPECT_FLOAT_EQ(30.0f, c.max_z);
             EXPECT_FLOAT_EQ(5.0f, c.cylinder_offset[0]);
             EXPECT_FLOAT_EQ(-10.0f, c.cylinder_offset[2]);
             EXPECT_FLOAT_EQ(-10.0f, c.offset[2]);  // the offset plus the middle of min_z .. max_z
             EXPECT_EQ(CYLINDER_SHAPE_PROXYTYPE, c.shape->getShapeType());
         }},
        {"capsule",
         [](ColliderModel* c, Model*) {
             c->type = ColliderModel::TYPE_CAPSULE;
             const float size[3] = {40, 40, 100};
             memcpy(c->size, size, sizeof size);
             c->offset[2] = -50;
         },
         [](const ColliderModel& c, Model*) {
             EXPECT_FLOAT_EQ(40.0f, c.size[0]);
             EXPECT_FLOAT_EQ(100.0f, c.size[2]);
             EXPECT_FLOAT_EQ(-50.0f, c.offset[2]);
             EXPECT_EQ(CAPSULE_SHAPE_PROXYTYPE, c.shape->getShapeType());
         }},
        {"box",
         [](ColliderModel* c, Model*) {
             const float centre[3] = {0, 10, -25}, size[3] = {80, 60, 50};
             c->SetBox(centre, size);
         },
         [](const ColliderModel& c, Model*) {
             EXPECT_FLOAT_EQ(80.0f, c.size[0]);
             EXPECT_FLOAT_EQ(60.0f, c.size[1]);
             EXPECT_FLOAT_EQ(10.0f, c.offset[1]);
             EXPECT_FLOAT_EQ(-25.0f, c.offset[2]);
             EXPECT_EQ(4, c.outline.edges.Count());
             EXPECT_EQ(BOX_SHAPE_PROXYTYPE, c.shape->getShapeType());
         }},
        {"hull of another model",
         [](ColliderModel* c, Model* other) {
             c->type = ColliderModel::TYPE_CONVEX_HULL;
             c->model = other;
             c->offset[0] = 3;
             c->UpdateDerivedSizes();
             c->CreateShape();
         },
         [](const ColliderModel& c, Model* other) {
             EXPECT_EQ(other, c.model);
             EXPECT_FLOAT_EQ(3.0f, c.offset[0]);
             EXPECT_FLOAT_EQ(100.0f, c.size[2]);
             EXPECT_EQ(CONVEX_HULL_SHAPE_PROXYTYPE, c.shape->getShapeType());
         }},
        {"mesh with edges",
         [](ColliderModel* c, Model*) {
             const float centre[3] = {0, 0, -20}, size[3] = {30, 40, 40};
             c->SetMesh(centre, size);
             c->outline.AddEdge(-15, 25, 15, 25);  // an open edge beside the box
             c->outline.Finish();
         },
         [](const ColliderModel& c, Model*) {
             EXPECT_EQ(5, c.outline.edges.Count());
             EXPECT_FALSE(c.outline.is_closed);
             EXPECT_FLOAT_EQ(-40.0f, c.outline.min_z);
             EXPECT_FLOAT_EQ(0.0f, c.outline.max_z);
             EXPECT_EQ(TRIANGLE_MESH_SHAPE_PROXYTYPE, c.shape->getShapeType());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColliderModel saved;
        c.make(&saved, &other);
        DMDatabase database;
        ColliderModel loaded;
        SaveAndLoad(saved, type, &loaded, &database);
        EXPECT_EQ(saved.type, loaded.type);
        ASSERT_NE(nullptr, loaded.shape);
        c.check(loaded, &other);
        // Saving again gives the same arrays.
        DMDatabase again;
        loaded.Save(&type, &again);
        EXPECT_TRUE(database.FindArray("COLLIDER")->Equals(again.FindArray("COLLIDER")));
    }
    EXPECT_EQ(std::vector<std::string>{}, Popups());
}

TEST_F(ColliderModelTest, SmallOffsetsAndTheTypesOwnModelAreNotWritten) {
    ColliderActorType type{"enemy", &cube_};
    ColliderModel cylinder;
    const float centre[3] = {0.09f, -0.05f, 0.0f};
    cylinder.SetCylinder(centre, 30, 60);
    DMDatabase database;
    cylinder.Save(&type, &database);
    const DMArray* array = database.FindArray("COLLIDER");
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(4, array->GetNodeCount());
    EXPECT_EQ(nullptr, array->FindNode("offset_x"));
    EXPECT_STREQ("30.0", array->GetNodeValue("radius_xy", "value"));

    ColliderModel hull;
    hull.type = ColliderModel::TYPE_CONVEX_HULL;
    hull.model = &cube_;
    DMDatabase hull_database;
    hull.Save(&type, &hull_database);
    EXPECT_EQ(nullptr, hull_database.FindArray("COLLIDER")->FindNode("model"));
}

TEST_F(ColliderModelTest, CapsuleSizeShapeAndCentredTestVolume) {
    DMDatabase database;
    const char text[] =
        "<?xml version=\"1.0\"?><root><array id=\"COLLIDER\"><node id=\"type\" value=\"CAPSULE\"/><node id=\"radius\" value=\"60\"/>"
        "<node id=\"height\" value=\"100\"/><node id=\"offset_z\" value=\"-110\"/></array></root>";
    ASSERT_TRUE(database.LoadFromMemory(text, strlen(text)));
    ColliderActorType type{"ghost", nullptr};
    ColliderModel capsule;
    capsule.Load(&type, &database, false);
    ASSERT_EQ(ColliderModel::TYPE_CAPSULE, capsule.type);
    EXPECT_FLOAT_EQ(120.0f, capsule.size[0]);
    EXPECT_FLOAT_EQ(120.0f, capsule.size[1]);
    EXPECT_FLOAT_EQ(220.0f, capsule.size[2]);
    ASSERT_NE(nullptr, capsule.shape);
    ASSERT_EQ(CAPSULE_SHAPE_PROXYTYPE, capsule.shape->getShapeType());
    const btCapsuleShape* shape = static_cast<const btCapsuleShape*>(capsule.shape);
    EXPECT_EQ(2, shape->getUpAxis());
    EXPECT_FLOAT_EQ(60.0f, shape->getRadius());
    EXPECT_FLOAT_EQ(50.0f, shape->getHalfHeight());

    // The test volume spans the capsule like its shape: z from -220 to 0 (the centre is at -110).
    EXPECT_FLOAT_EQ(-110.0f, capsule.min_z);
    EXPECT_FLOAT_EQ(110.0f, capsule.max_z);
    EXPECT_FLOAT_EQ(-110.0f, capsule.cylinder_offset[2]);
    struct Probe {
        float z;
        bool touches;
    } probes[] = {{-230, false}, {-215, true}, {-5, true}, {10, false}, {100, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(p.touches, capsule.CylinderTouches(vec3_t{0, 0, p.z}, 10, 5)) << p.z;
    }
    const vec3_t from = {0, 0, 200}, to = {0, 0, -400};
    ColliderHit hit;
    ASSERT_FALSE(capsule.IntersectSegment(&hit, nullptr, from, to));  // purely vertical
    const vec3_t side_from = {-200, 0, -5}, side_to = {200, 0, -5};
    ASSERT_TRUE(capsule.IntersectSegment(&hit, nullptr, side_from, side_to));
    EXPECT_FLOAT_EQ(-60.0f, hit.point.x);
    EXPECT_FALSE(capsule.IntersectSegment(&hit, nullptr, vec3_t{-200, 0, 5}, vec3_t{200, 0, 5}));

    ColliderBounds bounds;
    capsule.GetBounds(&bounds);
    EXPECT_FLOAT_EQ(-110.0f, bounds.centre[2]);
    EXPECT_FLOAT_EQ(110.0f, bounds.half_height);
    EXPECT_FLOAT_EQ(60.0f, bounds.radius_xy);
    EXPECT_FLOAT_EQ(std::sqrt(60.0f * 60.0f * 2 + 110.0f * 110.0f), bounds.bounding_radius);
}

TEST_F(ColliderModelTest, HullPointsMergeOnlyWithinAnOctant) {
    struct Case {
        const char* what;
        std::vector<std::vector<float>> points;
        int hull_points;
        std::vector<float> present;  // a hull vertex (relative to the box centre)
    } cases[] = {
        {"4 apart in one octant: one point at their outermost coordinates",
         {{-50, -50, -50}, {50, -50, -50}, {-50, 50, -50}, {50, 50, -50}, {-50, -50, 50}, {50, -50, 50},
          {-50, 50, 50}, {50, 47, 50}, {47, 50, 50}},
         8,
         {50, 50, 50}},
        {"2 apart across the x = 0 plane: both kept",
         {{2, 1, 50}, {-2, 1, 50}, {0, -50, -50}, {0, 50, -50}},
         4,
         {-2, 1, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model points("points");
        collider_test::BuildPointModel(&points, c.points);
        ColliderModel hull;
        hull.type = ColliderModel::TYPE_CONVEX_HULL;
        hull.model = &points;
        hull.UpdateDerivedSizes();
        hull.CreateShape();
        ASSERT_NE(nullptr, hull.shape);
        const btConvexHullShape* shape = static_cast<const btConvexHullShape*>(hull.shape);
        ASSERT_EQ(c.hull_points, shape->getNumPoints());
        bool found = false;
        for (int i = 0; i < shape->getNumPoints(); i++) {
            const btVector3& p = shape->getUnscaledPoints()[i];
            found = found || (p - btVector3(c.present[0], c.present[1], c.present[2])).length() < 0.01f;  // the hull computer works on a grid
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(ColliderModelTest, HullShapeIsCentredOnTheModelBox) {
    Model shifted("shifted");
    collider_test::BuildPointModel(&shifted, {{0, 0, 0}, {100, 0, 0}, {0, 40, 0}, {0, 0, 20}});
    ColliderModel hull;
    hull.type = ColliderModel::TYPE_CONVEX_HULL;
    hull.model = &shifted;
    hull.UpdateDerivedSizes();
    hull.CreateShape();
    EXPECT_FLOAT_EQ(50.0f, hull.hull_centre[0]);
    EXPECT_FLOAT_EQ(20.0f, hull.hull_centre[1]);
    EXPECT_FLOAT_EQ(10.0f, hull.hull_centre[2]);
    ColliderBounds bounds;
    hull.GetBounds(&bounds);
    EXPECT_FLOAT_EQ(50.0f, bounds.centre[0]);
    EXPECT_FLOAT_EQ(50.0f, bounds.half_extents[0]);
    EXPECT_FLOAT_EQ(10.0f, bounds.half_height);
}

TEST_F(ColliderModelTest, PlaceAtKeepsTheBottomWhenScaled) {
    const float centre[3] = {0, 0, -30};
    ColliderModel cylinder, capsule, box, sphere;
    cylinder.SetCylinder(centre, 20, 60);
    capsule.type = ColliderModel::TYPE_CAPSULE;
    capsule.offset[2] = -50;
    const float capsule_size[3] = {40, 40, 100};
    memcpy(capsule.size, capsule_size, sizeof capsule_size);
    capsule.UpdateDerivedSizes();
    const float box_size[3] = {40, 40, 60};
    box.SetBox(centre, box_size);
    sphere.type = ColliderModel::TYPE_SPHERE;
    sphere.sphere_radius = 25;
    sphere.sphere_offset[2] = -25;
    sphere.UpdateDerivedSizes();
    struct Case {
        const char* what;
        const ColliderModel* collider;
        float bottom;  // local z of the bottom (+z is down)
    } cases[] = {{"cylinder", &cylinder, 0}, {"capsule", &capsule, 0}, {"box", &box, 0}, {"sphere", &sphere, 0}};
    const float position[3] = {100, 200, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (float scale : {1.0f, 2.0f, 0.5f}) {
            ColliderBounds bounds;
            c.collider->GetBounds(&bounds);
            const float half = bounds.half_extents[2];
            bounds.PlaceAt(position, scale);
            EXPECT_FLOAT_EQ(300.0f + c.bottom, bounds.centre[2] + bounds.half_extents[2]) << scale;
            EXPECT_FLOAT_EQ(half * scale, bounds.half_extents[2]);
            EXPECT_FLOAT_EQ(100.0f, bounds.centre[0]);
        }
    }
}

TEST_F(ColliderModelTest, TransformTurnsTheBoxAndScalesTheRadii) {
    const float centre[3] = {10, 0, -30}, size[3] = {80, 20, 60};
    ColliderModel box;
    box.SetBox(centre, size);
    ColliderBounds bounds;
    box.GetBounds(&bounds);
    // A quarter turn about z, scale 2, moved to (5, 6, 7).
    const float m[12] = {0, -2, 0, 5, 2, 0, 0, 6, 0, 0, 2, 7};
    bounds.Transform(m);
    EXPECT_FLOAT_EQ(5.0f, bounds.centre[0]);
    EXPECT_FLOAT_EQ(26.0f, bounds.centre[1]);
    EXPECT_FLOAT_EQ(-53.0f, bounds.centre[2]);
    EXPECT_FLOAT_EQ(20.0f, bounds.half_extents[0]);
    EXPECT_FLOAT_EQ(80.0f, bounds.half_extents[1]);
    EXPECT_FLOAT_EQ(60.0f, bounds.half_extents[2]);
    EXPECT_FLOAT_EQ(60.0f, bounds.half_height);
    EXPECT_FLOAT_EQ(2 * std::sqrt(1700.0f), bounds.radius_xy);
}

TEST_F(ColliderModelTest, CylinderTouchesIsFalseForABox) {
    const float centre[3] = {0, 0, 0}, size[3] = {100, 100, 100};
    ColliderModel box;
    box.SetBox(centre, size);
    ColliderModel cylinder;
    cylinder.SetCylinder(centre, 50, 100);
    for (const vec3_t& c : {vec3_t{0, 0, 0}, vec3_t{10, -10, 20}, vec3_t{60, 0, 0}}) {
        EXPECT_FALSE(box.CylinderTouches(c, 30, 30));
    }
    EXPECT_TRUE(cylinder.CylinderTouches(vec3_t{60, 0, 0}, 30, 30));
    EXPECT_FALSE(cylinder.CylinderTouches(vec3_t{60, 0, 100}, 30, 30));
}

TEST_F(ColliderModelTest, CircleAndSegmentAgainstConvexAndConcaveOutlines) {
    const float centre[3] = {0, 0, -50}, size[3] = {100, 100, 100};
    ColliderModel box;
    box.SetBox(centre, size);
    // An L: a 100 x 100 square missing its top-right quarter, closed, not convex.
    ColliderModel l_shape;
    l_shape.type = ColliderModel::TYPE_MESH;
    const float l_edges[6][4] = {{0, 0, 100, 0}, {100, 0, 100, 50}, {100, 50, 50, 50},
                                 {50, 50, 50, 100}, {50, 100, 0, 100}, {0, 100, 0, 0}};
    for (const auto& e : l_edges) l_shape.outline.AddEdge(e[0], e[1], e[2], e[3]);
    l_shape.outline.Finish();
    l_shape.UpdateDerivedSizes();
    ASSERT_TRUE(l_shape.outline.is_closed);
    ASSERT_FALSE(l_shape.outline.is_convex);
    struct Case {
        const char* what;
        const ColliderModel* collider;
        float x, y, r;
        bool touches;
    } cases[] = {
        {"box: centre", &box, 0, 0, 1, true},
        {"box: just outside a side within the radius", &box, 59, 0, 10, true},
        {"box: outside a side", &box, 61, 0, 10, false},
        {"box: beyond a corner diagonally, inside every edge's reach", &box, 58, 58, 10, true},
        {"L: deep inside", &l_shape, 25, 25, 1, true},
        {"L: inside the lower arm", &l_shape, 80, 25, 1, true},
        {"L: in the missing quarter", &l_shape, 80, 80, 5, false},
        {"L: in the missing quarter near its edge", &l_shape, 80, 55, 10, true},
        {"L: outside", &l_shape, -20, 50, 5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.touches, c.collider->CircleTouches2D(c.x, c.y, c.r)) << c.what;
    }
    EXPECT_TRUE(l_shape.SegmentTouches2D(20, 20, 30, 30));   // inside
    EXPECT_FALSE(l_shape.SegmentTouches2D(70, 70, 90, 90));  // in the missing quarter
    EXPECT_TRUE(l_shape.SegmentTouches2D(70, 70, 70, 10));   // crosses an edge
    // Segments about the L's box: beside it, grazing it, and inside its far corners.
    const struct {
        const char* what;
        float x0, y0, x1, y1;
        bool touches;
    } segments[] = {
        {"along the right side, a unit clear of it", 101, -10, 101, 110, false},
        {"below the box, along its whole width", -10, -0.5f, 110, -0.5f, false},
        {"left of the box, the shape to its right", -30, 25, -1, 75, false},
        {"ending on the lower arm's right side", 120, 25, 100, 25, true},
        {"from inside the lower arm out of the box", 90, 25, 150, 25, true},
        {"inside the lower arm's far corner", 95, 5, 98, 8, true},
        {"inside the upper arm's far corner", 5, 95, 8, 98, true},
        {"starting on the upper arm's right side in the missing quarter", 50, 75, 60, 75, true},
        {"in the missing quarter, half a unit off both arms", 50.5f, 50.5f, 99, 99, false},
    };
    for (const auto& c : segments) {
        EXPECT_EQ(c.touches, l_shape.SegmentTouches2D(c.x0, c.y0, c.x1, c.y1)) << c.what;
    }
    ColliderModel none;
    EXPECT_FALSE(none.CircleTouches2D(0, 0, 100));
}

// Row-major world matrix: translation t, a turn a about z and a uniform scale s.
void World(float* m, float tx, float ty, float tz, float a, float s) {
    const float c = std::cos(a) * s, n = std::sin(a) * s;
    const float w[16] = {c, -n, 0, tx, n, c, 0, ty, 0, 0, s, tz, 0, 0, 0, 1};
    memcpy(m, w, sizeof w);
}

TEST_F(ColliderModelTest, IntersectSegmentWorldThroughATurnedScaledActor) {
    const float origin[3] = {0, 0, 0}, size[3] = {100, 60, 100};
    ColliderModel box, sphere;
    box.SetBox(origin, size);
    sphere.type = ColliderModel::TYPE_SPHERE;
    sphere.sphere_radius = 50;
    sphere.UpdateDerivedSizes();
    float world[16], inverse[16];
    World(world, 100, 0, 0, 1.57079632679f, 2);  // the box's long side now runs along y
    memcpy(inverse, world, sizeof world);
    InvertMatrix4(inverse);
    struct Case {
        const char* what;
        const ColliderModel* collider;
        float extra;
        vec3_t from, to;
        bool hit;
        vec3_t point, normal;
    } cases[] = {
        {"box along its long side", &box, 0, {100, -300, 0}, {100, 0, 0}, true, {100, -100, 0}, {0, -1, 0}},
        {"box across its short side", &box, 0, {-100, 0, 0}, {100, 0, 0}, true, {40, 0, 0}, {-1, 0, 0}},
        {"box missed beside it", &box, 0, {-100, 120, 0}, {300, 120, 0}, false, {}, {}},
        {"sphere with an extra radius", &sphere, 20, {100, -300, 0}, {100, 0, 0}, true, {100, -120, 0}, {0, -1, 0}},
    };
    const int counted = g_collider_segment_tests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColliderHit hit = {};
        ASSERT_EQ(c.hit, c.collider->IntersectSegmentWorld(&hit, &c.extra, c.from, c.to, world, inverse));
        if (!c.hit) continue;
        EXPECT_NEAR(c.point.x, hit.point.x, 1e-3f);
        EXPECT_NEAR(c.point.y, hit.point.y, 1e-3f);
        EXPECT_NEAR(c.point.z, hit.point.z, 1e-3f);
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-4f);
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-4f);
        EXPECT_NEAR(c.normal.z, hit.normal.z, 1e-4f);
        EXPECT_EQ(-1, hit.triangle);
    }
    EXPECT_EQ(counted + 4, g_collider_segment_tests);
}

TEST_F(ColliderModelTest, SegmentHitsAMeshModelTriangle) {
    ColliderModel mesh;
    mesh.type = ColliderModel::TYPE_MESH;
    mesh.model = &cube_;
    mesh.UpdateDerivedSizes();
    mesh.CreateShape();
    ColliderHit hit;
    const float extra = 5;
    ASSERT_TRUE(mesh.IntersectSegment(&hit, &extra, vec3_t{0, 0, -200}, vec3_t{0, 0, 0}));
    EXPECT_FLOAT_EQ(-55.0f, hit.point.z);
    EXPECT_FLOAT_EQ(-1.0f, hit.normal.z);
    EXPECT_GE(hit.triangle, 0);
    EXPECT_TRUE(mesh.SphereSweepHit(&hit, 10, vec3_t{0, 0, -200}, vec3_t{0, 0, 0}));
    EXPECT_FLOAT_EQ(-60.0f, hit.point.z);
}

// A mesh is hit from either side of its triangles, the normal facing the segment's start: a
// lone square seen from above and below, and the cube's floor from inside.
TEST_F(ColliderModelTest, MeshTrianglesAreHitFromBothSides) {
    Model square{"models/square.model"};
    collider_test::BuildPointModel(&square, {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0},
                                             {-50, -50, 0}, {50, 50, 0}, {-50, 50, 0}});
    struct Case {
        const char* what;
        Model* model;
        float extra;
        vec3_t from, to;
        vec3_t point, normal;
    } cases[] = {
        {"square from above", &square, 0, {10, 20, 100}, {10, 20, -100}, {10, 20, 0}, {0, 0, 1}},
        {"square from below", &square, 0, {10, 20, -100}, {10, 20, 100}, {10, 20, 0}, {0, 0, -1}},
        {"square from below, widened", &square, 5, {10, 20, -100}, {10, 20, 100}, {10, 20, -5}, {0, 0, -1}},
        {"cube floor from inside", &cube_, 0, {0, 0, 0}, {0, 0, -200}, {0, 0, -50}, {0, 0, 1}},
        {"cube floor from outside", &cube_, 0, {0, 0, -200}, {0, 0, 0}, {0, 0, -50}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColliderModel mesh;
        mesh.type = ColliderModel::TYPE_MESH;
        mesh.model = c.model;
        mesh.UpdateDerivedSizes();
        ColliderHit hit = {};
        ASSERT_TRUE(mesh.IntersectSegment(&hit, &c.extra, c.from, c.to));
        EXPECT_NEAR(c.point.x, hit.point.x, 1e-3f);
        EXPECT_NEAR(c.point.y, hit.point.y, 1e-3f);
        EXPECT_NEAR(c.point.z, hit.point.z, 1e-3f);
        EXPECT_NEAR(c.normal.z, hit.normal.z, 1e-4f);
        EXPECT_GE(hit.triangle, 0);
        mesh.model = nullptr;
    }
}

// Offset spheres and cylinders are tested where their bounds are, and their shapes are placed
// on the bounds' centre.
TEST_F(ColliderModelTest, OffsetVolumesAreTestedAndPlacedWhereTheirBoundsAre) {
    ColliderModel sphere, cylinder;
    sphere.type = ColliderModel::TYPE_SPHERE;
    sphere.sphere_radius = 20;
    const float sphere_offset[3] = {0, 0, -40};
    memcpy(sphere.sphere_offset, sphere_offset, sizeof sphere_offset);
    sphere.UpdateDerivedSizes();
    cylinder.type = ColliderModel::TYPE_CYLINDER;
    cylinder.radius_xy = 30;
    cylinder.min_z = -50;
    cylinder.max_z = 0;
    const float cylinder_offset[3] = {5, 6, -30};
    memcpy(cylinder.cylinder_offset, cylinder_offset, sizeof cylinder_offset);
    cylinder.UpdateDerivedSizes();
    for (const ColliderModel* collider : {&sphere, &cylinder}) {
        ColliderBounds bounds;
        collider->GetBounds(&bounds);
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(bounds.centre[k], collider->offset[k] + collider->hull_centre[k])
                << ColliderTypeName(collider->type) << " axis " << k;
        }
    }
    struct Case {
        const char* what;
        const ColliderModel* collider;
        float extra;
        vec3_t from, to;
        bool hit;
        vec3_t point, normal;
    } cases[] = {
        {"sphere across its centre", &sphere, 0, {-100, 0, -40}, {100, 0, -40}, true, {-20, 0, -40}, {-1, 0, 0}},
        {"sphere widened", &sphere, 10, {0, -100, -40}, {0, 100, -40}, true, {0, -30, -40}, {0, -1, 0}},
        {"sphere from below", &sphere, 0, {0, 0, -200}, {0, 0, 0}, true, {0, 0, -60}, {0, 0, -1}},
        {"past the sphere through the origin", &sphere, 0, {-100, 0, 0}, {100, 0, 0}, false, {}, {}},
        {"cylinder side", &cylinder, 0, {-100, 6, -55}, {100, 6, -55}, true, {-25, 6, -55}, {-1, 0, 0}},
        {"below the cylinder", &cylinder, 0, {-100, 6, -85}, {100, 6, -85}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColliderHit hit = {};
        ASSERT_EQ(c.hit, c.collider->IntersectSegment(&hit, &c.extra, c.from, c.to));
        if (!c.hit) continue;
        EXPECT_NEAR(c.point.x, hit.point.x, 1e-3f);
        EXPECT_NEAR(c.point.y, hit.point.y, 1e-3f);
        EXPECT_NEAR(c.point.z, hit.point.z, 1e-3f);
        EXPECT_NEAR(c.normal.x, hit.normal.x, 1e-4f);
        EXPECT_NEAR(c.normal.y, hit.normal.y, 1e-4f);
        EXPECT_NEAR(c.normal.z, hit.normal.z, 1e-4f);
    }
}

TEST_F(ColliderModelTest, CopyAndSwapKeepAShapeOfTheirOwn) {
    ColliderModel original;
    original.type = ColliderModel::TYPE_MESH;
    original.model = &cube_;
    original.outline.AddEdge(0, 0, 10, 0);
    original.UpdateDerivedSizes();
    original.CreateShape();
    ColliderModel copy;
    copy.CopyConstruct(original);
    ASSERT_NE(nullptr, copy.shape);
    EXPECT_NE(original.shape, copy.shape);
    EXPECT_NE(original.triangle_array, copy.triangle_array);
    EXPECT_EQ(TRIANGLE_MESH_SHAPE_PROXYTYPE, copy.shape->getShapeType());
    EXPECT_EQ(1, copy.outline.edges.Count());

    ColliderModel other;
    const float centre[3] = {0, 0, 0};
    other.SetCylinder(centre, 10, 20);
    btCollisionShape* cylinder_shape = other.shape;
    copy.Swap(other);
    EXPECT_EQ(ColliderModel::TYPE_CYLINDER, copy.type);
    EXPECT_EQ(cylinder_shape, copy.shape);
    EXPECT_EQ(ColliderModel::TYPE_MESH, other.type);
    EXPECT_EQ(1, other.outline.edges.Count());
}

TEST_F(ColliderModelTest, MeshFromACubeSlice) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ColliderModel mesh;
    mesh.SetMeshFromModelSlice(&cube_, identity, 0);
    EXPECT_EQ(ColliderModel::TYPE_MESH, mesh.type);
    EXPECT_EQ(4, mesh.outline.edges.Count());
    EXPECT_TRUE(mesh.outline.is_convex);
    EXPECT_NE(nullptr, mesh.shape);
    EXPECT_TRUE(mesh.CylinderTouches(vec3_t{55, 0, 0}, 10, 10));
    EXPECT_FALSE(mesh.CylinderTouches(vec3_t{65, 0, 0}, 10, 10));
}

}  // namespace

// The program's model hook answers from the model manager: a collider naming a model gets the
// manager's entry of that name, the one every other user of the name shares.
TEST_F(ColliderModelTest, TheProgramsModelHookFindsNamedModelsInTheModelManager) {
    ColliderModel::find_model = ColliderModel::FindModelInModelManager;
    for (const char* type : {"MESH", "CONVEX_HULL"}) {
        SCOPED_TRACE(type);
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COLLIDER\"><node id=\"type\" value=\"") + type +
                                 "\"/><node id=\"model\" value=\"models/rock.model\"/></array></root>";
        DMDatabase database;
        ASSERT_TRUE(database.LoadFromMemory(text.data(), text.size()));
        ColliderActorType owner{"enemy", &cube_};
        ColliderModel collider;
        collider.Load(&owner, &database, false);
        Model* shared = ModelManager::FindOrAddModel("models/rock.model");
        ASSERT_NE(nullptr, shared);
        EXPECT_EQ(shared, collider.model);
    }
    EXPECT_EQ(nullptr, ColliderModel::FindModelInModelManager("", false));
    ModelManager::FreeAll();
}
