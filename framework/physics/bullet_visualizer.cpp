#include "framework/physics/bullet_visualizer.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <btBulletCollisionCommon.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"

namespace {

// value x 255 truncated; values outside 0..1 (and NaN) are held to the byte's range.
uint32_t Byte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

void SetDepthDefault(float z) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetDepthDefault) dr->graphics->DR_Graphics_SetDepthDefault(&z);
}

// Draws the triangles Bullet hands it as three lines each, through the global visualizer.
class DrawCallback : public btTriangleCallback, public btInternalTriangleIndexCallback {
public:
    explicit DrawCallback(const btVector3& color) : color_(color) {}
    void processTriangle(btVector3* triangle, int, int) override {
        BulletVisualizer& v = BulletVisualizer::Global();
        v.drawLine(triangle[0], triangle[1], color_);
        v.drawLine(triangle[1], triangle[2], color_);
        v.drawLine(triangle[2], triangle[0], color_);
    }
    void internalProcessTriangleIndex(btVector3* triangle, int part, int index) override {
        processTriangle(triangle, part, index);
    }

private:
    btVector3 color_;
};

}  // namespace

void BulletVisualizer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine3D) return;
    const uint32_t packed = Byte(alpha) << 24 | Byte(color.x()) << 16 | Byte(color.y()) << 8 | Byte(color.z());
    const dr_batch_vertex_t line[2] = {
        {from.x(), from.y(), from.z(), packed, 0.5f, 0.5f},
        {to.x(), to.y(), to.z(), packed, 0.5f, 0.5f},
    };
    dr->graphics->DR_Graphics_DrawLine3D(line);
}

BulletVisualizer& BulletVisualizer::Global() {
    static BulletVisualizer visualizer(1.0f);
    return visualizer;
}

void BulletVisualizer::Visualize(btCollisionShape* shape, const vec3_t& position, const color_t& color) {
    if (!shape) return;
    BulletVisualizer& v = Global();
    v.alpha = color.a;
    btTransform transform;
    transform.setIdentity();
    transform.setOrigin(btVector3(position.x, position.y, position.z));
    const btVector3 colour(color.r, color.g, color.b);

    SetDepthDefault(0.0f);
    if (dr && dr->graphics) {
        dr_graphics_api_t* g = dr->graphics;
        if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&color.r, &color.g, &color.b);
        if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&color.a);
    }

    const int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE) {
        btTransform identity;
        identity.setIdentity();
        btVector3 minimum, maximum;
        shape->getAabb(identity, minimum, maximum);
        v.drawBox(minimum, maximum, transform, colour);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        const btSphereShape* sphere = static_cast<const btSphereShape*>(shape);
        const btScalar radius = sphere->getImplicitShapeDimensions().x() * sphere->getLocalScaling().x();
        const btVector3 centre = transform.getOrigin();
        const btVector3 up = transform.getBasis().getColumn(1);
        const btVector3 axis = transform.getBasis().getColumn(0);
        const btScalar half_pi = SIMD_HALF_PI;
        v.drawSpherePatch(centre, up, axis, radius, -half_pi, half_pi, -half_pi, half_pi, colour, 30.0f, false);
        v.drawSpherePatch(centre, up, -axis, radius, -half_pi, half_pi, -half_pi, half_pi, colour, 30.0f, false);
    } else if (type == CAPSULE_SHAPE_PROXYTYPE) {
        const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(shape);
        const int up = capsule->getUpAxis();
        const btScalar radius = capsule->getImplicitShapeDimensions()[(up + 2) % 3];
        const btScalar half_height = capsule->getImplicitShapeDimensions()[up];
        v.drawCapsule(radius, half_height, 2, transform, colour);
    } else if (type == CYLINDER_SHAPE_PROXYTYPE) {
        const btCylinderShape* cylinder = static_cast<const btCylinderShape*>(shape);
        v.drawCylinder(cylinder->getRadius(), cylinder->getImplicitShapeDimensions().z(), 2, transform, colour);
    } else if (type >= 21 && type <= 29) {
        DrawCallback callback(colour);
        const btVector3 big(btScalar(1e18), btScalar(1e18), btScalar(1e18));
        static_cast<btConcaveShape*>(shape)->processAllTriangles(&callback, -big, big);
    } else if (type >= 1 && type <= 6) {
        btPolyhedralConvexShape* polyhedral = static_cast<btPolyhedralConvexShape*>(shape);
        if (!polyhedral->getConvexPolyhedron()) polyhedral->initializePolyhedralFeatures(0);
        const btConvexPolyhedron* features = polyhedral->getConvexPolyhedron();
        if (features) {
            const btVector3 at = transform.getOrigin();
            for (int f = 0; f < features->m_faces.size(); f++) {
                const btFace& face = features->m_faces[f];
                const int n = face.m_indices.size();
                if (n == 0) continue;
                int previous = face.m_indices[n - 1];
                for (int k = 0; k < n; k++) {
                    const int next = face.m_indices[k];
                    v.drawLine(features->m_vertices[previous] + at, features->m_vertices[next] + at, colour);
                    previous = next;
                }
            }
        }
    }
    SetDepthDefault(0.0f);
}
