#include "framework/physics/collider_model.h"

#include <btBulletCollisionCommon.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/physics/bullet_visualizer.h"
#include "framework/services/framework_services.h"

Model* ColliderModel::FindModelInModelManager(const char* name, bool load) {
    if (!name || !*name) return nullptr;
    return load ? ModelManager::GetModel(name) : ModelManager::FindOrAddModel(name);
}

Model* (*ColliderModel::find_model)(const char* name, bool load) = ColliderModel::FindModelInModelManager;
int g_collider_segment_tests = 0;

namespace {

const char* const kTypeNames[] = {"NULL", "NONE", "SPHERE", "CYLINDER", "MESH", "CAPSULE", "BOX", "CONVEX_HULL"};

void Set3(float* out, float x, float y, float z) { out[0] = x, out[1] = y, out[2] = z; }
void Copy3(float* out, const float* in) { out[0] = in[0], out[1] = in[1], out[2] = in[2]; }
float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float ReadFloat(const DMArray* array, const char* node, float fallback) {
    const char* value = array->GetNodeValue(node, "value");
    return value ? static_cast<float>(atof(value)) : fallback;
}

void ReadOffset(const DMArray* array, float* offset) {
    offset[0] = ReadFloat(array, "offset_x", 0.0f);
    offset[1] = ReadFloat(array, "offset_y", 0.0f);
    offset[2] = ReadFloat(array, "offset_z", 0.0f);
}

void WriteOffset(DMArray* array, const float* offset) {
    const char* names[3] = {"offset_x", "offset_y", "offset_z"};
    for (int k = 0; k < 3; k++) {
        if (std::fabs(offset[k]) > 0.09f) array->SetNodeValueFormat(names[k], "value", "%.1f", (double)offset[k]);
    }
}

// The array of that id emptied for writing, or a new one.
DMArray* FreshArray(DMDatabase* database, const char* id) {
    DMArray* array = database->FindArray(id);
    if (array) {
        array->ClearNodes();
        return array;
    }
    return database->AddArray(id);
}

bool ModelHasTriangles(const Model* model) {
    if (!model) return false;
    for (const ModelSurface* surface : model->surfaces) {
        if (surface && surface->index_count >= 3) return true;
    }
    return false;
}

// min and max of the model's box into a six-float box.
void ModelBox(const Model* model, float* box) {
    for (int k = 0; k < 3; k++) {
        box[k] = model->bounds_min[k];
        box[3 + k] = model->bounds_max[k];
    }
}

void TransformPoint(const float* m, const vec3_t& p, vec3_t* out) {
    out->x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    out->y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
    out->z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
}

// How far clear of a box a segment or point must lie for the outline tests to leave the box's
// edges out.
const float kClearMargin = 1.0f;

// Odd crossings of the segment from p to far over the edges.
bool CrossesOddly(const ColliderOutline& outline, const vec3_t& p, const vec3_t& far) {
    int crossings = 0;
    for (const ColliderEdge& edge : outline.edges) {
        const vec3_t a = {edge.p0[0], edge.p0[1], 0}, b = {edge.p1[0], edge.p1[1], 0};
        if (SegmentsIntersect2D(p, far, a, b)) crossings++;
    }
    return (crossings & 1) != 0;
}

float DistanceXY(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

// The nearest hit of the segment on the model's triangles, with both_sides from either side of
// each (the normal faces the segment's start); triangle counts over all surfaces.
bool IntersectModelTriangles(const Model* model, const vec3_t& from, const vec3_t& to, bool both_sides,
                             ColliderHit* hit) {
    float best = FLT_MAX;
    int triangle = 0;
    bool found = false;
    for (const ModelSurface* surface : model->surfaces) {
        if (!surface || !surface->positions || !surface->indices) continue;
        for (int t = 0; t + 2 < surface->index_count; t += 3, triangle++) {
            const uint16_t* index = surface->indices + t;
            if (index[0] >= surface->vertex_count || index[1] >= surface->vertex_count ||
                index[2] >= surface->vertex_count)
                continue;
            const float* p = surface->positions;
            const vec3_t a = {p[3 * index[0]], p[3 * index[0] + 1], p[3 * index[0] + 2]};
            const vec3_t b = {p[3 * index[1]], p[3 * index[1] + 1], p[3 * index[1] + 2]};
            const vec3_t c = {p[3 * index[2]], p[3 * index[2] + 1], p[3 * index[2] + 2]};
            TriangleHit th;
            IntersectSegmentTriangle(&th, from, to, a, b, c);
            // The triangle seen from its other side.
            if (!th.hit && both_sides) IntersectSegmentTriangle(&th, from, to, a, c, b);
            if (!th.hit) continue;
            const float dx = th.point.x - from.x, dy = th.point.y - from.y, dz = th.point.z - from.z;
            const float distance = dx * dx + dy * dy + dz * dz;
            if (distance >= best) continue;
            best = distance;
            hit->point = th.point;
            hit->normal = th.normal;
            hit->triangle = triangle;
            found = true;
        }
    }
    return found;
}

void Line3D(const vec3_t& a, const vec3_t& b, uint32_t color) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine3D) return;
    const dr_batch_vertex_t line[2] = {{a.x, a.y, a.z, color, 0.5f, 0.5f}, {b.x, b.y, b.z, color, 0.5f, 0.5f}};
    dr->graphics->DR_Graphics_DrawLine3D(line);
}

