#include "framework/physics/collider_instance.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

#include "engine/graphics/models/model.h"
#include "framework/physics/collider_actor.h"
#include "framework/physics/collider_model.h"

void ColliderInstance::Free() {
    delete collision_object;
    collision_object = nullptr;
    delete scaled_shape;
    scaled_shape = nullptr;
    delete triangle_array;
    triangle_array = nullptr;
    mesh_model = nullptr;
}

void ColliderInstance::Reset() {
    Free();
    collision_object = new btCollisionObject();
}

void ColliderInstance::SetMeshModel(Model* model) {
    if (!collider || collider->type != ColliderModel::TYPE_MESH) return;
    if (collision_object && collision_object->getCollisionShape() == scaled_shape) {
        collision_object->setCollisionShape(nullptr);
    }
    delete scaled_shape;
    scaled_shape = nullptr;
    delete triangle_array;
    triangle_array = nullptr;
    if (!model || model->surfaces.Count() == 0) return;
    triangle_array = CreateColliderTriangleArray(model);
    if (!triangle_array) return;
    scaled_shape = new btBvhTriangleMeshShape(triangle_array, true, true);
    mesh_model = model;
    if (collision_object) collision_object->setCollisionShape(scaled_shape);
}

void ColliderInstance::Update(const ColliderActor& actor) {
    if (!collider || !collision_object || collider->type == ColliderModel::TYPE_NONE) return;
    const float s = actor.scale;
    if (scaled_shape) {
        scaled_shape->setLocalScaling(btVector3(s, s, s));
    } else if (std::fabs(s - 1.0f) < 0.000001f) {
        if (collision_object->getCollisionShape() != collider->shape) {
            collision_object->setCollisionShape(collider->shape);
        }
    } else {
        scaled_shape = CloneColliderShape(collider->shape, collider->triangle_array);
        if (scaled_shape) scaled_shape->setLocalScaling(btVector3(s, s, s));
        collision_object->setCollisionShape(scaled_shape);
    }

    // The rotation of the world matrix (scale taken out) under a parent, else of the angles.
    float r[9];
    if (actor.has_parent) {
        const float* m = actor.world_matrix;
        for (int c = 0; c < 3; c++) {
            const float length = std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]);
            for (int row = 0; row < 3; row++) r[3 * row + c] = length > 0 ? m[4 * row + c] / length : 0.0f;
        }
    } else {
        ColliderActorRotation(actor.angles, r);
    }
    const btMatrix3x3 basis(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
    const btVector3 local((collider->offset[0] + collider->hull_centre[0]) * s,
                          (collider->offset[1] + collider->hull_centre[1]) * s,
                          (collider->offset[2] + collider->hull_centre[2]) * s);
    const btVector3 origin =
        btVector3(actor.stage_position[0], actor.stage_position[1], actor.stage_position[2]) + basis * local;
    // setWorldTransform advances the object's transform revision.
    collision_object->setWorldTransform(btTransform(basis, origin));
}
