// One actor's collider: its own Bullet collision object kept at the actor's transform and
// scale, sharing its type's shape at scale 1 and holding a scaled clone (or its own mesh) else.
#pragma once

class btCollisionObject;
class btCollisionShape;
class btTriangleIndexVertexArray;
class ColliderModel;
class Model;
struct ColliderActor;

class ColliderInstance {
public:
    ColliderInstance() = default;
    ~ColliderInstance() { Free(); }
    ColliderInstance(const ColliderInstance&) = delete;
    ColliderInstance& operator=(const ColliderInstance&) = delete;

    // Deletes object, shapes and array, then creates a fresh collision object.
    void Reset();
    // Deletes object, shapes and array.
    void Free();
    // MESH colliders only: the actor's own triangle mesh shape from the model.
    void SetMeshModel(Model* model);
    // Shape scale and world transform in step with the actor.
    void Update(const ColliderActor& actor);

    const ColliderModel* collider = nullptr;
    btCollisionObject* collision_object = nullptr;
    btCollisionShape* scaled_shape = nullptr;  // owned: scaled clone or the actor's own mesh shape
    btTriangleIndexVertexArray* triangle_array = nullptr;  // owned, for the actor's own mesh
    Model* mesh_model = nullptr;
};