// A circle of min(radius / 2 + 10, 512) segments about centre in the plane of axes u and v
// (0 x, 1 y, 2 z).
void DrawCircle(const float* centre, float radius, int u, int v, uint32_t color) {
    float count = radius / 2.0f + 10.0f;
    if (!(count < 512.0f)) count = 512.0f;  // a huge or broken radius too
    if (count < 3.0f) count = 3.0f;
    const int segments = static_cast<int>(count);
    vec3_t previous = {};
    for (int i = 0; i <= segments; i++) {
        const float angle = 6.28318530717958647692f * static_cast<float>(i) / static_cast<float>(segments);
        float p[3] = {centre[0], centre[1], centre[2]};
        p[u] += std::cos(angle) * radius;
        p[v] += std::sin(angle) * radius;
        const vec3_t point = {p[0], p[1], p[2]};
        if (i > 0) Line3D(previous, point, color);
        previous = point;
    }
}

}  // namespace

int ParseColliderType(const char* text) {
    if (text) {
        for (int type = ColliderModel::TYPE_NULL; type <= ColliderModel::TYPE_CONVEX_HULL; type++) {
            if (strcmp(text, kTypeNames[type]) == 0) return type;
        }
    }
    SERVICE_POPUP(1, "Unknown collider type '%s'", text ? text : "(null)");
    return ColliderModel::TYPE_NULL;
}

const char* ColliderTypeName(int type) {
    return type >= ColliderModel::TYPE_NONE && type <= ColliderModel::TYPE_CONVEX_HULL ? kTypeNames[type] : "NULL";
}

btTriangleIndexVertexArray* CreateColliderTriangleArray(const Model* model) {
    if (!model) return nullptr;
    btTriangleIndexVertexArray* array = nullptr;
    for (const ModelSurface* surface : model->surfaces) {
        if (!surface || !surface->positions || !surface->indices || surface->index_count < 3) continue;
        // Bullet reads every index it is given: a surface with an index past its vertices is left out.
        bool valid = true;
        for (int i = 0; i < surface->index_count - surface->index_count % 3 && valid; i++) {
            valid = surface->indices[i] < surface->vertex_count;
        }
        if (!valid) continue;
        btIndexedMesh mesh;
        mesh.m_numTriangles = surface->index_count / 3;
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(surface->indices);
        mesh.m_triangleIndexStride = 3 * sizeof(uint16_t);
        mesh.m_numVertices = surface->vertex_count;
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(surface->positions);
        mesh.m_vertexStride = 3 * sizeof(float);
        mesh.m_indexType = PHY_SHORT;
        mesh.m_vertexType = PHY_FLOAT;
        if (!array) array = new btTriangleIndexVertexArray();
        array->addIndexedMesh(mesh, PHY_SHORT);
    }
    return array;
}

btCollisionShape* CloneColliderShape(const btCollisionShape* shape, btTriangleIndexVertexArray* triangle_array) {
    if (!shape) return nullptr;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btBoxShape* box = static_cast<const btBoxShape*>(shape);
            return new btBoxShape(box->getHalfExtentsWithMargin() / box->getLocalScaling());
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            const btConvexHullShape* hull = static_cast<const btConvexHullShape*>(shape);
            btConvexHullShape* copy = new btConvexHullShape(&hull->getUnscaledPoints()[0][0], hull->getNumPoints(),
                                                            sizeof(btVector3));
            copy->recalcLocalAabb();
            return copy;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btSphereShape* sphere = static_cast<const btSphereShape*>(shape);
            return new btSphereShape(sphere->getImplicitShapeDimensions().x());
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(shape);
            const int up = capsule->getUpAxis();
            const btVector3& d = capsule->getImplicitShapeDimensions();
            const btScalar radius = d[(up + 2) % 3], height = 2 * d[up];
            if (up == 0) return new btCapsuleShapeX(radius, height);
            if (up == 1) return new btCapsuleShape(radius, height);
            return new btCapsuleShapeZ(radius, height);
        }
        case CYLINDER_SHAPE_PROXYTYPE: {
            const btCylinderShape* cylinder = static_cast<const btCylinderShape*>(shape);
            const btVector3 half = cylinder->getHalfExtentsWithMargin() / cylinder->getLocalScaling();
            if (cylinder->getUpAxis() == 0) return new btCylinderShapeX(half);
            if (cylinder->getUpAxis() == 1) return new btCylinderShape(half);
            return new btCylinderShapeZ(half);
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE:
            return triangle_array ? new btBvhTriangleMeshShape(triangle_array, true, true) : nullptr;
        default:
            return nullptr;
    }
}

// ---- Life

void ColliderModel::Initialize() {
    type = TYPE_NULL;
    Set3(sphere_offset, 0, 0, 0);
    sphere_radius = 60.0f;
    Set3(cylinder_offset, 0, 0, 0);
    min_z = -100.0f;
    max_z = 0.0f;
    radius_xy = 60.0f;
    model = nullptr;
    outline.Clear();
    outline.min_z = -100.0f;
    outline.max_z = 0.0f;
    outline.radius = 100.0f;
    for (float& v : mesh_bounds) v = 0.0f;
    triangle_array = nullptr;
    shape = nullptr;
    Set3(size, 120, 120, 100);
    Set3(offset, 0, 0, 0);
    Set3(hull_centre, 0, 0, 0);
}

void ColliderModel::Destroy() {
    delete shape;
    shape = nullptr;
    delete triangle_array;
    triangle_array = nullptr;
    outline.Clear();
}

