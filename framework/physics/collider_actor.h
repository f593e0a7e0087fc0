// What the colliders read of an actor type and of an actor: the type's name and model, the
// actor's transform and scale.
#pragma once

class Model;

// The parts of an actor type the collider loader and saver read. The actor type reader and
// writer fill it from the type (its file name and model); the collider is a member of the
// type, so it reads this narrow view rather than the type itself.
struct ColliderActorType {
    const char* name = "";
    Model* model = nullptr;  // the type's own model, or null
};

// The parts of an actor a collider instance follows: SOActor fills it from its transform each
// time its collider bounds are refreshed.
struct ColliderActor {
    float stage_position[3] = {0, 0, 0};
    float angles[3] = {0, 0, 0};  // about x, y and z, radians
    float scale = 1.0f;           // the stage scale (multiplied over the parents)
    bool has_parent = false;
    float world_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row-major
};

// The rotation of an actor's angles: Rz(z) x Ry(-y) x Rx(-x), row-major 3 x 3.
void ColliderActorRotation(const float* angles, float* rotation);
