// An actor's footstep: which physics material a step lands on.
#include "framework/actors/actor_footsteps.h"

#include "framework/actors/so_actor.h"
#include "framework/physics/physics_materials.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

void PlayActorFootstep(Stage* stage, SOActor* actor, const vec3_t& position, float angle, float speed_factor) {
    PhysicsMaterial* material = actor ? actor->standing_on_material : nullptr;
    if (!material && stage) {
        const StageCell* cell = stage->GetCellAtPosition(position.x, position.y);
        material = cell && cell->tile_type ? cell->tile_type->physics_material : nullptr;
    }
    PhysicsMaterial::PlayFootstep(material, actor, position, angle, speed_factor);
}