void ColliderModel::CopyConstruct(const ColliderModel& other) {
    if (this == &other) return;
    Destroy();
    type = other.type;
    Copy3(sphere_offset, other.sphere_offset);
    sphere_radius = other.sphere_radius;
    Copy3(cylinder_offset, other.cylinder_offset);
    min_z = other.min_z;
    max_z = other.max_z;
    radius_xy = other.radius_xy;
    model = other.model;
    outline.Copy(other.outline);
    memcpy(mesh_bounds, other.mesh_bounds, sizeof mesh_bounds);
    Copy3(size, other.size);
    Copy3(offset, other.offset);
    Copy3(hull_centre, other.hull_centre);
    if (other.triangle_array) {
        triangle_array = new btTriangleIndexVertexArray();
        IndexedMeshArray& meshes = other.triangle_array->getIndexedMeshArray();
        for (int i = 0; i < meshes.size(); i++) triangle_array->addIndexedMesh(meshes[i], meshes[i].m_indexType);
    }
    shape = CloneColliderShape(other.shape, triangle_array);
}

void ColliderModel::Swap(ColliderModel& other) {
    if (this == &other) return;
    ColliderModel* a = this;
    ColliderModel* b = &other;
    std::swap(a->type, b->type);
    for (int k = 0; k < 3; k++) {
        std::swap(a->sphere_offset[k], b->sphere_offset[k]);
        std::swap(a->cylinder_offset[k], b->cylinder_offset[k]);
        std::swap(a->size[k], b->size[k]);
        std::swap(a->offset[k], b->offset[k]);
        std::swap(a->hull_centre[k], b->hull_centre[k]);
    }
    std::swap(a->sphere_radius, b->sphere_radius);
    std::swap(a->min_z, b->min_z);
    std::swap(a->max_z, b->max_z);
    std::swap(a->radius_xy, b->radius_xy);
    std::swap(a->model, b->model);
    for (int k = 0; k < 6; k++) std::swap(a->mesh_bounds[k], b->mesh_bounds[k]);
    std::swap(a->triangle_array, b->triangle_array);
    std::swap(a->shape, b->shape);
    a->outline.edges.Swap(b->outline.edges);
    a->outline.corners.Swap(b->outline.corners);
    std::swap(a->outline.min_z, b->outline.min_z);
    std::swap(a->outline.max_z, b->outline.max_z);
    std::swap(a->outline.radius, b->outline.radius);
    std::swap(a->outline.is_closed, b->outline.is_closed);
    std::swap(a->outline.is_convex, b->outline.is_convex);
}

// ---- Setting a volume

void ColliderModel::SetOutlineRectangle(const float* s, const float* m) {
    const float x0 = m[0] - s[0] / 2, x1 = m[0] + s[0] / 2, y0 = m[1] - s[1] / 2, y1 = m[1] + s[1] / 2;
    const ColliderEdge rectangle[4] = {
        {{x1, y0}, {x1, y1}, {1, 0}},
        {{x1, y1}, {x0, y1}, {0, 1}},
        {{x0, y1}, {x0, y0}, {-1, 0}},
        {{x1, y0}, {x0, y0}, {0, -1}},
    };
    outline.edges.Clear();
    for (const ColliderEdge& edge : rectangle) outline.AppendEdge(edge);
    outline.Finish();
    for (int k = 0; k < 3; k++) {
        mesh_bounds[k] = m[k] - s[k] / 2;
        mesh_bounds[3 + k] = m[k] + s[k] / 2;
    }
    outline.min_z = m[2] - s[2] / 2;
    outline.max_z = m[2] + s[2] / 2;
    outline.is_closed = true;
    outline.is_convex = true;
}

void ColliderModel::SetCylinder(const float* p, float r, float h) {
    type = TYPE_CYLINDER;
    radius_xy = r;
    min_z = -h / 2;
    max_z = h / 2;
    Copy3(cylinder_offset, p);
    sphere_radius = r;
    Copy3(sphere_offset, p);
    model = nullptr;
    outline.edges.Clear();
    outline.corners.Clear();
    outline.min_z = -h / 2;
    outline.max_z = h / 2;
    outline.radius = r;
    const float half[3] = {r / 2, r / 2, h / 2};
    for (int k = 0; k < 3; k++) {
        mesh_bounds[k] = p[k] - half[k];
        mesh_bounds[3 + k] = p[k] + half[k];
    }
    Set3(size, 2 * r, 2 * r, h);
    Copy3(offset, p);
    Set3(hull_centre, 0, 0, 0);
    CreateShape();
}

void ColliderModel::SetMesh(const float* p, const float* s) {
    type = TYPE_MESH;
    model = nullptr;
    SetOutlineRectangle(s, p);
    radius_xy = std::sqrt(s[0] * s[0] + s[1] * s[1]) / 2;
    min_z = -s[2] / 2;
    max_z = s[2] / 2;
    Copy3(cylinder_offset, p);
    sphere_radius = Length3(s) / 2;
    Copy3(sphere_offset, p);
    Copy3(size, s);
    Copy3(offset, p);
    Set3(hull_centre, 0, 0, 0);
    delete shape;
    shape = nullptr;
    delete triangle_array;
    triangle_array = nullptr;
}

void ColliderModel::SetMeshFromModelSlice(Model* slice_model, const float* transform, float height) {
    type = TYPE_MESH;
    model = slice_model;
    const float plane[4] = {0, 0, 1, -height};
    outline.FromModelSlice(slice_model, transform, plane);
    UpdateDerivedSizes();
    CreateShape();
}

void ColliderModel::SetBox(const float* centre, const float* box_size) {
    type = TYPE_BOX;
    Copy3(offset, centre);
    Copy3(size, box_size);
    UpdateDerivedSizes();
    CreateShape();
}

