// Fuzz target for the collider arrays of actor-type files: any bytes read as a database must
// give a collider whose derived sizes, shape, bounds and tests work without a fault, and which
// saves and reads back again.
//
// The first byte picks the actor type's model (bit 0: a cube of side 100, else none) and the
// collider instance's scale (bit 1: 2, else 1); the rest is the database text. Reports go to
// quiet stand-ins. Good seeds are actor-type files with each collider type.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "framework/physics/collider_instance.h"
#include "framework/physics/collider_model.h"
#include "fuzz/quiet_services.h"
#include "tools/modelgen/model_fixtures.h"

namespace {

Model* Cube() {
    static Model* cube = [] {
        Model* model = new Model("models/cube.model");
        model_fixtures::BuildCube(model);
        for (ModelSurface* surface : model->surfaces) {
            for (int i = 0; i < 3 * surface->vertex_count; i++) surface->positions[i] *= 100.0f;
        }
        model->CalculateBounds();
        return model;
    }();
    return cube;
}

// Every named model is the cube, so a named model exercises the loader's model path.
Model* FindModel(const char*, bool) { return Cube(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    ColliderModel::find_model = FindModel;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    DMDatabase database;
    if (!database.LoadFromMemory(data + 1, size - 1)) return 0;

    ColliderActorType type;
    type.name = "fuzz";
    type.model = (options & 1) ? Cube() : nullptr;
    ColliderModel collider;
    collider.Load(&type, &database, false);

    ColliderBounds bounds;
    collider.GetBounds(&bounds);
    const float position[3] = {10, 20, 30};
    bounds.PlaceAt(position, 1.5f);
    collider.CircleTouches2D(5, 5, 20);
    collider.SegmentTouches2D(-200, -10, 200, 10);
    collider.CylinderTouches(vec3_t{0, 0, -20}, 30, 40);
    ColliderHit hit;
    const float extra = 5;
    collider.IntersectSegment(&hit, &extra, vec3_t{-300, 1, -20}, vec3_t{300, 2, -25});

    ColliderInstance instance;
    instance.collider = &collider;
    instance.Reset();
    ColliderActor actor;
    actor.scale = (options & 2) ? 2.0f : 1.0f;
    actor.angles[2] = 0.5f;
    instance.Update(actor);

    DMDatabase saved;
    collider.Save(&type, &saved);
    ColliderModel again;
    again.Load(&type, &saved, true);
    return 0;
}
