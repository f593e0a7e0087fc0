// The collision volume of an actor type (and of markers): its type and the parameters of every
// type, its outline in the horizontal plane, its Bullet shape and the derived sizes the bounds
// and quick tests use; read from and written to the COLLIDER and COLLIDER_EDGES arrays of an
// actor-type file. Also the actor's world collider bounds.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "framework/physics/collider_actor.h"
#include "framework/physics/collider_outline.h"

class btCollisionShape;
class btTriangleIndexVertexArray;
class DMDatabase;
class Model;
struct color_t;

// The first hit of a segment on a collider.
struct ColliderHit {
    vec3_t point;
    vec3_t normal;
    int triangle;  // index over all triangles of the model; -1 for other volumes
};

class ColliderModel {
public:
    // File names are the names without "TYPE_" (NULL, NONE, SPHERE, ...); the values are stored.
    enum Type : int {
        TYPE_NULL = 0,
        TYPE_NONE = 1,
        TYPE_SPHERE = 2,
        TYPE_CYLINDER = 3,
        TYPE_MESH = 4,
        TYPE_CAPSULE = 5,
        TYPE_BOX = 6,
        TYPE_CONVEX_HULL = 7,
    };

    ColliderModel() { Initialize(); }
    ~ColliderModel() { Destroy(); }
    ColliderModel(const ColliderModel&) = delete;
    ColliderModel& operator=(const ColliderModel&) = delete;

    // Type NULL with every default; empty outline; no shape.
    void Initialize();
    // Deep copy of other: parameters, outline, box, a new triangle array and a new shape.
    void CopyConstruct(const ColliderModel& other);
    void Swap(ColliderModel& other);
    // Deletes the shape and the triangle array and frees the outline's arrays.
    void Destroy();

    void SetCylinder(const float* centre, float radius, float height);
    // A MESH without model: a box outline of size about centre; no shape.
    void SetMesh(const float* centre, const float* size);
    // A MESH with the model: the outline cut from the model at the height.
    void SetMeshFromModelSlice(Model* model, const float* transform, float height);
    // A BOX of full size about centre, its shape built.
    void SetBox(const float* centre, const float* size);
    // The rectangle outline of size about centre; mesh_bounds follow.
    void SetOutlineRectangle(const float* size, const float* centre);

    // Reads COLLIDER and COLLIDER_EDGES of the database. The actor type's model is the default
    // model; load_model takes a named model with a reference and loads it at once.
    void Load(const ColliderActorType* actor_type, DMDatabase* database, bool load_model);
    void Save(const ColliderActorType* actor_type, DMDatabase* database);

    void UpdateDerivedSizes();
    void CreateShape();
    // Local bounds of the volume (declared below).
    void GetBounds(struct ColliderBounds* bounds) const;

    bool CircleTouches2D(float x, float y, float radius) const;
    bool SegmentTouches2D(float x0, float y0, float x1, float y1) const;
    bool CylinderTouches(const vec3_t& centre, float radius, float half_height) const;
    // A sphere swept along the segment against the volume: IntersectSegment with the sphere's
    // radius as the extra radius.
    bool SphereSweepHit(ColliderHit* hit, float radius, const vec3_t& from, const vec3_t& to) const;
    bool IntersectSegment(ColliderHit* hit, const float* extra_radius, const vec3_t& from, const vec3_t& to) const;
    // from and to in world space; world and inverse_world are the actor's row-major 4 x 4
    // matrices.
    bool IntersectSegmentWorld(ColliderHit* hit, const float* extra_radius, const vec3_t& from, const vec3_t& to,
                               const float* world, const float* inverse_world) const;
    // color: 0xAARRGGBB; transform: row-major 4 x 4 of the collider's space.
    void DebugDraw(uint32_t color, const float* transform) const;

    int type;
    float sphere_offset[3];
    float sphere_radius;
    float cylinder_offset[3];
    float min_z;
    float max_z;
    float radius_xy;
    Model* model;
    ColliderOutline outline;
    float mesh_bounds[6];  // min x, y, z, max x, y, z
    btTriangleIndexVertexArray* triangle_array;
    btCollisionShape* shape;
    float size[3];
    float offset[3];
    float hull_centre[3];

    // Finds a model by name (load: with a reference, loaded at once); null answers with no
    // model. The program's answer is the model manager's (FindModelInModelManager); a test
    // may put a table of its own models here and put the default back afterwards.
    static Model* (*find_model)(const char* name, bool load);
    // The model manager's entry of that name: GetModel when loading, else FindOrAddModel
    // (no reference, no load), as the actor type reader takes the type's own model.
    static Model* FindModelInModelManager(const char* name, bool load);
};

// The type of a name ("NONE", "SPHERE", ...); another name reports "Unknown collider type '%s'"
// and gives TYPE_NULL.
int ParseColliderType(const char* text);
// The file name of a type; "NULL" outside 1..7.
const char* ColliderTypeName(int type);

// An actor's collider box and radii.
struct ColliderBounds {
    const ColliderModel* collider = nullptr;
    float centre[3] = {0, 0, 0};
    float half_extents[3] = {0, 0, 0};
    float bounding_radius = 0.0f;
    float radius_xy = 0.0f;
    float half_height = 0.0f;

    // World bounds of a static actor: matrix is row-major 3 x 4 (12 floats).
    void Transform(const float* matrix);
    // World bounds of a moving actor at position with a uniform scale; the bottom of the volume
    // (+z is down) stays where it was.
    void PlaceAt(const float* position, float scale);
};

// Segment tests counted since the start (IntersectSegmentWorld).
// The frame statistics' history graphs would show it; those are left undrawn, so nothing
// displays it.
extern int g_collider_segment_tests;

// Bullet helpers shared with the collider instances: a triangle array over the model's
// surfaces (null without a valid triangle), and a new shape of the same kind and parameters.
btTriangleIndexVertexArray* CreateColliderTriangleArray(const Model* model);
btCollisionShape* CloneColliderShape(const btCollisionShape* shape, btTriangleIndexVertexArray* triangle_array);