// ---- Files

void ColliderModel::Load(const ColliderActorType* actor_type, DMDatabase* database, bool load_model) {
    const char* actor_name = actor_type && actor_type->name ? actor_type->name : "";
    Model* kept_model = model;
    delete shape;
    shape = nullptr;
    delete triangle_array;
    triangle_array = nullptr;
    Initialize();
    model = kept_model;

    const DMArray* array = database ? database->FindArray("COLLIDER") : nullptr;
    if (!array) {
        FrameworkServices::Instance().PrintWarning("Actor '%s' is missing collider info. Converting it to NONE.",
                                                     actor_name);
        type = TYPE_NONE;
    } else {
        type = ParseColliderType(array->GetNodeValue("type", "value"));
    }
    if (array) {
        switch (type) {
            case TYPE_CYLINDER:
                radius_xy = ReadFloat(array, "radius_xy", 60.0f);
                min_z = ReadFloat(array, "min_z", -100.0f);
                max_z = ReadFloat(array, "max_z", 0.0f);
                ReadOffset(array, cylinder_offset);
                break;
            case TYPE_NULL:
                FrameworkServices::Instance().PrintWarning(
                    "Actor '%s' has collider set to NULL. Converting it to NONE.", actor_name);
                type = TYPE_NONE;
                break;
            case TYPE_SPHERE:
                sphere_radius = ReadFloat(array, "radius", 60.0f);
                ReadOffset(array, sphere_offset);
                break;
            case TYPE_CAPSULE: {
                ReadOffset(array, offset);
                const float r = ReadFloat(array, "radius", 60.0f), h = ReadFloat(array, "height", 100.0f);
                Set3(size, 2 * r, 2 * r, 2 * r + h);
                break;
            }
            case TYPE_BOX:
                ReadOffset(array, offset);
                Set3(size, ReadFloat(array, "size_x", 100.0f), ReadFloat(array, "size_y", 100.0f),
                     ReadFloat(array, "size_z", 100.0f));
                break;
            case TYPE_CONVEX_HULL:
            case TYPE_MESH: {
                if (type == TYPE_CONVEX_HULL) ReadOffset(array, offset);
                Model* own = actor_type ? actor_type->model : nullptr;
                const char* name = array->GetNodeValue("model", "value");
                if (!name || !*name) {
                    if (!model) model = own;
                } else {
                    Model* found = find_model ? find_model(name, load_model) : nullptr;
                    model = found ? found : own;
                }
                if (type == TYPE_CONVEX_HULL) break;
                outline.min_z = ReadFloat(array, "min_z", -100.0f);
                outline.max_z = ReadFloat(array, "max_z", 0.0f);
                const char* closed = array->GetNodeValue("is_closed", "value");
                outline.is_closed = closed && (!strcmp(closed, "1") || !strcmp(closed, "true") || !strcmp(closed, "TRUE"));
                const DMArray* edges = database->FindArray("COLLIDER_EDGES");
                if (edges) {
                    for (int i = 0; i < edges->GetNodeCount(); i++) {
                        const DMNode* node = edges->GetNodeAt(i);
                        auto read = [node](const char* key) {
                            const char* value = node ? node->GetValue(key) : nullptr;
                            return value ? static_cast<float>(atof(value)) : 0.0f;
                        };
                        outline.AddEdge(read("px0"), read("py0"), read("px1"), read("py1"));
                    }
                    outline.Finish();
                }
                break;
            }
            default:
                break;
        }
    }
    UpdateDerivedSizes();
    CreateShape();
}

void ColliderModel::Save(const ColliderActorType* actor_type, DMDatabase* database) {
    if (!database) return;
    DMArray* array = FreshArray(database, "COLLIDER");
    array->SetNodeValue("type", "value", ColliderTypeName(type));
    const Model* own = actor_type ? actor_type->model : nullptr;
    auto number = [array](const char* node, float value) {
        array->SetNodeValueFormat(node, "value", "%.1f", (double)value);
    };
    auto model_name = [&]() {
        if (model && model != own) array->SetNodeValue("model", "value", model->name.c_str());
    };
    switch (type) {
        case TYPE_CYLINDER:
            number("radius_xy", radius_xy);
            number("min_z", min_z);
            number("max_z", max_z);
            WriteOffset(array, cylinder_offset);
            break;
        case TYPE_SPHERE:
            number("radius", sphere_radius);
            WriteOffset(array, sphere_offset);
            break;
        case TYPE_CAPSULE:
            number("radius", size[0] / 2);
            number("height", size[2] - size[0]);
            WriteOffset(array, offset);
            break;
        case TYPE_BOX:
            number("size_x", size[0]);
            number("size_y", size[1]);
            number("size_z", size[2]);
            WriteOffset(array, offset);
            break;
        case TYPE_CONVEX_HULL:
            model_name();
            WriteOffset(array, offset);
            break;
        case TYPE_MESH: {
            model_name();
            outline.UpdateClosed();
            number("min_z", outline.min_z);
            number("max_z", outline.max_z);
            if (outline.edges.Count() == 0) break;
            array->SetNodeValue("is_closed", "value", outline.is_closed ? "1" : "0");
            DMArray* edges = FreshArray(database, "COLLIDER_EDGES");
            for (const ColliderEdge& edge : outline.edges) {
                DMNode* node = edges->GetOrAddNode(nullptr);
                node->SetValueFormat("px0", "%.2f", (double)edge.p0[0]);
                node->SetValueFormat("py0", "%.2f", (double)edge.p0[1]);
                node->SetValueFormat("px1", "%.2f", (double)edge.p1[0]);
                node->SetValueFormat("py1", "%.2f", (double)edge.p1[1]);
            }
            break;
        }
        default:
            break;
    }
}

// ---- Derived values and the shape

void ColliderModel::UpdateDerivedSizes() {
    Set3(hull_centre, 0, 0, 0);
    switch (type) {
        case TYPE_SPHERE:
            Set3(size, 2 * sphere_radius, 2 * sphere_radius, 2 * sphere_radius);
            Copy3(offset, sphere_offset);
            break;
        case TYPE_BOX:
            SetOutlineRectangle(size, offset);
            break;
        case TYPE_CYLINDER:
            Set3(size, 2 * radius_xy, 2 * radius_xy, max_z - min_z);
            Set3(offset, cylinder_offset[0], cylinder_offset[1], cylinder_offset[2] + (min_z + max_z) / 2);
            outline.UpdateConvexity();
            return;
        case TYPE_CONVEX_HULL: {
            if (model) {
                float box[6];
                ModelBox(model, box);
                for (int k = 0; k < 3; k++) {
                    size[k] = box[3 + k] - box[k];
                    hull_centre[k] = (box[k] + box[3 + k]) / 2;
                }
            }
            const float centre[3] = {offset[0] + hull_centre[0], offset[1] + hull_centre[1], offset[2] + hull_centre[2]};
            SetOutlineRectangle(size, centre);
            break;
        }
        case TYPE_MESH: {
            float outline_box[6];
            outline.GetBounds(outline_box);
            if (model) {
                ModelBox(model, mesh_bounds);
                if (outline.edges.Count() > 0) {
                    for (int k = 0; k < 3; k++) {
                        mesh_bounds[k] = std::fmin(mesh_bounds[k], outline_box[k]);
                        mesh_bounds[3 + k] = std::fmax(mesh_bounds[3 + k], outline_box[3 + k]);
                    }
                }
            } else {
                FrameworkServices::Instance().PrintWarning("Using mesh collider without a model!");
                memcpy(mesh_bounds, outline_box, sizeof mesh_bounds);
            }
            Set3(offset, 0, 0, 0);
            for (int k = 0; k < 3; k++) size[k] = mesh_bounds[3 + k] - mesh_bounds[k];
            break;
        }
        default:
            break;
    }
    if (type == TYPE_CAPSULE) {
        // The capsule's cylinder test volume is centred on the capsule like its Bullet shape and
        // its bounds: half the full height above and below the centre.
        radius_xy = size[0] / 2;
        min_z = -size[2] / 2;
        max_z = size[2] / 2;
        Copy3(cylinder_offset, offset);
    }
    outline.UpdateConvexity();
}

void ColliderModel::CreateShape() {
    delete shape;
    shape = nullptr;
    delete triangle_array;
    triangle_array = nullptr;
    Set3(hull_centre, 0, 0, 0);
    switch (type) {
        case TYPE_SPHERE:
            shape = new btSphereShape(sphere_radius);
            break;
        case TYPE_CYLINDER:
            shape = new btCylinderShapeZ(btVector3(radius_xy, radius_xy, (max_z - min_z) / 2));
            break;
        case TYPE_MESH:
            if (!ModelHasTriangles(model)) break;
            triangle_array = CreateColliderTriangleArray(model);
            if (triangle_array) shape = new btBvhTriangleMeshShape(triangle_array, true, true);
            break;
        case TYPE_CAPSULE:
            shape = new btCapsuleShapeZ(size[0] / 2, size[2] - size[0]);
            break;
        case TYPE_BOX:
            shape = new btBoxShape(btVector3(size[0] / 2, size[1] / 2, size[2] / 2));
            break;
        case TYPE_CONVEX_HULL: {
            if (!model) break;
            float box[6];
            ModelBox(model, box);
            const btVector3 m((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2);
            btAlignedObjectArray<btVector3> points;
            for (const ModelSurface* surface : model->surfaces) {
                if (!surface || !surface->positions) continue;
                for (int i = 0; i < surface->vertex_count; i++) {
                    const float* p = surface->positions + 3 * i;
                    points.push_back(btVector3(p[0], p[1], p[2]) - m);
                }
            }
            // Points closer than 5 in the same octant become one at their outermost coordinates.
            bool merged = true;
            while (merged) {
                merged = false;
                for (int i = 0; i < points.size(); i++) {
                    for (int j = points.size() - 1; j > i; j--) {
                        btVector3& a = points[i];
                        const btVector3& b = points[j];
                        if (!(a.x() * b.x() > 0 && a.y() * b.y() > 0 && a.z() * b.z() > 0)) continue;
                        if (a.distance(b) >= 5.0f) continue;
                        for (int k = 0; k < 3; k++) a[k] = a[k] < 0 ? btMin(a[k], b[k]) : btMax(a[k], b[k]);
                        points[j] = points[points.size() - 1];
                        points.pop_back();
                        merged = true;
                    }
                }
            }
            if (points.size() == 0) break;
            btConvexHullShape* hull = new btConvexHullShape(&points[0][0], points.size(), sizeof(btVector3));
            hull->optimizeConvexHull();
            hull->recalcLocalAabb();
            shape = hull;
            Set3(hull_centre, m.x(), m.y(), m.z());
            break;
        }
        default:
            break;
    }
}

// ---- Bounds

void ColliderModel::GetBounds(ColliderBounds* bounds) const {
    ColliderBounds b;
    b.collider = this;
    switch (type) {
        case TYPE_SPHERE:
            Copy3(b.centre, sphere_offset);
            Set3(b.half_extents, sphere_radius, sphere_radius, sphere_radius);
            b.bounding_radius = b.radius_xy = b.half_height = sphere_radius;
            break;
        case TYPE_CYLINDER: {
            const float g = (max_z - min_z) / 2;
            Set3(b.centre, cylinder_offset[0], cylinder_offset[1], cylinder_offset[2] + (min_z + max_z) / 2);
            Set3(b.half_extents, radius_xy, radius_xy, g);
            b.radius_xy = radius_xy;
            b.half_height = g;
            b.bounding_radius = std::sqrt(g * g + radius_xy * radius_xy);
            break;
        }
        case TYPE_MESH:
            for (int k = 0; k < 3; k++) {
                b.centre[k] = (mesh_bounds[k] + mesh_bounds[3 + k]) / 2;
                b.half_extents[k] = (mesh_bounds[3 + k] - mesh_bounds[k]) / 2;
            }
            b.radius_xy = std::sqrt(b.half_extents[0] * b.half_extents[0] + b.half_extents[1] * b.half_extents[1]);
            b.half_height = b.half_extents[2];
            b.bounding_radius = Length3(b.half_extents);
            break;
        case TYPE_CAPSULE:
            Copy3(b.centre, offset);
            Set3(b.half_extents, size[0] / 2, size[0] / 2, size[2] / 2);
            b.radius_xy = size[0] / 2;
            b.half_height = size[2] / 2;
            Set3(b.half_extents, size[0] / 2, size[0] / 2, size[2] / 2);
            {
                const float half[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
                b.bounding_radius = Length3(half);
            }
            break;
        case TYPE_BOX:
        case TYPE_CONVEX_HULL:
            for (int k = 0; k < 3; k++) {
                b.centre[k] = offset[k] + (type == TYPE_CONVEX_HULL ? hull_centre[k] : 0.0f);
                b.half_extents[k] = size[k] / 2;
            }
            b.radius_xy = std::sqrt(size[0] * size[0] + size[1] * size[1]) / 2;
            b.half_height = size[2] / 2;
            b.bounding_radius = Length3(size) / 2;
            break;
        default:
            break;
    }
    *bounds = b;
}

void ColliderBounds::Transform(const float* m) {
    const float c[3] = {centre[0], centre[1], centre[2]};
    const float h[3] = {half_extents[0], half_extents[1], half_extents[2]};
    for (int r = 0; r < 3; r++) {
        const float* row = m + 4 * r;
        centre[r] = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3];
        half_extents[r] = std::fabs(row[0]) * h[0] + std::fabs(row[1]) * h[1] + std::fabs(row[2]) * h[2];
    }
    const float z_column = std::sqrt(m[2] * m[2] + m[6] * m[6] + m[10] * m[10]);
    bounding_radius *= z_column;
    radius_xy *= z_column;
    half_height *= z_column;
}

void ColliderBounds::PlaceAt(const float* position, float scale) {
    for (int k = 0; k < 3; k++) centre[k] += position[k];
    float e = 0.0f;
    const int type = collider ? collider->type : ColliderModel::TYPE_NONE;
    switch (type) {
        case ColliderModel::TYPE_MESH:
        case ColliderModel::TYPE_BOX:
        case ColliderModel::TYPE_CONVEX_HULL:
            e = half_extents[2];
            break;
        case ColliderModel::TYPE_CYLINDER:
        case ColliderModel::TYPE_CAPSULE:
            e = half_height;
            break;
        case ColliderModel::TYPE_SPHERE:
            e = bounding_radius;
            break;
        default:
            break;
    }
    centre[2] += e - e * scale;
    for (float& h : half_extents) h *= scale;
    bounding_radius *= scale;
    radius_xy *= scale;
    half_height *= scale;
}

// ---- Two-dimensional and segment tests

bool ColliderModel::CircleTouches2D(float x, float y, float r) const {
    switch (type) {
        case TYPE_SPHERE:
            return DistanceXY(x, y, sphere_offset[0], sphere_offset[1]) <= r + sphere_radius;
        case TYPE_CYLINDER:
        case TYPE_CAPSULE:
            return DistanceXY(x, y, cylinder_offset[0], cylinder_offset[1]) <= r + radius_xy;
        case TYPE_MESH:
        case TYPE_BOX:
        case TYPE_CONVEX_HULL: {
            if (outline.is_convex) {
                for (const ColliderEdge& edge : outline.edges) {
                    const float d = (x - edge.p0[0]) * edge.normal[0] + (y - edge.p0[1]) * edge.normal[1];
                    if (d > r) return false;
                }
                return true;
            }
            const vec3_t centre = {x, y, 0};
            for (const ColliderEdge& edge : outline.edges) {
                const vec3_t a = {edge.p0[0], edge.p0[1], 0}, b = {edge.p1[0], edge.p1[1], 0};
                if (SegmentTouchesCircle(a, b, centre, r)) return true;
            }
            if (!outline.is_closed) return false;
            if (x < mesh_bounds[0] || x > mesh_bounds[3] || y < mesh_bounds[1] || y > mesh_bounds[4]) return false;
            const vec3_t far = {mesh_bounds[3] + 100.0f, mesh_bounds[4] + 30.0f, 0};
            return CrossesOddly(outline, centre, far);
        }
        default:
            return false;
    }
}

bool ColliderModel::SegmentTouches2D(float x0, float y0, float x1, float y1) const {
    const vec3_t p = {x0, y0, 0}, q = {x1, y1, 0};
    switch (type) {
        case TYPE_SPHERE:
        case TYPE_CYLINDER:
        case TYPE_CAPSULE: {
            const vec3_t centre = {offset[0], offset[1], 0};
            return SegmentTouchesCircle(p, q, centre, size[0] / 2);
        }
        case TYPE_BOX:
        case TYPE_CONVEX_HULL:
        case TYPE_MESH: {
            // An edge whose box lies clear of the segment's cannot cross it, and a point clear of
            // the outline's box is outside the outline: neither needs the exact test. The margin
            // keeps the exact test for whatever the rounding of its arithmetic could reach.
            const float low_x = std::fmin(x0, x1) - kClearMargin, high_x = std::fmax(x0, x1) + kClearMargin;
            const float low_y = std::fmin(y0, y1) - kClearMargin, high_y = std::fmax(y0, y1) + kClearMargin;
            float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};  // the outline's: min x, y, max x, y
            for (const ColliderEdge& edge : outline.edges) {
                const float edge_low_x = std::fmin(edge.p0[0], edge.p1[0]);
                const float edge_high_x = std::fmax(edge.p0[0], edge.p1[0]);
                const float edge_low_y = std::fmin(edge.p0[1], edge.p1[1]);
                const float edge_high_y = std::fmax(edge.p0[1], edge.p1[1]);
                box[0] = std::fmin(box[0], edge_low_x);
                box[1] = std::fmin(box[1], edge_low_y);
                box[2] = std::fmax(box[2], edge_high_x);
                box[3] = std::fmax(box[3], edge_high_y);
                if (edge_high_x < low_x || edge_low_x > high_x || edge_high_y < low_y || edge_low_y > high_y) continue;
                const vec3_t a = {edge.p0[0], edge.p0[1], 0}, b = {edge.p1[0], edge.p1[1], 0};
                if (SegmentsIntersect2D(p, q, a, b)) return true;
            }
            if (!outline.is_closed) return false;
            const auto near_box = [&box](float x, float y) {
                return x >= box[0] - kClearMargin && x <= box[2] + kClearMargin && y >= box[1] - kClearMargin &&
                       y <= box[3] + kClearMargin;
            };
            const vec3_t far_p = {x0 + 4567.0f, y0 + 89.0f, 0}, far_q = {x1 + 4567.0f, y1 + 89.0f, 0};
            return (near_box(x0, y0) && CrossesOddly(outline, p, far_p)) ||
                   (near_box(x1, y1) && CrossesOddly(outline, q, far_q));
        }
        default:
            return false;
    }
}

bool ColliderModel::CylinderTouches(const vec3_t& c, float r, float h) const {
    switch (type) {
        case TYPE_SPHERE:
            return DistanceXY(c.x, c.y, sphere_offset[0], sphere_offset[1]) <= r + sphere_radius &&
                   sphere_radius + h > std::fabs(c.z - sphere_offset[2]);
        case TYPE_CYLINDER:
        case TYPE_CAPSULE:
        case TYPE_CONVEX_HULL: {
            if (DistanceXY(c.x, c.y, cylinder_offset[0], cylinder_offset[1]) > r + radius_xy) return false;
            const float b = c.z - cylinder_offset[2];
            return min_z <= b + h && b - h <= max_z;
        }
        case TYPE_MESH:
            return CircleTouches2D(c.x, c.y, r) && outline.min_z <= c.z + h && c.z - h <= outline.max_z;
        default:
            return false;
    }
}

bool ColliderModel::IntersectSegment(ColliderHit* hit, const float* extra_radius, const vec3_t& from,
                                     const vec3_t& to) const {
    ColliderHit h = {};
    h.triangle = -1;
    const float e = extra_radius ? *extra_radius : 0.0f;
    bool found = false;
    switch (type) {
        case TYPE_SPHERE: {
            const vec3_t centre = {sphere_offset[0], sphere_offset[1], sphere_offset[2]};
            found = IntersectSegmentSphere(centre, from, to, &h.point, sphere_radius + e);
            if (found) {
                const vec3_t out = {h.point.x - centre.x, h.point.y - centre.y, h.point.z - centre.z};
                const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
                h.normal = length > 0 ? vec3_t{out.x / length, out.y / length, out.z / length} : vec3_t{0, 0, 0};
            }
            break;
        }
        case TYPE_CYLINDER:
        case TYPE_CAPSULE: {
            // The routine's cylinder has its top at z = 0 and its bottom at z = -height.
            const vec3_t shift = {cylinder_offset[0], cylinder_offset[1], cylinder_offset[2] + max_z};
            const vec3_t p = {from.x - shift.x, from.y - shift.y, from.z - shift.z};
            const vec3_t q = {to.x - shift.x, to.y - shift.y, to.z - shift.z};
            found = IntersectSegmentCylinder(p, q, max_z - min_z, radius_xy + e, &h.point, &h.normal);
            if (found) h.point = {h.point.x + shift.x, h.point.y + shift.y, h.point.z + shift.z};
            break;
        }
        case TYPE_MESH:
        case TYPE_CONVEX_HULL:
        case TYPE_BOX:
            if (type != TYPE_BOX && model) {
                // A mesh may be an open surface (a wall, a floor): it blocks from either side.
                found = IntersectModelTriangles(model, from, to, type == TYPE_MESH, &h);
                if (found && e != 0.0f) {
                    vec3_t back = {from.x - to.x, from.y - to.y, from.z - to.z};
                    const float length = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
                    if (length > 0) {
                        h.point.x += back.x / length * e;
                        h.point.y += back.y / length * e;
                        h.point.z += back.z / length * e;
                    }
                }
            } else {
                found = IntersectSegmentBoxWithNormal(mesh_bounds, from, to, &h.point, &h.normal);
            }
            break;
        default:
            break;
    }
    if (found && hit) *hit = h;
    return found;
}

bool ColliderModel::SphereSweepHit(ColliderHit* hit, float radius, const vec3_t& from, const vec3_t& to) const {
    return IntersectSegment(hit, &radius, from, to);
}

bool ColliderModel::IntersectSegmentWorld(ColliderHit* hit, const float* extra_radius, const vec3_t& from,
                                          const vec3_t& to, const float* world, const float* inverse_world) const {
    g_collider_segment_tests++;
    vec3_t p, q;
    TransformPoint(inverse_world, from, &p);
    TransformPoint(inverse_world, to, &q);
    float e = extra_radius ? *extra_radius : 0.0f;
    e *= std::sqrt(inverse_world[2] * inverse_world[2] + inverse_world[6] * inverse_world[6] +
                   inverse_world[10] * inverse_world[10]);
    ColliderHit local;
    if (!IntersectSegment(&local, &e, p, q)) return false;
    if (!hit) return true;
    TransformPoint(world, local.point, &hit->point);
    const vec3_t n = local.normal;
    vec3_t w = {world[0] * n.x + world[1] * n.y + world[2] * n.z, world[4] * n.x + world[5] * n.y + world[6] * n.z,
                world[8] * n.x + world[9] * n.y + world[10] * n.z};
    const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    if (length > 0) w = {w.x / length, w.y / length, w.z / length};
    hit->normal = w;
    hit->triangle = local.triangle;
    return true;
}

// ---- Drawing

void ColliderModel::DebugDraw(uint32_t color, const float* transform) const {
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    dr_matrix4_t matrix;
    for (int k = 0; k < 16; k++) matrix.m[k] = transform ? transform[k] : (k % 5 == 0 ? 1.0f : 0.0f);
    if (g->DR_Graphics_PushWorldTransform) g->DR_Graphics_PushWorldTransform(&matrix);
    const color_t colour = {static_cast<float>((color >> 16) & 255) / 255.0f,
                            static_cast<float>((color >> 8) & 255) / 255.0f, static_cast<float>(color & 255) / 255.0f,
                            static_cast<float>(color >> 24) / 255.0f};
    switch (type) {
        case TYPE_CAPSULE:
        case TYPE_BOX:
        case TYPE_CONVEX_HULL: {
            const vec3_t at = {offset[0] + hull_centre[0], offset[1] + hull_centre[1], offset[2] + hull_centre[2]};
            BulletVisualizer::Visualize(shape, at, colour);
            break;
        }
        case TYPE_CYLINDER: {
            const float top[3] = {cylinder_offset[0], cylinder_offset[1], cylinder_offset[2] + min_z};
            const float bottom[3] = {cylinder_offset[0], cylinder_offset[1], cylinder_offset[2] + max_z};
            DrawCircle(top, radius_xy, 0, 1, color);
            DrawCircle(bottom, radius_xy, 0, 1, color);
            const float d = 0.7071f * radius_xy;
            const float corners[4][2] = {{d, d}, {-d, d}, {-d, -d}, {d, -d}};
            for (const auto& c : corners) {
                Line3D({top[0] + c[0], top[1] + c[1], top[2]}, {bottom[0] + c[0], bottom[1] + c[1], bottom[2]},
                           color);
            }
            break;
        }
        case TYPE_SPHERE:
            DrawCircle(sphere_offset, sphere_radius, 0, 1, color);
            DrawCircle(sphere_offset, sphere_radius, 0, 2, color);
            DrawCircle(sphere_offset, sphere_radius, 1, 2, color);
            break;
        case TYPE_MESH: {
            for (const ColliderEdge& edge : outline.edges) {
                const float heights[2] = {outline.min_z, outline.max_z};
                for (float z : heights) {
                    Line3D({edge.p0[0], edge.p0[1], z}, {edge.p1[0], edge.p1[1], z}, color);
                    const float mx = (edge.p0[0] + edge.p1[0]) / 2, my = (edge.p0[1] + edge.p1[1]) / 2;
                    Line3D({mx, my, z}, {mx + edge.normal[0] * 6.0f, my + edge.normal[1] * 6.0f, z}, color);
                }
            }
            for (const ColliderPoint& c : outline.corners) {
                Line3D({c.x, c.y, outline.min_z}, {c.x, c.y, outline.max_z}, color);
            }
            // The model's wireframe: every triangle edge.
            if (model) {
                for (const ModelSurface* surface : model->surfaces) {
                    if (!surface || !surface->positions || !surface->indices) continue;
                    for (int t = 0; t + 2 < surface->index_count; t += 3) {
                        const uint16_t* index = surface->indices + t;
                        if (index[0] >= surface->vertex_count || index[1] >= surface->vertex_count ||
                            index[2] >= surface->vertex_count)
                            continue;
                        vec3_t v[3];
                        for (int k = 0; k < 3; k++) {
                            const float* p = surface->positions + 3 * index[k];
                            v[k] = {p[0], p[1], p[2]};
                        }
                        for (int k = 0; k < 3; k++) Line3D(v[k], v[(k + 1) % 3], color);
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    if (g->DR_Graphics_PopWorldTransform) g->DR_Graphics_PopWorldTransform();
}
